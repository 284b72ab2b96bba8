/*
 * Builds one measurement panel from child labels and an optional bar, and keeps them current from
 * a polling thread. The constructor creates the widgets, records their places in dialog units in
 * m_units, scales them with LayOut and only then creates the poller. Readings come in through Show
 * on the poller's thread, cross to the GUI thread and reach the labels in Apply, which finds them
 * by control number. A resize runs LayOut again over the same units, and a failure crosses the
 * same way and leaves as the PollingEnded signal.
 */
#include "ui/measure/MeasurementPanel.h"

#include "core/JobFailure.h"
#include "ui/widgets/GuiThread.h"
#include "ui/widgets/UiText.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace {

// The panel templates are 448 x 207 dialog units; the panel fills the Monitor's frame.
constexpr int kUnitsWide = 448;
constexpr int kUnitsHigh = 207;
// Tops of the rows in the right column, in dialog units, used in the order the right-hand fields
// appear in the panel's table entry.
constexpr int kRightRowTops[] = {98, 115, 131, 147, 163};

const QString kTitleStyle = "color: white; font: bold 20px 'Arial';";
const QString kLargeStyle = "color: rgb(0,240,170); font: bold 20px 'Arial';";
const QString kFieldLabelStyle = "color: rgb(255,182,36); font: bold 12px 'Arial';";
const QString kFieldValueStyle = "color: rgb(0,240,170); font: bold 12px 'Arial';";
const QString kStripStyle = "background: rgb(56,56,239);";
const QString kLowerStripStyle =
    "background: rgb(204,204,204); color: rgb(0,240,170); font: bold 10px 'Arial';";
const QString kSeparatorStyle = "background: rgb(204,204,204);";

QRect Units(int x, int y, int width, int height) {
    return {x, y, width, height};
}

} // namespace

MeasurementPanel::MeasurementPanel(PanelName name, bool kalder, bool dvbSNotDss, QWidget* page)
    : QWidget(page), m_spec(PanelSpecOf(name)) {
    setObjectName(QString("Panel") + m_spec.className);
    m_units[AddLabel(0, {}, kStripStyle, {})] = Units(16, 20, 428, 8);
    m_units[AddLabel(0, {}, kLowerStripStyle, {})] = Units(16, 187, 428, 15);
    m_units[AddLabel(0, {}, kSeparatorStyle, {})] = Units(16, 92, 428, 2);
    m_units[AddLabel(0, {}, kSeparatorStyle, {})] = Units(232, 92, 2, 92);
    BuildLabels(kalder, dvbSNotDss);
    BuildBar();
    LayOut();
    // IReadingSink is a private base, so the conversion has to be made here, inside the class;
    // make_unique could not do it from a plain `*this`.
    IReadingSink& sink = *this;
    m_poller = std::make_unique<PanelPoller>(m_spec, sink);
}

MeasurementPanel::~MeasurementPanel() {
    // The poller's thread calls Show and PollingFailed on this object, so it has to end while the
    // object is still a whole MeasurementPanel.
    StopPolling();
}

void MeasurementPanel::StopPolling() {
    if (m_poller)
        m_poller->StopPolling();
}

QLabel* MeasurementPanel::Control(int control) const {
    const auto it = m_controls.find(control);
    return it == m_controls.end() ? nullptr : it->second;
}

// Control 0 marks a label that nothing looks up later: it gets no object name and no entry in
// m_controls. The caller must still store the label's place in m_units, since LayOut moves only
// the widgets found there.
QLabel* MeasurementPanel::AddLabel(int control, const QString& text, const QString& style,
                                   Qt::Alignment align) {
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    label->setAlignment(align | Qt::AlignVCenter);
    if (control != 0) {
        label->setObjectName(QString("Control%1").arg(control));
        m_controls[control] = label;
    }
    return label;
}

// The unit label itself is anonymous, so it is filed under its value's control number; BuildLabels
// needs that to hide the two together.
QLabel* MeasurementPanel::AddUnit(const FieldLabel& field) {
    QLabel* unit = AddLabel(0, field.unit, kFieldLabelStyle, Qt::AlignRight);
    m_unitOf[field.valueControl] = unit;
    return unit;
}

void MeasurementPanel::BuildLabels(bool kalder, bool dvbSNotDss) {
    const bool vsb = m_spec.name == PanelName::VSB;
    QLabel* title = AddLabel(0, QString::fromStdString(PanelTitleOf(m_spec, kalder, dvbSNotDss)),
                             kTitleStyle, Qt::AlignHCenter);
    title->setObjectName("PanelTitle");
    m_units[title] = Units(224, 2, 220, 18);
    int rightRow = 0;
    for (const FieldLabel& field : m_spec.labels) {
        const QString text = (field.arrow ? ">>" : "") + UiText(field.text);
        switch (field.place) {
        case Place::Large:
            // The VSB panel keeps its large caption and value in the left half, ending at 116 +
            // 104 = 220 units. On the other panels the value sits at the right edge, from 266 to
            // 442.
            m_units[AddLabel(field.control, text, kLargeStyle, Qt::AlignLeft)] =
                Units(21, 32, vsb ? 90 : 200, 22);
            m_units[AddLabel(field.valueControl, {}, kLargeStyle,
                             vsb ? Qt::AlignLeft : Qt::AlignRight)] =
                vsb ? Units(116, 32, 104, 22) : Units(266, 32, 176, 22);
            break;
        case Place::Left:
            m_units[AddLabel(field.control, text, kFieldLabelStyle, Qt::AlignLeft)] =
                Units(20, 98, 58, 12);
            m_units[AddLabel(field.valueControl, {}, kFieldValueStyle, Qt::AlignHCenter)] =
                Units(80, 98, 87, 12);
            m_units[AddUnit(field)] = Units(182, 98, 24, 12);
            break;
        case Place::Right: {
            // The index stops at 4, the last entry of kRightRowTops, so the lookup stays inside
            // the array however many right-hand fields the table holds.
            const int top = kRightRowTops[std::min(rightRow++, 4)];
            m_units[AddLabel(field.control, text, kFieldLabelStyle, Qt::AlignLeft)] =
                Units(242, top, 67, 12);
            m_units[AddLabel(field.valueControl, {}, kFieldValueStyle, Qt::AlignHCenter)] =
                Units(313, top, 87, 12);
            m_units[AddUnit(field)] = Units(405, top, 36, 12);
            break;
        }
        case Place::PacketLeft:
        case Place::PacketRight: {
            // Each half holds a caption and a value 92 units further on: the left value starts at
            // 113 and ends at 223, short of the right half's start at 232.
            const int x = field.place == Place::PacketLeft ? 21 : 232;
            m_units[AddLabel(field.control, text, kFieldLabelStyle, Qt::AlignLeft)] =
                Units(x, 63, 90, 14);
            m_units[AddLabel(field.valueControl, {}, kFieldValueStyle, Qt::AlignLeft)] =
                Units(x + 92, 63, 110, 14);
            break;
        }
        }
    }
    if (kalder)
        for (int control : m_spec.hiddenForKalder) {
            if (QLabel* label = Control(control))
                label->hide();
            // Units are filed by value control, so this finds one only when the hidden control is
            // a value; a hidden caption leaves the unit alone.
            if (const auto unit = m_unitOf.find(control); unit != m_unitOf.end())
                unit->second->hide(); // a unit beside no value
        }
}

void MeasurementPanel::BuildBar() {
    const BarSpec& bar = m_spec.bar;
    // A panel without a bar leaves m_bar null, which Apply checks for before it sets a value.
    if (bar.control == 0)
        return;
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QString("Control%1").arg(bar.control));
    m_bar->setRange(bar.minimum, bar.maximum);
    m_bar->setValue(bar.minimum);
    m_bar->setTextVisible(false);
    const bool vsb = m_spec.name == PanelName::VSB;
    const QRect barUnits = vsb ? Units(24, 54, 418, 16) : Units(22, 56, 420, 14);
    m_units[m_bar] = barUnits;
    const int count = static_cast<int>(bar.scale.size());
    constexpr int kScaleWidth = 30;
    for (int i = 0; i < count; ++i) {
        const QString text = i == bar.wordIndex ? UiText(bar.word) : QString(bar.scale[i]);
        // Marks are spread so that the last one still ends within the bar. With five marks under a
        // 420 unit bar the step is 390 / 4 = 97, which puts them at 22, 119, 216, 313 and 410. The
        // lower limit of 1 keeps a single mark from dividing by zero.
        const int step = (barUnits.width() - kScaleWidth) / std::max(1, count - 1);
        const bool last = i == count - 1;
        m_units[AddLabel(0, text, kFieldValueStyle, last ? Qt::AlignRight : Qt::AlignLeft)] =
            Units(barUnits.x() + i * step, 73, kScaleWidth, 12);
    }
}

// Places are always computed from the stored units, never from the present geometry, so rounding
// does not build up over many resizes. A panel 896 pixels wide has a scale of 2, which puts a
// label at unit 242 on pixel 484. Heights are kept at 2 pixels or more so that the separator lines
// stay visible on a small panel: 2 units at half scale would otherwise come out as 1.
void MeasurementPanel::LayOut() {
    const double xScale = static_cast<double>(std::max(width(), 1)) / kUnitsWide;
    const double yScale = static_cast<double>(std::max(height(), 1)) / kUnitsHigh;
    for (const auto& [widget, units] : m_units)
        widget->setGeometry(static_cast<int>(units.x() * xScale),
                            static_cast<int>(units.y() * yScale),
                            static_cast<int>(units.width() * xScale + 0.5),
                            std::max(2, static_cast<int>(units.height() * yScale + 0.5)));
}

void MeasurementPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void MeasurementPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(24, 24, 40));
    const double xScale = static_cast<double>(width()) / kUnitsWide;
    const double yScale = static_cast<double>(height()) / kUnitsHigh;
    // The outline is painted, not a widget in m_units, so it has to apply the same scale itself to
    // stay in line with the labels.
    painter.setPen(QPen(QColor(56, 56, 239), 2));
    painter.drawRect(QRectF(16 * xScale, 31 * yScale, 428 * xScale, 153 * yScale));
}

// The poller's thread: queued to the panel, dropped with it.
void MeasurementPanel::Show(const ReadingUpdate& update) {
    PostToGui(this, [this, update] { Apply(update); });
}

void MeasurementPanel::PollingFailed(const Job& job) {
    // The text is made before posting, so the queued call holds no reference to the job.
    const QString text = QString::fromStdString(JobFailureText(job));
    PostToGui(this, [this, text] { emit PollingEnded(text); });
}

void MeasurementPanel::Apply(const ReadingUpdate& update) {
    // An update may name controls this panel does not have; those are skipped. An update without a
    // bar value leaves the bar where it was.
    for (const ControlText& text : update.texts)
        if (QLabel* label = Control(text.control))
            label->setText(QString::fromStdString(text.text));
    if (m_bar && update.bar)
        m_bar->setValue(*update.bar);
}

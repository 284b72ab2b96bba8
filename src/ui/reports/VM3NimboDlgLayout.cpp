// The controls of the installation certificate window and their places.
#include "core/TextIds.h"
#include "ui/reports/ReportLogo.h"
#include "ui/reports/VM3NimboDlg.h"
#include "ui/widgets/UiText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Shared by the four pane frames, so that they line up side by side.
constexpr int kPaneHeight = 300;
// Counts characters, sign and point included: "-9.5" fits, while a fifth character is refused.
constexpr int kOffsetLength = 4;

QLabel* TitleLabel(QWidget* parent) {
    auto* title = new QLabel(UiText(TextId::NimboCaption), parent);
    title->setObjectName("titleLabel");
    title->setAlignment(Qt::AlignCenter);
    QFont font("Arial");
    font.setPixelSize(18);
    font.setBold(true);
    title->setFont(font);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
    title->setPalette(palette);
    return title;
}

// Starts at "0", the same text that OnOffsetEdited puts back for an empty or refused entry. The
// white base is set here so that the field does not depend on the grey window's palette.
QLineEdit* NewOffsetEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit("0", parent);
    edit->setObjectName(name);
    edit->setMaxLength(kOffsetLength);
    edit->setFixedWidth(40);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::white);
    edit->setPalette(palette);
    return edit;
}

// The frame needs its layout from the start, even while empty: the rebuild methods add each new
// pane through frame->layout() without a check.
QFrame* PaneFrame(QWidget* parent, const char* name, int width) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFixedSize(width, kPaneHeight);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    return frame;
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAutoDefault(
        true); // Return presses the focused button; the window takes it elsewhere
    return button;
}

// Created without text; ShowFileHeader fills it once a file with identification is shown.
QLabel* NimboHeaderLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font("Arial");
    font.setPixelSize(15);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(132, 132, 132));
    label->setPalette(palette);
    return label;
}

} // namespace

// Creates the widgets that the rest of the constructor relies on, so it has to run first.
// BuildSideControls must come before the button group, because it makes the radio buttons the
// group takes.
void CVM3NimboDlg::BuildControls() {
    setAutoFillBackground(true);
    setPalette(QPalette(QColor(204, 204, 204)));
    auto* top = new QHBoxLayout;
    top->addWidget(ScaledLogoLabel(this));
    top->addWidget(TitleLabel(this), 1);

    // The two flat-source buttons have different parents, and Qt makes radio buttons exclusive
    // only among siblings. The group makes checking one side uncheck the other.
    auto* flatSources = new QButtonGroup(this);
    auto* sides = new QHBoxLayout;
    sides->addWidget(BuildSideControls(*m_ter, true));
    sides->addWidget(BuildSideControls(*m_sat, false));
    flatSources->addButton(m_ter->flats);
    flatSources->addButton(m_sat->flats);

    m_flatFrame = PaneFrame(this, "flatFrame", 175);
    m_terFrame = PaneFrame(this, "terrestrialFrame", 370);
    m_satNamesFrame = PaneFrame(this, "satNamesFrame", 90);
    m_satFrame = PaneFrame(this, "satelliteFrame", 300);
    auto* headings = new QHBoxLayout;
    // The gaps of 175 and 90 equal the widths of the flat frame and the satellite names frame, so
    // each heading starts about where its pane does. Change them together with the frames below.
    headings->addSpacing(175);
    headings->addWidget(new QLabel(UiText(TextId::NimboChannelsAndMeasurements), this), 1);
    headings->addSpacing(90);
    headings->addWidget(new QLabel(UiText(TextId::NimboChannelsAndMeasurements), this), 1);
    auto* panes = new QHBoxLayout;
    for (QFrame* frame : {m_flatFrame, m_terFrame, m_satNamesFrame, m_satFrame}) {
        panes->addWidget(frame);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(sides);
    layout->addLayout(headings);
    layout->addLayout(panes);
    layout->addWidget(BuildBottomRow());
    // Connected to clicked, which setChecked does not emit. The constructor therefore sets the
    // flat count and the source flag itself when it checks a button.
    connect(m_ter->flats, &QRadioButton::clicked, this, &CVM3NimboDlg::OnFlatsFromTerrestrial);
    connect(m_sat->flats, &QRadioButton::clicked, this, &CVM3NimboDlg::OnFlatsFromSatellite);
}

QWidget* CVM3NimboDlg::BuildSideControls(Side& side, bool terrestrial) {
    auto* box = new QWidget(this);
    // A reference to the member pointer, so the new combo is stored in m_terFiles or m_satFiles
    // and not just in a local.
    QComboBox*& files = terrestrial ? m_terFiles : m_satFiles;
    files = new QComboBox(box);
    files->setObjectName(terrestrial ? "terrestrialFiles" : "satelliteFiles");
    files->setToolTip(UiText(TextId::ChooseBlockTip));
    files->setMinimumWidth(160);
    side.serial = NimboHeaderLabel(box, terrestrial ? "terrestrialSerial" : "satelliteSerial");
    side.date = NimboHeaderLabel(box, terrestrial ? "terrestrialDate" : "satelliteDate");
    side.flats = new QRadioButton(UiText(TextId::NimboFlatNamesFromFile), box);
    side.flats->setObjectName(terrestrial ? "terrestrialFlats" : "satelliteFlats");
    side.flats->setToolTip(UiText(TextId::NimboFlatSourceTip));
    // Enabled by the constructor once this side's list holds a file.
    side.flats->setEnabled(false);
    side.offAir = NewOffsetEdit(box, terrestrial ? "terrestrialOffAir" : "satelliteOffAir");
    side.launch = NewOffsetEdit(box, terrestrial ? "terrestrialLaunch" : "satelliteLaunch");
    for (QLineEdit* edit : {side.offAir, side.launch}) {
        // The pointer is captured by value, since the loop variable is gone by the time the signal
        // arrives.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { OnOffsetEdited(edit); });
    }
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(
        new QLabel(
            UiText(terrestrial ? TextId::NimboTerrestrialFiles : TextId::NimboSatelliteFiles), box),
        0, 0);
    // The grid has four columns, set by the offset row with its two pairs of label and field. The
    // combo takes the three beside its label, and the header labels and the radio button span all
    // four.
    grid->addWidget(files, 0, 1, 1, 3);
    // The serial number and the date each take a row: side by side they are wider than a side.
    grid->addWidget(side.serial, 1, 0, 1, 4);
    grid->addWidget(side.date, 2, 0, 1, 4);
    grid->addWidget(side.flats, 3, 0, 1, 4);
    grid->addWidget(new QLabel(UiText(TextId::NimboOffAirOffset), box), 4, 0);
    grid->addWidget(side.offAir, 4, 1);
    grid->addWidget(new QLabel(UiText(TextId::NimboLaunchOffset), box), 4, 2);
    grid->addWidget(side.launch, 4, 3);
    return box;
}

QWidget* CVM3NimboDlg::BuildBottomRow() {
    auto* row = new QWidget(this);
    // Kept because PlacedJobBar lays the job bar over this row.
    m_bottomRow = row;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tips =
        new QLabel(UiText(TextId::NimboTips) + "\n-" + UiText(TextId::NimboTipFlats) + "\n-" +
                       UiText(TextId::NimboTipResidential) + "\n-" +
                       UiText(TextId::NimboTipOffsets) + "\n-" + UiText(TextId::NimboTipServices),
                   row);
    tips->setObjectName("tipsLabel");
    layout->addWidget(tips, 1);
    for (bool terrestrial : {true, false}) {
        Side& side = terrestrial ? *m_ter : *m_sat;
        // All four radio buttons share the row as parent and would exclude one another. A group
        // per side lets the terrestrial choice stand beside the satellite one.
        auto* group = new QButtonGroup(row);
        side.all = new QRadioButton(UiText(TextId::AllMeasurement), row);
        side.shown = new QRadioButton(UiText(TextId::ShownMeasurement), row);
        side.all->setObjectName(terrestrial ? "terrestrialAll" : "satelliteAll");
        side.shown->setObjectName(terrestrial ? "terrestrialShown" : "satelliteShown");
        group->addButton(side.all);
        group->addButton(side.shown);
        side.all->setChecked(true);
        side.csv = Button(UiText(TextId::NimboSaveCsv),
                          terrestrial ? "terrestrialCsvButton" : "satelliteCsvButton", row);
        side.csv->setToolTip(
            UiText(terrestrial ? TextId::NimboTerrestrialCsvTip : TextId::NimboSatelliteCsvTip));
        auto* column = new QVBoxLayout;
        // The list type is spelled out because the pointers differ in type and could not be
        // deduced. The CSV button keeps the tip it was given above, while the two radio buttons
        // get the common one.
        for (QWidget* widget : std::initializer_list<QWidget*>{side.all, side.shown, side.csv}) {
            widget->setToolTip(widget == side.csv ? widget->toolTip()
                                                  : UiText(TextId::AllOrShownTip));
            column->addWidget(widget);
        }
        layout->addLayout(column);
        connect(side.csv, &QPushButton::clicked, this,
                [this, terrestrial] { SaveCsv(terrestrial); });
    }
    // Starts enabled: the constructor ties only the two CSV buttons to whether their side has a
    // file.
    m_generate = Button(UiText(TextId::NimboGenerate), "generateButton", row);
    m_generate->setToolTip(UiText(TextId::GenerateReportTip));
    connect(m_generate, &QPushButton::clicked, this, &CVM3NimboDlg::OnGenerateCertificate);
    layout->addWidget(m_generate);
    return row;
}

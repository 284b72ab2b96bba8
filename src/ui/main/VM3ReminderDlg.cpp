/*
 * Lets the user postpone or delete firmware reminders, either for a list of due ones or for a
 * single instrument. Each entry point sets the mode and a pending flag, and BuildContent then lays
 * out the matching controls at fixed positions inside a scroll area. Radio clicks only change
 * m_choices; the store is written when accept or reject finds a pending flag and runs
 * SaveReminders.
 */
#include "ui/main/VM3ReminderDlg.h"

#include "core/DayLog.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/WindowModal.h"
#include "ui/widgets/WindowPlacement.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>

namespace {

constexpr int kWidth = 600;
// The content leaves room for a vertical scroll bar; what it holds stays within it.
constexpr int kContentWidth = kWidth - 20;
constexpr int kGroupRight = kContentWidth - 5;
// Up to five due reminders get a choice group each; from six on, one group below the list decides
// for all. SaveReminders tests the same limit, so layout and saving must change together.
constexpr int kGroupedLimit = 5;
constexpr int kProductGap = 30;
constexpr int kListHeight = 300;
// In the order of ReminderChoice.
constexpr TextId kChoiceTexts[3] = {TextId::RemindMeTomorrow, TextId::RemindMeNextMonday,
                                    TextId::DeleteTheReminder};

// Right and bottom are exclusive: Edges(10, 40, 575, 115) is 565 wide and 75 high, and its
// QRect::right() is 574.
QRect Edges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

QString ReminderGroupCaption(const std::string& name, const std::string& productNumber) {
    return UiText(TextId::Model) + " " + QString::fromStdString(name) + "       " +
           UiText(TextId::ProductNo) + " " + QString::fromStdString(productNumber);
}

QString ReminderListName(int index, const std::string& name) {
    // The number is padded to two places, so index 9 gives "10) " and index 0 gives "1) " with a
    // blank before it.
    return QString("%1) ").arg(index + 1, 2) + UiText(TextId::Model) + " " +
           QString::fromStdString(name);
}

QString ReminderListProduct(const std::string& productNumber) {
    return UiText(TextId::ProductNo) + " " + QString::fromStdString(productNumber);
}

CVM3ReminderDlg::CVM3ReminderDlg(QWidget* parent, std::string reminderFolder)
    : QDialog(parent), m_store(std::move(reminderFolder)) {
    setObjectName("Reminder");
}

bool CVM3ReminderDlg::LoadDueReminders(const ReminderDate& today) {
    m_reminders = m_store.LoadDue(today);
    // With nothing due no window is built, yet the result is true as well, so it does not tell
    // whether the dialog appeared.
    if (m_reminders.empty())
        return true;
    m_bSingleMode = false;
    m_bListPending = true;
    BuildContent();
    setModal(false);
    show();
    return true;
}

bool CVM3ReminderDlg::ShowForEquipment(const std::string& name, const std::string& productNumber,
                                       const std::string& version) {
    // BuildContent reads the mode and the three texts, so they must be set before it runs.
    m_bSingleMode = true;
    m_bSinglePending = true;
    m_strName = name;
    m_strProductNumber = productNumber;
    m_strVersion = version;
    BuildContent();
    ExecModalToItsWindow(*this);
    return true;
}

QRadioButton* CVM3ReminderDlg::ChoiceButton(int item, int choice) const {
    // Three buttons per item: item 1, choice 2 is entry 5. The numbered list has one group only,
    // so there item 1 with choice 0 already gives null.
    const size_t index = static_cast<size_t>(item * 3 + choice);
    return index < m_radios.size() ? m_radios[index] : nullptr;
}

// The box and the radio buttons are siblings on content, so both use content coordinates; the
// buttons are created later and therefore lie above the box.
void CVM3ReminderDlg::AddChoiceGroup(QWidget* content, const QString& caption, const QRect& box,
                                     int top, int item) {
    auto* group = new QGroupBox(caption, content);
    group->setGeometry(box);
    // All radio buttons share one parent and would exclude each other across items; a button group
    // per item keeps each choice separate.
    auto* buttons = new QButtonGroup(content);
    const QRect places[3] = {Edges(15, top, 180, top + 45), Edges(195, top, 350, top + 45),
                             Edges(355, top, box.right() + 1 - 5, top + 45)};
    for (int choice = 0; choice < 3; ++choice) {
        auto* radio = new QRadioButton(UiText(kChoiceTexts[choice]), content);
        radio->setStyleSheet("font: 10px 'MS Sans Serif';");
        radio->setGeometry(places[choice]);
        buttons->addButton(radio, choice);
        m_radios.push_back(radio);
    }
    // Checking by code does not emit idClicked, so the preselected first button matches m_choices
    // only because BuildContent fills that with zeros.
    m_radios[static_cast<size_t>(item * 3)]->setChecked(true);
    connect(buttons, &QButtonGroup::idClicked, this,
            [this, item](int choice) { m_choices[static_cast<size_t>(item)] = choice; });
}

// The names in one column and the product numbers in a column of their own right of the widest
// name, whatever the font. Returns the width the lines need.
int CVM3ReminderDlg::AddNumberedLines(QWidget* content) {
    const auto line = [content](const QString& text, int index) {
        auto* label = new QLabel(text, content);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet("color: rgb(0,0,255); font: bold 18px 'MS Sans Serif';");
        label->adjustSize();
        // Each line is centred in a band of 30 pixels ending at bottom: index 0 takes 45 to 75,
        // index 5 takes 270 to 300.
        const int bottom = 75 + 45 * index;
        label->move(10, bottom - 30 + (30 - label->height()) / 2);
        return label;
    };
    int column = 0;
    std::vector<QLabel*> products;
    for (int i = 0; i < ItemCount(); ++i) {
        const Reminder& reminder = m_reminders[static_cast<size_t>(i)];
        column = std::max(column, line(ReminderListName(i, reminder.equipmentName), i)->width());
        products.push_back(line(ReminderListProduct(reminder.productNumber), i));
    }
    // The product numbers can be placed only once every name is measured: a widest name of 200
    // puts their column at 240.
    column += 10 + kProductGap;
    int right = 0;
    for (QLabel* product : products) {
        product->move(column, product->y());
        right = std::max(right, product->geometry().right() + 1);
    }
    return right;
}

void CVM3ReminderDlg::BuildContent() {
    auto* scroll = new QScrollArea(this);
    auto* content = new QWidget;
    m_radios.clear();
    const int count = m_bSingleMode ? 1 : ItemCount();
    // One slot per item, all on the first choice. In the numbered list only slot 0 is ever
    // changed.
    m_choices.assign(static_cast<size_t>(std::max(count, 1)), 0);
    int windowHeight = 0;
    int linesWidth = 0;
    if (m_bSingleMode) {
        AddChoiceGroup(content, ReminderGroupCaption(m_strName, m_strProductNumber),
                       Edges(10, 40, kGroupRight, 115), 60, 0);
        m_nContentHeight = 75;
        windowHeight = 190;
    } else if (count <= kGroupedLimit) {
        for (int i = 0; i < count; ++i) {
            // The bottom edge of group i: 115 for the first, 205 for the second, leaving 15 pixels
            // between the boxes. Two items give a content height of 165 and a window height of
            // 280.
            const int g = 115 + 90 * i;
            const Reminder& r = m_reminders[static_cast<size_t>(i)];
            AddChoiceGroup(content, ReminderGroupCaption(r.equipmentName, r.productNumber),
                           Edges(10, g - 75, kGroupRight, g), g - 55, i);
        }
        m_nContentHeight = 115 + 90 * (count - 1) - 40;
        windowHeight = m_nContentHeight + 115;
    } else {
        linesWidth = AddNumberedLines(content);
        // Six reminders put this group at 310 to 385, below the last line's end at 300 and outside
        // the window, so the user scrolls to it.
        AddChoiceGroup(content, QString(),
                       Edges(10, 45 * count + 40, kGroupRight, 45 * count + 115), 45 * count + 60,
                       0);
        m_nContentHeight = 45 * count + 90;
        windowHeight = kListHeight;
    }
    auto* ok = new QPushButton(UiText(TextId::Ok), content);
    ok->setObjectName("ReminderOk");
    ok->setDefault(true);
    ok->adjustSize();
    // Two grouped items put the button at 215, 10 below the last box; six listed ones put it at
    // 400, 15 below.
    const int okTop = m_nContentHeight + 40 + (count <= kGroupedLimit ? 10 : 0);
    ok->move((kContentWidth - ok->width()) / 2, okTop);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* header = new QLabel(UiText(TextId::NewFirmwareAvailableFor), content);
    header->setObjectName("ReminderHeader");
    header->setTextFormat(Qt::PlainText);
    header->setStyleSheet("color: rgb(255,0,0); font: bold 18px 'MS Sans Serif';");
    header->setGeometry(0, 5, kContentWidth, 30);
    // Long lines widen the content beyond the window, which then scrolls sideways instead of
    // cutting off product numbers.
    content->setFixedSize(std::max(kContentWidth, linesWidth + 10),
                          std::max(m_nContentHeight + 80, okTop + ok->height()));
    // The scroll area takes ownership of content, which had no parent until here.
    scroll->setWidget(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setGeometry(0, 0, kWidth, windowHeight);
    setWindowTitle(UiText(TextId::FirmwareReminder));
    setFixedSize(kWidth, windowHeight);
    if (parentWidget())
        CentreOverOnScreen(this, parentWidget());
}

void CVM3ReminderDlg::SaveReminders() {
    // Read once, so that all reminders are postponed from the same moment.
    const std::time_t now = m_now();
    if (m_bSingleMode) {
        if (!m_store.SaveForEquipment(m_strProductNumber, m_strVersion, m_strName,
                                      static_cast<ReminderChoice>(m_choices[0]), now))
            WriteLog("Reminder not saved for the product number : " + m_strProductNumber);
        return;
    }
    const bool oneChoiceForAll = ItemCount() > kGroupedLimit;
    for (size_t i = 0; i < m_reminders.size(); ++i) {
        // With seven reminders every file gets choice 0's value; with three, each gets its own.
        const int choice = m_choices[oneChoiceForAll ? 0 : i];
        m_store.ApplyChoice(m_reminders[i].fileName, static_cast<ReminderChoice>(choice), now);
    }
}

// Clearing the flags after saving keeps a second accept or reject from applying the choices again.
void CVM3ReminderDlg::accept() {
    if (m_bListPending || m_bSinglePending)
        SaveReminders();
    m_bListPending = m_bSinglePending = false;
    QDialog::accept();
}

// Closing the window by its title bar ends here too, so it saves the current choices just as OK
// does; untouched groups count as "tomorrow".
void CVM3ReminderDlg::reject() {
    if (m_bListPending || m_bSinglePending)
        SaveReminders();
    m_bListPending = m_bSinglePending = false;
    QDialog::reject();
}

void CVM3ReminderDlg::keyPressEvent(QKeyEvent* event) {
    // QDialog would turn Escape into reject and thereby save the choices, so the key is swallowed.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

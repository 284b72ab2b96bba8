/*
 * Builds the frame common to the update windows and handles how the user leaves them. The
 * constructor creates the controls and registers the progress widgets with the router; a derived
 * window then fills the content layout and calls FinishLayout, which sets texts and fixes the
 * size. Navigation stops the window's jobs and hands over to another window, while Exit and the
 * close box meet in OnExit. Two separate states matter: m_busy governs the buttons and their
 * captions, and g_bTransferRunning decides whether leaving needs a question.
 */
#include "ui/update/UpdateWindowBase.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/UserPrompts.h"
#include "ui/main/Splash.h"
#include "ui/main/WindowDirectory.h"
#include "ui/update/UpdateProgressRouter.h"
#include "ui/widgets/FixedWindow.h"
#include "ui/widgets/LineHeight.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/UiText.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QSize kNavButtonSize(104, 30);
constexpr QSize kButtonSize(120, 30);
constexpr QSize kLogoArea(150, 35);
constexpr int kProgressBarHeight = 20;
// Around a line of text, so that the window is as high as its fonts need.
constexpr int kRowPadding = 2;
constexpr int kTitlePadding = 3;
constexpr int kWindowWidth = 560;

const char* const kAdvancedBanner = "----------------------------------------------- \n"
                                    "              Advanced utilities started\n"
                                    "------------------------------------------------";

// One navigation button: objectName names the button itself, findingName the window it leads to.
// The two need not resemble each other, as the Advanced entry shows.
struct NavEntry {
    const char* objectName;
    const char* findingName;
    TextId text;
    TextId tip;
};

// Indexed by the value of UpdateNav, so the rows must keep the order of that enum. A row too many
// does not compile, but a missing one would leave null names at the end.
const NavEntry kNavEntries[kUpdateNavCount] = {
    {"NavAutomatic", "Automatic", TextId::AutomaticUpdate, TextId::CheckServerForNewFirmware},
    {"NavManual", "Manual", TextId::ManualUpdate, TextId::UpdateFromPackageOnPc},
    {"NavResource", "Resource", TextId::ResourceUpdate, TextId::TransferResourceFiles},
    {"NavProfile", "Profile", TextId::RunProFile, TextId::RunProFile},
    {"NavAdvanced", "Brantix", TextId::AdvancedUtilities, TextId::PlansDataloggerMonitorTerminal},
};

const NavEntry& Entry(UpdateNav nav) {
    return kNavEntries[static_cast<size_t>(nav)];
}

} // namespace

QLabel* UpdateLabel(QWidget* parent, const char* style, const char* name) {
    auto* label = new QLabel(parent);
    label->setStyleSheet(style);
    // Shows the text as it comes; otherwise Qt could take text that looks like markup for rich
    // text.
    label->setTextFormat(Qt::PlainText);
    FitHeightToLine(label, kRowPadding);
    // Ignored keeps a long text out of the width hint, so a changing status text cannot push the
    // fixed-size window wider. UpdateCaption overrides this, because a caption must keep its full
    // width.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    if (name)
        label->setObjectName(name);
    return label;
}

QLabel* UpdateCaption(QWidget* parent) {
    QLabel* caption = UpdateLabel(parent, kCaptionStyle);
    caption->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return caption;
}

UpdateWindowBase::UpdateWindowBase(QWidget* mainWindow, ReturnMarks& marks,
                                   UpdateProgressRouter& router, UpdateWindowSetup setup)
    : QWidget(mainWindow, Qt::Window), m_setup(std::move(setup)), m_marks(marks) {
    setObjectName(m_setup.findingName);
    setWindowTitle(m_setup.findingName);
    setWindowIcon(QIcon(":/velmora3/icon.png"));
    m_background = QPixmap(":/velmora3/background.png");
    // Must come before the registration and LoadLogo, which use the widgets made here. Texts and
    // size are left to FinishLayout: ApplyTexts is virtual, and a call from this constructor would
    // not reach the derived window's version.
    BuildControls();
    router.Register(m_setup.page, {m_progressBar, m_progressText, m_statusLine});
    LoadLogo();
}

void UpdateWindowBase::BuildControls() {
    m_product = UpdateLabel(this, "color: rgb(0,0,255); background: rgb(204,204,204); "
                                  "font: bold 28px Arial;");
    FitHeightToLine(m_product, kTitlePadding);
    m_product->setAlignment(Qt::AlignCenter);
    m_product->setText("Velmora 3");
    m_title = UpdateLabel(this,
                          "color: rgb(0,0,255); background: rgb(192,192,192); "
                          "font: bold 18px Arial;",
                          "WindowTitle");
    FitHeightToLine(m_title, kTitlePadding);
    // Stays empty here but already holds its place in the column, so controls a derived window
    // adds later still land above the progress page.
    m_content = new QVBoxLayout;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(m_product);
    layout->addWidget(m_title);
    layout->addLayout(BuildNavigationRow());
    layout->addLayout(m_content);
    layout->addLayout(BuildProgressPage());
    layout->addLayout(BuildButtonRow());
    connect(m_update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(m_exit, &QPushButton::clicked, this, &UpdateWindowBase::OnExit);
}

QLayout* UpdateWindowBase::BuildNavigationRow() {
    auto* row = new QHBoxLayout;
    for (int i = 0; i < kUpdateNavCount; ++i) {
        const auto nav = static_cast<UpdateNav>(i);
        auto* button = new ThemeButton(this);
        button->setObjectName(Entry(nav).objectName);
        button->setFixedHeight(kNavButtonSize.height());
        button->SetSkin("Tahoma", 1);
        connect(button, &QPushButton::clicked, this, [this, nav] {
            // The window's own button stays in the row but does nothing, since its window is
            // already showing. nav is captured by value, as the loop variable is gone when the
            // click comes.
            if (nav != m_setup.own)
                OnNavigate(nav);
        });
        m_nav[static_cast<size_t>(i)] = button;
        row->addWidget(button);
    }
    return row;
}

QLayout* UpdateWindowBase::BuildProgressPage() {
    m_progressCaption = UpdateCaption(this);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName("ProgressBar");
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(kProgressBarHeight);
    m_progressTextCaption = UpdateCaption(this);
    m_progressText = UpdateLabel(this,
                                 "color: rgb(0,0,255); background: rgb(192,192,192); "
                                 "font: bold 14px Arial;",
                                 "ProgressText");
    m_statusLine = UpdateLabel(this,
                               "color: rgb(0,0,255); background: rgb(192,192,192); "
                               "font: bold 15px Arial;",
                               "StatusLine");
    auto* page = new QGridLayout;
    page->setColumnStretch(1, 1);
    page->addWidget(m_progressCaption, 0, 0);
    page->addWidget(m_progressBar, 0, 1);
    page->addWidget(m_progressTextCaption, 1, 0);
    page->addWidget(m_progressText, 1, 1);
    page->addWidget(m_statusLine, 2, 0, 1, 2);
    return page;
}

QLayout* UpdateWindowBase::BuildButtonRow() {
    m_logo = new QLabel(this);
    m_logo->setObjectName("Logo");
    m_logo->setFixedSize(kLogoArea);
    m_logo->setAlignment(Qt::AlignCenter);
    m_update = new ThemeButton(this);
    m_update->setObjectName("Update");
    m_exit = new ThemeButton(this);
    m_exit->setObjectName("Exit");
    for (ThemeButton* button : {m_update, m_exit}) {
        button->setFixedSize(kButtonSize);
        button->SetSkin("Tahoma", 1);
    }
    // Update stays disabled until the derived window enables it, for example through
    // SetBusy(false).
    m_update->setEnabled(false);
    auto* row = new QHBoxLayout;
    row->addWidget(m_logo);
    row->addStretch();
    row->addWidget(m_update);
    row->addWidget(m_exit);
    return row;
}

// The window is as wide as its rows need, and never narrower than its usual width.
void UpdateWindowBase::FinishLayout() {
    // The order matters: the captions set the button widths, and those set the width hint. A hint
    // of 500 gives a window 560 wide, a hint of 610 gives 610.
    ApplyTexts();
    SizeNavigationButtons();
    const QSize needed = layout()->sizeHint();
    setFixedSize(std::max(kWindowWidth, needed.width()), needed.height());
    KeepWindowUnmaximised(this);
}

// One width for the row, that of the widest caption.
void UpdateWindowBase::SizeNavigationButtons() {
    // Starts from the usual width as the minimum. If the widest caption needs 120, all the buttons
    // become 120 wide; if none needs more than 90, they stay at 104.
    int widest = kNavButtonSize.width();
    for (const ThemeButton* button : m_nav)
        widest = std::max(widest, button->sizeHint().width());
    for (ThemeButton* button : m_nav)
        button->setFixedWidth(widest);
}

void UpdateWindowBase::LoadLogo() {
    ShowCustomerLogoWithin(m_logo, kLogoArea);
}

void UpdateWindowBase::ApplyTexts() {
    m_title->setText(UiText(m_setup.title));
    for (int i = 0; i < kUpdateNavCount; ++i)
        m_nav[static_cast<size_t>(i)]->setText(UiText(Entry(static_cast<UpdateNav>(i)).text));
    m_progressCaption->setText(UiText(TextId::ProgressCaption));
    m_progressTextCaption->setText(UiText(TextId::StatusCaption));
    // Runs on each show and hide, so the bar falls back to 0 then, while the progress text and
    // status line keep their contents.
    m_progressBar->setValue(0);
    m_update->setText(UiText(TextId::UpdateButton));
    // Follows m_busy, so that showing or hiding the window during a job does not turn Cancel back
    // into Exit.
    m_exit->setText(UiText(m_busy ? TextId::CancelButton : TextId::Exit));
    CreateToolTips();
}

void UpdateWindowBase::CreateToolTips() {
    for (int i = 0; i < kUpdateNavCount; ++i) {
        const auto nav = static_cast<UpdateNav>(i);
        // The own button gets an empty tooltip, as clicking it has no effect.
        NavButton(nav)->setToolTip(nav == m_setup.own ? QString() : UiText(Entry(nav).tip));
    }
    m_update->setToolTip(UiText(TextId::StartTheUpdate));
    m_exit->setToolTip(UiText(m_setup.exitTip));
}

void UpdateWindowBase::SetBusy(bool busy) {
    // Remembered for ApplyTexts, which sets the Exit caption again later. Exit itself is left
    // enabled, being the way to cancel.
    m_busy = busy;
    m_update->setEnabled(!busy);
    for (ThemeButton* button : m_nav)
        button->setEnabled(!busy);
    m_exit->setText(UiText(busy ? TextId::CancelButton : TextId::Exit));
}

void UpdateWindowBase::ClearProgressPage() {
    m_progressBar->setValue(0);
    m_progressText->clear();
    m_statusLine->clear();
}

void UpdateWindowBase::OnExit() {
    // Looks at the transfer flag, not at m_busy: a job that works without a firmware run goes
    // straight to OnExitIdle, which the derived window must handle.
    if (!g_bTransferRunning) {
        OnExitIdle();
        return;
    }
    const BoxAnswer answer = Prompts().ShowMessage(
        LanguageText(TextId::UpdateRunning) + "\n" + LanguageText(TextId::AbortItQuestion),
        LanguageText(TextId::Information), BoxKind::Question, BoxButtons::YesNo);
    // The run may have ended while the question was open; then there is nothing to abort.
    if (answer == BoxAnswer::Yes)
        g_bTransferRunning = false;
}

bool UpdateWindowBase::LeaveFor(const QString& findingName) {
    // While shown, the window carries a translated title; showEvent sets it again when the window
    // comes back.
    setWindowTitle(m_setup.findingName);
    return HandOverTo(this, findingName);
}

void UpdateWindowBase::OnNavigate(UpdateNav target) {
    // OnNavigate is the hook to override, NavigateTo the fixed sequence. An override can do its
    // own checks first and then call NavigateTo.
    NavigateTo(target);
}

std::string UpdateWindowBase::AdvancedBanner() const {
    return kAdvancedBanner;
}

void UpdateWindowBase::NavigateTo(UpdateNav target) {
    if (const std::string line = NavigationLogLine(target); !line.empty())
        WriteLog(line);
    // Comes before the hand-over, so the jobs are told to stop while this window is still the
    // current one. They may still be finishing after it has gone.
    StopJobs();
    if (target == UpdateNav::Advanced) {
        WriteLog(AdvancedBanner());
        // Cleared first, then set, so that the mark of this window is the one left standing.
        // returnMark is a member pointer from the setup that picks which flag of the shared marks
        // is meant.
        m_marks.Clear();
        m_marks.*m_setup.returnMark = true;
    }
    LeaveFor(Entry(target).findingName);
}

void UpdateWindowBase::showEvent(QShowEvent* event) {
    setWindowTitle(UiText(m_setup.title));
    ApplyTexts();
    QWidget::showEvent(event);
}

void UpdateWindowBase::hideEvent(QHideEvent* event) {
    ApplyTexts();
    QWidget::hideEvent(event);
}

void UpdateWindowBase::closeEvent(QCloseEvent* event) {
    // Refusing the event keeps Qt from closing the window by itself; whether it goes away is
    // decided in OnExit, the same as for the Exit button.
    event->ignore();
    OnExit();
}

void UpdateWindowBase::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Drawn unscaled from the top left corner; the child controls paint themselves over it.
    painter.drawPixmap(0, 0, m_background);
    QWidget::paintEvent(event);
}

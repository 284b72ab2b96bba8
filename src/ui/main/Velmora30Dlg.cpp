/*
 * Builds the main window and keeps its controls in step with the language, the logging and
 * scanning state and the instrument record. The constructor registers the detection view and lays
 * out empty controls; ApplySkin, BuildMainMenu and CreateToolTips give them their texts, and
 * CreateChildWindows adds the windows the commands open. Controls are switched by DetectionControl
 * value through EnableControl, and ShowIdentityFromRecord turns the current record into texts and
 * enabled buttons. The destructor withdraws the globally registered pointers before the members
 * go.
 */
#include "ui/main/Velmora30Dlg.h"

#include "core/AppFlags.h"
#include "core/Autostart.h"
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/LanguageList.h"
#include "core/ServerCheckView.h"
#include "core/Settings.h"
#include "ui/main/BrantixGui.h"
#include "ui/main/MainDetectionView.h"
#include "ui/main/MainServerCheckView.h"
#include "ui/main/ReminderPromptDialogs.h"
#include "ui/main/Splash.h"
#include "ui/main/VM3ReminderDlg.h"
#include "ui/resources/Resource_Update.h"
#include "ui/update/AutomaticUpdate.h"
#include "ui/update/BootMode.h"
#include "ui/update/ManualUpdate.h"
#include "ui/update/ProfileUpdate.h"
#include "ui/update/TextBlinker.h"
#include "ui/update/UpdateProgressRouter.h"
#include "ui/update/UpdateSoftware.h"
#include "ui/widgets/FixedWindow.h"
#include "ui/widgets/JobRunner.h"
#include "ui/widgets/LineHeight.h"
#include "ui/widgets/ThemeButton.h"
#include "ui/widgets/TrayNot.h"
#include "ui/widgets/UiResources.h"
#include "ui/widgets/UiText.h"
#include "update/ServerQueries.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

namespace {

// The language at position i carries this number plus i in its action's data, so position 2 holds
// 33303.
constexpr int kFirstLanguageCommand = 33301;
// The window is laid out once, like a dialog template: every control has a fixed size or a
// fixed height, so texts that come and go (an instrument's answers, status lines) never move it.
// Heights of texts are a line of their font and the room around it.
constexpr QSize kButtonSize(150, 30);
constexpr int kValueWidth = 228;
// As wide as a button, because the logo shares the third column of the button grid with one.
constexpr QSize kLogoArea(150, 35);
constexpr int kTitlePadding = 3;
constexpr int kHeadingPadding = 3;
constexpr int kRowPadding = 2;
constexpr int kPortCaptionPadding = 6;

// Texts of the instrument, the language file and the status writers are shown as they are, never
// read as markup.
QLabel* StyledLabel(QWidget* parent, const char* style, int padding) {
    auto* label = new QLabel(parent);
    // The style sheet comes before the height is fitted, since it selects the font whose line
    // height counts.
    label->setStyleSheet(style);
    label->setTextFormat(Qt::PlainText);
    FitHeightToLine(label, padding);
    return label;
}

// A status line takes the window's width whatever its text: a long text is cut, not laid out.
QLabel* StatusLabel(QWidget* parent, const char* style, const char* name) {
    QLabel* label = StyledLabel(parent, style, kRowPadding);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setObjectName(name);
    return label;
}

const char* const kValueStyle =
    "color: rgb(0,0,255); background: rgb(192,192,192); font: bold 15px Arial;";

} // namespace

// Leaves the window without captions, menus or child windows; those need the later calls. The view
// receives a reference to this window before any control exists.
CVelmora30Dlg::CVelmora30Dlg(MainWindowOptions options)
    : m_options(options), m_view(std::make_shared<CMainDetectionView>(*this)) {
    JobRunner::Instance().Reopen();
    // Comes before the icon and the background, which are read from ":/" resource paths.
    EnsureUiResources();
    setObjectName("Velmora 3");
    setWindowTitle("Velmora 3");
    setWindowIcon(QIcon(":/velmora3/icon.png"));
    m_background = QPixmap(":/velmora3/background.png");
    // Only a raw pointer is registered; m_view keeps the object alive and the destructor withdraws
    // the pointer.
    SetDetectionView(m_view.get());
    BuildControls();
    m_blinkTimer.setInterval(500);
    // Each tick swaps the text with an empty line, so a full blink takes one second. The label's
    // fixed height keeps the layout still while it is empty.
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blinkShown = !m_blinkShown;
        m_statusLine->setText(m_blinkShown ? m_blinkText : QString());
    });
}

// Jobs that still run (the window goes without the exit having run) are asked to stop by their
// slots; they keep the view, which changes nothing once detached.
CVelmora30Dlg::~CVelmora30Dlg() {
    // Detaching comes first: jobs may share ownership of the view and outlive this window, and
    // must not reach its controls.
    m_view->Detach();
    SetDetectionView(nullptr);
    if (m_serverCheckView) {
        m_serverCheckView->Detach();
        // Cleared only while it is still this window's view, so that one registered by someone
        // else in the meantime stays in place.
        if (&ServerCheckView() == m_serverCheckView.get())
            SetServerCheckView(nullptr);
    }
    // The same test for the global pointer: another window's BrantixGui is left alone.
    if (g_pBrantixGui == m_brantix)
        g_pBrantixGui = nullptr;
}

// Creates every control as a child of the central widget, arranges them, fixes the size and
// connects the commands last. Texts are mostly still empty here, so the layout must not depend on
// them.
void CVelmora30Dlg::BuildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    m_title = StyledLabel(central,
                          "color: rgb(0,0,255); background: rgb(204,204,204); "
                          "font: bold 28px Arial;",
                          kTitlePadding);
    m_title->setText("Velmora 3");
    m_title->setAlignment(Qt::AlignCenter);
    m_heading =
        StyledLabel(central, "color: rgb(0,0,255); font: bold 18px Arial;", kHeadingPadding);
    auto* identity = new QGridLayout;
    identity->addWidget(m_heading, 0, 0, 1, 2);
    // Index 0 to 3 stands for model, product number, version and port. UpdateControlTexts and
    // SetIdentityFields use the same order, so a change here must be made there too.
    for (int i = 0; i < 4; ++i) {
        m_captions[i] = StyledLabel(central, "color: black; font: bold 14px Arial;", kRowPadding);
        m_values[i] = StyledLabel(central, kValueStyle, kRowPadding);
        m_values[i]->setFixedWidth(kValueWidth);
        // Lets the user select and copy the values although they are labels.
        m_values[i]->setTextInteractionFlags(Qt::TextSelectableByKeyboard |
                                             Qt::TextSelectableByMouse);
        m_captions[i]->setBuddy(m_values[i]);
        identity->addWidget(m_captions[i], i + 1, 0);
        identity->addWidget(m_values[i], i + 1, 1);
    }
    m_values[0]->setObjectName("ModelValue");
    m_values[1]->setObjectName("ProductNoValue");
    m_values[2]->setObjectName("VersionValue");
    m_values[3]->setObjectName("PortValue");

    m_portCaption = StyledLabel(central,
                                "color: black; background: rgb(204,204,204); "
                                "font: bold 15px Arial;",
                                kPortCaptionPadding);
    m_portCombo = new QComboBox(central);
    m_portCombo->setObjectName("PortCombo");
    m_portCaption->setBuddy(m_portCombo);
    auto makeButton = [central](const char* name) {
        auto* button = new ThemeButton(central);
        button->setObjectName(name);
        button->setFixedSize(kButtonSize);
        return button;
    };
    m_detect = makeButton("Detect");
    m_automatic = makeButton("AutomaticUpdate");
    m_manual = makeButton("ManualUpdate");
    m_runPro = makeButton("RunProFile");
    m_resource = makeButton("ResourceUpdate");
    m_advanced = makeButton("AdvancedUtilities");
    m_statusLine = StatusLabel(central,
                               "color: rgb(0,0,255); background: rgb(192,192,192); "
                               "font: bold 15px Arial;",
                               "StatusLine");
    m_statusText = StatusLabel(central,
                               "color: rgb(192,0,0); background: rgb(192,192,192); "
                               "font: bold 15px Arial;",
                               "StatusText");
    m_logo = new QLabel(central);
    m_logo->setObjectName("Logo");
    m_logo->setFixedSize(kLogoArea);
    m_logo->setAlignment(Qt::AlignCenter);

    auto* port = new QHBoxLayout;
    port->addWidget(m_portCaption);
    // The stretch factor gives the port list the width that the caption and the Detect button
    // leave.
    port->addWidget(m_portCombo, 1);
    port->addWidget(m_detect);
    auto* buttons = new QGridLayout;
    buttons->addWidget(m_automatic, 0, 0);
    buttons->addWidget(m_manual, 0, 1);
    buttons->addWidget(m_runPro, 0, 2);
    buttons->addWidget(m_resource, 1, 0);
    buttons->addWidget(m_advanced, 1, 1);
    buttons->addWidget(m_logo, 1, 2, Qt::AlignCenter);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(m_title);
    layout->addLayout(identity);
    layout->addLayout(port);
    layout->addLayout(buttons);
    layout->addWidget(m_statusLine);
    layout->addWidget(m_statusText);
    // Must follow the last addWidget, because the size is taken from the finished layout.
    FixWindowSize(central);

    connect(m_detect, &QPushButton::clicked, this, &CVelmora30Dlg::OnDetect);
    connect(m_automatic, &QPushButton::clicked, this, &CVelmora30Dlg::OnAutomaticUpdate);
    connect(m_manual, &QPushButton::clicked, this, &CVelmora30Dlg::OnManualUpdate);
    connect(m_runPro, &QPushButton::clicked, this, &CVelmora30Dlg::OnRunProFile);
    connect(m_resource, &QPushButton::clicked, this, &CVelmora30Dlg::OnResourceUpdate);
    connect(m_advanced, &QPushButton::clicked, this, &CVelmora30Dlg::OnAdvancedUtilities);
    setTabOrder(m_portCombo, m_detect);
}

// The controls' area keeps the size laid out here; the window is that area plus the menu bar,
// which the window's own layout adds once the menu is built.
void CVelmora30Dlg::FixWindowSize(QWidget* central) {
    // Captions set later do not enter this size hint: a longer translation has to fit the space
    // laid out now.
    central->setFixedSize(central->layout()->sizeHint());
    // The window follows its own size hint, so it grows by the menu bar's height when that
    // appears, while the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    KeepWindowUnmaximised(this);
}

void CVelmora30Dlg::ApplySkin() {
    for (ThemeButton* button : {m_detect, m_automatic, m_manual, m_runPro, m_resource, m_advanced})
        button->SetSkin("Tahoma", 1);
    UpdateControlTexts();
}

void CVelmora30Dlg::SetUpdateButtonTexts() {
    m_automatic->setText(UiText(TextId::AutomaticUpdate));
    m_manual->setText(UiText(TextId::ManualUpdate));
    m_runPro->setText(UiText(TextId::RunProFile));
}

// Sets the captions again in the current language and can be repeated at will. Menus, tool tips
// and the notification-area menu are not covered: BuildMainMenu, CreateToolTips and FillTrayMenu
// do those.
void CVelmora30Dlg::UpdateControlTexts() {
    SetUpdateButtonTexts();
    m_resource->setText(UiText(TextId::ResourceUpdate));
    m_heading->setText(UiText(TextId::EquipmentDetails));
    m_advanced->setText(UiText(TextId::AdvancedUtilities));
    m_portCaption->setText(UiText(TextId::SerialPortCaption));
    const TextId captions[4] = {TextId::Model, TextId::ProductNo, TextId::Version, TextId::Port};
    for (int i = 0; i < 4; ++i)
        m_captions[i]->setText(UiText(captions[i]));
    m_detect->setText(UiText(TextId::Detect));
    // Still null until CreateChildWindows has run.
    if (m_brantix)
        m_brantix->UpdateTexts();
}

void CVelmora30Dlg::CreateToolTips() {
    m_detect->setToolTip(UiText(TextId::DetectConnectedEquipment));
    m_portCombo->setToolTip(UiText(TextId::ChooseSerialPort));
    m_automatic->setToolTip(UiText(TextId::CheckServerForNewFirmware));
    m_manual->setToolTip(UiText(TextId::UpdateFromPackageOnPc));
    m_resource->setToolTip(UiText(TextId::TransferResourceFiles));
    m_advanced->setToolTip(UiText(TextId::PlansDataloggerMonitorTerminal));
    m_runPro->setToolTip(UiText(TextId::RunProFile));
}

// Meant to run once, after BuildControls: a second call would create another set of windows and
// add "Auto" to the port list again. The windows have this window as parent, so Qt deletes them
// with it.
void CVelmora30Dlg::CreateChildWindows() {
    m_brantix = new BrantixGui(this, m_marks);
    m_brantix->hide();
    // Created before the four windows below, which are given a reference to it.
    m_progressRouter = new UpdateProgressRouter(this);
    m_automaticWindow = new AutomaticUpdate(this, m_marks, *m_progressRouter);
    m_automaticWindow->hide();
    m_manualWindow = new Manual_Update(this, m_marks, *m_progressRouter, ChooseUpdatePackage);
    m_manualWindow->hide();
    // This window gets the shared pointer to the detection view, not just a reference to the main
    // window.
    m_profileWindow = new ProfileUpdate(this, m_marks, *m_progressRouter, m_view);
    m_profileWindow->hide();
    m_bootWindow = new CBootMode(this, m_marks, *m_progressRouter);
    m_bootWindow->hide();
    // Tests install their own offer before the window starts.
    if (!m_programVersionOffer)
        SetProgramVersionOffer(
            [this](const ServerReply& reply) { (new UpdateSoftware(this, reply))->show(); });
    m_resourceWindow = new Resource_Update(this, m_marks, QueryFirmwareServlet);
    m_resourceWindow->hide();
    InstallServerChecks();
    // Both stay disabled until an instrument of a suitable family is known; see
    // ShowIdentityFromRecord.
    m_automatic->setEnabled(false);
    m_manual->setEnabled(false);
    // Not translated, because ShowIdentityFromRecord looks the entry up by this exact text.
    m_portCombo->addItem("Auto");
    m_portCombo->setCurrentIndex(0);
}

// The first call creates the menus and the fixed actions; later calls only set their texts again
// and refill the language list, so it can be repeated after a change of language without doubling
// entries.
void CVelmora30Dlg::BuildMainMenu() {
    QMenuBar* bar = menuBar();
    if (!m_languageMenu) {
        m_languageMenu = bar->addMenu(QString());
        m_optionsMenu = bar->addMenu(QString());
        m_helpMenu = bar->addMenu(QString());
        m_startUpAction =
            m_optionsMenu->addAction(QString(), this, &CVelmora30Dlg::OnToggleStartUp);
        m_startUpAction->setCheckable(true);
        m_emailAction = m_helpMenu->addAction(QString(), this, &CVelmora30Dlg::OnEmailLog);
        m_manualAction = m_helpMenu->addAction(QString(), &BrantixGui::OnHelpManual);
        m_aboutAction = m_helpMenu->addAction(QString(), this, &CVelmora30Dlg::OnAbout);
    }
    m_languageMenu->setTitle(UiText(TextId::Language));
    m_optionsMenu->setTitle(UiText(TextId::Options));
    m_helpMenu->setTitle(UiText(TextId::Help));
    // Deletes the old language actions together with their connections, so entries do not pile up.
    m_languageMenu->clear();
    const std::vector<std::string> languages = ReadLanguageList(g_strProgramFolder);
    for (size_t i = 0; i < languages.size(); ++i) {
        QAction* item = m_languageMenu->addAction(QString::fromStdString(languages[i]));
        item->setCheckable(true);
        item->setData(kFirstLanguageCommand + static_cast<int>(i));
        // The position is captured by value, since i and the list are gone when the item is
        // clicked.
        connect(item, &QAction::triggered, this, [this, i] { OnLanguage(static_cast<int>(i)); });
    }
    m_startUpAction->setText(UiText(TextId::StartAtLogIn));
    m_emailAction->setText(UiText(TextId::EmailLog));
    m_manualAction->setText(UiText(TextId::Manual));
    m_aboutAction->setText(UiText(TextId::AboutUs));
    const std::string selected = GetSelectedLanguage();
    // Only the first match is ticked. When the selected language is not in the list, the fresh
    // items all stay unticked.
    for (size_t i = 0; i < languages.size(); ++i)
        if (languages[i] == selected) {
            CheckLanguageMenuItem(static_cast<int>(i));
            break;
        }
}

// No action group links the items, and Qt toggles a clicked one by itself, so this restores a
// single tick. It relies on the menu holding nothing but languages in list order; a position
// outside the list clears all ticks.
void CVelmora30Dlg::CheckLanguageMenuItem(int position) {
    const QList<QAction*> items = m_languageMenu->actions();
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i == position);
}

// A click already toggles the tick, whether or not the setting changed, so this sets it from the
// actual state. BuildMainMenu must have run, as it creates the action.
void CVelmora30Dlg::UpdateStartUpMenuCheck() {
    m_startUpAction->setChecked(IsStartUpChecked());
}

// Disables the top-level entries only; the items inside keep their own states.
void CVelmora30Dlg::DisableMainMenu() {
    for (QAction* entry : menuBar()->actions())
        entry->setEnabled(false);
}

// Calls are not counted: one enable undoes any number of disables.
void CVelmora30Dlg::EnableMainMenu() {
    for (QAction* entry : menuBar()->actions())
        entry->setEnabled(true);
}

void CVelmora30Dlg::LoadLogo() {
    ShowCustomerLogoWithin(m_logo, kLogoArea);
}

// The menu has no parent, so the caller owns it and decides how long it lives.
std::unique_ptr<QMenu> CVelmora30Dlg::CreateTrayMenu() {
    auto menu = std::make_unique<QMenu>();
    FillTrayMenu(menu.get());
    return menu;
}

// The menu is a snapshot of language and logging state; it has to be filled again after either
// changes.
void CVelmora30Dlg::FillTrayMenu(QMenu* menu) {
    // clear() removes the submenu's entry but not the submenu, which is a child of the menu and
    // would pile up with each refill. On a new menu nothing is found, and deleting null does
    // nothing.
    delete menu->findChild<QMenu*>("Logging");
    menu->clear();
    menu->addAction(UiText(TextId::Help), &BrantixGui::OnHelpManual);
    menu->addAction(UiText(TextId::ZorvikNews), this, &CVelmora30Dlg::OnNews);
    QMenu* logging = menu->addMenu(UiText(TextId::Logging));
    logging->setObjectName("Logging");
    QAction* on = logging->addAction(UiText(TextId::On), this, &CVelmora30Dlg::OnLoggingOn);
    QAction* off = logging->addAction(UiText(TextId::Off), this, &CVelmora30Dlg::OnLoggingOff);
    logging->addAction(UiText(TextId::Open), this, &CVelmora30Dlg::OnLoggingOpen);
    on->setObjectName("LoggingOn");
    off->setObjectName("LoggingOff");
    // Exactly one of the two can be chosen: with logging on, only Off is enabled.
    on->setEnabled(!m_bLoggingOn);
    off->setEnabled(m_bLoggingOn);
    menu->addAction(UiText(TextId::Exit), this, &CVelmora30Dlg::OnTrayExit);
}

void CVelmora30Dlg::RefreshTrayTip() {
    if (!m_tray)
        return;
    // A running scan takes precedence over whether the window is hidden.
    if (m_bScanning)
        m_tray->SetTip(UiText(TextId::SearchingForEquipment) + "." + UiText(TextId::PleaseWait));
    else
        m_tray->SetTip(g_bInTray ? UiText(TextId::RunningClickToOpen) : QString("Velmora3"));
}

QString CVelmora30Dlg::StatusLine() const {
    return m_statusLine->text();
}

// The result may be null: the advanced Detect button exists only once BrantixGui does, and the
// main menu is not a single widget to hand out.
QWidget* CVelmora30Dlg::Control(DetectionControl control) const {
    switch (control) {
    case DetectionControl::PortList:
        return m_portCombo;
    case DetectionControl::AutomaticUpdate:
        return m_automatic;
    case DetectionControl::ManualUpdate:
        return m_manual;
    case DetectionControl::Resource:
        return m_resource;
    case DetectionControl::RunProFile:
        return m_runPro;
    case DetectionControl::AdvancedUtilities:
        return m_advanced;
    case DetectionControl::Detect:
        return m_detect;
    case DetectionControl::AdvancedDetect:
        return m_brantix ? m_brantix->DetectButton() : nullptr;
    case DetectionControl::MainMenu:
        break;
    }
    return nullptr;
}

void CVelmora30Dlg::EnableControl(DetectionControl control, bool enable) {
    // The menu is handled first because Control gives null for it, which would leave the request
    // without effect.
    if (control == DetectionControl::MainMenu) {
        enable ? EnableMainMenu() : DisableMainMenu();
        return;
    }
    if (QWidget* widget = Control(control))
        widget->setEnabled(enable);
}

// Replaces all four values at once, so a default-constructed argument empties them.
void CVelmora30Dlg::SetIdentityFields(const IdentityFields& fields) {
    const std::string* texts[4] = {&fields.name, &fields.productNumber, &fields.version,
                                   &fields.port};
    for (int i = 0; i < 4; ++i)
        m_values[i]->setText(QString::fromStdString(*texts[i]));
}

void CVelmora30Dlg::SetFamilyButtons(bool enable) {
    m_automatic->setEnabled(enable);
    m_manual->setEnabled(enable);
    m_resource->setEnabled(enable);
}

// Reads the global record, which must exist, and shows either a complete instrument or the empty
// state, never a mixture.
void CVelmora30Dlg::ShowIdentityFromRecord() {
    const EquipmentIdentity id = g_pEquipmentInfo->Identity();
    // The product number is not required: a record without one still counts as complete and shows
    // an empty field.
    if (!id.name.empty() && !id.port.empty() && !id.version.empty() && id.modelId != -1) {
        SetIdentityFields({id.name, id.productNumber, id.version, id.port});
        // Other families are still shown but get none of the three buttons: family 30 fills the
        // fields and disables them all.
        SetFamilyButtons(id.familyId == 10 || id.familyId == 20 || id.familyId == 60);
        m_statusLine->clear();
        return;
    }
    // Without an instrument the resource window stays available while both firmware updates do
    // not. The status line keeps its text here, unlike above.
    SetIdentityFields({});
    m_automatic->setEnabled(false);
    m_manual->setEnabled(false);
    m_resource->setEnabled(true);
    // Goes back to the automatic entry, so a port chosen earlier does not remain selected.
    m_portCombo->setCurrentIndex(m_portCombo->findText("Auto"));
}

void CVelmora30Dlg::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Drawn unscaled from the top left corner; the child controls are painted afterwards and cover
    // it.
    painter.drawPixmap(0, 0, m_background);
    QMainWindow::paintEvent(event);
}

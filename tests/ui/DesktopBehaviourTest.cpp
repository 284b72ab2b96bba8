// How the windows behave on a Linux desktop: the way back from the notification area, windows that
// keep their laid-out size and stay on screen, files handed to the desktop, texts from outside.
#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/Settings.h"
#include "ui/DesktopFixture.h"
#include "ui/DialogScript.h"
#include "ui/UiWait.h"
#include "ui/WindowHarness.h"
#include "ui/editors/TextEditor.h"
#include "ui/main/AboutDlg.h"
#include "ui/main/BrantixGui.h"
#include "ui/widgets/TrayNot.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// An instrument whose version answer is wider than its field and holds markup.
constexpr const char* kMarkedUpVersion = "<b>3.10</b> build 2024-05-17 WWWW";

// Starts from the ordinary VARDEX-II profile and changes only the version, so a detection runs as
// usual and any difference in the window comes from that one answer.
SimProfile MarkedUpInstrument() {
    SimProfile profile = VardexIIProfile();
    profile.version = kMarkedUpVersion;
    return profile;
}

// Maps object names to places relative to each parent, at every depth. Unnamed children and child
// windows are left out, and of two children with the same name only the later one stays. Comparing
// two maps also shows a named child that appeared or went away.
std::map<QString, QRect> ChildGeometries(const QWidget* window) {
    std::map<QString, QRect> places;
    for (const QWidget* child : window->findChildren<QWidget*>())
        if (!child->objectName().isEmpty() && !child->isWindow())
            places[child->objectName()] = child->geometry();
    return places;
}

// With no box shown the result is empty, so a search for a file name in it fails the expectation
// instead of reading the back of an empty list.
std::string LastBoxText(const ScriptedPrompts& prompts) {
    const std::vector<ShownBox> boxes = prompts.Boxes();
    return boxes.empty() ? std::string() : boxes.back().text;
}

} // namespace

using DesktopBehaviour = DesktopFixture;

TEST(TrayIcon, AClickOrADoubleClickIsTheWayBackOtherActivationsAreNot) {
    QObject owner;
    CTrayNot tray(&owner, QIcon(":/velmora3/icon.png"));
    int activations = 0;
    QObject::connect(&tray, &CTrayNot::Activated, [&] { ++activations; });
    const struct {
        QSystemTrayIcon::ActivationReason reason;
        int activations;
    } cases[] = {{QSystemTrayIcon::Trigger, 1},
                 {QSystemTrayIcon::DoubleClick, 1},
                 {QSystemTrayIcon::Context, 0},
                 {QSystemTrayIcon::MiddleClick, 0}};
    for (const auto& c : cases) {
        // The count restarts for each case, so every row states its own result. The signal is
        // emitted on the icon itself, which needs no notification area and no mouse.
        activations = 0;
        emit tray.Icon()->activated(c.reason);
        EXPECT_EQ(activations, c.activations) << c.reason;
    }
}

// Trays that speak D-Bus send one activation for a click and never a double click.
TEST_F(DesktopBehaviour, ASingleActivationOfTheTrayIconBringsTheWindowBack) {
    // SetUp clears this flag before each test, so it is set here, before StartWindow creates and
    // initialises the window.
    g_bStartHidden = true;
    StartWindow();
    ASSERT_TRUE(WaitUntil([] { return g_bInTray.load(); }));
    // Either state counts as being in the background: hidden where the desktop has a notification
    // area, minimised where it has none.
    ASSERT_TRUE(!m_window->isVisible() || m_window->isMinimized());
    EXPECT_EQ(m_window->Tray()->Tip().toStdString(), LanguageText(TextId::RunningClickToOpen));
    EXPECT_FALSE(m_window->Tray()->Tip().contains("Double", Qt::CaseInsensitive));

    // The activation that must do nothing comes first. After the Trigger below the flag is already
    // false, and this check would prove nothing.
    emit m_window->Tray()->Icon()->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(g_bInTray);

    emit m_window->Tray()->Icon()->activated(QSystemTrayIcon::Trigger);
    DrainEvents();
    EXPECT_FALSE(g_bInTray);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_EQ(m_window->Tray()->Tip().toStdString(), "Velmora3");
}

// Where the desktop has no notification area the window waits minimised; the task bar brings it
// back, and the tip no longer says it waits.
TEST_F(DesktopBehaviour, RestoredFromTheTaskBarTheWindowIsOutOfTheBackground) {
    g_bStartHidden = true;
    StartWindow();
    // The tray belongs to the window, so the question can only be asked once the window has
    // started. A skip ends the test body, but TearDown still runs and closes everything.
    if (m_window->Tray()->IsActive())
        GTEST_SKIP() << "this desktop has a notification area";
    ASSERT_TRUE(WaitUntil([this] { return g_bInTray && m_window->isMinimized(); }));
    // Shows the window the way a task bar does, without going through the tray's signal, so the
    // window itself has to notice that it is back and clear the flag and the tip.
    m_window->showNormal();
    DrainEvents();
    EXPECT_FALSE(g_bInTray);
    EXPECT_EQ(m_window->Tray()->Tip().toStdString(), "Velmora3");
}

TEST_F(DesktopBehaviour, WindowsKeepTheirLaidOutSizeWhenAskedToMaximise) {
    StartWindow();
    DrainEvents();
    // Advanced utilities is opened and closed once to have been laid out before it is measured.
    // The pointer is used again after close(), so the test relies on closing to hide the window
    // and not to delete it.
    m_window->OnAdvancedUtilities();
    DrainEvents();
    BrantixGui* advanced = m_window->Brantix();
    advanced->close();
    DrainEvents();
    for (QWidget* window :
         {static_cast<QWidget*>(m_window.get()), static_cast<QWidget*>(advanced)}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        DrainEvents();
        const QSize laidOut = window->size();
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        // Places are taken after show() and DrainEvents, when the layouts have run. Taken earlier,
        // they could differ from the later ones without any maximising.
        const auto places = ChildGeometries(window);
        window->showMaximized();
        DrainEvents();
        EXPECT_FALSE(window->isMaximized());
        EXPECT_EQ(window->size(), laidOut);
        EXPECT_EQ(ChildGeometries(window), places);
        window->hide();
    }
}

TEST_F(DesktopBehaviour, AdvancedUtilitiesOpensWhollyOnScreenWhereverTheMainWindowIs) {
    StartWindow();
    DrainEvents();
    // The available area leaves out panels and docks, so a window under a panel counts as off
    // screen.
    const QRect area = m_window->screen()->availableGeometry();
    // The 60 pixels keep a piece of the main window on screen at the right and bottom edges. On an
    // area of 1920 by 1080 at 0,0 the bottom right point is 1919,1079, so the window's corner goes
    // to 1859,1019 and most of it hangs outside.
    const QPoint corners[] = {area.topLeft(), area.bottomRight() - QPoint(60, 60),
                              QPoint(area.left(), area.bottom() - 60),
                              QPoint(area.right() - 60, area.top())};
    for (const QPoint& corner : corners) {
        m_window->move(corner);
        DrainEvents();
        m_window->OnAdvancedUtilities();
        DrainEvents();
        BrantixGui* advanced = m_window->Brantix();
        ASSERT_TRUE(advanced->isVisible());
        // The frame geometry includes the title bar and borders; the plain geometry would pass
        // with the title bar out of reach.
        EXPECT_TRUE(area.contains(advanced->frameGeometry()))
            << corner.x() << "," << corner.y() << " gives " << advanced->frameGeometry().x() << ","
            << advanced->frameGeometry().y();
        // Closed on each pass, so that the next corner gets a fresh opening and not a window that
        // is already up.
        advanced->close();
        DrainEvents();
    }
    // Over the middle of the screen it opens centred over the main window.
    m_window->move(area.center() - m_window->rect().center());
    DrainEvents();
    m_window->OnAdvancedUtilities();
    DrainEvents();
    const QPoint offset =
        m_window->Brantix()->frameGeometry().center() - m_window->frameGeometry().center();
    // The distance is the sum of both axes, which leaves room for rounding and frame sizes: an
    // offset of 2,-2 gives 4 and passes, 3,2 gives 5 and fails.
    EXPECT_LE(offset.manhattanLength(), 4);
}

// An answer wider than its field, and long status texts, are cut, never laid out: nothing moves.
TEST_F(DesktopBehaviour, FillingTheFieldsAfterDetectMovesNothing) {
    // AddInstrument writes the simulator's port to VELMORA3_PORTS, so it comes before StartWindow
    // and its scan.
    AddInstrument(MarkedUpInstrument());
    StartWindow();
    DrainEvents();
    const QSize windowSize = m_window->size();
    const auto places = ChildGeometries(m_window.get());
    const std::string longStatus = LanguageText(TextId::NewFirmwareAvailableFor) + " " +
                                   LanguageText(TextId::NewFirmwareAvailableFor);
    m_window->OnDetect();
    WaitForDetection();
    // Stops the test if the wide answer never arrived, since unmoved fields would then say
    // nothing. The label's text() is the whole string, however much of it is painted.
    ASSERT_EQ(ValueText("VersionValue"), kMarkedUpVersion);
    // As the firmware checks after a detection write them.
    m_window->findChild<QLabel*>("StatusText")->setText(QString::fromStdString(longStatus));
    m_window->Brantix()->StatusText()->setText(QString::fromStdString(longStatus));
    DrainEvents();
    EXPECT_EQ(m_window->size(), windowSize);
    EXPECT_EQ(ChildGeometries(m_window.get()), places);
}

TEST_F(DesktopBehaviour, AnswersOfTheInstrumentAreShownAsTheyAreNotAsMarkup) {
    AddInstrument(MarkedUpInstrument());
    StartWindow();
    m_window->OnDetect();
    WaitForDetection();
    // This alone does not prove plain display: text() returns the tags in either case. A QLabel
    // left on its default format would detect the markup and show bold text, hence the check of
    // each label's format below.
    ASSERT_EQ(ValueText("VersionValue"), kMarkedUpVersion);
    for (const char* name :
         {"ModelValue", "ProductNoValue", "VersionValue", "PortValue", "StatusText", "StatusLine"})
        EXPECT_EQ(m_window->findChild<QLabel*>(name)->textFormat(), Qt::PlainText) << name;
    EXPECT_EQ(m_window->Brantix()->StatusText()->textFormat(), Qt::PlainText);
}

TEST_F(DesktopBehaviour, TheManualIsTheLanguagesHtmlFileOrTheEnglishOne) {
    StartWindow();
    // Has to exist before the first call, as it collects the file URLs that would otherwise go to
    // the desktop.
    UrlRecorder files("file");
    BrantixGui::OnHelpManual();
    m_window->OnLanguage(1); // a language without its own manual
    BrantixGui::OnHelpManual();
    // The language is not chosen again after this copy, so the third URL also shows that the
    // manual is looked up at each call. The copy lands in the test's own program folder, which
    // TearDown removes.
    fs::copy_file(m_program / "Help/English.html", m_program / "Help/Pseudo.html");
    BrantixGui::OnHelpManual();
    ASSERT_EQ(files.urls.size(), 3);
    EXPECT_EQ(files.urls[0].toLocalFile().toStdString(),
              (m_program / "Help/English.html").string());
    EXPECT_EQ(files.urls[1].toLocalFile().toStdString(),
              (m_program / "Help/English.html").string());
    EXPECT_EQ(files.urls[2].toLocalFile().toStdString(), (m_program / "Help/Pseudo.html").string());
    EXPECT_TRUE(BoxTexts().empty());
}

// Whatever is handed to the desktop, a failure shows an error box that names the file or the
// address, and the day log keeps it.
TEST_F(DesktopBehaviour, AFileOrAddressTheDesktopCannotOpenIsReportedWithItsName) {
    StartWindow();
    const std::string manual = (m_program / "Help/English.html").string();
    const std::string dayLog = (m_data / "Log/Day.log").string();
    const std::string news = "https://127.0.0.1/news";
    SetClientSetting(news, "zorvik_weburl");

    // No handler on this desktop: the files exist, nothing opens them.
    const struct {
        const char* what;
        std::function<void()> command;
        std::string named;
    } cases[] = {{"manual", [] { BrantixGui::OnHelpManual(); }, manual},
                 {"news", [this] { m_window->OnNews(); }, news}};
    for (const auto& c : cases) {
        // Counting before and after shows that each command adds exactly one box, so an old box
        // cannot pass for the new one.
        const size_t before = m_prompts->Boxes().size();
        c.command();
        ASSERT_EQ(m_prompts->Boxes().size(), before + 1) << c.what;
        EXPECT_NE(LastBoxText(*m_prompts).find(c.named), std::string::npos)
            << LastBoxText(*m_prompts);
        EXPECT_EQ(m_prompts->Boxes().back().kind, BoxKind::Error);
        EXPECT_EQ(m_prompts->Boxes().back().caption, LanguageText(TextId::Error));
        // The log is read from its file, so this check has to come before the file is renamed
        // below.
        EXPECT_GE(CountInLog(c.named), 1) << c.what;
    }

    // A handler is there, but the files are not: nothing is handed over.
    UrlRecorder files("file");
    // The English manual goes too, so there is nothing to fall back on, and the box must still
    // name its path.
    fs::remove_all(m_program / "Help");
    BrantixGui::OnHelpManual();
    EXPECT_NE(LastBoxText(*m_prompts).find(manual), std::string::npos);
    // The day log opens in the program's editor, which names a missing file in its box.
    fs::rename(dayLog, dayLog + ".aside");
    // The editor's answer is prepared before OnLoggingOpen. Done() is checked as soon as that call
    // returns, so the editor must have opened and closed within it.
    DialogScript editor;
    editor.Then<CTextEditor>([](CTextEditor* dialog) { dialog->OnExit(); });
    m_window->OnLoggingOpen();
    EXPECT_TRUE(editor.Done());
    EXPECT_NE(LastBoxText(*m_prompts).find(dayLog), std::string::npos);
    EXPECT_TRUE(files.urls.empty());
    // Two boxes from the loop, one for the missing manual and one for the missing day log.
    EXPECT_EQ(m_prompts->Boxes().size(), 4u);
}

TEST_F(DesktopBehaviour, AboutUsOfAdvancedUtilitiesIsTheAboutBoxModalOverThatWindow) {
    StartWindow();
    m_window->OnAdvancedUtilities();
    BrantixGui* advanced = m_window->Brantix();
    auto* about = advanced->findChild<QAction*>("AdvAbout");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->text().toStdString(), LanguageText(TextId::AboutUs));

    bool shown = false, isAboutBox = false, fixedSize = false;
    QWidget* shownOver = nullptr;
    QStringList texts;
    // Queued before trigger(), which returns only when the modal box closes; the box's own event
    // loop runs this. An ASSERT in here leaves only the lambda, so the findings are copied out and
    // judged afterwards, when the box may be gone.
    QTimer::singleShot(0, [&] {
        QWidget* box = OpenModalWidget();
        ASSERT_NE(box, nullptr);
        shown = true;
        isAboutBox = qobject_cast<CAbout*>(box) != nullptr;
        shownOver = box->parentWidget();
        for (QLabel* label : box->findChildren<QLabel*>())
            texts << label->text();
        fixedSize = box->minimumSize() == box->maximumSize();
        // Closes the box. Without this click trigger() would not return and the test would hang.
        box->findChild<QPushButton*>()->click();
    });
    about->trigger();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(isAboutBox);
    EXPECT_EQ(shownOver, advanced);
    EXPECT_TRUE(texts.contains("Velmora3"));
    EXPECT_TRUE(texts.contains("Version 3.16"));
    EXPECT_TRUE(fixedSize);
    EXPECT_EQ(OpenModalWidget(), nullptr);
}

// The shipped language speaks of this desktop; the manual says what a new user needs.
TEST(ShippedTexts, NoWindowsOnlyWordingAndAManualThatTellsHowToStart) {
    std::ifstream language(fs::path(VELMORA3_SOURCE_DIR) / "data/program/Language/English.xml",
                           std::ios::binary);
    std::ostringstream texts;
    texts << language.rdbuf();
    // The system's name is capitalised; "the windows" of the program are not meant.
    const std::regex windowsOnly(
        R"(Windows|[Rr]egistry|\.exe\b|\.chm\b|\.dll\b|GetModuleFileName|COM ?port|\bCOM[0-9])");
    std::smatch found;
    const std::string all = texts.str();
    // A file that could not be read gives an empty text, in which the search finds nothing and the
    // test would pass unread. For the manual the required phrases below do this duty.
    ASSERT_FALSE(all.empty());
    EXPECT_FALSE(std::regex_search(all, found, windowsOnly)) << found.str();

    std::ifstream manualFile(fs::path(VELMORA3_SOURCE_DIR) / "data/program/Help/English.html",
                             std::ios::binary);
    std::ostringstream manual;
    manual << manualFile.rdbuf();
    // Each phrase is searched letter for letter. Logging out belongs with the usermod command,
    // because a new group membership only takes effect at the next login.
    for (const char* needed : {"sudo usermod -aG dialout $USER", "log out", "$VELMORA3_DATA",
                               "~/Velmora3", "Log/Day.log", "Detect", "Advanced utilities"})
        EXPECT_NE(manual.str().find(needed), std::string::npos) << needed;
    EXPECT_FALSE(std::regex_search(manual.str(), windowsOnly));
}

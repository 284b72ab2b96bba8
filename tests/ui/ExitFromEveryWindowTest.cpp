// The exit ends the process from every window and while every kind of job runs: the program runs
// as a child process with its own event loop, the user leaves by the notification-area Exit (from
// the menu, or with the mouse on the icon while a box waits), by closing the main window or by
// logging out of the desktop, and the process must end by itself, with status 0, within the stop
// bound of its jobs plus the splash box. With plans or an editor's text that were never saved
// every road out asks first; an answer that keeps them keeps the program running with the work as
// it was.
#include "support/XvfbServer.h"
#include "ui/ProgramRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kProbe = VELMORA3_EXIT_PROBE;
// What the machine may add to the bound when it is busy with other work.
constexpr long long kLoadMarginMs = 10000;
constexpr int kSplashMs = 300;

// Every wait of a job honours its stop within one stop check (100 ms); the jobs' reports reach
// the event loop within this much more.
constexpr long long kStopCheckMs = 100;
constexpr long long kReportMs = 100;

struct ExitCase {
    const char* scene;
    const char* route;
    bool sendsFirmware = false;   // the scene's job is an image send under way
    const char* answer = nullptr; // to the unsaved-plans question: yes, no or cancel
    bool timesTheStop = false;    // the jobs must have reported within one stop check
};

bool NeedsDesktop(const ExitCase& c) {
    return std::string(c.route) == "tray-icon" || std::string(c.route) == "session";
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class ExitFromEveryWindow : public ::testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override {
        m_work = fs::temp_directory_path() / ("velmora3-exit-" + std::to_string(::getpid()) + "-" +
                                              GetParam().scene + "-" + GetParam().route);
        fs::remove_all(m_work);
        fs::create_directories(m_work / "runtime");
        fs::permissions(m_work / "runtime", fs::perms::owner_all);
        m_environment = {{"QT_QPA_PLATFORM", "offscreen"},
                         {"HOME", m_work.string()},
                         {"XDG_RUNTIME_DIR", (m_work / "runtime").string()}};
        if (!NeedsDesktop(GetParam()))
            return;
        m_display = std::make_unique<XvfbServer>(1280, 1024);
        ASSERT_TRUE(m_display->IsRunning()) << m_display->Failure();
        m_environment["QT_QPA_PLATFORM"] = "xcb";
        m_environment["DISPLAY"] = m_display->Display();
        m_environment["VELMORA3_DESKTOP_STAND_IN"] = VELMORA3_DESKTOP_STAND_IN;
    }
    void TearDown() override { fs::remove_all(m_work); }

    fs::path m_work;
    std::map<std::string, std::string> m_environment;
    std::unique_ptr<XvfbServer> m_display;
};

TEST_P(ExitFromEveryWindow, TheProcessEndsByItself) {
    const ExitCase c = GetParam();
    std::vector<std::string> command = {kProbe, c.scene, c.route, m_work.string()};
    if (c.answer)
        command.push_back(c.answer);
    const ProgramRun run =
        RunProgram(command, m_environment, m_work / "output.txt", std::chrono::seconds(90));
    ASSERT_TRUE(run.exitStatus.has_value()) << "the process never ended:\n" << run.output;
    EXPECT_EQ(*run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("job running"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("event loop ended"), std::string::npos) << run.output;
    if (!c.sendsFirmware) {
        EXPECT_NE(run.output.find("image records 0\n"), std::string::npos) << run.output;
    }
    EXPECT_NE(run.output.find("image lines after the exit 0\n"), std::string::npos) << run.output;

    // The last request is the one that left.
    const std::regex requested("exit requested (\\d+) bound (\\d+)");
    std::smatch request;
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), requested);
         it != std::sregex_iterator(); ++it)
        request = *it;
    ASSERT_FALSE(request.empty()) << run.output;
    const long long took = run.endedAtMs - std::stoll(request[1]);
    const long long bound = std::stoll(request[2]) + kSplashMs + kLoadMarginMs;
    EXPECT_LE(took, bound) << run.output;
    if (c.timesTheStop) {
        std::smatch reported;
        ASSERT_TRUE(std::regex_search(run.output, reported, std::regex("jobs reported (\\d+)")))
            << run.output;
        EXPECT_LE(std::stoll(reported[1]) - std::stoll(request[1]), kStopCheckMs + kReportMs)
            << run.output;
    }

    // Yes and a box closed without a button keep the plans and the program; the same road out
    // then asks again, and No leaves. The editor's Yes saves the text and keeps the program; the
    // road out then asks nothing more.
    const bool editor = std::string(c.scene) == "editor-text";
    const std::string question =
        editor ? "box: Do you want to save the changes?\n"
               : "box: The channel plans have unsaved changes. Do you want to keep "
                 "them? Yes keeps them; No discards the changes and goes on.\n";
    const std::string answer = c.answer ? c.answer : "";
    const bool keeps = c.answer && answer != "no";
    const bool saves = editor && answer == "yes";
    EXPECT_EQ(Occurrences(run.output, question), c.answer ? (keeps && !saves ? 2u : 1u) : 0u)
        << run.output;
    const std::string stayLine = !editor ? "window in use, plans 1, channels 1, modified 1"
                                 : saves ? "editor shows Mast 3|South, modified 0"
                                         : "editor shows Mast 3|South, modified 1";
    EXPECT_EQ(Occurrences(run.output, "still running: " + stayLine + "\n"), keeps ? 1u : 0u)
        << run.output;
    EXPECT_EQ(Occurrences(run.output, "question still open\n"),
              !editor && answer == "cancel" ? 1u : 0u)
        << run.output;
    if (editor) {
        // Written as the editor writes a new text: Windows line ends.
        EXPECT_EQ(fs::exists(m_work / "typed.txt"), saves);
        if (saves) {
            EXPECT_EQ(ReadWhole(m_work / "typed.txt"), "Mast 3\r\nSouth");
        }
    }
    if (std::string(c.route) == "session") {
        EXPECT_EQ(Occurrences(run.output, "desktop: shutdown cancelled\n"), keeps ? 1u : 0u)
            << run.output;
    }

    const std::string log = ReadWhole(m_work / "data/Log/Day.log");
    const bool exitLine = log.find("<--------->EXITING VELMORA<-------->") != std::string::npos;
    const bool closed = std::string(c.route) == "close" || std::string(c.route) == "session";
    EXPECT_EQ(exitLine, closed) << log;
}

// Every window the user can stand in, idle and with each kind of job running (a log e-mail to a
// server that never finishes its greeting among them, and a firmware update held by its open
// abort question, and a detection waiting on a silent instrument, whose stop is timed); the
// windows that keep themselves open on a close (update, resource, utilities) by both ways out; the
// tray icon clicked while a job's failure box waits; plans never saved, by every road out with each
// answer.
const ExitCase kCases[] = {
    {"main", "tray"},
    {"main", "close"},
    {"advanced", "tray"},
    {"advanced", "close"},
    {"monitor", "tray"},
    {"monitor", "close"},
    {"terminal", "tray"},
    {"terminal", "close"},
    // The plan on its way to the instrument was never saved: the question comes first.
    {"plan-send", "tray", false, "no"},
    {"plan-send", "close", false, "no"},
    {"resource", "tray"},
    {"resource", "close"},
    {"resource-receive", "tray"},
    {"resource-receive", "close"},
    {"automatic", "tray"},
    {"automatic-question", "tray"},
    {"manual", "tray"},
    {"boot", "tray"},
    {"profile-run", "tray", true},
    {"profile-run", "close", true},
    {"datalogger-receive", "tray"},
    {"datalogger-receive", "close"},
    {"email", "tray"},
    {"email", "close"},
    {"main", "session"},
    {"failure-box", "tray-icon"},
    // A detection that waits on an instrument that never answers.
    {"detection", "close", false, nullptr, true},
    {"detection", "tray", false, nullptr, true},
    {"unsaved-plans", "tray", false, "yes"},
    {"unsaved-plans", "tray", false, "cancel"},
    {"unsaved-plans", "tray", false, "no"},
    {"unsaved-plans", "close", false, "yes"},
    {"unsaved-plans", "close", false, "cancel"},
    {"unsaved-plans", "close", false, "no"},
    {"unsaved-plans", "session", false, "yes"},
    {"unsaved-plans", "session", false, "cancel"},
    {"unsaved-plans", "session", false, "no"},
    // Text typed in the text editor, never saved: its own question on every road out, the
    // notification area working while the editor is open.
    {"editor-text", "tray", false, "cancel"},
    {"editor-text", "tray-icon", false, "cancel"},
    {"editor-text", "close", false, "yes"},
    {"editor-text", "session", false, "yes"},
    {"editor-text", "session", false, "cancel"},
    {"editor-text", "session", false, "no"},
};

INSTANTIATE_TEST_SUITE_P(Table, ExitFromEveryWindow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                             std::string name =
                                 std::string(info.param.scene) + "_" + info.param.route;
                             if (info.param.answer)
                                 name += std::string("_") + info.param.answer;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace

// The exit ends the process from every window and while every kind of job runs: the program runs
// as a child process with its own event loop, the user leaves by the notification-area Exit or by
// closing the main window, and the process must end by itself, with status 0, within the stop
// bound of its jobs plus the splash box.
#include "ui/ProgramRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const kProbe = VELMORA3_EXIT_PROBE;
// What the machine may add to the bound when it is busy with other work.
constexpr long long kLoadMarginMs = 10000;
constexpr int kSplashMs = 300;

struct ExitCase {
    const char* scene;
    const char* route;
    bool sendsFirmware = false; // the scene's job is an image send under way
};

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
    }
    void TearDown() override { fs::remove_all(m_work); }

    fs::path m_work;
};

TEST_P(ExitFromEveryWindow, TheProcessEndsByItself) {
    const ExitCase c = GetParam();
    const ProgramRun run = RunProgram({kProbe, c.scene, c.route, m_work.string()},
                                      {{"QT_QPA_PLATFORM", "offscreen"},
                                       {"HOME", m_work.string()},
                                       {"XDG_RUNTIME_DIR", (m_work / "runtime").string()}},
                                      m_work / "output.txt", std::chrono::seconds(90));
    ASSERT_TRUE(run.exitStatus.has_value()) << "the process never ended:\n" << run.output;
    EXPECT_EQ(*run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find("job running"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("event loop ended"), std::string::npos) << run.output;
    if (!c.sendsFirmware) {
        EXPECT_NE(run.output.find("image records 0\n"), std::string::npos) << run.output;
    }
    EXPECT_NE(run.output.find("image lines after the exit 0\n"), std::string::npos) << run.output;

    std::smatch request;
    ASSERT_TRUE(
        std::regex_search(run.output, request, std::regex("exit requested (\\d+) bound (\\d+)")))
        << run.output;
    const long long took = run.endedAtMs - std::stoll(request[1]);
    const long long bound = std::stoll(request[2]) + kSplashMs + kLoadMarginMs;
    EXPECT_LE(took, bound) << run.output;

    const std::string log = ReadWhole(m_work / "data/Log/Day.log");
    const bool exitLine = log.find("<--------->EXITING VELMORA<-------->") != std::string::npos;
    EXPECT_EQ(exitLine, std::string(c.route) == "close") << log;
}

// Every window the user can stand in, idle and with each kind of job running (a log e-mail to a
// server that never finishes its greeting among them, and a firmware update held by its open
// abort question); the windows that keep themselves open on a close (update, resource,
// utilities) by both ways out.
const ExitCase kCases[] = {
    {"main", "tray"},
    {"main", "close"},
    {"advanced", "tray"},
    {"advanced", "close"},
    {"monitor", "tray"},
    {"monitor", "close"},
    {"terminal", "tray"},
    {"terminal", "close"},
    {"plan-send", "tray"},
    {"plan-send", "close"},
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
};

INSTANTIATE_TEST_SUITE_P(Table, ExitFromEveryWindow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                             std::string name =
                                 std::string(info.param.scene) + "_" + info.param.route;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace

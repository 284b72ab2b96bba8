/*
 * Checks the desktop entry that starts the program at login: its path, its text with the quoting
 * of the command, its removal, and the toggle that changes it together with the StartUp setting.
 * The fixtures point XDG_CONFIG_HOME at a temporary folder, so the user's real autostart entry
 * stays untouched. The toggle's fixture builds on the first one and adds a data folder with its
 * own Client.xml and day log.
 */
#include "core/Autostart.h"
#include "core/Folders.h"
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class AutostartFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder.
        m_config = fs::temp_directory_path() / ("autostart-" + std::to_string(::getpid()));
        fs::remove_all(m_config);
        ::setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_config);
    }
    // Gives an empty string when there is no entry, so a missing file fails the text checks
    // instead of raising an error.
    std::string Entry() {
        std::ifstream file(m_config / "autostart/velmora3.desktop");
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    fs::path m_config;
};

} // namespace

TEST_F(AutostartFolder, AddWritesAHiddenStartEntryAndRemoveDeletesIt) {
    EXPECT_EQ(AutostartFilePath(), (m_config / "autostart/velmora3.desktop").string());
    ASSERT_TRUE(AddAutostartEntry("/opt/velmora3/velmora3"));
    const std::string entry = Entry();
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    // The line breaks on both sides make sure that this is the whole line and not part of a longer
    // one.
    EXPECT_NE(entry.find("\nExec=\"/opt/velmora3/velmora3\" -Hide\n"), std::string::npos);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);

    ASSERT_TRUE(RemoveAutostartEntry());
    EXPECT_FALSE(fs::exists(m_config / "autostart/velmora3.desktop"));
    // Removing an entry that is already gone counts as success.
    EXPECT_TRUE(RemoveAutostartEntry());
}

TEST(AutostartText, ExecKeepsBlanksAndEscapesReservedCharacters) {
    const std::string text = AutostartFileText("/home/a b/$x\"q\\v");
    EXPECT_NE(text.find(R"(Exec="/home/a b/\\$x\\"q\\\\v" -Hide)"), std::string::npos) << text;
    // A percent sign would otherwise start a field code that the launcher replaces.
    EXPECT_NE(AutostartFileText("/opt/100%f/velmora3").find(R"(Exec="/opt/100%%f/velmora3" -Hide)"),
              std::string::npos);
}

TEST(AutostartPath, FallsBackToTheHomeConfigFolder) {
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    // Only the path is computed here; nothing is written to the real home folder.
    EXPECT_EQ(AutostartFilePath(), std::string(home) + "/.config/autostart/velmora3.desktop");
}

namespace {

class StartUpToggle : public AutostartFolder {
protected:
    void SetUp() override {
        // The base set-up deletes m_config, so it has to run before the data folder is created
        // inside it.
        AutostartFolder::SetUp();
        m_savedUserFolder = g_strUserFolder;
        m_data = m_config / "data";
        fs::create_directories(m_data / "Log");
        // The toggle stores its setting in Client.xml, so it works on a copy and the template
        // stays as it is.
        fs::copy_file(fs::path(VELMORA3_SOURCE_DIR) / "data/template/Client.xml",
                      m_data / "Client.xml");
        g_strUserFolder = m_data.string();
    }
    void TearDown() override {
        g_strUserFolder = m_savedUserFolder;
        AutostartFolder::TearDown();
    }
    std::string DayLog() {
        std::ifstream file(m_data / "Log/Day.log", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    fs::path m_data;
    std::string m_savedUserFolder;
};

} // namespace

TEST_F(StartUpToggle, TwoTogglesLeaveSettingAndEntryAsTheyWere) {
    ASSERT_FALSE(IsStartUpChecked());
    // The result is the new state: true once start-up is on, false after the second call.
    EXPECT_TRUE(ToggleStartUp("/opt/v/velmora3"));
    EXPECT_EQ(GetClientSetting("StartUp"), "True");
    EXPECT_TRUE(fs::exists(AutostartFilePath()));
    EXPECT_FALSE(ToggleStartUp("/opt/v/velmora3"));
    EXPECT_EQ(GetClientSetting("StartUp"), "False");
    EXPECT_FALSE(fs::exists(AutostartFilePath()));
    EXPECT_EQ(DayLog().find("Error while processing registry settings."), std::string::npos);
}

TEST_F(StartUpToggle, AnUnwritableEntryIsLoggedOnceAndTheSettingStillChanges) {
    // A plain file cannot hold the autostart folder, which stops the write even for root, unlike
    // missing permissions.
    std::ofstream(m_config / "blocker") << "a file where a folder must be";
    ::setenv("XDG_CONFIG_HOME", (m_config / "blocker").c_str(), 1);
    EXPECT_TRUE(ToggleStartUp("/opt/v/velmora3"));
    EXPECT_EQ(GetClientSetting("StartUp"), "True");
    const std::string log = DayLog();
    const size_t first = log.find("Error while processing registry settings.");
    ASSERT_NE(first, std::string::npos);
    // Searching from one character past the first hit finds only a second message.
    EXPECT_EQ(log.find("Error while processing registry settings.", first + 1), std::string::npos);
}

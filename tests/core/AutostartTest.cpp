#include "core/Autostart.h"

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
        m_config = fs::temp_directory_path() / ("autostart-" + std::to_string(::getpid()));
        fs::remove_all(m_config);
        ::setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(m_config);
    }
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
    EXPECT_NE(entry.find("\nExec=\"/opt/velmora3/velmora3\" -Hide\n"), std::string::npos);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);

    ASSERT_TRUE(RemoveAutostartEntry());
    EXPECT_FALSE(fs::exists(m_config / "autostart/velmora3.desktop"));
    EXPECT_TRUE(RemoveAutostartEntry());
}

TEST(AutostartText, ExecKeepsBlanksAndEscapesReservedCharacters) {
    const std::string text = AutostartFileText("/home/a b/$x\"q\\v");
    EXPECT_NE(text.find(R"(Exec="/home/a b/\\$x\\"q\\\\v" -Hide)"), std::string::npos) << text;
}

TEST(AutostartPath, FallsBackToTheHomeConfigFolder) {
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(AutostartFilePath(), std::string(home) + "/.config/autostart/velmora3.desktop");
}

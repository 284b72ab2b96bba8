#include "core/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets or removes an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("velmora3-folders-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "Data" / "Sub.log");
        std::ofstream(m_folder / "Data" / "Day.log") << "x";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
};

} // namespace

TEST_F(FolderTest, FileExistsInFolderMatchesFilesWithoutRegardToCase) {
    const std::string data = (m_folder / "Data").string();
    struct Case {
        std::string folder;
        std::string name;
        bool found;
    };
    const Case cases[] = {
        {data + "/", "day.LOG", true},
        {data, "  Day.log\t", true},
        {"  " + data + " ", "DAY.LOG", true},
        {data, "Day.lo", false},
        {data, "Sub.log", false}, // a folder of that name is no file
        {data + "/Missing", "Day.log", false},
        {data, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExistsInFolder(c.folder, c.name), c.found)
            << "folder '" << c.folder << "' name '" << c.name << "'";
    }
}

TEST(DefaultUserFolder, PrefersTheEnvironmentThenHome) {
    {
        ScopedEnvironment data("VELMORA3_DATA", "/srv/velmora");
        ScopedEnvironment home("HOME", "/home/tech");
        EXPECT_EQ(DefaultUserFolder(), "/srv/velmora");
    }
    {
        ScopedEnvironment data("VELMORA3_DATA", "");
        ScopedEnvironment home("HOME", "/home/tech/");
        EXPECT_EQ(DefaultUserFolder(), "/home/tech/Velmora3");
    }
    ScopedEnvironment data("VELMORA3_DATA", nullptr);
    ScopedEnvironment home("HOME", nullptr);
    EXPECT_EQ(DefaultUserFolder(), "");
}

TEST_F(FolderTest, TemplateFolderComesFromTheEnvironmentOrElseTheCurrentDirectory) {
    {
        ScopedEnvironment templ("VELMORA3_TEMPLATE", m_folder.c_str());
        EXPECT_EQ(TemplateFolder(), m_folder.string());
    }
    const fs::path saved = fs::current_path();
    fs::current_path(m_folder / "Data");
    ScopedEnvironment templ("VELMORA3_TEMPLATE", (m_folder / "Missing").c_str());
    const std::string folder = TemplateFolder();
    fs::current_path(saved);
    // Where a system-wide template is installed it wins over the current directory.
    if (!fs::is_directory("/usr/share/ZORVIK/Velmora3") &&
        !fs::is_directory("/usr/local/share/ZORVIK/Velmora3")) {
        EXPECT_EQ(folder, (m_folder / "Data").string());
    }
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::exists(fs::path(folder) / "test_core"));
}

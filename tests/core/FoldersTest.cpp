/*
 * Checks the folder helpers: the file search without regard to case, the default user folder, the
 * search for a template folder and the folder of the running program. The tests work on real
 * folders below the temporary directory and steer the code through environment variables and the
 * current directory. Both belong to the whole process, so ScopedEnvironment and the TearDown
 * methods put the old state back after each use.
 */
#include "core/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sets or removes an environment variable for one scope.
class ScopedEnvironment {
public:
    // A null value removes the variable. The old value is copied before the change, since setenv
    // may invalidate the pointer that getenv returned.
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An optional keeps "was empty" apart from "was not set", so a variable that was empty comes
    // back empty instead of being removed.
    ~ScopedEnvironment() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* m_name;
    std::optional<std::string> m_old;
};

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart. What an aborted run
        // with the same id left behind is removed first.
        m_folder = fs::temp_directory_path() / ("velmora3-folders-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "Data" / "Sub.log");
        std::ofstream(m_folder / "Data" / "Day.log") << "x";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    fs::path m_folder;
};

// The layout of an installed program: <prefix>/lib/velmora3 beside <prefix>/share/ZORVIK/Velmora3.
class TemplateSearchTest : public FolderTest {
protected:
    void SetUp() override {
        // The base class goes first because it deletes the whole tree in which the folders below
        // are created.
        FolderTest::SetUp();
        for (const fs::path& folder : {ProgramFolder(), InstalledTemplate(), Given(), Current()}) {
            fs::create_directories(folder);
        }
        m_savedCurrent = fs::current_path();
        // FindTemplateFolder takes only the program folder as an argument, so the current
        // directory has to be changed for the whole process.
        fs::current_path(Current());
    }
    void TearDown() override {
        // The process must leave the folder before the base class deletes it; otherwise the
        // current directory would no longer exist and later calls of current_path would fail.
        fs::current_path(m_savedCurrent);
        FolderTest::TearDown();
    }
    fs::path ProgramFolder() const { return m_folder / "prefix/lib/velmora3"; }
    fs::path InstalledTemplate() const { return m_folder / "prefix/share/ZORVIK/Velmora3"; }
    fs::path Given() const { return m_folder / "given"; }
    fs::path Current() const { return m_folder / "current"; }

    fs::path m_savedCurrent;
};

// The search also looks in these two fixed places, which lie outside the test's own tree. Tests
// that expect it to get past them have to ask here first.
bool SystemTemplateInstalled() {
    return fs::exists("/usr/local/share/ZORVIK/Velmora3") ||
           fs::exists("/usr/share/ZORVIK/Velmora3");
}

} // namespace

TEST_F(FolderTest, FileExistsInFolderMatchesFilesWithoutRegardToCase) {
    const std::string data = (m_folder / "Data").string();
    struct Case {
        std::string folder;
        std::string name;
        bool found;
    };
    // Blanks and tabs around the folder or the name are ignored, and the slash at the folder's end
    // is optional. The name must match in full: "Day.lo" does not find Day.log.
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
        // HOME is set as well, which shows that the variable wins over it.
        ScopedEnvironment data("VELMORA3_DATA", "/srv/velmora");
        ScopedEnvironment home("HOME", "/home/tech");
        EXPECT_EQ(DefaultUserFolder(), "/srv/velmora");
    }
    {
        // An empty variable counts as not set, and the slash at the end of HOME is not doubled.
        ScopedEnvironment data("VELMORA3_DATA", "");
        ScopedEnvironment home("HOME", "/home/tech/");
        EXPECT_EQ(DefaultUserFolder(), "/home/tech/Velmora3");
    }
    ScopedEnvironment data("VELMORA3_DATA", nullptr);
    ScopedEnvironment home("HOME", nullptr);
    EXPECT_EQ(DefaultUserFolder(), "");
}

// A folder counts only with a file of the template: a current directory that merely exists would
// give a data folder without settings.
TEST_F(TemplateSearchTest, TakesTheFirstFolderThatHoldsATemplateFile) {
    struct Case {
        const char* what;
        std::optional<fs::path> environment;
        std::vector<fs::path> files;
        fs::path expected;
    };
    // Where two folders hold a file, the earlier one in the search order must win. Any one of the
    // three file names is enough, as the partial template with Resource.xml alone shows.
    const Case cases[] = {
        {"the environment's",
         Given(),
         {Given() / "Client.xml", InstalledTemplate() / "Client.xml"},
         Given()},
        {"the environment's, a partial one", Given(), {Given() / "Resource.xml"}, Given()},
        {"beside the program, the environment's is empty",
         Given(),
         {InstalledTemplate() / "Client.xml"},
         InstalledTemplate()},
        {"beside the program",
         std::nullopt,
         {InstalledTemplate() / "Selected.xml", Current() / "Client.xml"},
         InstalledTemplate()},
        {"the current directory", std::nullopt, {Current() / "Client.xml"}, Current()},
    };
    for (const Case& c : cases) {
        if (c.expected == Current() && SystemTemplateInstalled()) {
            continue; // a system-wide template comes before the current directory
        }
        // The cases share their folders, so the files of the previous case have to go first.
        // Removing a file that is not there is no error.
        for (const fs::path& folder : {InstalledTemplate(), Given(), Current()}) {
            for (const char* name : {"Client.xml", "Selected.xml", "Resource.xml"}) {
                fs::remove(folder / name);
            }
        }
        for (const fs::path& file : c.files) {
            std::ofstream(file) << "x";
        }
        // Lives until the end of the loop body, so the variable is still set during the search
        // below.
        ScopedEnvironment templ("VELMORA3_TEMPLATE",
                                c.environment ? c.environment->c_str() : nullptr);
        EXPECT_EQ(FindTemplateFolder(ProgramFolder().string()).folder, c.expected.string())
            << c.what;
    }
}

TEST_F(TemplateSearchTest, AFailedSearchNamesEveryFolderItTried) {
    if (SystemTemplateInstalled()) {
        GTEST_SKIP() << "a system-wide template is installed on this machine";
    }
    // SetUp created these folders, but none holds a template file, so the search has to pass
    // through them all.
    ScopedEnvironment templ("VELMORA3_TEMPLATE", Given().c_str());
    const TemplateSearch search = FindTemplateFolder(ProgramFolder().string());
    EXPECT_EQ(search.folder, "");
    // The order counts too: the environment, beside the program, the two system folders, then the
    // current directory.
    const std::vector<std::string> expected = {Given().string(), InstalledTemplate().string(),
                                               "/usr/local/share/ZORVIK/Velmora3",
                                               "/usr/share/ZORVIK/Velmora3", Current().string()};
    EXPECT_EQ(search.searched, expected);
    const std::string text = TemplateNotFoundText(search);
    EXPECT_EQ(text.rfind("No template folder", 0), 0u) << text;
    for (const std::string& folder : expected) {
        EXPECT_NE(text.find("\n  " + folder), std::string::npos) << folder;
    }
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    // Holds only as long as the test program itself is named test_core.
    EXPECT_TRUE(fs::exists(fs::path(folder) / "test_core"));
}

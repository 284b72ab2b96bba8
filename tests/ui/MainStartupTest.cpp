// Start-up problems the user must be told about: a start that cannot go on ends with a failure
// status and says why, and the boxes before any language is loaded are readable.
#include "core/EquipmentInfo.h"
#include "support/TestFolders.h"
#include "ui/DesktopFixture.h"
#include "ui/ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kProgram = VELMORA3_BINARY_DIR "/src/app/velmora3";

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The real program on an offscreen display, with only the environment given; the preloaded
// answerer reads every box out and presses its default button.
class StartFailure : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::temp_directory_path() / ("velmora3-start-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "runtime");
        fs::permissions(m_root / "runtime", fs::perms::owner_all);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(m_root / "locked", fs::perms::owner_all, ignored);
        fs::remove_all(m_root);
    }

    ProgramRun Run(const std::map<std::string, std::string>& caseEnvironment,
                   const std::string& program = kProgram) const {
        std::map<std::string, std::string> environment = {
            {"QT_QPA_PLATFORM", "offscreen"},
            {"LD_PRELOAD", VELMORA3_BOX_ANSWERER},
            {"XDG_RUNTIME_DIR", (m_root / "runtime").string()},
            {"XDG_CONFIG_HOME", (m_root / "config").string()},
            {"VELMORA3_TEMPLATE", VELMORA3_SOURCE_DIR "/data/template"},
        };
        for (const auto& [name, value] : caseEnvironment)
            environment[name] = value;
        return RunProgram({program}, environment, m_root / "output.txt", std::chrono::seconds(60));
    }

    fs::path m_root;
};

} // namespace

// The one box of each failed start, the reason on standard error, a failure status; nothing
// after the first failure (no box of a missing file).
TEST_F(StartFailure, AStartWithoutAUsableDataFolderSaysWhyAndFails) {
    ASSERT_EQ(::access(kProgram, X_OK), 0) << kProgram;
    std::ofstream(m_root / "file") << "not a folder";
    fs::create_directories(m_root / "locked");
    fs::permissions(m_root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string underFile = (m_root / "file/Velmora3").string();
    const std::string locked = (m_root / "locked/Velmora3").string();
    struct Case {
        std::map<std::string, std::string> environment;
        std::string reason;
        std::string box;
    };
    std::vector<Case> cases = {
        {{},
         "Velmora3: No data folder could be chosen: neither VELMORA3_DATA nor HOME is set\n",
         "box [ZORVIK] Installation files corrupted. Try re-installing Velmora3\n"},
        {{{"VELMORA3_DATA", underFile}},
         "Velmora3: The data folder " + underFile + " cannot be created : Not a directory\n",
         "box [Error] The log file cannot be opened.\n" + underFile + "/Log : Not a directory\n"},
    };
    if (::geteuid() != 0) // root writes into a read-only folder all the same
        cases.push_back(
            {{{"HOME", (m_root / "locked").string()}},
             "Velmora3: The data folder " + locked + " cannot be created : Permission denied\n",
             "box [Error] The log file cannot be opened.\n" + locked +
                 "/Log : No such file or directory\n"});
    for (const Case& c : cases) {
        const ProgramRun run = Run(c.environment);
        ASSERT_TRUE(run.exitStatus.has_value()) << "still running: " << run.output;
        EXPECT_EQ(*run.exitStatus, EXIT_FAILURE) << run.output;
        EXPECT_EQ(CountOf(run.output, c.reason), 1) << run.output;
        EXPECT_EQ(CountOf(run.output, c.box), 1) << run.output;
        EXPECT_EQ(CountOf(run.output, "box ["), 1) << run.output;
        EXPECT_LT(run.output.find(c.reason), run.output.find(c.box)) << run.output;
    }
    EXPECT_FALSE(fs::exists(underFile));
    EXPECT_FALSE(fs::exists(locked));
}

// A program copied away from every template: the box names the folders it searched.
TEST_F(StartFailure, AMissingTemplateIsNamedWithTheFoldersSearched) {
    const fs::path program = m_root / "moved/lib/velmora3/velmora3";
    fs::create_directories(program.parent_path());
    fs::copy_file(kProgram, program);
    fs::create_directories(m_root / "empty");
    const ProgramRun run = Run(
        {{"VELMORA3_TEMPLATE", (m_root / "empty").string()}, {"HOME", (m_root / "home").string()}},
        program.string());
    ASSERT_TRUE(run.exitStatus.has_value()) << "still running: " << run.output;
    EXPECT_EQ(*run.exitStatus, EXIT_FAILURE) << run.output;
    const size_t box =
        run.output.find("box [ZORVIK] Installation files corrupted. Try re-installing Velmora3\n");
    ASSERT_NE(box, std::string::npos) << run.output;
    const std::string boxText = run.output.substr(box);
    EXPECT_NE(boxText.find("Folders searched:"), std::string::npos) << run.output;
    EXPECT_NE(boxText.find("\n  " + (m_root / "empty").string() + "\n"), std::string::npos)
        << run.output;
    EXPECT_NE(boxText.find("\n  " + (m_root / "moved/share/ZORVIK/Velmora3").string()),
              std::string::npos)
        << run.output;
    EXPECT_EQ(CountOf(run.output, "box ["), 1) << run.output;
}

using MainStartup = DesktopFixture;

// The box tells which file and why; the program goes on without its log.
TEST_F(MainStartup, ALogThatCannotBeWrittenIsNamedInItsBox) {
    fs::create_directories(m_data / "Log/Day.log");
    StartWindow();
    ASSERT_EQ(m_prompts->Boxes().size(), 1u);
    EXPECT_EQ(m_prompts->Boxes()[0].text, LanguageText(TextId::LogFileCannotBeOpened) + "\n" +
                                              (m_data / "Log/Day.log").string() +
                                              " : Is a directory");
    EXPECT_EQ(m_prompts->Boxes()[0].caption, "Error");
    EXPECT_TRUE(m_window->isVisible());
}

// The fixture names a port that is not there: the list shows only "Auto", and the log says why.
TEST_F(MainStartup, APortNamedInTheEnvironmentThatDoesNotExistIsLogged) {
    StartWindow();
    EXPECT_EQ(PortListEntries(), std::vector<std::string>{"Auto"});
    EXPECT_EQ(CountInLog("Serial port named in VELMORA3_PORTS does not exist : " +
                         (m_root / "no-such-port").string()),
              1);
}

namespace {

// A file in the data folder that no reader may wait on, spin over or take whole: the window comes
// up, and a box and the day log name the file and why it was not read.
class HostileDataFile : public DesktopFixture {
protected:
    void StartsWith(const std::string& name, const std::function<void(const fs::path&)>& make,
                    const std::string& reason) {
        const fs::path file = m_data / name;
        fs::create_directories(file.parent_path());
        make(file);
        StartWindow();
        EXPECT_TRUE(m_window->isVisible());
        const std::string told = "Unable to read " + file.string() + " : " + reason;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{told});
        EXPECT_EQ(CountInLog(told), 1);
    }

    static void MakeFifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }
};

} // namespace

TEST_F(HostileDataFile, AFifoAsTheRecordOfTemporaryFolders) {
    StartsWith("TemporaryFolders.dat", MakeFifo, "Not a regular file");
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_data / "TemporaryFolders.dat")));
}

TEST_F(HostileDataFile, ALinkToAnEndlessDeviceAsTheRecordOfTemporaryFolders) {
    StartsWith(
        "TemporaryFolders.dat", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
        "Not a regular file");
}

// A million times the same folder: far more than the record may hold.
TEST_F(HostileDataFile, AMillionRepeatsOfOneFolderInTheRecordOfTemporaryFolders) {
    fs::create_directories(m_root / "o");
    StartsWith(
        "TemporaryFolders.dat",
        [this](const fs::path& path) {
            const std::string folder = (m_root / "o").string() + '\0';
            std::string bytes;
            bytes.reserve(folder.size() * 1'000'000);
            for (int i = 0; i < 1'000'000; ++i)
                bytes += folder;
            WriteText(path.string(), bytes);
        },
        "File too large");
}

TEST_F(HostileDataFile, AFifoAmongTheReminders) {
    StartsWith("Reminder/12345.txt", MakeFifo, "Not a regular file");
}

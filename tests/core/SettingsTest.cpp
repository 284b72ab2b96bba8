/*
 * Exercises the settings files end to end: each test writes small XML files into a throwaway
 * folder, calls the settings functions and reads the result back through the getters or from the
 * raw file. One fixture serves plain reads and writes, and one derived from it adds a template
 * folder and environment variables for the start-up step that fills the data folder. Both depend
 * on process-wide state, namely the data folder path, the link timeouts, the language texts and
 * the environment, so a test sets what it needs before the call under test. Failure cases check
 * the returned text, message boxes and standard error.
 */
#include "core/Settings.h"

#include "core/AppFlags.h"
#include "core/DataFolderFixture.h"
#include "core/EquipmentInfo.h"
#include "core/TextCodec.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// These lie in the ConfigFiles subfolder, both in the template and in the data folder.
const char* const kConfigFiles[] = {"Generic_Config.xml", "ICT_Config.xml", "Nimbo_Config.xml",
                                    "TDT_Config.xml"};

class SettingsTest : public DataFolderFixture {
protected:
    // The language texts belong to the process, not to the fixture; an empty table keeps those
    // loaded by one test out of the next.
    void TearDown() override {
        g_pEquipmentInfo->SetTexts(LanguageTable{});
        DataFolderFixture::TearDown();
    }
    // Replaces the whole file. The setters change existing keys only, so a test must list here
    // each key it wants to set later, if only with an empty value.
    void WriteClient(const std::vector<std::pair<std::string, std::string>>& keys) {
        WriteText(Data("Client.xml"), ConfigText("Client", keys));
    }
    // A file as the program writes it (UTF-16LE after a byte-order mark), as UTF-8.
    static std::string WrittenText(const std::string& path) {
        const std::string bytes = ReadText(path);
        // A wrong mark only records a failure and the decoding goes on, but a file shorter than
        // two bytes makes substr(2) throw std::out_of_range.
        EXPECT_EQ(bytes.substr(0, 2), "\xff\xfe");
        return Utf16ToUtf8(BytesToUtf16Le(std::string_view(bytes).substr(2)));
    }
    void WriteResource(const std::vector<std::pair<std::string, std::string>>& keys) {
        WriteText(Data("Resource.xml"), ConfigText("Resource", keys));
    }
};

// Template folder and data folder locations come from the environment for one test.
class DataFolderSetupTest : public SettingsTest {
protected:
    // The base class runs first because the paths are built from m_root. The data folder is only
    // named here, not created, so a test starts as on a first launch unless it calls
    // PrepareExistingDataFolder.
    void SetUp() override {
        SettingsTest::SetUp();
        m_template = (m_root / "template").string();
        m_dataFolder = (m_root / "home" / "Velmora3").string();
        ::setenv("VELMORA3_TEMPLATE", m_template.c_str(), 1);
        ::setenv("VELMORA3_DATA", m_dataFolder.c_str(), 1);
        WriteText(m_template + "/Client.xml",
                  ConfigText("Client", {{"From", "template"}, {"LastLaunch", ""}}));
        WriteText(m_template + "/Resource.xml",
                  ConfigText("Resource", {{"1", ""}, {"2", ""}, {"4", "3.16"}}));
        WriteText(m_template + "/Selected.xml", ConfigText("Selected", {{"Select", "English"}}));
        for (const char* name : kConfigFiles) {
            WriteText(m_template + "/ConfigFiles/" + name, std::string("template ") + name);
        }
    }
    void TearDown() override {
        ::unsetenv("VELMORA3_TEMPLATE");
        ::unsetenv("VELMORA3_DATA");
        SettingsTest::TearDown();
    }
    // An existing data folder with user settings and the given configuration version.
    void PrepareExistingDataFolder(const std::string& version) {
        fs::create_directories(m_dataFolder);
        // Set before the two writes so that they land in this folder. Selected.xml and ConfigFiles
        // stay absent, which leaves the set-up something to complete.
        g_strUserFolder = m_dataFolder;
        WriteClient({{"From", "user"}});
        WriteResource({{"1", "Text"}, {"4", version}});
    }

    std::string m_template;
    std::string m_dataFolder;
};

} // namespace

TEST_F(DataFolderSetupTest, FirstStartCopiesTheTemplate) {
    // Cleared so that the check of the global below proves the set-up filled it in.
    g_strUserFolder.clear();
    const DataFolderSetup setup = SetupUserDataFolder();
    EXPECT_EQ(setup.folder, m_dataFolder);
    EXPECT_EQ(setup.failure, "");
    EXPECT_EQ(g_strUserFolder, m_dataFolder);
    for (const char* name : {"Client.xml", "Selected.xml", "Resource.xml"}) {
        EXPECT_EQ(ReadText(m_dataFolder + "/" + name), ReadText(m_template + "/" + name)) << name;
    }
    for (const char* name : kConfigFiles) {
        EXPECT_EQ(ReadText(m_dataFolder + "/ConfigFiles/" + name), std::string("template ") + name);
    }
    EXPECT_EQ(GetSelectedLanguage(), "English");
}

// Nothing is copied or logged after the first failure: there is nowhere to put it.
TEST_F(DataFolderSetupTest, AFolderThatCannotBeChosenOrCreatedStopsWithItsReason) {
    ScriptedPrompts prompts;
    WriteText((m_root / "file").string(), "not a folder");
    fs::create_directories(m_root / "locked");
    // Without the write right the folder can be entered, but nothing can be created in it.
    fs::permissions(m_root / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string underFile = (m_root / "file/Velmora3").string();
    const std::string locked = (m_root / "locked/Velmora3").string();
    const std::string noChoice =
        "No data folder could be chosen: neither VELMORA3_DATA nor HOME is set";
    // An empty optional means the variable is unset, an empty string that it is set to nothing;
    // the first two cases expect the same failure for both.
    struct Case {
        std::optional<std::string> data;
        std::optional<std::string> home;
        std::string folder;
        std::string failure;
    };
    std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "", noChoice},
        {"", "", "", noChoice},
        {underFile, std::nullopt, underFile,
         "The data folder " + underFile + " cannot be created : Not a directory"},
    };
    if (::geteuid() != 0) { // root writes into a read-only folder all the same
        cases.push_back({locked, std::nullopt, locked,
                         "The data folder " + locked + " cannot be created : Permission denied"});
    }
    for (const Case& c : cases) {
        // Both variables are set or cleared for each case, so nothing carries over from the one
        // before. With HOME unset, the later cases also show that VELMORA3_DATA is enough by
        // itself.
        c.data ? ::setenv("VELMORA3_DATA", c.data->c_str(), 1) : ::unsetenv("VELMORA3_DATA");
        c.home ? ::setenv("HOME", c.home->c_str(), 1) : ::unsetenv("HOME");
        const DataFolderSetup setup = SetupUserDataFolder();
        EXPECT_EQ(setup.folder, c.folder) << c.failure;
        EXPECT_EQ(setup.failure, c.failure);
    }
    fs::permissions(m_root / "locked", fs::perms::owner_all);
    // The failure is handed back to the caller as text; the set-up itself shows no box for it.
    EXPECT_TRUE(prompts.Boxes().empty());
    EXPECT_FALSE(fs::exists(locked));
}

TEST_F(DataFolderSetupTest, TheRefreshRuleReplacesSettingsOfAnotherConfigurationVersion) {
    struct Case {
        std::string version;
        bool replaced;
    };
    for (const Case& c : {Case{"", true}, Case{"3.15", true}, Case{"3.16", false}}) {
        // Starting from nothing each time makes Selected.xml missing again, so its copy is checked
        // in each case.
        fs::remove_all(m_dataFolder);
        PrepareExistingDataFolder(c.version);
        ASSERT_EQ(SetupUserDataFolder().folder, m_dataFolder);
        EXPECT_EQ(GetClientSetting("From"), c.replaced ? "template" : "user") << c.version;
        EXPECT_EQ(GetResourceSetting("1"), c.replaced ? "" : "Text") << c.version;
        EXPECT_EQ(GetSelectedLanguage(), "English"); // copied as it was missing
        EXPECT_FALSE(fs::exists(m_dataFolder + "/Client.xml.new"));
    }
}

// The version differs, so a refresh is due, but Client.xml has no replacement. Resource.xml then
// stays too, although the template has one: key 4 still reads 2.0, so the versions do not appear
// to match while old settings remain.
TEST_F(DataFolderSetupTest, SettingsStayWhenTheTemplateHasNoCopyToReplaceThemWith) {
    ScriptedPrompts prompts;
    PrepareExistingDataFolder("2.0");
    fs::remove(m_template + "/Client.xml");
    SetupUserDataFolder();
    EXPECT_EQ(GetClientSetting("From"), "user");
    EXPECT_EQ(GetResourceSetting("4"), "2.0");
}

// With equal versions no refresh takes place and only absent files are copied. ConfigFiles already
// exists with one file in it, so completion has to go file by file: ICT_Config.xml stays and
// TDT_Config.xml arrives.
TEST_F(DataFolderSetupTest, AnExistingDataFolderGetsOnlyTheFilesItLacks) {
    PrepareExistingDataFolder("3.16");
    fs::remove(m_dataFolder + "/Client.xml");
    WriteText(m_dataFolder + "/ConfigFiles/ICT_Config.xml", "user ICT");
    SetupUserDataFolder();
    EXPECT_EQ(GetClientSetting("From"), "template");
    EXPECT_EQ(GetResourceSetting("1"), "Text");
    EXPECT_EQ(ReadText(m_dataFolder + "/ConfigFiles/ICT_Config.xml"), "user ICT");
    EXPECT_EQ(ReadText(m_dataFolder + "/ConfigFiles/TDT_Config.xml"), "template TDT_Config.xml");
}

TEST_F(SettingsTest, LinkTimeoutsTakeTheDefaultForAnythingButAPositiveNumber) {
    struct Case {
        std::string xon;
        std::string ack;
        int xonMs;
        int ackMs;
    };
    // The file holds seconds, the globals milliseconds: "5" gives 5000. Leading blanks and
    // trailing text are accepted, so " 7s" gives 7000, while zero, negative numbers and text
    // without a leading number give 3000 or 15000. A number too large for an int in milliseconds
    // stops at INT_MAX.
    const Case cases[] = {
        {"5", "20", 5000, 20000}, {"abc", "x1", 3000, 15000}, {"", "", 3000, 15000},
        {"0", "0", 3000, 15000},  {" 7s", "-2", 7000, 15000}, {"9999999999", "", INT_MAX, 15000},
    };
    for (const Case& c : cases) {
        WriteClient({{"XON_Timeout", c.xon}, {"ACK_Timeout", c.ack}});
        ReadLinkTimeouts();
        EXPECT_EQ(g_nXonTimeoutMs.load(), c.xonMs) << "'" << c.xon << "'";
        EXPECT_EQ(g_nAckTimeoutMs.load(), c.ackMs) << "'" << c.ack << "'";
    }
    // Absent keys behave like empty ones. The last case left INT_MAX in the XON timeout, so 3000
    // here shows that the default is written and not merely left standing.
    WriteClient({});
    ReadLinkTimeouts();
    EXPECT_EQ(g_nXonTimeoutMs.load(), 3000);
    EXPECT_EQ(g_nAckTimeoutMs.load(), 15000);
}

TEST_F(SettingsTest, SettersChangeExistingKeysOnlyAndKeysMatchWithoutCase) {
    WriteClient({{"StartUp", "False"}, {"From", "a@example.com"}});
    // The value is the first argument and the key the second.
    SetClientSetting("Yes", "MailServer"); // not in the file: not created
    SetStartUpSetting("True");
    // The markup characters must be escaped on writing and restored on reading, or the file would
    // no longer parse. The lower-case key has to find From.
    SetClientSetting("b&<c>@example.com", "from");
    EXPECT_EQ(GetClientSetting("MailServer"), "");
    EXPECT_EQ(GetClientSetting("STARTUP"), "True");
    EXPECT_EQ(GetClientSetting("From"), "b&<c>@example.com");
    // The getter returns an empty text for a missing key as well as for an empty one, so only the
    // file itself can show that no key was created.
    EXPECT_EQ(WrittenText(Data("Client.xml")).find("MailServer"), std::string::npos);
}

// From holds "x", but nothing precedes the root element, not even an XML declaration. Such a file
// yields empty values instead of an exception.
TEST_F(SettingsTest, AFileThatIsOnlyItsDocumentElementReadsEveryKeyAsEmpty) {
    WriteText(Data("Client.xml"), "<Client><From>x</From></Client>");
    EXPECT_EQ(GetClientSetting("From"), "");
}

// A missing file throws, whereas a missing key reads as empty, so callers have to be ready for
// both.
TEST_F(SettingsTest, AMissingFileTakesTheParseErrorPath) {
    EXPECT_THROW(GetClientSetting("From"), std::runtime_error);
    EXPECT_THROW(GetServerSetting("5"), std::runtime_error);
}

// Server.xml and the Language files are read from the program folder, while the chosen language is
// kept in Selected.xml in the data folder.
TEST_F(SettingsTest, ServerAndLanguageSettingsComeFromTheirFolders) {
    WriteText(Program("Server.xml"),
              ConfigText("Server", {{"5", "http://127.0.0.1:8080"}, {"FtpAddress", "127.0.0.1"}}));
    EXPECT_EQ(GetServerSetting("5"), "http://127.0.0.1:8080");
    EXPECT_EQ(GetServerSetting("ftpaddress"), "127.0.0.1");

    WriteText(Data("Selected.xml"), ConfigText("Selected", {{"Select", "English"}}));
    WriteText(Program("Language/Deutsch.xml"),
              "<?xml version=\"1.0\"?>\n<Language><a>Null</a><b>Eins</b></Language>\n");
    // One call both stores the name and loads the texts: LanguageText answers from the new file
    // with no further step. Id 1 is the second entry, "Eins".
    SetSelectedLanguage("Deutsch");
    EXPECT_EQ(GetSelectedLanguage(), "Deutsch");
    EXPECT_EQ(LanguageText(TextId{1}), "Eins");
}

TEST_F(SettingsTest, ResourceDefaultsFillEmptyKeysAndNeverCreateMissingOnes) {
    WriteResource({{"1", ""}, {"2", ""}, {"4", "3.16"}});
    InitResourceDefaults();
    EXPECT_EQ(GetResourceSetting("1"), "Binary");
    EXPECT_EQ(GetResourceSetting("2"), g_strUserFolder);

    // Key 2 is left out this time, so its default has no place to go, and key 1 already has a
    // value that must survive.
    WriteResource({{"1", "Text"}, {"4", "3.16"}});
    InitResourceDefaults();
    EXPECT_EQ(GetResourceSetting("1"), "Text");
    EXPECT_EQ(GetResourceSetting("2"), "");
    EXPECT_EQ(WrittenText(Data("Resource.xml")).find("<2"), std::string::npos);
}

// Each set reads the whole file, changes one key and writes it all back. If the two threads could
// interleave within that, one would write back the other's older value.
TEST_F(SettingsTest, TwoThreadsSettingDifferentKeysNeverLoseAChange) {
    WriteClient({{"To", ""}, {"From", ""}});
    auto setMany = [](const std::string& key) {
        for (int i = 0; i < 40; ++i) {
            SetClientSetting(key + std::to_string(i), key);
        }
    };
    {
        // Both threads join at the end of this scope, so the reads below see the finished file.
        // The loop ends at 39, hence To39 and From39.
        std::jthread to(setMany, "To");
        std::jthread from(setMany, "From");
    }
    EXPECT_EQ(GetClientSetting("To"), "To39");
    EXPECT_EQ(GetClientSetting("From"), "From39");
}

// What the process writes to standard error while it lives, through a pipe: a capture file
// would itself meet the file-size limit of the test.
class StandardErrorPipe {
public:
    StandardErrorPipe() {
        // Text buffered before the switch still goes to the real standard error and not into the
        // pipe.
        std::fflush(stderr);
        if (::pipe(m_pipe) == 0) {
            // A saved descriptor of zero or more marks the redirection as active; if no pipe could
            // be made it stays -1 and Take() returns an empty text.
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_pipe[1], STDERR_FILENO);
        }
    }
    // Restores standard error even when a test leaves early; after an explicit Take() this does
    // nothing.
    ~StandardErrorPipe() { Take(); }
    // A copy would close the same descriptors a second time.
    StandardErrorPipe(const StandardErrorPipe&) = delete;
    StandardErrorPipe& operator=(const StandardErrorPipe&) = delete;

    // Puts standard error back and returns what was written meanwhile (a few lines at most).
    std::string Take() {
        if (m_saved < 0)
            return {};
        // Must come before standard error is put back, or text still buffered would miss the pipe.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        ::close(m_pipe[1]);
        m_saved = -1;
        std::string text;
        char buffer[512];
        // The read ends at end of file, which needs both write ends closed: dup2 replaced one and
        // close the other. Nothing drains the pipe earlier, so more text than it can hold would
        // block the writer.
        for (ssize_t n; (n = ::read(m_pipe[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        ::close(m_pipe[0]);
        return text;
    }

private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
};

// A file-size limit below the file's size fails the write as a full disk would; the day log on
// the same disk is lost too, so the user learns of it from a box and from standard error, once
// for a run of failures and again after a write has succeeded in between.
TEST_F(SettingsTest, AFailedWriteKeepsTheOldFileAndIsReportedOnceInABoxAndOnStandardError) {
    ScriptedPrompts prompts;
    WriteClient({{"From", ""}, {"Subject", "Log of the day"}});
    // This successful write brings the file into the program's own format, so the bytes taken next
    // can be compared exactly after the failures and after the same value is set again.
    SetClientSetting("kept@example.com", "From");
    const std::string before = ReadText(Data("Client.xml"));
    const std::string report = "Velmora3 could not save its settings in " + Data("Client.xml") +
                               ": File too large. The change is lost.";
    // Picks out the boxes with exactly this report, so that other boxes, such as one about the day
    // log, do not disturb the count.
    const auto settingsBoxes = [&prompts, &report] {
        std::vector<ShownBox> boxes;
        for (const ShownBox& box : prompts.Boxes())
            if (box.text == report)
                boxes.push_back(box);
        return boxes;
    };

    for (const char* round : {"first failures", "a failure after a successful write"}) {
        SCOPED_TRACE(round);
        std::string standardError;
        {
            StandardErrorPipe pipe;
            // Declared after the pipe and so destroyed before it. The limit of 32 bytes is far
            // below the file's size and is gone again before the write that ends the round.
            const ScopedFileSizeLimit limit(32);
            SetClientSetting("lost@example.com", "From");
            SetClientSetting("Lost subject", "Subject");
            standardError = pipe.Take();
        }
        // Two writes failed, yet the text is exactly one report.
        EXPECT_EQ(standardError, report + "\n");
        EXPECT_EQ(ReadText(Data("Client.xml")), before);
        // This success ends the run of failures, so the next round must report again; it also
        // leaves the same bytes for that round's comparison.
        SetClientSetting("kept@example.com", "From");
    }
    const std::vector<ShownBox> boxes = settingsBoxes();
    // Two rounds with two failed writes each make four failures but only two boxes.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].kind, BoxKind::Error);
    EXPECT_EQ(GetClientSetting("Subject"), "Log of the day");
}

TEST_F(SettingsTest, UserFoldersGetEveryFamilyTreeAndKeepWhatExists) {
    // An existing folder with a file in it must neither stop the creation of the rest nor be
    // emptied.
    fs::create_directories(Data("Resource/VARDEX-II/Video"));
    WriteText(Data("Resource/VARDEX-II/Video/clip.ts"), "kept");
    CreateUserFolders();
    const char* const folders[] = {
        "Firmware/VARDEX",
        "Firmware/VARDEX-II",
        "Firmware/VARDEX-HD",
        "BrantixFile/TEMP",
        "GetResource",
        "Resource/VARDEX/ChannelPlan/Sat",
        "Resource/VARDEX/ChannelPlan/Ter",
        "Resource/VARDEX/Datalogger",
        "Resource/VARDEX-II/PrintScreen",
        "Resource/VARDEX-II/Constellation",
        "Resource/VARDEX-HD/ChannelPlan/Ter",
        "Resource/VARDEX-HD/Carrier",
        "Resource/VARDEX-HD/Language",
    };
    for (const char* folder : folders) {
        EXPECT_TRUE(fs::is_directory(Data(folder))) << folder;
    }
    // The families do not share one list of subfolders: VARDEX gets no Video and VARDEX-II no
    // Language, though VARDEX-HD has a Language folder.
    EXPECT_FALSE(fs::exists(Data("Resource/VARDEX/Video")));
    EXPECT_FALSE(fs::exists(Data("Resource/VARDEX-II/Language")));
    EXPECT_EQ(ReadText(Data("Resource/VARDEX-II/Video/clip.ts")), "kept");
}

// The XML files shipped in data/, read the way the program reads them.
#include "core/EquipmentInfo.h"
#include "core/Folders.h"
#include "core/Numbers.h"
#include "core/Settings.h"
#include "core/XmlTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// These two strings must stay above kShippedFiles: objects in one source file are initialised in
// the order they are written, and the list is built by joining paths onto them.
const std::string kProgramFolder = std::string(VELMORA3_SOURCE_DIR) + "/data/program";
const std::string kTemplateFolder = std::string(VELMORA3_SOURCE_DIR) + "/data/template";

// The table has an entry for unused numbers too, so valid numbers run from 0 to 678.
const int kLanguageTextCount = 679;

// Text numbers that no window or message uses; every other number must have a text.
const std::set<int> kUnusedTextNumbers = {
    0,   4,   7,   8,   9,   13,  16,  17,  24,  32,  33,  34,  37,  41,  45,  50,  64,
    72,  77,  78,  83,  84,  86,  89,  92,  93,  94,  95,  96,  106, 110, 113, 114, 115,
    122, 123, 124, 132, 133, 135, 138, 139, 140, 144, 146, 148, 149, 150, 151, 157, 158,
    162, 164, 165, 166, 169, 170, 172, 173, 234, 235, 256, 257, 270, 278, 281, 286, 302,
    314, 315, 321, 336, 351, 352, 353, 370, 371, 378, 409, 458, 480, 552, 609};

// The document element serves twice: as the name expected inside the file and as the key by which
// FileWith finds the entry.
struct ShippedFile {
    std::string path;
    std::string documentElement;
};

// Document element names must stay unique here, because FileWith returns the first match. It also
// hands out references into this list, which hold because the list is const.
const std::vector<ShippedFile> kShippedFiles = {
    {kProgramFolder + "/Language/Language.xml", "Language"},
    {kProgramFolder + "/Language/English.xml", "English"},
    {kProgramFolder + "/Server.xml", "Server"},
    {kProgramFolder + "/INI.xml", "INI"},
    {kTemplateFolder + "/Client.xml", "Client"},
    {kTemplateFolder + "/Selected.xml", "Selected"},
    {kTemplateFolder + "/Resource.xml", "Resource"},
    {kTemplateFolder + "/ConfigFiles/Generic_Config.xml", "GenericReport"},
    {kTemplateFolder + "/ConfigFiles/ICT_Config.xml", "ICTReport"},
    {kTemplateFolder + "/ConfigFiles/Nimbo_Config.xml", "NimboReport"},
    {kTemplateFolder + "/ConfigFiles/TDT_Config.xml", "TDTReport"},
};

// A parse failure would end the test program; turn it into a test failure instead.
class ShippedData : public ::testing::Test {
protected:
    // The handler and the program folder are shared by the whole test program, so the old values
    // are kept for TearDown to put back.
    void SetUp() override {
        // ASSERT_NO_THROW catches this exception where a test expects a clean parse. Elsewhere
        // GoogleTest catches it itself, fails that test and goes on to the next.
        m_previousHandler = SetXmlFatalHandler(
            [](const XmlParseFailure& failure) { throw std::runtime_error(failure.message); });
        m_previousProgramFolder = g_strProgramFolder;
        g_strProgramFolder = kProgramFolder;
    }
    // GoogleTest runs this even when an ASSERT has left the test body early, so a failed test does
    // not pass its folder or handler on to the next one.
    void TearDown() override {
        g_strProgramFolder = m_previousProgramFolder;
        SetXmlFatalHandler(m_previousHandler);
    }

    // The file's top node stands for the declaration, so the document element has to be looked up
    // one level below it. A name that is not there shows up as an empty node, which ExpectKeys
    // checks for.
    static XmlTreeNode DocumentElement(const ShippedFile& file) {
        const XmlTreeNode document = XmlTreeNode::OpenFile(file.path);
        return XmlTreeNode::ChildByName(document, file.documentElement);
    }

    // This checks that the keys exist, not that they hold text: XON_Timeout passes here although
    // its value must be empty. The ASSERT leaves only this function, so the caller goes on to its
    // next file.
    static void ExpectKeys(const ShippedFile& file, const std::vector<std::string>& keys) {
        const XmlTreeNode element = DocumentElement(file);
        ASSERT_FALSE(element.IsEmpty()) << file.path;
        for (const std::string& key : keys) {
            EXPECT_FALSE(XmlTreeNode::ChildByName(element, key).IsEmpty())
                << file.path << " lacks " << key;
        }
    }

    // The file is opened afresh on each call. An empty result does not prove that the key exists;
    // ExpectKeys is the check for that.
    static std::string Key(const ShippedFile& file, const std::string& key) {
        return XmlTreeNode::ChildByName(DocumentElement(file), key).Text();
    }

    // The table is returned by value, so it stays usable after the local record is gone.
    static LanguageTable EnglishTexts() {
        CEquipmentInfo record;
        LoadLanguageTexts(record, "English");
        return record.Texts();
    }

private:
    XmlFatalHandler m_previousHandler;
    std::string m_previousProgramFolder;
};

// A reference cannot say "not found", so an unknown name throws, and the test that asked for it
// fails.
const ShippedFile& FileWith(const std::string& documentElement) {
    for (const ShippedFile& file : kShippedFiles) {
        if (file.documentElement == documentElement) {
            return file;
        }
    }
    throw std::logic_error("no shipped file " + documentElement);
}

// Binary mode keeps the byte-order mark and the line ends as they are on disk. A file that cannot
// be opened gives an empty string, which then fails the check for the declaration text.
std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool IsWebAddressUnderExampleCom(const std::string& address) {
    const size_t schemeEnd = address.find("://");
    if (schemeEnd == std::string::npos) {
        return false;
    }
    const std::string scheme = address.substr(0, schemeEnd);
    const size_t hostEnd = address.find('/', schemeEnd + 3);
    // Without a slash after the host, hostEnd is npos; the length is then still far larger than
    // the string, and substr stops at its end.
    const std::string host = address.substr(schemeEnd + 3, hostEnd - schemeEnd - 3);
    return (scheme == "http" || scheme == "https") && host.ends_with("example.com");
}

} // namespace

// Without the declaration line a file collapses to its document element and every key reads
// as empty; a file without a byte-order mark is read as Windows-1252, so it must stay ASCII.
TEST_F(ShippedData, EveryFileReadsAsDeclarationHoldingItsDocumentElement) {
    for (const ShippedFile& file : kShippedFiles) {
        // The trace adds the path to every failure in this round, since the checks below do not
        // print it themselves.
        SCOPED_TRACE(file.path);
        XmlTreeNode document;
        // Only the assignment is inside the macro, so the node remains available to the checks
        // that follow.
        ASSERT_NO_THROW(document = XmlTreeNode::OpenFile(file.path));
        EXPECT_TRUE(document.IsDeclaration());
        EXPECT_FALSE(XmlTreeNode::ChildByName(document, file.documentElement).IsEmpty());

        const std::string bytes = Bytes(file.path);
        const bool hasUtf8Mark = bytes.starts_with("\xEF\xBB\xBF");
        // The mark is three bytes long and comes before the declaration, so it is cut off before
        // the text is compared.
        const std::string body = hasUtf8Mark ? bytes.substr(3) : bytes;
        EXPECT_TRUE(body.starts_with("<?xml version=\"1.0\"?>"));
        if (!hasUtf8Mark) {
            for (const char byte : bytes) {
                // The cast matters where char is signed: a byte such as 0xE9 has its top bit set
                // and gives 0x80 here instead of 0. ASSERT stops at the first such byte, so one
                // bad file does not print thousands of failures.
                ASSERT_EQ(static_cast<unsigned char>(byte) & 0x80, 0) << "non-ASCII byte";
            }
        }
    }
}

TEST_F(ShippedData, EnglishHasATextForEveryUsedNumberAndNoneBeyondTheTable) {
    const LanguageTable texts = EnglishTexts();
    // A wrong size ends the test here, before the loop asks the table for numbers it may not have.
    ASSERT_EQ(texts.Count(), static_cast<size_t>(kLanguageTextCount));
    for (int number = 0; number < kLanguageTextCount; ++number) {
        const bool used = !kUnusedTextNumbers.contains(number);
        // The check works both ways: a used number without a text fails, and so does an unused
        // number that has one. Giving 609 a text therefore also means taking it out of
        // kUnusedTextNumbers.
        EXPECT_EQ(!texts.At(number).empty(), used) << "language text " << number;
    }
}

TEST_F(ShippedData, EnglishKeepsSignificantBlanksAndWordingsWindowsAreFoundBy) {
    const LanguageTable texts = EnglishTexts();
    // The comparison is exact, so a trailing blank or the run of blanks before a colon may not be
    // trimmed when the XML is edited.
    const struct {
        int number;
        const char* text;
    } cases[] = {
        {174, "Serial Port: "}, {219, "Channel name    :"}, {220, "Frequency(MHz) :"},
        {266, "Baud Rate : "},  {267, "Bits : "},           {268, "Stop Bits : "},
        {269, "Parity : "},     {303, "Command : "},        {599, "Advanced utilities"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texts.At(c.number), c.text) << "language text " << c.number;
    }
}

// These prefixes are joined to a name or value with nothing between them.
TEST_F(ShippedData, EnglishPrefixesJoinedWithoutSeparatorEndInABlank) {
    const LanguageTable texts = EnglishTexts();
    for (const int number :
         {91,  468, 472, 476, 481, 482, 483, 490, 492, 493, 494, 495, 496, 497, 498,
          499, 500, 501, 502, 503, 505, 506, 508, 513, 514, 538, 542, 543, 544}) {
        EXPECT_TRUE(texts.At(number).ends_with(' ')) << "language text " << number;
    }
    // Number 297 is the opposite case: its blank must come first.
    EXPECT_TRUE(texts.At(297).starts_with(' '));
}

TEST_F(ShippedData, LanguageListStartsWithEnglishAndNamesExistingFiles) {
    // Given the element name as well, OpenFile returns the document element itself, so its
    // children are the languages.
    const XmlTreeNode languages =
        XmlTreeNode::OpenFile(kProgramFolder + "/Language/Language.xml", "Language");
    // An empty list would let the loop below pass without checking anything, and there would be no
    // first child to read.
    ASSERT_GT(languages.ChildCount(), 0);
    EXPECT_EQ(XmlTreeNode::ChildAt(languages, 0).Name(), "English");
    for (int i = 0; i < languages.ChildCount(); ++i) {
        const std::string name = XmlTreeNode::ChildAt(languages, i).Name();
        // Each child's element name doubles as the file name: "English" needs English.xml in the
        // same folder.
        EXPECT_TRUE(FileExistsInFolder(kProgramFolder + "/Language", name + ".xml")) << name;
    }
    // The template's preselected language is read by position, so Select has to be the first
    // child.
    const XmlTreeNode selected = DocumentElement(FileWith("Selected"));
    EXPECT_EQ(XmlTreeNode::ChildAt(selected, 0).Name(), "Select");
    EXPECT_EQ(XmlTreeNode::ChildAt(selected, 0).Text(), "English");
}

TEST_F(ShippedData, ConfigurationFilesHoldEveryKeyTheProgramReads) {
    ExpectKeys(FileWith("Client"),
               {"XON_Timeout", "ACK_Timeout", "ComPort", "Logo", "Logo_Proportion", "Logo_Stretch",
                "StartUp", "LastLaunch", "MailServer", "To", "From", "MailUser", "Subject",
                "zorvik_weburl", "Servlet_Path", "Server_Location", "Version", "Rem_Date"});
    ExpectKeys(FileWith("Server"),
               {"1", "2", "5", "8", "9", "10", "12", "14", "15", "FtpAddress", "Username1",
                "Password1", "Username", "Password", "Username2", "Password2"});
    ExpectKeys(FileWith("Resource"), {"1", "2", "3", "4"});
    ExpectKeys(FileWith("GenericReport"), {"Identification", "Address", "OBS"});
    ExpectKeys(FileWith("NimboReport"), {"AnalogueTransmitter", "AnalogueCH5Transmitter",
                                         "DigitalTransmitter",  "FMTransmitter",
                                         "DABTransmitter",      "SatPosOne",
                                         "SatPosTwo",           "ProjectEngr",
                                         "SiteAddress",         "EngrName",
                                         "OnBehalfOf",          "TerAnalogMin",
                                         "TerAnalogMax",        "FMPowerMin",
                                         "FMPowerMax",          "DABPowerMin",
                                         "DABPowerMax",         "TerDigitalCNMin",
                                         "TerDigitalPowerMin",  "TerDigitalPowerMax",
                                         "SatDigitalCNMin",     "SatDigitalPowerMin",
                                         "SatDigitalPowerMax"});
    ExpectKeys(FileWith("TDTReport"), {"TDTTerTables", "TDTSatTables"});
    ExpectKeys(FileWith("ICTReport"), {"ICTTerTables", "ICTSatTables"});
}

TEST_F(ShippedData, ClientDefaultsLetTheProgramScanAndUseItsOwnTimeouts) {
    const ShippedFile& client = FileWith("Client");
    EXPECT_GT(AtoiLeading(Key(client, "ComPort")), 0);
    // Both time-out keys must be present, as the key test above demands, yet hold no text.
    EXPECT_EQ(Key(client, "XON_Timeout"), "");
    EXPECT_EQ(Key(client, "ACK_Timeout"), "");
    // The version stands in two files, Client.xml and key 4 of Resource.xml, and both must be
    // changed together.
    EXPECT_EQ(Key(client, "Version"), "3.16");
    EXPECT_EQ(Key(FileWith("Resource"), "4"), "3.16");
}

// Every address is built by plain joining; none may point at a real host.
TEST_F(ShippedData, ServerAddressesJoinIntoExampleComWebAddresses) {
    const ShippedFile& client = FileWith("Client");
    const ShippedFile& server = FileWith("Server");
    const std::string servlets = Key(client, "Server_Location") + Key(client, "Servlet_Path");
    for (const char* key : {"1", "2", "5", "12", "15"}) {
        // The key's own text is checked first, because the joined address takes its host from the
        // front part and could pass the next check with this key empty.
        ASSERT_FALSE(Key(server, key).empty()) << key;
        EXPECT_TRUE(IsWebAddressUnderExampleCom(servlets + Key(server, key))) << key;
    }
    // The order of the joined keys matters: 14, 8, 9, 10, and then the file name.
    const std::string download =
        Key(server, "14") + Key(server, "8") + Key(server, "9") + Key(server, "10");
    EXPECT_TRUE(IsWebAddressUnderExampleCom(download + "package.zip")) << download;
    // The file name is appended directly, so without the final slash "dir" and "package.zip" would
    // become "dirpackage.zip".
    EXPECT_TRUE(download.ends_with("/")) << download;
    EXPECT_TRUE(IsWebAddressUnderExampleCom(Key(client, "zorvik_weburl")));
    EXPECT_TRUE(Key(server, "FtpAddress").ends_with("example.com"));
}

TEST_F(ShippedData, EveryPackageListEntryNamesAModelAndItsId) {
    const XmlTreeNode entries = DocumentElement(FileWith("INI"));
    ASSERT_GT(entries.ChildCount(), 0);
    for (int i = 0; i < entries.ChildCount(); ++i) {
        const XmlTreeNode entry = XmlTreeNode::ChildAt(entries, i);
        EXPECT_FALSE(XmlTreeNode::ChildByName(entry, "Name").Text().empty()) << i;
        EXPECT_TRUE(IsHexText(XmlTreeNode::ChildByName(entry, "ID").Text())) << i;
    }
}

// A first start copies the template; a restart keeps what the user changed since.
TEST_F(ShippedData, TemplateSurvivesARestartWithTheUsersSettings) {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    const fs::path data =
        fs::temp_directory_path() / ("shipped-data-" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would turn the first start into a
    // restart.
    fs::remove_all(data);
    ::setenv("VELMORA3_DATA", data.c_str(), 1);
    ::setenv("VELMORA3_TEMPLATE", kTemplateFolder.c_str(), 1);
    // The fixture restores only the program folder, so this test has to look after the user folder
    // itself.
    const std::string previousUserFolder = g_strUserFolder;

    ASSERT_EQ(SetupUserDataFolder().folder, data.string());
    for (const char* name : {"Client.xml", "Selected.xml", "Resource.xml",
                             "ConfigFiles/Generic_Config.xml", "ConfigFiles/ICT_Config.xml",
                             "ConfigFiles/Nimbo_Config.xml", "ConfigFiles/TDT_Config.xml"}) {
        EXPECT_TRUE(fs::is_regular_file(data / name)) << name;
    }
    InitResourceDefaults();
    // The value comes first and the key second. "True" is the user's change that has to outlast
    // the next set-up.
    SetClientSetting("True", "StartUp");
    // This second call plays the restart. If it copied the template over the folder again, the
    // settings read below would be the template's, not those set just before.
    ASSERT_EQ(SetupUserDataFolder().folder, data.string());
    EXPECT_EQ(GetClientSetting("StartUp"), "True");
    EXPECT_EQ(GetResourceSetting("1"), "Binary");
    EXPECT_EQ(GetResourceSetting("2"), data.string());
    EXPECT_EQ(GetSelectedLanguage(), "English");

    g_strUserFolder = previousUserFolder;
    ::unsetenv("VELMORA3_DATA");
    ::unsetenv("VELMORA3_TEMPLATE");
    // The folder goes last, once the variables and the user folder no longer point to it.
    fs::remove_all(data);
}

/*
 * Checks how a package folder becomes a script run. The plain tests hand entries and lines
 * straight to MatchIniEntries and ScanPackageDescription, without a folder; the PackageRun tests
 * write real files and go through ProcessIniFile, or through UpdateFromIniPackage, which consults
 * INI.xml first. A run compares the package with the detected model, so SetModel comes before it.
 * Result 9 is a script that ran to its end; the other codes tell which step failed, and the log
 * text separates causes that share a code.
 */
#include "core/FolderFiles.h"
#include "link/EquipmentCatalog.h"
#include "link/EquipmentId.h"
#include "support/SimProfiles.h"
#include "update/EquipmentUpdate.h"
#include "update/ImageFiles.h"
#include "update/PackageDescription.h"
#include "update/PackageFiles.h"
#include "update/PackageList.h"
#include "update/ProInterpreter.h"
#include "update/UpdateTestFixture.h"

#include <gtest/gtest.h>

TEST(IniEntries, NameAndIdAreStickyAcrossEntries) {
    std::vector<IniEntry> entries = {
        {{"Name", "OTHER"}, {"ID", "1A"}},
        {{"Name", "TV-VARDEX-II"}}, // tested with the previous entry's id
        {{"ID", "3C"}},
    };
    EXPECT_EQ(MatchIniEntries(entries, "TV-VARDEX-II", 0x1A), "TV-VARDEX-II");
    // The third entry has no name, so it is tested with TV-VARDEX-II kept from the second.
    EXPECT_EQ(MatchIniEntries(entries, "TV-VARDEX-II", 0x3C), "TV-VARDEX-II");
    // By the time 3C is read, OTHER has been replaced by the second entry's name, so this pair
    // never exists.
    EXPECT_FALSE(MatchIniEntries(entries, "OTHER", 0x3C));
}

TEST(IniEntries, IdIsReadAsHexadecimal) {
    // 1A is 26; a 0x prefix, a leading blank, a plus sign and lower-case digits do not change the
    // value.
    for (const char* id : {"1A", "0x1A", " 1a", "+1A"})
        EXPECT_TRUE(MatchIniEntries({{{"Name", "M"}, {"ID", id}}}, "M", 26)) << id;
    EXPECT_TRUE(MatchIniEntries({{{"Name", "M"}, {"ID", ""}}}, "M", 0));
    EXPECT_FALSE(MatchIniEntries({{{"Name", "M"}, {"ID", "1B"}}}, "M", 26));
}

TEST(IniEntries, ElementNamesMatchWithCaseAndOthersAreIgnored) {
    EXPECT_FALSE(MatchIniEntries({{{"name", "M"}, {"id", "1A"}}}, "M", 26));
    // The entry matches through M, yet the name handed back is the later N.
    EXPECT_EQ(MatchIniEntries({{{"Name", "M"}, {"ID", "1A"}, {"Name", "N"}}}, "M", 26), "N");
}

namespace {

using Outcome = DescriptionScan::Outcome;

// The defaults fit the NAME=TV-HD and ID=3C lines used below, so a case only spells out what it
// varies.
DescriptionScan Scan(const std::vector<std::string>& lines, const std::string& model = "TV-HD",
                     int id = 0x3C) {
    return ScanPackageDescription(lines, model, id);
}

} // namespace

TEST(PackageDescription, SectionOfTheModelNamesTheScript) {
    // ID=3C under OTHER opens nothing, so Wrong.pro is passed over. NAME=TV-HD followed by ID=3C
    // opens the section, and the BAUD line does not end it. The script name loses the blanks
    // around it but keeps its inner blank and its case.
    DescriptionScan scan = Scan({"[MODEL=OTHER]", "ID=3C", "PATCHFILE=Wrong.pro", "NAME=TV-HD",
                                 "ID=3C", "BAUD=115200", "PATCHFILE= Update HD.Pro ", "MODEL=X"});
    EXPECT_EQ(scan.outcome, Outcome::ScriptNamed);
    EXPECT_EQ(scan.scriptName, "Update HD.Pro");
}

TEST(PackageDescription, SectionRules) {
    struct Case {
        std::vector<std::string> lines;
        Outcome outcome;
        std::string script;
    };
    const std::vector<Case> cases = {
        // An id line before the model line never opens the section.
        {{"ID=3C", "NAME=TV-HD", "PATCHFILE=a.pro"}, Outcome::NoSection, ""},
        {{"ID=3C", "PATCHFILE=a.pro"}, Outcome::ModelNotNamed, ""},
        // A MODEL line inside the section ends the reading.
        {{"NAME=TV-HD", "ID=3C", "MODEL END", "PATCHFILE=a.pro"}, Outcome::NoScript, ""},
        // Exactly ten characters go, whatever separator follows the word.
        {{"NAME=TV-HD", "ID=3C", "PATCHFILE:x.pro"}, Outcome::ScriptNamed, "x.pro"},
        {{"NAME=TV-HD", "ID=3C", "patchfile = x.pro"}, Outcome::ScriptNamed, "= x.pro"},
        // BAUD is tested first: a script name holding it is consumed as a BAUD line.
        {{"NAME=TV-HD", "ID=3C", "PATCHFILE=baud.pro"}, Outcome::NoScript, ""},
        // A longer model name that begins with the model's is remembered as itself.
        {{"NAME=TV-HD2", "ID=3C", "PATCHFILE=a.pro", "NAME=TV-HD", "ID=3C", "PATCHFILE=b.pro"},
         Outcome::ScriptNamed,
         "b.pro"},
    };
    for (const Case& c : cases) {
        DescriptionScan scan = Scan(c.lines);
        EXPECT_EQ(scan.outcome, c.outcome) << c.lines.front() << " / " << c.lines.back();
        EXPECT_EQ(scan.scriptName, c.script) << c.lines.back();
    }
}

TEST(PackageDescription, LowerCaseModelNamesNeverMatch) {
    // Line and model are spelled alike here and still do not match, so a model name in lower case
    // cannot select a section.
    EXPECT_EQ(Scan({"NAME=tv-hd", "ID=3C", "PATCHFILE=a.pro"}, "tv-hd").outcome,
              Outcome::ModelNotNamed);
}

TEST(PackageDescription, ModelIdElevenIsSearchedAsB) {
    EXPECT_EQ(ModelIdText(11), "B");
    EXPECT_EQ(ModelIdText(0x3C), "3C");
    // The id is looked for as text: 11 becomes B without a leading zero, and B is found within
    // ID=0B.
    DescriptionScan scan = Scan({"NAME=TV-HD", "ID=0B", "PATCHFILE=a.pro"}, "TV-HD", 11);
    EXPECT_EQ(scan.outcome, Outcome::ScriptNamed);
}

class PackageRun : public UpdateTestFixture {
protected:
    void WriteIniXml(const std::string& entries) {
        WriteText(g_strProgramFolder + "/INI.xml",
                  "<?xml version=\"1.0\"?>\n<INI>\n" + entries + "</INI>\n");
    }

    void WriteGoodPackage() {
        // The description says Update.PRO while the file is update.pro, so a run succeeds only if
        // case is ignored.
        WritePackageFile("Package.ini", "NAME=TV-HD\r\nID=3C\r\nPATCHFILE=Update.PRO\r\n");
        WritePackageFile("update.pro", "LOG YES\r\n");
    }

    int Process(const std::string& model = "TV-HD") {
        CProInterpreter interpreter;
        return CEquipmentUpdate().ProcessIniFile(&interpreter, m_package, model);
    }

    // The blanks around the folder are deliberate: a result of 9 through this helper also shows
    // that they are trimmed.
    int FromIniXml() {
        CProInterpreter interpreter;
        return CEquipmentUpdate().UpdateFromIniPackage(&interpreter, "  " + m_package + " ");
    }
};

TEST_F(PackageRun, RunsTheNamedScriptFoundWithoutRegardToCase) {
    SetModel("TV-HD", 0x3C);
    WriteGoodPackage();
    EXPECT_EQ(Process(), 9);
    EXPECT_TRUE(Logged("Log Enabled"));
    EXPECT_EQ(g_nUpdateProgress, 0);
}

// Each step adds only what the previous failure lacked, so the order of the steps matters: the
// folder goes from empty to holding a description that names an absent script.
TEST_F(PackageRun, FailuresOfTheFolderAndTheDescription) {
    SetModel("TV-HD", 0x3C);
    EXPECT_EQ(Process(), 111);
    EXPECT_TRUE(Logged(".INI file not found in the directory :" + m_package));

    // The extension is looked for anywhere in the name, so A.ini.bak passes as a description and
    // the check moves on to the script.
    WritePackageFile("A.ini.bak", "nothing");
    EXPECT_EQ(Process(), 112);
    EXPECT_TRUE(Logged(".PRO file not found in the directory :" + m_package));

    // A folder whose name holds ".PRO" satisfies the check; the description names no model.
    std::filesystem::create_directories(m_package + "OLD.PRO.D");
    EXPECT_EQ(Process(), 243);
    EXPECT_TRUE(Logged("Equipment not supported for this update, to the version : "));

    // B.INI sorts after A.ini.bak, so its lines are the ones that count.
    WritePackageFile("B.INI", "NAME=TV-HD\nID=3C\nPATCHFILE=missing.pro\n");
    EXPECT_EQ(Process(), 115);
    EXPECT_TRUE(Logged(".PRO file not specified in (.INI) file"));
}

// A package's files are listed in name order without regard to case.
TEST_F(PackageRun, TheLastDescriptionInNameOrderCounts) {
    SetModel("TV-HD", 0x3C);
    WritePackageFile("update.pro", "LOG NO\n");
    const struct {
        const char* first;
        const char* last;
    } folders[] = {{"A.INI", "B.INI"}, {"a.ini", "B.INI"}, {"A.INI", "b.ini"}, {"B.INI", "b.ini"}};
    for (const auto& folder : folders) {
        SCOPED_TRACE(std::string(folder.first) + " " + folder.last);
        // Taking this description would give 115, since missing.pro does not exist; 9 therefore
        // proves that the other one was used.
        WritePackageFile(folder.first, "NAME=TV-HD\nID=3C\nPATCHFILE=missing.pro\n");
        WritePackageFile(folder.last, "NAME=TV-HD\nID=3C\nPATCHFILE=update.pro\n");
        EXPECT_EQ(Process(), 9);
        // Both go before the next pair, or a leftover description could sort last and decide the
        // result.
        std::filesystem::remove(m_package + folder.first);
        std::filesystem::remove(m_package + folder.last);
    }
}

TEST_F(PackageRun, FolderEntriesSortWithoutRegardToCaseThenByBytes) {
    for (const char* name : {"b.pro", "_x", "A.INI", "B.pro", "a.ini", "Z"})
        WritePackageFile(name, "");
    // A.INI and a.ini are equal without case, so the bytes decide: A (0x41) comes before a (0x61).
    // The underscore (0x5F) follows Z (0x5A), so names are compared in upper case; in lower case
    // _x would come first.
    EXPECT_EQ(SortedFolderEntries(m_package),
              (std::vector<std::string>{"A.INI", "a.ini", "B.pro", "b.pro", "Z", "_x"}));
}

TEST_F(PackageRun, NamedModelWithoutUsableSectionIsAFailure) {
    SetModel("TV-HD", 0x3C);
    WritePackageFile("update.pro", "LOG YES\n");
    // The name fits but 3D is not 3C. This gives 347, whereas a description that never names the
    // model gives 243.
    WritePackageFile("P.INI", "NAME=TV-HD\nID=3D\nPATCHFILE=update.pro\n");
    EXPECT_EQ(Process(), 347);
    EXPECT_TRUE(LoggedStartingWith("No section for the model id of TV-HD"));

    WritePackageFile("P.INI", "NAME=TV-HD\nID=3C\nBAUD=115200\n");
    EXPECT_EQ(Process(), 347);
    EXPECT_TRUE(LoggedStartingWith("No PATCHFILE line in the section of TV-HD"));
}

TEST_F(PackageRun, UnreadableDescriptionGives450) {
    SetModel("TV-HD", 0x3C);
    WritePackageFile("update.pro", "LOG YES\n");
    // A folder named like a description is picked by its name, and the failure shows only when it
    // is read.
    std::filesystem::create_directories(m_package + "Z.INI");
    EXPECT_EQ(Process(), 450);
    EXPECT_TRUE(LoggedStartingWith("Is a directory : "));
}

TEST_F(PackageRun, IniXmlChoosesTheModelName) {
    SetModel("TV-HD", 0x3C);
    WriteGoodPackage();
    // A missing INI.xml shares code 111 with a missing description; the log text tells them apart.
    EXPECT_EQ(FromIniXml(), 111);
    EXPECT_TRUE(Logged("INI file not found"));

    // INI.xml lists only another model, so the run stops with 280 although the package itself is
    // good.
    WriteIniXml("<E><Name>TV-II</Name><ID>1A</ID></E>\n");
    EXPECT_EQ(FromIniXml(), 280);
    EXPECT_TRUE(Logged("Improper configuration in INI File "));

    WriteIniXml("<E><Name>TV-II</Name><ID>1A</ID></E>\n<E><Name>TV-HD</Name><ID>0x3c</ID></E>\n");
    EXPECT_EQ(FromIniXml(), 9);
    EXPECT_TRUE(Logged("Log Enabled"));
}

// A package list entry that names a model no instrument reports makes every run of it end in 280.
TEST_F(PackageRun, ShippedPackageListNamesEveryNormalModeInstrumentAsItReportsItself) {
    const std::filesystem::path shipped =
        std::filesystem::path(VELMORA3_SOURCE_DIR) / "data/program";
    for (const char* file : {"INI.xml", "Equipment.xml"})
        std::filesystem::copy_file(shipped / file, std::filesystem::path(g_strProgramFolder) / file,
                                   std::filesystem::copy_options::overwrite_existing);
    WritePackageFile("update.pro", "LOG YES\r\n");
    const std::vector<SimProfile> profiles = AllSimProfiles();
    int normalModels = 0;
    for (const EquipmentEntry& entry : ReadEquipmentEntries()) {
        // Entries for BOOT mode are left out; the rest must each have a simulated instrument of
        // the same name.
        if (entry.bootFlag != "False")
            continue;
        SCOPED_TRACE(entry.name);
        ++normalModels;
        const auto profile =
            std::find_if(profiles.begin(), profiles.end(),
                         [&](const SimProfile& p) { return !p.bootMode && p.name == entry.name; });
        // Must stop the test here, because the profile is dereferenced below.
        ASSERT_NE(profile, profiles.end());
        // The model id as detection reads it from the instrument's ID word.
        g_pEquipmentInfo->SetIdentity(EquipmentIdentity{});
        ParseEquipmentId(profile->idWord);
        const int modelId = g_pEquipmentInfo->Identity().modelId;
        SetModel(entry.name, modelId);
        // Rewritten for each model with the id as the scan searches for it, so a result other than
        // 9 points to the shipped list.
        WritePackageFile("Package.INI", "NAME=" + entry.name + "\r\nID=" + ModelIdText(modelId) +
                                            "\r\nPATCHFILE=update.pro\r\n");
        EXPECT_EQ(FromIniXml(), 9);
    }
    // Without this count the test would pass untried if the list came back empty.
    EXPECT_EQ(normalModels, 3);
}

TEST_F(PackageRun, ScriptNamesOutsideThePackageAreRefused) {
    SetModel("TV-HD", 0x3C);
    // The script really exists one level above the package, so following the ../ would run it and
    // log "Log Enabled".
    WriteText(m_root.string() + "/outside.pro", "LOG YES\n");
    // A script inside the package gets the run past the check that gives 112, so that the refused
    // name is what ends it.
    WritePackageFile("update.pro", "LOG YES\n");
    WritePackageFile("P.INI", "NAME=TV-HD\nID=3C\nPATCHFILE=../outside.pro\n");
    EXPECT_EQ(Process(), 115);
    EXPECT_FALSE(Logged("Log Enabled"));
}

TEST_F(PackageRun, WindowsSpelledNamesOfDescriptionAndScriptAreFound) {
    // Descriptions and scripts are Windows-1252 text; the package's files carry UTF-8 names.
    SetModel("TV-HD", 0x3C);
    WritePackageFile("P.INI", "NAME=TV-HD\r\nID=3C\r\nPATCHFILE=Mise\xE0jour.pro\r\n");
    // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
    // and the next letter is an e.
    WritePackageFile("Mise\xC3\xA0jour.pro", "SET(B01,0)\r\nIF (B1 = 1)\r\n"
                                             "SENDMOTO Ann\xE9"
                                             "e.s19 *UP\r\nENDIF\r\n");
    WritePackageFile("Ann\xC3\xA9"
                     "e.s19",
                     MotorolaImage(3));
    EXPECT_EQ(Process(), 9);
    // Four script lines plus five image lines (header, three data records, end record); the image
    // can only be counted if its accented name was found.
    EXPECT_EQ(m_progress.Page(UpdatePage::Manual).range, 4 + 5);
}

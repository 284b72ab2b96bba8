/*
 * Checks the start and reset values of the identity record and the loading of numbered language
 * texts. The language tests write small XML files into the fixture's program folder, load them
 * into the global g_pEquipmentInfo and read the texts back by index. That global outlives a single
 * test, so the fixture puts an empty table back at tear-down and no test sees the texts of
 * another.
 */
#include "core/EquipmentInfo.h"

#include "core/DataFolderFixture.h"
#include "core/DayLog.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class LanguageFileTest : public DataFolderFixture {
protected:
    void TearDown() override {
        g_pEquipmentInfo->SetTexts(LanguageTable{});
        DataFolderFixture::TearDown();
    }
    // Language/<name>.xml with count texts "T0", "T1", ...; text 1 is an empty element.
    void WriteLanguageFile(const std::string& name, int count) {
        std::string text = "<?xml version=\"1.0\"?>\n<Language>\n";
        for (int i = 0; i < count; ++i) {
            // The conditional covers the whole right-hand side: i == 1 appends the empty element,
            // while i == 2 appends an element Text2 that holds T2.
            text += i == 1 ? "\t<Text1/>\n"
                           : "\t<Text" + std::to_string(i) + ">T" + std::to_string(i) + "</Text" +
                                 std::to_string(i) + ">\n";
        }
        WriteText(Program("Language/" + name + ".xml"), text + "</Language>\n");
    }
};

} // namespace

TEST(EquipmentInfo, StartsUnknownAndResetKeepsCapabilitiesAndZeroesTheBaudRate) {
    CEquipmentInfo record;
    const EquipmentIdentity fresh = record.Identity();
    EXPECT_EQ(fresh.name, "");
    EXPECT_EQ(fresh.commandType, -1);
    EXPECT_EQ(fresh.modelId, -1);
    EXPECT_EQ(fresh.familyId, -1);
    EXPECT_EQ(fresh.baudRate, -1);
    EXPECT_EQ(fresh.capabilities, 0u);

    // Every member gets a value unlike its start value, so a member that the reset forgets shows
    // up below.
    record.SetIdentity(
        {"VARDEX-HD", "2.05", "/dev/ttyUSB0", "123456", 1, 0x2A, 60, 230400, 0x80000003u});
    record.ResetIdentity();
    const EquipmentIdentity reset = record.Identity();
    EXPECT_EQ(reset.name, "");
    EXPECT_EQ(reset.version, "");
    EXPECT_EQ(reset.port, "");
    EXPECT_EQ(reset.productNumber, "");
    EXPECT_EQ(reset.commandType, -1);
    EXPECT_EQ(reset.modelId, -1);
    EXPECT_EQ(reset.familyId, -1);
    // A reset record differs from a fresh one here: the rate is 0, not -1.
    EXPECT_EQ(reset.baudRate, 0);
    EXPECT_EQ(reset.capabilities, 0x80000003u);
}

TEST_F(LanguageFileTest, LoadsEveryTextInFileOrderAndReplacesTheOldTable) {
    WriteLanguageFile("English", 600);
    WriteLanguageFile("Short", 3);
    LoadLanguageTexts(*g_pEquipmentInfo, "English");
    const LanguageTable texts = g_pEquipmentInfo->Texts();
    ASSERT_EQ(texts.Count(), 600u);
    EXPECT_EQ(texts.At(0), "T0");
    EXPECT_EQ(texts.At(1), "");
    EXPECT_EQ(texts.At(599), "T599");
    EXPECT_THROW(texts.At(600), std::out_of_range);
    EXPECT_THROW(texts.At(-1), std::out_of_range);

    // A count of 3, not 600 or 603, shows that the second load drops the old texts.
    LoadLanguageTexts(*g_pEquipmentInfo, "Short");
    EXPECT_EQ(g_pEquipmentInfo->Texts().Count(), 3u);
}

TEST_F(LanguageFileTest, ATextOutsideTheTableIsEmptyAndLoggedOnce) {
    WriteLanguageFile("English", 600);
    LoadLanguageTexts(*g_pEquipmentInfo, "English");
    EXPECT_EQ(LanguageText(TextId{354}), "T354");
    // Checked before the miss, so the log read below can only come from the lookup of 600, the
    // first index past the end.
    EXPECT_FALSE(std::filesystem::exists(Data("Log/Day.log")));

    EXPECT_EQ(LanguageText(TextId{600}), "");
    const std::string log = ReadText(Data("Log/Day.log"));
    EXPECT_EQ(log.rfind("Language text 600 is missing from the language file<-->", 0), 0u) << log;
    // The first line end is also the end of the file, so exactly one line was written.
    EXPECT_EQ(log.find("\r\n"), log.size() - 2);
}

TEST_F(LanguageFileTest, AMissingLanguageFileGoesToTheParseErrorPath) {
    EXPECT_THROW(LoadLanguageTexts(*g_pEquipmentInfo, "Klingon"), std::runtime_error);
}

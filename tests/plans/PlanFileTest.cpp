/*
 * Pins the byte format of .CAN plan files, and what loading and saving do with odd, damaged or
 * interrupted input. Most tests put hex bytes or a PlanRecord in, pass them through PlanStore on
 * real files and compare the exact bytes or the whole record, while others call the codec
 * functions for single texts and entries directly. A plan is a two byte count, a kind byte and
 * five byte entries up to an end entry, then one record per channel with name, two frequencies,
 * entries and two end entries. The fixture supplies the store, the file helpers and the captured
 * messages and log that the failure tests look into.
 */
#include "PlanTestFixture.h"

#include "core/TextCodec.h"
#include "plans/PlanFileCodec.h"

#include <array>
#include <cstdio>
#include <filesystem>

namespace {

// Numbers are little-endian: 62 96 07 00 is 0x00079662, or 497250 kHz, and 20 A1 07 00 is 500000
// kHz. Kind 07 reads as TER and 05 as SAT. The first FF FF entry closes the header, the last two
// close the channel.
const std::string kNoNamePlan = "01 00 07 FF FF 00 00 00"
                                "20 6E 6F 2D 6E 61 6D 65 62 96 07 00 20 A1 07 00"
                                "02 03 00 00 00"
                                "FF FF 00 00 00 FF FF 00 00 00";

// Four defaults and one channel with all eleven settings, typed entry by entry.
const std::string kFullPlan = "01 00 07"
                              "02 00 00 00 00" // Type DVB-T/H
                              "01 01 04 01 00" // Syst. PAL M
                              "03 02 01 00 00" // LNB 13V+22KHz LNB
                              "04 4C 1D 00 00" // BW 7.50 MHz
                              "FF FF 00 00 00"
                              "20 20 20 20 E9 2D 54 56" // "    é-TV"
                              "C2 3B 07 00 80 46 07 00" // 474050 kHz, 476800 kHz
                              "02 0A 00 00 00"          // Type ISDB-T
                              "01 02 06 00 00"          // Syst. SECAM L
                              "03 00 00 00 00"          // LNB EXTERNAL LNB
                              "06 01 00 00 00"          // Sp.Inv. ON
                              "0B 0C 00 00 00"          // Code R. 9/10
                              "07 06 00 00 00"          // Const. 8PSK
                              "08 02 00 00 00"          // Carr. 4K
                              "09 03 00 00 00"          // Guard 1/32
                              "04 40 1F 00 00"          // BW 8.00 MHz
                              "05 E0 9D A3 01"          // Symb.R 27500 kS/s
                              "0A 9C FF FF FF"          // Offset -100 Hz
                              "FF FF 00 00 00 FF FF 00 00 00";

// The record kFullPlan must decode to, except for the file path, which the caller adds because it
// depends on the test folder. "PROT" has no bytes in the file: the read supplies it. The label is
// put together from the eight name bytes, with their leading spaces, and the video frequency.
PlanRecord FullPlanAsRead() {
    PlanRecord record;
    record.m_nChannelCount = 1;
    record.m_strBand = "TER";
    record.m_strHeaderType = "DVB-T/H";
    record.m_strHeaderSystem = "PAL M";
    record.m_strHeaderLnb = "13V+22KHz LNB";
    record.m_strHeaderBandwidth = "7.50 MHz BW";
    record.m_strProtection = "PROT";
    PlanChannel channel = MakeChannel("    \xC3\xA9-TV(474.05)", "474050", "476.80");
    channel.Setting(ChannelSetting::Type) = "ISDB-T";
    channel.Setting(ChannelSetting::System) = "SECAM L";
    channel.Setting(ChannelSetting::Lnb) = "EXTERNAL LNB";
    channel.Setting(ChannelSetting::SpectralInversion) = "SP.INV.ON";
    channel.Setting(ChannelSetting::CodeRate) = "9/10 CODE RATE";
    channel.Setting(ChannelSetting::Constellation) = "8PSK CONSTEL";
    channel.Setting(ChannelSetting::Carriers) = "4K CARRIERS";
    channel.Setting(ChannelSetting::Guard) = "1/32 GUARD";
    channel.Setting(ChannelSetting::Bandwidth) = "8.00 MHz BW";
    channel.Setting(ChannelSetting::SymbolRate) = "27500 SYMB.RATE";
    channel.Setting(ChannelSetting::Offset) = "-100 FR OFFSET";
    record.m_channels.push_back(channel);
    return record;
}

} // namespace

class PlanFile : public PlanTestFixture {
protected:
    // Loads the bytes from a file into record `index`.
    bool LoadBytes(const std::string& bytes, int index = 0, const std::string& name = "plan.CAN") {
        // The bytes go through a real file, so the size check, the opening and the file path of
        // the record are exercised along with the decoding.
        WriteText(PathOf(name), bytes);
        return m_store.LoadPlanFile(PathOf(name), index);
    }

    // Writes record 0 to a file and returns its bytes.
    std::string SavedBytes(const std::string& name = "saved.CAN") {
        // Record 0 is the one written, whatever index a test loaded into. The check is EXPECT
        // because the fatal ASSERT macros need a function returning void; after a failed save the
        // byte comparison in the caller fails as well.
        EXPECT_TRUE(m_store.SavePlanFileTo(0, PathOf(name)));
        return ReadText(PathOf(name));
    }
};

TEST_F(PlanFile, TheNoNameChannelIsThirtyNineBytesAndReadsBack) {
    PlanRecord& record = m_store.Record(0);
    record.m_strBand = "TER";
    record.m_channels.push_back(MakeChannel("no-name(497.25)", "497250", "500.00"));
    record.m_channels[0].Setting(ChannelSetting::Type) = "ANALOG";
    // The test adds a channel without setting m_nChannelCount, and the file still starts with 01
    // 00: the writer counts the list. The size is 8 for the header, 16 for name and frequencies, 5
    // for the type and 10 for the two end entries.
    ASSERT_EQ(SavedBytes(), HexBytes(kNoNamePlan));

    ASSERT_TRUE(LoadBytes(HexBytes(kNoNamePlan), 1));
    const PlanRecord& read = m_store.Record(1);
    EXPECT_EQ(read.m_strBand, "TER");
    EXPECT_EQ(read.m_strProtection, "PROT");
    EXPECT_EQ(read.m_strFilePath, PathOf("plan.CAN"));
    ASSERT_EQ(read.ChannelCount(), 1);
    // The name field is eight bytes wide, so the seven letters of "no-name" come back with one
    // space in front. A label does not survive a save unchanged unless its name has exactly eight
    // characters.
    EXPECT_EQ(read.m_channels[0].label, " no-name(497.25)");
    EXPECT_EQ(read.m_channels[0].video, "497250");
    EXPECT_EQ(read.m_channels[0].centre, "500.00");
    EXPECT_EQ(read.m_channels[0].Setting(ChannelSetting::Type), "ANALOG");
}

TEST_F(PlanFile, AFullHeaderAndAFullChannelReadAndWriteByteForByte) {
    const std::string bytes = HexBytes(kFullPlan);
    // The header is 3 bytes, four entries of 5 and an end entry of 5. The channel is 16 bytes,
    // eleven entries of 5 and 10 bytes of end entries.
    ASSERT_EQ(bytes.size(), 28u + 81u);
    ASSERT_TRUE(LoadBytes(bytes));
    PlanRecord expected = FullPlanAsRead();
    expected.m_strFilePath = PathOf("plan.CAN");
    EXPECT_EQ(m_store.Record(0), expected);
    // The entries of kFullPlan are not in order of their code (02, 01, 03, 06, 0B and so on).
    // Equal bytes therefore also fix the order in which the writer puts the settings; changing it
    // breaks this test even though the values still read back.
    EXPECT_EQ(SavedBytes(), bytes);
}

TEST_F(PlanFile, APlanWithoutChannelsIsItsHeaderAlone) {
    PlanRecord& record = m_store.Record(0);
    record.m_strBand = "SAT";
    record.m_strHeaderType = "DVB-S";
    record.m_strHeaderLnb = "EXTERNAL LNB";
    const std::string bytes = SavedBytes();
    // Header settings that are empty get no entry at all: system and bandwidth are missing here,
    // and the header is 3 + 2 * 5 + 5 = 18 bytes.
    EXPECT_EQ(bytes, HexBytes("00 00 05 02 02 00 00 00 03 00 00 00 00 FF FF 00 00 00"));
    ASSERT_TRUE(LoadBytes(bytes, 1));
    EXPECT_EQ(m_store.Record(1).m_strHeaderType, "DVB-S");
    EXPECT_EQ(m_store.Record(1).m_strHeaderLnb, "EXTERNAL LNB");
    EXPECT_EQ(m_store.Record(1).ChannelCount(), 0);
}

TEST_F(PlanFile, AChannelWithoutSettingsIsTwentySixBytes) {
    PlanRecord& record = m_store.Record(0);
    record.m_strBand = "SAT";
    // The centre text is not a number on purpose: were it parsed for a SAT plan, the bytes below
    // could not come out. 4A AA AB 00 is 11250250 kHz and stands in both fields.
    record.m_channels.push_back(MakeChannel("SAT1(11250.25)", "11250250", "ignored"));
    const std::string bytes = SavedBytes();
    // In a satellite plan the centre field repeats the video frequency.
    EXPECT_EQ(bytes, HexBytes("01 00 05 FF FF 00 00 00"
                              "20 20 20 20 53 41 54 31 4A AA AB 00 4A AA AB 00"
                              "FF FF 00 00 00 FF FF 00 00 00"));
    ASSERT_TRUE(LoadBytes(bytes, 1));
    const PlanChannel& channel = m_store.Record(1).m_channels.at(0);
    EXPECT_EQ(channel.label, "    SAT1(11250.25)");
    EXPECT_EQ(channel.centre, "11250.25");
    // Settings without an entry in the file come back as empty strings, the same value that makes
    // the writer leave them out.
    for (const std::string& setting : channel.settings) {
        EXPECT_EQ(setting, "");
    }
}

TEST_F(PlanFile, NamesAreTheirLastEightCharactersRightAligned) {
    // The name is what stands before the last "(", so "A(B(1.00)" gives "A(B" and a label without
    // a bracket gives eight spaces. Characters are counted, not UTF-8 bytes: the two bytes of
    // \xC3\xA9 become the single byte E9 after seven spaces.
    const struct {
        const char* label;
        std::string nameBytes;
    } cases[] = {
        {"ABC(1.00)", "     ABC"},         {"ABCDEFGHIJ(1.00)", "CDEFGHIJ"},
        {"\xC3\xA9(1.00)", "       \xE9"}, {"A(B(1.00)", "     A(B"},
        {"no bracket", "        "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeChannelName(c.label), c.nameBytes) << c.label;
    }
    // "A(B" keeps its bracket through a file.
    m_store.Record(0).m_strBand = "TER";
    m_store.Record(0).m_channels.push_back(MakeChannel("A(B(474.00)", "474000", "476.75"));
    ASSERT_TRUE(LoadBytes(SavedBytes(), 1));
    EXPECT_EQ(m_store.Record(1).m_channels.at(0).label, "     A(B(474.00)");
}

TEST_F(PlanFile, DecimalTextsAreReadExactlyAndTruncated) {
    EXPECT_EQ(CentreKhzOf("471.30"), 471300u);
    EXPECT_EQ(CentreKhzOf("474.05"), 474050u);
    // Digits beyond the kHz are cut, not rounded: 499.9999 stays below 500000.
    EXPECT_EQ(CentreKhzOf("499.9999"), 499999u);
    EXPECT_EQ(BandwidthKhzOf("8.00 MHz BW"), 8000u);
    EXPECT_EQ(BandwidthKhzOf("7.3 MHz BW"), 7300u);
    // The symbol rate drops its fraction before it is multiplied by 1000, so 27500.9 gives
    // 27500000 and not 27500900.
    EXPECT_EQ(SymbolRateOf("27500.9 SYMB.RATE"), 27500000u);
    EXPECT_EQ(SymbolRateOf("27500 SYMB.RATE"), 27500000u);
    EXPECT_EQ(VideoKhzOf("497250"), 497250u);
    // The offset is the signed value among these; -1 as a video frequency is refused below.
    EXPECT_EQ(OffsetHzOf("-100 FR OFFSET"), -100);
    EXPECT_EQ(OffsetHzOf("166666 FR OFFSET"), 166666);
    // Numbers the four bytes cannot hold are not written as something else.
    EXPECT_EQ(VideoKhzOf("4294967296"), std::nullopt);
    EXPECT_EQ(SymbolRateOf("4294968 SYMB.RATE"), std::nullopt);
    EXPECT_EQ(VideoKhzOf("-1"), std::nullopt);
}

TEST_F(PlanFile, ValueBytesThatLookLikeTheEndMarkDoNotCutTheRecord) {
    PlanRecord& record = m_store.Record(0);
    record.m_strBand = "TER";
    // End entries begin with FF FF, and so can parts of a value. The reader has to look for the
    // end at entry boundaries, five bytes at a time; a search for FF FF at any position would stop
    // inside these numbers and lose the rest of the record.
    const struct {
        const char* offset;
        const char* symbolRate;
    } values[] = {{"-100 FR OFFSET", "16777 SYMB.RATE"},
                  {"65535 FR OFFSET", "27500 SYMB.RATE"},
                  {"166666 FR OFFSET", "6900 SYMB.RATE"}};
    int frequency = 474000;
    for (const auto& value : values) {
        PlanChannel channel = MakeChannel("CH(474.00)", std::to_string(frequency), "476.75");
        // The editor switches the offset off for DVB-C, but the codec does not check whether
        // settings suit the type: it writes what is set.
        channel.Setting(ChannelSetting::Type) = "DVB-C";
        channel.Setting(ChannelSetting::Offset) = value.offset;
        channel.Setting(ChannelSetting::SymbolRate) = value.symbolRate;
        record.m_channels.push_back(channel);
        frequency += 8000;
    }
    const std::string bytes = SavedBytes();
    // 16777 kS/s is 28 FF FF 00 on the wire, -100 Hz is 9C FF FF FF, 65535 Hz FF FF 00 00.
    EXPECT_NE(bytes.find(HexBytes("05 28 FF FF 00")), std::string::npos);
    EXPECT_NE(bytes.find(HexBytes("0A FF FF 00 00")), std::string::npos);
    ASSERT_TRUE(LoadBytes(bytes, 1));
    const PlanRecord& read = m_store.Record(1);
    // This check is fatal because the loop below indexes three channels.
    ASSERT_EQ(read.ChannelCount(), 3);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.m_channels[i].Setting(ChannelSetting::Offset), values[i].offset);
        EXPECT_EQ(read.m_channels[i].Setting(ChannelSetting::SymbolRate), values[i].symbolRate);
        EXPECT_EQ(read.m_channels[i].Setting(ChannelSetting::Type), "DVB-C");
    }
    EXPECT_EQ(SavedBytes("again.CAN"), bytes);
}

TEST_F(PlanFile, EveryVocabularyTextHasItsEntryAndReadsBack) {
    // In an entry the first byte is the code and the other four are the value. LNB entries combine
    // a supply byte and a tone byte: 13V is 02 00, 13V+22KHz is 02 01. Among the systems, PAL M
    // and NTSC M carry a 1 in their third value byte. The texts are compared letter for letter in
    // both directions, so "EXTERA+22KHz LNB" has to keep this spelling.
    const struct {
        ChannelSetting setting;
        const char* text;
        const char* entry;
    } cases[] = {
        {ChannelSetting::Type, "DVB-T/H", "02 00 00 00 00"},
        {ChannelSetting::Type, "DVB-C", "02 01 00 00 00"},
        {ChannelSetting::Type, "DVB-S", "02 02 00 00 00"},
        {ChannelSetting::Type, "ANALOG", "02 03 00 00 00"},
        {ChannelSetting::Type, "DSS", "02 04 00 00 00"},
        {ChannelSetting::Type, "8-VSB", "02 05 00 00 00"},
        {ChannelSetting::Type, "ITU J.83B", "02 06 00 00 00"},
        {ChannelSetting::Type, "DVB-S2", "02 07 00 00 00"},
        {ChannelSetting::Type, "DVB-T2", "02 09 00 00 00"},
        {ChannelSetting::Type, "ISDB-T", "02 0A 00 00 00"},
        {ChannelSetting::System, "PAL BG", "01 01 01 00 00"},
        {ChannelSetting::System, "PAL DK", "01 01 02 00 00"},
        {ChannelSetting::System, "PAL I", "01 01 03 00 00"},
        {ChannelSetting::System, "PAL M", "01 01 04 01 00"},
        {ChannelSetting::System, "PAL N", "01 01 05 00 00"},
        {ChannelSetting::System, "SECAM BG", "01 02 01 00 00"},
        {ChannelSetting::System, "SECAM DK", "01 02 02 00 00"},
        {ChannelSetting::System, "SECAM L", "01 02 06 00 00"},
        {ChannelSetting::System, "NTSC M", "01 03 04 01 00"},
        {ChannelSetting::System, "SAT.ANALOG", "01 00 00 00 00"},
        {ChannelSetting::Lnb, "EXTERNAL LNB", "03 00 00 00 00"},
        {ChannelSetting::Lnb, "5V LNB", "03 01 00 00 00"},
        {ChannelSetting::Lnb, "13V LNB", "03 02 00 00 00"},
        {ChannelSetting::Lnb, "15V LNB", "03 03 00 00 00"},
        {ChannelSetting::Lnb, "18V LNB", "03 04 00 00 00"},
        {ChannelSetting::Lnb, "24V LNB", "03 05 00 00 00"},
        {ChannelSetting::Lnb, "13V+22KHz LNB", "03 02 01 00 00"},
        {ChannelSetting::Lnb, "18V+22KHz LNB", "03 04 01 00 00"},
        {ChannelSetting::Lnb, "5V+22KHz LNB", "03 01 01 00 00"},
        {ChannelSetting::Lnb, "15V+22KHz LNB", "03 03 01 00 00"},
        {ChannelSetting::Lnb, "24V+22KHz LNB", "03 05 01 00 00"},
        {ChannelSetting::Lnb, "EXTERA+22KHz LNB", "03 00 01 00 00"},
        {ChannelSetting::SpectralInversion, "SP.INV.OFF", "06 00 00 00 00"},
        {ChannelSetting::SpectralInversion, "SP.INV.ON", "06 01 00 00 00"},
        {ChannelSetting::CodeRate, "1/2 CODE RATE", "0B 00 00 00 00"},
        {ChannelSetting::CodeRate, "7/8 CODE RATE", "0B 05 00 00 00"},
        {ChannelSetting::CodeRate, "6/7 CODE RATE", "0B 06 00 00 00"},
        {ChannelSetting::CodeRate, "1/4 CODE RATE", "0B 07 00 00 00"},
        {ChannelSetting::CodeRate, "9/10 CODE RATE", "0B 0C 00 00 00"},
        {ChannelSetting::Constellation, "16 QAM CONSTEL", "07 00 00 00 00"},
        {ChannelSetting::Constellation, "QPSK CONSTEL", "07 05 00 00 00"},
        {ChannelSetting::Constellation, "8PSK CONSTEL", "07 06 00 00 00"},
        {ChannelSetting::Carriers, "2K CARRIERS", "08 00 00 00 00"},
        {ChannelSetting::Carriers, "8K CARRIERS", "08 01 00 00 00"},
        {ChannelSetting::Carriers, "4K CARRIERS", "08 02 00 00 00"},
        {ChannelSetting::Guard, "1/4 GUARD", "09 00 00 00 00"},
        {ChannelSetting::Guard, "1/32 GUARD", "09 03 00 00 00"},
        {ChannelSetting::Bandwidth, "8.00 MHz BW", "04 40 1F 00 00"},
        {ChannelSetting::SymbolRate, "27500 SYMB.RATE", "05 E0 9D A3 01"},
        {ChannelSetting::Offset, "0 FR OFFSET", "0A 00 00 00 00"},
    };
    for (const auto& c : cases) {
        const std::optional<PlanEntry> entry = EncodePlanSetting(c.setting, c.text);
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(entry.has_value()) << c.text;
        const std::string bytes = HexBytes(c.entry);
        // The cast turns the plain char, which may be signed, into the unsigned type of the entry
        // code before the two are compared.
        EXPECT_EQ(entry->code, static_cast<uint8_t>(bytes[0])) << c.text;
        EXPECT_EQ(std::string(entry->value.begin(), entry->value.end()), bytes.substr(1)) << c.text;
        // Decoding starts from the entry just encoded, so each row is checked as a round trip as
        // well as against its literal bytes.
        const std::optional<DecodedSetting> decoded = DecodePlanEntry(*entry);
        ASSERT_TRUE(decoded.has_value()) << c.text;
        EXPECT_EQ(decoded->setting, c.setting) << c.text;
        EXPECT_EQ(decoded->text, c.text);
    }
}

TEST_F(PlanFile, EntriesOutsideTheTablesSetNothing) {
    // Type 8 is a gap inside the table (7 is DVB-S2, 9 is DVB-T2), while 11 is past its end. Code
    // 12 follows the highest setting code, 0B. The last row is different: an unknown second byte
    // for the system does not void the entry but leaves the bare "PAL " with its trailing space.
    const struct {
        PlanEntry entry;
        std::optional<std::string> text;
    } cases[] = {
        {PlanEntry::OfBytes(PlanEntryCode::Type, 8), std::nullopt},
        {PlanEntry::OfBytes(PlanEntryCode::Type, 11), std::nullopt},
        {PlanEntry::OfBytes(PlanEntryCode::Carriers, 3), std::nullopt},
        {PlanEntry{12, {0, 0, 0, 0}}, std::nullopt},
        {PlanEntry::OfBytes(PlanEntryCode::Lnb, 6), std::nullopt},
        // Only a tone byte of exactly 1 changes the supply text.
        {PlanEntry::OfBytes(PlanEntryCode::Lnb, 2, 2), "13V LNB"},
        {PlanEntry::OfBytes(PlanEntryCode::System, 1, 7), "PAL "},
    };
    for (const auto& c : cases) {
        const std::optional<DecodedSetting> decoded = DecodePlanEntry(c.entry);
        // Wrapping the text gives both sides the same optional type, so "no setting" and a wrong
        // text are caught by one comparison.
        EXPECT_EQ(decoded ? std::optional(decoded->text) : std::nullopt, c.text);
    }
    EXPECT_FALSE(EncodePlanSetting(ChannelSetting::Type, "DVB-X"));
    // An empty text has no entry. This is what keeps unset settings out of a saved record.
    EXPECT_FALSE(EncodePlanSetting(ChannelSetting::Guard, ""));
}

TEST_F(PlanFile, DamagedOrUnreadableFilesLeaveAnEmptyRecordAndTheFileAsItWas) {
    std::filesystem::create_directories(PathOf("dir.CAN"));
    const std::string bigPath = PathOf("big.CAN");
    WriteText(bigPath, "");
    // Resizing creates a file one byte over the limit without building its content in memory.
    std::filesystem::resize_file(bigPath, kPlanMaxFileBytes + 1);
    const std::string noEnd = HexBytes("01 00 07 02 03 00 00 00");
    // After the 8 byte header come 25 bytes: name, frequencies, one whole entry and four of the
    // five bytes of a second. The file ends in the middle of an entry, before any end entry.
    const std::string recordToEnd = HexBytes("01 00 07 FF FF 00 00 00"
                                             "20 20 20 20 20 20 20 41 62 96 07 00 20 A1 07 00"
                                             "02 03 00 00 00 02 03 00 00");
    const struct {
        const char* file;
        std::optional<std::string> content; // none: the file is made above or missing
        std::string line;
    } cases[] = {
        {"noend.CAN", noEnd, "Channel plan header has no end : noend.CAN"},
        {"toend.CAN", recordToEnd, "Channel plan record has no end : toend.CAN"},
        {"zero.CAN", std::string(), "Channel plan header has no end : zero.CAN"},
        {"one.CAN", HexBytes("01"), "Channel plan header has no end : one.CAN"},
        {"two.CAN", HexBytes("01 00"), "Channel plan header has no end : two.CAN"},
        {"big.CAN", std::nullopt, "File too large : big.CAN"},
        {"missing.CAN", std::nullopt, "No such file or directory : missing.CAN"},
        {"dir.CAN", std::nullopt, "Is a directory : dir.CAN"},
    };
    for (const auto& c : cases) {
        const std::string path = PathOf(c.file);
        if (c.content) {
            WriteText(path, *c.content);
        }
        // False for the missing file and for the folder, which then have no size or content to
        // compare.
        const bool existed = std::filesystem::is_regular_file(path);
        const auto size = existed ? std::filesystem::file_size(path) : 0;
        // Small files are compared byte for byte; the oversized one is compared by its size, which
        // avoids reading it back.
        const std::string before = existed && size < 1000 ? ReadText(path) : std::string();
        m_store.Record(0).m_strBand = "SAT"; // what a load would start from if it were not empty

        EXPECT_FALSE(m_store.LoadPlanFile(path, 0)) << c.file;
        // A failed load clears the record completely: the band set just above is gone, and no file
        // path is left from the attempt.
        EXPECT_EQ(m_store.Record(0), PlanRecord{}) << c.file;
        // A failure goes to two places, the messages with a line end and the log without one.
        EXPECT_TRUE(m_messages.Contains(c.line + "\n")) << c.file;
        EXPECT_TRUE(Logged(c.line)) << c.line;
        if (existed) {
            EXPECT_EQ(std::filesystem::file_size(path), size);
            if (size < 1000) {
                EXPECT_EQ(ReadText(path), before);
            }
        }
    }
}

// A received image is judged as the loader would list it: damaged, too large or of no band, it
// is no plan.
TEST(PlanImageJudge, ReceivedImagesAreJudgedAsTheLoaderListsThem) {
    // The shortest record, 26 bytes: name, both frequencies and the two end entries.
    const std::string record = "20 20 20 20 20 20 20 41 62 96 07 00 20 A1 07 00"
                               "FF FF 00 00 00 FF FF 00 00 00";
    // An empty problem means the image is a plan. The oversized image is all zeros, so it has no
    // header end either; the expected text shows that the size is judged first. The "no end"
    // record keeps 12 of its bytes and is filled up with 11s, leaving 30 bytes after the header
    // without an end entry. "0A1B" stands outside HexBytes and counts as four characters, which
    // with 20 more makes 24.
    const struct {
        std::string bytes;
        const char* problem;
    } cases[] = {
        {HexBytes(kNoNamePlan), ""},
        {HexBytes("01 00 05 FF FF 00 00 00" + record), ""},
        {HexBytes("01 00 07 02 03 00 00 00"), "Channel plan header has no end"},
        {HexBytes("01 00 07 FF FF 00 00 00" + record).substr(0, 20) + std::string(18, '\x11'),
         "Channel plan record has no end"},
        {HexBytes("01 00 09 FF FF 00 00 00" + record), "Channel plan without band"},
        {std::string(kPlanMaxFileBytes + 1, '\0'), "Channel plan larger than a plan can be"},
        // One byte more than the plan, or fewer than a record's worth: no plan received.
        {HexBytes("01 00 07 FF FF 00 00 00" + record + "11"),
         "1 bytes follow the end of the channel plan"},
        {HexBytes("01 00 07 FF FF 00 00 00" + record) + "0A1B" + std::string(20, '\x11'),
         "24 bytes follow the end of the channel plan"},
        {HexBytes("01 00 07 FF FF 00 00 00") + std::string(3, '\x11'),
         "3 bytes follow the end of the channel plan"},
    };
    for (const auto& c : cases) {
        // A failure prints the size of the image, since its bytes may be binary and very long.
        EXPECT_EQ(PlanImageProblem(c.bytes), c.problem) << c.bytes.size();
    }
}

// A plan file on disk with bytes after its last record loads as it always did: files users keep
// are not refused for what the reader has always left unread.
TEST_F(PlanFile, BytesAfterTheLastRecordOfAFileOnDiskAreLeftUnread) {
    const std::string record = "20 20 20 20 20 20 20 41 62 96 07 00 20 A1 07 00"
                               "FF FF 00 00 00 FF FF 00 00 00";
    // The 18 extra bytes are too few for another record, which needs at least 26. PlanImageProblem
    // refuses such a tail in a received image, so the two checks must not be merged into one.
    ASSERT_TRUE(LoadBytes(HexBytes("01 00 07 FF FF 00 00 00" + record) + std::string(18, '\x11')));
    EXPECT_EQ(m_store.Record(0).ChannelCount(), 1);
}

TEST_F(PlanFile, TheHeaderCountAndAnUnknownKindDoNotStopTheRead) {
    const std::string record = "20 20 20 20 20 20 20 41 62 96 07 00 20 A1 07 00"
                               "FF FF 00 00 00 FF FF 00 00 00";
    ASSERT_TRUE(LoadBytes(HexBytes("02 00 07 FF FF 00 00 00" + record + record + record)));
    // The count in the header is kept as read but does not limit the reading: it says 2, and all
    // three records are listed. Code that walks the channels should use ChannelCount().
    EXPECT_EQ(m_store.Record(0).m_nChannelCount, 2);
    EXPECT_EQ(m_store.Record(0).ChannelCount(), 3);

    // Kind 09 loads with an empty band, while the judge of received images rejects the same bytes
    // as a plan without band.
    ASSERT_TRUE(LoadBytes(HexBytes("01 00 09 FF FF 00 00 00" + record), 1));
    EXPECT_EQ(m_store.Record(1).m_strBand, "");
    EXPECT_EQ(m_store.Record(1).ChannelCount(), 1);

    // A count of FF FF looks like the start of an end entry but is read as the number 65535,
    // because the first two bytes have a fixed meaning.
    ASSERT_TRUE(LoadBytes(HexBytes("FF FF 07 FF FF 00 00 00" + record), 2));
    EXPECT_EQ(m_store.Record(2).m_nChannelCount, 65535);
    EXPECT_EQ(m_store.Record(2).ChannelCount(), 1);
}

// Frequencies read as "%.2f" of the kHz / 1000 quotient in single precision: exact halves round
// to even, and above 2^24 kHz the float has lost the last digits.
TEST_F(PlanFile, FrequencyTextsAreTwoDecimalsOfTheSinglePrecisionMhz) {
    // 125 kHz is exactly 0.125, a true half, and goes to the even 0.12; 375 goes to 0.38. 5 kHz
    // gives 0.00 because the single precision 0.005 lies slightly below the half. 4294967295
    // becomes 4294967296 as a float, and its quotient 4294967.296 is rounded to 4294967.5, since
    // floats of that size are 0.5 apart.
    const struct {
        uint32_t khz;
        const char* text;
    } cases[] = {
        {0, "0.00"},
        {5, "0.00"},
        {125, "0.12"},
        {375, "0.38"},
        {474050, "474.05"},
        {497250, "497.25"},
        {999995, "999.99"},
        {16777217, "16777.22"},
        {4294967295u, "4294967.50"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CentreTextOf(c.khz), c.text) << c.khz;
        EXPECT_EQ(ChannelLabelOf("       A", c.khz), std::string("       A(") + c.text + ")");
    }
    // The counter has 64 bits because a 32 bit one would wrap past 0xFFFFFFFF and the loop would
    // not end. The step samples the whole range in about 107,000 values instead of four billion.
    for (uint64_t khz = 0; khz <= 0xFFFFFFFFu; khz += 40009) {
        const uint32_t value = static_cast<uint32_t>(khz);
        std::array<char, 32> printed{};
        // The division is done in single precision and only its result is widened for printf.
        // Dividing as double would give other digits, for example 4294967.30 for the largest
        // value.
        std::snprintf(printed.data(), printed.size(), "%.2f",
                      static_cast<double>(static_cast<float>(value) / 1000.0f));
        ASSERT_EQ(CentreTextOf(value), printed.data()) << value;
    }
}

// Names are Windows-1252: every byte reads as the text converter reads it, plain ASCII included.
TEST_F(PlanFile, NameBytesReadAsTheTextConverterReadsThem) {
    // The second name is split into two literals because "B" is a hex digit and would be taken
    // into the \x81 escape. The third is eight zero bytes, built with a length so that they are
    // not taken for the end of the string.
    std::vector<std::string> names = {"\xE9-TV    ",
                                      "A\x80\x81"
                                      "B\xFF   ",
                                      std::string(8, '\0')};
    // Puts each of the 256 byte values into the fifth place of a name. The tab and the spaces
    // around it show that white space is kept and not trimmed.
    for (int byte = 0; byte < 256; ++byte)
        names.push_back("  ab" + std::string(1, static_cast<char>(byte)) + "Z\t ");
    for (const std::string& name : names)
        EXPECT_EQ(ChannelLabelOf(name, 474050), Cp1252ToUtf8(name) + "(474.05)")
            << ::testing::PrintToString(name);
}

TEST_F(PlanFile, AFailedSaveIsReportedAndKeepsTheModifiedMark) {
    m_store.NewPlan();
    // A regular file stands where the path needs a folder, so opening the target fails whatever
    // rights the test runs with.
    WriteText(PathOf("file"), "not a folder");
    const std::string path = PathOf("file/plan.CAN");
    EXPECT_FALSE(m_store.SavePlanFileTo(0, path));
    // The mark must outlive a failed save, because the changes exist nowhere but in memory.
    EXPECT_TRUE(m_store.Record(0).m_bModified);
    EXPECT_TRUE(m_messages.Contains("Not a directory : " + path + "\n"));
    EXPECT_TRUE(Logged("Not a directory : " + path));
    EXPECT_FALSE(LoggedStartingWith("Successfully saved"));
}

TEST_F(PlanFile, MoreChannelsThanTheCountHoldsAreRefused) {
    m_store.NewPlan();
    // The count field has two bytes, so 65535 is the largest number it can hold; one more would be
    // stored as 0.
    m_store.Record(0).m_channels.resize(kPlanMaxChannels + 1);
    EXPECT_FALSE(m_store.SavePlanFileTo(0, PathOf("huge.CAN")));
    // The refusal comes before the target is created, so no partial file is left at the path.
    EXPECT_FALSE(std::filesystem::exists(PathOf("huge.CAN")));
    EXPECT_TRUE(Logged("Channel plan has more than 65535 channels and cannot be written"));
}

// A save stopped while it writes leaves the file as it was and nothing of the new one beside it;
// a read stopped half way gives no plan and reports nothing.
TEST_F(PlanFile, StoppedReadsAndWritesLeaveNothingBehind) {
    m_store.NewPlan();
    // 65535 channels are the most a plan can hold. At 26 bytes or more each they make over 1.7
    // million bytes, enough for the work to be done in several pieces and stopped between them.
    for (int i = 0; i < 65535; ++i) {
        m_store.Record(0).m_channels.push_back(
            MakeChannel("C(474.00)", std::to_string(45000 + 10 * i), "476.75"));
    }
    // A folder of its own, so that the count of its entries below is not disturbed by other test
    // files.
    std::filesystem::create_directories(PathOf("kept"));
    const std::string path = PathOf("kept/plan.CAN");
    WriteText(path, "the earlier file");
    int pieces = 0;
    // The callback returns true to go on and false to stop. It allows the first piece and refuses
    // the second, and the count of 2 shows that it is not called again after its refusal.
    EXPECT_EQ(m_store.WritePlanFile(0, path, [&](size_t, size_t) { return ++pieces < 2; }),
              PlanStore::WriteStep::Stopped);
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(ReadText(path), "the earlier file");
    // One entry means that just the earlier file is there: whatever the write had begun beside it
    // has been removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(PathOf("kept")),
                            std::filesystem::directory_iterator()),
              1);
    // A stop is the caller's own wish, so it is not reported as a failure.
    EXPECT_TRUE(m_messages.Texts().empty());

    // The same path now takes a complete save, which gives the read below a file long enough to be
    // stopped at its third report.
    ASSERT_TRUE(m_store.SavePlanFileTo(0, path));
    int reports = 0;
    const PlanFileRead read = ReadPlanFile(path, [&](size_t, size_t) { return ++reports < 3; });
    // No record together with an empty problem text is how a stopped read looks. A caller that
    // tests the record alone would take it for a damaged file.
    EXPECT_FALSE(read.record);
    EXPECT_TRUE(read.problem.empty());
    EXPECT_EQ(reports, 3);
}

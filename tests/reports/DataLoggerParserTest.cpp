/*
 * Builds datalogger files byte by byte, parses them and checks the store that results. The first
 * tests follow good files through identification, values, units, frequencies and plan attributes.
 * The later ones damage files and expect a refusal with an exact reason, with the store of the
 * last good file left as it was. Many tests share one parser across several files, so they also
 * show that nothing leaks from one file into the next.
 */
#include "reports/DataLoggerParser.h"
#include "reports/ReportTestFixture.h"

#include <cerrno>
#include <functional>
#include <system_error>

namespace {

// The parser lives as long as the test, so a second Parse call meets the state left by the first.
class DataLoggerParserTest : public ReportTestFixture {
protected:
    // Parses the file and fails the test when it is refused.
    const DataloggerStore& Parse(const DlFile& file) {
        // Each call overwrites a.dl and refills the same store, so check the returned store before
        // parsing again.
        WriteFile("a.dl", file);
        // A fatal ASSERT works only in functions returning void. With EXPECT the test goes on
        // after a refusal and looks at whatever the store held before.
        EXPECT_TRUE(m_parser.ParseDataloggerFile(Folder(), "a.dl"));
        return m_parser.Store();
    }

    CDataLoggerParser m_parser;
};

// One channel of the given standard and kinds, one test point with these triples.
DlFile OneChannel(std::vector<uint8_t> kinds, std::vector<DlTriple> triples, uint8_t unit = 1,
                  uint8_t standard = 0) {
    DlFile file;
    // Entry code 2 carries the standard. In these tests 3 reads as "Anologic", 7 as "DVB-S2" and 9
    // as "DVB-T2".
    file.plan.records.push_back({"CH 21", 471250, 474000, {Entry(2, standard)}});
    file.channels.push_back({std::move(kinds), 0, 0});
    // The test point needs one triple for each kind, in the same order, because the triples are
    // matched to kinds by position alone.
    file.testPoints.push_back({"TP1", unit, std::move(triples)});
    return file;
}

TEST_F(DataLoggerParserTest, IdentificationFieldsAreReadAsFarAsTheirLengthReaches) {
    struct Case {
        uint8_t length;
        std::string serial, month;
        int day, year, hour, minute;
    };
    // The serial number takes 16 characters. A length of 20 reaches the day but not the month or
    // the year, and 23 reaches the minute. Fields beyond the length stay empty or 0, and length 0
    // means no identification at all.
    const Case cases[] = {
        {0, "", "", 0, 0, 0, 0},
        {20, "SN0123456789ABCD", "", 17, 0, 0, 0},
        {23, "SN0123456789ABCD", "December", 17, 2026, 9, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const DataloggerStore& store = Parse(UniformDataloggerFile(1, {MK_LEVEL}, 1, c.length));
        EXPECT_EQ(store.id.byIdLength, c.length);
        EXPECT_EQ(store.id.strSerial, c.serial);
        EXPECT_EQ(store.id.strMonth, c.month);
        EXPECT_EQ(store.id.byDay, c.day);
        EXPECT_EQ(store.id.nYear, c.year);
        EXPECT_EQ(store.id.byHour, c.hour);
        EXPECT_EQ(store.id.byMinute, c.minute);
        // The descriptors follow the block, whatever its length.
        EXPECT_EQ(store.Value(0, 0, 0), "0.0");
        EXPECT_EQ(store.testPoints.at(0), "TP1");
    }
}

TEST_F(DataLoggerParserTest, AShortIdentificationDoesNotKeepThePreviousFilesDate) {
    // The first file sets December 2026. The second block ends before the month, so these fields
    // must be cleared for each file and not only written when present.
    Parse(UniformDataloggerFile(1, {MK_LEVEL}, 1, 23));
    const DataloggerStore& store = Parse(UniformDataloggerFile(1, {MK_LEVEL}, 1, 20));
    EXPECT_EQ(store.id.strMonth, "");
    EXPECT_EQ(store.id.nYear, 0);
}

TEST_F(DataLoggerParserTest, ValueTriplesGiveTheirTexts) {
    struct Case {
        const char* what;
        uint8_t kind;
        DlTriple triple;
        uint8_t unit;
        std::string value, kindText, unitText;
    };
    // For most kinds the first byte is a flag and the other two are a signed number, low byte
    // first, in tenths: 0x9C 0xFF is -100 and gives "-10.0", 0x2C 0x01 is 300 and gives "30.0".
    // Offsets are whole kHz, so 0xFB 0xFF gives "-5". Error rates hold 23 for 2.3 and then the
    // exponent, where 0xFB (-5) and 0x05 both mean E-5. MPEG-2 uses only the first byte, as a
    // status.
    const Case cases[] = {
        {"flag 0x80, C/N", MK_CN, {0x80, 0, 0}, 1, ">0.0", ">0.0 dB", "dB"},
        {"flag 0x40, MER", MK_MER, {0x40, 5, 0}, 1, "<0.5", "<0.5 dB", "dB"},
        {"flag 0xC0, C/N", MK_CN, {0xC0, 7, 0}, 1, "!!", "!!", "dB"},
        {"flag 0xC0, level", MK_LEVEL, {0xC0, 7, 0}, 1, "!!", "!! dB\u00B5V", "dB\u00B5V"},
        {"negative tenths", MK_CN, {0, 0x9C, 0xFF}, 1, "-10.0", "-10.0 dB", "dB"},
        {"error rate, exponent 0xFB", MK_CBER, {0, 23, 0xFB}, 1, "2.3E-5", "2.3E-5", ""},
        {"error rate, exponent 0x05", MK_VBER, {0, 23, 0x05}, 1, "2.3E-5", "2.3E-5", ""},
        {"MPEG-2 unlocked", MK_MPEG2, {0, 0, 0}, 1, "T564", "T564", ""},
        {"MPEG-2 locked", MK_MPEG2, {1, 0, 0}, 1, "T563", "T563", ""},
        {"MPEG-2 status 2", MK_MPEG2, {2, 0, 0}, 1, "", "", ""},
        {"level flag 0x81 counts its top bits",
         MK_LEVEL,
         {0x81, 100, 0},
         2,
         ">10.0",
         ">10.0 dBmV",
         "dBmV"},
        {"C/N flag 0x81 is no flag", MK_CN, {0x81, 100, 0}, 1, "10.0", "10.0 dB", "dB"},
        {"offset in kHz", MK_OFFSET, {0, 0xFB, 0xFF}, 1, "-5", "-5 kHz", "kHz"},
        {"power in dBm", MK_POWER, {0, 0x2C, 0x01}, 3, "30.0", "30.0 dBm", "dBm"},
        {"level without unit", MK_LEVEL, {0, 0x2C, 0x01}, 0, "30.0", "30.0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DataloggerStore& store = Parse(OneChannel({c.kind}, {c.triple}, c.unit));
        EXPECT_EQ(store.Value(0, 0, 0), c.value);
        // A "!!" reading drops its unit for C/N but keeps it for a level, which is why the full
        // text is checked apart from the value and the unit.
        EXPECT_EQ(store.KindText(c.kind, 0, 0), c.kindText);
        EXPECT_EQ(store.Unit(0, 0), c.unitText);
    }
}

// dBµV = dBmV + 60 = dBm + 108.75 (75 ohms), exactly: a dBm reading lands between tenths.
TEST_F(DataLoggerParserTest, LevelsConvertToDbuvExactly) {
    // The cases around zero pin sign and rounding: -108.8 dBm + 108.75 is -0.05, and -108.7 dBm
    // gives 0.05. Prefixes such as ">" stay in front of the converted number, while "!!", empty
    // text and unit codes 0 and 4 pass through unchanged.
    const struct {
        const char* value;
        uint8_t unit;
        const char* dbuv;
    } cases[] = {
        {"45.0", 1, "45.0"},     {"9.1", 2, "69.1"},
        {"-2.5", 2, "57.5"},     {"-60.0", 2, "0.0"},
        {"-60.1", 2, "-0.1"},    {"-40.0", 3, "68.75"},
        {"-42.0", 3, "66.75"},   {"-108.8", 3, "-0.05"},
        {"-108.7", 3, "0.05"},   {"20.0", 3, "128.75"},
        {">-40.0", 3, ">68.75"}, {"<9.1", 2, "<69.1"},
        {"!!", 3, "!!"},         {"", 3, ""},
        {"45.0", 0, "45.0"},     {"45.0", 4, "45.0"},
    };
    for (const auto& c : cases) {
        // The unit is cast to int because a uint8_t would be printed as a character.
        EXPECT_EQ(LevelInDbuv(c.value, c.unit), c.dbuv)
            << c.value << " unit " << static_cast<int>(c.unit);
    }
}

TEST_F(DataLoggerParserTest, KindNamesAndUnitFlags) {
    // The values 0.1 to 0.5 number the slots, so each reading shows which triple it came from.
    const DataloggerStore& cofdm = Parse(OneChannel(
        {MK_LEVEL, MK_MARGIN, 50, MK_POWER, MK_VA},
        {TenthsTriple(1), TenthsTriple(2), TenthsTriple(3), TenthsTriple(4), TenthsTriple(5)}, 0));
    EXPECT_EQ(cofdm.KindName(0, 0), "T547");
    EXPECT_EQ(cofdm.KindName(0, 1), "NOISE MARGIN");
    // An unknown kind keeps its slot and its 3 bytes, and shows nothing.
    EXPECT_EQ(cofdm.Slot(0, 2), 50);
    EXPECT_EQ(cofdm.KindName(0, 2), "");
    EXPECT_EQ(cofdm.Value(0, 2, 0), "");
    EXPECT_EQ(cofdm.KindName(0, 3), "T546");
    // Power is the fourth triple. Had the unknown kind 50 not used up its own three bytes, this
    // would read "0.3".
    EXPECT_EQ(cofdm.Value(0, 3, 0), "0.4");
    EXPECT_EQ(cofdm.Value(0, 4, 0), "0.5");
    EXPECT_TRUE(cofdm.hasLevel);
    EXPECT_TRUE(cofdm.hasVa);
    EXPECT_FALSE(cofdm.hasOffset);
    // Unit code 0 leaves the level values without a unit.
    EXPECT_FALSE(cofdm.hasDbuv || cofdm.hasDbmv || cofdm.hasDbm);
    // Outside the slots: nothing.
    EXPECT_EQ(cofdm.Slot(0, 5), MK_NONE);
    EXPECT_EQ(cofdm.KindName(0, 5), "");
    EXPECT_EQ(cofdm.Value(0, 5, 0), "");

    // The same kind takes its name from the channel's standard: NOISE MARGIN before, LINK MARGIN
    // for DVB-T2.
    const DataloggerStore& t2 = Parse(OneChannel({MK_MARGIN}, {TenthsTriple(1)}, 2, 9));
    EXPECT_EQ(t2.KindName(0, 0), "LINK MARGIN");
    EXPECT_EQ(t2.channels[0].strStandard, "DVB-T2");
}

TEST_F(DataLoggerParserTest, FrequencyOffsetsAreAppliedInFloat) {
    DlFile file;
    file.plan.kind = 5;
    file.plan.records = {{"SAT1", 10700000, 10700000, {}}, {"SAT2", 3800000, 3800000, {}}};
    // Offset kind 1 subtracts the offset from both frequencies: 10700000 - 9750000 = 950000. Kind
    // 2 leaves the first frequency alone and subtracts the second from the offset: 5150000 -
    // 3800000 = 1350000.
    file.channels = {{{MK_LEVEL}, 1, 9750000}, {{MK_LEVEL}, 2, 5150000}};
    file.testPoints.push_back({"TP", 1, {TenthsTriple(1), TenthsTriple(2)}});
    const DataloggerStore& store = Parse(file);
    EXPECT_EQ(store.planKind, 5);
    EXPECT_FLOAT_EQ(store.channels[0].fFrequency1, 950000.0f);
    EXPECT_FLOAT_EQ(store.channels[0].fFrequency2, 950000.0f);
    EXPECT_FLOAT_EQ(store.channels[1].fFrequency1, 3800000.0f);
    EXPECT_FLOAT_EQ(store.channels[1].fFrequency2, 1350000.0f);
    EXPECT_EQ(store.channels[1].byOffsetKind, 2);
}

TEST_F(DataLoggerParserTest, PlanAttributesAreDecodedAndNotRepeated) {
    DlFile file;
    // The name bytes are read as Windows-1252, where 0xC1 is an accented A and 0x80 the euro sign.
    file.nameBytes = "PL\xC1N\x80.CAN";
    // Header entries apply to the whole plan, so their texts open the attribute list of every
    // channel below.
    file.plan.header = {Entry(1, 1, 1), NumberEntry(4, 8000), Entry(3, 2)};
    // A negative offset carries FF FF inside its value; the record after it must still be read.
    file.plan.records = {
        {"A B  C",
         471250,
         474000,
         {Entry(2, 3), Entry(1, 1, 1), NumberEntry(4, 8000), Entry(8, 1), NumberEntry(10, -1000),
          Entry(3, 4, 1), NumberEntry(5, 27500000), Entry(7, 0), Entry(11, 6)}},
        {"B", 482000, 482000, {Entry(2, 7), Entry(6, 1), Entry(9, 3), Entry(1, 2, 2)}},
    };
    file.channels = {{{MK_LEVEL}, 0, 0}, {{MK_LEVEL}, 0, 0}};
    file.testPoints.push_back({"TP", 1, {TenthsTriple(1), TenthsTriple(2)}});
    // The first record repeats PAL BG and 8.00 MHz from the header, and each is listed once. Its
    // LNB entry differs from the header's, so both LNB texts appear. The standard, entry code 2,
    // goes to strStandard and adds no attribute text.
    const DataloggerStore& store = Parse(file);
    EXPECT_EQ(store.fileName, "PL\u00C1N\u20AC.CAN");
    EXPECT_EQ(store.planAttributes, "[PAL BG][8.00 MHz BW][13V LNB]");
    ASSERT_EQ(store.attributes.size(), 2u);
    EXPECT_EQ(store.attributes[0], "[PAL BG][8.00 MHz BW][13V LNB][8K CARRIERS][-1000 OFFSET_FREQ]"
                                   "[18V+22kHz LNB][27500 SYMB.RATE][16-QAM CONSTEL.]"
                                   "[6/7 CODE RATE]");
    EXPECT_EQ(store.attributes[1],
              "[PAL BG][8.00 MHz BW][13V LNB][SP.INV.ON][1/32 GUARD][SECAM DK]");
    // Spaces are taken out of channel names, inner ones included.
    EXPECT_EQ(store.channels[0].strName, "ABC");
    EXPECT_EQ(store.channels[0].strStandard, "Anologic");
    EXPECT_EQ(store.channels[0].strSoundSystem, "BG");
    EXPECT_FLOAT_EQ(store.channels[0].fSoundOffset, 5.5f);
    EXPECT_EQ(store.channels[1].strName, "B");
    EXPECT_EQ(store.channels[1].strStandard, "DVB-S2");
    EXPECT_FLOAT_EQ(store.channels[1].fFrequency2, 482000.0f);
    // The sound offset follows the sound system in the entry, 5.5 for BG and 6.5 for DK, even
    // though this channel's standard is DVB-S2.
    EXPECT_FLOAT_EQ(store.channels[1].fSoundOffset, 6.5f);
}

// One damaged file and the exact reason expected for it. The bytes come from a function, so each
// file is built only when its turn comes.
struct Refusal {
    const char* what;
    std::function<std::string()> bytes;
    std::string reason;
};

TEST_F(DataLoggerParserTest, FilesBeyondTheLimitsAreRefusedAndTheStoreKept) {
    // Starts from a good file with 2 channels, 2 kinds and 2 test points and changes one thing, so
    // the reason can only come from that change. The inner lambda copies the change because it
    // runs after this call has returned. A test point here takes 17 bytes, 12 of them for its four
    // triples, which is what remains when the count is one short.
    const auto bytesOf = [](std::function<void(DlFile&)> change) {
        return [change] {
            DlFile file = UniformDataloggerFile(2, {MK_LEVEL, MK_CN}, 2, 23);
            change(file);
            return DataloggerFileBytes(file);
        };
    };
    std::vector<Refusal> refusals = {
        {"wrong marker", [] { return std::string("\xDB\x01X"); }, "wrong marker"},
        {"empty", [] { return std::string(); }, "wrong marker"},
        {"marker alone", [] { return std::string("\xDA"); }, "the file ends inside its name"},
        {"plan length past the end",
         [] {
             std::string bytes = DataloggerFileBytes(UniformDataloggerFile(1, {MK_LEVEL}, 1));
             // Patching the finished bytes raises the stored length and leaves the real block as
             // it was.
             bytes[2 + 8 + 2] = '\x7F';
             return bytes;
         },
         "the plan block runs past the end of the file"},
        {"M 21", bytesOf([](DlFile& f) { f.channels[1].kinds.assign(21, MK_CN); }),
         "more than 20 measurement kinds (channel 1)"},
        {"T 256", bytesOf([](DlFile& f) { f.testPointCount = 256; }), "more than 255 test points"},
        {"L 221", bytesOf([](DlFile& f) { f.testPoints[1].nameBytes.assign(221, 'x'); }),
         "a test-point name longer than 220 bytes (test point 1)"},
        {"C 256", bytesOf([](DlFile& f) { f.plan.channelCount = 256; }), "more than 255 channels"},
        {"256 plan records",
         bytesOf([](DlFile& f) { f.plan.records.resize(256, f.plan.records[0]); }),
         "more than 255 plan records"},
        // The counts, lengths and the end of the file must agree.
        {"plan without its end marks", bytesOf([](DlFile& f) {
             // The block stops after a single entry, code 4 with the value 8000 (0x1F40, low byte
             // first). The explicit length 5 keeps the two zero bytes, which would otherwise end
             // the string.
             f.planBytes = PlanBlockBytes(f.plan).substr(0, 3) + std::string("\x04\x40\x1F\0\0", 5);
         }),
         "the plan block breaks off (0 records read)"},
        {"plan record cut short", bytesOf([](DlFile& f) {
             const std::string plan = PlanBlockBytes(f.plan);
             // The cut falls in the last bytes of the block, so both records count as read and the
             // block is still refused.
             f.planBytes = plan.substr(0, plan.size() - 3);
         }),
         "the plan block breaks off (2 records read)"},
        {"count 3, four records and descriptors",
         [] {
             DlFile f = UniformDataloggerFile(4, {MK_LEVEL, MK_VA}, 2);
             // Count and records must agree in both directions. Here the count is too low, in the
             // next case too high.
             f.plan.channelCount = 3;
             return DataloggerFileBytes(f);
         },
         "the plan counts 3 channels but holds 4 records"},
        {"count 2, one record", bytesOf([](DlFile& f) {
             f.plan.channelCount = 2;
             f.plan.records.pop_back();
         }),
         "the plan counts 2 channels but holds 1 records"},
        {"a byte after the last test point",
         [] { return DataloggerFileBytes(UniformDataloggerFile(2, {MK_LEVEL}, 2)) + "x"; },
         "1 bytes follow the last test point"},
        {"test-point count one short", bytesOf([](DlFile& f) { f.testPointCount = 1; }),
         "17 bytes follow the last test point"},
    };
    // Length 0 is allowed, but a block that is present must hold the whole 16-character serial
    // number, so 1 to 15 are refused.
    for (uint8_t length = 1; length <= 15; ++length) {
        refusals.push_back({"short identification",
                            bytesOf([length](DlFile& f) { f.idLength = length; }),
                            "the identification block is shorter than its serial number"});
    }
    // Fills the store with 3 channels and 4 test points. None of the refused files has 4 test
    // points, so a partly replaced store would show.
    Parse(UniformDataloggerFile(3, {MK_LEVEL}, 4));
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        WriteBytes("b.dl", refusal.bytes());
        const DataloggerRead read = m_parser.ParseDataloggerFile(Folder(), "b.dl");
        EXPECT_EQ(read.status, DataloggerRead::Status::Refused);
        EXPECT_EQ(read.reason, refusal.reason);
        // ReadPlanKind refuses the same files, even those whose fault lies behind the plan, such
        // as an extra byte after the last test point.
        EXPECT_FALSE(m_parser.ReadPlanKind(Folder(), "b.dl"));
        EXPECT_EQ(m_parser.Store().ChannelCount(), 3u);
        EXPECT_EQ(m_parser.Store().TestPointCount(), 4u);
    }
    // The parser tells nobody: its callers do.
    EXPECT_TRUE(m_prompts.Boxes().empty());
}

TEST_F(DataLoggerParserTest, EveryCutOfAFileIsRefused) {
    const std::string whole =
        DataloggerFileBytes(UniformDataloggerFile(2, {MK_LEVEL, MK_CBER}, 2, 23));
    // Covers every shorter length from 0 on. The whole file is parsed afterwards to prove that the
    // refusals came from the cuts.
    for (size_t length = 0; length < whole.size(); ++length) {
        WriteBytes("cut.dl", whole.substr(0, length));
        EXPECT_EQ(m_parser.ParseDataloggerFile(Folder(), "cut.dl").status,
                  DataloggerRead::Status::Refused)
            << length;
    }
    WriteBytes("cut.dl", whole);
    EXPECT_TRUE(m_parser.ParseDataloggerFile(Folder(), "cut.dl"));
}

// A missing file, and one whose reads fail (here a link to memory the process may not read, as
// a failing disk would), cannot be opened; the reason says why in the system's words.
TEST_F(DataLoggerParserTest, AFileThatCannotBeReadGivesTheSystemsReason) {
    // On Linux this link opens without error, but reading at offset 0 hits an unmapped address and
    // gives EIO. The parser must therefore notice errors while reading, not only when opening.
    std::filesystem::create_symlink("/proc/self/mem", m_root / "unreadable.dl");
    const struct {
        const char* name;
        int error;
    } cases[] = {{"none.dl", ENOENT}, {"unreadable.dl", EIO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected text is taken from the system too, so the test does not depend on its
        // wording.
        const std::string reason = std::generic_category().message(c.error);
        const DataloggerRead parsed = m_parser.ParseDataloggerFile(Folder(), c.name);
        EXPECT_EQ(parsed.status, DataloggerRead::Status::CannotOpen);
        EXPECT_EQ(parsed.reason, reason);
        const DataloggerRead kind = m_parser.ReadPlanKind(Folder(), c.name);
        EXPECT_EQ(kind.status, DataloggerRead::Status::CannotOpen);
        EXPECT_EQ(kind.reason, reason);
    }
}

TEST_F(DataLoggerParserTest, ReadPlanKindReadsOnlyTheKind) {
    DlFile file = UniformDataloggerFile(1, {MK_LEVEL}, 1);
    file.plan.kind = 5;
    WriteFile("sat.dl", file);
    EXPECT_TRUE(m_parser.ReadPlanKind(Folder(), "sat.dl"));
    EXPECT_EQ(m_parser.PlanKind(), 5);
    // Reading the kind fills no channels; it is kept apart from the store.
    EXPECT_EQ(m_parser.Store().ChannelCount(), 0u);
    WriteBytes("bad.dl", "\x01\x02");
    EXPECT_EQ(m_parser.ReadPlanKind(Folder(), "bad.dl").reason, "wrong marker");
    // A refused file leaves the kind of the last good one in place.
    EXPECT_EQ(m_parser.PlanKind(), 5);
}

TEST_F(DataLoggerParserTest, ExistenceAndListingTakeRegularDlFilesOfAnyCase) {
    // One letter is no valid datalogger file, but listing and existence go by name and file type,
    // not by content.
    WriteBytes("B.DL", "x");
    WriteBytes("a.dl", "x");
    WriteBytes("c.Dl", "x");
    WriteBytes("d.dlx", "x");
    std::filesystem::create_directory(m_root / "folder.dl");
    // Names come sorted by byte value, so the capital B stands before the small a.
    EXPECT_EQ(ListDataloggerFileNames(Folder()),
              (std::vector<std::string>{"B.DL", "a.dl", "c.Dl"}));
    EXPECT_TRUE(CDataLoggerParser::DataloggerFileExists(Folder(), "B.DL"));
    // The extension may have any case, but the name must match exactly: "b.dl" is not found
    // although "B.DL" exists. The folder and the longer extension fail as well.
    for (const char* name : {"b.dl", "folder.dl", "d.dlx"}) {
        EXPECT_FALSE(CDataLoggerParser::DataloggerFileExists(Folder(), name));
    }
}

} // namespace

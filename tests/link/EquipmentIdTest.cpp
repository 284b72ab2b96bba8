/*
 * Checks the text forms that identify an instrument: id words, option bits, hex product numbers
 * and password commands. Parsing an id word writes into the shared g_pEquipmentInfo record and the
 * log, so those tests read their results from there, and what one parse leaves behind is visible
 * to the next. The other functions are checked by their return values alone.
 */
#include "ProtocolTestFixture.h"

#include "link/EquipmentId.h"
#include "link/PasswordCommands.h"

namespace {

class EquipmentIdTest : public ProtocolTestFixture {};

// One id word with the record it must leave. A null logged text skips the check of the option
// lines.
struct IdCase {
    const char* idWord;
    int familyId;
    int32_t modelId;
    uint32_t capabilities;
    const char* logged;
};

TEST_F(EquipmentIdTest, IdWordFillsRecordAndLogsOptions) {
    // Options count down from the high bit: 0xC000 sets options 16 and 17, and only 16 has a name,
    // so AC-3 is the one line logged. Empty fields between dots are skipped, and fields after the
    // model are ignored. Nine F digits stop at 0xFFFFFFFF instead of wrapping, and a model that is
    // not hex becomes 0.
    const IdCase cases[] = {
        {"20.0000C000.1A", 20, 0x1A, 0xC000, "Product Name : TORV\nID : 0000C000\n\tAC-3 is set\n"},
        {"99.F.3", -1, 3, 0xF, "Product Name : ID : F\n"},
        {" 10 ..0F000000..2.7", 10, 2, 0x0F000000,
         "Product Name : KALDER-5\nID : 0F000000\n\tDSS is set\n\tQAM ANNEX B is set\n"
         "\t8VSB is set\n\tDAB is set\n"},
        {"60.00000003.3C", 60, 0x3C, 3,
         "Product Name : RIVO-HD\nID : 00000003\n\tTerrestrial is set\n\tSatellite is set\n"},
        {"20.FFFFFFFFF.G", 20, 0, 0xFFFFFFFF, nullptr},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.idWord);
        // Without the reset, the row with unknown family 99 would still show 20 from the row
        // before it, not -1.
        g_pEquipmentInfo->ResetIdentity();
        ParseEquipmentId(c.idWord);
        const EquipmentIdentity identity = g_pEquipmentInfo->Identity();
        EXPECT_EQ(identity.familyId, c.familyId);
        EXPECT_EQ(identity.modelId, c.modelId);
        EXPECT_EQ(identity.capabilities, c.capabilities);
        EXPECT_TRUE(Logged(std::string("Getting ID details for the value : ") + c.idWord));
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged)) << WholeLog();
        }
    }
}

// Only the family survives an unknown number; the model of the same word is still taken, so 7
// replaces 2.
TEST_F(EquipmentIdTest, UnknownFamilyKeepsTheEarlierOne) {
    ParseEquipmentId("60.1.2");
    ParseEquipmentId("55.1.7");
    EXPECT_EQ(g_pEquipmentInfo->Identity().familyId, 60);
    EXPECT_EQ(g_pEquipmentInfo->Identity().modelId, 7);
}

TEST_F(EquipmentIdTest, BlankIdWordChangesNothing) {
    ParseEquipmentId("20.1.2");
    ParseEquipmentId("  ");
    EXPECT_EQ(g_pEquipmentInfo->Identity().modelId, 2);
    EXPECT_TRUE(Logged("Error while getting equipment identification details"));
}

TEST_F(EquipmentIdTest, IdWordFormIsFamilyOptionsAndModel) {
    for (const char* word : {"20.0FFFC003.1A", "99.F.3", " 10..0003F003.2. ", "60.0.3C.x"}) {
        EXPECT_TRUE(IsEquipmentIdWord(word)) << word;
    }
    // The form check is stricter than the parser: nine option digits or a model ending in G are
    // refused here, though ParseEquipmentId takes both. One literal is split after \x01 because
    // the hex escape would otherwise swallow the FC003 behind it.
    for (const char* word : {"", "20.0FFFC003", "2O.1.2", "20.1FFFFC003.1A", "20.0FFFC003.1G",
                             "20.0FF\x01"
                             "FC003.1A",
                             "20.1.2.\xe9", "TV-V"}) {
        EXPECT_FALSE(IsEquipmentIdWord(word)) << word;
    }
}

TEST_F(EquipmentIdTest, OptionTextOnlyForNamedSetBits) {
    const std::tuple<int, int, std::string> cases[] = {
        {4, 1, "\tDSS is set\n"},
        {16, 1, "\tAC-3 is set\n"},
        {22, 1, "\tVideo Effects is set\n"},
        {31, 1, "\tSatellite is set\n"},
        {16, 0, ""},
        {17, 1, ""},
        {21, 1, ""},
        {28, 1, ""},
        {3, 1, ""},
        {32, 1, ""},
        {-1, 1, ""},
    };
    for (const auto& [option, bit, text] : cases) {
        EXPECT_EQ(OptionBitText(option, bit), text) << option;
    }
}

TEST_F(EquipmentIdTest, ProductNumberDecoding) {
    // Each pair is the hex code of one character: 31 32 33 gives "123", 00 ends the number, and
    // the 33 after it is dropped.
    EXPECT_EQ(DecodeProductNumberPP("3132330033"), "123");
    EXPECT_EQ(DecodeProductNumberPP(" *P31323300 "), "123");
    // Anything but a run of printable pairs ended by "00" is no product number.
    for (const char* malformed : {"313233", "3132330", "31G23300", "3102330033", "3F1323300"}) {
        EXPECT_EQ(DecodeProductNumberPP(malformed), std::nullopt) << malformed;
    }
    // An end mark at the very start gives an empty number, which differs from the nullopt of
    // malformed text.
    EXPECT_EQ(DecodeProductNumberPP("00313233"), "");
    EXPECT_EQ(DecodeProductNumberRD("3132330033"), "123");
    EXPECT_EQ(DecodeProductNumberRD("D3132330033"), "123");    // rest of a 3-character echo
    EXPECT_EQ(DecodeProductNumberRD("*?RD3132330033"), "123"); // the whole echo
    // A "D" inside the number is a digit, not echo.
    EXPECT_EQ(DecodeProductNumberRD("3D3144524400"), "=1DRD");
}

TEST_F(EquipmentIdTest, PasswordCommandsAreMaskedInLogText) {
    // Each digit becomes one #, so the length of the command still shows in the log.
    EXPECT_EQ(MaskPasswordCommands("XON not received for the command :*8613&"),
              "XON not received for the command :*####&");
    EXPECT_EQ(MaskPasswordCommands("*27491& then *8613&"), "*#####& then *####&");
    // Only four or five digits between * and & count as a password command; three, six or a
    // missing end mark leave the text alone.
    for (const char* untouched : {"*?RD00000009", "*123&", "*123456&", "*8613", "8613&", "*"}) {
        EXPECT_EQ(MaskPasswordCommands(untouched), untouched);
    }
}

TEST_F(EquipmentIdTest, PasswordCommandsComeFromClientSettings) {
    EXPECT_EQ(PasswordCommandFor(0), "*8613&");
    EXPECT_EQ(PasswordCommandFor(1), "*27491&");
    EXPECT_EQ(PasswordCommandFor(-1), "");
    // The ampersand is escaped because XML does not allow it bare; the command comes back with a
    // plain &.
    WriteClientXml(
        {{"ShortPasswordCommand", "*1111&amp;"}, {"LongPasswordCommand", "*22222&amp;"}});
    EXPECT_EQ(PasswordCommandFor(0), "*1111&");
    EXPECT_EQ(PasswordCommandFor(1), "*22222&");
}

} // namespace

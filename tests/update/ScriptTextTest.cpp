/*
 * Checks the pure helpers behind the scripts, without an instrument or an interpreter: mapping of
 * link answers and codes, splitting of script lines, IF and version conditions, and the framing of
 * file blocks. Text goes in and a value comes out, so most tests are tables of input and expected
 * result. The exception is the IF condition, which reads the global variables and needs them set
 * up first.
 */
#include "update/BlockFraming.h"
#include "update/ProConditions.h"
#include "update/ProLine.h"
#include "update/ProVariables.h"
#include "update/UpdateCodes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

TEST(UpdateCodes, LinkAnswersMapToCodes) {
    // An empty answer and texts that are not in the table both give 0. The spelling matters:
    // PROTXFF is 6, while PROTXOFF is unknown.
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 0},    {"NAK", 5},     {"PROTXON", 7}, {"PROTXFF", 6}, {"ReceiveError", 473},
        {"ERR", 0}, {"PROTXOFF", 0}};
    for (const auto& [answer, code] : cases)
        EXPECT_EQ(MapLinkResult(answer), code) << answer;
}

TEST(UpdateCodes, MessagesFollowTheCommonTable) {
    // 9, the end of a script, and 10, the user's abort, show no message box.
    EXPECT_FALSE(MessageForUpdateCode(9).showBox);
    EXPECT_FALSE(MessageForUpdateCode(10).showBox);
    // The codes from 111 to 450 lie 101 above their text number, as in 243 and 142, but the rest
    // follow no such rule: 473 goes to 63.
    const std::vector<std::pair<int, int>> texts = {
        {4, 12}, {5, 3}, {6, 2}, {7, 1}, {111, 10}, {243, 142}, {286, 185}, {450, 349}, {473, 63}};
    for (const auto& [code, text] : texts) {
        EXPECT_EQ(MessageForUpdateCode(code).languageText, TextId{text}) << code;
        EXPECT_FALSE(MessageForUpdateCode(code).unknownCode) << code;
    }
    // 347 plays two parts: as a code it is unknown, and as a text number it is the message for
    // unknown codes.
    for (int code : {0, 2, -1, 347, 999}) {
        EXPECT_EQ(MessageForUpdateCode(code).languageText, TextId{347}) << code;
        EXPECT_TRUE(MessageForUpdateCode(code).unknownCode) << code;
    }
}

TEST(UpdateCodes, TrimVersionTextStartsAtTheFirstDigitOneToNine) {
    EXPECT_EQ(TrimVersionText("VER 3.10"), "3.10");
    EXPECT_EQ(TrimVersionText("V01.20"), "1.20");
    // The leading zero of a version below 1 is skipped with the rest before the first 1-9.
    EXPECT_EQ(TrimVersionText("0.5"), "5");
    // With no digit from 1 to 9 nothing is left.
    EXPECT_EQ(TrimVersionText("V0.0"), "");
}

TEST(ProLine, SplitsWordAndArgument) {
    struct Case {
        std::string line;
        std::string word;
        std::string argument;
    };
    // The word ends at a blank or at an opening bracket and is put in upper case. The argument
    // loses its comment, outer blanks and quotes, even when both kinds are nested.
    const std::vector<Case> cases = {
        {"SEND *XY # note", "SEND", "*XY"},
        {"  send\t*XY  ", "SEND", "*XY"},
        {"LOG 'YES'", "LOG", "YES"},
        {"LOG \"YES\"", "LOG", "YES"},
        {"LOG '\"YES\"'", "LOG", "YES"},
        {"READ(B01,*?V2)", "READ", "(B01,*?V2)"},
        {"read (B01, *?V2)", "READ", "(B01, *?V2)"},
        {"IF (B1 = 3)", "IF", "(B1 = 3)"},
        {"CLOSECOM", "CLOSECOM", ""},
        {":LOOP # again", ":LOOP", ""},
    };
    for (const Case& c : cases) {
        auto parsed = ParseProLine(c.line);
        // An ASSERT, because the result is dereferenced next.
        ASSERT_TRUE(parsed) << c.line;
        EXPECT_EQ(parsed->word, c.word) << c.line;
        EXPECT_EQ(parsed->argument, c.argument) << c.line;
    }
    EXPECT_FALSE(ParseProLine("   "));
    EXPECT_FALSE(ParseProLine("  # SEND *XY"));
}

TEST(ProLine, LabelsKeepTheirLineNumbersAndComments) {
    std::vector<std::string> lines = {"LOG YES", "", " :LOOP", ":END:  # done", "JUMP LOOP"};
    std::vector<ProLabel> labels = CollectLabels(lines);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].name, "LOOP");
    EXPECT_EQ(labels[0].lineNumber, 3);
    EXPECT_EQ(labels[1].name, "END  # done");
    EXPECT_EQ(labels[1].lineNumber, 4);
}

TEST(ProLine, CountedImageNameNeedsTextAfterTheName) {
    // An empty name and no value differ: the empty name is an image line with nothing after the
    // file name, no value means the line is not an image line at all.
    EXPECT_EQ(CountedImageName("SENDMOTO fw.s19 *UP"), "fw.s19");
    EXPECT_EQ(CountedImageName("sendhex fw.hex *up"), "fw.hex");
    EXPECT_EQ(CountedImageName("SENDMOTO fw.s19"), "");
    EXPECT_EQ(CountedImageName("SENDMOTO"), "");
    // Without a blank the word keeps its case and a lower-case word is no image line.
    EXPECT_FALSE(CountedImageName("sendmoto"));
    EXPECT_FALSE(CountedImageName("SEND *XY"));
    EXPECT_FALSE(CountedImageName("# SENDMOTO fw.s19 *UP"));
}

class IfCondition : public ::testing::Test {
protected:
    void SetUp() override {
        // B0 and B1 differ so that the table can tell which of the two was read.
        g_ProByteVars[0] = 7;
        g_ProByteVars[1] = 3;
        g_ProWordVars[2] = 0x1234;
    }
};

TEST_F(IfCondition, ComparesOneDigitVariablesUnsigned) {
    // One digit after the letter is the index: B12 reads B1, and B01 reads B0, which is 7. The
    // right side is hexadecimal with or without 0x, so 1234 matches 0x1234.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"(B1 = 3)", true},  {"(B1 = 4)", false},  {"(B1 <= 5)", true},   {"(B1 <= 3)", false},
        {"(B1 <> 5)", true}, {"(B1 <> 3)", false}, {"(B1 ! 3)", false},   {"(B1 > 2)", true},
        {"(B12 = 3)", true}, {"(B01 = 7)", true},  {"(W2 = 1234)", true}, {"(I2 > 1233)", true},
        {"(B1 ? 3)", false}, {"(B1 = 0x3)", true},
    };
    for (const auto& [argument, expected] : cases)
        EXPECT_EQ(EvaluateIfCondition(argument), expected) << argument;
    // An unknown letter, an index that is no digit and a missing value do not hold.
    EXPECT_FALSE(EvaluateIfCondition("(X1 = 3)"));
    EXPECT_FALSE(EvaluateIfCondition("(BA = 3)"));
    EXPECT_FALSE(EvaluateIfCondition("(B1 =)"));
}

TEST(VersionConditions, IfVer4ComparesFloatsAndTextForEquals) {
    EXPECT_EQ(CompareVersion4("< 2.10", "2.09"), true);
    EXPECT_EQ(CompareVersion4("< 2.10", "2.2"), false); // 2.2 is above 2.1 as a float
    EXPECT_EQ(CompareVersion4("> 2.10", "3.0"), true);
    // "=" holds when the instrument's text is not below the given one.
    EXPECT_EQ(CompareVersion4("= 2.10", "2.10"), true);
    // As text 2.2 sorts above 2.10, since 2 comes after 1 at the third character; 2.09 sorts below
    // it.
    EXPECT_EQ(CompareVersion4("= 2.10", "2.2"), true);
    EXPECT_EQ(CompareVersion4("= 2.10", "2.09"), false);
    // The operator needs a blank after it.
    EXPECT_FALSE(CompareVersion4("=2.10", "2.10"));
}

TEST(VersionConditions, IfVerDisComparesMajorThenMinorPatch) {
    // The major number decides first, so 1.99.99 stays below 2.10.05 whatever follows.
    EXPECT_EQ(CompareVersionDis("< 2.10.05", "1.99.99"), true);
    EXPECT_EQ(CompareVersionDis("< 2.10.05", "2.9.1"), true);
    EXPECT_EQ(CompareVersionDis("< 2.10.05", "2.10.05"), false);
    EXPECT_EQ(CompareVersionDis("> 2.10.05", "3.0.0"), true);
    EXPECT_EQ(CompareVersionDis("> 2.10.05", "2.10.06"), true);
    EXPECT_EQ(CompareVersionDis("= 2.10.05", "2.10.05"), true);
    // The zero in the patch counts: 05 and 5 are not equal.
    EXPECT_EQ(CompareVersionDis("= 2.10.05", "2.10.5"), false);
    EXPECT_FALSE(CompareVersionDis("~ 2.10.05", "2.10.05"));
}

TEST(BlockFraming, HeadersAndChecksum) {
    // The size is eight lower-case hexadecimal digits: 1234 is 000004d2. In normal mode the name
    // loses its extension; in boot mode it keeps it.
    EXPECT_EQ(NormalModeHeader(1234, "05", "logo.bmp"), "*FL000004d23205logo");
    EXPECT_EQ(NormalModeHeader(100, "0A", "picture.bmp"), "*FL00000064320Apicture");
    EXPECT_EQ(BootModeHeader(1234, "05", "picture.bmp"), "*LR000004d2280005picture.bmp");
    const std::array<uint8_t, 3> bytes = {1, 2, 3};
    // The checksum brings the byte sum to 0 modulo 256: 1 + 2 + 3 = 6, and 0x100 - 6 = 0xFA. An
    // empty block sums to 0.
    EXPECT_EQ(BlockChecksum(bytes), 0xFA);
    EXPECT_EQ(BlockChecksum(std::span<const uint8_t>()), 0x00);
}

TEST(ProVariables, SwapExchangesTheTwoLowBytes) {
    EXPECT_EQ(SwapBytes(0x1234), 0x3412u);
    // Bits above the low 16 are dropped, so AB does not appear in the result.
    EXPECT_EQ(SwapBytes(0xAB1234), 0x3412u);
}

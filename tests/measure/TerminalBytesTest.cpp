// The terminal's byte handling, line settings and command lines, without a port or a window.
#include "measure/TerminalPieces.h"
#include "measure/TerminalSettings.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

} // namespace

// Each case feeds its bytes in one call and checks the finished pieces, the remainder and the byte
// count. CR, LF and DC1 each end a piece, and either line end is written out as CR LF, so a
// received CR LF makes two pieces.
TEST(TerminalPieces, SplitterTable) {
    const std::string thousands(2000, 'x');
    const struct {
        const char* what;
        // A string rather than a char pointer, so that the NUL case can pass its length and is not
        // cut short at the zero byte.
        std::string bytes;
        Pieces pieces;
        std::string unfinished;
    } cases[] = {
        {"CR LF gives a line and an empty line", "OK\r\n", {"OK\r\n", "\r\n"}, ""},
        {"a lone LF ends a piece as CR LF", "A\nB\n", {"A\r\n", "B\r\n"}, ""},
        {"DC1 is kept and ends the piece",
         "AB\x11"
         "C",
         {"AB\x11"},
         "C"},
        {"ACK ends nothing", std::string("\x06X", 2), {}, std::string("\x06X", 2)},
        {"NAK and DC3 end nothing", "\x15\x13\r", {"\x15\x13\r\n"}, ""},
        {"2000 bytes: a full piece, the rest waits",
         thousands,
         {std::string(1024, 'x')},
         std::string(976, 'x')},
        {"a NUL is kept", std::string("A\0B\r", 4), {std::string("A\0B\r\n", 5)}, ""},
        {"nothing", "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new splitter for each case, since unfinished bytes would otherwise run into the next
        // one.
        TerminalPieceSplitter splitter;
        const Pieces pieces = splitter.Feed(c.bytes);
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(splitter.TakeUnfinished(), c.unfinished);
        // Taking the remainder also clears it, so a second take gives nothing.
        EXPECT_EQ(splitter.TakeUnfinished(), "");
        // The pieces stand for every byte received, and for nothing more.
        size_t received = c.unfinished.size();
        // The half of a CR LF that the splitter added does not count: "OK\r\n" stands for 3 bytes
        // and "\r\n" for 1, which makes the 4 received.
        for (const std::string& piece : pieces)
            received += TerminalPieceWireBytes(piece);
        EXPECT_EQ(received, c.bytes.size());
    }
}

// A piece waits across calls, and the CR that fills a piece leaves no room for its LF.
TEST(TerminalPieces, PiecesSpanCallsAndTheLineEndRespectsTheLimit) {
    TerminalPieceSplitter splitter;
    EXPECT_TRUE(splitter.Feed("*?V").empty());
    EXPECT_EQ(splitter.Feed("R1.2\r"), Pieces{"*?VR1.2\r\n"});

    const std::string almostFull(TerminalPieceSplitter::kMaxPieceBytes - 1, 'y');
    // The CR brings the piece to exactly the limit, so it goes out bare; the LF that follows
    // becomes a line end of its own.
    EXPECT_EQ(splitter.Feed(almostFull + "\r\n"), (Pieces{almostFull + "\r", "\r\n"}));

    splitter.Feed("left over");
    splitter.Reset();
    // DC1 ends a piece at once, so anything that survived the reset would show in front of it.
    EXPECT_EQ(splitter.Feed("\x11"), Pieces{"\x11"});
}

// DC1, DC3, ACK, NAK and NUL become visible signs, while CR, LF, BEL and ESC pass unchanged. Bytes
// from 0x80 up are read as Windows-1252, so 0xE9 gives é and 0x80 the euro sign.
TEST(TerminalPieces, DisplayTextShowsSignsAndConvertsTheCodePage) {
    const struct {
        std::string piece;
        std::string text;
    } cases[] = {
        {"\x13\x06*?VR1.20\r\x11", "\u203C\u2660*?VR1.20\r\u25C0"},
        {"\x15", "\u00A7"},
        {std::string("A\0B\r\n", 5), "A\u2400B\r\n"},
        {"caf\xE9 \x80", "caf\u00E9 \u20AC"},
        {"\x07\x1B", "\x07\x1B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalDisplayText(c.piece), c.text) << c.piece;
}

// The defaults are indexes into the lists, so an entry inserted before a default moves the
// selection unless its index moves too.
TEST(TerminalSettings, ListsStartAtTheirDefaults) {
    EXPECT_EQ(kTerminalBaudRates[kTerminalDefaultBaud], "115200");
    EXPECT_EQ(kTerminalDataBits[kTerminalDefaultDataBits], "8");
    EXPECT_EQ(kTerminalStopBits[kTerminalDefaultStopBits], "1");
    EXPECT_EQ(kTerminalParities[kTerminalDefaultParity], TextId::ParityNone);
}

// The choice ends with stop bits and parity, the settings with parity and stop bits. Parity passes
// through as its index, but stop bits become a code and not a count: "1" gives 0 and "2" gives 2.
TEST(TerminalSettings, ChoicesMapOntoConfigureArguments) {
    const struct {
        TerminalLineChoice choice;
        TerminalLineSettings settings;
    } cases[] = {
        {{"115200", "8", "1", 0}, {115200, 8, 0, 0}}, {{"9600", "7", "2", 2}, {9600, 7, 2, 2}},
        {{"19200", "5", "1", 1}, {19200, 5, 1, 0}},   {{"230400", "6", "2", 3}, {230400, 6, 3, 2}},
        {{"115200", "8", "1", 4}, {115200, 8, 4, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalLineSettingsFor(c.choice), c.settings) << c.choice.baud;
    EXPECT_TRUE(IsUnsupportedStopBits("1.5"));
    EXPECT_FALSE(IsUnsupportedStopBits("1"));
    EXPECT_FALSE(IsUnsupportedStopBits("2"));
}

// Only the ends are trimmed; inner spaces stay, and a blank line still sends a lone CR.
TEST(TerminalSettings, CommandLinesAreTrimmedEndedWithCrAndBounded) {
    EXPECT_EQ(TerminalCommandBytes("  *?VR  "), "*?VR\r");
    EXPECT_EQ(TrimmedTerminalCommand("\t*?VR \r\n"), "*?VR");
    EXPECT_EQ(TerminalCommandBytes("   "), "\r");
    EXPECT_EQ(TerminalCommandBytes("a  b"), "a  b\r");
    EXPECT_EQ(TerminalCommandBytes("caf\u00E9"), "caf\xE9\r");
    const std::string longest(kMaxTerminalCommandChars, 'c');
    // The text is cut before the CR is added, so even an overlong command keeps its end.
    EXPECT_EQ(TerminalCommandBytes(longest + "overflow"), longest + "\r");
    // With the CR and one byte more the longest command must fit in 256, so
    // kMaxTerminalCommandChars can be at most 254.
    EXPECT_LE(TerminalCommandBytes(longest).size() + 1, 256u);
}

// The limit itself may be reached; only a piece that would go beyond it empties the output.
TEST(TerminalSettings, OutputIsEmptiedBeforeThePieceThatWouldPassTheLimit) {
    EXPECT_FALSE(TerminalOutputMustEmpty(0, 1024));
    EXPECT_FALSE(TerminalOutputMustEmpty(kTerminalOutputLimit - 10, 10));
    EXPECT_TRUE(TerminalOutputMustEmpty(kTerminalOutputLimit - 10, 11));
    EXPECT_TRUE(TerminalOutputMustEmpty(kTerminalOutputLimit, 1));
}

// The backlog case ties the limit to 32767: 20000 + 12767 just fits and one more character does
// not, so a changed limit needs new numbers here. The oversized piece goes out alone after an
// emptying, as it would otherwise block the queue for good.
TEST(TerminalSettings, OutputStepsAppendWhatFitsAndEmptyOnlyForAPieceThatDoesNot) {
    constexpr size_t kLimit = kTerminalOutputLimit;
    const struct {
        const char* what;
        size_t shown;
        std::vector<size_t> waiting;
        TerminalOutputStep step;
    } cases[] = {
        {"nothing waits", kLimit, {}, {false, 0}},
        {"all fit", 0, {10, 20}, {false, 2}},
        {"exactly to the limit", kLimit - 10, {10, 1}, {false, 1}},
        {"the pieces that fit go first, the rest waits", kLimit - 15, {10, 10, 10}, {false, 1}},
        {"the first does not fit: empty, then all", kLimit - 5, {10, 10}, {true, 2}},
        {"a backlog beyond the limit shows what fits", kLimit, {20000, 12767, 1}, {true, 2}},
        {"an oversized piece still shows", 0, {kLimit + 1, 1}, {true, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextTerminalOutputStep(c.shown, c.waiting), c.step) << c.what;
}

// Batches of short lines replayed through the steps, as the page runs them: one step per batch
// and one after each hold. Every piece reaches the output once, in order, the output never
// passes its limit, and it empties only for a piece that would pass it.
TEST(TerminalSettings, OutputStepsLoseNoPieceAcrossEmptyings) {
    constexpr size_t kPieceChars = 11;
    constexpr int kBatches = 60;
    constexpr int kPiecesPerBatch = 128;
    // Sizes and ids run in parallel and must be added and erased together; the ids show which
    // pieces went out.
    std::vector<size_t> waiting;
    std::vector<int> waitingIds;
    std::vector<int> appended;
    size_t shown = 0;
    int next = 0;
    int emptyings = 0;
    // After the last batch the loop goes on without adding until the queue is drained, so it ends
    // only if the steps keep taking pieces.
    for (int turn = 0; turn < kBatches || !waiting.empty(); ++turn) {
        for (int i = 0; turn < kBatches && i < kPiecesPerBatch; ++i) {
            waiting.push_back(kPieceChars);
            waitingIds.push_back(next++);
        }
        const TerminalOutputStep step = NextTerminalOutputStep(shown, waiting);
        if (step.emptyFirst) {
            // Checked before shown is reset, as it needs the fill that the piece did not fit into.
            ASSERT_GT(shown + waiting.front(), kTerminalOutputLimit);
            shown = 0;
            ++emptyings;
        }
        for (size_t i = 0; i < step.pieces; ++i)
            shown += waiting[i];
        ASSERT_LE(shown, kTerminalOutputLimit);
        // The ids are copied before the erase below removes them from the front.
        appended.insert(appended.end(), waitingIds.begin(), waitingIds.begin() + step.pieces);
        waiting.erase(waiting.begin(), waiting.begin() + step.pieces);
        waitingIds.erase(waitingIds.begin(), waitingIds.begin() + step.pieces);
    }
    std::vector<int> all(kBatches * kPiecesPerBatch);
    std::iota(all.begin(), all.end(), 0);
    // Equality with 0 to 7679 rules out a lost, repeated or misplaced piece at once.
    EXPECT_EQ(appended, all);
    const size_t piecesPerFill = kTerminalOutputLimit / kPieceChars;
    // The first fill needs no emptying, hence the minus one, which also keeps an exactly full last
    // output from counting. With 2978 pieces to a fill, 7679 / 2978 gives 2 emptyings.
    EXPECT_EQ(emptyings, static_cast<int>((all.size() - 1) / piecesPerFill));
}

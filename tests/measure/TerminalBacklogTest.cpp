// The terminal's back-pressure on a clock of the test's own: the pace of the output's steps, the
// bound of what waits and the sessions.
#include "measure/TerminalBacklog.h"
#include "core/EquipmentInfo.h"
#include "measure/TerminalSettings.h"
#include "support/ProcessState.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace {

using Clock = TerminalBacklog::Clock;
using std::chrono::milliseconds;
using Pieces = std::vector<std::string>;

constexpr milliseconds kPeriod(100);

// Numbered pieces as the splitter gives them for "NNNNNNN" CR: 9 bytes each, 8 of them received.
Pieces NumberedPieces(int first, int count) {
    Pieces pieces;
    char text[16];
    for (int i = first; i < first + count; ++i) {
        std::snprintf(text, sizeof text, "%07d\r\n", i);
        pieces.emplace_back(text);
    }
    return pieces;
}

std::string Joined(const Pieces& texts) {
    std::string joined;
    for (const std::string& text : texts)
        joined += text;
    return joined;
}

class TerminalBacklogTest : public ::testing::Test {
protected:
    void SetUp() override { g_pEquipmentInfo->SetTexts(NumberedTexts(700)); }

    // Takes every step, a period apart, until nothing waits; the texts in order.
    Pieces TakeAll() {
        Pieces texts;
        for (;;) {
            const TerminalBacklog::Step step = m_backlog.TakeStep(m_now);
            texts.insert(texts.end(), step.texts.begin(), step.texts.end());
            if (!step.nextIn)
                return texts;
            m_now += *step.nextIn;
        }
    }

    const ProcessStateGuard m_processState;
    TerminalBacklog m_backlog{kPeriod, 8 * 1000}; // 1000 numbered pieces
    Clock::time_point m_now = Clock::now();
};

} // namespace

// The first piece shows at once; what comes within a period waits for the period's end, and the
// page is told only when pieces come to an empty backlog.
TEST_F(TerminalBacklogTest, StepsComeNoSoonerThanAPeriodApart) {
    const unsigned session = m_backlog.BeginSession();
    EXPECT_TRUE(m_backlog.Add(session, {"OK\r\n"}));
    TerminalBacklog::Step step = m_backlog.TakeStep(m_now);
    EXPECT_EQ(step.texts, Pieces{"OK\r\n"});
    EXPECT_FALSE(step.nextIn);

    EXPECT_TRUE(m_backlog.Add(session, {"A\r\n"}));
    EXPECT_FALSE(m_backlog.Add(session, {"B\r\n"}));
    step = m_backlog.TakeStep(m_now + milliseconds(30));
    EXPECT_TRUE(step.texts.empty());
    EXPECT_EQ(step.nextIn, milliseconds(70));
    step = m_backlog.TakeStep(m_now + kPeriod);
    EXPECT_EQ(step.texts, (Pieces{"A\r\n", "B\r\n"}));
    EXPECT_FALSE(step.nextIn);
    EXPECT_FALSE(m_backlog.TakeStep(m_now + 3 * kPeriod).nextIn); // nothing waits
}

// A step takes no more than the output holds; the output empties before the piece that would
// pass its limit, and the rest follows a period later.
TEST_F(TerminalBacklogTest, AStepStopsWhereTheOutputMustEmpty) {
    TerminalBacklog backlog(kPeriod);
    const unsigned session = backlog.BeginSession();
    const std::string line = std::string(1000, 'a') + "\r\n";
    backlog.Add(session, Pieces(40, line));
    const size_t perFill = kTerminalOutputLimit / line.size();
    TerminalBacklog::Step step = backlog.TakeStep(m_now);
    EXPECT_FALSE(step.emptyFirst);
    EXPECT_EQ(step.texts.size(), perFill);
    EXPECT_EQ(step.nextIn, kPeriod);
    step = backlog.TakeStep(m_now + kPeriod);
    EXPECT_TRUE(step.emptyFirst);
    EXPECT_EQ(step.texts.size(), 40 - perFill);
    EXPECT_FALSE(step.nextIn);
}

// Past the bound the oldest pieces go; the next step begins with one line that counts the received
// bytes that went, then shows the newest pieces whole and in order.
TEST_F(TerminalBacklogTest, PastTheBoundTheOldestGoAndOneLineCountsThem) {
    const unsigned session = m_backlog.BeginSession();
    for (int first = 0; first < 3000; first += 250)
        m_backlog.Add(session, NumberedPieces(first, 250));
    const Pieces texts = TakeAll();
    ASSERT_EQ(texts.size(), 1001u);
    // 2000 pieces went, 8 received bytes each.
    EXPECT_EQ(texts.front(), "\r\n[16000 " + LanguageText(TextId::BytesLeftOut) + "]\r\n");
    EXPECT_EQ(Joined({texts.begin() + 1, texts.end()}), Joined(NumberedPieces(2000, 1000)));

    // Within the bound nothing goes and nothing is said.
    m_backlog.Add(session, NumberedPieces(3000, 1000));
    EXPECT_EQ(Joined(TakeAll()), Joined(NumberedPieces(3000, 1000)));
}

// Each drop is told where it happened: what was shown before it stays, and a later overflow gets
// its own line.
TEST_F(TerminalBacklogTest, EachDropIsToldWhereItHappened) {
    const unsigned session = m_backlog.BeginSession();
    m_backlog.Add(session, NumberedPieces(0, 1500));
    Pieces texts = TakeAll();
    m_backlog.Add(session, NumberedPieces(1500, 1200));
    const Pieces later = TakeAll();
    texts.insert(texts.end(), later.begin(), later.end());
    static const std::regex leftOut(R"(\r\n\[(\d+) [^\]]*\]\r\n)");
    const std::string shown = Joined(texts);
    std::vector<std::string> counts;
    for (std::sregex_iterator it(shown.begin(), shown.end(), leftOut), end; it != end; ++it)
        counts.push_back((*it)[1]);
    EXPECT_EQ(counts, (std::vector<std::string>{"4000", "1600"}));
    EXPECT_EQ(std::regex_replace(shown, leftOut, "|"),
              "|" + Joined(NumberedPieces(500, 1000)) + "|" + Joined(NumberedPieces(1700, 1000)));
}

// An output that empties loses the lines of earlier drops: its next fill begins with one line
// for every byte left out so far, so the lines each fill shows add up to all that went.
TEST_F(TerminalBacklogTest, AFillAfterADropBeginsWithEveryByteLeftOutSoFar) {
    unsigned session = m_backlog.BeginSession();
    static const std::regex leftOut(R"(\r\n\[(\d+) [^\]]*\]\r\n)");
    std::vector<std::vector<long long>> countsPerFill{{}};
    int added = 0;
    const auto addAndShow = [&](int count) {
        m_backlog.Add(session, NumberedPieces(added, count));
        added += count;
        for (;;) {
            const TerminalBacklog::Step step = m_backlog.TakeStep(m_now);
            if (step.emptyFirst)
                countsPerFill.emplace_back();
            const std::string shown = Joined(step.texts);
            for (std::sregex_iterator it(shown.begin(), shown.end(), leftOut), end; it != end; ++it)
                countsPerFill.back().push_back(std::stoll((*it)[1]));
            if (!step.nextIn)
                return;
            m_now += *step.nextIn;
        }
    };
    addAndShow(1500); // 500 pieces of 8 received bytes go
    for (int i = 0; i < 3; ++i)
        addAndShow(1000); // the output empties after 3640 pieces
    addAndShow(1200);     // 200 more go
    for (int i = 0; i < 4; ++i)
        addAndShow(1000);
    const std::vector<std::vector<long long>> expected{{4000}, {4000, 1600}, {5600}};
    EXPECT_EQ(countsPerFill, expected);

    // A new session tells nothing of the old one's drops when the output empties.
    session = m_backlog.BeginSession();
    countsPerFill = {{}};
    for (int i = 0; i < 3; ++i)
        addAndShow(1000);
    EXPECT_EQ(countsPerFill, (std::vector<std::vector<long long>>{{}, {}}));
}

// Stop forgets what waits and ignores what the ended session still sends; the next session shows
// only its own pieces.
TEST_F(TerminalBacklogTest, ASessionShowsOnlyItsOwnPieces) {
    const unsigned first = m_backlog.BeginSession();
    m_backlog.Add(first, NumberedPieces(0, 2000));
    m_backlog.EndSession();
    EXPECT_FALSE(m_backlog.Add(first, {"late\r\n"}));
    EXPECT_TRUE(TakeAll().empty());

    const unsigned second = m_backlog.BeginSession();
    EXPECT_NE(second, first);
    EXPECT_FALSE(m_backlog.Add(first, {"late\r\n"}));
    EXPECT_TRUE(m_backlog.Add(second, {"NEWSESSION\r\n"}));
    EXPECT_EQ(TakeAll(), Pieces{"NEWSESSION\r\n"});
}

// The terminal's listener on a real pseudo-terminal, with a plain peer at the other end.
#include "measure/TerminalListener.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "support/EventBound.h"
#include "support/ProcessState.h"
#include "support/PtyPeer.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// What the page would be shown: it takes every step from the backlog as soon as it is told.
class RecordingView : public ITerminalView {
public:
    explicit RecordingView(std::shared_ptr<TerminalBacklog> backlog)
        : m_backlog(std::move(backlog)) {}

    void PiecesWaiting() override {
        std::lock_guard lock(m_mutex);
        for (bool more = true; more;) {
            TerminalBacklog::Step step = m_backlog->TakeStep(Clock::now());
            for (std::string& text : step.texts) {
                m_shown += text;
                m_pieces.push_back(std::move(text));
            }
            more = step.nextIn.has_value();
        }
        m_changed.notify_all();
    }
    void CommandWritten() override {
        std::lock_guard lock(m_mutex);
        ++m_commandsWritten;
        m_shownAtWrites.push_back(m_shown);
        m_changed.notify_all();
    }
    std::string Shown() const {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    std::vector<std::string> Pieces() const {
        std::lock_guard lock(m_mutex);
        return m_pieces;
    }
    // What had been shown when each command line had gone.
    std::vector<std::string> ShownAtWrites() const {
        std::lock_guard lock(m_mutex);
        return m_shownAtWrites;
    }
    bool WaitFor(const std::function<bool(const std::string&, int)>& done, int timeoutMs) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, milliseconds(timeoutMs),
                                  [&] { return done(m_shown, m_commandsWritten); });
    }
    bool WaitForText(const std::string& text, int timeoutMs) const {
        return WaitFor(
            [&](const std::string& shown, int) { return shown.find(text) != shown.npos; },
            timeoutMs);
    }

private:
    std::shared_ptr<TerminalBacklog> m_backlog;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::string m_shown;
    std::vector<std::string> m_pieces;
    std::vector<std::string> m_shownAtWrites;
    int m_commandsWritten = 0;
};

std::string NumberedLines(int count) {
    std::string lines;
    char line[32];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(line, sizeof line, "line %04d\r\n", i);
        lines += line;
    }
    return lines;
}

} // namespace

class TerminalListenerTest : public ::testing::Test {
protected:
    static constexpr int kDivisor = 10;

    virtual int Divisor() const { return kDivisor; }
    void SetUp() override {
        SetLinkTiming(LinkTiming::Scaled(Divisor()));
        ASSERT_TRUE(m_peer.IsOpen());
        ASSERT_EQ(m_port->Open(m_peer.SlavePath(), 0, 0, true), SerialResult::Success);
        ASSERT_EQ(m_port->Configure(115200), SerialResult::Success);
        m_thread = std::jthread([this](std::stop_token stop) { m_listener->Run(stop); });
    }
    void TearDown() override {
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
    }

    const ProcessStateGuard m_processState;
    TestFolders m_folders{"terminal"};
    PtyPeer m_peer;
    std::shared_ptr<CSerial> m_port = std::make_shared<CSerial>();
    // No pace: every step is taken at once.
    std::shared_ptr<TerminalBacklog> m_backlog =
        std::make_shared<TerminalBacklog>(TerminalBacklog::Clock::duration::zero());
    std::shared_ptr<RecordingView> m_view = std::make_shared<RecordingView>(m_backlog);
    std::shared_ptr<TerminalListener> m_listener = NewListener();

    std::shared_ptr<TerminalListener> NewListener() {
        return std::make_shared<TerminalListener>(m_port, m_view, m_backlog,
                                                  m_backlog->BeginSession());
    }
    std::jthread m_thread;
};

TEST_F(TerminalListenerTest, ManyLinesAtOnceAllShowInOrder) {
    const std::string lines = NumberedLines(200);
    m_peer.Send(lines);
    ASSERT_TRUE(m_view->WaitForText("line 0200\r\n\r\n", kEventBoundMs)) << m_view->Shown().size();
    std::string expected;
    for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1)
        expected += lines.substr(at, lines.find('\r', at) - at) + "\r\n\r\n";
    EXPECT_EQ(m_view->Shown(), expected);
    EXPECT_TRUE(Logged("Worker thread created to listen the Serial port"));
}

// Go's line goes out between two reads; nothing is read until the page resumes the listener. A
// second line, sent while the first holds the reads, goes out at the listener's first turn after
// the resume: nothing had been shown by then, though the answer to the first had come.
TEST_F(TerminalListenerTest, ACommandIsWrittenAndReadsWaitUntilResumed) {
    m_listener->Send("*?VR\r");
    ASSERT_TRUE(m_peer.WaitForReceived(5, kEventBoundMs));
    EXPECT_EQ(m_peer.Received(), "*?VR\r");
    ASSERT_TRUE(m_view->WaitFor([](const std::string&, int written) { return written == 1; },
                                kEventBoundMs));

    m_peer.Send("\x13\x06*?VR1.20\r\x11");
    ASSERT_TRUE(m_peer.WaitUntilSent(kEventBoundMs));
    m_listener->Send("*?MN\r");
    m_listener->Resume();
    ASSERT_TRUE(m_view->WaitFor([](const std::string&, int written) { return written == 2; },
                                kEventBoundMs));
    EXPECT_EQ(m_view->ShownAtWrites(), (std::vector<std::string>{"", ""}));
    ASSERT_TRUE(m_peer.WaitForReceived(10, kEventBoundMs));
    EXPECT_EQ(m_peer.Received(), "*?VR\r*?MN\r");
    ASSERT_TRUE(m_view->WaitForText("\u25C0", kEventBoundMs));
    EXPECT_EQ(m_view->Shown(), "\u203C\u2660*?VR1.20\r\n\u25C0");
}

TEST_F(TerminalListenerTest, AQuietLineShowsWhatItSentWithoutALineEnd) {
    m_peer.Send(std::string(2000, 'x'));
    ASSERT_TRUE(m_view->WaitForText(std::string(2000, 'x'), kEventBoundMs));
    m_peer.Send("> ");
    ASSERT_TRUE(m_view->WaitForText("> ", kEventBoundMs));
    EXPECT_EQ(m_view->Shown(), std::string(2000, 'x') + "> ");
}

// The stop reaches a listener that waits in a read and one held after a command; either way the
// port is closed and free again.
TEST_F(TerminalListenerTest, StopEndsTheListenerPromptlyAndFreesThePort) {
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "reading");
        if (held) {
            m_port = std::make_shared<CSerial>();
            m_listener = NewListener();
            ASSERT_EQ(m_port->Open(m_peer.SlavePath(), 0, 0, true), SerialResult::Success);
            m_thread = std::jthread([this](std::stop_token stop) { m_listener->Run(stop); });
            m_listener->Send("X\r");
            ASSERT_TRUE(
                m_view->WaitFor([](const std::string&, int n) { return n == 1; }, kEventBoundMs));
        }
        std::this_thread::sleep_for(milliseconds(30));
        const auto start = Clock::now();
        m_thread.request_stop();
        m_thread.join();
        EXPECT_LT(Clock::now() - start, milliseconds(1000));
        EXPECT_FALSE(m_port->IsOpen());
        EXPECT_EQ(CSerial::ProbePort(m_peer.SlavePath()), PortProbe::Available);
    }
}

// At the real timing, so that a quiet line means 100 ms without a byte.
class TerminalListenerRealTimingTest : public TerminalListenerTest {
protected:
    int Divisor() const override { return 1; }
};

// A second of lines at 115200 baud's byte rate: a line's own bytes come a few milliseconds apart,
// which is no quiet line, so no line is cut in two pieces, unless the peer itself was held by the
// machine for a quiet line's time.
TEST_F(TerminalListenerRealTimingTest, LinesAtTheLinesPaceComeAsWholePieces) {
    const std::string lines = NumberedLines(1000);
    m_peer.SetByteRate(115200 / 10);
    m_peer.Send(lines);
    ASSERT_TRUE(m_view->WaitForText("line 1000\r\n\r\n", kEventBoundMs)) << m_view->Shown().size();
    const std::vector<std::string> pieces = m_view->Pieces();
    const auto cut = static_cast<size_t>(
        std::count_if(pieces.begin(), pieces.end(),
                      [](const std::string& piece) { return !piece.ends_with("\r\n"); }));
    EXPECT_EQ(pieces.size(), 2000u + cut);
    EXPECT_LE(cut, m_peer.PacedPausesOfAtLeast(milliseconds(TerminalListener::kReadWaitMs)));
}

#include "measure/TerminalListener.h"

#include "core/DayLog.h"
#include "core/JobStop.h"
#include "link/LinkTiming.h"
#include "measure/TerminalPieces.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kReturnOnFirstBytesMode = 2;

milliseconds Scaled(int ms) {
    return milliseconds(std::max(1, CurrentLinkTiming().ScaleMs(ms)));
}

} // namespace

// The pieces not yet handed over, and when the next batch may go.
class TerminalListener::Batch {
public:
    Batch() : m_period(Scaled(kBatchPeriodMs)), m_readWait(Scaled(kReadWaitMs)) {}

    void Add(std::string text) { m_texts.push_back(std::move(text)); }
    // How long the next read may wait: no longer than until the pieces held are due.
    milliseconds ReadWait() const {
        if (m_texts.empty())
            return m_readWait;
        const auto due = std::chrono::ceil<milliseconds>(m_nextPost - Clock::now());
        return std::clamp(due, milliseconds(1), m_readWait);
    }
    void PostWhenDue(ITerminalView& view) {
        if (!m_texts.empty() && Clock::now() >= m_nextPost)
            Post(view);
    }
    void Post(ITerminalView& view) {
        if (m_texts.empty())
            return;
        view.ShowPieces(std::exchange(m_texts, {}));
        m_nextPost = Clock::now() + m_period;
    }

private:
    milliseconds m_period;
    milliseconds m_readWait;
    std::vector<std::string> m_texts;
    Clock::time_point m_nextPost = Clock::now();
};

TerminalListener::TerminalListener(std::shared_ptr<CSerial> port,
                                   std::shared_ptr<ITerminalView> view)
    : m_port(std::move(port)), m_view(std::move(view)) {}

void TerminalListener::Run(const std::stop_token& stop) {
    const ScopedJobStop jobStop(stop);
    WriteLog("Worker thread created to listen the Serial port");
    m_port->SetReadTimeoutMode(kReturnOnFirstBytesMode);
    m_splitter.Reset();
    Batch batch;
    while (!stop.stop_requested()) {
        if (std::optional<std::string> command = TakeCommand()) {
            batch.Post(*m_view);
            WriteCommand(*command, stop);
            continue;
        }
        ReadOnce(batch);
    }
    batch.Post(*m_view);
    m_port->Close();
}

// Reads whatever has arrived; while bytes keep coming it reads again at once, so a fast line
// never fills the driver's buffer. An empty read has waited, which is the listener's pause.
void TerminalListener::ReadOnce(Batch& batch) {
    std::array<char, 4096> buffer;
    uint32_t got = 0;
    const milliseconds wait = batch.ReadWait();
    const int32_t result = m_port->Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got,
                                        static_cast<uint32_t>(wait.count()));
    for (std::string& piece : m_splitter.Feed({buffer.data(), got}))
        batch.Add(TerminalDisplayText(piece));
    // A line that has gone quiet shows what it sent, a prompt without a line end included. A read
    // cut short for a batch that is due says nothing about the line: quiet is a full read wait
    // without a byte.
    const Clock::time_point now = Clock::now();
    if (got > 0)
        m_lastArrival = now;
    else if (result == SerialResult::Timeout && now - m_lastArrival >= Scaled(kReadWaitMs))
        if (std::string unfinished = m_splitter.TakeUnfinished(); !unfinished.empty())
            batch.Add(TerminalDisplayText(unfinished));
    batch.PostWhenDue(*m_view);
    const bool failed = result != SerialResult::Success && result != SerialResult::Timeout &&
                        result != SerialResult::OperationAborted;
    if (failed && got == 0) {
        if (!std::exchange(m_readFailureLogged, true))
            WriteLog("Reading the serial port of the terminal failed : " + std::to_string(result));
        SleepUnlessStopped(wait);
    }
}

void TerminalListener::WriteCommand(const std::string& bytes, const std::stop_token& stop) {
    m_port->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr,
                  static_cast<uint32_t>(Scaled(kWriteLimitMs).count()));
    m_view->CommandWritten();
    std::unique_lock lock(m_mutex);
    m_resumed.wait(lock, stop, [this] { return !m_held; });
}

std::optional<std::string> TerminalListener::TakeCommand() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_command, std::nullopt);
}

void TerminalListener::Send(std::string bytes) {
    std::lock_guard lock(m_mutex);
    m_command = std::move(bytes);
    m_held = true;
}

void TerminalListener::Resume() {
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_resumed.notify_all();
}

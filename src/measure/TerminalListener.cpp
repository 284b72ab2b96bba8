/*
 * One thread runs a loop that at each turn either writes the pending command line or makes one
 * timed read, whose bytes go through the splitter into the backlog. The page is told only when the
 * backlog reports that nothing waited before. Other threads reach the loop through the command
 * slot and the hold flag, both guarded by the mutex. After a command the loop stands still until
 * Resume or a stop request.
 */
#include "measure/TerminalListener.h"

#include "core/DayLog.h"
#include "core/JobStop.h"
#include "core/TextCodec.h"
#include "link/LinkTiming.h"
#include "link/PortFailure.h"
#include "measure/TerminalPieces.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>
#include <utility>

namespace {

using std::chrono::milliseconds;

constexpr int kReturnOnFirstBytesMode = 2;

// The floor of 1 ms keeps a scaled-down period from becoming a zero wait, which would turn the
// pause of an empty read into a busy loop.
milliseconds Scaled(int ms) {
    return milliseconds(std::max(1, CurrentLinkTiming().ScaleMs(ms)));
}

// A command line as the day log names it: without its CR.
std::string CommandText(std::string_view bytes) {
    if (bytes.ends_with('\r'))
        bytes.remove_suffix(1);
    return Cp1252ToUtf8(bytes);
}

} // namespace

TerminalListener::TerminalListener(std::shared_ptr<CSerial> port,
                                   std::shared_ptr<ITerminalView> view,
                                   std::shared_ptr<TerminalBacklog> backlog, unsigned session)
    : m_port(std::move(port)), m_view(std::move(view)), m_backlog(std::move(backlog)),
      m_session(session) {}

void TerminalListener::Run(const std::stop_token& stop) {
    const ScopedJobStop jobStop(stop);
    WriteLog("Worker thread created to listen the Serial port");
    m_port->SetReadTimeoutMode(kReturnOnFirstBytesMode);
    m_splitter.Reset();
    while (!stop.stop_requested()) {
        if (std::optional<std::string> command = TakeCommand()) {
            WriteCommand(*command, stop);
            continue;
        }
        ReadOnce();
    }
    m_port->Close();
}

// Reads whatever has arrived; while bytes keep coming it reads again at once, so a fast line
// never fills the driver's buffer. An empty read has waited, which is the listener's pause.
void TerminalListener::ReadOnce() {
    std::array<char, 4096> buffer;
    uint32_t got = 0;
    const milliseconds wait = Scaled(kReadWaitMs);
    const int32_t result = m_port->Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got,
                                        static_cast<uint32_t>(wait.count()));
    // Passed on before the result is checked, so bytes that arrived together with a port failure
    // still reach the backlog.
    Pass(m_splitter.Feed({buffer.data(), got}));
    // A line that has gone quiet shows what it sent, a prompt without a line end included.
    if (got == 0 && result == SerialResult::Timeout)
        if (std::string unfinished = m_splitter.TakeUnfinished(); !unfinished.empty())
            Pass({std::move(unfinished)});
    if (IsPortFailure(result))
        throw PortFailureError(m_port->GetPortPath(), result);
}

void TerminalListener::Pass(const std::vector<std::string>& pieces) {
    // Add also returns false for a session that is no longer the open one, so a listener that ends
    // late does not wake the page of a newer connection.
    if (m_backlog->Add(m_session, pieces))
        m_view->PiecesWaiting();
}

void TerminalListener::WriteCommand(const std::string& bytes, const std::stop_token& stop) {
    const int32_t result = m_port->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr,
                                         static_cast<uint32_t>(Scaled(kWriteLimitMs).count()));
    // Thrown before the page is told. Other unsuccessful results go on to the log line and the
    // hold.
    if (IsPortFailure(result))
        throw PortFailureError(m_port->GetPortPath(), result);
    const std::string line = CommandText(bytes);
    WriteLog(result == SerialResult::Success ? "Command executed in the Terminal : " + line
                                             : "Command not written in the Terminal : " + line);
    m_view->CommandWritten();
    std::unique_lock lock(m_mutex);
    // The stop token ends this wait even if Resume never comes. The condition covers a Resume that
    // came before the wait began: m_held is then already false and the wait returns at once.
    m_resumed.wait(lock, stop, [this] { return !m_held; });
}

std::optional<std::string> TerminalListener::TakeCommand() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_command, std::nullopt);
}

void TerminalListener::Send(std::string bytes) {
    std::lock_guard lock(m_mutex);
    m_command = std::move(bytes);
    // Set together with the command, not after the write: set later, it could overwrite a quick
    // Resume and leave the listener holding until it is stopped.
    m_held = true;
}

void TerminalListener::Resume() {
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_resumed.notify_all();
}

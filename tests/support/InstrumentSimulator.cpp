/*
 * Plays an instrument at one end of a terminal pair, so that host code can talk to it as over a
 * serial line. A worker thread repeats one turn in Run: queue an idle XON, send the chunks that
 * are due, sleep in poll, then take what the host wrote. Host bytes are gathered into lines, and
 * the replies to them wait in m_output as chunks until SendDue writes them on a later turn.
 * m_mutex guards this state and is released while the thread polls, which is when outside calls
 * get in.
 */
#include "support/InstrumentSimulator.h"

#include "support/PeerTerminal.h"
#include "support/SimImageRecords.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kCr = 0x0D;
constexpr int kReadyXonDelayMs = 5;
constexpr int kIdlePollMs = 20;
constexpr int kBusyPollMs = 5;
constexpr size_t kMaxLineLength = 4096;

struct BaudSpeed {
    int baud;
    speed_t speed;
};

constexpr BaudSpeed kBauds[] = {{1200, B1200},     {2400, B2400},     {4800, B4800},
                                {9600, B9600},     {19200, B19200},   {38400, B38400},
                                {57600, B57600},   {115200, B115200}, {230400, B230400},
                                {460800, B460800}, {921600, B921600}};

// Gives 0 for a speed that is not in kBauds.
int BaudOf(speed_t speed) {
    for (const BaudSpeed& entry : kBauds)
        if (entry.speed == speed)
            return entry.baud;
    return 0;
}

// The baud a baud switch names, when it is one the line can run at.
std::optional<int> KnownBaud(std::string_view digits) {
    int baud = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, baud);
    const bool known = std::any_of(std::begin(kBauds), std::end(kBauds),
                                   [baud](const BaudSpeed& entry) { return entry.baud == baud; });
    // The whole text must be a number from the table: "9600" passes, while "9600x", "9601" and an
    // empty text do not.
    if (error != std::errc() || stop != end || !known)
        return std::nullopt;
    return baud;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// "*" + four or five digits + "&": the form of a password command.
bool HasPasswordForm(const std::string& line) {
    // "*1234&" has 6 characters and "*12345&" has 7. The size is tested first because front() and
    // back() need a line that is not empty.
    if (line.size() < 6 || line.size() > 7 || line.front() != '*' || line.back() != '&')
        return false;
    return std::all_of(line.begin() + 1, line.end() - 1,
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Two hex digits per byte, closed by a zero byte: "A1" becomes "413100", and an empty text "00".
std::string HexPairs(const std::string& text) {
    std::string pairs;
    char pair[3];
    for (unsigned char c : text) {
        std::snprintf(pair, sizeof pair, "%02X", c);
        pairs += pair;
    }
    return pairs + "00";
}

// Bytes that a read of this side of the terminal would return now.
// Bytes written at one end reach the other end's queue a moment later, through the kernel's work
// queue; a poll of that end hands over what is on its way, so that nothing on the way counts as
// taken.
size_t ReadableBytes(int fd) {
    if (fd < 0)
        return 0;
    pollfd end{fd, POLLIN, 0};
    ::poll(&end, 1, 0);
    int pending = 0;
    if (ioctl(fd, FIONREAD, &pending) != 0)
        return 0;
    return static_cast<size_t>(pending);
}

} // namespace

// m_currentBaud reads m_profile, since the parameter has been moved from; m_profile must therefore
// be declared before it. If the terminal cannot be opened, no thread starts and IsRunning() is
// false.
InstrumentSimulator::InstrumentSimulator(SimProfile profile)
    : m_profile(std::move(profile)), m_currentBaud(m_profile.baud) {
    if (!OpenPeerTerminal(m_master, m_slave, m_slavePath)) {
        m_terminalClosed = true;
        return;
    }
    m_wakeFd = OpenWakeEvent();
    m_lastSent = m_nextIdleXon = Clock::now();
    // Started last, because Run reads the descriptors and times set above.
    m_thread = std::thread([this] { Run(); });
}

InstrumentSimulator::~InstrumentSimulator() {
    Stop();
}

bool InstrumentSimulator::IsRunning() const {
    std::lock_guard lock(m_mutex);
    return !m_terminalClosed && !m_stopRequested;
}

void InstrumentSimulator::Stop() {
    {
        // The lock is held just for the flag: Run needs the mutex to leave its loop, so joining
        // with it held would deadlock.
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    // Closed after the join, so that the thread is no longer polling these descriptors.
    CloseTerminal();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_wakeFd = -1;
}

void InstrumentSimulator::PullCable() {
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable() || m_stopRequested) {
        CloseTerminal();
        return;
    }
    // The thread may be polling m_master right now, so it is asked to close the terminal itself.
    // The wait releases the mutex, without which Run could not take its next turn.
    m_pullRequested = true;
    Wake();
    m_changed.wait(lock, [this] { return m_terminalClosed; });
}

// The caller holds m_mutex. The notification releases a waiting PullCable().
void InstrumentSimulator::CloseTerminal() {
    ClosePeerTerminal(m_master, m_slave);
    m_terminalClosed = true;
    m_changed.notify_all();
}

void InstrumentSimulator::Wake() const {
    SignalWake(m_wakeFd);
}

int InstrumentSimulator::HostBaud() const {
    std::lock_guard lock(m_mutex);
    termios settings{};
    if (m_master < 0 || tcgetattr(m_master, &settings) != 0)
        return 0;
    return BaudOf(cfgetospeed(&settings));
}

size_t InstrumentSimulator::BytesWaitingForHost() const {
    std::lock_guard lock(m_mutex);
    return HostPendingInput();
}

// False as well when the terminal is closed or the host's speed is not in kBauds. While it is
// false, SendDue holds its chunks and TakeInput drops what arrives.
bool InstrumentSimulator::BaudMatches() const {
    termios settings{};
    return m_master >= 0 && tcgetattr(m_master, &settings) == 0 &&
           BaudOf(cfgetospeed(&settings)) == m_currentBaud;
}

// What the host has written and Run has not yet read; HostPendingInput() is the opposite
// direction.
size_t InstrumentSimulator::UntakenHostOutput() const {
    return ReadableBytes(m_master);
}

size_t InstrumentSimulator::HostPendingInput() const {
    return ReadableBytes(m_slave);
}

void InstrumentSimulator::Run() {
    std::unique_lock lock(m_mutex);
    while (!m_stopRequested) {
        if (m_pullRequested) {
            CloseTerminal();
            return;
        }
        const auto now = Clock::now();
        QueueIdleXon(now);
        SendDue(now);
        m_lastTurn = now;
        m_changed.notify_all();
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // Worked out before unlocking, because it reads the shared state.
        const int timeout = PollTimeoutMs(now);
        lock.unlock();
        ::poll(fds, 2, timeout);
        if (fds[1].revents & POLLIN)
            DrainWake(m_wakeFd);
        // Read and taken under the lock, so that a host that waits for its bytes to be taken
        // never sees them read but not yet judged against the baud.
        lock.lock();
        char input[4096];
        // Read only after poll reported input, since a read that blocked here would do so with the
        // mutex held. Input beyond 4096 bytes waits for the next turn, whose poll returns at once.
        ssize_t count = (fds[0].revents & POLLIN) ? ::read(m_master, input, sizeof input) : 0;
        if (count > 0)
            TakeInput(input, static_cast<size_t>(count));
    }
}

// Judged when bytes come, so that the time the host let pass decides, not the simulator's turns.
void InstrumentSimulator::AbandonStalledTransfer() {
    const auto idle = Clock::now() - m_block.lastByte;
    // A limit of 0 turns this off. With a limit of 500, a byte that comes 600 ms after the last
    // one ends the transfer and is itself taken as the start of a line.
    if (m_block.active && m_abandonTransferMs > 0 &&
        idle > std::chrono::milliseconds(m_abandonTransferMs))
        m_block = {};
}

int InstrumentSimulator::PollTimeoutMs(Clock::time_point now) const {
    // The front chunk may be waiting for its delay or for the host to read, and neither makes poll
    // return, so look again soon.
    if (!m_output.empty() && !m_stalled)
        return kBusyPollMs;
    // Nothing is due until the host writes, so sleep the full idle period.
    if (m_noXon || m_stalled || (!BaudMatches() && !m_idleXonsPileUp))
        return kIdlePollMs;
    // Rounded up so as not to wake early: 3.2 ms left gives 4. The lower bound of 1 matters when
    // the XON is overdue, as 0 would spin and a negative timeout would make poll wait without
    // limit.
    auto untilXon = std::chrono::ceil<std::chrono::milliseconds>(m_nextIdleXon - now).count();
    return static_cast<int>(std::clamp<long long>(untilXon, 1, kIdlePollMs));
}

void InstrumentSimulator::QueueIdleXon(Clock::time_point now) {
    if (m_idleXonsPileUp) {
        SendPiledUpXon(now);
        return;
    }
    if (HostPendingInput() != 0) {
        // The interval counts from the moment the host has read what came before.
        m_nextIdleXon = now + std::chrono::milliseconds(m_xonIntervalMs);
        return;
    }
    if (m_noXon || m_stalled || !m_output.empty() || now < m_nextIdleXon || !BaudMatches())
        return;
    // Queued rather than written, so that SendDue sends it in the same turn under its own checks.
    m_output.push_back({std::string(1, kXon)});
    m_nextIdleXon = now + std::chrono::milliseconds(m_xonIntervalMs);
}

// Straight to the terminal, past the baud check and the host's reading; never inside a reply.
void InstrumentSimulator::SendPiledUpXon(Clock::time_point now) {
    if (m_noXon || m_stalled || !m_output.empty() || now < m_nextIdleXon)
        return;
    [[maybe_unused]] ssize_t written = ::write(m_master, &kXon, 1);
    m_nextIdleXon = now + std::chrono::milliseconds(m_xonIntervalMs);
}

// The delay counts from the last send, not from queueing. An afterDrain chunk also waits until the
// host has read everything sent before.
bool InstrumentSimulator::ChunkDue(const Chunk& chunk, Clock::time_point now) const {
    if (now < m_lastSent + std::chrono::milliseconds(chunk.delayMs))
        return false;
    return !chunk.afterDrain || HostPendingInput() == 0;
}

void InstrumentSimulator::SendDue(Clock::time_point now) {
    if (m_stalled || !BaudMatches())
        return;
    // Strictly from the front: a chunk that is not due holds back those behind it, which keeps
    // replies in order.
    while (!m_output.empty() && ChunkDue(m_output.front(), now)) {
        Chunk& chunk = m_output.front();
        if (m_chaos && !chunk.mangled) {
            Mangle(chunk);
            // Mangle gets the chunk by reference, so it is looked at afresh: an empty one is
            // dropped, and one no longer due stays queued for a later turn.
            if (chunk.bytes.empty()) {
                m_output.pop_front();
                continue;
            }
            if (!ChunkDue(chunk, now))
                return;
        }
        ssize_t written = ::write(m_master, chunk.bytes.data(), chunk.bytes.size());
        if (written <= 0)
            return;
        m_lastSent = now;
        // After a partial write the rest goes out without its delay or drain condition, which
        // would make it wait for its own first part. newBaud and stallAfter stay on the chunk and
        // apply once its last byte is written.
        if (static_cast<size_t>(written) < chunk.bytes.size()) {
            chunk.bytes.erase(0, static_cast<size_t>(written));
            chunk.delayMs = 0;
            chunk.afterDrain = false;
            return;
        }
        // Copied because pop_front() destroys the chunk.
        const bool stall = chunk.stallAfter;
        if (chunk.newBaud > 0)
            m_currentBaud = chunk.newBaud;
        m_output.pop_front();
        if (stall) {
            m_stalled = true;
            return;
        }
    }
}

void InstrumentSimulator::TakeInput(const char* bytes, size_t count) {
    // Bytes at the wrong speed are lost, and so is the line begun before them.
    if (!BaudMatches()) {
        m_lineBuffer.clear();
        return;
    }
    AbandonStalledTransfer();
    for (size_t i = 0; i < count; ++i) {
        // Inside a block a CR is data and does not end a line.
        if (m_block.active) {
            if (TakeBlockByte(bytes[i]))
                FinishBlock();
            continue;
        }
        if (bytes[i] == kCr) {
            HandleLine(m_lineBuffer);
            m_lineBuffer.clear();
        } else if (m_lineBuffer.size() < kMaxLineLength) {
            // Past kMaxLineLength the excess is dropped, and the CR still delivers the first 4096
            // bytes as a line.
            m_lineBuffer.push_back(bytes[i]);
        }
    }
}

void InstrumentSimulator::HandleLine(const std::string& line) {
    m_lines.push_back(line);
    m_changed.notify_all();
    m_nextIdleXon = Clock::now() + std::chrono::milliseconds(m_xonIntervalMs);
    // Works once, as the prefix is then cleared. The reply is still queued below, but SendDue
    // holds it while stalled.
    if (!m_stallLinePrefix.empty() && StartsWith(line, m_stallLinePrefix.c_str())) {
        m_stalled = true;
        m_stallLinePrefix.clear();
    }
    if (!m_noXoff)
        ReplyTo(line);
}

// Handles the line as if the host had sent it, then takes the new chunks back out of the queue,
// leaving older ones. The lock keeps Run from sending them meanwhile. Effects such as the recorded
// line remain, but a baud change or stall attached to a removed chunk does not happen.
std::string InstrumentSimulator::ReplyToLine(const std::string& line) {
    std::lock_guard lock(m_mutex);
    const size_t before = m_output.size();
    HandleLine(line);
    std::string reply;
    for (size_t i = before; i < m_output.size(); ++i)
        reply += m_output[i].bytes;
    m_output.erase(m_output.begin() + static_cast<std::ptrdiff_t>(before), m_output.end());
    return reply;
}

bool InstrumentSimulator::NakDueForLine() {
    // Counts lines only while armed, and fires once: with m_nakAtLine at 3, two lines pass, the
    // third is refused and the setting returns to 0.
    if (m_nakAtLine > 0 && ++m_linesSinceNakSet == m_nakAtLine) {
        m_nakAtLine = 0;
        return true;
    }
    return m_nakAll;
}

void InstrumentSimulator::ReplyTo(const std::string& line) {
    // NakDueForLine() comes first so that the refused line is counted too.
    const bool nak = NakDueForLine() || (!m_refusedLine.empty() && line == m_refusedLine);
    const bool bootRefuses = m_profile.bootMode && StartsWith(line, "*?") &&
                             line != m_profile.nameQuery && line != kSimDemoQuery;
    if (nak || bootRefuses)
        return Reply(false);
    if (HasPasswordForm(line))
        return Reply(line == kSimShortPassword || line == kSimLongPassword);
    if (ReplyMonitor(line))
        return;
    if (ReplyFileSystem(line))
        return;
    // Must precede the general "*?" test, which would otherwise take these requests as plain
    // queries.
    if (StartsWith(line, "*?FL") || StartsWith(line, "*?CV"))
        return ReplyFileRequest(line);
    if (StartsWith(line, "*?"))
        return ReplyQuery(line);
    if (StartsWith(line, "*FL") || StartsWith(line, "*LR"))
        return StartBlockTransfer(line);
    if (StartsWith(line, "*SB")) {
        const std::optional<int> baud = KnownBaud(std::string_view(line).substr(3));
        Reply(baud.has_value());
        // Set on the reply's last chunk, so the whole reply leaves at the old speed: after
        // "*SB19200", the change to 19200 follows the final byte. Reply always queues at least one
        // chunk, so back() is valid.
        if (baud)
            m_output.back().newBaud = *baud;
        return;
    }
    ImageLineCheck image = CheckImageLine(line);
    if (image.kind == ImageLineKind::Valid) {
        m_imageRecords.push_back(image.record);
        m_imageData += image.data;
        if (image.end)
            TakeImage();
    }
    // A line that is no image record is acknowledged as well; a bad checksum alone gets a NAK
    // here.
    Reply(image.kind != ImageLineKind::BadChecksum);
}

// A whole image that carries its version is the instrument's new firmware: the version answers
// from now on, and an instrument that waited for it in BOOT mode starts normally.
void InstrumentSimulator::TakeImage() {
    const std::optional<std::string> version =
        ImageVersion(std::string_view(m_imageData).substr(m_imageStart));
    // Moved on even when no version was found, so that the next image is searched without this
    // one's data.
    m_imageStart = m_imageData.size();
    if (!version)
        return;
    m_profile.version = *version;
    if (!m_profile.bootMode)
        return;
    if (const std::optional<SimProfile> normal =
            FindSimProfile(std::to_string(m_profile.familyId))) {
        m_profile.bootMode = false;
        m_profile.name = normal->name;
    }
}

// Queues the handshake, then the answer with its closing XON, or a lone XON 5 ms later when there
// is no answer. Reply(true) normally gives 13 06, then 11 (hex). m_noXon leaves out the XON in
// both cases.
void InstrumentSimulator::Reply(bool ack, std::string answer, int answerDelayMs) {
    std::string handshake = std::string(1, kXoff) + m_junkBeforeAck + (ack ? kAck : kNak);
    m_output.push_back({std::move(handshake)});
    // The set high bit keeps a garbled byte from matching a control character: "A" (0x41) becomes
    // 0xEB. The CR stays, so the answer still ends, and the XON is added later and stays intact.
    if (m_garbledAnswers)
        for (char& byte : answer)
            if (byte != kCr)
                byte = static_cast<char>(0x80 | (byte ^ 0x2A));
    if (!answer.empty()) {
        if (!m_noXon)
            answer.push_back(kXon);
        m_output.push_back({std::move(answer), answerDelayMs});
    } else if (!m_noXon) {
        m_output.push_back({std::string(1, kXon), kReadyXonDelayMs});
    }
}

// Answers set in m_queryAnswers win over the profile's. An unknown query is still acknowledged,
// with the echo and an empty value.
void InstrumentSimulator::ReplyQuery(const std::string& query) {
    std::string value;
    if (auto it = m_queryAnswers.find(query); it != m_queryAnswers.end())
        value = it->second;
    else if (query == m_profile.nameQuery)
        value = m_profile.name;
    else if (query == kSimDemoQuery)
        value = "DEMO";
    else if (query == m_profile.versionQuery)
        value = m_profile.version;
    else if (query == m_profile.idQuery)
        value = m_profile.idWord;
    else if (query == "*?PP5700000F" || query == "*?RD00000009")
        value = HexPairs(m_profile.productNumber);
    value.append(m_oversizeBytes, 'Z');
    // The answer repeats the start of the query: "*?PP5700000F" is echoed as "*?P" for command
    // type 0, otherwise as "*?PP".
    const size_t echoLength = m_profile.commandType == 0 ? 3 : 4;
    Reply(true, query.substr(0, echoLength) + value + kCr, m_answerDelayMs);
}

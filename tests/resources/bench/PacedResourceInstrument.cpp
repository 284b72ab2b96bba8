/*
 * Plays an instrument at the far end of a serial line, using a pseudo-terminal and a thread that
 * keeps to the pace of the given baud rate. Run reads what the host wrote, and TakeInput gives
 * each byte an arrival time and passes it on as part of a command line or a data block. Answers go
 * into a queue with the earliest time they may start, and WriteDue releases them byte by byte.
 * Received files stay in memory, guarded by a mutex because FileContent reads them from outside
 * the thread. The counters tell how late the simulation ran and how long the host took to react.
 */
#include "PacedResourceInstrument.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kCr = '\r';
constexpr auto kIdleXonEvery = std::chrono::milliseconds(20);
constexpr size_t kNameWidth = 16;

// The verdict travels between XOFF and XON: 13 06 11 in hex for a good result, 13 15 11 for a
// refusal.
std::string Handshake(bool ack) {
    return {kXoff, ack ? kAck : kNak, kXon};
}

// Parsing stops at the first character that is no hex digit, and a field without digits gives 0.
// An offset beyond the end of the text makes substr throw, so callers check the line length first.
uint64_t HexField(const std::string& text, size_t offset, size_t digits) {
    return std::strtoull(text.substr(offset, digits).c_str(), nullptr, 16);
}

// The width is a minimum: 10 in four digits gives 000A, while a value that needs more digits is
// not cut.
std::string Hex(uint64_t value, int digits) {
    char text[20];
    std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

// The length field also counts the four checksum digits. For the content AB it is 2 + 4 = 6 and
// the sum is 65 + 66 = 0x83, which gives *FL00000006AB0083. Summing as unsigned char keeps bytes
// from 0x80 up from counting as negative.
std::string Frame(const std::string& content) {
    unsigned sum = 0;
    for (unsigned char c : content)
        sum += c;
    return "*FL" + Hex(content.size() + 4, 8) + content + Hex(sum & 0xFFFF, 4);
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

// A byte takes ten bit times on the line. At 115200 baud that is 86,805 ns, and a grain is 11
// bytes, so the thread wakes about once a millisecond instead of once per byte. Below 20,000 baud
// a grain is a single byte.
PacedResourceInstrument::PacedResourceInstrument(int baud)
    : m_baud(baud), m_byteTime(std::chrono::nanoseconds(10'000'000'000LL / baud)),
      m_grainBytes(std::max(1, baud / 10'000)) {
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    termios settings{};
    tcgetattr(m_master, &settings);
    // Raw mode keeps the terminal layer from echoing, translating carriage returns or swallowing
    // XON and XOFF, which are part of the protocol here.
    cfmakeraw(&settings);
    tcsetattr(m_master, TCSANOW, &settings);
    // WriteDue relies on this: with a full buffer, write must return at once instead of stopping
    // the thread.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = name;
    m_thread = std::thread([this] { Run(); });
}

// The thread has to end before the descriptors close, since it polls and reads them. It sees the
// stop flag once its current wait is over.
PacedResourceInstrument::~PacedResourceInstrument() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_slave >= 0)
        close(m_slave);
    if (m_master >= 0)
        close(m_master);
}

// Returns a copy made under the lock. If a name was received twice, the earlier content wins; an
// unknown file and an empty one both give an empty string.
std::string PacedResourceInstrument::FileContent(const std::string& code,
                                                 const std::string& name) const {
    std::lock_guard lock(m_filesMutex);
    for (const auto& [key, content] : m_files)
        if (key.first == code && key.second == name)
            return content;
    return {};
}

// Lateness is the gap between the moment a reply's last byte was due and the moment it was
// written. Idle XONs count as replies, as they pass through the same queue.
double PacedResourceInstrument::MeanLateMs() const {
    return m_replies == 0 ? 0
                          : static_cast<double>(m_lateNs) / 1e6 / static_cast<double>(m_replies);
}

double PacedResourceInstrument::MeanHostTurnMs() const {
    return m_hostTurns == 0
               ? 0
               : static_cast<double>(m_hostTurnNs) / 1e6 / static_cast<double>(m_hostTurns);
}

// Block counts and stored files are left as they are.
void PacedResourceInstrument::ResetCounters() {
    m_wireBytes = 0;
    m_lateNs = 0;
    m_replies = 0;
    m_hostTurnNs = 0;
    m_hostTurns = 0;
}

void PacedResourceInstrument::Run() {
    // Wake up on time: the default timer slack would lengthen every simulated byte.
    prctl(PR_SET_TIMERSLACK, 1UL);
    const Clock::time_point start = Clock::now();
    m_inputFree = m_outputFree = m_lastActivity = start;
    char buffer[8192];
    while (!m_stop) {
        Clock::time_point now = Clock::now();
        // A wake time already past would give a negative wait, which ppoll rejects, so it is
        // raised to zero.
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::max(NextWake(now) - now, Clock::duration::zero()));
        const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                               static_cast<long>(wait.count() % 1'000'000'000)};
        // Room to write is awaited only after a short write. Otherwise the terminal is nearly
        // always writable and ppoll would return at once, turning the loop into a busy one.
        pollfd poller{m_master, static_cast<short>(m_blocked ? POLLIN | POLLOUT : POLLIN), 0};
        const int ready = ppoll(&poller, 1, &timeout, nullptr);
        now = Clock::now();
        if (ready > 0 && (poller.revents & POLLIN)) {
            const ssize_t count = read(m_master, buffer, sizeof buffer);
            if (count > 0)
                TakeInput(buffer, static_cast<size_t>(count), now);
        }
        WriteDue(now);
        OfferIdleXon(now);
    }
}

// Each byte arrives one byte time after the previous one, never before it was written.
void PacedResourceInstrument::TakeInput(const char* bytes, size_t count, Clock::time_point readAt) {
    m_wireBytes += count;
    m_lastActivity = readAt;
    // Only the first input after the queue ran empty ends a host turn; clearing the flag keeps the
    // following reads from being counted again.
    if (m_awaitingHost) {
        m_awaitingHost = false;
        m_hostTurnNs +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(readAt - m_lastReplyAt).count();
        ++m_hostTurns;
    }
    for (size_t i = 0; i < count; ++i) {
        // With a byte time of 1 ms, three bytes read at 0 ms arrive at 1, 2 and 3 ms. A byte read
        // at 2 ms then arrives at 4 ms, as the line was still busy.
        m_inputFree = std::max(m_inputFree, readAt) + m_byteTime;
        // Tested for every byte, because one read may hold both a header line and the first block.
        // Inside a block a carriage return is plain data.
        if (m_blocksIn.remaining > 0) {
            TakeBlockByte(bytes[i], m_inputFree);
            continue;
        }
        if (bytes[i] != kCr) {
            m_line.push_back(bytes[i]);
            continue;
        }
        TakeLine(m_line, m_inputFree);
        m_line.clear();
    }
}

void PacedResourceInstrument::TakeLine(const std::string& line, Clock::time_point at) {
    if (StartsWith(line, "*FL") || StartsWith(line, "*LR")) {
        StartBlocks(line);
        // The header must be parsed first: bytes left to receive mean it was accepted. A header
        // that is too short, or has a zero length or block size, leaves none and is refused.
        Queue(Handshake(m_blocksIn.remaining > 0), at);
    } else if (StartsWith(line, "*?FI") && line.size() == 8) {
        AnswerEntry(line, at);
    } else if (StartsWith(line, "*?FL") && line.size() > 6) {
        SendFile(line, at);
    } else {
        Queue(Handshake(true), at);
    }
}

// "*FL" + length (8 hex) + block size (2 hex) + code + name; "*LR" + length + block size
// (4 hex) + instrument path.
void PacedResourceInstrument::StartBlocks(const std::string& line) {
    const bool path = StartsWith(line, "*LR");
    const size_t sizeDigits = path ? 4 : 2;
    // Eleven characters are the prefix and the length field. As an example, *FL0000000A0401x
    // announces 10 bytes in blocks of 4, with code 01 and name x.
    if (line.size() < 11 + sizeDigits + 2)
        return;
    m_blocksIn = {};
    m_blocksIn.remaining = HexField(line, 3, 8);
    m_blocksIn.blockSize = static_cast<uint32_t>(HexField(line, 11, sizeDigits));
    const std::string rest = line.substr(11 + sizeDigits);
    m_blocksIn.code = path ? "18" : rest.substr(0, 2);
    // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole path becomes the
    // name.
    m_blocksIn.name = path ? rest.substr(rest.rfind('/') + 1) : rest.substr(2);
    if (m_blocksIn.blockSize == 0)
        m_blocksIn.remaining = 0;
}

// A block is block size + 1 bytes: the data, its checksum, and filler after a short last block.
void PacedResourceInstrument::TakeBlockByte(char byte, Clock::time_point at) {
    BlockState& in = m_blocksIn;
    in.block.push_back(byte);
    if (in.block.size() < in.blockSize + 1)
        return;
    // Ten bytes in blocks of 4 carry 4, 4 and 2 data bytes, yet each block is 5 bytes long on the
    // wire.
    const size_t data = static_cast<size_t>(std::min<uint64_t>(in.remaining, in.blockSize));
    unsigned sum = 0;
    // The loop includes the checksum byte, which brings a good sum to a multiple of 256: data 01
    // 02 needs FD.
    for (size_t i = 0; i <= data; ++i)
        sum += static_cast<unsigned char>(in.block[i]);
    const bool good = (sum & 0xFF) == 0;
    ++m_blocks;
    // After a bad block neither the data nor the remaining count changes, so the next block is
    // taken as a repeat of it.
    if (!good) {
        ++m_badBlocks;
    } else {
        in.data.append(in.block, 0, data);
        in.remaining -= data;
    }
    in.block.clear();
    Queue(Handshake(good), at);
    if (in.remaining > 0)
        return;
    std::lock_guard lock(m_filesMutex);
    m_files.push_back({{in.code, in.name}, std::move(in.data)});
    in = {};
}

void PacedResourceInstrument::AnswerEntry(const std::string& line, Clock::time_point at) {
    const std::string code = line.substr(4, 2);
    size_t index = HexField(line, 6, 2);
    std::string answer;
    {
        std::lock_guard lock(m_filesMutex);
        for (const auto& [key, content] : m_files) {
            // The index counts only files with this code, because the decrement is skipped for
            // others. Index 1 passes over the first match and stops at the second; an index past
            // the last match leaves the answer empty and is refused.
            if (key.first != code || index-- != 0)
                continue;
            std::string name = key.second;
            name.resize(std::max(name.size(), kNameWidth), ' ');
            answer = "*FI" + code + Hex(content.size(), 8) + name + kCr + kXon;
            break;
        }
    }
    Queue(answer.empty() ? Handshake(false) : std::string{kXoff, kAck} + answer, at);
}

void PacedResourceInstrument::SendFile(const std::string& line, Clock::time_point at) {
    const std::string content = FileContent(line.substr(4, 2), line.substr(6));
    if (content.empty()) {
        Queue(Handshake(false), at);
        return;
    }
    Queue(std::string{kXoff, kAck} + Frame(content), at);
}

void PacedResourceInstrument::Queue(std::string bytes, Clock::time_point notBefore) {
    Outgoing outgoing;
    outgoing.bytes = std::move(bytes);
    outgoing.notBefore = notBefore;
    m_out.push_back(std::move(outgoing));
}

// Writes every byte whose time has come. A host that does not read holds the instrument back:
// the clock restarts when there is room again, so no byte ever leaves faster than the line.
void PacedResourceInstrument::WriteDue(Clock::time_point now) {
    while (!m_out.empty()) {
        Outgoing& front = m_out.front();
        // Scheduled once, when the reply reaches the front: it starts after both its cause has
        // arrived and the previous reply has left.
        if (!front.scheduled) {
            front.scheduled = true;
            front.nextDue = std::max(front.notBefore, m_outputFree) + m_byteTime;
        }
        if (now < front.nextDue)
            return;
        // With a byte time of 1 ms and the next byte due at 10 ms, a call at 12.5 ms finds 2 + 1 =
        // 3 bytes due.
        const size_t due =
            std::min<size_t>(front.bytes.size() - front.sent,
                             static_cast<size_t>((now - front.nextDue) / m_byteTime) + 1);
        const ssize_t written = write(m_master, front.bytes.data() + front.sent, due);
        const size_t count = written > 0 ? static_cast<size_t>(written) : 0;
        front.sent += count;
        m_wireBytes += count;
        m_lastActivity = now;
        front.nextDue += count * m_byteTime;
        m_blocked = count < due;
        if (m_blocked) {
            front.nextDue = now + m_byteTime;
            return;
        }
        // The ideal end of the last byte sent, not the current time, so late wake-ups do not add
        // up across replies.
        m_outputFree = front.nextDue - m_byteTime;
        if (front.sent < front.bytes.size())
            return;
        m_lateNs +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_outputFree).count();
        ++m_replies;
        m_out.pop_front();
        m_awaitingHost = m_out.empty();
        m_lastReplyAt = now;
    }
}

// The next grain of the byte under way, or the next idle XON offer.
PacedResourceInstrument::Clock::time_point
PacedResourceInstrument::NextWake(Clock::time_point now) {
    if (m_out.empty())
        return std::max(now, m_lastActivity + kIdleXonEvery);
    if (m_blocked)
        return now + kIdleXonEvery; // woken by room to write
    const Outgoing& front = m_out.front();
    if (!front.scheduled)
        return std::max(front.notBefore, m_outputFree) + m_byteTime;
    // Waits for the last byte of the grain, so that the whole grain is due at once; near the end
    // of a reply the grain shrinks to what is left.
    const size_t grain = std::min(m_grainBytes, front.bytes.size() - front.sent);
    return front.nextDue + (grain - 1) * m_byteTime;
}

void PacedResourceInstrument::OfferIdleXon(Clock::time_point now) {
    if (!m_out.empty() || now - m_lastActivity < kIdleXonEvery || m_blocksIn.remaining > 0 ||
        !m_line.empty())
        return;
    int pending = 0;
    // The slave side tells how many bytes the host has not read yet. An XON is added only when
    // there are none, so they do not pile up while the host is away.
    if (ioctl(m_slave, FIONREAD, &pending) == 0 && pending == 0)
        Queue(std::string(1, kXon), now);
    // Updated even when no XON was queued, which puts the next attempt a full interval later.
    m_lastActivity = now;
}

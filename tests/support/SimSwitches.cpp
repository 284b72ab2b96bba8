// The simulator's profile, fault switches and records: each is read by its thread under the lock.
#include "support/InstrumentSimulator.h"

#include "support/EventBound.h"

#include <termios.h>

#include <algorithm>
#include <functional>
#include <thread>

SimProfile InstrumentSimulator::Profile() const {
    std::lock_guard lock(m_mutex);
    return m_profile;
}

void InstrumentSimulator::SetProfile(SimProfile profile) {
    std::lock_guard lock(m_mutex);
    m_profile = std::move(profile);
    // The baud in use follows the new profile at once. It is read from m_profile because the
    // parameter has been moved from.
    m_currentBaud = m_profile.baud;
}

void InstrumentSimulator::SetQueryAnswer(const std::string& query, std::string value) {
    std::lock_guard lock(m_mutex);
    // Such an answer also takes the line away from ReplyFileSystem and replaces the computed value
    // in ReplyMonitor.
    m_queryAnswers[query] = std::move(value);
}

void InstrumentSimulator::AddInstrumentFile(const std::string& folderCode, const std::string& name,
                                            std::string content) {
    std::lock_guard lock(m_mutex);
    m_files[{folderCode, name}] = std::move(content);
}

void InstrumentSimulator::SetXonIntervalMs(int milliseconds) {
    std::lock_guard lock(m_mutex);
    // At least 1 ms, so that a zero or negative interval can't make idle XONs due without pause.
    m_xonIntervalMs = std::max(1, milliseconds);
    // The next idle XON is due now, not at a time worked out from the old interval.
    m_nextIdleXon = Clock::now();
    Wake();
}

void InstrumentSimulator::SetAbandonTransferAfterMs(int milliseconds) {
    std::lock_guard lock(m_mutex);
    m_abandonTransferMs = std::max(0, milliseconds);
}

void InstrumentSimulator::SetIdleXonsPileUp(bool on) {
    std::lock_guard lock(m_mutex);
    m_idleXonsPileUp = on;
    Wake();
}

void InstrumentSimulator::SetNoXon(bool on) {
    std::lock_guard lock(m_mutex);
    // ReplyFileSystem relies on this flag too: it tells whether the ACK of "*RA" is the last chunk
    // queued or the one before an XON.
    m_noXon = on;
}

void InstrumentSimulator::SetNoXonBetweenExchanges() {
    std::lock_guard lock(m_mutex);
    // The flag is set before the flush and under the same lock. tcflush then discards all that was
    // received on m_slave and not yet read, which drops XONs from earlier exchanges, but any other
    // unread bytes as well.
    m_noXon = true;
    ::tcflush(m_slave, TCIFLUSH);
}

void InstrumentSimulator::SetNoXoff(bool on) {
    std::lock_guard lock(m_mutex);
    m_noXoff = on;
}

void InstrumentSimulator::SetNak(bool on) {
    std::lock_guard lock(m_mutex);
    m_nakAll = on;
}

void InstrumentSimulator::SetNakAtLine(int line) {
    std::lock_guard lock(m_mutex);
    m_nakAtLine = line;
    // Counting starts over, so the line number is relative to this call and not to the start of
    // the session.
    m_linesSinceNakSet = 0;
}

void InstrumentSimulator::SetRefusedLine(std::string line) {
    std::lock_guard lock(m_mutex);
    m_refusedLine = std::move(line);
}

void InstrumentSimulator::SetNakAtBlock(int block) {
    std::lock_guard lock(m_mutex);
    m_nakAtBlock = block;
    // As with lines, blocks are counted from this call on.
    m_blocksSinceNakSet = 0;
}

void InstrumentSimulator::SetJunkBeforeAck(std::string junk) {
    std::lock_guard lock(m_mutex);
    m_junkBeforeAck = std::move(junk);
}

void InstrumentSimulator::SetAnswerDelayMs(int milliseconds) {
    std::lock_guard lock(m_mutex);
    m_answerDelayMs = std::max(0, milliseconds);
}

void InstrumentSimulator::SetOversizeAnswer(size_t extraBytes) {
    std::lock_guard lock(m_mutex);
    // ReplyMonitor adds this many 'Z' characters to each query answer; 0 leaves the answers as
    // they are.
    m_oversizeBytes = extraBytes;
}

void InstrumentSimulator::SetGarbledAnswers(bool on) {
    std::lock_guard lock(m_mutex);
    m_garbledAnswers = on;
}

void InstrumentSimulator::SetFrameSplit(std::vector<size_t> cuts, int gapMs) {
    std::lock_guard lock(m_mutex);
    m_splitCuts = std::move(cuts);
    // Negative gaps count as none.
    m_splitGapMs = std::max(0, gapMs);
}

void InstrumentSimulator::SetLoneXonRun(int count, size_t afterFrameBytes, int gapMs) {
    std::lock_guard lock(m_mutex);
    m_loneXonCount = std::max(0, count);
    m_loneXonAfter = afterFrameBytes;
    m_loneXonGapMs = std::max(0, gapMs);
}

void InstrumentSimulator::SetStalled(bool on) {
    std::lock_guard lock(m_mutex);
    m_stalled = on;
    Wake();
}

void InstrumentSimulator::SetStallAtLine(std::string prefix) {
    std::lock_guard lock(m_mutex);
    m_stallLinePrefix = std::move(prefix);
}

void InstrumentSimulator::SetStallFrameAfter(size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_stallFrameAfter = bytes;
}

std::vector<std::string> InstrumentSimulator::ReceivedLines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool InstrumentSimulator::WaitForLines(size_t count, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    // The condition is tested before any waiting, so lines that came earlier count and the call
    // returns at once. The mutex is released while waiting, which lets new lines be recorded.
    // False means the time ran out.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_lines.size() >= count; });
}

bool InstrumentSimulator::WaitForLine(const std::string& line, size_t occurrence,
                                      int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // Counts all equal lines recorded since the last ClearRecords, not since this call: to
        // wait for a second "*EM5", pass 2. An occurrence of 0 is met at once.
        return static_cast<size_t>(std::count(m_lines.begin(), m_lines.end(), line)) >= occurrence;
    });
}

bool InstrumentSimulator::WaitForBlocks(int blocks, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // Looks at the latest file alone; when a new one begins, the blocks of the one before no
        // longer count.
        return !m_receivedFiles.empty() && m_receivedFiles.back().blocks >= blocks;
    });
}

// The terminal's queues signal nothing when they change: they are polled.
bool InstrumentSimulator::WaitForBytesWaiting(size_t count, int timeoutMs) const {
    return AwaitCondition([&] { return BytesWaitingForHost() >= count; }, timeoutMs);
}

bool InstrumentSimulator::WaitUntilHostOutputTaken(int timeoutMs) const {
    return AwaitCondition(
        [this] {
            // Locked anew for each test and released in between, so that polling doesn't hold up
            // the simulator's thread.
            std::lock_guard lock(m_mutex);
            return UntakenHostOutput() == 0;
        },
        timeoutMs);
}

bool InstrumentSimulator::WaitForStall(int timeoutMs) const {
    return AwaitCondition(
        [this] {
            std::lock_guard lock(m_mutex);
            // Both parts are tested under one lock: the stall has to be on and the host's pending
            // input used up, so a stall by itself is not enough.
            return m_stalled && HostPendingInput() == 0;
        },
        timeoutMs);
}

bool InstrumentSimulator::WaitForTurnAfter(std::chrono::milliseconds delay, int timeoutMs) const {
    // Fixed before the wait for the lock. The timeout should be longer than the delay: with a
    // delay of 200 ms and a timeout of 100 ms, the moment asked for lies beyond the end of the
    // wait.
    const Clock::time_point from = Clock::now() + delay;
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_lastTurn >= from; });
}

std::vector<std::string> InstrumentSimulator::ImageRecords() const {
    std::lock_guard lock(m_mutex);
    return m_imageRecords;
}

std::string InstrumentSimulator::ImageData() const {
    std::lock_guard lock(m_mutex);
    return m_imageData;
}

std::vector<SimReceivedFile> InstrumentSimulator::ReceivedFiles() const {
    std::lock_guard lock(m_mutex);
    // A copy made under the lock, so the caller can go through it while further files arrive.
    return m_receivedFiles;
}

void InstrumentSimulator::ClearRecords() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
    m_imageRecords.clear();
    m_imageData.clear();
    // Has to go back to 0 together with the image data, which is empty from here on.
    m_imageStart = 0;
    m_receivedFiles.clear();
    // A block begun before the call is forgotten too. Fault switches, monitor state and stored
    // files stay as they are, while WaitForLines and WaitForBlocks count from nothing again.
    m_block = {};
}

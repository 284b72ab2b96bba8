#include "link/FileReceive.h"

#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "core/Numbers.h"
#include "core/ReplaceFile.h"
#include "link/EquipmentCommands.h"
#include "link/Handshake.h"
#include "link/LinkIo.h"
#include "link/LinkSession.h"
#include "link/LinkTiming.h"
#include "link/LinkWaits.h"
#include "link/Serial.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>

namespace {

constexpr size_t kHeaderBytes = 11;
constexpr size_t kTrailerBytes = 4;
constexpr uint32_t kBlockBytes = 10240;

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// A receive ends by its deadline even when bytes keep trickling in (one now and then resets no
// stall): four stall times, so that the stall rule always speaks first, and four times the
// declared frame at the slowest rate the program opens the link at (9600 baud, ten bits a byte),
// scaled with the timing table.
constexpr int64_t kDeadlineStalls = 4;
constexpr int64_t kSlowestBytesPerSecond = 960;
constexpr int64_t kDeadlineMargin = 4;

int64_t ReceiveDeadlineMs(uint64_t frameBytes) {
    const LinkTiming timing = CurrentLinkTiming();
    const int64_t transferMs = static_cast<int64_t>(frameBytes) * 1000 * kDeadlineMargin /
                               kSlowestBytesPerSecond * timing.scalePercent / 100;
    return kDeadlineStalls * timing.receiveStallMs + transferMs;
}

} // namespace

FrameHeader ParseFrameHeader(std::string_view frameStart) {
    const std::string_view untilZero = frameStart.substr(0, frameStart.find('\0'));
    const std::string_view text = TrimWhitespace(untilZero);
    if (text.size() < kHeaderBytes) {
        const bool complete =
            untilZero.size() < frameStart.size() || frameStart.size() > kBlockBytes;
        return {complete ? FrameHeaderState::Invalid : FrameHeaderState::NeedMore, 0, 0};
    }
    const std::string_view digits = text.substr(3, 8);
    if (!IsHexText(digits)) {
        return {FrameHeaderState::Invalid, 0, 0};
    }
    const uint64_t length = HexLeading(digits);
    const uint64_t contentOffset =
        static_cast<uint64_t>(text.data() - untilZero.data()) + kHeaderBytes;
    if (length < kTrailerBytes || contentOffset + length > kMaxReceiveFrameBytes) {
        return {FrameHeaderState::Invalid, 0, 0};
    }
    return {FrameHeaderState::Valid, contentOffset, contentOffset + length};
}

FileFrameWording PageFrameWording() {
    FileFrameWording words;
    words.success = "Success";
    words.error = "Error";
    words.noXon = "ErrXON";
    words.noXoff = "ErrXOFF";
    words.nak = "ErrNAK";
    words.shortLineWithPath = false;
    return words;
}

FileFrameWording EquipmentToPcFrameWording() {
    FileFrameWording words = PageFrameWording();
    words.logCommandWrite = true;
    words.sizeLine = "File size in the equipment  : ";
    words.loneXonLine = "XON received while receiving file from equipment. Possibly bytes lost.";
    words.loneXonLimitLine = "XON received more than 25 times while receiving file from "
                             "equipment. Possibly bytes lost.";
    words.shortLine = "Error while receiving data from the equipemnt : ";
    words.wholeLine = "Exact bytes read from the equipment";
    words.storingLine = "File is creating in the local system.";
    return words;
}

std::string RefusalLine(const std::string& refusal) {
    return refusal.empty() ? std::string() : "\n" + refusal;
}

CFileReceive::CFileReceive(FileFrameRequest request)
    : m_request(std::move(request)), m_wording(m_request.wording) {}

void CFileReceive::Log(const std::string& line) const {
    if (!line.empty()) {
        LogLinkLine(line);
    }
}

// The caller stopped the transfer, or the job that runs it is being stopped.
bool CFileReceive::Stopped() const {
    return (m_request.keepRunning != nullptr && !*m_request.keepRunning) ||
           CurrentJobStopRequested();
}

std::string CFileReceive::Run() {
    switch (Collect()) {
    case Collected::Stopped:
        return m_wording.stopped;
    case Collected::Short:
        Log(m_wording.shortLine +
            (m_wording.shortLineWithPath ? m_request.targetPath : std::string()));
        return m_wording.error;
    case Collected::Whole:
        break;
    }
    switch (CheckFrameEnd()) {
    case FrameEnd::Stopped:
        return m_wording.stopped;
    case FrameEnd::Overrun:
        LogLinkLine("Data received from the equipment beyond the declared file length : " +
                    m_request.targetPath);
        return m_wording.error;
    case FrameEnd::Clean:
        break;
    }
    Log(m_wording.wholeLine);
    if (!ContentReads()) {
        return m_wording.error;
    }
    Log(m_wording.beforeStoreLine);
    if (!StoreContent()) {
        LogLinkLine("File not created properly in local system : " + m_request.targetPath);
        return m_wording.error;
    }
    return m_wording.success;
}

CFileReceive::Collected CFileReceive::Collect() {
    m_start = std::chrono::steady_clock::now();
    while (true) {
        if (!TakeHeader()) {
            return Collected::Short;
        }
        if (FrameComplete()) {
            return Collected::Whole;
        }
        if (RemainingMs() <= 0) {
            LogLinkLine("The file from the equipment did not arrive within its time limit : " +
                        m_request.targetPath);
            return Collected::Short;
        }
        const auto readStart = std::chrono::steady_clock::now();
        bool stopped = false;
        bool timedOut = false;
        const std::string block = ReadBlock(stopped, timedOut);
        if (stopped) {
            return Collected::Stopped;
        }
        // A read cut short by the deadline is no sign of a pulled cable.
        if (block.empty() && RemainingMs() <= 0) {
            continue;
        }
        if (Judge(block, timedOut, MillisecondsSince(readStart)) == ReadVerdict::EndLoop) {
            return Collected::Short;
        }
        Append(block);
    }
}

bool CFileReceive::FrameComplete() const {
    return m_header.state == FrameHeaderState::Valid && m_frame.size() >= m_header.totalBytes;
}

// Reads the header once its bytes are there; false when it is invalid. The frame ends where the
// caller's length says, else where the header's does. Bytes that came beyond its end are kept
// apart.
bool CFileReceive::TakeHeader() {
    if (m_header.state == FrameHeaderState::Valid || m_frame.empty()) {
        return true;
    }
    m_header = ParseFrameHeader(m_frame);
    if (m_header.state == FrameHeaderState::Invalid) {
        LogLinkLine("Invalid file header received from the equipment");
        return false;
    }
    if (m_header.state == FrameHeaderState::NeedMore) {
        return true;
    }
    if (!m_wording.sizeLine.empty()) {
        const size_t sizeAt = m_header.contentOffset - kHeaderBytes + 3;
        LogLinkLine(m_wording.sizeLine + m_frame.substr(sizeAt, 8));
    }
    if (!LengthWithinLimit()) {
        m_header.state = FrameHeaderState::Invalid;
        return false;
    }
    if (m_request.knownLength) {
        m_header.totalBytes = m_header.contentOffset + *m_request.knownLength;
    }
    if (m_frame.size() > m_header.totalBytes) {
        m_afterFrame = m_frame.substr(m_header.totalBytes);
        m_frame.resize(m_header.totalBytes);
    }
    m_frame.reserve(m_header.totalBytes);
    ReportProgress();
    return true;
}

// The frame's L, the caller's or else the header's, is within the receive's limit.
bool CFileReceive::LengthWithinLimit() const {
    const uint64_t length =
        m_request.knownLength.value_or(m_header.totalBytes - m_header.contentOffset);
    const uint64_t limit = m_request.knownLength ? kMaxReceiveFrameBytes - m_header.contentOffset
                                                 : m_request.lengthLimit;
    if (length >= kTrailerBytes && length <= limit) {
        return true;
    }
    LogLinkLine("File length announced by the equipment exceeds the receive buffer : " +
                std::to_string(length));
    return false;
}

void CFileReceive::ReportProgress() const {
    if (m_request.progress && m_header.state == FrameHeaderState::Valid) {
        m_request.progress(m_frame.size(), m_header.totalBytes);
    }
}

void CFileReceive::Append(const std::string& block) {
    if (block.size() == 1 && block[0] == kXon) {
        ++m_storedLoneXons;
    }
    const size_t room = m_header.state == FrameHeaderState::Valid
                            ? m_header.totalBytes - m_frame.size()
                            : block.size();
    m_frame.append(block, 0, std::min(room, block.size()));
    if (block.size() > room) {
        m_afterFrame.append(block, room);
    }
    ReportProgress();
}

// Until the receive's deadline: the declared frame once its header is known, before that the
// most bytes a header may take.
int64_t CFileReceive::RemainingMs() const {
    const uint64_t frameBytes =
        m_header.state == FrameHeaderState::Valid ? m_header.totalBytes : kBlockBytes;
    return ReceiveDeadlineMs(frameBytes) - MillisecondsSince(m_start);
}

// One read of up to a block under the ACK time-out (cut at the receive's deadline), made in
// slices so that a stop request is seen within the table's stop-check interval. timedOut: the
// read waited its whole time-out.
std::string CFileReceive::ReadBlock(bool& stopped, bool& timedOut) {
    const auto start = std::chrono::steady_clock::now();
    const int64_t waitMs = std::min<int64_t>(AckTimeoutInForceMs(), RemainingMs());
    const int sliceMs = std::max(1, CurrentLinkTiming().stopCheckMs);
    std::string block(kBlockBytes, '\0');
    uint32_t count = 0;
    int32_t result = SerialResult::Timeout;
    // A read cut by the job's stop (995) goes round once more to end as stopped.
    while (count == 0 &&
           (result == SerialResult::Timeout || result == SerialResult::OperationAborted)) {
        if (Stopped()) {
            stopped = true;
            return std::string();
        }
        const int64_t remainingMs = waitMs - MillisecondsSince(start);
        if (remainingMs <= 0) {
            timedOut = true;
            break;
        }
        const auto slice = static_cast<uint32_t>(std::min<int64_t>(sliceMs, remainingMs));
        result = g_SerialPort.Read(block.data(), kBlockBytes, &count, slice);
        if (result == SerialResult::InvalidFunction) {
            result = g_SerialPort.Read(block.data(), kBlockBytes, &count);
        }
    }
    block.resize(count);
    return block;
}

CFileReceive::ReadVerdict CFileReceive::Judge(const std::string& block, bool timedOut,
                                              int64_t elapsedMs) {
    if (block.empty()) {
        if (!g_SerialPort.IsOpen()) {
            return ReadVerdict::EndLoop;
        }
        if (!timedOut) {
            return Reconnect() ? ReadVerdict::Append : ReadVerdict::EndLoop;
        }
        m_silentMs += elapsedMs;
        if (m_silentMs < CurrentLinkTiming().receiveStallMs) {
            return ReadVerdict::Append;
        }
        m_silentMs = 0;
        return ++m_silences >= 2 ? ReadVerdict::EndLoop : ReadVerdict::Append;
    }
    m_silentMs = 0;
    return block.size() == 1 ? JudgeLoneByte(block[0]) : ReadVerdict::Append;
}

// Only a lone byte other than XON resets the count of lone XON bytes; longer reads leave it.
CFileReceive::ReadVerdict CFileReceive::JudgeLoneByte(char byte) {
    if (byte != kXon) {
        m_loneXons = 0;
        return ReadVerdict::Append;
    }
    Log(m_wording.loneXonLine);
    if (++m_loneXons >= CurrentLinkTiming().loneXonLimit) {
        Log(m_wording.loneXonLimitLine);
        return ReadVerdict::EndLoop;
    }
    return ReadVerdict::Append;
}

// A read that came back empty at once: the cable may be out. Reopens the port when it is still
// there; false ends the receive.
bool CFileReceive::Reconnect() {
    LinkSession::Instance().Close();
    const std::string port = g_pEquipmentInfo->Identity().port;
    if (CSerial::ProbePort(port) != PortProbe::Available) {
        LogLinkLine("Equipment cable disconnected while receiving file from the equipment.");
        return false;
    }
    LogLinkLine("Opening port after checking the port.");
    ReopenSerialPort();
    if (!g_SerialPort.IsOpen()) {
        LogLinkLine("The port could not be opened again : " + port);
        return false;
    }
    g_SerialPort.SetReadTimeoutMode(4);
    return true;
}

// Only XON may follow the frame. Noise inside the frame pushes its own last bytes past the end,
// right behind it: when no byte came after the end yet, the first ones to come decide. When lone
// XON bytes were stored, the whole tail time is watched: had they been idle XONs, the frame's own
// last bytes come there.
CFileReceive::FrameEnd CFileReceive::CheckFrameEnd() {
    std::string after = m_afterFrame;
    const bool wholeTail = m_storedLoneXons > 0;
    if (wholeTail || after.empty()) {
        bool stopped = false;
        after += ReadTail(wholeTail, stopped);
        if (stopped) {
            return FrameEnd::Stopped;
        }
    }
    return after.find_first_not_of(kXon) == std::string::npos ? FrameEnd::Clean : FrameEnd::Overrun;
}

// What comes within the table's tail time (or until the first bytes when not the whole tail), in
// slices that look at the stop request; ends early at the first byte that is not XON, and when the
// port fails.
std::string CFileReceive::ReadTail(bool wholeTail, bool& stopped) {
    const auto start = std::chrono::steady_clock::now();
    const LinkTiming timing = CurrentLinkTiming();
    const int sliceMs = std::max(1, timing.stopCheckMs);
    std::string tail;
    std::string block(kBlockBytes, '\0');
    while (tail.find_first_not_of(kXon) == std::string::npos && (wholeTail || tail.empty())) {
        if (Stopped()) {
            stopped = true;
            return tail;
        }
        const int64_t remainingMs = timing.receiveTailMs - MillisecondsSince(start);
        if (remainingMs <= 0) {
            break;
        }
        uint32_t count = 0;
        const int32_t result =
            g_SerialPort.Read(block.data(), kBlockBytes, &count,
                              static_cast<uint32_t>(std::min<int64_t>(sliceMs, remainingMs)));
        tail.append(block, 0, count);
        if (result != SerialResult::Success && result != SerialResult::Timeout &&
            result != SerialResult::OperationAborted) {
            break;
        }
    }
    return tail;
}

bool CFileReceive::ContentReads() const {
    if (!m_request.contentCheck) {
        return true;
    }
    const std::string problem = m_request.contentCheck(Content());
    if (!problem.empty()) {
        LogLinkLine("The file from the equipment does not read, nothing stored : " + problem +
                    " : " + m_request.targetPath);
    }
    if (!problem.empty() && m_request.refusal != nullptr) {
        const std::string& path = m_request.targetPath;
        *m_request.refusal = VisibleText(path.substr(path.rfind('/') + 1)) + " : " + problem;
    }
    return problem.empty();
}

std::string_view CFileReceive::Content() const {
    const size_t contentBytes = m_header.totalBytes - m_header.contentOffset - kTrailerBytes;
    return std::string_view(m_frame).substr(m_header.contentOffset, contentBytes);
}

// The content goes to a temporary file beside the target, which takes the target's name only once
// it is whole.
bool CFileReceive::StoreContent() const {
    PendingFile file(m_request.targetPath);
    if (!file.Write(Content())) {
        return false;
    }
    Log(m_wording.storingLine);
    return static_cast<bool>(file.Commit());
}

namespace {

bool StopNow(const FileFrameRequest& request) {
    return CurrentJobStopRequested() || (request.keepRunning != nullptr && !*request.keepRunning);
}

// XON, the command, XOFF and ACK; the failure's word, or nothing when acknowledged.
std::optional<std::string> RequestFrame(const FileFrameRequest& request) {
    const FileFrameWording& words = request.wording;
    const HandshakeFailures failures{words.noXon, words.noXoff, words.nak, words.nak,
                                     AckStepLine::NakReceived};
    if (!AwaitXon(5, request.keepRunning)) {
        return FailureResult(HandshakeOutcome::NoXon, failures, request.command);
    }
    const std::string wireLine = WireBytes(request.command) + kCr;
    if (words.logCommandWrite) {
        LogLinkLine("Command writing in serial port : " + request.command + kCr);
    }
    const HandshakeSteps steps{.xon = XonStep::None, .keepWaiting = request.keepRunning};
    return FailureResult(RunHandshake(wireLine, steps), failures, request.command);
}

// The receive once the request went out: the instrument may be sending from here on.
std::string ReceiveRequested(const FileFrameRequest& request) {
    const FileFrameWording& words = request.wording;
    if (StopNow(request)) {
        return words.stopped;
    }
    PauseMs(CurrentLinkTiming().receiveAckPauseMs);
    if (words.commandResultAfterAck) {
        LogCommandResult(request.command, "Success");
    }
    if (StopNow(request)) {
        return words.stopped;
    }
    if (words.setUpQueues) {
        SetupGlobalPortQueues(kBlockBytes);
    }
    std::string result = CFileReceive(request).Run();
    if (result == words.success && !words.commandResultAfterAck) {
        LogCommandResult(request.command, "Success");
    }
    return result;
}

} // namespace

std::string ReceiveFileFrame(const FileFrameRequest& request) {
    const FileFrameWording& words = request.wording;
    const ScopedExtraStop stop(request.stop);
    if (!words.startLine.empty()) {
        LogLinkLine(words.startLine + request.command);
    }
    if (HasControlCharacter(request.command)) {
        LogLinkLine("Command refused for a file from the equipment : " + request.command);
        return words.error;
    }
    // A refused request sends nothing; one cut by the stop may have been taken.
    if (const auto failure = RequestFrame(request); failure && !StopNow(request)) {
        return *failure;
    }
    std::string result = ReceiveRequested(request);
    if (result != words.success) {
        LinkSession::Instance().MarkLineMaySend();
    }
    return result;
}

std::string CEquipmentCommands::ReceiveFile(const std::string& fileName,
                                            const std::string& folderCode,
                                            const std::string& type) {
    const std::string targetPath = g_strUserFolder + "/GetResource/" + fileName;
    if (!IsPlainFileName(fileName)) {
        LogLinkLine("File name refused for a file from the equipment : " + fileName);
        return "ReceiveError";
    }
    // A control character would end the command early and start another one on the wire.
    if (HasControlCharacter(folderCode)) {
        LogLinkLine("Folder code refused for a file from the equipment : " + folderCode);
        return "ReceiveError";
    }
    const std::string request =
        (TrimmedText(type) == "T" ? "*?CV" : "*?FL") + folderCode + fileName;
    if (!PauseMs(CurrentLinkTiming().receiveStartPauseMs)) {
        return std::string();
    }
    return ReceiveFileFrame(
        {.command = request, .targetPath = targetPath, .keepRunning = &g_bTransferRunning});
}

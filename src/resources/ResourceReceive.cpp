// The frame receive of the receive road. It collects the frame under its own rules: the length
// comes from the size the instrument reported (plans and text receives take the frame's), a
// silent instrument ends it after twice the stall time whether or not the port was reopened
// meanwhile, and a stop writes nothing.
#include "resources/EquipmentToPcJob.h"

#include "core/AppFlags.h"
#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/JobStop.h"
#include "core/ReplaceFile.h"
#include "link/EquipmentCommands.h"
#include "link/FileReceive.h"
#include "link/LinkIo.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"
#include "resources/ResourceLink.h"
#include "resources/ResourceStore.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {

constexpr size_t kHeaderBytes = 11;
constexpr size_t kTrailerBytes = 4;
constexpr uint32_t kReadBytes = 1048576;
constexpr int kLoneXonLimit = 25;

using Clock = std::chrono::steady_clock;

bool Stopped() {
    return !g_bTransferRunning || CurrentJobStopRequested();
}

int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class FrameCollector {
public:
    FrameCollector(IResourceView& view, bool lengthFromHeader, int64_t expectedSize,
                   int64_t lengthLimit)
        : m_view(view), m_lengthFromHeader(lengthFromHeader), m_expectedSize(expectedSize),
          m_lengthLimit(lengthLimit) {}

    // "Success" with the content, "Error" or "Abort".
    std::string Collect(std::string& content);

private:
    enum class Step { More, Done, Fail };

    std::string ReadSliced(bool& stopped, int64_t& elapsedMs);
    Step TakeHeader();
    Step Judge(const std::string& block, int64_t elapsedMs);
    bool Reconnect();

    IResourceView& m_view;
    bool m_lengthFromHeader;
    int64_t m_expectedSize;
    int64_t m_lengthLimit;
    std::string m_frame;
    size_t m_needed = 0; // frame bytes in all, once the header is read
    size_t m_contentOffset = 0;
    int64_t m_silentMs = 0;
    int m_stalls = 0;
    int m_loneXons = 0;
};

std::string FrameCollector::Collect(std::string& content) {
    while (m_needed == 0 || m_frame.size() < m_needed) {
        if (m_needed == 0 && m_frame.size() >= kHeaderBytes) {
            const Step header = TakeHeader();
            if (header == Step::Fail)
                return "Error";
            if (m_frame.size() >= m_needed)
                break;
        }
        if (Stopped())
            return "Abort";
        bool stopped = false;
        int64_t elapsedMs = 0;
        const std::string block = ReadSliced(stopped, elapsedMs);
        if (stopped)
            return "Abort";
        if (Judge(block, elapsedMs) == Step::Fail)
            break;
        const size_t room = m_needed == 0 ? block.size() : m_needed - m_frame.size();
        m_frame.append(block, 0, std::min(room, block.size()));
        m_view.SetProgress(static_cast<int>(std::min<size_t>(m_frame.size(), INT32_MAX)));
    }
    if (m_needed == 0 || m_frame.size() < m_needed) {
        WriteLog("Error while receiving data from the equipemnt : ");
        return "Error";
    }
    WriteLog("Exact bytes read from the equipment");
    content = m_frame.substr(m_contentOffset, m_needed - m_contentOffset - kTrailerBytes);
    return "Success";
}

FrameCollector::Step FrameCollector::TakeHeader() {
    const size_t start = m_frame.find_first_not_of(" \t\r\n\v\f");
    const std::string shown =
        start == std::string::npos ? std::string() : m_frame.substr(start + 3, 8);
    WriteLog("File size in the equipment  : " + shown);
    const FrameHeader header = ParseFrameHeader(m_frame);
    if (header.state == FrameHeaderState::NeedMore)
        return Step::More;
    if (header.state == FrameHeaderState::Invalid) {
        WriteLog("Invalid file header received from the equipment");
        return Step::Fail;
    }
    const auto headerLength = static_cast<int64_t>(header.totalBytes - header.contentOffset);
    const int64_t length = m_lengthFromHeader ? headerLength : m_expectedSize;
    if (length > m_lengthLimit || length < static_cast<int64_t>(kTrailerBytes)) {
        WriteLog("File length announced by the equipment exceeds the receive buffer : " +
                 std::to_string(headerLength));
        return Step::Fail;
    }
    m_view.SetProgressRange(static_cast<int>(std::min<int64_t>(length + 100, INT32_MAX)));
    m_contentOffset = header.contentOffset;
    m_needed = header.contentOffset + static_cast<size_t>(length);
    if (m_frame.size() > m_needed)
        m_frame.resize(m_needed);
    return Step::More;
}

// One read of up to 1 MiB under the ACK time-out, in slices that look at the stop request.
std::string FrameCollector::ReadSliced(bool& stopped, int64_t& elapsedMs) {
    const auto start = Clock::now();
    const int64_t waitMs = g_nAckTimeoutMs.load();
    const int sliceMs = std::max(1, CurrentLinkTiming().stopCheckMs);
    std::string block(kReadBytes, '\0');
    uint32_t count = 0;
    while (count == 0 && g_SerialPort.IsOpen()) {
        if (Stopped()) {
            stopped = true;
            return {};
        }
        const int64_t remainingMs = waitMs - MillisecondsSince(start);
        if (remainingMs <= 0)
            break;
        int32_t result =
            g_SerialPort.Read(block.data(), kReadBytes, &count,
                              static_cast<uint32_t>(std::min<int64_t>(sliceMs, remainingMs)));
        if (result == SerialResult::InvalidFunction)
            result = g_SerialPort.Read(block.data(), kReadBytes, &count);
        if (result != SerialResult::Success && result != SerialResult::Timeout &&
            result != SerialResult::OperationAborted)
            break;
    }
    elapsedMs = MillisecondsSince(start);
    block.resize(count);
    return block;
}

FrameCollector::Step FrameCollector::Judge(const std::string& block, int64_t elapsedMs) {
    const int stallMs = CurrentLinkTiming().receiveStallMs;
    if (block.empty()) {
        if (!g_SerialPort.IsOpen())
            return Step::Fail;
        m_silentMs += elapsedMs;
        if (m_silentMs >= 2LL * stallMs)
            return Step::Fail;
        if (elapsedMs < stallMs)
            return Reconnect() ? Step::More : Step::Fail;
        return ++m_stalls >= 2 ? Step::Fail : Step::More;
    }
    if (block.size() == 1 && block[0] == kXon) {
        WriteLog("XON received while receiving file from equipment. Possibly bytes lost.");
        if (++m_loneXons > kLoneXonLimit) {
            WriteLog("XON received more than 25 times while receiving file from equipment. "
                     "Possibly bytes lost.");
            return Step::Fail;
        }
    } else if (block.size() == 1) {
        m_loneXons = 0;
    }
    return Step::More;
}

bool FrameCollector::Reconnect() {
    ResClosePort();
    if (CSerial::ProbePort(g_pEquipmentInfo->Identity().port) != PortProbe::Available) {
        WriteLog("Equipment cable disconnected while receiving file from the equipment.");
        return false;
    }
    WriteLog("Opening port after checking the port.");
    ResOpenPort();
    if (!g_SerialPort.IsOpen())
        return false;
    g_SerialPort.SetReadTimeoutMode(4);
    return true;
}

} // namespace

std::string ResReceiveFile(IResourceView& view, int64_t expectedSize, const std::string& command,
                           const std::string& model, const std::string& tag,
                           const std::string& kind) {
    const std::string name = command.size() > 6 ? command.substr(6) : std::string();
    WriteLog("File name to be stored in equipment is : " + name);
    PauseMs(CurrentLinkTiming().receiveStartPauseMs);
    CEquipmentCommands commands;
    if (ResWaitForXonAbortable(5) != "XON") {
        commands.LogXonNotReceived(command);
        return "ErrXON";
    }
    WriteLog("Command writing in serial port : " + command);
    WriteWire(WireBytes(command) + kCr);
    if (ResWaitForXoffAbortable() != "XOFF") {
        commands.LogXoffNotReceived(command);
        return "ErrXOFF";
    }
    if (ResWaitForAck() != "ACK") {
        commands.LogNakReceived(command);
        return "ErrNAK";
    }
    PauseMs(CurrentLinkTiming().receiveAckPauseMs);
    LogCommandResult(command, "Success");
    if (Stopped())
        return "Abort";
    const bool plan = EqualsNoCase(kind, "Sat") || EqualsNoCase(kind, "Ter");
    const bool text = !plan && command.find("CV") != std::string::npos;
    const int64_t limit =
        plan ? kPlanBufferBytes : static_cast<int64_t>(kMaxReceiveFrameBytes - kHeaderBytes);
    FrameCollector collector(view, plan || text, expectedSize, limit);
    std::string content;
    const std::string result = collector.Collect(content);
    if (result != "Success")
        return result;
    const std::string root = StoreRoot();
    WriteLog("Path is : " + root);
    const std::string path = ReceivedFilePath(root, model, kind, tag, command);
    PendingFile file(path);
    if (!file.Write(content) || !file.Commit()) {
        WriteLog("File not created properly in local system : " + path);
        return "Error";
    }
    WriteLog("File is creating in the local system.");
    return "Success";
}

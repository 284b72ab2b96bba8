#include "link/FileReceive.h"

#include "core/AppFlags.h"
#include "core/EquipmentInfo.h"
#include "core/FileNames.h"
#include "core/Folders.h"
#include "core/JobStop.h"
#include "core/Numbers.h"
#include "link/EquipmentCommands.h"
#include "link/Handshake.h"
#include "link/LinkIo.h"
#include "link/LinkSession.h"
#include "link/LinkTiming.h"
#include "link/Serial.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr size_t kHeaderBytes = 11;
constexpr size_t kTrailerBytes = 4;
constexpr uint32_t kBlockBytes = 10240;

// The user stopped the transfer, or the job that runs it is being stopped.
bool ReceiveStopped() {
    return !g_bTransferRunning || CurrentJobStopRequested();
}

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

} // namespace

FrameHeader ParseFrameHeader(std::string_view frameStart) {
    const size_t zero = frameStart.find('\0');
    const std::string_view text = TrimWhitespace(frameStart.substr(0, zero));
    if (text.size() < kHeaderBytes) {
        const bool complete = zero != std::string_view::npos || frameStart.size() > kBlockBytes;
        return {complete ? FrameHeaderState::Invalid : FrameHeaderState::NeedMore, 0};
    }
    const std::string_view digits = text.substr(3, 8);
    if (!IsHexText(digits)) {
        return {FrameHeaderState::Invalid, 0};
    }
    const uint64_t length = HexLeading(digits);
    if (length < kTrailerBytes || length + kHeaderBytes > kMaxReceiveFrameBytes) {
        return {FrameHeaderState::Invalid, 0};
    }
    return {FrameHeaderState::Valid, length + kHeaderBytes};
}

CFileReceive::CFileReceive(std::string targetPath) : m_targetPath(std::move(targetPath)) {}

std::string CFileReceive::Run() {
    while (m_totalBytes == 0 || m_frame.size() < m_totalBytes) {
        if (m_totalBytes == 0 && !m_frame.empty()) {
            const FrameHeader header = ParseFrameHeader(m_frame);
            if (header.state == FrameHeaderState::Invalid) {
                LogLinkLine("Invalid file header received from the equipment");
                break;
            }
            if (header.state == FrameHeaderState::Valid) {
                m_totalBytes = header.totalBytes;
                m_frame.reserve(m_totalBytes);
                m_frame.resize(std::min<size_t>(m_frame.size(), m_totalBytes));
                continue;
            }
        }
        bool stopped = false;
        int64_t elapsedMs = 0;
        const std::string block = ReadBlock(stopped, elapsedMs);
        if (stopped) {
            return std::string();
        }
        const ReadVerdict verdict = Judge(block, elapsedMs);
        if (verdict == ReadVerdict::EndLoop) {
            break;
        }
        const size_t room = m_totalBytes == 0 ? block.size() : m_totalBytes - m_frame.size();
        m_frame.append(block, 0, std::min(room, block.size()));
    }
    if (m_totalBytes == 0 || m_frame.size() < m_totalBytes) {
        LogLinkLine("Error while receiving data from the equipment : " + m_targetPath);
        return "ReceiveError";
    }
    if (!StoreContent()) {
        LogLinkLine("File not created properly in local system : " + m_targetPath);
        return "ReceiveError";
    }
    return "SUCCESS";
}

// One read of up to a block under the ACK time-out, made in slices so that a stop request is
// seen within the table's stop-check interval.
std::string CFileReceive::ReadBlock(bool& stopped, int64_t& elapsedMs) {
    const auto start = std::chrono::steady_clock::now();
    const int64_t waitMs = AckTimeoutInForceMs();
    const int sliceMs = std::max(1, CurrentLinkTiming().stopCheckMs);
    std::string block(kBlockBytes, '\0');
    uint32_t count = 0;
    int32_t result = SerialResult::Timeout;
    // A read cut by the job's stop (995) goes round once more to end as stopped.
    while (count == 0 &&
           (result == SerialResult::Timeout || result == SerialResult::OperationAborted)) {
        if (ReceiveStopped()) {
            stopped = true;
            return std::string();
        }
        const int64_t remainingMs = waitMs - MillisecondsSince(start);
        if (remainingMs <= 0) {
            break;
        }
        const auto slice = static_cast<uint32_t>(std::min<int64_t>(sliceMs, remainingMs));
        result = g_SerialPort.Read(block.data(), kBlockBytes, &count, slice);
        if (result == SerialResult::InvalidFunction) {
            result = g_SerialPort.Read(block.data(), kBlockBytes, &count);
        }
    }
    elapsedMs = MillisecondsSince(start);
    block.resize(count);
    return block;
}

CFileReceive::ReadVerdict CFileReceive::Judge(const std::string& block, int64_t elapsedMs) {
    if (block.empty()) {
        if (!g_SerialPort.IsOpen()) {
            return ReadVerdict::EndLoop;
        }
        // A read that used up the whole stall time counts as a stall, not as a dead port.
        if (elapsedMs < CurrentLinkTiming().receiveStallMs) {
            return Reconnect() ? ReadVerdict::Append : ReadVerdict::EndLoop;
        }
        return ++m_stalls >= 2 ? ReadVerdict::EndLoop : ReadVerdict::Append;
    }
    if (block.size() == 1) {
        m_loneXons = block[0] == kXon ? m_loneXons + 1 : 0;
        if (m_loneXons >= CurrentLinkTiming().loneXonLimit) {
            return ReadVerdict::EndLoop;
        }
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

bool CFileReceive::StoreContent() const {
    std::FILE* file = std::fopen(m_targetPath.c_str(), "wb");
    if (!file) {
        return false;
    }
    const size_t contentBytes = m_totalBytes - kHeaderBytes - kTrailerBytes;
    const bool written =
        std::fwrite(m_frame.data() + kHeaderBytes, 1, contentBytes, file) == contentBytes;
    return std::fclose(file) == 0 && written;
}

std::string CEquipmentCommands::ReceiveFile(const std::string& fileName,
                                            const std::string& folderCode,
                                            const std::string& type) {
    const std::string targetPath = g_strUserFolder + "/GetResource/" + fileName;
    if (!IsPlainFileName(fileName)) {
        LogLinkLine("File name refused for a file from the equipment : " + fileName);
        return "ReceiveError";
    }
    const std::string request =
        (TrimmedText(type) == "T" ? "*?CV" : "*?FL") + folderCode + fileName;
    if (!PauseMs(CurrentLinkTiming().receiveStartPauseMs)) {
        return std::string();
    }
    const HandshakeFailures failures{"PROTXON", "PROTXFF", "NAK", "NAK", AckStepLine::NakReceived};
    const auto failure =
        HandshakeFailure(WireBytes(request) + kCr, request, {.xonCount = 5}, failures);
    if (CurrentJobStopRequested()) {
        return std::string();
    }
    if (failure) {
        return *failure;
    }
    PauseMs(CurrentLinkTiming().receiveAckPauseMs);
    LogCommandResult(request, "Success");
    if (ReceiveStopped()) {
        return std::string();
    }
    SetupGlobalPortQueues(kBlockBytes);
    return CFileReceive(targetPath).Run();
}

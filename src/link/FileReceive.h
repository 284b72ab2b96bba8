#pragma once
// The receive of one file frame from the instrument, shared by CEquipmentCommands::ReceiveFile,
// the plan receive and the datalogger receive; each caller gives its own words and log lines.
//
// Frame: 3 characters, L as 8 hexadecimal digits, L - 4 bytes of content, 4 trailing bytes.
#include "link/EquipmentCommands.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

enum class FrameHeaderState { NeedMore, Invalid, Valid };

struct FrameHeader {
    FrameHeaderState state = FrameHeaderState::NeedMore;
    uint64_t contentOffset = 0; // where the content starts, when valid
    uint64_t totalBytes = 0;    // where the frame ends (contentOffset + L), when valid
};

// Reads L from the first bytes of a frame: the text up to the first zero byte, trimmed, holds L
// at characters 3 to 10. White space before the frame is no part of it, so the content starts 11
// bytes after the first byte that is not white space. Invalid: not 8 hexadecimal digits, L below
// 4, or a frame above the 64 MiB limit.
FrameHeader ParseFrameHeader(std::string_view frameStart);

// What one caller of the frame returns and logs. The defaults are those of ReceiveFile; a caller
// that speaks its own words (the plan and datalogger pages) sets them all. An empty line is not
// written.
struct FileFrameWording {
    // Results.
    std::string success = "SUCCESS";
    std::string error = "ReceiveError";
    std::string noXon = "PROTXON";
    std::string noXoff = "PROTXFF";
    std::string nak = "NAK"; // also for any other answer than ACK
    std::string stopped;     // the stop request ended the receive

    // Log lines, in the order the frame writes them.
    std::string startLine;        // followed by the command, before the XON wait
    bool logCommandWrite = false; // "Command writing in serial port : " + command + CR
    std::string sizeLine;         // followed by the eight size characters
    std::string loneXonLine;      // each read of one lone XON
    std::string loneXonLimitLine; // the lone XON that ends the receive
    std::string shortLine = "Error while receiving data from the equipment : ";
    bool shortLineWithPath = true; // the target path follows the short line
    std::string wholeLine;         // all bytes are in
    std::string beforeStoreLine;   // then, before the file is opened
    std::string storingLine;       // the file is opened for writing

    // "Result for the command ... : Success" after the ACK; else once the file is stored.
    bool commandResultAfterAck = true;
    // The port queues are set to the receive block before reading.
    bool setUpQueues = true;
};

// The result words of the Advanced-utilities pages ("Success", "Error", "ErrXON", "ErrXOFF",
// "ErrNAK"), with no path after the short line. Each page adds its own log lines.
FileFrameWording PageFrameWording();
// The page words with the lines that the plan folders and the resource window's receive write:
// the command, the size, lone XON bytes, a short frame, a whole one and the file being made.
FileFrameWording EquipmentToPcFrameWording();

// Why the program's own reader would refuse a received file's content; empty when it takes it.
using FrameContentCheck = std::function<std::string(std::string_view content)>;

// The line a failure box adds for a file its reader refused (FileFrameRequest::refusal): a line
// break and the refusal; nothing when there is none.
std::string RefusalLine(const std::string& refusal);

// One receive of a file frame: the request (without CR) and where its content goes.
struct FileFrameRequest {
    std::string command;
    std::string targetPath;
    FileFrameWording wording = {};
    // Stops the receive besides the stop of the job on this thread.
    std::stop_token stop = {};
    // When given, clearing it stops the receive too.
    const std::atomic<bool>* keepRunning = nullptr;
    // The frame's L when the caller knows it (a listed size plus 4): the header's own L is then
    // only checked and logged. Otherwise the header's L, which may be at most lengthLimit.
    std::optional<uint64_t> knownLength = {};
    uint64_t lengthLimit = kMaxReceiveFrameBytes;
    // Called with the bytes of the frame so far and its whole size, once its header is read.
    std::function<void(uint64_t received, uint64_t frameBytes)> progress = {};
    // When given, a content it refuses fails the receive, stored nowhere: the frame carries no
    // checksum, so reading the content is the one test of what came.
    FrameContentCheck contentCheck = {};
    // When given, takes the file's name and the reason when contentCheck refuses the content, for
    // the failure box.
    std::string* refusal = nullptr;
};

// The whole frame on the open link: XON (at most 6 reads), the command, XOFF, ACK, the receive
// pause, then CFileReceive. A command with a control character is never written (error word).
// The caller checks that the target's name came from a plain file name. A receive that ends
// early once its request went out (stopped, failed, refused, timed out) may leave the instrument
// sending the rest of its file: the link session then has the next command wait for a quiet line.
std::string ReceiveFileFrame(const FileFrameRequest& request);

// Runs the receive after the request was acknowledged: collects the frame under the silence,
// lone-XON, unplug and stop rules and an overall deadline from the declared length (so that a
// byte now and then cannot keep it alive), and stores its content. Results and lines as the
// wording says.
//
// Only the instrument's XON may follow the frame's end: any other byte there shows that the frame
// is not what its length says (noise inside it pushed its own bytes past the end), and the
// receive fails. When nothing came after the end in the frame's last read, the receive waits up to
// a moment (the table's receiveTailMs) for the first bytes that do. A lone XON read may be content
// (a binary file holds any byte) and is stored as such; when lone XON bytes were stored, the
// receive watches that whole moment for bytes that would show them to have been idle XONs. The file
// is written under a temporary name and renamed when whole, so a failed receive leaves no part of
// it under its own name.
//
// Silence: an empty read that waited its whole time-out adds to the silence; 15 s of it (the
// table's receiveStallMs) is one silence, and the second silence of a receive ends it. Only an
// empty read that returned early (a failing port) closes and reopens the port.
class CFileReceive {
public:
    explicit CFileReceive(FileFrameRequest request);
    std::string Run();

private:
    enum class ReadVerdict { Append, EndLoop };
    enum class Collected { Whole, Short, Stopped };
    enum class FrameEnd { Clean, Overrun, Stopped };

    Collected Collect();
    bool Stopped() const;
    int64_t RemainingMs() const;
    bool FrameComplete() const;
    bool TakeHeader();
    bool LengthWithinLimit() const;
    void ReportProgress() const;
    void Append(const std::string& block);
    std::string ReadBlock(bool& stopped, bool& timedOut);
    ReadVerdict Judge(const std::string& block, bool timedOut, int64_t elapsedMs);
    ReadVerdict JudgeLoneByte(char byte);
    bool Reconnect();
    FrameEnd CheckFrameEnd();
    bool ContentReads() const; // logs the reader's refusal
    std::string_view Content() const;
    std::string ReadTail(bool wholeTail, bool& stopped);
    bool StoreContent() const;
    void Log(const std::string& line) const;

    FileFrameRequest m_request;
    const FileFrameWording& m_wording;
    std::chrono::steady_clock::time_point m_start;
    std::string m_frame;
    std::string m_afterFrame; // bytes read beyond the declared end
    FrameHeader m_header;
    int m_loneXons = 0;       // lone XON reads in a row
    int m_storedLoneXons = 0; // lone XON reads stored in the frame
    int64_t m_silentMs = 0;   // silence since the last bytes, toward the next silence
    int m_silences = 0;
};

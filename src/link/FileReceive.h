#pragma once
// The receive of one file frame from the instrument (CEquipmentCommands::ReceiveFile).
//
// Frame: 3 characters, L as 8 hexadecimal digits, L - 4 bytes of content, 4 trailing bytes.
#include <chrono>
#include <cstdint>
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

// Runs the receive after the request was acknowledged: collects the frame under the stall,
// lone-XON, unplug and stop rules and an overall deadline from the declared length (so that a
// byte now and then cannot keep it alive), and stores its content. Results as ReceiveFile.
//
// A lone XON read may be content (a binary file holds any byte) and is stored as such. Only the
// instrument's XON may follow the frame's declared end, though: any other byte there shows that
// stored XON bytes were idle XONs and the frame's own bytes were pushed past its end, and the
// receive ends in "ReceiveError". The file is written under a temporary name and renamed when
// whole, so a failed receive leaves no part of it under its own name.
class CFileReceive {
public:
    explicit CFileReceive(std::string targetPath);
    std::string Run();

private:
    enum class ReadVerdict { Append, EndLoop };
    enum class Collected { Whole, Short, Stopped };
    enum class FrameEnd { Clean, Overrun, Stopped };

    Collected Collect();
    int64_t RemainingMs() const;
    bool FrameComplete() const;
    bool TakeHeader();
    void Append(const std::string& block);
    std::string ReadBlock(bool& stopped, int64_t& elapsedMs);
    ReadVerdict Judge(const std::string& block, int64_t elapsedMs);
    bool Reconnect();
    FrameEnd CheckFrameEnd();
    std::string ReadTail(bool& stopped);
    bool StoreContent() const;

    std::string m_targetPath;
    std::chrono::steady_clock::time_point m_start;
    std::string m_frame;
    std::string m_afterFrame; // bytes read beyond the declared end
    FrameHeader m_header;
    int m_loneXons = 0;       // lone XON reads in a row
    int m_storedLoneXons = 0; // lone XON reads stored in the frame
    int m_stalls = 0;
};

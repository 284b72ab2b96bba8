#pragma once
// The receive of one file frame from the instrument (CEquipmentCommands::ReceiveFile).
//
// Frame: 3 characters, L as 8 hexadecimal digits, L - 4 bytes of content, 4 trailing bytes.
#include <cstdint>
#include <string>
#include <string_view>

enum class FrameHeaderState { NeedMore, Invalid, Valid };

struct FrameHeader {
    FrameHeaderState state = FrameHeaderState::NeedMore;
    uint64_t totalBytes = 0; // L + 11 when valid
};

// Reads L from the first bytes of a frame: the text up to the first zero byte, trimmed, holds L
// at characters 3 to 10. Invalid: not 8 hexadecimal digits, L below 4, or a frame above the
// 64 MiB limit.
FrameHeader ParseFrameHeader(std::string_view frameStart);

// A file name from outside that may become a local path: one plain name.

// Runs the receive after the request was acknowledged: collects the frame under the stall,
// lone-XON, unplug and stop rules and stores its content. Results as ReceiveFile.
class CFileReceive {
public:
    explicit CFileReceive(std::string targetPath);
    std::string Run();

private:
    enum class ReadVerdict { Append, EndLoop, Stop };

    std::string ReadBlock(bool& stopped, int64_t& elapsedMs);
    ReadVerdict Judge(const std::string& block, int64_t elapsedMs);
    bool Reconnect();
    bool StoreContent() const;

    std::string m_targetPath;
    std::string m_frame;
    uint64_t m_totalBytes = 0; // 0 until the header has been read
    int m_loneXons = 0;
    int m_stalls = 0;
};

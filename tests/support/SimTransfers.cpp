// What the simulated instrument sends and takes beyond command lines: file frames for
// "*?FL"/"*?CV" requests, and the checksummed blocks of "*FL"/"*LR" resource sends.
#include "support/InstrumentSimulator.h"

#include "support/SimImageRecords.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// File replies open with XOFF and ACK, while XON is also the filler byte that QueueFrame can put
// between pieces of a frame.
constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;
constexpr char kAck = 0x06;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool IsHexText(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Lays out header, eight hex digits of length, content and four hex digits of byte sum. The length
// counts the four trailer digits too: "*FL" with content "AB" gives "*FL00000006AB0083", since
// 0x41 + 0x42 is 0x83.
std::string FileFrame(const std::string& header, const std::string& content) {
    unsigned sum = 0;
    // Read as unsigned so that bytes from 0x80 up add 128 to 255, not a negative value.
    for (unsigned char c : content)
        sum += c;
    char length[9];
    char trailer[5];
    std::snprintf(length, sizeof length, "%08X", static_cast<unsigned>(content.size() + 4));
    std::snprintf(trailer, sizeof trailer, "%04X", sum & 0xFFFF);
    return header + length + content + trailer;
}

} // namespace

// Expects four characters of request, two of folder code, then the name, which may be empty. The
// line must have at least four characters, or substr throws.
void InstrumentSimulator::ReplyFileRequest(const std::string& line) {
    const std::string folder = line.substr(4, 2);
    const std::string name = line.size() > 6 ? line.substr(6) : std::string();
    auto it = m_files.find({folder, name});
    if (it == m_files.end())
        return Reply(false);
    // Queued as a chunk of its own, so the cut positions in QueueFrame count from the first byte
    // of the frame.
    m_output.push_back({std::string(1, kXoff) + m_junkBeforeAck + kAck});
    // The extra bytes join the content before framing, so length and checksum both cover them.
    std::string frame = FileFrame(StartsWith(line, "*?CV") ? "*CV" : "*FL",
                                  it->second + std::string(m_frameExtraBytes, 'X'));
    // Overwrites only the eight length digits behind the three-character header; content and
    // checksum stay as computed. A whole replacement frame, set below, wins over this.
    if (!m_frameLengthText.empty())
        frame.replace(3, 8, m_frameLengthText);
    if (!m_frameText.empty())
        frame = m_frameText;
    QueueFrame(std::move(frame));
}

// Breaks the frame at the configured offsets and queues the pieces in order. The chunk in next
// collects the delay for the piece still to come, so each cut decides how the following piece
// starts.
void InstrumentSimulator::QueueFrame(std::string frame) {
    enum class Cut { Split, LoneXons, Stall };
    std::vector<std::pair<size_t, Cut>> cuts;
    // An offset at either end would split off an empty piece, so it is dropped. Lone XONs may sit
    // at offset 0 and then precede the whole frame.
    for (const size_t at : m_splitCuts)
        if (at > 0 && at < frame.size())
            cuts.emplace_back(at, Cut::Split);
    if (m_loneXonCount > 0 && m_loneXonAfter < frame.size())
        cuts.emplace_back(m_loneXonAfter, Cut::LoneXons);
    if (m_stallFrameAfter > 0 && m_stallFrameAfter < frame.size())
        cuts.emplace_back(m_stallFrameAfter, Cut::Stall);
    // Stable, so cuts at one offset keep the order split, XONs, stall. With 10 bytes, a split and
    // two XONs at 4, the queue gets bytes 0 to 3, XON, XON, bytes 4 to 9, and the XON gap replaces
    // the split gap.
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    size_t position = 0;
    Chunk next{{}, m_answerDelayMs};
    for (const auto& [at, cut] : cuts) {
        if (at > position) {
            next.bytes = frame.substr(position, at - position);
            m_output.push_back(next);
            next = {};
            position = at;
        }
        // The stall belongs to the chunk already queued, which may be the last lone XON at the
        // same offset.
        if (cut == Cut::Stall && !m_output.empty())
            m_output.back().stallAfter = true;
        if (cut == Cut::LoneXons)
            for (int i = 0; i < m_loneXonCount; ++i)
                m_output.push_back({std::string(1, kXon), m_loneXonGapMs, true});
        if (cut == Cut::Split)
            next = {{}, m_splitGapMs, true};
        if (cut == Cut::LoneXons)
            next = {{}, m_loneXonGapMs, true};
    }
    next.bytes = frame.substr(position);
    m_output.push_back(next);
}

// Reads a three-character header, eight hex digits of length, the block size (two digits, four for
// "*LR"), a two-character folder code and the name. "*FL0000012C80" starts a send of 300 bytes in
// blocks of 128.
void InstrumentSimulator::StartBlockTransfer(const std::string& line) {
    const bool boot = StartsWith(line, "*LR");
    const size_t sizeDigits = boot ? 4 : 2;
    const std::string length = line.substr(3, 8);
    const std::string blockSize = line.size() > 11 ? line.substr(11, sizeDigits) : std::string();
    const size_t folderAt = 11 + sizeDigits;
    // Checked before std::stoul, which throws on text without digits. The size test also refuses a
    // line cut off inside the block size or folder code.
    if (!IsHexText(length) || length.size() != 8 || !IsHexText(blockSize) ||
        line.size() < folderAt + 2)
        return Reply(false);
    SimReceivedFile file;
    file.header = line.substr(0, 3);
    file.declaredLength = static_cast<uint32_t>(std::stoul(length, nullptr, 16));
    file.blockSize = static_cast<uint32_t>(std::stoul(blockSize, nullptr, 16));
    file.folderCode = line.substr(folderAt, 2);
    file.name = line.substr(folderAt + 2);
    file.complete = file.declaredLength == 0;
    // With blocks of no data the remaining count would never fall, so the send is refused before
    // anything is recorded.
    if (file.blockSize == 0)
        return Reply(false);
    m_receivedFiles.push_back(file);
    if (file.complete)
        StoreSentFile(file); // an empty file is whole with its header
    m_block = {};
    m_block.active = !file.complete;
    m_block.file = file;
    m_block.remaining = file.declaredLength;
    m_block.lastByte = Clock::now();
    Reply(true);
}

// Returns true once the buffer holds a full block and its checksum byte, the 129th byte for blocks
// of 128. FinishBlock relies on that fill, and on its clearing the buffer for the next block.
bool InstrumentSimulator::TakeBlockByte(char byte) {
    m_block.buffer.push_back(byte);
    m_block.lastByte = Clock::now();
    return m_block.buffer.size() == m_block.file.blockSize + 1;
}

void InstrumentSimulator::FinishBlock() {
    // The last block may carry less data: 300 bytes in blocks of 128 leave 44. The checksum is
    // then read at index 44, right behind the data, and the 84 bytes after it are ignored.
    const uint32_t dataBytes = std::min(m_block.remaining, m_block.file.blockSize);
    const std::string_view buffer(m_block.buffer);
    const bool checksumOk =
        BlockChecksum(buffer.substr(0, dataBytes)) == static_cast<uint8_t>(buffer[dataBytes]);
    // Counts blocks only while a refusal is set, and refuses once: the setting is cleared when its
    // block comes.
    const bool nakDue = m_nakAtBlock > 0 && ++m_blocksSinceNakSet == m_nakAtBlock;
    if (nakDue)
        m_nakAtBlock = 0;
    const bool accepted = checksumOk && !nakDue && !m_nakAll;
    // A refused block changes neither data nor remaining count, so the same block can be sent
    // again.
    if (accepted) {
        m_block.file.data.append(buffer.substr(0, dataBytes));
        ++m_block.file.blocks;
        m_block.remaining -= dataBytes;
        m_block.file.complete = m_block.remaining == 0;
        m_block.active = !m_block.file.complete;
        if (!m_receivedFiles.empty())
            m_receivedFiles.back() = m_block.file;
        if (m_block.file.complete)
            StoreSentFile(m_block.file);
    }
    m_block.buffer.clear();
    m_changed.notify_all();
    if (!m_noXoff)
        Reply(accepted);
}

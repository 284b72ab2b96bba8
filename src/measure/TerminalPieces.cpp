/*
 * Bytes gather in m_piece across calls until a line end, a DC1 or the size limit completes the
 * piece. The free functions then work on single pieces without any state, one for display and one
 * for counting what was received.
 */
#include "measure/TerminalPieces.h"

#include "core/TextCodec.h"

#include <algorithm>
#include <utility>

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kXon = 0x11;

std::string_view SignOf(char byte) {
    switch (byte) {
    case '\0':
        return kNulSign;
    case 0x06:
        return kAckSign;
    case kXon:
        return kXonSign;
    case 0x13:
        return kXoffSign;
    case 0x15:
        return kNakSign;
    default:
        return {};
    }
}

} // namespace

std::vector<std::string> TerminalPieceSplitter::Feed(std::string_view bytes) {
    std::vector<std::string> done;
    for (char byte : bytes)
        Take(byte, done);
    return done;
}

void TerminalPieceSplitter::Take(char byte, std::vector<std::string>& done) {
    // Both line ends are stored alike, so a received CR LF completes two pieces: "OK\r\n" gives
    // "OK\r\n" and then "\r\n".
    m_piece.push_back(byte == kLf ? kCr : byte);
    if (byte == kCr || byte == kLf) {
        // With 1023 bytes held, the CR makes 1024 and the LF is left out.
        if (m_piece.size() < kMaxPieceBytes)
            m_piece.push_back(kLf);
        End(done);
        return;
    }
    if (byte == kXon || m_piece.size() == kMaxPieceBytes)
        End(done);
}

std::string TerminalPieceSplitter::TakeUnfinished() {
    return std::exchange(m_piece, {});
}

void TerminalPieceSplitter::End(std::vector<std::string>& done) {
    done.push_back(std::move(m_piece));
    // A moved-from string has no guaranteed content, so it is cleared before the next byte is
    // added.
    m_piece.clear();
}

// The control bytes are ASCII, so in UTF-8 they stand alone and can be replaced after the
// conversion. Plain ASCII, what most lines are, needs no conversion.
std::string TerminalDisplayText(std::string_view piece) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would pass
    // as ASCII.
    const bool ascii = std::all_of(piece.begin(), piece.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string converted = ascii ? std::string(piece) : Cp1252ToUtf8(piece);
    std::string text;
    text.reserve(converted.size() + 8);
    for (char c : converted) {
        const std::string_view sign = SignOf(c);
        if (sign.empty())
            text.push_back(c);
        else
            text += sign;
    }
    return text;
}

size_t TerminalPieceWireBytes(std::string_view piece) {
    return piece.ends_with("\r\n") ? piece.size() - 1 : piece.size();
}

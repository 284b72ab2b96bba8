#pragma once
// The terminal's view of the bytes that come in: cut into pieces as the page shows them, and each
// piece turned into display text with its control bytes made visible.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Cuts the incoming bytes into pieces. A CR or LF ends a piece and is kept as CR LF (the LF only
// when it still fits); a DC1 is kept and ends the piece; a piece ends when it holds
// kMaxPieceBytes. Bytes of a piece that has not ended yet wait for the next call, or for
// TakeUnfinished when the line has gone quiet.
class TerminalPieceSplitter {
public:
    static constexpr size_t kMaxPieceBytes = 1024;

    // The pieces that the bytes complete, in order.
    std::vector<std::string> Feed(std::string_view bytes);
    // The piece under way as it stands (empty when none), which then counts as ended.
    std::string TakeUnfinished();
    // Forgets the piece under way.
    void Reset() { m_piece.clear(); }

private:
    void Take(char byte, std::vector<std::string>& done);
    void End(std::vector<std::string>& done);

    std::string m_piece;
};

// Visible signs of the control bytes that the instrument protocol uses.
inline constexpr std::string_view kAckSign = "\u2660";  // ACK 0x06
inline constexpr std::string_view kXonSign = "\u25C0";  // DC1 0x11
inline constexpr std::string_view kXoffSign = "\u203C"; // DC3 0x13
inline constexpr std::string_view kNakSign = "\u00A7";  // NAK 0x15
// A NUL byte would end the text; it is shown as the symbol for null instead.
inline constexpr std::string_view kNulSign = "\u2400";

// A piece of wire bytes (Windows-1252) as UTF-8 display text, with the signs above.
std::string TerminalDisplayText(std::string_view piece);

// The received bytes a piece stands for: the splitter adds an LF after each CR or LF it stores.
size_t TerminalPieceWireBytes(std::string_view piece);

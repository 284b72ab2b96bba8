#pragma once
// The terminal's line settings and command lines, as its lists and its command field give them.
#include "core/TextIds.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The entries of the setting lists, in list order, and the entry each list starts at.
inline constexpr std::array<std::string_view, 4> kTerminalBaudRates = {"9600", "19200", "115200",
                                                                       "230400"};
inline constexpr int kTerminalDefaultBaud = 2;
inline constexpr std::array<std::string_view, 4> kTerminalDataBits = {"5", "6", "7", "8"};
inline constexpr int kTerminalDefaultDataBits = 3;
inline constexpr std::array<std::string_view, 3> kTerminalStopBits = {"1", "1.5", "2"};
inline constexpr int kTerminalDefaultStopBits = 0;
// The parities in the order of the device parity codes (none, odd, even, mark, space).
inline constexpr std::array<TextId, 5> kTerminalParities = {TextId::ParityNone, TextId::ParityOdd,
                                                            TextId::ParityEven, TextId::ParityMark,
                                                            TextId::ParitySpace};
inline constexpr int kTerminalDefaultParity = 0;

// What the lists show when Start reads them.
struct TerminalLineChoice {
    std::string baud;
    std::string dataBits;
    std::string stopBits;
    int parityPosition = 0;
};

// The arguments of CSerial::Configure.
struct TerminalLineSettings {
    int baudRate = 0;
    int byteSize = 0;
    int parity = 0;
    int stopBits = 0; // 0 one, 1 one and a half, 2 two
    bool operator==(const TerminalLineSettings&) const = default;
};

TerminalLineSettings TerminalLineSettingsFor(const TerminalLineChoice& choice);
// termios has no one and a half stop bits, so such a choice cannot be served.
bool IsUnsupportedStopBits(std::string_view stopBits);

// The longest command the field takes: with its CR and a terminating zero the line fits the
// instrument's 256-byte buffer.
inline constexpr int kMaxTerminalCommandChars = 254;

// The typed command without the white space at its ends (UTF-8).
std::string TrimmedTerminalCommand(std::string_view typed);
// The bytes Go sends: the trimmed command in Windows-1252 (at most kMaxTerminalCommandChars
// bytes), then CR.
std::string TerminalCommandBytes(std::string_view typed);

// The output is emptied before a piece that would take it past this many characters.
inline constexpr size_t kTerminalOutputLimit = 32767;
bool TerminalOutputMustEmpty(size_t shownChars, size_t pieceChars);

// What the output does next with the pieces waiting for it (their lengths, in order): append
// the first `pieces` of them, after emptying itself when emptyFirst. Pieces after those wait: the
// output empties only once what it has just been given could be seen.
struct TerminalOutputStep {
    bool emptyFirst = false;
    size_t pieces = 0;
    bool operator==(const TerminalOutputStep&) const = default;
};
TerminalOutputStep NextTerminalOutputStep(size_t shownChars, const std::vector<size_t>& waiting);

/*
 * Turns the page's choices and typed command into what the port takes, and works out how many
 * waiting pieces the output can append. Nothing here keeps state: the caller passes in the
 * characters shown and the lengths waiting.
 */
#include "measure/TerminalSettings.h"

#include "core/Numbers.h"
#include "core/TextCodec.h"

#include <algorithm>

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

int StopBitsCode(std::string_view stopBits) {
    if (stopBits == "2")
        return 2;
    return IsUnsupportedStopBits(stopBits) ? 1 : 0;
}

size_t PiecesThatFit(size_t shownChars, const std::vector<size_t>& waiting) {
    size_t count = 0;
    for (size_t chars : waiting) {
        // Stops at the first piece that does not fit, even if a later one would, because the
        // pieces must stay in order.
        if (TerminalOutputMustEmpty(shownChars, chars))
            break;
        shownChars += chars;
        ++count;
    }
    return count;
}

} // namespace

TerminalLineSettings TerminalLineSettingsFor(const TerminalLineChoice& choice) {
    return {AtoiLeading(choice.baud), AtoiLeading(choice.dataBits), choice.parityPosition,
            StopBitsCode(choice.stopBits)};
}

bool IsUnsupportedStopBits(std::string_view stopBits) {
    return stopBits == "1.5";
}

std::string TrimmedTerminalCommand(std::string_view typed) {
    const size_t first = typed.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos)
        return {};
    const size_t last = typed.find_last_not_of(kWhiteSpace);
    return std::string(typed.substr(first, last - first + 1));
}

std::string TerminalCommandBytes(std::string_view typed) {
    std::string bytes = Utf8ToCp1252(TrimmedTerminalCommand(typed));
    // Cut after the conversion, when each character is one byte; cutting the UTF-8 text could
    // split a character.
    if (bytes.size() > static_cast<size_t>(kMaxTerminalCommandChars))
        bytes.resize(kMaxTerminalCommandChars);
    return bytes + '\r';
}

bool TerminalOutputMustEmpty(size_t shownChars, size_t pieceChars) {
    return shownChars + pieceChars > kTerminalOutputLimit;
}

TerminalOutputStep NextTerminalOutputStep(size_t shownChars, const std::vector<size_t>& waiting) {
    // With 32000 shown and 500 and 400 waiting, one piece fits, as 32900 would pass the limit. The
    // next call, with 32500 shown, fits none and so empties first.
    const size_t fit = PiecesThatFit(shownChars, waiting);
    if (fit > 0 || waiting.empty())
        return {false, fit};
    // A piece is never longer than the limit; should one be, it still shows on its own.
    return {true, std::max<size_t>(1, PiecesThatFit(0, waiting))};
}

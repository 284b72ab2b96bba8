#include "measure/TerminalSettings.h"

#include "core/Numbers.h"
#include "core/TextCodec.h"

namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

int StopBitsCode(std::string_view stopBits) {
    if (stopBits == "2")
        return 2;
    return IsUnsupportedStopBits(stopBits) ? 1 : 0;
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
    if (bytes.size() > static_cast<size_t>(kMaxTerminalCommandChars))
        bytes.resize(kMaxTerminalCommandChars);
    return bytes + '\r';
}

bool TerminalOutputMustEmpty(size_t shownChars, size_t pieceChars) {
    return shownChars + pieceChars > kTerminalOutputLimit;
}

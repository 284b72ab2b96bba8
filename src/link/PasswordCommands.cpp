/*
 * Supplies the password commands, looked up in the client settings on each call with a built-in
 * value behind them, and blanks their digits in text meant for a log.
 */
#include "link/PasswordCommands.h"

#include "core/Settings.h"

#include <cctype>

namespace {

std::string SettingOr(const std::string& key, const std::string& shipped) {
    const std::string value = GetClientSetting(key);
    return value.empty() ? shipped : value;
}

bool IsDigit(char c) {
    // The cast matters: isdigit is undefined for negative char values.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Every "*" + digits + "&" with the digit count of a password command. The form is fixed by
// the instrument, so this covers whatever value the settings hold.
void MaskByForm(std::string& text) {
    // Going on right after the star finds a command that follows a broken one, as in "*12*3456&".
    for (size_t star = text.find('*'); star != std::string::npos; star = text.find('*', star + 1)) {
        size_t end = star + 1;
        while (end < text.size() && IsDigit(text[end])) {
            ++end;
        }
        const size_t digits = end - star - 1;
        // Other lengths, such as "*123&", stay readable, and so do digits that run to the text's
        // end.
        if ((digits == 4 || digits == 5) && end < text.size() && text[end] == '&') {
            text.replace(star + 1, digits, digits, '#');
        }
    }
}

} // namespace

std::string ShortPasswordCommand() {
    return SettingOr("ShortPasswordCommand", "*8613&");
}

std::string LongPasswordCommand() {
    return SettingOr("LongPasswordCommand", "*27491&");
}

std::string PasswordCommandFor(int commandType) {
    switch (commandType) {
    case 0:
        return ShortPasswordCommand();
    case 1:
        return LongPasswordCommand();
    default:
        return std::string();
    }
}

std::string MaskPasswordCommands(std::string text) {
    MaskByForm(text);
    return text;
}

#pragma once
// Checks for names and texts that come from outside (instruments, packages, servers, scripts)
// before they become local paths or go on the wire.
#include <string>
#include <string_view>

// True when the text holds a byte below 0x20 or 0x7F. On the wire such a byte is a protocol byte
// or ends the command line early, so the rest would go as a second command.
bool HasControlCharacter(std::string_view text);

// The text with each control byte written as "\x" and two hexadecimal digits (and each
// backslash doubled), for log lines that show names from outside.
std::string VisibleText(std::string_view text);

// One plain file name: not empty, not "." or "..", no separator of either system, no control
// character, and not of the program's temporaries' form (start-up would remove such a file).
bool IsPlainFileName(std::string_view name);

// The text without any of the characters at either end.
std::string_view TrimCharacters(std::string_view text, std::string_view characters);
// The text without white space (blank, tab, CR, LF, VT, FF) at either end.
std::string_view TrimWhitespace(std::string_view text);

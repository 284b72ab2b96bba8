#pragma once
// Checks for names and texts that come from outside (instruments, packages, servers, scripts)
// before they become local paths or go on the wire.
#include <string>
#include <string_view>

// True when the text holds a byte below 0x20 or 0x7F. On the wire such a byte is a protocol byte
// or ends the command line early, so the rest would go as a second command.
bool HasControlCharacter(std::string_view text);

// The text with every character that shows as nothing in a visible form, for log lines and boxes
// that show names from outside: a control byte or a byte that is no UTF-8 as "\x" and two
// hexadecimal digits, another invisible character (a C1 control, a zero-width or direction mark)
// as "\u" and four; each backslash doubled.
std::string VisibleText(std::string_view text);

// One plain file name: not empty, not "." or "..", no separator of either system, no control
// character, and not of the program's temporaries' form (start-up would remove such a file).
bool IsPlainFileName(std::string_view name);

// The text without any of the characters at either end.
std::string_view TrimCharacters(std::string_view text, std::string_view characters);
// The text without white space (blank, tab, CR, LF, VT, FF) at either end.
std::string_view TrimWhitespace(std::string_view text);

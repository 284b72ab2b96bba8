#pragma once
// The instrument's two password commands. Their digits are fixed by the instrument and kept as
// Client.xml settings: "ShortPasswordCommand" (command type 0, "*" four digits "&") and
// "LongPasswordCommand" (command type 1, "*" five digits "&"). An empty or missing key gives the
// value the instruments ship with.
#include <string>

std::string ShortPasswordCommand();
std::string LongPasswordCommand();
// The password command of a command type: 0 short, 1 long, anything else empty.
std::string PasswordCommandFor(int commandType);

// The text with every password command in it masked ("*8613&" becomes "*####&"), for log lines.
std::string MaskPasswordCommands(std::string text);

#pragma once
// Byte-level helpers shared by the protocol routines of the link and resource libraries.
#include <cstddef>
#include <optional>
#include <string>

// A command as it goes on the wire: Windows-1252 bytes.
std::string WireBytes(const std::string& command);
// Trimmed of white space at both ends.
std::string TrimmedText(const std::string& text);

// Writes the bytes in one write on g_SerialPort; the result is not examined (a failed write
// shows as a missing XOFF). Nothing is written once the job on this thread is asked to stop.
void WriteWire(const std::string& bytes);
// One read of at most maxBytes on g_SerialPort under the read time-outs in force: the raw bytes.
std::string ReadOnce(size_t maxBytes);
// An answer as text: the bytes up to the first zero byte, from Windows-1252.
std::string AnswerText(const std::string& bytes);
// Every CR and XON byte removed.
std::string CleanedAnswer(std::string answer);
// Whether XON follows the last CR among the bytes (a CR at the end is not followed by XON);
// nothing when there is no CR.
std::optional<bool> XonAfterLastCr(const std::string& bytes);
// Whether the answer, XON bytes aside, holds one CR, at its end: it was not cut short.
bool EndsWithItsCr(const std::string& answer);
// The value of an answer as the instrument sends it: the command's echo (its first 3 characters
// for command type 0, 4 otherwise), the value and one CR, with XON bytes anywhere. Nothing when the
// answer has another form: an echo that is not the command's, no CR (cut short), or bytes other
// than XON after the CR.
std::optional<std::string> AnswerValue(const std::string& answer, const std::string& command);

// A day-log line of the link, with password commands masked.
void LogLinkLine(const std::string& line);

#pragma once
// The lines of a firmware image in text form (S-record or Intel-HEX), read with a bounded length
// so that a file without line ends is not taken into memory whole, and the check that an image
// is whole: its last record is the format's end record.
#include <istream>
#include <string>
#include <string_view>

// Far above the longest record of either format (a 255-byte record is about 520 characters).
inline constexpr size_t kMaxImageLineBytes = 4096;

enum class ImageLine { Line, End, TooLong };

// The next line without its line feed, as std::getline gives it; TooLong when more than
// kMaxImageLineBytes come before the line feed.
ImageLine NextImageLine(std::istream& stream, std::string& line);

enum class ImageFormatKind { Motorola, IntelHex };

// S7, S8 or S9 for S-records; record type 01 for Intel-HEX. The line is trimmed.
bool IsImageEndRecord(std::string_view line, ImageFormatKind format);

enum class ImageCompleteness { Complete, NoEndRecord, LineTooLong, NoRecords };

// One pass over the stream: the last line that the sender would send (a blank line aside) must
// be the end record. An image with no such line at all sends nothing and fails as it always did
// (NoRecords). The stream is left at its end.
ImageCompleteness CheckImageEnd(std::istream& stream, ImageFormatKind format);

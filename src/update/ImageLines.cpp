/*
 * Reads an image character by character into a line of bounded length and judges from the last
 * line to be sent whether the image is whole. CheckImageEnd draws on NextImageLine, the reader the
 * sender uses too, so both see the same lines.
 */
#include "update/ImageLines.h"

#include "update/ScriptText.h"

#include <optional>

ImageLine NextImageLine(std::istream& stream, std::string& line) {
    line.clear();
    std::streambuf* buffer = stream.rdbuf();
    for (;;) {
        const int c = buffer->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            stream.setstate(std::ios::eofbit);
            // Text before the end of the file counts as a line even without a line feed; the next
            // call then gives End.
            return line.empty() ? ImageLine::End : ImageLine::Line;
        }
        if (c == '\n')
            return ImageLine::Line;
        // Tested after the line feed, so a line of exactly 4096 characters still passes and only
        // one more is too long.
        if (line.size() == kMaxImageLineBytes)
            return ImageLine::TooLong;
        line.push_back(static_cast<char>(c));
    }
}

bool IsImageEndRecord(std::string_view line, ImageFormatKind format) {
    if (format == ImageFormatKind::IntelHex)
        return line.size() >= 9 && line[0] == ':' && line.substr(7, 2) == "01";
    return line.size() >= 2 && (line[0] == 'S' || line[0] == 's') && line[1] >= '7' &&
           line[1] <= '9';
}

ImageCompleteness CheckImageEnd(std::istream& stream, ImageFormatKind format) {
    std::optional<bool> endsWithEndRecord;
    std::string line;
    for (ImageLine read; (read = NextImageLine(stream, line)) != ImageLine::End;) {
        if (read == ImageLine::TooLong)
            return ImageCompleteness::LineTooLong;
        const std::string trimmed = TrimText(line);
        const bool sent = format == ImageFormatKind::Motorola || trimmed.starts_with(':');
        // Each line to be sent overwrites the verdict, so an end record with another record after
        // it gives NoEndRecord.
        if (sent && !trimmed.empty())
            endsWithEndRecord = IsImageEndRecord(trimmed, format);
    }
    if (!endsWithEndRecord)
        return ImageCompleteness::NoRecords;
    return *endsWithEndRecord ? ImageCompleteness::Complete : ImageCompleteness::NoEndRecord;
}

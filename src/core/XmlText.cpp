/*
 * Appends text to XML output escaped, escaped with certain white space as numeric references, or
 * raw. In each form ForEachValidRun does the filtering: it cuts the text at the characters XML
 * cannot hold and hands the runs between them to a callback, which decides how they are copied.
 * What the output string already holds stays in place.
 */
#include "core/XmlText.h"

namespace {

// The length of a character XML 1.0 cannot hold at the start of the text; 0 for any other.
size_t InvalidCharacterAt(std::string_view text, size_t at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x20) {
        return c == '\t' || c == '\n' || c == '\r' ? 0 : 1;
    }
    // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
    if (c == 0xEF && text.substr(at, 2) == "\xEF\xBF" && at + 2 < text.size() &&
        (static_cast<unsigned char>(text[at + 2]) & 0xFE) == 0xBE) {
        // The last bytes BE and BF differ only in the lowest bit, which the mask FE clears, so one
        // test covers both characters.
        return 3;
    }
    return 0;
}

// Calls append for each run of characters XML can hold; the number of characters left out.
template <class Append> size_t ForEachValidRun(std::string_view text, Append append) {
    size_t dropped = 0;
    size_t start = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t invalid = InvalidCharacterAt(text, at);
        if (invalid == 0) {
            // Single-byte steps are enough in UTF-8: continuation bytes lie between 80 and BF hex
            // and match neither test. The bytes 61 01 62 give the runs "a" and "b" and the count
            // 1.
            ++at;
            continue;
        }
        append(text.substr(start, at - start));
        ++dropped;
        at += invalid;
        start = at;
    }
    append(text.substr(start));
    return dropped;
}

void AppendEscapedRun(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
}

bool IsXmlSpace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

void AppendSpaceReferences(std::string& out, std::string_view spaces) {
    for (char c : spaces)
        out.append("&#").append(std::to_string(static_cast<int>(c))).append(";");
}

} // namespace

size_t AppendXmlEscaped(std::string& out, std::string_view text) {
    return ForEachValidRun(text, [&out](std::string_view run) { AppendEscapedRun(out, run); });
}

size_t AppendXmlText(std::string& out, std::string_view text) {
    // Invalid characters go first, because leaving them out can bring white space to an end: byte
    // 01, a blank and "x" become a leading blank and "x", and that blank needs a reference.
    std::string kept;
    const size_t dropped =
        ForEachValidRun(text, [&kept](std::string_view run) { kept.append(run); });
    size_t first = 0;
    while (first < kept.size() && IsXmlSpace(kept[first]))
        ++first;
    size_t end = kept.size();
    // Stopping at first keeps a text of nothing but white space from being written twice; the
    // leading part then takes it whole.
    while (end > first && IsXmlSpace(kept[end - 1]))
        --end;
    const std::string_view view(kept);
    AppendSpaceReferences(out, view.substr(0, first));
    AppendEscapedRun(out, view.substr(first, end - first));
    AppendSpaceReferences(out, view.substr(end));
    return dropped;
}

size_t AppendXmlAttributeValue(std::string& out, std::string_view text) {
    return ForEachValidRun(text, [&out](std::string_view run) {
        // start is the first character of the run not yet copied. A blank stays in its piece,
        // while a tab ends the piece and is written as reference 9.
        size_t start = 0;
        for (size_t at = 0; at < run.size(); ++at) {
            if (IsXmlSpace(run[at]) && run[at] != ' ') {
                AppendEscapedRun(out, run.substr(start, at - start));
                AppendSpaceReferences(out, run.substr(at, 1));
                start = at + 1;
            }
        }
        AppendEscapedRun(out, run.substr(start));
    });
}

size_t AppendXmlRaw(std::string& out, std::string_view text) {
    return ForEachValidRun(text, [&out](std::string_view run) { out.append(run); });
}

std::string XmlCharactersLeftOutLine(const std::string& path, size_t count) {
    return "XML file written without " + std::to_string(count) +
           " characters that XML cannot hold : " + path;
}

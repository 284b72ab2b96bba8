/*
 * String helpers without shared state for trimming, splitting and reading script text. They take
 * views and return copies, so a result stays valid after the caller's buffer is gone. TrimText
 * also drops line ends, whereas the word splitters break at blanks and tabs only.
 */
#include "update/ScriptText.h"

#include "core/FileNames.h"
#include "core/Numbers.h"

#include <cctype>
#include <cstdio>

namespace {

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string TrimText(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsTrimmed(text[begin]))
        ++begin;
    while (end > begin && IsTrimmed(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string ToUpperText(std::string_view text) {
    std::string upper(text);
    // The explicit range keeps the result independent of the C locale.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

std::string TrimChar(std::string_view text, char c) {
    size_t begin = text.find_first_not_of(c);
    // Empty text, or text made up of c alone, ends here, which keeps npos out of the length sum
    // below.
    if (begin == std::string_view::npos)
        return {};
    size_t end = text.find_last_not_of(c);
    return std::string(text.substr(begin, end - begin + 1));
}

std::vector<std::string> SplitWords(std::string_view text, size_t maxWords) {
    std::vector<std::string> words;
    size_t i = 0;
    // Words past the limit are dropped, not joined to the last one: "a b c" with maxWords 2 gives
    // "a" and "b".
    while (i < text.size() && words.size() < maxWords) {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        size_t start = i;
        while (i < text.size() && !IsBlank(text[i]))
            ++i;
        // After trailing blanks start is already at the end of the text; without this test an
        // empty word would be added.
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::pair<std::string, std::string> SplitFirstWord(std::string_view text) {
    std::string trimmed = TrimText(text);
    // Trimming first keeps a leading blank from producing an empty first word: "  SENDHEX  a.hex "
    // gives "SENDHEX" and "a.hex".
    size_t end = trimmed.find_first_of(" \t");
    if (end == std::string::npos)
        return {trimmed, {}};
    return {trimmed.substr(0, end), TrimText(std::string_view(trimmed).substr(end + 1))};
}

long long ReadHexNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    // The sign is taken off here and applied to the finished value, so "-1F" is read as 31 and
    // returned as -31.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = HexLeading(text.substr(i));
    return negative ? -value : value;
}

std::string MajorMinorText(std::string_view version) {
    size_t first = version.find('.');
    if (first == std::string_view::npos)
        return std::string(version);
    // With a single dot second is npos and substr takes the whole text, so "1.23" comes back
    // unchanged.
    size_t second = version.find('.', first + 1);
    return std::string(version.substr(0, second));
}

std::string VisibleControlCharacters(std::string_view text) {
    std::string visible;
    for (char c : text) {
        if (!HasControlCharacter(std::string_view(&c, 1))) {
            visible.push_back(c);
            continue;
        }
        // Room for four characters and the terminator: a tab becomes "<09>". The unsigned cast
        // below keeps a byte such as E9 from being widened to a negative number with more digits.
        char code[5];
        std::snprintf(code, sizeof code, "<%02X>", static_cast<unsigned char>(c));
        visible += code;
    }
    return visible;
}

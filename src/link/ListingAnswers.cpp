/*
 * Cuts the fixed columns out of listing answers and builds the queries for single entries.
 * ListingAnswerFailed checks the length before a column is taken, because substr throws when its
 * start lies past the end.
 */
#include "link/ListingAnswers.h"

#include "core/Numbers.h"
#include "link/LinkIo.h"

#include <cstdio>

namespace {

constexpr size_t kCountAnswerLength = 5;
// The 13 characters before the name and at least one of the name.
constexpr size_t kEntryAnswerLength = 14;
constexpr size_t kErrWindow = 13;

// The entry name: CR, DC1 and U+FFDC removed, blanks trimmed.
std::string CleanedEntryName(const std::string& name) {
    std::string cleaned;
    for (size_t i = 0; i < name.size(); ++i) {
        // Three bytes in UTF-8: i skips two here and the loop steps over the third.
        if (name.compare(i, 3, "\xEF\xBF\x9C") == 0) {
            i += 2;
            continue;
        }
        if (name[i] != '\r' && name[i] != '\x11')
            cleaned.push_back(name[i]);
    }
    return TrimmedText(cleaned);
}

} // namespace

bool IsLinkFailureAnswer(const std::string& answer) {
    return answer == "ErrXON" || answer == "ErrXOFF" || answer == "ErrNAK";
}

bool ListingAnswerFailed(const std::string& answer, size_t neededLength) {
    return IsLinkFailureAnswer(answer) ||
           answer.substr(0, kErrWindow).find("Err") != std::string::npos ||
           answer.size() < neededLength;
}

std::optional<int> ListingCount(const std::string& answer) {
    if (ListingAnswerFailed(answer, kCountAnswerLength))
        return std::nullopt;
    const std::string digits = answer.substr(3, 2);
    if (!IsHexText(digits))
        return std::nullopt;
    return static_cast<int>(HexLeading(digits));
}

std::optional<ListedEntry> ListingEntry(const std::string& answer) {
    if (ListingAnswerFailed(answer, kEntryAnswerLength))
        return std::nullopt;
    ListedEntry entry;
    entry.code = AtoiLeading(answer.substr(3, 2));
    entry.size = HexLeading(answer.substr(5, 8));
    // A name shorter than 16 characters is taken up to the answer's end.
    entry.name = CleanedEntryName(answer.substr(13, 16));
    return entry;
}

std::string EntryQuery(const std::string& countQuery, int index) {
    char digits[8];
    // The mask keeps two digits: 10 gives "0a", 256 gives "00".
    std::snprintf(digits, sizeof digits, "%02x", index & 0xFF);
    return countQuery + digits;
}

#pragma once
// The answers of the instrument's folder listings ("*?FI" + folder code): the count answer and
// one entry answer per file.
#include <cstdint>
#include <optional>
#include <string>

// The link's failure words of a query: "ErrXON", "ErrXOFF", "ErrNAK".
bool IsLinkFailureAnswer(const std::string& answer);

// One entry of a folder listing answer: 3 characters, the entry's code (read as decimal), its
// size as 8 hexadecimal digits, its name in 16 characters.
struct ListedEntry {
    int code = 0;
    uint64_t size = 0;
    std::string name;
};

// A listing answer fails on the link's failure words, on "Err" in its first 13 characters, or
// when it is too short to hold what is read from it. Names such as "Errlog" list.
bool ListingAnswerFailed(const std::string& answer, size_t neededLength);
// The count of a count answer (characters 3 and 4, hexadecimal); nothing when it failed.
std::optional<int> ListingCount(const std::string& answer);
// The entry of an entry answer (its name without CR, DC1 and U+FFDC, trimmed); nothing when it
// failed.
std::optional<ListedEntry> ListingEntry(const std::string& answer);
// An entry query: the count query and the index as two lower-case hexadecimal digits.
std::string EntryQuery(const std::string& countQuery, int index);

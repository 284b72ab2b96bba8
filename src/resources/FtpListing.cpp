/*
 * Turns the text of an FTP LIST reply into entries and picks the ones the server pane shows.
 * ParseFtpListing cuts the reply into lines, reads a line in the Unix form or else the DOS form,
 * and keeps the entry or counts it under one reason for leaving it out. ShownEntries then filters
 * parsed entries by the listing rule, given the answer of IsHdVideoFolder. The functions share no
 * state: results travel in return values and the optional list of left-out lines.
 */
#include "resources/FtpListing.h"

#include "core/FileNames.h"
#include "core/Numbers.h"
#include "resources/ResourceStore.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_set>

namespace {

// Splits off the first count fields at runs of spaces; what follows goes into rest with its inner
// spaces, so a file name with spaces survives. With count 2, "a  b c d" gives a and b, and rest "c
// d". A line with too few fields leaves rest as it was, so callers test the number of fields
// before they index them.
std::vector<std::string> Fields(const std::string& line, size_t count, std::string& rest) {
    std::vector<std::string> fields;
    size_t position = 0;
    while (fields.size() < count) {
        const size_t start = line.find_first_not_of(' ', position);
        if (start == std::string::npos)
            return fields;
        const size_t end = line.find(' ', start);
        fields.push_back(line.substr(start, end - start));
        position = end == std::string::npos ? line.size() : end;
    }
    const size_t start = line.find_first_not_of(' ', position);
    rest = start == std::string::npos ? std::string() : line.substr(start);
    return fields;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

enum class LineRead { Entry, Unreadable, SizeTooLarge };

// The size field of an entry: digits that fit 64 bits.
LineRead TakeSize(const std::string& digits, FtpEntry& entry) {
    // Callers have tested for digits already, so a missing value counts as too large.
    const std::optional<uint64_t> size = DecimalValue(digits);
    if (!size)
        return LineRead::SizeTooLarge;
    entry.length = *size;
    return LineRead::Entry;
}

// "drwxr-xr-x 2 owner group 4096 Jan 01 12:00 name", links as "name -> target".
LineRead ParseUnixLine(const std::string& line, FtpEntry& entry) {
    std::string name;
    const std::vector<std::string> fields = Fields(line, 8, name);
    // The count is tested first because the later tests index the fields. The permissions must be
    // exactly ten characters, so a line with an eleventh mark such as "+" is unreadable here.
    if (fields.size() < 8 || fields[0].size() != 10 || !AllDigits(fields[4]) || name.empty())
        return LineRead::Unreadable;
    const char type = fields[0][0];
    if (type != '-' && type != 'd' && type != 'l')
        return LineRead::Unreadable;
    // A link is entered as a file under its own name: "clip -> /data/clip" becomes "clip". Without
    // an arrow the whole name stays.
    if (type == 'l')
        name = name.substr(0, name.find(" -> "));
    entry = {name, type == 'd', 0};
    return TakeSize(fields[4], entry);
}

// "01-31-24  09:15AM       <DIR>          name" or "01-31-24  09:15AM   1234 name".
LineRead ParseDosLine(const std::string& line, FtpEntry& entry) {
    std::string name;
    const std::vector<std::string> fields = Fields(line, 3, name);
    // Eight characters with "-" in third place fit "01-31-24"; a date with a four-digit year has
    // ten and is refused.
    if (fields.size() < 3 || fields[0].size() != 8 || fields[0][2] != '-' || name.empty())
        return LineRead::Unreadable;
    entry = {name, fields[2] == "<DIR>", 0};
    if (entry.isFolder)
        return LineRead::Entry;
    if (!AllDigits(fields[2]))
        return LineRead::Unreadable;
    return TakeSize(fields[2], entry);
}

// A size too large is a final answer, since the line was recognised as Unix; only an unreadable
// line is tried as DOS.
LineRead ParseLine(const std::string& line, FtpEntry& entry) {
    const LineRead unixForm = ParseUnixLine(line, entry);
    return unixForm == LineRead::Unreadable ? ParseDosLine(line, entry) : unixForm;
}

// The lines left out for one reason: how many, and the first.
class LeftOutCount {
public:
    explicit LeftOutCount(const char* reason) : m_reason(reason) {}
    void Add(const std::string& what) {
        if (m_count++ == 0)
            m_first = VisibleText(what);
    }
    void Report(ListingLeftOut& leftOut) const {
        if (m_count > 0)
            leftOut.push_back(std::string(m_reason) + " : " + std::to_string(m_count) +
                              ", the first : " + m_first);
    }

private:
    const char* m_reason;
    size_t m_count = 0;
    std::string m_first;
};

// The length test must come first: for a text shorter than the tail the subtraction would wrap and
// substr would throw.
bool EndsWithNoCase(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

bool IsHiddenModelFolder(const std::string& name) {
    return name == "Bitmap" || name == "DiSEqC" || name == "Fonts" || name == "Sound";
}

} // namespace

std::vector<FtpEntry> ParseFtpListing(const std::string& listing, ListingLeftOut* leftOut) {
    std::vector<FtpEntry> entries;
    LeftOutCount unreadable("Unreadable lines in the server listing");
    LeftOutCount notPlain("Server entries left out, not a plain file name");
    LeftOutCount tooLarge("Server entries left out, a size beyond 64 bits");
    size_t start = 0;
    while (start < listing.size()) {
        // A last line without a line feed ends at the size of the text; start then lies past the
        // end and the loop stops.
        const size_t end = std::min(listing.find('\n', start), listing.size());
        std::string line = listing.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos || line.rfind("total ", 0) == 0)
            continue;
        FtpEntry entry;
        const LineRead read = ParseLine(line, entry);
        // The order matters. An unreadable line has no entry name to test, the dots entries go
        // before the name test so that they are not reported, and a bad name with too large a size
        // counts once, as a bad name.
        if (read == LineRead::Unreadable) {
            unreadable.Add(line);
        } else if (entry.name == "." || entry.name == "..") {
            continue;
        } else if (!IsPlainFileName(entry.name)) {
            notPlain.Add(entry.name);
        } else if (read == LineRead::SizeTooLarge) {
            tooLarge.Add(entry.name);
        } else {
            entries.push_back(entry);
        }
    }
    if (leftOut != nullptr) {
        for (const LeftOutCount* count : {&unreadable, &notPlain, &tooLarge})
            count->Report(*leftOut);
    }
    return entries;
}

bool IsHdVideoFolder(const std::string& serverPath, bool hdModel) {
    if (!hdModel)
        return false;
    const size_t start = serverPath.find_first_not_of('/');
    if (start == std::string::npos)
        return false;
    const std::string first = serverPath.substr(start, serverPath.find('/', start) - start);
    return first.size() >= 5 && EqualsNoCase(first.substr(0, 5), "video");
}

// Without a "/" rfind gives npos, and adding 1 makes it 0, so the whole path is compared.
// "/A/Video" matches; "/A/Video/" does not, as its last part is empty.
bool IsHdVideoDownloadFolder(const std::string& serverPath, bool hdModel) {
    return hdModel && EqualsNoCase(serverPath.substr(serverPath.rfind('/') + 1), "video");
}

// The pointer leads into the caller's vector and holds only while that vector lives unchanged.
const FtpEntry* FindVideoIndex(const std::vector<FtpEntry>& entries, const std::string& video) {
    const std::string index = video + "i";
    for (const FtpEntry& entry : entries)
        if (!entry.isFolder && EqualsNoCase(entry.name, index))
            return &entry;
    return nullptr;
}

std::vector<FtpEntry> ShownEntries(const std::vector<FtpEntry>& entries, ServerListingRule rule,
                                   bool hdVideoFolder) {
    // Each video looks for its index among the file names, gathered once.
    std::unordered_set<std::string> upperFileNames;
    if (hdVideoFolder)
        for (const FtpEntry& entry : entries)
            if (!entry.isFolder)
                upperFileNames.insert(UpperAscii(entry.name));
    const auto hasIndex = [&](const FtpEntry& video) {
        return upperFileNames.contains(UpperAscii(video.name + "i"));
    };
    std::vector<FtpEntry> shown;
    for (const FtpEntry& entry : entries) {
        if (rule == ServerListingRule::ModelRoot) {
            if (!(entry.isFolder && IsHiddenModelFolder(entry.name)))
                shown.push_back(entry);
            continue;
        }
        if (entry.isFolder) {
            shown.push_back(entry);
            continue;
        }
        if (EndsWithNoCase(entry.name, ".bak"))
            continue;
        // "clip.ts" stays when "CLIP.TSI" is listed too. The index test applies to files of every
        // type here, so one without a partner named with a final "i" is dropped.
        if (hdVideoFolder && (EndsWithNoCase(entry.name, ".tsi") || !hasIndex(entry)))
            continue;
        shown.push_back(entry);
    }
    return shown;
}

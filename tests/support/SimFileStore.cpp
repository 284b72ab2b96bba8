// The simulated instrument's file system: folders by folder code, the folder-information queries
// that list them, the delete command, the files that sends leave behind, and BOOT mode.
#include "support/InstrumentSimulator.h"

#include "support/DemoDataloggerFiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

constexpr char kCr = 0x0D;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The lambda takes each character as unsigned char because toupper is undefined for negative
// values, which a plain char above 0x7F can be.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The digits are a minimum width, not a limit: 10 in two digits gives "0A", but 300 gives "12C"
// and makes the answer one character longer.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// "*LR" paths: videos and screen captures by their instrument folder.
std::pair<std::string, std::string> CodeAndNameOfPath(const std::string& path) {
    // The upper-case copy serves the folder test alone; the name is cut from the path as sent and
    // keeps its letter case.
    const std::string upper = Upper(path);
    // A path without a slash works too: rfind gives npos, adding 1 wraps it to 0, and the whole
    // path becomes the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    if (StartsWith(upper, "/USR/PVR/"))
        return {"12", name};
    return {"18", name};
}

// Two hexadecimal digits reach 255 at most, so this value cannot collide with a real index.
constexpr size_t kNoEntryIndex = std::numeric_limits<size_t>::max();

// The entry index of a folder query, two hexadecimal digits; kNoEntryIndex for any other text.
size_t EntryIndex(std::string_view digits) {
    size_t index = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, index, 16);
    // from_chars stops quietly at the first character it can't use, so "1G" would pass as 1
    // without the check of stop. The size check turns away "1" and "001", which would parse.
    return digits.size() == 2 && error == std::errc() && stop == end ? index : kNoEntryIndex;
}

// A file that can't be opened gives an empty string, not an error.
std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

// Reads exactly two levels: the name of each directory under the root becomes the folder code, and
// the regular files in it become the entries. A root that can't be opened adds nothing, since the
// error code overload gives an empty iteration instead of throwing. Files already held under other
// keys stay.
void InstrumentSimulator::SeedFilesFromTree(const std::string& root) {
    std::error_code error;
    std::lock_guard lock(m_mutex);
    for (const auto& folder : std::filesystem::directory_iterator(root, error)) {
        if (!folder.is_directory())
            continue;
        for (const auto& file : std::filesystem::directory_iterator(folder.path(), error))
            if (file.is_regular_file())
                m_files[{folder.path().filename().string(), file.path().filename().string()}] =
                    ReadWhole(file.path());
    }
}

void InstrumentSimulator::SeedDemoFiles() {
    const std::pair<const char*, const char*> files[] = {
        {"01", "PLANTER1"},    {"02", "PLANTER2"},    {"04", "PLANSAT1"}, {"05", "PLANSAT2"},
        {"06", "PIC1.FIM"},    {"11", "SKIN1.SKI"},   {"12", "CLIP.TS"},  {"13", "CLIP.TSI"},
        {"14", "SP1"},         {"15", "CON1"},        {"16", "CR1"},      {"17", "GEN1"},
        {"18", "SCREEN1.BMP"}, {"19", "ENGLISH.LNG"},
    };
    std::lock_guard lock(m_mutex);
    for (const auto& [code, name] : files)
        m_files[{code, name}] = "Demo resource " + std::string(name) + " of folder " + code + "\n";
    m_files[{"0A", "TERLOG1"}] = DataloggerFileBytes(DemoTerrestrialLog());
    m_files[{"0A", "SATLOG1"}] = DataloggerFileBytes(DemoSatelliteLog());
}

// Names come in the iteration order of m_files, the same order by which ReplyFolderQuery numbers
// its entries, so a position here is the index to ask for there.
std::vector<std::string> InstrumentSimulator::FolderFiles(const std::string& folderCode) const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& [key, content] : m_files)
        if (key.first == folderCode)
            names.push_back(key.second);
    return names;
}

std::optional<std::string> InstrumentSimulator::FileContent(const std::string& folderCode,
                                                            const std::string& name) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_files.find({folderCode, name});
    if (it == m_files.end())
        return std::nullopt;
    return it->second;
}

void InstrumentSimulator::SetCountQueryFailures(int count) {
    std::lock_guard lock(m_mutex);
    m_countQueryFailures = count;
}

// With count 1 and after 2, two entry queries are answered normally and the third fails. Count
// queries use up neither number.
void InstrumentSimulator::SetEntryQueryFailures(int count, int after) {
    std::lock_guard lock(m_mutex);
    m_entryQueryFailures = count;
    m_entryQueriesBeforeFailure = after;
}

void InstrumentSimulator::SetFrameLengthText(std::string text) {
    std::lock_guard lock(m_mutex);
    m_frameLengthText = std::move(text);
}

void InstrumentSimulator::SetFrameExtraBytes(size_t count) {
    std::lock_guard lock(m_mutex);
    m_frameExtraBytes = count;
}

void InstrumentSimulator::SetFrameText(std::string bytes) {
    std::lock_guard lock(m_mutex);
    m_frameText = std::move(bytes);
}

void InstrumentSimulator::SetDeleteNaks(int count) {
    std::lock_guard lock(m_mutex);
    m_deleteNaks = count;
}

bool InstrumentSimulator::InBootMode() const {
    std::lock_guard lock(m_mutex);
    return m_profile.bootMode;
}

// Returns false, with nothing queued or changed, for a line that is not a file system command. It
// takes no lock itself although it changes state the setters guard with m_mutex, so it has to be
// called with that mutex held.
bool InstrumentSimulator::ReplyFileSystem(const std::string& line) {
    // A line with an answer from SetQueryAnswer is left alone, even when it would be a command
    // here.
    if (m_queryAnswers.count(line) != 0)
        return false;
    if (StartsWith(line, "*?FI")) {
        ReplyFolderQuery(line);
        return true;
    }
    // "*FD12CLIP.TS" splits into folder "12" and name "CLIP.TS". The name has to match in letter
    // case too.
    if (StartsWith(line, "*FD")) {
        // A line too short for a folder code and a name deletes nothing.
        const auto it =
            line.size() > 5 ? m_files.find({line.substr(3, 2), line.substr(5)}) : m_files.end();
        // A refusal due is used up by the next delete command even when the file doesn't exist,
        // and the file stays in the store.
        const bool refused = m_deleteNaks > 0;
        if (refused)
            --m_deleteNaks;
        const bool deleted = !refused && it != m_files.end();
        if (deleted)
            m_files.erase(it);
        Reply(deleted);
        return true;
    }
    if (line == "*BO") {
        // Remembered for "*RA", which returns to this baud after whatever happened to
        // m_currentBaud in BOOT mode.
        m_baudBeforeBoot = m_currentBaud;
        m_profile.bootMode = true;
        Reply(true);
        return true;
    }
    if (line == "*RA") {
        m_profile.bootMode = false;
        // Reply has to come first, because the step below finds the ACK by counting back from the
        // end of m_output: the last chunk when XONs are off, otherwise the one before the XON.
        Reply(true);
        // The restart brings the instrument back at its baud of before right after the ACK: the
        // XON that follows comes at that baud.
        if (m_baudBeforeBoot > 0)
            m_output[m_output.size() - (m_noXon ? 1 : 2)].newBaud = m_baudBeforeBoot;
        return true;
    }
    return false;
}

// "*?FI" + folder code asks for the count, + two hexadecimal digits more for one entry; any
// other form is not understood. Count: three characters and the count as two hexadecimal digits.
// Entry: three characters, the folder code, the size as eight hexadecimal digits and the name in
// sixteen characters.
void InstrumentSimulator::ReplyFolderQuery(const std::string& line) {
    // "*?FI12" has six characters and asks for the count of folder 12; "*?FI1203" has eight and
    // asks for its entry 3.
    const bool countQuery = line.size() == 6;
    const size_t index =
        line.size() == 8 ? EntryIndex(std::string_view(line).substr(6)) : kNoEntryIndex;
    if (!countQuery && index == kNoEntryIndex)
        return Reply(false);
    const std::string code = line.substr(4, 2);
    // Pointers spare copying whole files for a listing. They hold because m_files isn't changed
    // before the answer is built.
    std::vector<std::pair<std::string, const std::string*>> entries;
    for (const auto& [key, content] : m_files)
        if (key.first == code)
            entries.emplace_back(key.second, &content);
    // A reference, so that the decrement below reaches the counter of the kind of query that came.
    int& failures = countQuery ? m_countQueryFailures : m_entryQueryFailures;
    // The short circuit matters: a count query must not use up one of the entry queries that are
    // to pass before the failure.
    const bool failureDue = countQuery || m_entryQueriesBeforeFailure-- <= 0;
    // The failure is a positive reply with the text "Err" instead of a listing, unlike the
    // refusals, which reply false.
    if (failures > 0 && failureDue) {
        --failures;
        return Reply(true, std::string("Err") + kCr);
    }
    // The count is hexadecimal: 17 files are announced as "*FI11".
    if (countQuery)
        return Reply(true, "*FI" + Hex(static_cast<unsigned>(entries.size()), 2) + kCr);
    // Entries are numbered from 0, so with three files index 2 is the last and index 3 is refused.
    if (index >= entries.size())
        return Reply(false);
    Reply(true,
          FolderEntryAnswer(code, index, entries[index].first, entries[index].second->size()));
}

void InstrumentSimulator::StoreSentFile(const SimReceivedFile& file) {
    // Here folderCode and name together form one path: "/usr/pvr/clip.ts" is stored as "clip.ts"
    // in folder 12.
    if (file.header == "*LR") {
        m_files[CodeAndNameOfPath(file.folderCode + file.name)] = file.data;
        return;
    }
    // Files for folder 13 arrive without their extension: "CLIP" is stored as "CLIP.TSI". A file
    // already stored under the resulting key is replaced.
    const std::string name = file.folderCode == "13" ? file.name + ".TSI" : file.name;
    m_files[{file.folderCode, name}] = file.data;
}

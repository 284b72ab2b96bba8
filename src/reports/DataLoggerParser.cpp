/*
 * Finds datalogger files in a folder and parses them into a store that is swapped in only after
 * success. Both reading methods go through ReadStore, which loads the bytes, sets the language
 * texts and runs the byte reader. A full parse replaces the store and the plan kind together,
 * while a plan-kind read replaces the kind alone.
 */
#include "reports/DataLoggerParser.h"

#include "core/WholeFileRead.h"
#include "plans/PlanFileCodec.h"
#include "reports/DataloggerFileReader.h"
#include "reports/DataloggerStore.h"

#include <algorithm>
#include <filesystem>

namespace {

// The largest file the reader takes: marker, the longest name, the 24-bit plan block length and a
// plan of the most channels, the longest identification, a descriptor of the most kinds per
// channel, and the most test points, each with the longest name and every value triple.
constexpr size_t kDataloggerMaxFileBytes =
    2 + 255 + 3 + kPlanMaxHeaderBytes + kMaxDataloggerChannels * kPlanMaxRecordBytes + 1 + 255 +
    kMaxDataloggerChannels * (kMaxKindsPerChannel + 5) + 2 +
    kMaxTestPoints *
        (1 + kMaxTestPointNameBytes + 1 + 3 * kMaxDataloggerChannels * kMaxKindsPerChannel);

// The whole file read into a fresh store.
DataloggerRead ReadStore(const std::string& folder, const std::string& fileName,
                         DataloggerStore& store) {
    const WholeFileRead file =
        ReadWholeFile((std::filesystem::path(folder) / fileName).string(), kDataloggerMaxFileBytes);
    if (!file.failure.empty()) {
        return {DataloggerRead::Status::CannotOpen, file.failure};
    }
    store.texts = DataloggerTexts::Current();
    // A refusal can leave the store partly filled, so callers pass a fresh one and drop it on
    // failure.
    std::string refusal = ReadDataloggerBytes(file.bytes, store);
    if (!refusal.empty()) {
        return {DataloggerRead::Status::Refused, std::move(refusal)};
    }
    return {};
}

bool EndsWithDl(const std::string& name) {
    // The length test comes first because substr would throw on a name shorter than three
    // characters.
    return name.size() >= 3 &&
           SameTextIgnoringCase(std::string_view(name).substr(name.size() - 3), ".dl");
}

} // namespace

// Starting with an empty store means Store() has something to dereference before the first parse.
CDataLoggerParser::CDataLoggerParser() : m_store(std::make_shared<DataloggerStore>()) {}

CDataLoggerParser::~CDataLoggerParser() = default;

DataloggerRead CDataLoggerParser::ParseDataloggerFile(const std::string& folder,
                                                      const std::string& fileName) {
    auto store = std::make_shared<DataloggerStore>();
    DataloggerRead read = ReadStore(folder, fileName, *store);
    if (read) {
        // The kind is copied before the move, which leaves the local pointer null.
        m_byPlanKind = store->planKind;
        m_store = std::move(store);
    }
    return read;
}

// The whole file is still checked, so damage after the plan block fails this too. The current
// store stays, and PlanKind() may then differ from the kind held in Store().
DataloggerRead CDataLoggerParser::ReadPlanKind(const std::string& folder,
                                               const std::string& fileName) {
    DataloggerStore store;
    DataloggerRead read = ReadStore(folder, fileName, store);
    if (read) {
        m_byPlanKind = store.planKind;
    }
    return read;
}

bool CDataLoggerParser::DataloggerFileExists(const std::string& folder,
                                             const std::string& fileName) {
    const std::vector<std::string> names = ListDataloggerFileNames(folder);
    // Comparing against the listed names keeps the match exact even where the file system ignores
    // case: "a.dl" does not match a file listed as "A.DL".
    return std::find(names.begin(), names.end(), fileName) != names.end();
}

std::vector<std::string> ListDataloggerFileNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code forms do not throw for a folder that cannot be opened: the list is then
    // empty. An error midway ends the walk with the names found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Kept apart from the loop's error, so one entry whose type cannot be read is skipped
        // without ending the walk.
        std::error_code typeError;
        if (EndsWithDl(name) && it->is_regular_file(typeError)) {
            names.push_back(name);
        }
    }
    // Directory order is unspecified. The sort compares bytes, so "B.dl" comes before "a.dl".
    std::sort(names.begin(), names.end());
    return names;
}

#include "reports/DataLoggerParser.h"

#include "core/RegularFile.h"
#include "reports/DataloggerFileReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

struct FileBytes {
    std::string bytes;
    std::string failure; // the system's reason; empty when the whole file was read
};

std::string SystemErrorText(int error) {
    return std::error_code(error, std::system_category()).message();
}

// Read to the end, whatever size the file claims (files of /proc claim none), so a read that
// fails on the way is told, not taken for the end of the file.
FileBytes ReadWholeFile(const std::string& path) {
    FileBytes read{{}, RegularFileProblem(path)};
    if (!read.failure.empty()) {
        return read;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        read.failure = SystemErrorText(errno);
        return read;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            read.failure = SystemErrorText(errno);
            break;
        }
        if (got == 0) {
            break;
        }
        read.bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return read;
}

// The whole file read into a fresh store.
DataloggerRead ReadStore(const std::string& folder, const std::string& fileName,
                         DataloggerStore& store) {
    const FileBytes file = ReadWholeFile((std::filesystem::path(folder) / fileName).string());
    if (!file.failure.empty()) {
        return {DataloggerRead::Status::CannotOpen, file.failure};
    }
    store.texts = DataloggerTexts::Current();
    std::string refusal = ReadDataloggerBytes(file.bytes, store);
    if (!refusal.empty()) {
        return {DataloggerRead::Status::Refused, std::move(refusal)};
    }
    return {};
}

bool EndsWithDl(const std::string& name) {
    return name.size() >= 3 &&
           SameTextIgnoringCase(std::string_view(name).substr(name.size() - 3), ".dl");
}

} // namespace

CDataLoggerParser::CDataLoggerParser() : m_store(std::make_shared<DataloggerStore>()) {}

CDataLoggerParser::~CDataLoggerParser() = default;

DataloggerRead CDataLoggerParser::ParseDataloggerFile(const std::string& folder,
                                                      const std::string& fileName) {
    auto store = std::make_shared<DataloggerStore>();
    DataloggerRead read = ReadStore(folder, fileName, *store);
    if (read) {
        m_byPlanKind = store->planKind;
        m_store = std::move(store);
    }
    return read;
}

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
    return std::find(names.begin(), names.end(), fileName) != names.end();
}

std::vector<std::string> ListDataloggerFileNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (EndsWithDl(name) && it->is_regular_file(typeError)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

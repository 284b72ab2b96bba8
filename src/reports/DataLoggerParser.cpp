#include "reports/DataLoggerParser.h"

#include "core/DayLog.h"
#include "core/EquipmentInfo.h"
#include "core/TextCodec.h"
#include "core/TextIds.h"
#include "core/UserPrompts.h"
#include "reports/DataloggerFileReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

constexpr uint8_t kMarker = 0xDA;

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string PathOf(const std::string& folder, const std::string& fileName) {
    return (std::filesystem::path(folder) / fileName).string();
}

void ShowRefusal(const std::string& fileName, const std::string& reason) {
    WriteLog("Datalogger file refused : " + fileName + " : " + reason);
    Prompts().ShowMessage(fileName + ":" + LanguageText(TextId::NotADataloggerFile),
                          LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
}

bool EndsWithDl(const std::string& name) {
    if (name.size() < 3) {
        return false;
    }
    std::string suffix = name.substr(name.size() - 3);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return suffix == ".dl";
}

} // namespace

CDataLoggerParser::CDataLoggerParser() : m_store(std::make_shared<DataloggerStore>()) {}

CDataLoggerParser::~CDataLoggerParser() = default;

bool CDataLoggerParser::ParseDataloggerFile(const std::string& folder,
                                            const std::string& fileName) {
    const std::optional<std::string> bytes = ReadWholeFile(PathOf(folder, fileName));
    if (!bytes) {
        return false;
    }
    auto store = std::make_shared<DataloggerStore>();
    store->texts = DataloggerTexts::Current();
    const std::string refusal = ReadDataloggerBytes(*bytes, *store);
    if (!refusal.empty()) {
        ShowRefusal(fileName, refusal);
        return false;
    }
    m_byPlanKind = store->planKind;
    m_store = std::move(store);
    return true;
}

bool CDataLoggerParser::ReadPlanKind(const std::string& folder, const std::string& fileName) {
    const std::optional<std::string> bytes = ReadWholeFile(PathOf(folder, fileName));
    if (!bytes) {
        return false;
    }
    const std::string& data = *bytes;
    if (data.empty() || static_cast<uint8_t>(data[0]) != kMarker) {
        ShowRefusal(fileName, "wrong marker");
        return false;
    }
    const size_t at = (data.size() > 1 ? static_cast<uint8_t>(data[1]) : 0) + size_t{7};
    if (at >= data.size()) {
        ShowRefusal(fileName, "the file ends before its plan kind");
        return false;
    }
    m_byPlanKind = static_cast<uint8_t>(data[at]);
    return true;
}

bool CDataLoggerParser::DataloggerFileExists(const std::string& folder,
                                             const std::string& fileName) {
    const std::vector<std::string> names = ListDataloggerFileNames(folder);
    if (std::find(names.begin(), names.end(), fileName) != names.end()) {
        return true;
    }
    Prompts().ShowMessage(fileName + ": " + LanguageText(TextId::FileNotFound),
                          LanguageText(TextId::Error), BoxKind::Error, BoxButtons::Ok);
    return false;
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

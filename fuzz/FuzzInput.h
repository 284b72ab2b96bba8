#pragma once
// What the fuzz targets share: the input as text, split into lines, a check that ends the run
// with a message libFuzzer keeps beside the crash, and a scratch folder.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

inline std::string_view FuzzText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline std::vector<std::string> FuzzLines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream stream{std::string(text)};
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// One name that stays in the folder it is put in: no separator, no control character, not "." or
// "..". Written here apart from the program's own rule, which the targets check.
inline bool IsOnePlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
           });
}

inline void FuzzCheck(bool holds, const std::string& what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
        std::abort();
    }
}

// A folder under /tmp for the run, removed when the fuzzer exits normally.
class FuzzFolder {
public:
    FuzzFolder() {
        char pattern[] = "/tmp/velmora3-fuzz-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        m_path = pattern;
    }
    ~FuzzFolder() { std::filesystem::remove_all(m_path); }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

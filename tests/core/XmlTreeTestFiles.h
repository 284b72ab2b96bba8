/*
 * Gives a test a folder of its own that is deleted with its object, and reads and writes files
 * byte for byte, so that marks and line ends can be compared exactly.
 */
#pragma once
// Scratch files for the XML tree tests.
#include "core/TextCodec.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

class XmlScratchFolder {
public:
    XmlScratchFolder() {
        // mkdtemp overwrites the six X's in place, so it needs a writable string; the result is a
        // new folder for each object.
        std::string pattern = (std::filesystem::temp_directory_path() / "xmltree-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~XmlScratchFolder() { std::filesystem::remove_all(m_path); }
    // A copy would delete the folder while the other object still uses it.
    XmlScratchFolder(const XmlScratchFolder&) = delete;
    XmlScratchFolder& operator=(const XmlScratchFolder&) = delete;

    std::string Path(const std::string& name) const { return (m_path / name).string(); }

    std::string Write(const std::string& name, const std::string& bytes) const {
        // The unnamed stream closes at the end of this statement, so the bytes have left its
        // buffer before the path is returned.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }

private:
    std::filesystem::path m_path;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The bytes of a file written as UTF-16LE with its byte-order mark.
inline std::string Utf16File(const std::string& utf8) {
    return "\xFF\xFE" + Utf16LeToBytes(Utf8ToUtf16(utf8));
}

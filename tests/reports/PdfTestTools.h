/*
 * Runs poppler's tools through the shell and returns what they print. Paths go in single quotes so
 * that blanks survive, and error output is merged in, so a failing tool's message arrives as the
 * text.
 */
#pragma once
// Reading PDFs back with poppler's command-line tools.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

inline std::string RunCommand(const std::string& command) {
    std::string output;
    // The deleter closes the pipe on each way out.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        // A pipe that cannot be opened gives an empty text.
        return output;
    }
    std::array<char, 4096> buffer{};
    size_t count = 0;
    while ((count = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        output.append(buffer.data(), count);
    }
    return output;
}

inline std::string PdfInfo(const std::string& path) {
    return RunCommand("pdfinfo '" + path + "' 2>&1");
}

// The text of one page (from 1), in reading order.
inline std::string PdfPageText(const std::string& path, int page) {
    const std::string n = std::to_string(page);
    return RunCommand("pdftotext -f " + n + " -l " + n + " '" + path + "' - 2>&1");
}

// The text of every page, in reading order.
inline std::string PdfDocumentText(const std::string& path) {
    return RunCommand("pdftotext '" + path + "' - 2>&1");
}

inline std::string PdfBoxes(const std::string& path) {
    return RunCommand("pdftotext -bbox '" + path + "' - 2>&1");
}

inline int PdfPageCount(const std::string& path) {
    const std::string info = PdfInfo(path);
    const size_t at = info.find("Pages:");
    // In "Pages:   3" the number is read after the six characters of the label; stoi skips the
    // blanks. Without that label the result is -1.
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

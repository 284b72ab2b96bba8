/*
 * Turns misfits into lines of text instead of asserting, so a caller can compare the result with
 * an empty list. TextFitFaults reads the word boxes once and holds each word against its page, the
 * drawn lines and the words after it. It then looks up the drawn texts among the words read and
 * last renders the pages to check their rim. Word boxes measure y down from the top while drawings
 * measure it up from the bottom, so CheckLines needs the page height to compare the two.
 */
#pragma once
// Whether the texts of a written PDF fit: poppler's word boxes (pdftotext -bbox) against the page
// edges, the grid lines the writer drew and each other, every drawn text found back, and a
// render (pdftoppm) whose outer rim stays blank.
#include "PdfTestTools.h"
#include "reports/PdfDocument.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

struct PdfWordBox {
    // Counts from 1, so the word's page box is at page - 1.
    int page = 0;
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // points from the top left, as poppler gives
};

struct PdfPageBox {
    double width = 0, height = 0;
};

struct PdfLayoutRead {
    std::vector<PdfPageBox> pages; // page n at n - 1
    std::vector<PdfWordBox> words;
};

// The ampersand comes last in the table: "&amp;lt;" must end as "&lt;", and replacing it first
// would turn that into "<".
inline std::string XmlUnescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at)) {
            text.replace(at, std::string(entity).size(), character);
            // Steps past the character just put in, so "&amp;amp;" becomes "&amp;" and is not
            // unescaped a second time.
            ++at;
        }
    }
    return text;
}

inline PdfLayoutRead ReadPdfLayout(const std::string& path) {
    static const std::regex kPage(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    // Coordinates may be negative here, since a word can start left of or above the page;
    // TextFitFaults reports those. Both patterns need the whole tag on one line, as the output is
    // read line by line.
    static const std::regex kWord(
        R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    PdfLayoutRead read;
    std::istringstream lines(PdfBoxes(path));
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, kPage)) {
            read.pages.push_back({std::stod(match[1]), std::stod(match[2])});
        } else if (std::regex_search(line, match, kWord) && !read.pages.empty()) {
            // A word belongs to the last page tag seen, so the page number is the count of pages
            // so far. Words before the first page are dropped, which keeps page - 1 a valid index.
            read.words.push_back({static_cast<int>(read.pages.size()), XmlUnescaped(match[5]),
                                  std::stod(match[1]), std::stod(match[2]), std::stod(match[3]),
                                  std::stod(match[4])});
        }
    }
    return read;
}

namespace pdf_fit {

constexpr double kSlack = 0.3; // points a text may touch a line or another text

// The band of a word that ink fills (cap height down to the baseline), from poppler's box, which
// adds the font's ascent and descent (about 0.93 and 0.22 of the size for the base fonts).
struct Band {
    double top, bottom;
};
// A box from 88.5 to 100 is 11.5 high, so the size is 10, the baseline 97.8 and the top of the ink
// 90.8. Without this narrowing, the boxes of closely set lines would overlap although their ink
// does not.
inline Band InkBand(const PdfWordBox& w) {
    const double size = (w.yMax - w.yMin) / 1.15;
    const double baseline = w.yMax - 0.22 * size;
    return {baseline - 0.70 * size, baseline};
}

// Expects each span in ascending order. 0 to 10 against 9.8 to 20 shares 0.2 and passes; against
// 9.5 to 20 it shares 0.5 and counts. Spans that lie apart give a negative number.
inline bool Overlap(double a1, double a2, double b1, double b2) {
    return std::min(a2, b2) - std::max(a1, b1) > kSlack;
}

inline std::string Where(const PdfWordBox& w) {
    std::ostringstream out;
    out << "page " << w.page << " \"" << w.text << "\" at " << w.xMin << "," << w.yMin << "-"
        << w.xMax << "," << w.yMax;
    return out.str();
}

inline void CheckLines(const PdfWordBox& w, const std::vector<PdfDrawing>& drawings, double height,
                       std::vector<std::string>& faults) {
    const Band band = InkBand(w);
    for (const PdfDrawing& d : drawings) {
        if (d.kind != PdfDrawing::Kind::Line || d.page != w.page) {
            continue;
        }
        // The larger y becomes the top after the flip: on a page 842 high, a line from y 100 to
        // 700 runs from 142 to 742.
        const double top = height - std::max(d.y, d.y2);
        const double bottom = height - std::min(d.y, d.y2);
        // Slanted lines are neither vertical nor horizontal and are not tested against the words.
        const bool vertical = d.x == d.x2;
        const bool horizontal = d.y == d.y2;
        // The line must lie more than the slack inside the word, so a text that just touches its
        // cell border passes.
        if (vertical && d.x > w.xMin + kSlack && d.x < w.xMax - kSlack &&
            Overlap(band.top, band.bottom, top, bottom)) {
            faults.push_back(Where(w) + " crosses the vertical line at x " + std::to_string(d.x));
        }
        if (horizontal && top > band.top + kSlack && top < band.bottom - kSlack &&
            Overlap(w.xMin, w.xMax, std::min(d.x, d.x2), std::max(d.x, d.x2))) {
            faults.push_back(Where(w) + " is cut by the line at y " + std::to_string(d.y));
        }
    }
}

// Each word of a drawn text is found in a word poppler read on that page.
inline void CheckFoundBack(const PdfLayoutRead& read, const std::vector<PdfDrawing>& drawings,
                           std::vector<std::string>& faults) {
    for (const PdfDrawing& d : drawings) {
        if (d.kind != PdfDrawing::Kind::Text) {
            continue;
        }
        // Split at white space, because poppler reports single words while a drawn text may hold
        // several.
        std::istringstream tokens(d.text);
        std::string token;
        while (tokens >> token) {
            const bool found = std::any_of(read.words.begin(), read.words.end(), [&](auto& w) {
                // A part of a word is enough, since poppler may join neighbouring texts into one
                // word. Occurrences are not counted: one word read can answer for several equal
                // tokens.
                return w.page == d.page && w.text.find(token) != std::string::npos;
            });
            if (!found) {
                faults.push_back("page " + std::to_string(d.page) + " \"" + token +
                                 "\" drawn but not on the page");
            }
        }
    }
}

// Dark pixels in the outermost two points of each page rendered at 72 dpi.
inline void CheckRim(const std::string& path, std::vector<std::string>& faults) {
    // For /x/r.pdf the prefix is /x/r.rim, and pdftoppm adds a dash, the page number and an
    // extension. The loop below picks out the images by "r.rim-" at the start of the name.
    const std::filesystem::path prefix = std::filesystem::path(path).replace_extension("rim");
    RunCommand("pdftoppm -r 72 -gray '" + path + "' '" + prefix.string() + "' 2>&1");
    const std::filesystem::path folder = prefix.parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix.filename().string() + "-", 0) != 0) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::string magic;
        int width = 0, height = 0, maxValue = 0;
        in >> magic >> width >> height >> maxValue;
        // Takes the single white-space byte that ends the PGM header; the pixels start right after
        // it, and a second byte taken would shift them all.
        in.get();
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height);
        in.read(reinterpret_cast<char*>(pixels.data()),
                static_cast<std::streamsize>(pixels.size()));
        int dark = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // At 72 dpi a pixel is a point, so two pixels make the two-point rim.
                const bool rim = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
                dark += rim && pixels[static_cast<size_t>(y) * width + x] < 128 ? 1 : 0;
            }
        }
        if (magic != "P5" || dark > 0) {
            faults.push_back(name + ": " + std::to_string(dark) + " dark pixels at the page edge");
        }
        // Removed once read, so that a later run with the same path does not meet old images.
        std::filesystem::remove(entry.path());
    }
}

} // namespace pdf_fit

// Every fault found, one line each; empty when every text fits.
inline std::vector<std::string> TextFitFaults(const std::string& path,
                                              const std::vector<PdfDrawing>& drawings) {
    using namespace pdf_fit;
    const PdfLayoutRead read = ReadPdfLayout(path);
    std::vector<std::string> faults;
    // A failing pdftotext leaves only its error message in the output, which matches neither
    // pattern. Without this return, that would show up merely as missing words.
    if (read.pages.empty()) {
        return {"no page read from " + path};
    }
    for (size_t i = 0; i < read.words.size(); ++i) {
        const PdfWordBox& w = read.words[i];
        const PdfPageBox& page = read.pages[static_cast<size_t>(w.page - 1)];
        if (w.xMin < 0 || w.yMin < 0 || w.xMax > page.width || w.yMax > page.height) {
            faults.push_back(Where(w) + " leaves the page");
        }
        CheckLines(w, drawings, page.height, faults);
        // Starting after i compares each pair once and never a word with itself.
        for (size_t j = i + 1; j < read.words.size(); ++j) {
            const PdfWordBox& o = read.words[j];
            const Band a = InkBand(w), b = InkBand(o);
            if (o.page == w.page && Overlap(w.xMin, w.xMax, o.xMin, o.xMax) &&
                Overlap(a.top, a.bottom, b.top, b.bottom)) {
                faults.push_back(Where(w) + " overlaps \"" + o.text + "\"");
            }
        }
    }
    CheckFoundBack(read, drawings, faults);
    CheckRim(path, faults);
    return faults;
}

/*
 * Makes XML element names from free text by testing whole code points: UTF-8 is decoded to UTF-16,
 * surrogate pairs are joined, unfit points are replaced and the result is encoded again.
 * UniqueXmlElementNames builds on XmlElementName and keeps the names already given in a set.
 */
#include "reports/XmlNames.h"

#include "core/TextCodec.h"

#include <set>

namespace {

// The characters beyond ASCII that may start a name. The gaps matter: × (0xD7) and ÷ (0xF7) are
// left out.
bool InRanges(char32_t c) {
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

// Colons are left out: namespace-aware readers refuse an unbound prefix.
bool CanStartName(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || InRanges(c);
}

bool CanBeInName(char32_t c) {
    return CanStartName(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

void AppendPoint(std::u16string& out, char32_t point) {
    // Splits a point beyond 16 bits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
    // gives 0xD83D and 0xDE00.
    if (point >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(point);
    }
}

std::u32string CodePoints(std::string_view utf8) {
    const std::u16string units = Utf8ToUtf16(utf8);
    std::u32string points;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // The unit after a high surrogate is taken as its partner, so the units must be
        // well-formed UTF-16.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size()) {
            points +=
                static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            points += unit;
        }
    }
    return points;
}

} // namespace

std::string XmlElementName(std::string_view text) {
    const std::u32string points = CodePoints(text);
    if (points.empty()) {
        return "_";
    }
    std::u16string name;
    // The first character is still written by the loop below, so "5G" becomes "_5G" and "(R)"
    // becomes "__R_".
    if (!CanStartName(points[0])) {
        name += u'_';
    }
    for (char32_t point : points) {
        AppendPoint(name, CanBeInName(point) ? point : U'_');
    }
    return Utf16ToUtf8(name);
}

std::vector<std::string> UniqueXmlElementNames(const std::vector<std::string>& texts) {
    std::vector<std::string> names(texts.size());
    std::set<std::string> taken;
    // Valid names first, so a name readers know stays with its own text.
    for (size_t i = 0; i < texts.size(); ++i) {
        // A second copy of a valid name fails the insert and is left for the next pass.
        if (XmlElementName(texts[i]) == texts[i] && taken.insert(texts[i]).second) {
            names[i] = texts[i];
        }
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        // An empty slot marks a text without a name yet; XmlElementName does not return an empty
        // name.
        if (!names[i].empty()) {
            continue;
        }
        const std::string base = XmlElementName(texts[i]);
        std::string name = base;
        // Two texts "A" give "A" and "A_2"; if "A_2" is itself among the texts, the second becomes
        // "A_3".
        for (int n = 2; !taken.insert(name).second; ++n) {
            name = base + "_" + std::to_string(n);
        }
        names[i] = name;
    }
    return names;
}

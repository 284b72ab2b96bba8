/*
 * Converts text between UTF-8, UTF-16LE and Windows-1252. Whole strings go through Convert, a loop
 * around iconv that replaces what it cannot convert; single characters go through a table and a
 * small UTF-8 decoder. The five bytes Windows-1252 leaves undefined never reach iconv as such:
 * both string directions cut the text there and copy them by hand, in agreement with the table.
 * CharactersOutsideCp1252 uses the single-character functions to find what would be lost, and
 * CharacterList prints it.
 */
#include "core/TextCodec.h"

#include "core/FileNames.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <set>
#include <stdexcept>

namespace {

// One iconv conversion; an unconvertible or invalid input unit is replaced and skipped.
std::string Convert(const char* to, const char* from, std::string_view input,
                    std::string_view replacement, size_t inputUnit) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    std::string out;
    out.reserve(input.size() * 2);
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        // iconv moves the input and output pointers even when it fails, so what it converted
        // before the stop is appended first and the replacement lands in the right place.
        size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, dst);
        // E2BIG only means that the buffer is full: the next round goes on from the same input
        // with an empty one.
        if (rc != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: replace the offending unit and go on.
        out.append(replacement);
        size_t skip = std::min(inLeft, inputUnit);
        if (inputUnit == 1 && std::string_view(from) == "UTF-8") {
            // Skip a whole UTF-8 sequence, not just its lead byte.
            skip = 1;
            // A character the target lacks thus gives one replacement, not one per byte: for E4 B8
            // AD the skip grows from 1 to 3.
            while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
                ++skip;
        }
        in += skip;
        inLeft -= skip;
    }
    iconv_close(cd);
    return out;
}

} // namespace

std::u16string BytesToUtf16Le(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // The low byte comes first: AC 20 gives 0x20AC. Without the unsigned casts a byte from 0x80 up
    // could be sign-extended and spoil the high half. An odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8));
    return units;
}

std::string Utf16LeToBytes(std::u16string_view units) {
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    // Convert appends the replacement as it is, so it must be in the target encoding: FD FF is
    // U+FFFD in UTF-16LE.
    return BytesToUtf16Le(Convert("UTF-16LE", "UTF-8", utf8, std::string("\xFD\xFF", 2), 1));
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string bytes = Utf16LeToBytes(utf16);
    // The input unit is 2 bytes, so a lone surrogate is skipped whole and the units after it stay
    // aligned.
    return Convert("UTF-8", "UTF-16LE", bytes, "\xEF\xBF\xBD", 2);
}

std::string Utf8ToCp1252(std::string_view utf8) {
    // The C1 controls stand for the five bytes Windows-1252 leaves undefined (see below).
    std::string out;
    size_t start = 0;
    // The extra round at i == size converts the tail. For 41 C2 81 42, "A" is converted at i = 1,
    // 81 is copied, start becomes 3, and the last round converts "B", which gives 41 81 42.
    for (size_t i = 0; i <= utf8.size(); ++i) {
        bool c1 = false;
        // C2 is only ever a lead byte in UTF-8, so the match cannot begin inside another
        // character.
        if (i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i]) == 0xC2) {
            unsigned char c = static_cast<unsigned char>(utf8[i + 1]);
            c1 = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        }
        if (i == utf8.size() || c1) {
            out += Convert("WINDOWS-1252", "UTF-8", utf8.substr(start, i - start), "?", 1);
            if (c1)
                out.push_back(utf8[i + 1]);
            start = i + 2;
            ++i;
        }
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    // The five bytes Windows-1252 leaves undefined map to the C1 controls of the same value,
    // so that every byte from the wire survives a round trip.
    std::string out;
    out.reserve(bytes.size());
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        bool undefined = false;
        if (i < bytes.size()) {
            unsigned char c = static_cast<unsigned char>(bytes[i]);
            undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        }
        if (i == bytes.size() || undefined) {
            out += Convert("UTF-8", "WINDOWS-1252", bytes.substr(start, i - start), "?", 1);
            if (undefined) {
                unsigned char c = static_cast<unsigned char>(bytes[i]);
                // U+0080 to U+00BF are written in UTF-8 as C2 and the same byte, so 81 becomes C2
                // 81, which Utf8ToCp1252 turns back into 81.
                out.push_back(static_cast<char>(0xC2));
                out.push_back(static_cast<char>(c));
            }
            start = i + 1;
        }
    }
    return out;
}

namespace {

// The characters of the bytes 0x80-0x9F; the five undefined bytes stand for themselves.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

} // namespace

// `at` must lie inside the text. Bytes below 0x80 are the caller's to handle, as they have no
// sequence length here and give U+FFFD.
std::pair<char32_t, size_t> DecodeUtf8At(std::string_view utf8, size_t at) {
    const auto byte = [&utf8](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const unsigned char lead = byte(at);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > utf8.size())
        return {0xFFFD, 1};
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
    // gives 2, then 0x82, then 0x20AC.
    char32_t c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return {0xFFFD, 1};
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    return {c, length};
}

char16_t Cp1252Character(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

std::optional<unsigned char> Cp1252Byte(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<unsigned char>(character);
    // U+0080 to U+009F are searched too, and only the five that stand for undefined bytes are
    // found. U+20AC at index 0 gives 0x80, U+0178 at index 31 gives 0x9F.
    const auto at = std::find(kCp1252High.begin(), kCp1252High.end(), character);
    if (at == kCp1252High.end())
        return std::nullopt;
    return static_cast<unsigned char>(0x80 + (at - kCp1252High.begin()));
}

std::vector<std::string> CharactersOutsideCp1252(std::string_view utf8) {
    std::vector<std::string> outside;
    std::set<char32_t> seen;
    for (size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            ++at;
            continue;
        }
        const auto [c, length] = DecodeUtf8At(utf8, at);
        // Bad bytes and a real U+FFFD count as one character. It is listed in its own UTF-8 form,
        // never as the raw byte, so the list stays valid UTF-8.
        if (!Cp1252Byte(c) && seen.insert(c).second)
            outside.push_back(c == 0xFFFD ? std::string("\xEF\xBF\xBD")
                                          : std::string(utf8.substr(at, length)));
        at += length;
    }
    return outside;
}

std::string CharacterList(const std::vector<std::string>& characters, size_t shown) {
    std::string list;
    for (size_t i = 0; i < characters.size() && i < shown; ++i)
        list += (i == 0 ? "" : " ") + VisibleText(characters[i]);
    // Three characters with `shown` 2 give the first two and " ...".
    if (characters.size() > shown)
        list += " ...";
    return list;
}

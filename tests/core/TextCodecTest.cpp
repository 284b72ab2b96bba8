#include "core/TextCodec.h"
#include "core/Numbers.h"

#include <gtest/gtest.h>

TEST(TextCodec, Cp1252RoundTripKeepsEveryByte) {
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(TextCodec, Cp1252MapsEuroAndAccentsAndReplacesTheRest) {
    EXPECT_EQ(Cp1252ToUtf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
    EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC\xC3\xA9"), "\x80\xE9");
    EXPECT_EQ(Utf8ToCp1252("a\xE4\xB8\xADz"), "a?z"); // a CJK character has no single byte
    EXPECT_EQ(Utf8ToCp1252("a\xFFz"), "a?z");         // invalid UTF-8
}

TEST(TextCodec, Utf16RoundTripIncludingSurrogates) {
    std::string text = "Caf\xC3\xA9 \xF0\x9F\x93\xA1";
    std::u16string units = Utf8ToUtf16(text);
    EXPECT_EQ(units.size(), 7u);
    EXPECT_EQ(Utf16ToUtf8(units), text);
    EXPECT_EQ(Utf16LeToBytes(u"A\u00e9"), std::string("A\0\xE9\0", 4));
    EXPECT_EQ(BytesToUtf16Le(std::string("A\0\xE9\0", 4)), u"A\u00e9");
}

TEST(Numbers, AtoiLeadingBehavesLikeTheCLibrary) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"5", 5},
                 {"abc", 0},
                 {"", 0},
                 {"  42x", 42},
                 {"-7", -7},
                 {"+3", 3},
                 {"99999999999", 2147483647}};
    for (const auto& c : cases)
        EXPECT_EQ(AtoiLeading(c.text), c.value) << c.text;
}

TEST(Numbers, HexAndFloatParsing) {
    EXPECT_EQ(HexLeading("0000C000"), 0xC000u);
    EXPECT_EQ(HexLeading("1a"), 0x1Au);
    EXPECT_EQ(HexLeading("0x1F g"), 0x1Fu);
    EXPECT_EQ(HexLeading("zz"), 0u);
    EXPECT_TRUE(IsHexText("00aF"));
    EXPECT_FALSE(IsHexText("0g"));
    EXPECT_FALSE(IsHexText(""));
    EXPECT_DOUBLE_EQ(AtofLeading(" 3.25abc"), 3.25);
    EXPECT_DOUBLE_EQ(AtofLeading("-1.5"), -1.5);
    EXPECT_DOUBLE_EQ(AtofLeading("v1"), 0.0);
    EXPECT_EQ(FormatFixed(474.0, 2), "474.00");
}

// Each character Windows-1252 cannot hold is named once, in order; its own letters, the euro sign
// and the five bytes it leaves undefined are not.
TEST(TextCodec, CharactersOutsideCp1252AreNamedOnce) {
    const struct {
        std::string text;
        std::vector<std::string> outside;
    } cases[] = {
        {"plain ASCII", {}},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xC5\xB8 \xC2\x81\xC2\x9D", {}}, // é € Ÿ and two C1
        {"\xD0\x96\xD1\x83\xD0\xBA\xD0\x96", {"\xD0\x96", "\xD1\x83", "\xD0\xBA"}}, // Жук Ж
        {"5\xE2\x82\xAC \xE2\x86\x92 \xE4\xB8\xAD \xE2\x9C\x93 na\xC3\xAFve",
         {"\xE2\x86\x92", "\xE4\xB8\xAD", "\xE2\x9C\x93"}},
        {"\xF0\x9F\x93\xA1 \xC2\x80", {"\xF0\x9F\x93\xA1", "\xC2\x80"}}, // outside the BMP, a C1
        {"a\xFFz", {"\xEF\xBF\xBD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CharactersOutsideCp1252(c.text), c.outside);
        // Whatever the check passes survives the code page unchanged.
        if (c.outside.empty()) {
            EXPECT_EQ(Cp1252ToUtf8(Utf8ToCp1252(c.text)), c.text);
        }
    }
    EXPECT_EQ(CharacterList({"a", "b", "c"}, 2), "a b ...");
    EXPECT_EQ(CharacterList({"a", "b"}, 2), "a b");
    // Characters that show as nothing are named in a form that shows.
    EXPECT_EQ(CharacterList({"\u0085", "\u0141", "\u200B"}), "\\u0085 \u0141 \\u200B");
}

// The one-character tables agree with the converter of whole texts.
TEST(TextCodec, CharacterTablesAgreeWithTheConverter) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(Utf16ToUtf8(std::u16string(1, Cp1252Character(static_cast<unsigned char>(byte)))),
                  Cp1252ToUtf8(one))
            << byte;
    }
    for (char32_t c = 1; c < 0x2200; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        const std::string converted = Utf8ToCp1252(Utf16ToUtf8(std::u16string(1, char16_t(c))));
        const std::optional<unsigned char> byte = Cp1252Byte(c);
        EXPECT_EQ(byte.has_value(), c == '?' || converted != "?") << static_cast<int>(c);
        if (byte) {
            EXPECT_EQ(converted, std::string(1, static_cast<char>(*byte))) << static_cast<int>(c);
        }
    }
}

// Names and texts from outside (instruments, packages, servers, scripts) before they become local
// paths or go on the wire.
#include "core/FileNames.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlainFileName, NamesFromOutside) {
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"logo.bmp", true},
        {"PLAN 1.CAN", true},
        {"..hidden", true},
        {"a..b", true},
        {"~", true},
        {"Mise\xC3\xA0jour.pro", true}, // UTF-8 bytes are no control characters
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"a/b", false},
        {"/etc/passwd", false},
        {"dir\\file", false},
        {std::string("a\0b", 3), false},
        // A CR would put a second command line on the wire and into the stored name.
        {"x\r*ZZ99", false},
        {"x\n", false},
        {"tab\tname", false},
        {"xon\x11", false},
        {"\x1F", false},
        {"del\x7F", false},
        // The temporaries' form: start-up would take such a file for a leftover.
        {".velmora3-temporary-12-3", false},
        {".velmora3-temporary-clip.ts", false},
        {"Holiday clips.tmp3999999-1", true},
        {".velmora3-temp", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << '"' << c.name << '"';
}

TEST(ControlCharacters, BelowBlankAndDelete) {
    const struct {
        std::string text;
        bool control;
    } cases[] = {
        {"", false},
        {"*?FL05logo", false},
        {" ~", false},
        {"\xC3\xA0\xE2\x82\xAC", false},
        {"*AB\r*ZZ99", true},
        {"\t", true},
        {std::string(1, '\0'), true},
        {"\x11", true},
        {"\x1F", true},
        {"\x7F", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasControlCharacter(c.text), c.control) << '"' << c.text << '"';
}

// Whatever shows as nothing is written out: controls, C1 controls, zero-width and direction marks,
// and bytes that are no UTF-8. What shows stays as it is.
TEST(VisibleText, EveryInvisibleCharacterIsWrittenOut) {
    const struct {
        std::string text;
        std::string visible;
    } cases[] = {
        {"plain name.dl", "plain name.dl"},
        {"caf\u00e9 \u20ac \u0141\u00f3d\u017a \u65e5",
         "caf\u00e9 \u20ac \u0141\u00f3d\u017a \u65e5"},
        {"a\r*FD", "a\\x0D*FD"},
        {std::string("\0\x1F\x7F", 3), "\\x00\\x1F\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"nel\u0085x.dl", "nel\\u0085x.dl"},
        {"\u0080\u009F", "\\u0080\\u009F"},
        {"zero\u200Bwidth\u200D", "zero\\u200Bwidth\\u200D"},
        {"\u202Egnp.exe", "\\u202Egnp.exe"},
        {"\u00AD\u2028\u2066\uFEFF", "\\u00AD\\u2028\\u2066\\uFEFF"},
        {"tag\U000E0041", "tag\\U000E0041"},
        {"a\xFFz\xC3", "a\\xFFz\\xC3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisibleText(c.text), c.visible) << c.visible;
}

TEST(TrimCharacters, OnlyTheGivenCharactersAndOnlyAtTheEnds) {
    const struct {
        std::string text;
        std::string characters;
        std::string trimmed;
    } cases[] = {
        {" Day.log  ", " ", "Day.log"},
        {"a  b", " ", "a  b"},
        {" \tmail:25\t ", " ", "\tmail:25\t"},
        {" \tmail:25\t ", " \t", "mail:25"},
        {"    ", " ", ""},
        {"", " ", ""},
        {"x", " ", "x"},
        {"\r\n\v\f x \f\v\n\r", " \t\r\n\v\f", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimCharacters(c.text, c.characters), c.trimmed) << '"' << c.text << '"';
}

// The CSV viewer's field splitter, its column rule and the list separator.
#include "core/CsvFields.h"
#include "core/ListSeparator.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <string>
#include <vector>

using Fields = std::vector<std::string>;

// A line with n separators gives n + 1 fields: "a;b;;" has three and gives four, the last two
// empty, and an empty line gives one empty field. Blanks, tabs and CR are trimmed from both ends
// of a field, and quotes do not protect a separator.
TEST(SplitCsvFields, EverySeparatorEndsOneField) {
    const struct {
        const char* line;
        Fields fields;
    } cases[] = {
        {"a;b;c", {"a", "b", "c"}},
        {"a;;b", {"a", "", "b"}},
        {";a", {"", "a"}},
        {"a;;;b", {"a", "", "", "b"}},
        {"a;b;;", {"a", "b", "", ""}},
        {"a;;", {"a", "", ""}},
        {"x;y;", {"x", "y", ""}},
        {";", {"", ""}},
        {"", {""}},
        {" a ; b ", {"a", "b"}},
        {"\"q;r\"", {"\"q", "r\""}},
        {"tab\t;\tend\r", {"tab", "end"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCsvFields(c.line, ';'), c.fields) << '"' << c.line << '"';
    // With a comma as separator, the semicolon is ordinary text.
    EXPECT_EQ(SplitCsvFields("a,b;c", ','), (Fields{"a", "b;c"}));
}

// A line holds 255 fields at most; what follows the 255th is not shown, however long the line.
TEST(SplitCsvFields, TakesTheFirst255FieldsOfALine) {
    std::string line = "0";
    for (int i = 1; i < 300; ++i)
        line += ";" + std::to_string(i);
    const Fields fields = SplitCsvFields(line, ';');
    ASSERT_EQ(fields.size(), 255u);
    EXPECT_EQ(fields.front(), "0");
    // Counting starts at "0", so the 255th field is "254" and the 45 after it are dropped.
    EXPECT_EQ(fields.back(), "254");
    EXPECT_EQ(SplitCsvFields(std::string(6'000'000, ';'), ';').size(), 255u);
}

// The second argument tells whether columns were added before. Four fields give 4, the whole count
// and not the excess over three.
TEST(AddedColumnsFor, OnceForTheFirstLineOfMoreThanThreeFields) {
    EXPECT_EQ(AddedColumnsFor(3, false), 0u);
    EXPECT_EQ(AddedColumnsFor(4, false), 4u);
    EXPECT_EQ(AddedColumnsFor(5, false), 5u);
    EXPECT_EQ(AddedColumnsFor(5, true), 0u);
}

TEST(ListSeparator, CommaUnlessTheLocaleWritesADecimalComma) {
    EXPECT_EQ(ListSeparatorForLocale("C"), ",");
    // A locale that does not exist falls back to the comma.
    EXPECT_EQ(ListSeparatorForLocale("no_SUCH.locale"), ",");
    // The program's own numeric locale plays no part.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8"}) {
        // Creating a locale object shows whether the name is installed without changing the locale
        // of the process.
        const locale_t installed = ::newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
        if (installed == static_cast<locale_t>(0))
            continue;
        ::freelocale(installed);
        EXPECT_EQ(ListSeparatorForLocale(name), ";") << name;
        // One installed locale is enough; the test is skipped only when none of the three exists.
        return;
    }
    GTEST_SKIP() << "no locale with a decimal comma is installed";
}

/*
 * Checks that ReadLanguageList returns the element names of Language/Language.xml in file order,
 * ignores their texts and stops at 25 names.
 */
#include "core/LanguageList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ListOf(int count) {
    const fs::path program =
        fs::temp_directory_path() / ("languages-" + std::to_string(::getpid()));
    fs::remove_all(program);
    fs::create_directories(program / "Language");
    std::ofstream file(program / "Language/Language.xml", std::ios::binary);
    file << "<?xml version=\"1.0\"?>\n<Language>\n";
    for (int i = 0; i < count; ++i)
        file << "\t<Lang" << i << ">ignored text</Lang" << i << ">\n";
    file << "</Language>\n";
    // Closing writes out the buffered text; without it the reader could find an incomplete file.
    file.close();
    std::vector<std::string> names = ReadLanguageList(program.string());
    fs::remove_all(program);
    return names;
}

} // namespace

TEST(LanguageList, ElementNamesInFileOrderAtMostTwentyFive) {
    EXPECT_EQ(ListOf(3), (std::vector<std::string>{"Lang0", "Lang1", "Lang2"}));
    // Of Lang0 to Lang29 the first 25 stay, so the last name is Lang24.
    const std::vector<std::string> many = ListOf(30);
    ASSERT_EQ(many.size(), 25u);
    EXPECT_EQ(many.back(), "Lang24");
}

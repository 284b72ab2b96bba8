// One naming scheme for every temporary file and folder, read back by its owner's process id.
#include "core/TemporaryNames.h"
#include "core/FileNames.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(TemporaryNames, EachNameIsNewShortAndBesideItsTarget) {
    const std::string folder = "/data/Firmware/VARDEX-II/";
    const std::string first = TemporaryPathFor(folder + std::string(255, 'n'));
    const std::string second = TemporaryPathFor(folder + "Demo.zip");
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
        ASSERT_EQ(path.substr(0, folder.size()), folder);
        const std::string name = path.substr(folder.size());
        EXPECT_LE(name.size(), 41u) << name;
        EXPECT_EQ(TemporaryOwner(name), ::getpid()) << name;
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    }
    EXPECT_EQ(TemporaryOwner(".velmora3-temporary-42-7"), 42);
}

// Names a user, a server or an instrument may give their files belong to nobody, however much
// they look like a temporary.
TEST(TemporaryNames, NamesOfAnotherFormHaveNoOwner) {
    for (const char* name :
         {"Client.xml", "Holiday clips.tmp3999999-1", "LOGO.tmp77777-2", "Client.xml.tmp12-3",
          ".tmp12-3", ".velmora3-temporary-", ".velmora3-temporary-12-", ".velmora3-temporary--3",
          ".velmora3-temporary-12-3x", ".velmora3-temporary-x12-3", ".velmora3-temporary-0-1",
          ".velmora3-temporary-99999999999-1", "x.velmora3-temporary-12-3", "a.part"})
        EXPECT_FALSE(TemporaryOwner(name).has_value()) << name;
}

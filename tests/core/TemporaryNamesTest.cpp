// One naming scheme for every temporary file and folder, read back by its owner's process id.
#include "core/TemporaryNames.h"

#include <gtest/gtest.h>

#include <unistd.h>

TEST(TemporaryNames, EachNameIsNewBesideItsTargetAndNamesThisProcess) {
    const std::string first = TemporaryPathFor("/data/Firmware/VARDEX-II/Demo.zip");
    const std::string second = TemporaryPathFor("/data/Firmware/VARDEX-II/Demo.zip");
    EXPECT_NE(first, second);
    const std::string prefix = "/data/Firmware/VARDEX-II/Demo.zip.tmp";
    EXPECT_EQ(first.substr(0, prefix.size()), prefix);
    EXPECT_EQ(TemporaryOwner(first.substr(first.rfind('/') + 1)), ::getpid());
    EXPECT_EQ(TemporaryOwner("Demo-VARDEX-II.tmp42-7"), 42);
}

TEST(TemporaryNames, NamesOfAnotherFormHaveNoOwner) {
    for (const char* name :
         {"Client.xml", "Client.xml.tmp", "Client.xml.tmp12-", "Client.xml.tmp-3",
          "Client.xml.tmp12-3x", "Client.xml.tmpx12-3", ".tmp12-3", "Client.xml.tmp0-1",
          "Client.xml.tmp99999999999-1", "a.part"})
        EXPECT_FALSE(TemporaryOwner(name).has_value()) << name;
}

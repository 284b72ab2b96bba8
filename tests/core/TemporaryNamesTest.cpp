// One naming scheme for every temporary file and folder, read back by its writer: the process id
// and the time that process started.
#include "core/TemporaryNames.h"
#include "core/FileNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Field 22 of a process's stat line, as the kernel writes it.
unsigned long long StartTimeOf(const std::string& process) {
    std::ifstream stat("/proc/" + process + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int number = 3; number <= 22; ++number)
        fields >> field;
    return std::stoull(field);
}

} // namespace

TEST(TemporaryNames, EachNameIsNewShortAndBesideItsTarget) {
    const std::string folder = "/data/Firmware/VARDEX-II/";
    const std::string first = TemporaryPathFor(folder + std::string(255, 'n'));
    const std::string second = TemporaryPathFor(folder + "Demo.zip");
    EXPECT_NE(first, second);
    const TemporaryWriter self{::getpid(), StartTimeOf("self")};
    EXPECT_EQ(CurrentTemporaryWriter(), self);
    for (const std::string& path : {first, second}) {
        ASSERT_EQ(path.substr(0, folder.size()), folder);
        const std::string name = path.substr(folder.size());
        // Prefix, a process id of 7 digits, a start time of 8 base-36 digits, a counter of 10.
        EXPECT_LE(name.size(), 47u) << name;
        EXPECT_EQ(TemporaryOwner(name), self) << name;
        EXPECT_FALSE(IsPlainFileName(name)) << name;
    }
    EXPECT_EQ(TemporaryOwner(".velmora3-temporary-42-z1-7"), (TemporaryWriter{42, 35 * 36 + 1}));
}

// Names a user, a server or an instrument may give their files belong to nobody, however much
// they look like a temporary.
TEST(TemporaryNames, NamesOfAnotherFormHaveNoOwner) {
    for (const char* name :
         {"Client.xml", "Holiday clips.tmp3999999-1", "LOGO.tmp77777-2", "Client.xml.tmp12-3",
          ".tmp12-3", ".velmora3-temporary-", ".velmora3-temporary-12-", ".velmora3-temporary-12-3",
          ".velmora3-temporary--3", ".velmora3-temporary-12-a-", ".velmora3-temporary-12--3",
          ".velmora3-temporary-12-a-3x", ".velmora3-temporary-x12-a-3", ".velmora3-temporary-0-a-1",
          ".velmora3-temporary-99999999999-a-1", ".velmora3-temporary-12-a!-1",
          "x.velmora3-temporary-12-a-3", "a.part"})
        EXPECT_FALSE(TemporaryOwner(name).has_value()) << name;
}

// In a container every run may get the same process id: a temporary carrying this process's id
// but another start time was left by an earlier run, and one of a process that has ended by
// nobody.
TEST(TemporaryNames, OnlyTheWriterItselfRuns) {
    const TemporaryWriter self = CurrentTemporaryWriter();
    const pid_t ended = ::fork();
    if (ended == 0)
        std::_Exit(0);
    ::waitpid(ended, nullptr, 0);
    EXPECT_TRUE(TemporaryWriterRuns(self));
    EXPECT_FALSE(TemporaryWriterRuns({self.pid, self.started + 1}));
    EXPECT_FALSE(TemporaryWriterRuns({self.pid, self.started - 1}));
    EXPECT_FALSE(TemporaryWriterRuns({ended, self.started}));
    const std::string parent = std::to_string(::getppid());
    EXPECT_TRUE(TemporaryWriterRuns({::getppid(), StartTimeOf(parent)}));
    EXPECT_FALSE(TemporaryWriterRuns({::getppid(), 0}));
}

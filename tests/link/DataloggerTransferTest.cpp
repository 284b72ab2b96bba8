// The names the datalogger listing takes from the instrument's entry answers.
#include "link/DataloggerTransfer.h"

#include <gtest/gtest.h>

namespace {

TEST(DataloggerEntryName, TakesCharacters13To28WithoutTheInstrumentsFillBytes) {
    struct Case {
        std::string answer;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"*FI0A00000010LOG1            \r\x11", "LOG1"},
        {"*FI0A00000010TER\xC3\x9CLOG\r1      \r", "TERLOG1"}, // byte 0xDC, CR inside
        {"*FI0A00000010ABCDEFGHIJKLMNOPQRS\r", "ABCDEFGHIJKLMNOP"},
        {"*FI0A00000010../x\r", "../x"}, // refused later, before it becomes a path
        {"ErrNAK", std::nullopt},
        {"ErrXON", std::nullopt},
        {"*FIErr", std::nullopt},
        {"*FI0A", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataloggerEntryName(c.answer), c.name) << c.answer;
}

} // namespace

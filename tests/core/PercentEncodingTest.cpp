// The one percent-encoding of names and values in addresses.
#include "core/PercentEncoding.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(PercentEncoding, OnlyTheUnreservedCharactersOfAnAddressStay) {
    const std::string unreserved =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        // Room for the percent sign, two digits and the closing zero.
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
        // The one-byte string keeps its length even for byte 0, so the search looks for a real
        // zero byte and finds none. A C string would be empty there and match at once.
        const bool stays = unreserved.find(one) != std::string::npos;
        EXPECT_EQ(PercentEncode(one), stays ? one : std::string(escaped)) << byte;
    }
}

TEST(PercentEncoding, NamesThatWouldChangeTheAddressAreEscaped) {
    // The percent sign itself becomes %25, so an encoded name can be decoded without doubt.
    const std::pair<std::string, std::string> cases[] = {
        {"VARDEX-II_3.10.zip", "VARDEX-II_3.10.zip"},
        {"fw 1.zip", "fw%201.zip"},
        {"a#b?c%.zip", "a%23b%3Fc%25.zip"},
        {"../x/y", "..%2Fx%2Fy"},
        {"\xC3\xA9~_", "%C3%A9~_"},
        {"", ""},
    };
    for (const auto& [name, encoded] : cases)
        EXPECT_EQ(PercentEncode(name), encoded) << name;
}

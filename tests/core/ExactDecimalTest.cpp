/*
 * Checks that ExactDecimal reads the number at the start of a text and then scales, compares and
 * formats it in decimal, free of binary floating-point error.
 */
#include "core/ExactDecimal.h"

#include <gtest/gtest.h>

TEST(ExactDecimal, ReadsTheLeadingNumberWithoutBinaryRounding) {
    const struct {
        const char* text;
        int power;
        // The value times ten to the given power, cut toward zero: 27500.9 at power 0 gives 27500.
        // Values beyond the range of int64_t stop at its limits.
        int64_t scaled;
    } table[] = {
        {"471.30", 3, 471300},
        {"474.05", 3, 474050},
        {"8.00 MHz BW", 3, 8000},
        {"27500.9 SYMB.RATE", 0, 27500},
        {"  -100 FR OFFSET", 0, -100},
        {"-0.5", 0, 0},
        {".5", 1, 5},
        {"007.250", 3, 7250},
        {"1.23456789", 9, 1234567890},
        {"99999999999999999999", 0, INT64_MAX},
        {"-99999999999999999999", 0, INT64_MIN},
    };
    for (const auto& row : table) {
        const std::optional<ExactDecimal> number = ExactDecimal::ReadLeading(row.text);
        ASSERT_TRUE(number) << row.text;
        EXPECT_EQ(number->ScaledTruncated(row.power), row.scaled) << row.text;
    }
    // Without a single digit there is no number, so a lone sign or point yields an empty optional.
    for (const char* text : {"", "MHz", "-", ".", " +x"}) {
        EXPECT_FALSE(ExactDecimal::ReadLeading(text)) << text;
    }
}

TEST(ExactDecimal, ComparesAndFormatsExactly) {
    const auto number = [](const char* text) { return *ExactDecimal::ReadLeading(text); };
    EXPECT_EQ(number("7.999").CompareTo(8), -1);
    EXPECT_EQ(number("8.000").CompareTo(8), 0);
    EXPECT_EQ(number("8.001").CompareTo(8), 1);
    EXPECT_EQ(number("-0.001").CompareTo(0), -1);
    EXPECT_EQ(number("0.00").CompareTo(0), 0);
    EXPECT_EQ(number("7.5").Fixed(2), "7.50");
    EXPECT_EQ(number("7.555").Fixed(2), "7.56");
    // Halves round away from zero, and the carry may lengthen the number: 9.995 becomes 10.00. A
    // result of zero loses its minus sign.
    EXPECT_EQ(number("9.995").Fixed(2), "10.00");
    EXPECT_EQ(number("-0.001").Fixed(2), "0.00");
    EXPECT_EQ(number("-2.5").Fixed(0), "-3");
    EXPECT_EQ(number("80").Fixed(2), "80.00");
}

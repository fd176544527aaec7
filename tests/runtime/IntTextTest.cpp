/*
 * Covers two integer text conversions. IntToStr writes any int64 as plain decimal.
 * ReadIntegerField parses a field into an int32, or throws Error with a message that quotes the
 * text as typed. The accepted forms are leading spaces, then either an optional sign and decimal
 * digits, or one hex prefix ($, x, X, 0x, 0X) followed by up to 32 bits that are read as two's
 * complement. The invalid table covers everything else, including trailing spaces, tabs, a sign
 * before hex and decimal values outside int32.
 */
#include "runtime/IntText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "runtime/Error.h"

namespace zelm {
namespace {

TEST(IntToStr, PlainDecimalWithASignOnlyWhenNegative) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(7), "7");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(1000000), "1000000");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
  // int64 min has no positive counterpart, so negating it before writing the digits would
  // overflow. This case fixes its full text.
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

struct FieldCase {
  const char* name;
  const char* text;
  // The parsed result is an int32, because the reader's range ends at int32, as the int32_max and
  // one_past cases show.
  std::int32_t value;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FieldCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadIntegerFieldValid : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ReadIntegerFieldValid, ReadsTheValue) {
  EXPECT_EQ(ReadIntegerField(GetParam().text), GetParam().value);
}

// Hex text is read as a 32-bit pattern, not as a magnitude: $80000000 is int32 min and $FFFFFFFF
// is -1, while the decimal 2147483648 is refused. Leading zeros don't count toward length: thirty
// digits ending in 1 are accepted, and so is $000000001 with nine hex digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIntegerFieldValid,
    ::testing::Values(
        FieldCase{"one", "1", 1}, FieldCase{"zero", "0", 0}, FieldCase{"minus_zero", "-0", 0},
        FieldCase{"leading_space", " 12", 12}, FieldCase{"many_leading_spaces", "     12", 12},
        FieldCase{"plus_sign", "+50", 50}, FieldCase{"minus_sign", "-50", -50},
        FieldCase{"space_then_sign", "  -7", -7}, FieldCase{"leading_zeros", "00012", 12},
        FieldCase{"int32_max", "2147483647", 2147483647},
        FieldCase{"int32_min", "-2147483648", std::numeric_limits<std::int32_t>::min()},
        FieldCase{"long_run_of_zeros", "000000000000000000000000000001", 1},
        FieldCase{"dollar_hex", "$1A", 26}, FieldCase{"lower_x_hex", "x1a", 26},
        FieldCase{"upper_x_hex", "X1A", 26}, FieldCase{"zero_x_hex", "0x1A", 26},
        FieldCase{"zero_upper_x_hex", "0X1a", 26}, FieldCase{"mixed_case_digits", "$aBcD", 43981},
        FieldCase{"space_then_hex", " $10", 16}, FieldCase{"hex_7fffffff", "$7FFFFFFF", 2147483647},
        FieldCase{"hex_80000000_is_int32_min", "$80000000",
                  std::numeric_limits<std::int32_t>::min()},
        FieldCase{"hex_ffffffff_is_minus_one", "$FFFFFFFF", -1},
        FieldCase{"zero_x_ffffffff", "0xffffffff", -1},
        FieldCase{"hex_with_leading_zeros", "$000000001", 1},
        FieldCase{"decimal_100000000", "100000000", 100000000}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadFieldCase {
  const char* name;
  const char* text;
};

// Test names and failure messages show the case by its name.
void PrintTo(const BadFieldCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadIntegerFieldInvalid : public ::testing::TestWithParam<BadFieldCase> {};

// The message repeats the original text between single quotes, spaces included, and what() must
// return the same characters as message().
TEST_P(ReadIntegerFieldInvalid, ThrowsWithTheTextAsTyped) {
  const std::string text = GetParam().text;
  try {
    ReadIntegerField(text);
    ADD_FAILURE() << "accepted '" << text << "'";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "'" + text + "' is not a valid integer value");
    EXPECT_STREQ(e.what(), e.message().c_str());
  }
}

// Only spaces may come before the number and nothing may follow it. A sign is allowed only before
// decimal digits, and hex digits only after a prefix, so "1A", "-$1" and "$0x1" all fail.
// "0x00000000FFFFFFFFF" fails because its value needs more than 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIntegerFieldInvalid,
    ::testing::Values(BadFieldCase{"empty", ""}, BadFieldCase{"only_spaces", "   "},
                      BadFieldCase{"letters", "abc"}, BadFieldCase{"trailing_space", "12 "},
                      BadFieldCase{"leading_tab", "\t12"}, BadFieldCase{"trailing_letter", "12a"},
                      BadFieldCase{"decimal_point", "1.5"}, BadFieldCase{"only_sign", "-"},
                      BadFieldCase{"space_after_sign", "- 1"}, BadFieldCase{"two_signs", "+-1"},
                      BadFieldCase{"one_past_int32_max", "2147483648"},
                      BadFieldCase{"one_past_int32_min", "-2147483649"},
                      BadFieldCase{"very_long_number", "99999999999999999999999999"},
                      BadFieldCase{"hex_one_past_ffffffff", "$100000000"},
                      BadFieldCase{"hex_many_digits", "0x00000000FFFFFFFFF"},
                      BadFieldCase{"hex_without_digits", "$"},
                      BadFieldCase{"zero_x_without_digits", "0x"},
                      BadFieldCase{"sign_before_hex", "-$1"},
                      BadFieldCase{"plus_before_hex", "+0x1"},
                      BadFieldCase{"not_a_hex_digit", "$1G"}, BadFieldCase{"hex_then_space", "$1 "},
                      BadFieldCase{"decimal_with_hex_digit", "1A"},
                      BadFieldCase{"two_prefixes", "$0x1"}, BadFieldCase{"non_ascii", "\xC2\xB5"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelm

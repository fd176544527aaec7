/*
 * Checks two number-to-text formats and the decimal separator they share. FormatGeneral gives up
 * to 15 significant digits and switches to E notation below 10^-4 and from 10^15 up.
 * FormatTwoDecimals cuts to two decimals, rounding halves away from zero, and falls back to the
 * general text from 10^18. Every case in kNumberCases runs twice, once with '.' and once with ',',
 * and the separator is set through the shared SetDecimalSeparator.
 */
#include "runtime/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>

namespace zelm {
namespace {

// Expected texts are written with a full stop; the table runs again with a comma separator.
struct NumberCase {
  const char* name;
  double value;
  const char* general;
  // The rounded text drops trailing zeros after the cut, so 3.999 shows as 4 and 1.005 as 1, and a
  // value that rounds to zero, such as -0.0004, loses its sign.
  const char* rounded;
};

// Test names and failure messages show the case by its name.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.name;
}

// Example: 999999999999999.9 is stored as 999999999999999.875. Its 18 digits keep .875, the
// two-decimal cut rounds that half away to .88, and the 15-digit general text carries into 1E15.
const NumberCase kNumberCases[] = {
    // Plain values.
    {"fifty", 50.0, "50", "50"},
    {"two", 2.0, "2", "2"},
    {"three", 3.0, "3", "3"},
    {"three_and_a_half", 3.5, "3.5", "3.5"},
    {"twelve_and_a_half", 12.5, "12.5", "12.5"},
    {"minus_a_quarter", -0.25, "-0.25", "-0.25"},
    {"hundred", 100.0, "100", "100"},
    {"zero", 0.0, "0", "0"},
    {"negative_zero", -0.0, "0", "0"},
    {"one_tenth", 0.1, "0.1", "0.1"},
    {"one_third", 1.0 / 3.0, "0.333333333333333", "0.33"},
    {"two_thirds", 2.0 / 3.0, "0.666666666666667", "0.67"},
    {"one_seventh", 1.0 / 7.0, "0.142857142857143", "0.14"},
    {"tenth_plus_fifth", 0.1 + 0.2, "0.3", "0.3"},
    {"point_00015", 0.00015, "0.00015", "0"},
    {"three_point_999", 3.999, "3.999", "4"},
    {"point_05", 0.05, "0.05", "0.05"},
    {"point_006", 0.006, "0.006", "0.01"},
    {"point_003", 0.003, "0.003", "0"},
    {"minus_point_0004", -0.0004, "-0.0004", "0"},
    {"minus_point_005", -0.005, "-0.005", "-0.01"},
    {"one_two_three_point_456", 123.456, "123.456", "123.46"},
    // Halves away from zero, judged on the 18-digit string.
    {"point_125_away_from_zero", 0.125, "0.125", "0.13"},
    {"minus_point_125_away_from_zero", -0.125, "-0.125", "-0.13"},
    {"two_point_675_lies_below", 2.675, "2.675", "2.67"},
    {"point_015_lies_below", 0.015, "0.015", "0.01"},
    {"one_point_005_lies_below", 1.005, "1.005", "1"},
    {"point_995_lies_below", 0.995, "0.995", "0.99"},
    {"eighths_half_away", 12345678.125, "12345678.125", "12345678.13"},
    // The 18-digit rounding comes first: these lie just below the half, but their 18 digits end
    // in an exact 5 which the cut then rounds up.
    {"eighteen_digits_make_a_half_general", 492.6153195771725, "492.615319577173", "492.62"},
    {"eighteen_digits_make_a_half_rounded", 1000.005, "1000.005", "1000.01"},
    {"eighteen_digits_make_a_half_negative", -1000.005, "-1000.005", "-1000.01"},
    // Exactly x.125 beyond 10^15: the 18th digit is a tie, rounded to even before the cut.
    {"tie_at_the_eighteenth_digit_to_even", 1000000000000000.125, "1E15", "1000000000000000.12"},
    {"tie_at_the_eighteenth_digit_up", 1000000000000000.375, "1E15", "1000000000000000.38"},
    // Carries through nines.
    {"carry_to_one", 1.0 - 0x1p-53, "1", "1"},
    {"carry_rounded_to_hundred", 99.995, "99.995", "100"},
    {"carry_rounded_to_one", 0.9999, "0.9999", "1"},
    {"carry_over_the_upper_threshold", 999999999999999.9, "1E15", "999999999999999.88"},
    {"carry_over_the_lower_threshold", 0.00009999999999999999, "0.0001", "0"},
    {"carry_at_just_below_ten_to_the_18", 999999999999999872.0, "1E18", "999999999999999872"},
    // The scientific thresholds of the general format.
    {"ten_to_the_minus_4_is_fixed", 0.0001, "0.0001", "0"},
    {"below_ten_to_the_minus_4", 0.000099, "9.9E-5", "0"},
    {"ten_to_the_minus_5", 0.00001, "1E-5", "0"},
    {"one_and_a_half_micro", 0.0000015, "1.5E-6", "0"},
    {"minus_one_and_a_half_micro", -0.0000015, "-1.5E-6", "0"},
    {"fifteen_nines_is_fixed", 999999999999999.0, "999999999999999", "999999999999999"},
    {"ten_to_the_14", 1e14, "100000000000000", "100000000000000"},
    {"ten_to_the_15", 1e15, "1E15", "1000000000000000"},
    {"fifteen_digits_cut", 123456789012345.67, "123456789012346", "123456789012345.67"},
    {"ten_to_the_16", 1e16, "1E16", "10000000000000000"},
    {"one_and_a_half_ten_to_the_17", 1.5e17, "1.5E17", "150000000000000000"},
    {"eighteen_digits_shown", 123456789012345678.0, "1.23456789012346E17", "123456789012345680"},
    // The rounded format falls back to the general one from 10^18 on.
    {"ten_to_the_18_falls_back", 1e18, "1E18", "1E18"},
    {"two_to_the_60_falls_back", 1152921504606846976.0, "1.15292150460685E18",
     "1.15292150460685E18"},
    {"largest_double", std::numeric_limits<double>::max(), "1.79769313486232E308",
     "1.79769313486232E308"},
    {"tiny", 1e-300, "1E-300", "0"},
    {"smallest_denormal", std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324", "0"},
};

// Every '.' is replaced, which works because an expected text holds at most one and E notation
// holds none.
std::string withSeparator(std::string text, char separator) {
  std::replace(text.begin(), text.end(), '.', separator);
  return text;
}

class NumberFormats : public ::testing::TestWithParam<std::tuple<char, NumberCase>> {
 protected:
  // The separator is shared state that outlives a test, so TearDown restores '.', which
  // IsAFullStopUntilSet and the non-finite test assume.
  void SetUp() override { SetDecimalSeparator(std::get<0>(GetParam())); }
  void TearDown() override { SetDecimalSeparator('.'); }
};

TEST_P(NumberFormats, GeneralFormat) {
  const auto& [separator, c] = GetParam();
  // Each format is called twice with the same value, so a result that depended on state left by
  // the previous call fails the second comparison.
  EXPECT_EQ(FormatGeneral(c.value), withSeparator(c.general, separator));
  EXPECT_EQ(FormatGeneral(c.value), withSeparator(c.general, separator));
}

TEST_P(NumberFormats, RoundedFormat) {
  const auto& [separator, c] = GetParam();
  EXPECT_EQ(FormatTwoDecimals(c.value), withSeparator(c.rounded, separator));
  EXPECT_EQ(FormatTwoDecimals(c.value), withSeparator(c.rounded, separator));
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberFormats,
                         ::testing::Combine(::testing::Values('.', ','),
                                            ::testing::ValuesIn(kNumberCases)),
                         [](const auto& info) {
                           // The stop_ or comma_ prefix keeps the two runs of each case apart in
                           // test names.
                           return std::string(std::get<0>(info.param) == '.' ? "stop_" : "comma_") +
                                  std::get<1>(info.param).name;
                         });

// The first check relies on every earlier test having restored the separator to '.'.
TEST(DecimalSeparator, IsAFullStopUntilSet) {
  EXPECT_EQ(DecimalSeparator(), '.');
  SetDecimalSeparator(',');
  EXPECT_EQ(DecimalSeparator(), ',');
  EXPECT_EQ(FormatGeneral(12.5), "12,5");
  SetDecimalSeparator('.');
  EXPECT_EQ(FormatGeneral(12.5), "12.5");
}

TEST(DecimalSeparator, TakesTheLocalesOnlyWhenItIsOneAsciiCharacter) {
  EXPECT_EQ(DecimalSeparatorFor("."), '.');
  EXPECT_EQ(DecimalSeparatorFor(","), ',');
  // Empty text and text longer than one byte both fall back to '.' instead of taking only a part
  // of the string.
  EXPECT_EQ(DecimalSeparatorFor(""), '.');
  EXPECT_EQ(DecimalSeparatorFor(",,"), '.');
  // The Arabic decimal separator U+066B needs two bytes the 8-bit text cannot carry.
  EXPECT_EQ(DecimalSeparatorFor("\xD9\xAB"), '.');
}

// Non-finite values get fixed names, with a minus for negative infinity, and FormatTwoDecimals
// uses the same names.
TEST(NumberFormats, NonFiniteValuesAreNamed) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(FormatGeneral(inf), "INF");
  EXPECT_EQ(FormatGeneral(-inf), "-INF");
  EXPECT_EQ(FormatGeneral(std::nan("")), "NAN");
  EXPECT_EQ(FormatTwoDecimals(-inf), "-INF");
}

}  // namespace
}  // namespace zelm

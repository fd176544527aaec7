/*
 * Checks RoundHalfEven, which turns a double into an int64. It returns the nearest integer and,
 * for a tie, the even one, and it throws Error "Invalid floating point operation" for NaN,
 * infinities and any value outside int64. Some rows sit where doubles lose their fractions: above
 * 2^53 not every integer is representable, so 9007199254740993.0 is already stored as
 * 9007199254740992 before rounding.
 */
#include "runtime/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "runtime/Error.h"

namespace zelm {
namespace {

struct RoundingCase {
  const char* name;
  double value;
  std::int64_t expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const RoundingCase& c, std::ostream* os) {
  *os << c.name;
}

class RoundHalfEvenTest : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(RoundHalfEvenTest, GivesTheNearestIntegerAndTheEvenOneForHalves) {
  EXPECT_EQ(RoundHalfEven(GetParam().value), GetParam().expected);
}

// just_below_half is the largest double under 0.5 and must give 0, even though adding 0.5 to it in
// double arithmetic gives exactly 1. large_odd_half is 2^52 - 0.5, a tie that goes up to the even
// 2^52.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundHalfEvenTest,
    ::testing::Values(
        RoundingCase{"zero", 0.0, 0}, RoundingCase{"negative_zero", -0.0, 0},
        RoundingCase{"half_to_zero", 0.5, 0}, RoundingCase{"one_and_a_half", 1.5, 2},
        RoundingCase{"two_and_a_half", 2.5, 2}, RoundingCase{"minus_two_and_a_half", -2.5, -2},
        RoundingCase{"minus_half", -0.5, 0}, RoundingCase{"minus_one_and_a_half", -1.5, -2},
        RoundingCase{"just_below_half", 0.49999999999999994, 0},
        RoundingCase{"just_above_half", 0.5000000000000001, 1},
        RoundingCase{"scale_sum_0_75", 0.75, 1}, RoundingCase{"scale_sum_0_375", 0.375, 0},
        RoundingCase{"below_minus_half", -0.6, -1},
        RoundingCase{"large_odd_half", 4503599627370495.5, 4503599627370496},
        RoundingCase{"beyond_fractions", 9007199254740993.0, 9007199254740992},
        RoundingCase{"lowest_int64", -9223372036854775808.0,
                     std::numeric_limits<std::int64_t>::min()},
        RoundingCase{"largest_double_below_2_63", 9223372036854774784.0, 9223372036854774784}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoundHalfEven, RefusesWhatNoInt64Holds) {
  for (double value : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 9223372036854775808.0,
                       -9223372036854777856.0, 1e300}) {
    try {
      RoundHalfEven(value);
      ADD_FAILURE() << "no error for " << value;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Invalid floating point operation") << value;
    }
  }
}

}  // namespace
}  // namespace zelm

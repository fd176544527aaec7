/*
 * Checks the Checked arithmetic functions. Finite operands whose IEEE result would be infinite or
 * NaN throw Error with one of three messages, while ordinary, inexact and underflowing results
 * come back unchanged. The failure table also shows that the throw happens before any assignment,
 * so the caller's variable keeps its old value.
 */
#include "runtime/FloatOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "runtime/Error.h"

namespace zelm {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
// kTiny is the smallest positive denormal, so 1.0 / kTiny exceeds kMax and must overflow.
constexpr double kTiny = std::numeric_limits<double>::denorm_min();

using Operation = double (*)(double, double);

struct FailingCase {
  const char* name;
  Operation operation;
  double a, b;
  const char* message;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FailingCase& c, std::ostream* os) {
  *os << c.name;
}

class FloatOpsFailure : public ::testing::TestWithParam<FailingCase> {};

// target starts at 42 and must still be 42 after the throw. If the operation returns instead,
// ADD_FAILURE records the value it produced.
TEST_P(FloatOpsFailure, ThrowsItsMessageAndLeavesTheTargetAlone) {
  const FailingCase& c = GetParam();
  double target = 42.0;
  try {
    target = c.operation(c.a, c.b);
    ADD_FAILURE() << "no error, result " << target;
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), c.message);
  }
  EXPECT_EQ(target, 42.0);
}

// The messages split by cause: 0/0, inf/inf, 0*inf, inf-inf and a NaN operand are invalid
// operations; a nonzero finite numerator over either signed zero is division by zero; a finite
// computation past kMax is overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatOpsFailure,
    ::testing::Values(
        FailingCase{"zero_by_zero", CheckedDiv, 0.0, 0.0, "Invalid floating point operation"},
        FailingCase{"negative_zero_by_zero", CheckedDiv, -0.0, 0.0,
                    "Invalid floating point operation"},
        FailingCase{"one_by_zero", CheckedDiv, 1.0, 0.0, "Floating point division by zero"},
        FailingCase{"minus_one_by_negative_zero", CheckedDiv, -1.0, -0.0,
                    "Floating point division by zero"},
        FailingCase{"picture_width_by_zero_view", CheckedDiv, 640.0, 0.0,
                    "Floating point division by zero"},
        FailingCase{"quotient_too_large", CheckedDiv, kMax, 0.5, "Floating point overflow"},
        FailingCase{"by_a_denormal", CheckedDiv, 1.0, kTiny, "Floating point overflow"},
        FailingCase{"infinity_by_infinity", CheckedDiv, kInf, kInf,
                    "Invalid floating point operation"},
        FailingCase{"product_too_large", CheckedMul, kMax, 2.0, "Floating point overflow"},
        FailingCase{"zero_times_infinity", CheckedMul, 0.0, kInf,
                    "Invalid floating point operation"},
        FailingCase{"sum_too_large", CheckedAdd, kMax, kMax, "Floating point overflow"},
        FailingCase{"difference_too_large", CheckedSub, -kMax, kMax, "Floating point overflow"},
        FailingCase{"infinity_minus_infinity", CheckedSub, kInf, kInf,
                    "Invalid floating point operation"},
        FailingCase{"nan_operand", CheckedAdd, std::nan(""), 1.0,
                    "Invalid floating point operation"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FloatOps, OrdinaryResultsUnderflowAndInexactResultsPass) {
  EXPECT_EQ(CheckedAdd(0.1, 0.2), 0.1 + 0.2);
  EXPECT_EQ(CheckedSub(3.0, 5.0), -2.0);
  EXPECT_EQ(CheckedMul(7.0, 0.5), 3.5);
  EXPECT_EQ(CheckedDiv(1.0, 3.0), 1.0 / 3.0);
  EXPECT_EQ(CheckedDiv(0.0, 5.0), 0.0);
  // Underflow to a denormal and to zero is silent.
  EXPECT_EQ(CheckedMul(kTiny, 0.5), 0.0);
  // min() / 4 is below the normal range but still a positive denormal, so gradual underflow is not
  // an error either.
  EXPECT_GT(CheckedDiv(std::numeric_limits<double>::min(), 4.0), 0.0);
  // An infinite operand is carried, not reported: only finite computations overflow.
  EXPECT_EQ(CheckedAdd(kInf, 1.0), kInf);
  // Because an infinite dividend is carried, dividing it by zero yields kInf instead of the
  // division-by-zero error that a finite numerator raises.
  EXPECT_EQ(CheckedDiv(kInf, 0.0), kInf);
}

}  // namespace
}  // namespace zelm

#include "runtime/Rounding.h"

#include <cmath>

#include "runtime/Error.h"
#include "runtime/FloatOps.h"

namespace zelm {

std::int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) throw Error(kInvalidOperationMessage);
  double whole = std::floor(value);
  // value - floor(value) is exact for every finite double, so the halfway test is exact too.
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  // -2^63 is the smallest int64 and 2^63 the first value past the largest; both are doubles.
  constexpr double kLowest = -9223372036854775808.0;
  constexpr double kPastHighest = 9223372036854775808.0;
  if (!(whole >= kLowest && whole < kPastHighest)) throw Error(kInvalidOperationMessage);
  return static_cast<std::int64_t>(whole);
}

}  // namespace zelm

#include "runtime/FloatOps.h"

#include <cmath>

#include "runtime/Error.h"

namespace zelm {
namespace {

void requireNumbers(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) throw Error(kInvalidOperationMessage);
}

// An infinite result from finite operands is an overflow; infinite operands carry their
// infinity through as IEEE arithmetic does, and a NaN from non-NaN operands is invalid.
double checkedResult(double result, double a, double b) {
  if (std::isnan(result)) throw Error(kInvalidOperationMessage);
  if (std::isinf(result) && std::isfinite(a) && std::isfinite(b)) throw Error(kOverflowMessage);
  return result;
}

}  // namespace

double CheckedAdd(double a, double b) {
  requireNumbers(a, b);
  return checkedResult(a + b, a, b);
}

double CheckedSub(double a, double b) {
  requireNumbers(a, b);
  return checkedResult(a - b, a, b);
}

double CheckedMul(double a, double b) {
  requireNumbers(a, b);
  return checkedResult(a * b, a, b);
}

double CheckedDiv(double a, double b) {
  requireNumbers(a, b);
  if (b == 0.0) {
    if (a == 0.0) throw Error(kInvalidOperationMessage);
    // Only a finite dividend traps; infinity / 0 is infinity, as in IEEE arithmetic.
    if (std::isfinite(a)) throw Error(kDivisionByZeroMessage);
  }
  return checkedResult(a / b, a, b);
}

}  // namespace zelm

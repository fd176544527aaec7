#pragma once

#include "runtime/Messages.h"

namespace zelm {

/// Floating-point arithmetic that reports the errors the hardware would trap: an invalid
/// operation (a NaN operand, 0 / 0, infinity - infinity, 0 x infinity and the like), a division
/// of a non-zero number by zero, and an overflow (a finite computation whose result is too large
/// for a double). Each throws zelm::Error with its message and returns nothing, so a target
/// assigned from the call keeps its old value. Underflow and inexact results pass silently.
double CheckedAdd(double a, double b);
double CheckedSub(double a, double b);
double CheckedMul(double a, double b);
double CheckedDiv(double a, double b);

}  // namespace zelm

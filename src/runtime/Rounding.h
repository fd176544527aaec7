#pragma once

#include <cstdint>

namespace zelm {

/// The nearest integer, a value exactly halfway between two integers going to the even one
/// (0.5 gives 0, 1.5 gives 2, -2.5 gives -2). Throws zelm::Error("Invalid floating point
/// operation") for a NaN, an infinity or a value outside the 64-bit integer range.
std::int64_t RoundHalfEven(double value);

}  // namespace zelm

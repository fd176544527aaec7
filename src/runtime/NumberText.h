#pragma once

#include <string>
#include <string_view>

namespace zelm {

/// The decimal separator every number format writes; a full stop until it is set.
void SetDecimalSeparator(char separator);
char DecimalSeparator();

/// The separator to use for the locale's decimal separator text (UTF-8): its character when it
/// is exactly one ASCII character, otherwise (empty, longer, or a character outside ASCII, which
/// the 8-bit coordinate text cannot carry) a full stop.
char DecimalSeparatorFor(std::string_view localeSeparator);

/// The general format with 15 significant digits: fixed-point from 0.0001 up to below 10^15,
/// scientific ("1.5E-6", "1E15") outside that range, trailing zeros dropped, -0.0 as "0".
std::string FormatGeneral(double value);

/// The pattern "0.##": at least one integer digit and at most two decimals, trailing zeros
/// dropped, "0" for anything that rounds to zero. Values of 10^18 and more after rounding are
/// written in the general format.
std::string FormatTwoDecimals(double value);

}  // namespace zelm

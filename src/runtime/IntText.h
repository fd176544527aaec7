#pragma once

#include <cstdint>
#include <string>

namespace zelm {

/// Plain decimal: a minus sign first when negative, no leading zeros, no digit grouping.
std::string IntToStr(std::int64_t value);

/// Reads the text of an integer field: any number of leading spaces (tabs are not spaces), then
/// either an optional sign and decimal digits in the 32-bit range, or a hexadecimal number with
/// one of the prefixes "$", "x", "X", "0x", "0X" and at most FFFFFFFF (80000000 and up stand
/// for the negative numbers; no sign before the hexadecimal forms). Nothing may follow the
/// digits. Throws zelm::Error("'<text>' is not a valid integer value") with the text as typed.
std::int32_t ReadIntegerField(const std::string& text);

}  // namespace zelm

#include "runtime/IntText.h"

#include <charconv>
#include <cstddef>
#include <optional>
#include <system_error>

#include "runtime/Error.h"
#include "runtime/Messages.h"

namespace zelm {
namespace {

std::optional<int> hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The digits from `at` to the end, or nothing when there are none or a character is not a digit
// of the base or the value passes `limit`. Digits are accumulated in 64 bits and checked after
// each one, so a long run of digits cannot wrap.
std::optional<std::uint64_t> readDigits(const std::string& text, std::size_t at, int base,
                                        std::uint64_t limit) {
  if (at >= text.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const auto digit = hexDigitValue(text[at]);
    if (!digit || *digit >= base) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(*digit);
    if (value > limit) return std::nullopt;
  }
  return value;
}

std::optional<std::int32_t> parseIntegerField(const std::string& text) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return std::nullopt;

  std::size_t hexDigitsAt = std::string::npos;
  if (text[at] == '$' || text[at] == 'x' || text[at] == 'X') {
    hexDigitsAt = at + 1;
  } else if (text[at] == '0' && at + 1 < text.size() &&
             (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    hexDigitsAt = at + 2;
  }
  if (hexDigitsAt != std::string::npos) {
    const auto value = readDigits(text, hexDigitsAt, 16, 0xFFFFFFFFu);
    if (!value) return std::nullopt;
    // The 32 bits as written, 80000000 and up being the negative numbers.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
  }

  bool negative = false;
  if (text[at] == '+' || text[at] == '-') {
    negative = text[at] == '-';
    ++at;
  }
  const auto value = readDigits(text, at, 10, negative ? 2147483648u : 2147483647u);
  if (!value) return std::nullopt;
  const auto magnitude = static_cast<std::int64_t>(*value);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

std::string IntToStr(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::int32_t ReadIntegerField(const std::string& text) {
  if (const auto value = parseIntegerField(text)) return *value;
  throw Error(FormatMessage(kNotAnIntegerMessage, text));
}

}  // namespace zelm

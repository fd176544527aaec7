#include "runtime/NumberText.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "runtime/IntText.h"

namespace zelm {
namespace {

std::atomic<char> g_decimalSeparator{'.'};

// A magnitude as 0.d1d2d3... x 10^exponent with d1 not 0; zero has no digits.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

constexpr int kSignificantDigits = 18;

// The magnitude to 18 significant digits, the 18th correctly rounded half to even from the
// exact binary value. std::to_chars is locale-independent and exact.
Decimal toDecimal(double magnitude) {
  Decimal d;
  if (magnitude == 0.0) return d;
  char buffer[48];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::scientific, kSignificantDigits - 1);
  // The text is "d.ddddddddddddddddde+XX" (or e-XXX).
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  d.digits.reserve(kSignificantDigits);
  d.digits.push_back(text[0]);
  d.digits.append(text.substr(2, e - 2));
  int exponent = 0;
  const char* first = text.data() + e + 1;
  if (*first == '+') ++first;
  std::from_chars(first, text.data() + text.size(), exponent);
  d.exponent = exponent + 1;
  return d;
}

void dropTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0')
    d.digits.pop_back();
}

// Keeps the first `keep` digits. If the first dropped digit is 5 or more the kept digits go up
// by one, a carry through nines turning them into 1 and raising the exponent; halves therefore
// round away from zero, judged on the digit string. A negative `keep` means the first dropped
// digit is one of the zeros in front of d1, so nothing is left.
void cutDigits(Decimal& d, int keep) {
  if (keep < 0) {
    d.digits.clear();
  } else if (static_cast<std::size_t>(keep) < d.digits.size()) {
    const bool roundUp = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
      int at = keep - 1;
      while (at >= 0 && d.digits[static_cast<std::size_t>(at)] == '9') {
        d.digits[static_cast<std::size_t>(at)] = '0';
        --at;
      }
      if (at >= 0) {
        ++d.digits[static_cast<std::size_t>(at)];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.exponent;
      }
    }
  }
  dropTrailingZeros(d);
}

std::string nonFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

std::string generalText(bool negative, const Decimal& d) {
  const char separator = DecimalSeparator();
  std::string text;
  if (negative && !d.digits.empty()) text.push_back('-');
  const int count = static_cast<int>(d.digits.size());
  if (d.exponent >= -3 && d.exponent <= 15) {
    if (d.exponent > 0) {
      for (int i = 0; i < d.exponent; ++i)
        text.push_back(i < count ? d.digits[i] : '0');
      if (count > d.exponent) {
        text.push_back(separator);
        text.append(d.digits, static_cast<std::size_t>(d.exponent));
      }
    } else {
      text.push_back('0');
      if (count > 0) {
        text.push_back(separator);
        text.append(static_cast<std::size_t>(-d.exponent), '0');
        text.append(d.digits);
      }
    }
    return text;
  }
  text.push_back(d.digits[0]);
  if (count > 1) {
    text.push_back(separator);
    text.append(d.digits, 1);
  }
  text.push_back('E');
  text.append(IntToStr(d.exponent - 1));
  return text;
}

}  // namespace

void SetDecimalSeparator(char separator) {
  g_decimalSeparator.store(separator);
}

char DecimalSeparator() {
  return g_decimalSeparator.load();
}

char DecimalSeparatorFor(std::string_view localeSeparator) {
  if (localeSeparator.size() == 1 && static_cast<unsigned char>(localeSeparator[0]) < 0x80) {
    return localeSeparator[0];
  }
  return '.';
}

std::string FormatGeneral(double value) {
  if (!std::isfinite(value)) return nonFinite(value);
  Decimal d = toDecimal(std::fabs(value));
  cutDigits(d, 15);
  return generalText(std::signbit(value), d);
}

std::string FormatTwoDecimals(double value) {
  if (!std::isfinite(value)) return nonFinite(value);
  Decimal d = toDecimal(std::fabs(value));
  // Two decimals are the digits up to exponent + 2, and never more than the 18 there are.
  cutDigits(d, d.digits.empty() ? 0 : std::min(kSignificantDigits, d.exponent + 2));
  if (d.digits.empty()) return "0";
  if (d.exponent > kSignificantDigits) return FormatGeneral(value);

  std::string text;
  if (std::signbit(value)) text.push_back('-');
  const int count = static_cast<int>(d.digits.size());
  if (d.exponent > 0) {
    for (int i = 0; i < d.exponent; ++i)
      text.push_back(i < count ? d.digits[i] : '0');
  } else {
    text.push_back('0');
  }
  if (count > d.exponent) {
    text.push_back(DecimalSeparator());
    if (d.exponent < 0) text.append(static_cast<std::size_t>(-d.exponent), '0');
    text.append(d.digits, static_cast<std::size_t>(std::max(d.exponent, 0)));
  }
  return text;
}

}  // namespace zelm

#pragma once

// Pictures for the image-analysis tests: small ones drawn as rows of characters, larger ones
// made by a function of the pixel. Both count the pixels read, and fail the test on a read
// outside the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/analysis/PixelSource.h"

namespace zelm::test {

inline constexpr Color kPaper = MakeColor(255, 255, 255);
/// A red whose steps from white are multiples of 4 in every channel, so that a quarter, a half
/// and three quarters of it over white are exact colours.
inline constexpr Color kInk = MakeColor(215, 15, 55);
inline constexpr Color kBlue = MakeColor(40, 80, 220);
inline constexpr Color kGreen = MakeColor(30, 160, 60);

/// The colour of a pixel `coverage` of which is ink over paper, each channel rounded.
inline Color Mix(Color ink, Color paper, double coverage) {
  const auto channel = [coverage](std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(std::lround(b + coverage * (double(a) - double(b))));
  };
  return MakeColor(channel(RedOf(ink), RedOf(paper)), channel(GreenOf(ink), GreenOf(paper)),
                   channel(BlueOf(ink), BlueOf(paper)));
}

/// '.' paper; '#' ink; '+', 'o' and '-' three quarters, half and a quarter ink over paper;
/// 'b' and 'B' blue and half blue; 'g' green.
inline std::map<char, Color> InkLegend() {
  return {{'.', kPaper},
          {'#', kInk},
          {'+', Mix(kInk, kPaper, 0.75)},
          {'o', Mix(kInk, kPaper, 0.5)},
          {'-', Mix(kInk, kPaper, 0.25)},
          {'b', kBlue},
          {'B', Mix(kBlue, kPaper, 0.5)},
          {'g', kGreen}};
}

/// A picture made by a function of the pixel.
class FunctionPixels : public PixelSource {
 public:
  FunctionPixels(std::int32_t width, std::int32_t height,
                 std::function<Color(std::int32_t, std::int32_t)> pixel)
      : m_width(width), m_height(height), m_pixel(std::move(pixel)) {}

  std::int32_t width() const override { return m_width; }
  std::int32_t height() const override { return m_height; }
  void readRow(std::int32_t y, std::int32_t x, std::span<Color> out) const override {
    const auto end = static_cast<std::int64_t>(x) + static_cast<std::int64_t>(out.size());
    if (y < 0 || y >= m_height || x < 0 || end > m_width) {
      ADD_FAILURE() << "read of row " << y << " from " << x << " to " << end
                    << " outside the picture";
      return;
    }
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = m_pixel(x + static_cast<std::int32_t>(i), y);
    m_read += out.size();
  }

  std::size_t pixelsRead() const { return m_read; }

 private:
  std::int32_t m_width, m_height;
  std::function<Color(std::int32_t, std::int32_t)> m_pixel;
  mutable std::size_t m_read = 0;
};

/// A picture drawn as rows of characters of the legend.
class PixelTable final : public FunctionPixels {
 public:
  explicit PixelTable(std::vector<std::string> rows, std::map<char, Color> legend = InkLegend())
      : FunctionPixels(rows.empty() ? 0 : static_cast<std::int32_t>(rows.front().size()),
                       static_cast<std::int32_t>(rows.size()),
                       [rows, legend](std::int32_t x, std::int32_t y) {
                         const auto row = static_cast<std::size_t>(y);
                         const auto column = static_cast<std::size_t>(x);
                         const auto found = legend.find(rows[row].at(column));
                         EXPECT_NE(found, legend.end()) << "no colour for the character";
                         return found == legend.end() ? Color{0} : found->second;
                       }) {
    for (const std::string& row : rows)
      EXPECT_EQ(row.size(), rows.front().size()) << "rows of different lengths";
  }
};

/// A picture held as colours, row after row.
class ColorPixels final : public FunctionPixels {
 public:
  ColorPixels(std::int32_t width, std::int32_t height, std::vector<Color> colors)
      : FunctionPixels(
            width, height, [colors = std::move(colors), width](std::int32_t x, std::int32_t y) {
              return colors[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)];
            }) {}
};

}  // namespace zelm::test

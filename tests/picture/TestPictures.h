#pragma once

#include <cstdint>

namespace zelm::test {

// The pictures the fixture files were made from (fixtures/make-fixtures.py draws the same):
// 48 x 32 pixels in 6 x 4 cells of 8 x 8 pixels, cell i = row * 6 + column.
constexpr int kChartWidth = 48;
constexpr int kChartHeight = 32;
constexpr int kCell = 8;

constexpr int CellAt(int x, int y) {
  return y / kCell * (kChartWidth / kCell) + x / kCell;
}

/// Cell i's colour as 0x00RRGGBB.
constexpr std::uint32_t CellColour(int i) {
  const auto channel = [](int value) { return static_cast<std::uint32_t>(value % 256); };
  return channel(37 * i + 20) << 16 | channel(71 * i + 90) << 8 | channel(113 * i + 160);
}

/// The chart: every cell in its colour.
constexpr std::uint32_t ChartPixel(int x, int y) {
  return CellColour(CellAt(x, y));
}
/// The second frame or page: the colours in reverse order.
constexpr std::uint32_t SecondPixel(int x, int y) {
  return CellColour(23 - CellAt(x, y));
}
/// The chart with the cells of row r at alpha 255, 128, 0 and 64, laid on white.
constexpr std::uint32_t AlphaPixel(int x, int y) {
  constexpr unsigned kAlphas[] = {255, 128, 0, 64};
  const unsigned a = kAlphas[y / kCell];
  const std::uint32_t c = ChartPixel(x, y);
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const unsigned v = c >> shift & 0xFF;
    out |= static_cast<std::uint32_t>((v * a + 255 * (255 - a) + 127) / 255) << shift;
  }
  return out;
}
/// Grey levels: cell i at 10 i + 5.
constexpr std::uint32_t GreyPixel(int x, int y) {
  const std::uint32_t level = static_cast<std::uint32_t>(10 * CellAt(x, y) + 5);
  return level << 16 | level << 8 | level;
}
/// Black where column + row of the cell is odd, white elsewhere.
constexpr std::uint32_t CheckerPixel(int x, int y) {
  return (x / kCell + y / kCell) % 2 ? 0x000000 : 0xFFFFFF;
}

}  // namespace zelm::test

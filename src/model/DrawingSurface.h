#pragma once

#include <cstdint>
#include <string>

namespace zelm {

/// A colour as the colour dialog returns it: red in the low byte, then green, then blue.
using Color = std::uint32_t;

constexpr Color MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return Color{red} | Color{green} << 8 | Color{blue} << 16;
}
constexpr std::uint8_t RedOf(Color c) {
  return static_cast<std::uint8_t>(c);
}
constexpr std::uint8_t GreenOf(Color c) {
  return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t BlueOf(Color c) {
  return static_cast<std::uint8_t>(c >> 16);
}

enum class PenMode { Copy };
enum class BrushStyle { Solid, Clear };

/// A raster drawing surface in picture pixels. Positions are 64-bit because scale settings may
/// put ticks billions of pixels away; a surface clips everything to its picture.
class DrawingSurface {
 public:
  virtual ~DrawingSurface() = default;

  virtual void SetPenColor(Color color) = 0;
  /// Width in pixels; 0 draws the thinnest line the surface can draw.
  virtual void SetPenWidth(int width) = 0;
  virtual void SetPenMode(PenMode mode) = 0;
  virtual void SetBrushStyle(BrushStyle style) = 0;
  virtual void SetFontColor(Color color) = 0;
  /// Size in points; 0 gives the surface's default character height.
  virtual void SetFontSize(int points) = 0;

  virtual void SetPenPosition(std::int64_t x, std::int64_t y) = 0;
  /// Draws from the current position to (x, y), which becomes the current position.
  virtual void DrawLineTo(std::int64_t x, std::int64_t y) = 0;
  /// The outline of the ellipse inscribed in the rectangle (x1, y1)-(x2, y2).
  virtual void DrawEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) = 0;
  /// The text (UTF-8) in the font colour with its top-left corner at (x, y).
  virtual void DrawLabel(std::int64_t x, std::int64_t y, const std::string& text) = 0;
};

}  // namespace zelm

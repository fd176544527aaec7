#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace zelm {

/// One line of text drawn a character at a time from cells rendered once: each Latin-1
/// character of the font is rendered once at each quarter-pixel offset, and a line is then
/// those cells laid side by side, which costs a small part of shaping and drawing the line anew.
/// A line of cells is Qt's own line of the font without kerning; a line that needs more than
/// Latin-1 is laid out by Qt in full.
class TextCells {
 public:
  /// The font (drawn without kerning), the colours and the device pixel ratio of the lines;
  /// the cells are rendered again when one of them changes.
  void use(const QFont& font, QColor text, QColor background, qreal devicePixelRatio);

  /// The line on the background, an RGB32 image one line of the font high and width() wide (in
  /// logical pixels at the device pixel ratio); a null image for an empty text.
  QImage line(const QString& text);

  /// The width of the line in logical pixels.
  int width(const QString& text);

 private:
  static constexpr int kOffsets = 4;  // glyph positions within a pixel
  /// What a glyph covers of the device pixels in its box, 0x00RRGGBB from 0 (nothing) to
  /// 0x00FFFFFF (all), the box placed relative to the glyph's pixel position.
  struct Coverage {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
  };
  struct Cell {
    std::array<Coverage, kOffsets> coverage;  // at each quarter-pixel offset
    qreal advance = 0;                        // logical pixels
    bool made = false;
  };
  static bool cellsCanDraw(const QString& text);
  const Cell& cell(char16_t character);
  QImage laidOut(const QString& text) const;
  int lineHeight() const;

  QFont m_font;
  QColor m_text, m_background;
  qreal m_ratio = 1;
  std::array<Cell, 256> m_cells;
  /// The colour of each channel at each coverage: blue, green, red.
  std::array<std::array<std::uint8_t, 256>, 3> m_ink{};
};

}  // namespace zelm

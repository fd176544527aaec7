#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QFont>

#include "model/DrawingSurface.h"
#include "picture/Bitmap.h"
#include "picture/PixelJournal.h"

namespace zelm {

/// The value a pixel of this bitmap gets when it is drawn in the colour: the nearest colour-table
/// entry at 1, 4 and 8 bits per pixel (Euclidean distance in RGB, the first of equally near
/// entries, entry 0 when the table is empty), the colour quantised by the masks at 16 bits and
/// at 32 bits with masks, and 0x00RRGGBB at 24 and 32 bits.
std::uint32_t PixelValueFor(const Bitmap& bitmap, Color color);

/// The drawing surface of a bitmap. It draws straight into the bitmap's own pixel format and
/// clips everything to the picture, so positions far outside it cost nothing.
///
/// Lines and outlines are aliased as a classic raster surface draws them. A pen of width 0 or 1
/// draws the thinnest line, which leaves out its end pixel, so that a polyline sets each corner
/// once. A wider pen is a round brush of that diameter swept along the line, end caps included.
/// An ellipse is inscribed in the pixels x1..x2-1, y1..y2-1 of its rectangle (the right and bottom
/// edges are left out as for lines); a wide pen is centred on that outline. A solid brush fills
/// the inside of an ellipse and the background of a label; a clear one leaves them untouched.
///
/// The surface reads the bitmap's format at every operation, so it keeps working when the bitmap
/// is reloaded; Reset() then gives it the state of a freshly loaded picture.
class Canvas : public DrawingSurface {
 public:
  /// A fresh surface on the bitmap, whose font colour is the window-text colour.
  explicit Canvas(Bitmap& bitmap, Color windowTextColor = MakeColor(0, 0, 0));

  /// The state of a newly loaded picture: a black solid pen 1 pixel wide in copy mode, a white
  /// solid brush, the font "MS Sans Serif" 8 points regular in the window-text colour, and the
  /// current position (0, 0).
  void Reset();

  void SetPenColor(Color color) override { m_penColor = color; }
  void SetPenWidth(int width) override { m_penWidth = width; }
  void SetPenMode(PenMode mode) override { m_penMode = mode; }
  void SetBrushStyle(BrushStyle style) override { m_brushStyle = style; }
  void SetFontColor(Color color) override { m_fontColor = color; }
  void SetFontSize(int points) override { m_fontSize = points; }

  void SetPenPosition(std::int64_t x, std::int64_t y) override;
  void DrawLineTo(std::int64_t x, std::int64_t y) override;
  void DrawEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) override;
  void DrawLabel(std::int64_t x, std::int64_t y, const std::string& text) override;

  Color penColor() const { return m_penColor; }
  int penWidth() const { return m_penWidth; }
  PenMode penMode() const { return m_penMode; }
  BrushStyle brushStyle() const { return m_brushStyle; }
  Color brushColor() const { return m_brushColor; }
  Color fontColor() const { return m_fontColor; }
  int fontSize() const { return m_fontSize; }
  std::int64_t penX() const { return m_penX; }
  std::int64_t penY() const { return m_penY; }
  /// The label font at the current size (its pixel size is the character height, at most
  /// kMaxGlyphPixels; larger labels are drawn as scaled outlines of this font).
  QFont font() const;

  /// Called after every operation that changed pixels, so that a view can repaint.
  void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }
  /// While set, every operation keeps the bytes it changes in the journal first, so that what
  /// it drew can be taken back; nullptr stops that.
  void setJournal(PixelJournal* journal) { m_journal = journal; }

 private:
  void changed() const;

  Bitmap& m_bitmap;
  Color m_windowTextColor;
  Color m_penColor = 0;
  int m_penWidth = 1;
  PenMode m_penMode = PenMode::Copy;
  BrushStyle m_brushStyle = BrushStyle::Solid;
  Color m_brushColor = 0;
  Color m_fontColor = 0;
  int m_fontSize = 0;
  std::int64_t m_penX = 0;
  std::int64_t m_penY = 0;
  std::function<void()> m_changed;
  PixelJournal* m_journal = nullptr;
};

}  // namespace zelm

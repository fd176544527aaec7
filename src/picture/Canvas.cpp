/*
 * Holds the canvas's drawing state. The constructor applies Reset(), so a new canvas starts
 * exactly as a freshly loaded picture does. SetPenPosition sets the point where the next
 * DrawLineTo starts.
 */
#include "picture/Canvas.h"

#include "picture/FontSetup.h"

namespace zelm {
namespace {

constexpr Color kBlack = MakeColor(0, 0, 0);
constexpr Color kWhite = MakeColor(255, 255, 255);

}  // namespace

Canvas::Canvas(Bitmap& bitmap, Color windowTextColor)
    : m_bitmap(bitmap), m_windowTextColor(windowTextColor) {
  Reset();
}

void Canvas::Reset() {
  m_penColor = kBlack;
  m_penWidth = 1;
  m_penMode = PenMode::Copy;
  m_brushStyle = BrushStyle::Solid;
  m_brushColor = kWhite;
  m_fontColor = m_windowTextColor;
  m_fontSize = kDefaultFontPoints;
  m_penX = 0;
  m_penY = 0;
}

void Canvas::changed() const {
  // With no handler set, changes notify nobody.
  if (m_changed) m_changed();
}

void Canvas::SetPenPosition(std::int64_t x, std::int64_t y) {
  m_penX = x;
  m_penY = y;
}

}  // namespace zelm

#pragma once

#include <QSize>
#include <QWidget>
#include <utility>
#include <vector>

namespace zelm {

/// The window's controls as the window grows past its default size: the panel fills the
/// window, the column of controls right of the scroll box keeps its distance from the right
/// edge, and the scroll box takes the room that is left. At the default size every control is
/// where the layout put it.
class GrowingLayout {
 public:
  /// Takes the controls' places as laid out for a window of the default client size.
  GrowingLayout(QWidget& window, QWidget& panel, QWidget& scrollBox);

  QSize defaultSize() const { return m_defaultSize; }
  /// How much larger than the default the window was laid out last, (0, 0) at the default.
  QSize growth() const { return m_growth; }
  /// Lays the controls out for the window's present size; false when nothing moved.
  bool apply();

 private:
  QWidget& m_window;
  QWidget& m_panel;
  QWidget& m_scrollBox;
  QSize m_defaultSize;
  QSize m_panelSize;
  QSize m_scrollBoxSize;
  std::vector<std::pair<QWidget*, int>> m_column;  // each control right of the box, its x
  QSize m_growth{0, 0};
};

}  // namespace zelm

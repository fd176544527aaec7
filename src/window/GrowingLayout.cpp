#include "window/GrowingLayout.h"

#include <algorithm>

namespace zelm {

GrowingLayout::GrowingLayout(QWidget& window, QWidget& panel, QWidget& scrollBox)
    : m_window(window),
      m_panel(panel),
      m_scrollBox(scrollBox),
      m_defaultSize(window.size()),
      m_panelSize(panel.size()),
      m_scrollBoxSize(scrollBox.size()) {
  for (QObject* child : panel.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && widget != &scrollBox && !widget->isWindow())
      m_column.emplace_back(widget, widget->x());
  }
}

bool GrowingLayout::apply() {
  // The window never gets smaller than its default size (its minimum), but a platform may
  // hand it a smaller one for a moment: the controls then stay at their default places.
  const QSize growth(std::max(0, m_window.width() - m_defaultSize.width()),
                     std::max(0, m_window.height() - m_defaultSize.height()));
  if (growth == m_growth) return false;
  m_growth = growth;
  m_panel.resize(m_panelSize + growth);
  m_scrollBox.resize(m_scrollBoxSize + growth);
  for (const auto& [widget, x] : m_column)
    widget->move(x + growth.width(), widget->y());
  return true;
}

}  // namespace zelm

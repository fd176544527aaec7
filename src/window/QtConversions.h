#pragma once

#include <cstdint>
#include <string>

#include <QColor>
#include <QString>
#include <Qt>

#include "model/DrawingSurface.h"
#include "model/Gestures.h"

namespace zelm {

// The model's plain values from Qt's and back.

inline std::string toStd(const QString& text) {
  return text.toStdString();
}

inline QString fromStd(const std::string& text) {
  return QString::fromStdString(text);
}

inline QColor fromColor(Color color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

inline Color toColor(const QColor& color) {
  return MakeColor(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                   static_cast<std::uint8_t>(color.blue()));
}

/// The gestures know the left, right and middle buttons; any other counts as the left.
inline MouseButton toMouseButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return MouseButton::Right;
    case Qt::MiddleButton:
      return MouseButton::Middle;
    default:
      return MouseButton::Left;
  }
}

}  // namespace zelm

#pragma once

#include <string>

namespace zelm {

/// What a mouse release asks of the window. Any call may throw zelm::Error.
class GestureSink {
 public:
  virtual ~GestureSink() = default;

  /// The full redraw: reload the picture, draw the axes, rebuild the list, draw the points.
  virtual void Redraw() = 0;
  /// Rebuilds the coordinate list from the point table.
  virtual void ListPoints() = 0;
  /// Draws the points over the current picture.
  virtual void DrawPoints() = 0;
  /// While a click adds a point: the list as ListPoints makes it, and the picture as DrawPoints
  /// leaves it. A sink that knows the earlier points are listed and drawn already may add only
  /// the new one.
  virtual void ListAddedPoint() { ListPoints(); }
  virtual void DrawAddedPoint() { DrawPoints(); }
  /// A message box with the text and an OK button; returns when the user has closed it.
  virtual void ShowNotice(const std::string& text) = 0;
};

}  // namespace zelm

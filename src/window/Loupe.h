#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "model/DigitizerState.h"
#include "window/TextCells.h"

namespace zelm {

class Bitmap;

/// What the loupe reads out for a pointer at a picture position: the position, and the line
/// that a click there would add to the coordinate list.
struct LoupeReading {
  /// The picture position in picture pixels, "x ; y", in the list's number format.
  QString position;
  /// The list line a click would add, as the list will show it ("P3=( 12.5 ; 100 )"); or the
  /// message the click would show instead; empty until both axes are set.
  QString line;
  /// The whole reading, as the loupe shows it on one line.
  QString text() const;
};

/// The reading for a click at the picture position: the line the click would list, made by the
/// list's own line maker with the same conversion, format and decimal separator, or the notice
/// or error the click would show.
LoupeReading ReadLoupe(const DigitizerState& state, PicturePoint point, bool rounded);

/// A square magnifier over the picture view: the picture around a position, magnified 8 times
/// with every picture pixel a square of 8 x 8 screen pixels, a thin crosshair on the position,
/// and one line of reading below. It is a child of the scroll box's visible area, sits in the
/// corner farthest from the pointer and lets every mouse event through to the view. It draws
/// on the screen only, never into the picture.
class Loupe final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMagnification = 8;
  static constexpr int kSide = 160;

  explicit Loupe(QWidget* viewport);

  /// Shows the bitmap around the picture position with the reading, placed away from the
  /// pointer (in the viewport's pixels).
  void showAt(const Bitmap& bitmap, PicturePoint point, const LoupeReading& reading,
              const QPoint& pointer);

  const LoupeReading& reading() const { return m_reading; }
  /// The magnified square as last shown.
  const QImage& magnified() const { return m_magnified; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void magnify(const Bitmap& bitmap, PicturePoint point);
  void place(const QPoint& pointer);

  QImage m_magnified;
  QPointF m_cross;  // the position within the square
  LoupeReading m_reading;
  TextCells m_text;
  QImage m_line;  // the reading as drawn
};

}  // namespace zelm

#pragma once

#include <cstdint>

#include <QImage>
#include <QWidget>

class QScrollArea;

namespace zelm {

class Picture;

/// The picture view: shows the picture stretched over its whole area (aspect ratio not kept) or
/// at actual size from its top-left corner, and reports the mouse in its own pixels.
///
/// Mouse rules: a disabled view reports nothing. A left press captures the mouse, so its release
/// is reported wherever the pointer then is. A right or middle release is reported only when the
/// pointer is over the view's visible part (inside the scroll area's viewport), also when its
/// press happened elsewhere in the window; otherwise it is lost. A double click is reported as an
/// ordinary press.
class PictureView final : public QWidget {
  Q_OBJECT
 public:
  PictureView(QScrollArea& scrollArea, QWidget* parent);
  ~PictureView() override;

  void setPicture(const Picture* picture) { m_picture = picture; }
  bool stretch() const { return m_stretch; }
  void setStretch(bool stretch);
  /// The picture may have changed: repaint it (once, at the next paint).
  void pictureChanged();

  /// The part of the view the user can see, in the view's own pixels.
  QRect visibleArea() const;
  /// How often the view's image has been made: once per change of the picture or the size,
  /// never per paint. Only a view smaller than the picture, or a stretched one, keeps an image;
  /// at actual size and zoomed in each paint reads the exposed part from the picture's pixels.
  int stretchedImagesMade() const { return m_stretchedImagesMade; }
  /// While the window is being resized the kept image is shown scaled to the new size, and made
  /// again once the size has settled.
  void setSizeSettling(bool settling);

 signals:
  void pressed(Qt::MouseButton button, const QPoint& position);
  /// A release; globalPos is where the pointer was, for the context menu.
  void released(Qt::MouseButton button, const QPoint& position, const QPoint& globalPos);
  /// The pointer moved over the enabled view, or while a button is held: position in view
  /// pixels, as a release there would report it.
  void hovered(const QPoint& position);
  /// The pointer left the view.
  void left();
  /// Ctrl + wheel: steps notches (positive: away from the user, zoom in) at position, in view
  /// pixels.
  void zoomRequested(int steps, const QPoint& position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The view's size in the screen's own pixels (larger on a high-resolution screen).
  QSize deviceSize() const;
  /// Whether the view keeps an image of its whole area (stretched, or smaller than the picture).
  bool keepsImage() const;
  /// The picture at the view's size, made once per change of the picture or the size.
  const QImage& viewImage();
  /// The exposed part of a view at the picture's size or larger, from the picture's pixels.
  void paintFromPicture(QPainter& painter, const QRect& exposed);

  QScrollArea& m_scrollArea;
  const Picture* m_picture = nullptr;
  bool m_stretch = true;
  bool m_sizeSettling = false;
  QImage m_viewImage;
  std::uint64_t m_imageGeneration = 0;
  bool m_imageValid = false;
  int m_stretchedImagesMade = 0;
  int m_wheelAngle = 0;  // turned with Ctrl held and not yet a whole notch
};

}  // namespace zelm

#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include "picture/Bitmap.h"

namespace zelm {

/// Whether ViewImage may share the work between the processor's cores.
enum class ViewThreads { One, All };

/// A part of the bitmap as a view of viewSize shows it, made straight from the bitmap's own
/// pixel format (1, 4 and 8 bits with their colour table, 16 and 32 bits with their masks, 24
/// bits) without a converted copy of the whole picture.
///
/// View pixel (x, y) shows the picture's area from (x, y) × picture size ÷ view size to
/// (x + 1, y + 1) × picture size ÷ view size. Along an axis the view is smaller than the picture,
/// the pixel is the area average of the picture pixels it covers, each weighted by the part of
/// it that is covered, so that a one-pixel line still tints the view pixels it crosses. Along an
/// axis the view is larger, the pixel repeats the picture pixel a click there would record (the
/// one under the covered area's start): the user sees the very pixels the click lands on.
///
/// Returns the view's pixels inside area (clipped to the view) as an RGB32 image of that size;
/// a null image for an empty bitmap, an empty view or an area outside the view.
QImage ViewImage(const Bitmap& bitmap, QSize viewSize, QRect area,
                 ViewThreads threads = ViewThreads::All);

/// The whole view: ViewImage over the view's full area.
inline QImage ViewImage(const Bitmap& bitmap, QSize viewSize,
                        ViewThreads threads = ViewThreads::All) {
  return ViewImage(bitmap, viewSize, QRect(QPoint(0, 0), viewSize), threads);
}

}  // namespace zelm

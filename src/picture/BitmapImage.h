#pragma once

#include <QImage>

#include "picture/Bitmap.h"

namespace zelm {

/// The picture as the window shows it.
///
/// Where Qt has the bitmap's pixel format (1 bit with a two-entry colour table, 8 bits indexed,
/// 16 bits 5-5-5 and 5-6-5, 24 bits, 32 bits as B,G,R,x) the image is a view of the bitmap's
/// own memory without a copy: drawing into the bitmap shows in it at once, and it is valid only
/// while the bitmap keeps that buffer, that is until the bitmap is reset, swapped, moved from or
/// destroyed. Where Qt has no such format (4 bits, other masks) the image is a converted copy,
/// which must be made again after every change of the pixels. An empty bitmap gives a null image.
///
/// The fourth byte of a 32-bit pixel is usually 0 in a file, where Qt's Format_RGB32 means 0xFF:
/// Qt ignores it when it reads pixels and when it paints onto an opaque surface (a widget), but
/// copies it as alpha when the view is painted into an image that has an alpha channel; convert
/// the view first for that.
QImage BitmapImage(Bitmap& bitmap);

/// True when BitmapImage gives a view of the bitmap's memory rather than a copy.
bool BitmapImageSharesPixels(const Bitmap& bitmap);

}  // namespace zelm

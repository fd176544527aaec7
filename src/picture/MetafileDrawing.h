#pragma once

#include <cstdint>
#include <span>

#include <QImage>

#include "picture/IconAndMetafileReaders.h"

namespace zelm {

/// The metafile's drawing, at the size of `blank` (the size its header gives, which ReadMetafile
/// has checked) on white: a Windows metafile played by libwmf in the frame of its placeable
/// header's bounding box, an enhanced metafile turned into SVG by libemf2svg and drawn by Qt's
/// SVG renderer in the frame of its header. Returns `blank` when the library cannot draw the
/// file, fails, crashes or takes longer than 10 seconds: each library runs in a child process of
/// its own. Throws std::bad_alloc when the memory the drawing is handed back in cannot be had.
QImage DrawMetafile(std::span<const std::uint8_t> bytes, MetafileFormat format, QImage blank);

}  // namespace zelm

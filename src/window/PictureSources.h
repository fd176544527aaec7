#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QMimeData;

namespace zelm {

struct PictureKind;

/// A picture offered by the clipboard or by a drop: a file to load, or a picture without a
/// file, as the bytes of a file of a kind or as image data.
struct OfferedPicture {
  QString fileName;                   ///< a local file of a kind the loader knows
  QByteArray bytes;                   ///< a picture file's bytes, when no such file is offered
  const PictureKind* kind = nullptr;  ///< the kind of those bytes
  QImage image;                       ///< image data, when neither is offered
  bool empty() const { return fileName.isEmpty() && !kind && image.isNull(); }
};

/// True when the name's extension is one of the loader's picture kinds.
bool IsPictureFileName(const QString& fileName);

/// What the data offers to load: the first local file if it is a picture file (only the first
/// of several counts), or else the bytes of the first of PastedPictureTypes() it holds, or else
/// the image data it holds. `withImage` false leaves bytes and image data out (a drag, whose
/// data is only looked at once it is dropped).
OfferedPicture PictureOffered(const QMimeData* data, bool withImage = true);

}  // namespace zelm

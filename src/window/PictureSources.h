#pragma once

#include <QImage>
#include <QString>

class QMimeData;

namespace zelm {

/// A picture offered by the clipboard or by a drop: a file to load, or image data without a
/// file.
struct OfferedPicture {
  QString fileName;  ///< a local file of a kind the loader knows
  QImage image;      ///< image data, when no such file is offered
  bool empty() const { return fileName.isEmpty() && image.isNull(); }
};

/// True when the name's extension is one of the loader's picture kinds.
bool IsPictureFileName(const QString& fileName);

/// What the data offers to load: the first local file if it is a picture file (only the first
/// of several counts), or else the image data it holds. `withImage` false leaves image data out
/// (a drag, whose data is only looked at once it is dropped).
OfferedPicture PictureOffered(const QMimeData* data, bool withImage = true);

}  // namespace zelm

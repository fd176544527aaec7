#include "window/PictureSources.h"

#include <QMimeData>
#include <QUrl>

#include "picture/PictureKinds.h"

namespace zelm {

bool IsPictureFileName(const QString& fileName) {
  return FindPictureKind(ExtensionOf(fileName.toStdString())) != nullptr;
}

OfferedPicture PictureOffered(const QMimeData* data, bool withImage) {
  OfferedPicture offered;
  if (!data) return offered;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QString first = url.toLocalFile();
    if (first.isEmpty()) break;
    if (IsPictureFileName(first)) offered.fileName = first;
    return offered;
  }
  if (withImage && data->hasImage()) offered.image = qvariant_cast<QImage>(data->imageData());
  return offered;
}

}  // namespace zelm

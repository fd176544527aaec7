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
  QString first;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    if (offered.files++ == 0) first = url.toLocalFile();
  }
  if (!first.isEmpty()) {
    if (IsPictureFileName(first)) offered.fileName = first;
    return offered;
  }
  if (withImage && data->hasImage()) offered.image = qvariant_cast<QImage>(data->imageData());
  return offered;
}

}  // namespace zelm

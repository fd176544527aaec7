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
  if (!withImage) return offered;
  // The bytes of a picture file are decoded by the loader's own reader, with its limits; Qt's
  // decoding of them into an image would stop far below the largest picture a file can hold.
  for (const PastedType& type : PastedPictureTypes()) {
    const QString mimeType =
        QString::fromLatin1(type.mimeType.data(), static_cast<qsizetype>(type.mimeType.size()));
    if (!data->hasFormat(mimeType)) continue;
    offered.bytes = data->data(mimeType);
    if (offered.bytes.isEmpty()) continue;
    offered.kind = type.kind;
    return offered;
  }
  if (data->hasImage()) {
    AllowQtImagesWithinPixelLimit();
    offered.image = qvariant_cast<QImage>(data->imageData());
  }
  return offered;
}

}  // namespace zelm

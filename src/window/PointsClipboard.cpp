/*
 * Offers the points on the system clipboard in one MIME object holding two formats: plain text and
 * text/csv.
 */
#include "window/PointsClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace zelm {

void PutPointsOnClipboard(const std::string& text, const std::string& csv) {
  auto* data = new QMimeData;
  data->setText(QString::fromStdString(text));
  // The CSV goes in as raw bytes under its MIME type.
  data->setData(QStringLiteral("text/csv"), QByteArray::fromStdString(csv));
  // The clipboard takes the data over.
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

}  // namespace zelm

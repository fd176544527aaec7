#pragma once

#include <QDialog>
#include <QString>

#include "picture/PagedDocument.h"

class QLabel;
class QSpinBox;

namespace zelm {

/// The question which page of a document to show and at what resolution. The page (1 to the
/// document's page count, with a preview) is asked only when there is more than one; the
/// resolution starts at 150 dots per inch, is held to what keeps the picture within the pixel
/// limit, and the picture's size in pixels follows it as it is typed. Return accepts, Escape
/// cancels.
class PageDialog final : public QDialog {
  Q_OBJECT
 public:
  PageDialog(const QString& fileName, const PagedDocument& document, QWidget* parent = nullptr);

  PageChoice choice() const;

  QSpinBox* pageBox() const { return m_page; }
  QSpinBox* resolutionBox() const { return m_resolution; }
  QLabel* sizeLabel() const { return m_size; }
  QLabel* previewLabel() const { return m_preview; }

 private:
  void pageChanged();
  void resolutionChanged();

  const PagedDocument& m_document;
  QSpinBox* m_page = nullptr;
  QSpinBox* m_resolution = nullptr;
  QLabel* m_size = nullptr;
  QLabel* m_preview = nullptr;
};

}  // namespace zelm

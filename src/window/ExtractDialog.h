#pragma once

#include <QDialog>
#include <QImage>

#include "window/Dialogs.h"

class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace zelm {

/// The dialog titled "Extract curve": the stroke's colour, the colour tolerance and the step
/// between the points, with a preview of the pixels around the place that count as the curve's.
/// Return accepts the settings shown, Escape cancels.
class ExtractDialog final : public QDialog {
  Q_OBJECT
 public:
  ExtractDialog(const ExtractQuestion& question, QWidget* parent = nullptr);

  ExtractAnswer answer() const;
  QSpinBox* toleranceBox() const { return m_tolerance; }
  QDoubleSpinBox* stepBox() const { return m_step; }
  QLabel* previewLabel() const { return m_preview; }
  /// The preview as shown: the pixels that count in the stroke's colour, the others pale.
  const QImage& preview() const { return m_previewImage; }

 private:
  void showPreview();

  ExtractQuestion m_question;
  QSpinBox* m_tolerance = nullptr;
  QDoubleSpinBox* m_step = nullptr;
  QLabel* m_preview = nullptr;
  QImage m_previewImage;
};

}  // namespace zelm

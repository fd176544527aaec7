/*
 * Builds the curve-extraction settings dialog from an ExtractQuestion and returns an
 * ExtractAnswer. The constructor lays out a swatch of the stroke colour, a tolerance box, a step
 * box and a preview label, then draws the preview once. After that, each change of the tolerance
 * redraws the preview through showPreview; the step never affects it. answer reads both boxes at
 * the moment it is called.
 */
#include "window/ExtractDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "model/analysis/StrokeColor.h"
#include "window/QtConversions.h"

namespace zelm {

namespace {

// The preview's pixels are shown this many times enlarged.
constexpr int kPreviewZoom = 2;

}  // namespace

ExtractDialog::ExtractDialog(const ExtractQuestion& question, QWidget* parent)
    : QDialog(parent), m_question(question) {
  setObjectName(QStringLiteral("ExtractDialog"));
  setWindowTitle(QStringLiteral("Extract curve"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* swatch = new QLabel(this);
  swatch->setObjectName(QStringLiteral("StrokeColor"));
  QPixmap colour(32, 16);
  colour.fill(question.stroke);
  swatch->setPixmap(colour);
  swatch->setToolTip(question.stroke.name());
  form->addRow(QStringLiteral("Colour:"), swatch);
  m_tolerance = new QSpinBox(this);
  m_tolerance->setObjectName(QStringLiteral("Tolerance"));
  // A fractional tolerance from the question is truncated by the cast, and a value outside 1 to
  // 255 is clamped by the box.
  m_tolerance->setRange(1, 255);
  m_tolerance->setValue(static_cast<int>(question.tolerance));
  form->addRow(QStringLiteral("Colour &tolerance:"), m_tolerance);
  m_step = new QDoubleSpinBox(this);
  m_step->setObjectName(QStringLiteral("Step"));
  m_step->setRange(1.0, 10000.0);
  m_step->setDecimals(1);
  m_step->setSuffix(QStringLiteral(" pixels"));
  m_step->setValue(question.step);
  form->addRow(QStringLiteral("&Step:"), m_step);
  layout->addLayout(form);
  m_preview = new QLabel(this);
  m_preview->setObjectName(QStringLiteral("Preview"));
  m_preview->setFrameShape(QFrame::Panel);
  m_preview->setFrameShadow(QFrame::Sunken);
  layout->addWidget(m_preview, 0, Qt::AlignHCenter);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // Connected only after the starting values are set, so the constructor draws the preview once,
  // explicitly, after the preview label exists.
  connect(m_tolerance, &QSpinBox::valueChanged, this, &ExtractDialog::showPreview);
  showPreview();
}

ExtractAnswer ExtractDialog::answer() const {
  return {static_cast<double>(m_tolerance->value()), m_step->value()};
}

void ExtractDialog::showPreview() {
  const QImage& around = m_question.around;
  m_previewImage = QImage(around.size(), QImage::Format_RGB32);
  const StrokeShare share(toColor(m_question.stroke), toColor(m_question.background),
                          m_tolerance->value());
  // Pixels that do not count are drawn as the background made 4% lighter, so they stay
  // distinguishable from it.
  const QColor pale = QColor(m_question.background).lighter(104);
  for (int y = 0; y < around.height(); ++y) {
    for (int x = 0; x < around.width(); ++x) {
      // A share above zero counts the pixel as the stroke's; zero or less leaves it pale.
      const float counted = share(toColor(around.pixelColor(x, y)));
      m_previewImage.setPixelColor(x, y, counted > 0.0f ? m_question.stroke : pale);
    }
  }
  // FastTransformation repeats each pixel into a 2 x 2 block instead of blending neighbours, so a
  // 40 x 30 surrounding image shows as 80 x 60 with sharp edges.
  m_preview->setPixmap(QPixmap::fromImage(
      m_previewImage.scaled(around.width() * kPreviewZoom, around.height() * kPreviewZoom,
                            Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

}  // namespace zelm

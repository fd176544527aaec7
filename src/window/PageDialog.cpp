/*
 * Asks which page of a paged document to load and at what resolution, showing a preview and the
 * resulting pixel size. Changing the page calls pageChanged, which resets the resolution's upper
 * bound for that page, redraws the preview and then calls resolutionChanged to recompute the size
 * label. The dialog keeps a reference to the document, so the document must outlive it.
 */
#include "window/PageDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "runtime/Error.h"

namespace zelm {
namespace {

constexpr int kPreviewSide = 200;

}  // namespace

PageDialog::PageDialog(const QString& fileName, const PagedDocument& document, QWidget* parent)
    : QDialog(parent), m_document(document) {
  setObjectName(QStringLiteral("PageDialog"));
  setWindowTitle(QStringLiteral("Load page..."));
  auto* layout = new QVBoxLayout(this);
  auto* name = new QLabel(QFileInfo(fileName).fileName(), this);
  name->setTextFormat(Qt::PlainText);
  layout->addWidget(name);

  m_preview = new QLabel(this);
  m_preview->setObjectName(QStringLiteral("Preview"));
  m_preview->setFixedSize(kPreviewSide, kPreviewSide);
  m_preview->setAlignment(Qt::AlignCenter);
  m_preview->setFrameShape(QFrame::Panel);
  m_preview->setFrameShadow(QFrame::Sunken);
  layout->addWidget(m_preview, 0, Qt::AlignHCenter);

  auto* form = new QFormLayout;
  m_page = new QSpinBox(this);
  m_page->setObjectName(QStringLiteral("Page"));
  // std::max keeps the range valid for a document that reports no pages: it becomes 1 to 1.
  m_page->setRange(1, std::max(1, document.pageCount()));
  m_page->setSuffix(QStringLiteral(" of %1").arg(document.pageCount()));
  form->addRow(QStringLiteral("&Page:"), m_page);
  // A document of one page has nothing to choose.
  if (document.pageCount() <= 1) {
    m_page->hide();
    form->labelForField(m_page)->hide();
  }
  m_resolution = new QSpinBox(this);
  m_resolution->setObjectName(QStringLiteral("Resolution"));
  m_resolution->setSuffix(QStringLiteral(" dpi"));
  form->addRow(QStringLiteral("&Resolution:"), m_resolution);
  m_size = new QLabel(this);
  m_size->setObjectName(QStringLiteral("PixelSize"));
  form->addRow(QStringLiteral("Size:"), m_size);
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);

  // The bound is set before the default value, so a page whose limit is below the default clamps
  // the starting resolution to that limit.
  m_resolution->setRange(1, MaxDotsPerInch(document.pageSize(1)));
  m_resolution->setValue(static_cast<int>(kDefaultDotsPerInch));
  // These are connected only after the initial values are set, so setup fires neither slot; the
  // one explicit pageChanged call fills the preview and size.
  connect(m_page, &QSpinBox::valueChanged, this, &PageDialog::pageChanged);
  connect(m_resolution, &QSpinBox::valueChanged, this, &PageDialog::resolutionChanged);
  pageChanged();
  m_resolution->setFocus();
  m_resolution->selectAll();
}

PageChoice PageDialog::choice() const {
  return {m_page->value(), static_cast<double>(m_resolution->value())};
}

void PageDialog::pageChanged() {
  const int page = m_page->value();
  // Each page has its own size, and with it its own highest resolution.
  m_resolution->setMaximum(MaxDotsPerInch(m_document.pageSize(page)));
  // 200 - 8 = 192 pixels, so the preview fits inside the framed label.
  const QImage preview = m_document.preview(page, kPreviewSide - 8);
  m_preview->setPixmap(preview.isNull() ? QPixmap() : QPixmap::fromImage(preview));
  resolutionChanged();
}

void PageDialog::resolutionChanged() {
  // A page whose size cannot be told has no size in pixels to show.
  try {
    // PagePixelSize throws Error when the page's size is unknown, which the catch below turns into
    // "? × ?".
    const QSize size = PagePixelSize(m_document.pageSize(m_page->value()), m_resolution->value());
    m_size->setText(QStringLiteral("%1 \u00D7 %2 pixels").arg(size.width()).arg(size.height()));
  } catch (const Error&) {
    m_size->setText(QStringLiteral("? \u00D7 ? pixels"));
  }
}

}  // namespace zelm

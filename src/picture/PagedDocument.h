#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QImage>
#include <QSizeF>

namespace zelm {

/// A document of pages (a PDF file) as the question which page to show sees it.
class PagedDocument {
 public:
  virtual ~PagedDocument() = default;

  virtual int pageCount() const = 0;
  /// The size of page 1..pageCount() in points (72 to the inch).
  virtual QSizeF pageSize(int page) const = 0;
  /// Page 1..pageCount() drawn to fit a square of side pixels; a null image when it cannot be.
  virtual QImage preview(int page, int side) const = 0;
};

/// The resolution a page is offered at.
constexpr double kDefaultDotsPerInch = 150;

/// A page and the resolution to draw it at.
struct PageChoice {
  int page = 1;
  double dotsPerInch = kDefaultDotsPerInch;
  friend bool operator==(const PageChoice&, const PageChoice&) = default;
};

/// Asks which page of the file's document to show and at what resolution; std::nullopt cancels.
using PageChooser =
    std::function<std::optional<PageChoice>(const std::string& fileName, const PagedDocument&)>;

/// The pixel size of a page of this size in points at the resolution, each side at least 1 and
/// at most INT32_MAX. Throws zelm::Error("Bitmap image is too large") for a side that is NaN or
/// infinite, or a resolution that is not a finite positive number.
QSize PagePixelSize(QSizeF points, double dotsPerInch);
/// The highest whole resolution at which the page's 24-bit picture stays within the pixel-data
/// limit (at least 1; 1 for a page whose size is NaN or infinite).
int MaxDotsPerInch(QSizeF points);

}  // namespace zelm

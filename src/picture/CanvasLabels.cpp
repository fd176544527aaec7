#include "picture/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include "picture/CanvasPixels.h"
#include "picture/FontSetup.h"

namespace zelm {
namespace {

using raster::PixelTarget;
using raster::Real;
using raster::Wide;

// Labels. Qt lays out and rasterises the glyphs into an 8-bit coverage mask; its set pixels
// become runs of a row that are written into the bitmap in its own format.

// A row's run of glyph pixels, relative to the label's top-left corner.
struct LabelRun {
  std::int64_t y, x0, x1;
};

// Where a label lies relative to its top-left corner, in picture pixels: the box that holds its
// text cell and its ink with a pixel to spare all round (right and bottom exclusive), and the
// cell that a solid brush fills.
struct LabelExtent {
  std::int64_t left, top, right, bottom;
  std::int64_t cellWidth, cellHeight;
};

// Masks are drawn in bands of at most this many bytes.
constexpr int kMaskBytes = 1 << 22;
// Labels whose box holds at most this many pixels are rasterised whole and kept.
constexpr std::int64_t kKeptLabelPixels = 1 << 22;
// The kept labels hold at most this many runs in all.
constexpr std::size_t kKeptRuns = 1 << 20;

// The height at which Qt lays out and rasterises a label: the character height where Qt can
// draw it, else smaller, the outlines being scaled up. The layout's 26.6 fixed-point positions
// overflow beyond 2^25 pixels, so long texts are laid out smaller still.
int glyphPixelsFor(std::int64_t height, qsizetype length) {
  const std::int64_t layoutLimit =
      std::max<std::int64_t>(1, (std::int64_t{1} << 23) / std::max<qsizetype>(length, 1));
  return static_cast<int>(std::min<std::int64_t>({height, kMaxGlyphPixels, layoutLimit}));
}

// A label laid out by Qt at a character height.
class LabelLayout {
 public:
  LabelLayout(const std::string& text, std::int64_t height)
      : m_text(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))),
        m_height(height),
        m_glyphPixels(glyphPixelsFor(height, m_text.size())),
        m_font(LabelFont(m_glyphPixels)),
        m_scale(static_cast<Real>(height) / m_glyphPixels) {
    const QFontMetrics metrics(m_font);
    m_ascent = metrics.ascent();
    const int advance = metrics.horizontalAdvance(m_text);
    const QRect ink = metrics.boundingRect(m_text).translated(0, m_ascent);
    const auto scaled = [this](int v, int spare) {
      return static_cast<std::int64_t>(std::floor(v * m_scale)) + spare;
    };
    m_extent.left = scaled(std::min(0, ink.left()), -1);
    m_extent.top = scaled(std::min(0, ink.top()), -1);
    m_extent.right = scaled(std::max(advance, ink.right() + 1), 2);
    m_extent.bottom = scaled(std::max(metrics.height(), ink.bottom() + 1), 2);
    m_extent.cellWidth = static_cast<std::int64_t>(std::ceil(advance * m_scale));
    m_extent.cellHeight = static_cast<std::int64_t>(std::ceil(metrics.height() * m_scale));
  }

  const LabelExtent& extent() const { return m_extent; }

  // Draws the glyphs into the mask with the label's top-left corner at (originX, originY).
  void draw(QImage& mask, double originX, double originY) const {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    if (m_glyphPixels == m_height) {
      painter.setFont(m_font);
      painter.setPen(QColor(0, 0, 0));
      painter.drawText(QPointF(originX, originY + m_ascent), m_text);
    } else {
      if (m_outline.isEmpty()) m_outline.addText(0, m_ascent, m_font, m_text);
      const auto s = static_cast<double>(m_scale);
      painter.fillPath(QTransform(s, 0, 0, s, originX, originY).map(m_outline), QColor(0, 0, 0));
    }
  }

 private:
  QString m_text;
  std::int64_t m_height;
  int m_glyphPixels;
  QFont m_font;
  Real m_scale;
  int m_ascent = 0;
  LabelExtent m_extent{};
  mutable QPainterPath m_outline;  // made at the first draw, for heights Qt cannot rasterise
};

// Calls run(y, x0, x1) for every run of set pixels in the mask.
template <typename Run>
void forEachRun(const QImage& mask, Run&& run) {
  const int width = mask.width();
  const int height = mask.height();
  for (int my = 0; my < height; ++my) {
    const uchar* line = mask.constScanLine(my);
    int mx = 0;
    while (mx < width) {
      if (line[mx] < 0x80) {
        ++mx;
        continue;
      }
      const int start = mx;
      while (mx < width && line[mx] >= 0x80)
        ++mx;
      run(my, start, mx - 1);
    }
  }
}

struct RenderedLabel {
  LabelExtent extent;
  std::vector<LabelRun> runs;
};

// The whole label rasterised once.
std::shared_ptr<const RenderedLabel> renderWhole(const LabelLayout& layout) {
  const LabelExtent& e = layout.extent();
  QImage mask(static_cast<int>(e.right - e.left), static_cast<int>(e.bottom - e.top),
              QImage::Format_Alpha8);
  if (mask.isNull()) return nullptr;
  mask.fill(0);
  layout.draw(mask, static_cast<double>(-e.left), static_cast<double>(-e.top));
  auto rendered = std::make_shared<RenderedLabel>();
  rendered->extent = e;
  forEachRun(mask, [&](int my, int x0, int x1) {
    rendered->runs.push_back({e.top + my, e.left + x0, e.left + x1});
  });
  return rendered;
}

// Labels already rasterised, by text and character height, so that a redraw, which draws the
// same labels again, spends nothing on the glyphs. The least recently used go first.
class LabelStore {
 public:
  std::shared_ptr<const RenderedLabel> find(const std::string& text, std::int64_t height) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_index.find({height, text});
    if (found == m_index.end()) return nullptr;
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->label;
  }

  void keep(const std::string& text, std::int64_t height,
            std::shared_ptr<const RenderedLabel> label) {
    const std::lock_guard lock(m_mutex);
    if (label->runs.size() > kKeptRuns || m_index.count({height, text})) return;
    m_runs += label->runs.size();
    m_order.push_front({{height, text}, std::move(label)});
    m_index.emplace(m_order.front().key, m_order.begin());
    while (m_runs > kKeptRuns) {
      m_runs -= m_order.back().label->runs.size();
      m_index.erase(m_order.back().key);
      m_order.pop_back();
    }
  }

 private:
  using Key = std::pair<std::int64_t, std::string>;
  struct Entry {
    Key key;
    std::shared_ptr<const RenderedLabel> label;
  };
  std::mutex m_mutex;
  std::list<Entry> m_order;
  std::map<Key, std::list<Entry>::iterator> m_index;
  std::size_t m_runs = 0;
};

LabelStore& keptLabels() {
  static LabelStore store;
  return store;
}

}  // namespace

QFont Canvas::font() const {
  return LabelFont(
      static_cast<int>(std::min<std::int64_t>(CharacterHeightFor(m_fontSize), kMaxGlyphPixels)));
}

void Canvas::DrawLabel(std::int64_t x, std::int64_t y, const std::string& text) {
  PixelTarget target(m_bitmap, m_journal);
  if (!target.drawable() || text.empty()) return;
  const std::int64_t height = CharacterHeightFor(m_fontSize);
  std::shared_ptr<const RenderedLabel> rendered = keptLabels().find(text, height);
  std::optional<LabelLayout> layout;
  const LabelExtent extent = rendered ? rendered->extent : layout.emplace(text, height).extent();

  // The part of the label's box that lies in the picture.
  const Wide boxLeft = std::max<Wide>(0, Wide{x} + extent.left);
  const Wide boxRight = std::min<Wide>(target.width(), Wide{x} + extent.right);
  const Wide boxTop = std::max<Wide>(0, Wide{y} + extent.top);
  const Wide boxBottom = std::min<Wide>(target.height(), Wide{y} + extent.bottom);
  if (boxLeft >= boxRight || boxTop >= boxBottom) return;

  if (m_brushStyle == BrushStyle::Solid) {
    const std::uint32_t brushValue = PixelValueFor(m_bitmap, m_brushColor);
    const Wide cellBottom = std::min<Wide>(target.height(), Wide{y} + extent.cellHeight);
    for (Wide row = std::max<Wide>(y, 0); row < cellBottom; ++row) {
      target.fillSpan(row, x, Wide{x} + extent.cellWidth - 1, brushValue);
    }
  }

  const std::uint32_t fontValue = PixelValueFor(m_bitmap, m_fontColor);
  if (!rendered &&
      Wide{extent.right - extent.left} * (extent.bottom - extent.top) <= kKeptLabelPixels) {
    rendered = renderWhole(*layout);
    if (rendered) keptLabels().keep(text, height, rendered);
  }
  if (rendered) {
    for (const LabelRun& run : rendered->runs) {
      target.fillSpan(Wide{y} + run.y, Wide{x} + run.x0, Wide{x} + run.x1, fontValue);
    }
  } else {
    // A label too large to keep: only its visible part is rasterised, a band of rows at a
    // time, so that even one larger than the picture needs little memory.
    const auto maskWidth = static_cast<int>(boxRight - boxLeft);
    const int bandRows = std::max(1, kMaskBytes / maskWidth);
    for (Wide bandTop = boxTop; bandTop < boxBottom; bandTop += bandRows) {
      const auto rows = static_cast<int>(std::min<Wide>(bandRows, boxBottom - bandTop));
      QImage mask(maskWidth, rows, QImage::Format_Alpha8);
      if (mask.isNull()) break;
      mask.fill(0);
      layout->draw(mask, static_cast<double>(Wide{x} - boxLeft),
                   static_cast<double>(Wide{y} - bandTop));
      forEachRun(mask, [&](int my, int x0, int x1) {
        target.fillSpan(bandTop + my, boxLeft + x0, boxLeft + x1, fontValue);
      });
    }
  }
  if (target.touched()) changed();
}

}  // namespace zelm

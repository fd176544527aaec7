#include "picture/ViewImage.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>
#include <vector>

namespace zelm {
namespace {

// All weights are lengths in units of 1 / viewLength of a picture pixel, so that every border
// between view pixels falls on a whole unit: picture pixel i covers [i × view, (i + 1) × view)
// and view pixel o covers [o × picture, (o + 1) × picture). The weights of one view pixel then
// add up to exactly the picture's length along that axis.
struct Span {
  std::int32_t first = 0;  // the first picture pixel covered
  std::int32_t count = 1;  // how many are covered
  std::int64_t firstWeight = 0;
  std::int64_t lastWeight = 0;  // of the last one, when count > 1; the ones between weigh view
};

struct AxisMap {
  std::vector<Span> spans;  // one per view pixel of the area
  std::int64_t innerWeight = 0;
  std::int64_t total = 0;
};

AxisMap mapAxis(std::int64_t picture, std::int64_t view, std::int64_t from, std::int64_t to) {
  AxisMap map;
  map.innerWeight = view;
  map.total = picture;
  map.spans.reserve(static_cast<std::size_t>(to - from));
  for (std::int64_t o = from; o < to; ++o) {
    const std::int64_t start = o * picture;
    Span span;
    span.first = static_cast<std::int32_t>(start / view);
    if (view > picture) {
      // Enlarged: the one picture pixel under the start, weighing the whole.
      span.firstWeight = picture;
    } else {
      const std::int64_t end = start + picture;
      const std::int64_t last = (end - 1) / view;
      span.count = static_cast<std::int32_t>(last - span.first + 1);
      if (span.count == 1) {
        span.firstWeight = picture;
      } else {
        span.firstWeight = (span.first + 1) * view - start;
        span.lastWeight = end - last * view;
      }
    }
    map.spans.push_back(span);
  }
  return map;
}

// Readers give the colour of pixel x of a row as 0x00RRGGBB.
struct Bgr24 {
  std::uint32_t operator()(const std::uint8_t* row, std::int32_t x) const {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
};

struct Bgrx32 {
  std::uint32_t operator()(const std::uint8_t* row, std::int32_t x) const {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
    return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
  }
};

template <int Bits>
struct Indexed {
  const std::uint32_t* table;
  std::uint32_t operator()(const std::uint8_t* row, std::int32_t x) const {
    if constexpr (Bits == 8) {
      return table[row[x]];
    } else if constexpr (Bits == 4) {
      return table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
    } else {
      return table[(row[x >> 3] >> (7 - (x & 7))) & 1];
    }
  }
};

// One channel of a masked pixel scaled to 0..255, from a table for up to 16 bits of channel.
class MaskedChannel {
 public:
  explicit MaskedChannel(std::uint32_t mask)
      : m_mask(mask), m_shift(mask == 0 ? 0 : std::countr_zero(mask)) {
    m_maximum = mask >> m_shift;
    if (mask != 0 && m_maximum < 65536) {
      m_table.resize(m_maximum + 1);
      for (std::uint64_t value = 0; value <= m_maximum; ++value)
        m_table[value] = static_cast<std::uint8_t>((value * 255 + m_maximum / 2) / m_maximum);
    }
  }
  std::uint32_t operator()(std::uint32_t pixel) const {
    if (m_mask == 0) return 0;
    const std::uint32_t value = (pixel & m_mask) >> m_shift;
    if (!m_table.empty()) return m_table[value];
    return static_cast<std::uint32_t>((value * 255 + m_maximum / 2) / m_maximum);
  }

 private:
  std::uint32_t m_mask;
  int m_shift;
  std::uint64_t m_maximum = 0;
  std::vector<std::uint8_t> m_table;
};

// 16 bits, and 32 bits with masks other than 8-8-8 in the low three bytes.
template <int Bytes>
struct Masked {
  MaskedChannel red, green, blue;
  explicit Masked(const ColorMasks& masks) : red(masks.red), green(masks.green), blue(masks.blue) {}
  std::uint32_t operator()(const std::uint8_t* row, std::int32_t x) const {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * Bytes;
    std::uint32_t pixel = p[0] | std::uint32_t{p[1]} << 8;
    if constexpr (Bytes == 4) pixel |= std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    return red(pixel) << 16 | green(pixel) << 8 | blue(pixel);
  }
};

inline void add(std::uint64_t* sum, std::uint32_t color, std::int64_t weight) {
  const auto w = static_cast<std::uint64_t>(weight);
  sum[0] += (color >> 16 & 0xFF) * w;
  sum[1] += (color >> 8 & 0xFF) * w;
  sum[2] += (color & 0xFF) * w;
}

// One picture row reduced to the area's columns: three weighted channel sums per column.
template <typename Reader>
void reduceRow(const Reader& read, const std::uint8_t* row, const AxisMap& columns,
               std::uint64_t* sums) {
  for (const Span& span : columns.spans) {
    sums[0] = sums[1] = sums[2] = 0;
    add(sums, read(row, span.first), span.firstWeight);
    if (span.count > 1) {
      std::uint64_t r = 0, g = 0, b = 0;
      const std::int32_t last = span.first + span.count - 1;
      for (std::int32_t x = span.first + 1; x < last; ++x) {
        const std::uint32_t c = read(row, x);
        r += c >> 16 & 0xFF;
        g += c >> 8 & 0xFF;
        b += c & 0xFF;
      }
      const auto inner = static_cast<std::uint64_t>(columns.innerWeight);
      sums[0] += r * inner;
      sums[1] += g * inner;
      sums[2] += b * inner;
      add(sums, read(row, last), span.lastWeight);
    }
    sums += 3;
  }
}

// The view rows [from, to) of the area, each into its line of the image.
template <typename Reader>
void makeRows(const Reader& read, const Bitmap& bitmap, const AxisMap& columns, const AxisMap& rows,
              std::size_t from, std::size_t to, uchar* bits, qsizetype bytesPerLine) {
  const std::size_t width = columns.spans.size();
  std::vector<std::uint64_t> reduced(width * 3);
  std::vector<std::uint64_t> sums(width * 3);
  std::int32_t reducedRow = -1;
  const double scale = 1.0 / (static_cast<double>(columns.total) * static_cast<double>(rows.total));
  for (std::size_t oy = from; oy < to; ++oy) {
    std::fill(sums.begin(), sums.end(), 0);
    const Span& span = rows.spans[oy];
    for (std::int32_t i = 0; i < span.count; ++i) {
      const std::int32_t y = span.first + i;
      // A row shared with the view row above, or repeated when enlarged, is reduced once.
      if (y != reducedRow) {
        reduceRow(read, bitmap.row(y), columns, reduced.data());
        reducedRow = y;
      }
      const std::int64_t weight = i == 0                ? span.firstWeight
                                  : i == span.count - 1 ? span.lastWeight
                                                        : rows.innerWeight;
      const auto w = static_cast<std::uint64_t>(weight);
      for (std::size_t k = 0; k < sums.size(); ++k)
        sums[k] += reduced[k] * w;
    }
    auto* line = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(oy) * bytesPerLine);
    for (std::size_t x = 0; x < width; ++x) {
      const auto channel = [&](std::size_t k) {
        return static_cast<std::uint32_t>(static_cast<double>(sums[3 * x + k]) * scale + 0.5);
      };
      line[x] = 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
    }
  }
}

template <typename Reader>
void makeImage(const Reader& read, const Bitmap& bitmap, const AxisMap& columns,
               const AxisMap& rows, ViewThreads threads, QImage& image) {
  const std::size_t height = rows.spans.size();
  // The lines are written through one pointer taken here, so that no thread touches the image.
  uchar* bits = image.bits();
  const qsizetype bytesPerLine = image.bytesPerLine();
  // The picture pixels read; below about a million the second thread costs more than it saves.
  std::uint64_t covered = 0;
  for (const Span& span : rows.spans)
    covered += static_cast<std::uint64_t>(span.count);
  covered *= columns.spans.empty() ? 0
                                   : static_cast<std::uint64_t>(columns.spans.back().first -
                                                                columns.spans.front().first + 1);
  const unsigned cores = threads == ViewThreads::All ? std::thread::hardware_concurrency() : 1;
  const std::size_t parts = std::clamp<std::size_t>(covered < (1u << 20) ? 1 : cores, 1,
                                                    std::max<std::size_t>(height, 1));
  if (parts <= 1) {
    makeRows(read, bitmap, columns, rows, 0, height, bits, bytesPerLine);
    return;
  }
  std::vector<std::thread> workers;
  for (std::size_t part = 1; part < parts; ++part) {
    workers.emplace_back([&, part] {
      makeRows(read, bitmap, columns, rows, height * part / parts, height * (part + 1) / parts,
               bits, bytesPerLine);
    });
  }
  makeRows(read, bitmap, columns, rows, 0, height / parts, bits, bytesPerLine);
  for (std::thread& worker : workers)
    worker.join();
}

std::vector<std::uint32_t> paletteOf(const Bitmap& bitmap, std::size_t entries) {
  std::vector<std::uint32_t> table(entries, 0);
  const auto& source = bitmap.colorTable();
  for (std::size_t i = 0; i < entries && i < source.size(); ++i)
    table[i] = source[i] & 0x00FFFFFFu;
  return table;
}

}  // namespace

QImage ViewImage(const Bitmap& bitmap, QSize viewSize, QRect area, ViewThreads threads) {
  area &= QRect(QPoint(0, 0), viewSize);
  if (bitmap.empty() || bitmap.pixels() == nullptr || area.isEmpty()) return QImage();
  QImage image(area.size(), QImage::Format_RGB32);
  if (image.isNull()) return image;
  const AxisMap columns = mapAxis(bitmap.width(), viewSize.width(), area.left(), area.right() + 1);
  const AxisMap rows = mapAxis(bitmap.height(), viewSize.height(), area.top(), area.bottom() + 1);
  switch (bitmap.bitsPerPixel()) {
    case 1: {
      const auto table = paletteOf(bitmap, 2);
      makeImage(Indexed<1>{table.data()}, bitmap, columns, rows, threads, image);
      break;
    }
    case 4: {
      const auto table = paletteOf(bitmap, 16);
      makeImage(Indexed<4>{table.data()}, bitmap, columns, rows, threads, image);
      break;
    }
    case 8: {
      const auto table = paletteOf(bitmap, 256);
      makeImage(Indexed<8>{table.data()}, bitmap, columns, rows, threads, image);
      break;
    }
    case 16:
      makeImage(Masked<2>(bitmap.effectiveMasks()), bitmap, columns, rows, threads, image);
      break;
    case 24:
      makeImage(Bgr24{}, bitmap, columns, rows, threads, image);
      break;
    case 32: {
      const ColorMasks masks = bitmap.effectiveMasks();
      if (masks == ColorMasks{0x00FF0000, 0x0000FF00, 0x000000FF})
        makeImage(Bgrx32{}, bitmap, columns, rows, threads, image);
      else
        makeImage(Masked<4>(masks), bitmap, columns, rows, threads, image);
      break;
    }
    default:
      return QImage();
  }
  return image;
}

}  // namespace zelm

#include "picture/ViewImage.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <type_traits>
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
    return BgrAt<3>(row, x);
  }
};

struct Bgrx32 {
  std::uint32_t operator()(const std::uint8_t* row, std::int32_t x) const {
    return BgrAt<4>(row, x);
  }
};

template <int Bits>
struct Indexed {
  const std::uint32_t* table;
  static std::uint32_t index(const std::uint8_t* row, std::int32_t x) {
    return IndexAt<Bits>(row, x);
  }
  std::uint32_t operator()(const std::uint8_t* row, std::int32_t x) const {
    return table[index(row, x)];
  }
};

// One channel of a masked pixel scaled to 0..255, from a table for up to 16 bits of channel.
class ScaledChannel {
 public:
  explicit ScaledChannel(std::uint32_t mask) : m_mask(mask), m_field(FieldOf(mask)) {
    if (mask != 0 && m_field.maximum < 65536) {
      m_table.resize(std::size_t{m_field.maximum} + 1);
      for (std::uint64_t value = 0; value <= m_field.maximum; ++value)
        m_table[value] = static_cast<std::uint8_t>(ScaledToByte(value, m_field.maximum));
    }
  }
  std::uint32_t operator()(std::uint32_t pixel) const {
    if (m_mask == 0) return 0;
    const std::uint32_t value = (pixel & m_mask) >> m_field.shift;
    if (!m_table.empty()) return m_table[value];
    return ScaledToByte(value, m_field.maximum);
  }

 private:
  std::uint32_t m_mask;
  MaskField m_field;
  std::vector<std::uint8_t> m_table;
};

// 16 bits, and 32 bits with masks other than 8-8-8 in the low three bytes.
template <int Bytes>
struct Masked {
  ScaledChannel red, green, blue;
  explicit Masked(const ColorMasks& masks) : red(masks.red), green(masks.green), blue(masks.blue) {}
  std::uint32_t operator()(const std::uint8_t* row, std::int32_t x) const {
    const std::uint32_t pixel = PixelWordAt<Bytes>(row, x);
    return red(pixel) << 16 | green(pixel) << 8 | blue(pixel);
  }
};

// The picture's rows are first summed down, weighted, into one line of channel sums per view
// row (the work per picture pixel is a few multiply-adds over the row's bytes, which the
// compiler vectorises for 24 and 32 bits); that line is then summed across per view pixel.
// Sums down stay below 255 × the picture's height, so 32 bits hold them up to 16 million rows.

// Lanes per picture pixel in the line of sums: the raw bytes for 24 bits (B, G, R) and 32 bits
// (B, G, R, unused), otherwise the decoded channels B, G, R.
template <typename Reader>
constexpr int kLanes = 3;
template <>
constexpr int kLanes<Bgrx32> = 4;

// Indexed pixels of a picture under 8224 rows: the colour table holds each entry's channels
// packed into one 64-bit word, 21 bits apiece (B, G, R from the low end), so that the sums down
// take one add per pixel. A sum down stays below 255 × the picture's height < 2^21, so the
// channels never carry into each other, also when a packed sum is multiplied by a weight.
// Taller pictures (scans) pack only the plain sum of the rows between a view row's first and
// last, which stays below 255 × the rows a view row covers; the weighted rows and the line of
// sums have a lane per channel.
constexpr int kPackedBits = 21;
constexpr std::uint64_t kPackedMask = (std::uint64_t{1} << kPackedBits) - 1;

template <int Bits>
struct Packed {
  const std::uint64_t* table;
  std::uint64_t operator()(const std::uint8_t* row, std::int32_t x) const {
    return table[Indexed<Bits>::index(row, x)];
  }
};

// Packed rows between, a lane per channel in the line of sums.
template <int Bits>
struct PackedBetween : Packed<Bits> {};

template <typename Reader>
constexpr bool kIsPacked = false;
template <int Bits>
constexpr bool kIsPacked<Packed<Bits>> = true;
template <int Bits>
constexpr bool kIsPacked<PackedBetween<Bits>> = true;
template <int Bits>
constexpr int kLanes<Packed<Bits>> = 1;
template <int Bits>
constexpr int kLanes<PackedBetween<Bits>> = 1;

// Whether the line of sums down is packed too, and its lanes per picture pixel.
template <typename Reader>
constexpr bool kDownPacked = kIsPacked<Reader>;
template <int Bits>
constexpr bool kDownPacked<PackedBetween<Bits>> = false;
template <typename Reader>
constexpr int kDownLanes = kDownPacked<Reader> || !kIsPacked<Reader> ? kLanes<Reader> : 3;

std::uint64_t unpacked(std::uint64_t packed, int k) {
  return (packed >> (kPackedBits * k)) & kPackedMask;
}

// Channel k (B, G, R) of picture column j in the line of sums down.
template <typename Reader, typename Sum>
std::uint64_t channelSum(const Sum* sums, std::int32_t j, int k) {
  if constexpr (kDownPacked<Reader>)
    return unpacked(sums[j], k);
  else
    return sums[j * kDownLanes<Reader> + k];
}

// Adds a picture row's channels over the columns first..last to the sums, times the weight; the
// rows between a view row's first and last all weigh the same and are added plainly, the
// weight applied once per view row.
template <bool Weighted, typename Sum, typename Reader>
void addRow(const Reader& read, const std::uint8_t* row, std::int32_t first, std::int32_t last,
            Sum weight, Sum* __restrict sums) {
  if constexpr (std::is_same_v<Reader, Bgr24> || std::is_same_v<Reader, Bgrx32>) {
    const std::uint8_t* __restrict bytes = row + static_cast<std::size_t>(first) * kLanes<Reader>;
    const std::size_t count = static_cast<std::size_t>(last - first + 1) * kLanes<Reader>;
    for (std::size_t i = 0; i < count; ++i)
      sums[i] += Weighted ? bytes[i] * weight : bytes[i];
  } else if constexpr (kIsPacked<Reader> && (kDownPacked<Reader> || !Weighted)) {
    for (std::int32_t x = first; x <= last; ++x, ++sums)
      *sums += Weighted ? read(row, x) * weight : read(row, x);
  } else if constexpr (kIsPacked<Reader>) {
    for (std::int32_t x = first; x <= last; ++x, sums += 3) {
      const std::uint64_t c = read(row, x);
      for (int k = 0; k < 3; ++k)
        sums[k] += static_cast<Sum>(unpacked(c, k)) * weight;
    }
  } else {
    for (std::int32_t x = first; x <= last; ++x, sums += 3) {
      const std::uint32_t c = read(row, x);
      sums[0] += Weighted ? (c & 0xFF) * weight : (c & 0xFF);
      sums[1] += Weighted ? (c >> 8 & 0xFF) * weight : (c >> 8 & 0xFF);
      sums[2] += Weighted ? (c >> 16 & 0xFF) * weight : (c >> 16 & 0xFF);
    }
  }
}

// The view rows [from, to) of the area, each into its line of the image.
template <typename Sum, typename Reader>
void makeRows(const Reader& read, const Bitmap& bitmap, const AxisMap& columns, const AxisMap& rows,
              std::size_t from, std::size_t to, uchar* bits, qsizetype bytesPerLine) {
  constexpr int lanes = kDownLanes<Reader>;
  using Between = std::conditional_t<kIsPacked<Reader>, std::uint64_t, Sum>;
  const std::int32_t first = columns.spans.front().first;
  const Span& lastSpan = columns.spans.back();
  const std::int32_t last = lastSpan.first + lastSpan.count - 1;
  const auto pixels = static_cast<std::size_t>(last - first + 1);
  std::vector<Sum> down(pixels * lanes);
  std::vector<Between> between(pixels * kLanes<Reader>);
  const double scale = 1.0 / (static_cast<double>(columns.total) * static_cast<double>(rows.total));
  const auto inner = static_cast<std::uint64_t>(columns.innerWeight);
  for (std::size_t oy = from; oy < to; ++oy) {
    const Span& span = rows.spans[oy];
    auto* line = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(oy) * bytesPerLine);
    // Enlarged, a row repeats the one above when both show the same picture row.
    if (oy > from && span.count == 1 && rows.spans[oy - 1].count == 1 &&
        rows.spans[oy - 1].first == span.first) {
      const auto* above =
          reinterpret_cast<const QRgb*>(bits + static_cast<qsizetype>(oy - 1) * bytesPerLine);
      std::copy_n(above, columns.spans.size(), line);
      continue;
    }
    std::fill(down.begin(), down.end(), Sum{0});
    addRow<true>(read, bitmap.row(span.first), first, last, static_cast<Sum>(span.firstWeight),
                 down.data());
    if (span.count > 1) {
      addRow<true>(read, bitmap.row(span.first + span.count - 1), first, last,
                   static_cast<Sum>(span.lastWeight), down.data());
    }
    if (span.count > 2) {
      std::fill(between.begin(), between.end(), Between{0});
      for (std::int32_t i = 1; i < span.count - 1; ++i)
        addRow<false>(read, bitmap.row(span.first + i), first, last, Between{1}, between.data());
      const auto weight = static_cast<Sum>(rows.innerWeight);
      Sum* __restrict sums = down.data();
      const Between* __restrict plain = between.data();
      if constexpr (kIsPacked<Reader> && !kDownPacked<Reader>) {
        for (std::size_t j = 0; j < pixels; ++j, sums += 3)
          for (int k = 0; k < 3; ++k)
            sums[k] += static_cast<Sum>(unpacked(plain[j], k)) * weight;
      } else {
        for (std::size_t i = 0; i < down.size(); ++i)
          sums[i] += plain[i] * weight;
      }
    }
    for (std::size_t ox = 0; ox < columns.spans.size(); ++ox) {
      const Span& c = columns.spans[ox];
      const Sum* at = down.data() + static_cast<std::size_t>(c.first - first) * lanes;
      std::uint64_t sum[3];
      const auto firstWeight = static_cast<std::uint64_t>(c.firstWeight);
      for (int k = 0; k < 3; ++k)
        sum[k] = channelSum<Reader>(at, 0, k) * firstWeight;
      if (c.count > 1) {
        std::uint64_t between[3] = {0, 0, 0};
        for (std::int32_t j = 1; j < c.count - 1; ++j)
          for (int k = 0; k < 3; ++k)
            between[k] += channelSum<Reader>(at, j, k);
        const auto lastWeight = static_cast<std::uint64_t>(c.lastWeight);
        for (int k = 0; k < 3; ++k)
          sum[k] += between[k] * inner + channelSum<Reader>(at, c.count - 1, k) * lastWeight;
      }
      const auto channel = [&](int k) {
        return static_cast<std::uint32_t>(static_cast<double>(sum[k]) * scale + 0.5);
      };
      line[ox] = 0xFF000000u | channel(2) << 16 | channel(1) << 8 | channel(0);
    }
  }
}

template <typename Sum, typename Reader>
void makeImageWith(const Reader& read, const Bitmap& bitmap, const AxisMap& columns,
                   const AxisMap& rows, ViewThreads threads, QImage& image) {
  const std::size_t height = rows.spans.size();
  // The lines are written through one pointer taken here, so that no thread touches the image.
  uchar* bits = image.bits();
  const qsizetype bytesPerLine = image.bytesPerLine();
  // The picture pixels read; below about a million the second thread costs more than it saves.
  std::uint64_t covered = 0;
  for (const Span& span : rows.spans)
    covered += static_cast<std::uint64_t>(span.count);
  const Span& lastColumn = columns.spans.back();
  covered *=
      static_cast<std::uint64_t>(lastColumn.first + lastColumn.count - columns.spans.front().first);
  const unsigned cores = threads == ViewThreads::All ? std::thread::hardware_concurrency() : 1;
  const std::size_t parts = std::clamp<std::size_t>(covered < (1u << 20) ? 1 : cores, 1,
                                                    std::max<std::size_t>(height, 1));
  const auto part = [&](std::size_t i) {
    makeRows<Sum>(read, bitmap, columns, rows, height * i / parts, height * (i + 1) / parts, bits,
                  bytesPerLine);
  };
  std::vector<std::thread> workers;
  for (std::size_t i = 1; i < parts; ++i)
    workers.emplace_back(part, i);
  part(0);
  for (std::thread& worker : workers)
    worker.join();
}

template <typename Reader>
void makeImage(const Reader& read, const Bitmap& bitmap, const AxisMap& columns,
               const AxisMap& rows, ViewThreads threads, QImage& image) {
  if constexpr (std::is_same_v<Reader, Indexed<1>> || std::is_same_v<Reader, Indexed<4>> ||
                std::is_same_v<Reader, Indexed<8>>) {
    std::int64_t tallestSpan = 0;
    for (const Span& span : rows.spans)
      tallestSpan = std::max<std::int64_t>(tallestSpan, span.count);
    const bool packedDown = static_cast<std::uint64_t>(rows.total) * 255 <= kPackedMask;
    if (packedDown || static_cast<std::uint64_t>(tallestSpan) * 255 <= kPackedMask) {
      constexpr int bits = std::is_same_v<Reader, Indexed<1>>   ? 1
                           : std::is_same_v<Reader, Indexed<4>> ? 4
                                                                : 8;
      std::vector<std::uint64_t> packed(std::size_t{1} << bits);
      for (std::size_t i = 0; i < packed.size(); ++i) {
        const std::uint32_t c = read.table[i];
        packed[i] = (c & 0xFF) | std::uint64_t{c >> 8 & 0xFF} << kPackedBits |
                    std::uint64_t{c >> 16 & 0xFF} << (2 * kPackedBits);
      }
      if (packedDown)
        makeImageWith<std::uint64_t>(Packed<bits>{packed.data()}, bitmap, columns, rows, threads,
                                     image);
      else if (static_cast<std::uint64_t>(rows.total) * 255 < (std::uint64_t{1} << 32))
        makeImageWith<std::uint32_t>(PackedBetween<bits>{{packed.data()}}, bitmap, columns, rows,
                                     threads, image);
      else
        makeImageWith<std::uint64_t>(PackedBetween<bits>{{packed.data()}}, bitmap, columns, rows,
                                     threads, image);
      return;
    }
  }
  if (static_cast<std::uint64_t>(rows.total) * 255 < (std::uint64_t{1} << 32))
    makeImageWith<std::uint32_t>(read, bitmap, columns, rows, threads, image);
  else
    makeImageWith<std::uint64_t>(read, bitmap, columns, rows, threads, image);
}

std::vector<std::uint32_t> paletteOf(const Bitmap& bitmap, std::size_t entries) {
  std::vector<std::uint32_t> table(entries);
  for (std::size_t i = 0; i < entries; ++i)
    table[i] = TableRgb(bitmap.colorTable(), i);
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
      if (masks == kMasks888)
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

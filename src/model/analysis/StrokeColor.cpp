#include "model/analysis/StrokeColor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/analysis/PixelWindow.h"

namespace zelm {
namespace {

/// The difference of two colours channel by channel.
struct RgbStep {
  double red = 0.0, green = 0.0, blue = 0.0;
};

RgbStep Difference(Color to, Color from) {
  return {static_cast<double>(RedOf(to)) - RedOf(from),
          static_cast<double>(GreenOf(to)) - GreenOf(from),
          static_cast<double>(BlueOf(to)) - BlueOf(from)};
}

double RgbDistance(Color a, Color b) {
  const RgbStep d = Difference(a, b);
  return std::sqrt(d.red * d.red + d.green * d.green + d.blue * d.blue);
}

/// How far a pixel must lie from the background to be taken for a stroke's.
constexpr double kNotBackground = kDefaultColorTolerance / 2.0;
/// How far around the nearest such pixel the stroke's core is looked for.
constexpr std::int32_t kCoreReach = 3;
/// The share of the most saturated pixel's colour a pixel needs to count for the core's mean.
constexpr float kCoreShare = 0.95f;

/// How many pixels of a picture of this many the background is counted over: all of a small
/// one, a quarter (a colour takes four bytes) of a medium one, at most 65536.
std::size_t BackgroundSamples(std::size_t pixels) {
  constexpr std::size_t kFew = 1024, kMost = 65536;
  if (pixels <= kFew) return pixels;
  return std::clamp(pixels / 4, kFew, kMost);
}

}  // namespace

StrokeShare::StrokeShare(Color stroke, Color background, double tolerance)
    : m_stroke(stroke), m_background(background) {
  const RgbStep d = Difference(stroke, background);
  m_dr = d.red;
  m_dg = d.green;
  m_db = d.blue;
  m_lengthSquared = m_dr * m_dr + m_dg * m_dg + m_db * m_db;
  m_toleranceSquared = tolerance * tolerance;
  m_floor = tolerance / 4.0 * std::sqrt(m_lengthSquared);
}

float StrokeShare::operator()(Color pixel) const {
  if (m_lengthSquared == 0.0) return 0.0f;
  const RgbStep p = Difference(pixel, m_background);
  // The projection times the line's length, and the squared distance from the line.
  const double dot = p.red * m_dr + p.green * m_dg + p.blue * m_db;
  if (dot <= m_floor) return 0.0f;
  const double across =
      p.red * p.red + p.green * p.green + p.blue * p.blue - dot * dot / m_lengthSquared;
  if (across > m_toleranceSquared) return 0.0f;
  return static_cast<float>(std::min(dot / m_lengthSquared, 1.0));
}

float StrokeShare::shareOrOther(Color pixel) const {
  const float share = (*this)(pixel);
  if (share > 0.0f) return share;
  const RgbStep p = Difference(pixel, m_background);
  return p.red * p.red + p.green * p.green + p.blue * p.blue > m_toleranceSquared ? kOtherColor
                                                                                  : 0.0f;
}

Color BackgroundColor(const PixelSource& source) {
  const std::int32_t width = source.width(), height = source.height();
  if (width <= 0 || height <= 0) return MakeColor(255, 255, 255);
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t samples = BackgroundSamples(pixels);
  std::vector<Color> colors;
  colors.reserve(samples);
  if (samples == pixels) {
    std::vector<Color> row(static_cast<std::size_t>(width));
    for (std::int32_t y = 0; y < height; ++y) {
      source.readRow(y, 0, row);
      colors.insert(colors.end(), row.begin(), row.end());
    }
  } else {
    // An even lattice of rows and columns, each row's columns shifted by the golden ratio's
    // fraction of a column step, so that a pattern as regular as the lattice (a grid) is not
    // sampled at one phase only.
    const double rowsWanted = std::sqrt(static_cast<double>(samples) * height / width);
    const auto rows = static_cast<std::int32_t>(std::clamp(rowsWanted, 1.0, double(height)));
    const auto columns = static_cast<std::int32_t>(
        std::clamp(static_cast<double>(samples) / rows, 1.0, static_cast<double>(width)));
    const double rowStep = static_cast<double>(height) / rows;
    const double columnStep = static_cast<double>(width) / columns;
    constexpr double kGolden = 0.6180339887498949;
    Color pixel = 0;
    for (std::int32_t i = 0; i < rows; ++i) {
      const auto y = static_cast<std::int32_t>((i + 0.5) * rowStep);
      const double phase = std::fmod(i * kGolden, 1.0);
      for (std::int32_t j = 0; j < columns; ++j) {
        const auto x = std::min(static_cast<std::int32_t>((j + phase) * columnStep), width - 1);
        source.readRow(y, x, std::span<Color>(&pixel, 1));
        colors.push_back(pixel);
      }
    }
  }
  std::sort(colors.begin(), colors.end());
  Color most = colors.front();
  std::size_t mostCount = 0;
  for (std::size_t i = 0; i < colors.size();) {
    std::size_t j = i;
    while (j < colors.size() && colors[j] == colors[i])
      ++j;
    if (j - i > mostCount) {
      most = colors[i];
      mostCount = j - i;
    }
    i = j;
  }
  return most;
}

std::optional<Color> StrokeColorNear(const PixelSource& source, PicturePoint at,
                                     double radiusPixels, Color background) {
  const double radius = std::max(radiusPixels, 0.0);
  const ColorWindow window = ReadColors(source, RectAround(source, at, radius + kCoreReach));
  const PixelRect& r = window.rect;

  // The nearest pixel that is not background; of two as near, the one farther from it.
  std::optional<PixelPosition> nearest;
  double nearestDistance = 0.0, nearestContrast = 0.0;
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    for (std::int32_t x = r.left; x < r.right; ++x) {
      const double dx = x - at.x, dy = y - at.y;
      const double distance = dx * dx + dy * dy;
      if (distance > radius * radius) continue;
      const double contrast = RgbDistance(window.at(x, y), background);
      if (contrast <= kNotBackground) continue;
      if (!nearest || distance < nearestDistance ||
          (distance == nearestDistance && contrast > nearestContrast)) {
        nearest = PixelPosition{x, y};
        nearestDistance = distance;
        nearestContrast = contrast;
      }
    }
  }
  if (!nearest) return std::nullopt;

  // Around it, the pixel farthest from the background among those of the same mix.
  const PixelRect around{std::max(r.left, nearest->x - kCoreReach),
                         std::max(r.top, nearest->y - kCoreReach),
                         std::min(r.right, nearest->x + kCoreReach + 1),
                         std::min(r.bottom, nearest->y + kCoreReach + 1)};
  const StrokeShare sameMix(window.at(nearest->x, nearest->y), background);
  Color core = window.at(nearest->x, nearest->y);
  double coreContrast = nearestContrast;
  for (std::int32_t y = around.top; y < around.bottom; ++y) {
    for (std::int32_t x = around.left; x < around.right; ++x) {
      const Color c = window.at(x, y);
      const double contrast = RgbDistance(c, background);
      if (sameMix(c) > 0.0f && contrast > coreContrast) {
        core = c;
        coreContrast = contrast;
      }
    }
  }

  // The mean of the pixels close to it: the core without one pixel's noise.
  const StrokeShare ofCore(core, background);
  double red = 0.0, green = 0.0, blue = 0.0;
  int count = 0;
  for (std::int32_t y = around.top; y < around.bottom; ++y) {
    for (std::int32_t x = around.left; x < around.right; ++x) {
      const Color c = window.at(x, y);
      if (ofCore(c) < kCoreShare) continue;
      red += RedOf(c);
      green += GreenOf(c);
      blue += BlueOf(c);
      ++count;
    }
  }
  const auto mean = [count](double sum) {
    return static_cast<std::uint8_t>(std::lround(sum / count));
  };
  return MakeColor(mean(red), mean(green), mean(blue));
}

}  // namespace zelm

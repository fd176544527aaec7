// How well and how fast the image analysis reads curves and markers off charts it draws itself
// from known functions, anti-aliased by exact coverage (8 x 8 samples a pixel of a stroke of
// width w around the true curve):
// - accuracy of TraceCurve (step 2 px) on a sine at w = 1, 2, 3 and a polynomial at w = 2, the
//   two at w = 2 dashed (12 px dashes with butt ends, 6 px gaps) and the sine with round-capped
//   dashes, a sine crossed by curves of
//   another colour and by a line of its own colour, and a JPEG copy (Qt's writer at quality 75):
//   the RMS and largest distance of the points from the true curve, and the share of the curve's x
//   extent the points span (goals: RMS <= 0.15 px on the solid lines, 0.3 px on the JPEG, max <=
//   1 px and coverage >= 98 % on every chart);
// - the same charts read by two simple baselines written from their published descriptions, a
//   colour filter averaging runs near the previous point and whole-pixel column runs, with
//   Zelm's RMS as a ratio to each (goal <= 0.5);
// - FindMarkers on filled circles at known sub-pixel centres, some touching (goals: every
//   marker found, centroid error <= 0.2 px);
// - speed: a curve across a 6000 x 4000 24-bit chart from reading its colour to the points,
//   against F, a bare read() of its BMP file in the same iteration (goal <= 10 F); the trace of
//   a 1000 x 800 chart (goal <= 20 ms); a SnapToStroke click (goal <= 1 ms); and the heap the
//   big trace takes at its peak (goal <= 1 byte a picture pixel).
// Every number is gathered into a table against its goal, printed at the end.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

#include "BenchCharts.h"
#include "model/analysis/Markers.h"
#include "model/analysis/SnapToStroke.h"
#include "model/analysis/StrokeColor.h"
#include "model/analysis/TraceCurve.h"
#include "picture/BitmapPixelSource.h"
#include "picture/BmpWriter.h"

// The heap in use and its peak, counted by every operator new and delete of the program.
namespace {
std::atomic<std::int64_t> g_heapInUse{0};
std::atomic<std::int64_t> g_heapPeak{0};

void* CountedAllocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  const std::int64_t now = g_heapInUse.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                           static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = g_heapPeak.load();
  while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void CountedFree(void* p) {
  if (!p) return;
  g_heapInUse.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
  return CountedAllocate(size);
}
void* operator new[](std::size_t size) {
  return CountedAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedAllocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedAllocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  CountedFree(p);
}
void operator delete[](void* p) noexcept {
  CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  CountedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  CountedFree(p);
}

namespace zelm {
namespace {

// ---- The summary table -------------------------------------------------------------------------

struct SummaryRow {
  std::string name;
  double value = 0.0;
  std::string unit;
  std::string goal;  // "<= 0.15", ">= 98", "" for a number shown for comparison only
  double limit = 0.0;
  bool atMost = true;
};

std::vector<SummaryRow>& Summary() {
  static std::vector<SummaryRow> rows;
  return rows;
}

void Record(const std::string& name, double value, const std::string& unit, std::string goal = "",
            double limit = 0.0, bool atMost = true) {
  SummaryRow row{name, value, unit, std::move(goal), limit, atMost};
  for (SummaryRow& old : Summary()) {
    if (old.name == name) {
      old = row;
      return;
    }
  }
  Summary().push_back(row);
}

void RecordAtMost(const std::string& name, double value, const std::string& unit, double limit) {
  char goal[32];
  std::snprintf(goal, sizeof goal, "<= %g", limit);
  Record(name, value, unit, goal, limit, true);
}

void RecordAtLeast(const std::string& name, double value, const std::string& unit, double limit) {
  char goal[32];
  std::snprintf(goal, sizeof goal, ">= %g", limit);
  Record(name, value, unit, goal, limit, false);
}

void PrintSummary() {
  std::printf("\n%-52s %12s %-6s %-10s %s\n", "measure", "value", "unit", "goal", "met");
  int missed = 0;
  for (const SummaryRow& row : Summary()) {
    const char* met = "";
    if (!row.goal.empty()) {
      const bool ok = row.atMost ? row.value <= row.limit : row.value >= row.limit;
      met = ok ? "yes" : "NO";
      if (!ok) ++missed;
    }
    std::printf("%-52s %12.4f %-6s %-10s %s\n", row.name.c_str(), row.value, row.unit.c_str(),
                row.goal.c_str(), met);
  }
  std::printf("goals missed: %d\n", missed);
}

// ---- True curves and their drawing -------------------------------------------------------------

// y = f(x) for x in [x0, x1], as a polyline sampled every 0.1 px in x with its arc length.
class TrueCurve {
 public:
  TrueCurve(std::function<double(double)> f, double x0, double x1) : m_x0(x0), m_x1(x1) {
    const int n = static_cast<int>(std::ceil((x1 - x0) / kDx));
    m_dx = (x1 - x0) / n;
    double length = 0.0;
    for (int i = 0; i <= n; ++i) {
      const PicturePoint p{x0 + i * m_dx, f(x0 + i * m_dx)};
      if (i > 0) length += std::hypot(p.x - m_points.back().x, p.y - m_points.back().y);
      m_points.push_back(p);
      m_arc.push_back(length);
    }
  }

  double x0() const { return m_x0; }
  double x1() const { return m_x1; }
  double yAt(double x) const {
    const double t = std::clamp((x - m_x0) / m_dx, 0.0, static_cast<double>(m_points.size() - 1));
    const std::size_t i = std::min(static_cast<std::size_t>(t), m_points.size() - 2);
    const double u = t - static_cast<double>(i);
    return m_points[i].y * (1 - u) + m_points[i + 1].y * u;
  }
  // The y range of the curve over [a, b] (clamped to its extent).
  std::pair<double, double> yRange(double a, double b) const {
    const std::size_t i0 = indexAt(a), i1 = indexAt(b) + 1;
    double lo = 1e300, hi = -1e300;
    for (std::size_t i = i0; i <= std::min(i1, m_points.size() - 1); ++i) {
      lo = std::min(lo, m_points[i].y);
      hi = std::max(hi, m_points[i].y);
    }
    return {lo, hi};
  }

  struct Nearest {
    double distance;
    double arc;
  };
  // The nearest point of the polyline among the segments within `radius` in x of p: exact when
  // the curve passes within the radius.
  Nearest nearestWithin(PicturePoint p, double radius) const {
    const std::size_t i0 = indexAt(p.x - radius);
    const std::size_t i1 = std::min(indexAt(p.x + radius) + 1, m_points.size() - 1);
    Nearest best{1e300, 0.0};
    for (std::size_t i = i0; i < i1; ++i) {
      const PicturePoint a = m_points[i], b = m_points[i + 1];
      const double vx = b.x - a.x, vy = b.y - a.y;
      const double t =
          std::clamp(((p.x - a.x) * vx + (p.y - a.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
      const double d = std::hypot(p.x - a.x - t * vx, p.y - a.y - t * vy);
      if (d < best.distance) best = {d, m_arc[i] + t * (m_arc[i + 1] - m_arc[i])};
    }
    if (i0 == i1) best = {std::hypot(p.x - m_points[i0].x, p.y - m_points[i0].y), m_arc[i0]};
    return best;
  }
  // The point at the arc length s along the curve.
  PicturePoint atArc(double s) const {
    const auto it = std::lower_bound(m_arc.begin(), m_arc.end(), s);
    if (it == m_arc.begin()) return m_points.front();
    if (it == m_arc.end()) return m_points.back();
    const std::size_t i = static_cast<std::size_t>(it - m_arc.begin());
    const double t = (s - m_arc[i - 1]) / (m_arc[i] - m_arc[i - 1]);
    return {m_points[i - 1].x + t * (m_points[i].x - m_points[i - 1].x),
            m_points[i - 1].y + t * (m_points[i].y - m_points[i - 1].y)};
  }
  // The exact distance from p to the polyline.
  double distance(PicturePoint p) const {
    const double cx = std::clamp(p.x, m_x0, m_x1);
    const double d0 = std::hypot(p.x - cx, p.y - yAt(cx));
    return nearestWithin(p, d0 + 2 * m_dx).distance;
  }

 private:
  static constexpr double kDx = 0.1;
  std::size_t indexAt(double x) const {
    const double t = std::floor((x - m_x0) / m_dx);
    return static_cast<std::size_t>(std::clamp(t, 0.0, static_cast<double>(m_points.size() - 1)));
  }
  double m_x0, m_x1, m_dx = kDx;
  std::vector<PicturePoint> m_points;
  std::vector<double> m_arc;
};

constexpr Color kWhite = MakeColor(255, 255, 255);
constexpr Color kBlue = MakeColor(30, 60, 200);
constexpr Color kRed = MakeColor(220, 40, 30);
constexpr Color kOrange = MakeColor(240, 150, 0);
constexpr Color kGreen = MakeColor(0, 120, 40);

Bitmap WhiteBitmap(int width, int height) {
  Bitmap bitmap;
  bitmap.reset(width, height, 24);
  for (int y = 0; y < height; ++y)
    std::fill_n(bitmap.row(y), width * 3, std::uint8_t{255});
  return bitmap;
}

// The pixel mixed with the colour by the coverage, rounded.
void Blend(Bitmap& bitmap, int x, int y, Color color, double coverage) {
  if (coverage <= 0.0 || x < 0 || y < 0 || x >= bitmap.width() || y >= bitmap.height()) return;
  std::uint8_t* p = bitmap.row(y) + 3 * static_cast<std::size_t>(x);
  const double channels[3] = {double(BlueOf(color)), double(GreenOf(color)), double(RedOf(color))};
  for (int c = 0; c < 3; ++c)
    p[c] = static_cast<std::uint8_t>(std::lround(p[c] * (1 - coverage) + channels[c] * coverage));
}

// The stroke of width w around the curve, each pixel covered by the share of its 8 x 8 samples
// within w / 2 of the curve; dashed: only where the arc length lies in a dash, the dashes' ends
// cut square across the curve or, with round caps, rounded by half the width.
void DrawCurve(Bitmap& bitmap, const TrueCurve& curve, double width, Color color, double dash = 0.0,
               double gap = 0.0, bool roundCaps = false) {
  const double half = width / 2;
  const int first = static_cast<int>(std::floor(curve.x0() - half - 1));
  const int last = static_cast<int>(std::ceil(curve.x1() + half + 1));
  for (int x = first; x <= last; ++x) {
    const auto [lo, hi] = curve.yRange(x - 0.5 - half - 1, x + 0.5 + half + 1);
    for (int y = static_cast<int>(std::floor(lo - half - 2));
         y <= static_cast<int>(std::ceil(hi + half + 2)); ++y) {
      const auto centre = curve.nearestWithin({double(x), double(y)}, half + 1.5);
      if (centre.distance > half + 0.75) continue;
      int inside = 0;
      for (int sy = 0; sy < 8; ++sy) {
        for (int sx = 0; sx < 8; ++sx) {
          const PicturePoint s{x - 0.5 + (sx + 0.5) / 8, y - 0.5 + (sy + 0.5) / 8};
          const auto n = curve.nearestWithin(s, half + 0.01);
          if (n.distance > half) continue;
          if (dash > 0 && std::fmod(n.arc, dash + gap) >= dash) {
            const double gapStart = std::floor(n.arc / (dash + gap)) * (dash + gap) + dash;
            const PicturePoint a = curve.atArc(gapStart), b = curve.atArc(gapStart + gap);
            if (!roundCaps || (std::hypot(s.x - a.x, s.y - a.y) > half &&
                               std::hypot(s.x - b.x, s.y - b.y) > half)) {
              continue;
            }
          }
          ++inside;
        }
      }
      Blend(bitmap, x, y, color, inside / 64.0);
    }
  }
}

// A filled circle, each pixel covered by the share of its 8 x 8 samples inside.
void DrawDisc(Bitmap& bitmap, PicturePoint centre, double radius, Color color) {
  for (int y = static_cast<int>(std::floor(centre.y - radius - 1));
       y <= static_cast<int>(std::ceil(centre.y + radius + 1)); ++y) {
    for (int x = static_cast<int>(std::floor(centre.x - radius - 1));
         x <= static_cast<int>(std::ceil(centre.x + radius + 1)); ++x) {
      int inside = 0;
      for (int sy = 0; sy < 8; ++sy)
        for (int sx = 0; sx < 8; ++sx)
          inside += std::hypot(x - 0.5 + (sx + 0.5) / 8 - centre.x,
                               y - 0.5 + (sy + 0.5) / 8 - centre.y) <= radius;
      Blend(bitmap, x, y, color, inside / 64.0);
    }
  }
}

// A row of 24-bit pixels copied with red and blue swapped: the bitmap's B G R as Qt's R G B, and
// back.
void SwapRedAndBlue(const std::uint8_t* from, std::uint8_t* to, int width) {
  for (int x = 0; x < width; ++x) {
    to[3 * x] = from[3 * x + 2];
    to[3 * x + 1] = from[3 * x + 1];
    to[3 * x + 2] = from[3 * x];
  }
}

// The bitmap through Qt's JPEG writer at the quality and back.
Bitmap ThroughJpeg(const Bitmap& bitmap, int quality) {
  QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGB888);
  for (int y = 0; y < bitmap.height(); ++y) {
    SwapRedAndBlue(bitmap.row(y), image.scanLine(y), bitmap.width());
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "JPG", quality)) throw std::runtime_error("no JPEG writer");
  QImage back;
  if (!back.loadFromData(bytes, "JPG")) throw std::runtime_error("no JPEG reader");
  back = back.convertToFormat(QImage::Format_RGB888);
  Bitmap result = WhiteBitmap(back.width(), back.height());
  for (int y = 0; y < back.height(); ++y) {
    SwapRedAndBlue(back.constScanLine(y), result.row(y), back.width());
  }
  return result;
}

// ---- The charts --------------------------------------------------------------------------------

constexpr int kSmallWidth = 1000;
constexpr int kSmallHeight = 800;
constexpr double kPi = 3.14159265358979323846;

// A sine across the picture, scaled with it.
TrueCurve SineCurve(double scale = 1.0) {
  return TrueCurve(
      [scale](double x) {
        return scale * (400 + 250 * std::sin(2 * kPi * (x / scale - 40) / 700 + 0.4));
      },
      40 * scale, 960 * scale);
}

TrueCurve PolynomialCurve() {
  return TrueCurve(
      [](double x) {
        const double t = (x - 40) / 920;
        return 700 - 1400 * t * t + 1100 * t * t * t;
      },
      40, 960);
}

struct Chart {
  std::string name;
  Bitmap bitmap;
  TrueCurve curve;
  bool jpeg = false;
};

std::vector<Chart>& CurveCharts() {
  static std::vector<Chart> charts = [] {
    std::vector<Chart> made;
    for (int w : {1, 2, 3}) {
      Bitmap bitmap = WhiteBitmap(kSmallWidth, kSmallHeight);
      TrueCurve sine = SineCurve();
      DrawCurve(bitmap, sine, w, kBlue);
      made.push_back({"sine_w" + std::to_string(w), std::move(bitmap), sine});
    }
    {
      Bitmap bitmap = WhiteBitmap(kSmallWidth, kSmallHeight);
      TrueCurve poly = PolynomialCurve();
      DrawCurve(bitmap, poly, 2, kBlue);
      made.push_back({"poly_w2", std::move(bitmap), poly});
    }
    {
      Bitmap bitmap = WhiteBitmap(kSmallWidth, kSmallHeight);
      TrueCurve sine = SineCurve();
      DrawCurve(bitmap, sine, 2, kBlue, 12.0, 6.0);
      made.push_back({"sine_w2_dashed", std::move(bitmap), sine});
    }
    {
      // The same dashes along the gentler polynomial.
      Bitmap bitmap = WhiteBitmap(kSmallWidth, kSmallHeight);
      TrueCurve poly = PolynomialCurve();
      DrawCurve(bitmap, poly, 2, kBlue, 12.0, 6.0);
      made.push_back({"poly_w2_dashed", std::move(bitmap), poly});
    }
    {
      // Round-capped dashes, the gaps between the caps 4 px.
      Bitmap bitmap = WhiteBitmap(kSmallWidth, kSmallHeight);
      TrueCurve sine = SineCurve();
      DrawCurve(bitmap, sine, 2, kBlue, 12.0, 6.0, true);
      made.push_back({"sine_w2_dashed_round", std::move(bitmap), sine});
    }
    {
      Bitmap bitmap = WhiteBitmap(kSmallWidth, kSmallHeight);
      TrueCurve sine = SineCurve();
      DrawCurve(bitmap, sine, 2, kBlue);
      // Another colour: a rising polynomial and a falling cosine; the same colour: a steep line.
      DrawCurve(bitmap, TrueCurve([](double x) { return 750 - 0.7 * x + 0.0002 * x * x; }, 20, 980),
                2, kRed);
      DrawCurve(bitmap,
                TrueCurve([](double x) { return 150 + 0.5 * x + 60 * std::cos(x / 60); }, 20, 980),
                3, kOrange);
      DrawCurve(bitmap, TrueCurve([](double x) { return 60 + 6 * (x - 600); }, 600, 720), 2, kBlue);
      made.push_back({"sine_w2_crossed", std::move(bitmap), sine});
    }
    {
      Bitmap bitmap = WhiteBitmap(kSmallWidth, kSmallHeight);
      TrueCurve sine = SineCurve();
      DrawCurve(bitmap, sine, 2, kBlue);
      made.push_back({"sine_w2_jpeg75", ThroughJpeg(bitmap, 75), sine, true});
    }
    return made;
  }();
  return charts;
}

// ---- Measures ----------------------------------------------------------------------------------

struct Accuracy {
  double rms = 0.0, max = 0.0, coverage = 0.0;
  std::size_t points = 0;
};

Accuracy Measure(const TrueCurve& curve, const std::vector<PicturePoint>& points,
                 PicturePoint shift = {}) {
  Accuracy a;
  a.points = points.size();
  if (points.empty()) return a;
  double sum = 0.0, lo = 1e300, hi = -1e300;
  for (PicturePoint p : points) {
    p.x += shift.x;
    p.y += shift.y;
    const double d = curve.distance(p);
    sum += d * d;
    a.max = std::max(a.max, d);
    lo = std::min(lo, p.x);
    hi = std::max(hi, p.x);
  }
  a.rms = std::sqrt(sum / points.size());
  a.coverage =
      100.0 * (std::min(hi, curve.x1()) - std::max(lo, curve.x0())) / (curve.x1() - curve.x0());
  return a;
}

double RgbDistance(Color a, Color b) {
  const double dr = RedOf(a) - RedOf(b), dg = GreenOf(a) - GreenOf(b), db = BlueOf(a) - BlueOf(b);
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// The runs of pixels within 120 of the colour in column x, as (first, last) rows.
std::vector<std::pair<int, int>> ColumnRuns(const Bitmap& bitmap, int x, Color chosen) {
  std::vector<std::pair<int, int>> runs;
  int start = -1;
  for (int y = 0; y <= bitmap.height(); ++y) {
    bool counts = false;
    if (y < bitmap.height()) {
      const std::uint8_t* p = bitmap.row(y) + 3 * static_cast<std::size_t>(x);
      counts = RgbDistance(MakeColor(p[2], p[1], p[0]), chosen) <= 120.0;
    }
    if (counts && start < 0) start = y;
    if (!counts && start >= 0) {
      runs.emplace_back(start, y - 1);
      start = -1;
    }
  }
  return runs;
}

// Baseline (a), "colour filter": per column the centres of the runs within 10 px of the previous
// point averaged, half a pixel added to both coordinates; from the start to both sides.
std::vector<PicturePoint> ColourFilterBaseline(const Bitmap& bitmap, PicturePoint start,
                                               Color chosen) {
  std::vector<PicturePoint> points;
  const int startColumn = static_cast<int>(std::lround(start.x));
  for (int direction : {+1, -1}) {
    double previous = start.y + 0.5;
    for (int x = direction > 0 ? startColumn : startColumn - 1; x >= 0 && x < bitmap.width();
         x += direction) {
      double sum = 0.0;
      int count = 0;
      for (auto [first, last] : ColumnRuns(bitmap, x, chosen)) {
        const double centre = (first + last) / 2.0 + 0.5;
        if (std::abs(centre - previous) <= 10.0) {
          sum += centre;
          ++count;
        }
      }
      if (count == 0) continue;
      previous = sum / count;
      points.push_back({x + 0.5, previous});
    }
  }
  std::sort(points.begin(), points.end(), [](PicturePoint a, PicturePoint b) { return a.x < b.x; });
  return points;
}

// Baseline (b), "column runs": per column the midpoint of its run at a whole pixel, the columns
// with more than one run dropped.
std::vector<PicturePoint> ColumnRunsBaseline(const Bitmap& bitmap, Color chosen) {
  std::vector<PicturePoint> points;
  for (int x = 0; x < bitmap.width(); ++x) {
    const auto runs = ColumnRuns(bitmap, x, chosen);
    if (runs.size() == 1)
      points.push_back({double(x), double((runs[0].first + runs[0].second) / 2)});
  }
  return points;
}

struct Reading {
  Color background = kWhite;
  Color stroke = kWhite;
  std::vector<PicturePoint> points;
};

TraceSettings Settings() {
  TraceSettings settings;
  settings.step = 2.0;
  settings.maxGapFraction = 0.05;
  return settings;
}

// What the window does from the user's click on a curve: the background, the stroke's colour at
// the click and the trace.
Reading Read(const PixelSource& source, PicturePoint start) {
  Reading r;
  r.background = BackgroundColor(source);
  r.stroke = StrokeColorNear(source, start, 5.0, r.background).value_or(r.background);
  r.points = TraceCurve(source, start, r.stroke, r.background, Settings());
  return r;
}

// ---- Accuracy benchmarks -----------------------------------------------------------------------

void BM_CurveAccuracy(benchmark::State& state) {
  Chart& chart = CurveCharts()[static_cast<std::size_t>(state.range(0))];
  const BitmapPixelSource source(chart.bitmap);
  const PicturePoint start{500.0, chart.curve.yAt(500.0)};
  Reading reading;
  for (auto _ : state)
    reading = Read(source, start);
  const Accuracy zelm = Measure(chart.curve, reading.points);
  const Accuracy filter =
      Measure(chart.curve, ColourFilterBaseline(chart.bitmap, start, reading.stroke));
  const Accuracy filterNoHalf =
      Measure(chart.curve, ColourFilterBaseline(chart.bitmap, start, reading.stroke), {-0.5, -0.5});
  const Accuracy runs = Measure(chart.curve, ColumnRunsBaseline(chart.bitmap, reading.stroke));
  state.SetLabel(chart.name);
  state.counters["points"] = double(zelm.points);
  if (!reading.points.empty()) {
    state.counters["from_x"] = reading.points.front().x;
    state.counters["to_x"] = reading.points.back().x;
  }
  state.counters["rms_px"] = zelm.rms;
  state.counters["max_px"] = zelm.max;
  state.counters["coverage_%"] = zelm.coverage;
  state.counters["filter_rms_px"] = filter.rms;
  state.counters["runs_rms_px"] = runs.rms;
  state.counters["rms/filter"] = zelm.rms / filter.rms;
  state.counters["rms/runs"] = zelm.rms / runs.rms;
  const std::string n = chart.name + " ";
  // The RMS goal is the solid lines' and the JPEG's; a dashed line's frayed dash ends are held
  // to the largest distance and the coverage.
  if (chart.name.find("dashed") == std::string::npos)
    RecordAtMost(n + "Zelm RMS", zelm.rms, "px", chart.jpeg ? 0.3 : 0.15);
  else
    Record(n + "Zelm RMS", zelm.rms, "px");
  RecordAtMost(n + "Zelm max", zelm.max, "px", 1.0);
  RecordAtLeast(n + "Zelm coverage", zelm.coverage, "%", 98.0);
  Record(n + "filter RMS", filter.rms, "px");
  Record(n + "filter max", filter.max, "px");
  Record(n + "filter coverage", filter.coverage, "%");
  Record(n + "filter RMS without its +0.5", filterNoHalf.rms, "px");
  Record(n + "runs RMS", runs.rms, "px");
  Record(n + "runs max", runs.max, "px");
  Record(n + "runs coverage", runs.coverage, "%");
  RecordAtMost(n + "Zelm RMS / filter RMS", zelm.rms / filter.rms, "", 0.5);
  Record(n + "Zelm RMS / filter RMS without +0.5", zelm.rms / filterNoHalf.rms, "");
  RecordAtMost(n + "Zelm RMS / runs RMS", zelm.rms / runs.rms, "", 0.5);
}
BENCHMARK(BM_CurveAccuracy)->DenseRange(0, 8)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MarkerAccuracy(benchmark::State& state) {
  constexpr double kRadius = 3.5;
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> fraction(0.0, 1.0);
  std::vector<PicturePoint> centres;
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 8; ++column)
      centres.push_back(
          {100 + 110 * column + fraction(random), 100 + 120 * row + fraction(random)});
  // Touching: three pairs and a row of three, centres one diameter apart.
  for (int i = 0; i < 3; ++i) {
    const PicturePoint a{150 + 300 * i + fraction(random), 700 + fraction(random)};
    const double angle = fraction(random) * kPi;
    centres.push_back(a);
    centres.push_back({a.x + 2 * kRadius * std::cos(angle), a.y + 2 * kRadius * std::sin(angle)});
  }
  const PicturePoint t{880.3, 740.6};
  for (int i = 0; i < 3; ++i)
    centres.push_back({t.x + 2 * kRadius * i, t.y});
  Bitmap bitmap = WhiteBitmap(kSmallWidth, kSmallHeight);
  for (PicturePoint c : centres)
    DrawDisc(bitmap, c, kRadius, kGreen);
  const BitmapPixelSource source(bitmap);
  std::vector<PicturePoint> found;
  for (auto _ : state) {
    const Color background = BackgroundColor(source);
    const Color stroke = StrokeColorNear(source, centres[0], 5.0, background).value_or(background);
    found = FindMarkers(source, centres[0], stroke, background);
  }
  int matched = 0;
  double worst = 0.0, sum = 0.0;
  for (PicturePoint c : centres) {
    double best = 1e300;
    for (PicturePoint f : found)
      best = std::min(best, std::hypot(f.x - c.x, f.y - c.y));
    if (best <= 2.0) {
      ++matched;
      worst = std::max(worst, best);
      sum += best * best;
    }
  }
  state.counters["markers"] = double(centres.size());
  state.counters["found"] = double(found.size());
  state.counters["matched"] = matched;
  state.counters["max_err_px"] = worst;
  RecordAtLeast("markers matched / drawn", double(matched) / centres.size(), "", 1.0);
  RecordAtMost("markers found / drawn", double(found.size()) / centres.size(), "", 1.0);
  RecordAtMost("markers max centroid error", worst, "px", 0.2);
  Record("markers RMS centroid error", matched ? std::sqrt(sum / matched) : 0.0, "px");
}
BENCHMARK(BM_MarkerAccuracy)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Speed and memory --------------------------------------------------------------------------

struct BigChart {
  Bitmap bitmap;
  TrueCurve curve;
  std::string file;
};

BigChart& Big() {
  static BigChart big = [] {
    TrueCurve curve = SineCurve(6.0);
    Bitmap bitmap = WhiteBitmap(kWidth, kHeight);
    DrawCurve(bitmap, curve, 2, kBlue);
    BigChart made{std::move(bitmap), curve, ""};
    char folder[] = "/tmp/zelm-extract-XXXXXX";
    if (!mkdtemp(folder)) throw std::runtime_error("cannot make a temporary folder");
    made.file = std::string(folder) + "/big.bmp";
    WriteBmpFile(made.bitmap, made.file);
    return made;
  }();
  return big;
}

struct RemoveBigFile {
  ~RemoveBigFile() {
    if (Big().file.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(Big().file).parent_path(), ignored);
  }
};

void BM_BigTrace(benchmark::State& state) {
  BigChart& big = Big();
  static RemoveBigFile removeAtExit;
  const BitmapPixelSource source(big.bitmap);
  const PicturePoint start{3000.0, big.curve.yAt(3000.0)};
  std::vector<std::uint8_t> buffer(std::filesystem::file_size(big.file));
  std::vector<double> floors, analyses, backgrounds, colours, traces;
  Reading reading;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ReadFloor(big.file, buffer);
    floors.push_back(MillisecondsSince(t0));
    t0 = Clock::now();
    reading.background = BackgroundColor(source);
    backgrounds.push_back(MillisecondsSince(t0));
    const auto t1 = Clock::now();
    reading.stroke = StrokeColorNear(source, start, 5.0, reading.background).value_or(kWhite);
    colours.push_back(MillisecondsSince(t1));
    const auto t2 = Clock::now();
    reading.points = TraceCurve(source, start, reading.stroke, reading.background, Settings());
    traces.push_back(MillisecondsSince(t2));
    analyses.push_back(MillisecondsSince(t0));
    state.SetIterationTime(analyses.back() / 1000.0);
  }
  // The heap the analysis takes at its peak, beyond what was in use before.
  reading = {};
  const std::int64_t before = g_heapInUse.load();
  g_heapPeak.store(before);
  reading = Read(source, start);
  const double extra = double(g_heapPeak.load() - before);
  const double pixels = double(kWidth) * kHeight;
  const Accuracy a = Measure(big.curve, reading.points);
  const double f = Median(floors), t = Median(analyses);
  state.counters["F_ms"] = f;
  state.counters["analysis_ms"] = t;
  state.counters["background_ms"] = Median(backgrounds);
  state.counters["colour_ms"] = Median(colours);
  state.counters["trace_ms"] = Median(traces);
  state.counters["ratio_to_F"] = t / f;
  state.counters["heap_MiB"] = extra / (1024.0 * 1024.0);
  state.counters["bytes/pixel"] = extra / pixels;
  state.counters["rms_px"] = a.rms;
  state.counters["coverage_%"] = a.coverage;
  Record("6000x4000 F (read() of BMP)", f, "ms");
  Record("6000x4000 analysis (colours + trace)", t, "ms");
  Record("6000x4000 of it BackgroundColor", Median(backgrounds), "ms");
  Record("6000x4000 of it StrokeColorNear", Median(colours), "ms");
  Record("6000x4000 of it TraceCurve", Median(traces), "ms");
  RecordAtMost("6000x4000 analysis / F", t / f, "", 10.0);
  RecordAtMost("6000x4000 peak heap growth / pixel", extra / pixels, "B", 1.0);
  Record("6000x4000 Zelm RMS", a.rms, "px");
  Record("6000x4000 Zelm coverage", a.coverage, "%");
}
BENCHMARK(BM_BigTrace)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SmallTrace(benchmark::State& state) {
  Chart& chart = CurveCharts()[1];  // sine, w = 2
  const BitmapPixelSource source(chart.bitmap);
  const PicturePoint start{500.0, chart.curve.yAt(500.0)};
  std::vector<double> whole, traces;
  for (auto _ : state) {
    auto t0 = Clock::now();
    const Color background = BackgroundColor(source);
    const Color stroke = StrokeColorNear(source, start, 5.0, background).value_or(background);
    const auto t1 = Clock::now();
    auto points = TraceCurve(source, start, stroke, background, Settings());
    benchmark::DoNotOptimize(points.data());
    traces.push_back(MillisecondsSince(t1));
    whole.push_back(MillisecondsSince(t0));
    state.SetIterationTime(whole.back() / 1000.0);
  }
  state.counters["analysis_ms"] = Median(whole);
  state.counters["trace_ms"] = Median(traces);
  RecordAtMost("1000x800 analysis (colours + trace)", Median(whole), "ms", 20.0);
  Record("1000x800 TraceCurve alone", Median(traces), "ms");
}
BENCHMARK(BM_SmallTrace)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Snap(benchmark::State& state) {
  BigChart& big = Big();
  const BitmapPixelSource source(big.bitmap);
  const Color background = BackgroundColor(source);
  std::vector<PicturePoint> clicks;
  for (int i = 0; i < 100; ++i) {
    const double x = 300 + 54.0 * i;
    clicks.push_back({x + 0.37, big.curve.yAt(x) + (i % 7) - 3.2});
  }
  std::vector<double> times;
  double sum = 0.0, worst = 0.0;
  int snapped = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (PicturePoint c : clicks) {
      auto p = SnapToStroke(source, c, 10.0, background);
      benchmark::DoNotOptimize(p);
      if (p) {
        ++snapped;
        const double d = big.curve.distance(*p);
        sum += d * d;
        worst = std::max(worst, d);
      }
    }
    times.push_back(MillisecondsSince(t0) / clicks.size());
    state.SetIterationTime(times.back() * clicks.size() / 1000.0);
  }
  state.counters["ms/click"] = Median(times);
  state.counters["snapped"] = snapped;
  RecordAtMost("SnapToStroke per click (6000x4000)", Median(times), "ms", 1.0);
  Record("SnapToStroke RMS distance to curve", snapped ? std::sqrt(sum / snapped) : 0.0, "px");
  Record("SnapToStroke max distance to curve", worst, "px");
}
BENCHMARK(BM_Snap)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelm

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // --zelm-write-charts=FOLDER writes the 1000 x 800 curve charts there as BMP files to look at.
  const std::string writeFlag = "--zelm-write-charts=";
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind(writeFlag, 0) != 0) continue;
    for (const zelm::Chart& chart : zelm::CurveCharts())
      zelm::WriteBmpFile(chart.bitmap,
                         argument.substr(writeFlag.size()) + "/" + chart.name + ".bmp");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  zelm::PrintSummary();
  std::printf(
      "goals: CurveAccuracy Zelm RMS <= 0.15 px on solid lines (0.3 px on the JPEG), max <= 1 px, "
      "coverage >= "
      "98 %%, RMS / each baseline <= 0.5;\n"
      "       MarkerAccuracy every marker found, centroid error <= 0.2 px;\n"
      "       BigTrace ratio_to_F <= 10, bytes/pixel <= 1; SmallTrace <= 20 ms; Snap ms/click <= "
      "1\n");
  benchmark::Shutdown();
  return 0;
}

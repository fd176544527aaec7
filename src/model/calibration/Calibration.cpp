#include "model/calibration/Calibration.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include "runtime/Error.h"
#include "runtime/Messages.h"

namespace zelm {

namespace {

// Marks closer than this many picture pixels are at one place, and a mark closer than this to a
// line lies on it: a click is aimed no finer than the picture's own pixels.
constexpr double kPixelTolerance = 0.5;
// Typed values are exact, so values count as on one line only when, measured in each axis's
// range, they are this close to it: enough for the rounding of decimals such as 0.1, 0.2, 0.3.
constexpr double kValueTolerance = 1e-9;

PicturePoint Minus(PicturePoint a, PicturePoint b) {
  return {a.x - b.x, a.y - b.y};
}
double Dot(PicturePoint a, PicturePoint b) {
  return a.x * b.x + a.y * b.y;
}
double Cross(PicturePoint a, PicturePoint b) {
  return a.x * b.y - a.y * b.x;
}
double Length(PicturePoint a) {
  return std::hypot(a.x, a.y);
}

// A mark as one axis sees it: where it is and its value, log10 of the value on a logarithmic axis.
struct Sample {
  PicturePoint At;
  double Value;
};

bool GivesValueFor(const AxisMark& mark, AxisColumn axis) {
  return mark.Kind == MarkKind::Both || mark.Kind == (axis == XAxis ? MarkKind::X : MarkKind::Y);
}

double ValueFor(const AxisMark& mark, AxisColumn axis) {
  return axis == XAxis ? mark.X : mark.Y;
}

const char* AxisName(AxisColumn axis) {
  return axis == XAxis ? "X" : "Y";
}

// One axis's marks, and whether they can give its values.
struct AxisInput {
  AxisColumn Axis;
  bool Logarithmic = false;
  /// Every mark with a value for the axis, its own kind and Both.
  std::vector<Sample> Samples;
  /// Where the marks of the axis's own kind are: the places along the axis line.
  std::vector<PicturePoint> OnItsLine;
  bool Usable = false;
  /// Why marks there are do not give the axis's values.
  std::string Refusal;
};

bool AllAtOnePlace(const std::vector<Sample>& samples) {
  for (const Sample& sample : samples) {
    if (Length(Minus(sample.At, samples.front().At)) >= kPixelTolerance) return false;
  }
  return true;
}

bool AllOfOneValue(const std::vector<Sample>& samples) {
  for (const Sample& sample : samples) {
    if (sample.Value != samples.front().Value) return false;
  }
  return true;
}

AxisInput ReadAxis(const AxisMarks& marks, AxisColumn axis) {
  AxisInput input{axis, axis == XAxis ? marks.XLogarithmic : marks.YLogarithmic, {}, {}, false, {}};
  for (const AxisMark& mark : marks.Marks) {
    if (!GivesValueFor(mark, axis)) continue;
    assert(std::isfinite(mark.At.x) && std::isfinite(mark.At.y));
    assert(std::isfinite(ValueFor(mark, axis)));
    const double value = ValueFor(mark, axis);
    input.Samples.push_back(
        {mark.At, input.Logarithmic && value > 0.0 ? std::log10(value) : value});
    if (mark.Kind != MarkKind::Both) input.OnItsLine.push_back(mark.At);
  }
  const std::string name = AxisName(axis);
  if (input.Samples.empty()) return input;
  if (input.Logarithmic && !AllAboveZero(marks, axis)) {
    input.Refusal = kLogarithmicNeedsAboveZero;
  } else if (input.Samples.size() == 1) {
    // A lone mark is the marking begun, not a fault: the axis keeps its row without a word.
  } else if (AllAtOnePlace(input.Samples)) {
    input.Refusal = FormatMessage(kMarksAtOnePlaceNotice, name);
  } else if (AllOfOneValue(input.Samples)) {
    // Compared after log10, which can take two close values to one.
    input.Refusal = FormatMessage(kMarksOfOneValueNotice, name);
  } else {
    input.Usable = true;
  }
  return input;
}

// The direction of the line that fits the points best across it (total least squares): the
// principal axis of their scatter. None when they are all at one place or spread alike every
// way. Computed without angles, so that points on one vertical or horizontal line give exactly
// (0, 1) or (1, 0).
std::optional<PicturePoint> LineDirection(const std::vector<PicturePoint>& points) {
  if (points.size() < 2) return std::nullopt;
  PicturePoint mean{};
  for (const PicturePoint point : points) {
    mean = {mean.x + point.x, mean.y + point.y};
  }
  mean = {mean.x / static_cast<double>(points.size()), mean.y / static_cast<double>(points.size())};
  double xx = 0.0, xy = 0.0, yy = 0.0;
  bool apart = false;
  for (const PicturePoint point : points) {
    const PicturePoint d = Minus(point, mean);
    xx += d.x * d.x;
    xy += d.x * d.y;
    yy += d.y * d.y;
    apart = apart || Length(Minus(point, points.front())) >= kPixelTolerance;
  }
  if (!apart) return std::nullopt;
  // The eigenvector of [xx xy; xy yy] for its larger eigenvalue, in the form that subtracts
  // nothing of like size.
  const double half = (xx - yy) / 2.0;
  const double root = std::hypot(half, xy);
  const PicturePoint direction =
      half >= 0.0 ? PicturePoint{half + root, xy} : PicturePoint{xy, root - half};
  const double length = Length(direction);
  if (length == 0.0) return std::nullopt;
  return PicturePoint{direction.x / length, direction.y / length};
}

// The direction of an axis for the other axis's frame: the line through its own marks when
// two or more are apart, else the drawn axis's, else upright.
PicturePoint AxisDirection(const AxisInput& input, const std::optional<PicturePoint>& drawn) {
  if (const auto fromMarks = LineDirection(input.OnItsLine)) return *fromMarks;
  if (drawn && Length(*drawn) > 0.0) {
    const double length = Length(*drawn);
    return {drawn->x / length, drawn->y / length};
  }
  return input.Axis == XAxis ? PicturePoint{1.0, 0.0} : PicturePoint{0.0, 1.0};
}

PicturePoint MeanPlace(const std::vector<Sample>& samples) {
  PicturePoint sum{};
  for (const Sample& sample : samples) {
    sum = {sum.x + sample.At.x, sum.y + sample.At.y};
  }
  const double count = static_cast<double>(samples.size());
  return {sum.x / count, sum.y / count};
}

double MeanValue(const std::vector<Sample>& samples) {
  double sum = 0.0;
  for (const Sample& sample : samples) {
    sum += sample.Value;
  }
  return sum / static_cast<double>(samples.size());
}

// The axis's values along its own axis in the oblique frame: the value is constant along
// `constantAlong` (the other axis's direction), so it depends on t = n . (point - centre) alone,
// n the unit normal of that direction and centre the marks' mean place, and value = mean + b t,
// b by least squares of the values on t. Two marks fit exactly; with more, the clicks' errors
// average out. The clicks carry the error, not the typed values, which shrinks b by the share of
// the clicks' variance in the spread of t: about 1e-5 for marks hundreds of pixels apart clicked
// to half a pixel. None when the marks do not spread along t, as when they lie along the other
// axis's direction.
std::optional<AxisValueMap> FitAlongAxis(const AxisInput& input, PicturePoint constantAlong) {
  const PicturePoint normal{constantAlong.y, -constantAlong.x};
  const PicturePoint centre = MeanPlace(input.Samples);
  const double mean = MeanValue(input.Samples);
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  double tt = 0.0, tw = 0.0;
  for (const Sample& sample : input.Samples) {
    const double t = Dot(normal, Minus(sample.At, centre));
    lowest = std::min(lowest, t);
    highest = std::max(highest, t);
    tt += t * t;
    tw += t * (sample.Value - mean);
  }
  if (highest - lowest < kPixelTolerance) return std::nullopt;
  const double slope = tw / tt;
  AxisValueMap map;
  map.FromMarks = true;
  map.Logarithmic = input.Logarithmic;
  map.Origin = centre;
  map.Centre = mean;
  map.A = slope * normal.x;
  map.B = slope * normal.y;
  return map;
}

// The axis's values as an affine function of (x, y), fitted by least squares to its marks,
// whose places span the plane: value = mean + g . (point - centre), g from the 2 x 2 normal
// equations of the centred places.
AxisValueMap FitAffine(const AxisInput& input) {
  const PicturePoint centre = MeanPlace(input.Samples);
  const double mean = MeanValue(input.Samples);
  double xx = 0.0, xy = 0.0, yy = 0.0, xw = 0.0, yw = 0.0;
  for (const Sample& sample : input.Samples) {
    const PicturePoint d = Minus(sample.At, centre);
    const double w = sample.Value - mean;
    xx += d.x * d.x;
    xy += d.x * d.y;
    yy += d.y * d.y;
    xw += d.x * w;
    yw += d.y * w;
  }
  const double determinant = xx * yy - xy * xy;
  AxisValueMap map;
  map.FromMarks = true;
  map.Logarithmic = input.Logarithmic;
  map.Origin = centre;
  map.Centre = mean;
  map.A = (yy * xw - xy * yw) / determinant;
  map.B = (xx * yw - xy * xw) / determinant;
  return map;
}

// A Both mark as the tests for marks on one line see it: its place, and its two values (log10 of
// each on a logarithmic axis) measured in each axis's range, so that years and fractions weigh
// alike.
struct GridMark {
  PicturePoint At;
  PicturePoint Values;
};

std::vector<GridMark> GridMarks(const AxisMarks& marks) {
  std::vector<GridMark> grid;
  for (const AxisMark& mark : marks.Marks) {
    if (mark.Kind != MarkKind::Both) continue;
    grid.push_back({mark.At,
                    {marks.XLogarithmic ? std::log10(mark.X) : mark.X,
                     marks.YLogarithmic ? std::log10(mark.Y) : mark.Y}});
  }
  PicturePoint low{std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity()};
  PicturePoint high{-low.x, -low.y};
  for (const GridMark& mark : grid) {
    low = {std::min(low.x, mark.Values.x), std::min(low.y, mark.Values.y)};
    high = {std::max(high.x, mark.Values.x), std::max(high.y, mark.Values.y)};
  }
  const PicturePoint range{high.x > low.x ? high.x - low.x : 1.0,
                           high.y > low.y ? high.y - low.y : 1.0};
  for (GridMark& mark : grid) {
    mark.Values = {(mark.Values.x - low.x) / range.x, (mark.Values.y - low.y) / range.y};
  }
  return grid;
}

// Whether the three points lie on one line: the one farthest from the line through the other
// two (the longest side) is within the tolerance of it.
bool OnOneLine(PicturePoint a, PicturePoint b, PicturePoint c, double tolerance) {
  const std::array<std::array<PicturePoint, 3>, 3> sides{{{a, b, c}, {b, c, a}, {c, a, b}}};
  const auto& longest = *std::max_element(sides.begin(), sides.end(), [](auto& l, auto& r) {
    return Length(Minus(l[1], l[0])) < Length(Minus(r[1], r[0]));
  });
  const PicturePoint base = Minus(longest[1], longest[0]);
  const double length = Length(base);
  if (length < tolerance) return true;
  return std::abs(Cross(base, Minus(longest[2], longest[0]))) / length < tolerance;
}

// Whether all the points lie on one line: within the tolerance of the line from the first to
// the one farthest from it.
template <typename Place>
bool AllOnOneLine(const std::vector<GridMark>& grid, Place place, double tolerance) {
  const PicturePoint first = place(grid.front());
  PicturePoint farthest = first;
  for (const GridMark& mark : grid) {
    if (Length(Minus(place(mark), first)) > Length(Minus(farthest, first))) farthest = place(mark);
  }
  for (const GridMark& mark : grid) {
    if (!OnOneLine(first, farthest, place(mark), tolerance)) return false;
  }
  return true;
}

bool GridOnOneLine(const std::vector<GridMark>& grid) {
  const auto place = [](const GridMark& mark) { return mark.At; };
  const auto values = [](const GridMark& mark) { return mark.Values; };
  return AllOnOneLine(grid, place, kPixelTolerance) || AllOnOneLine(grid, values, kValueTolerance);
}

// Whether four of the Both marks have no three on one line, in the picture or in their values:
// what a homography needs, since it takes lines to lines. A grid of crossings has many three on
// a line and still such four. Solve runs once when the marks change, for the few a chart has.
bool HasFourInGeneralPosition(const std::vector<GridMark>& grid) {
  const auto three = [&](std::size_t i, std::size_t j, std::size_t k) {
    return OnOneLine(grid[i].At, grid[j].At, grid[k].At, kPixelTolerance) ||
           OnOneLine(grid[i].Values, grid[j].Values, grid[k].Values, kValueTolerance);
  };
  const std::size_t n = grid.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      for (std::size_t k = j + 1; k < n; ++k) {
        if (three(i, j, k)) continue;
        for (std::size_t l = k + 1; l < n; ++l) {
          if (!three(i, j, l) && !three(i, k, l) && !three(j, k, l)) return true;
        }
      }
    }
  }
  return false;
}

using HomographyRow = std::array<double, 9>;

// The unit vector h that makes |M h| least for the matrix M of the rows: the right singular
// vector of M's smallest singular value. One-sided Jacobi rotations (Hestenes) make M's columns
// orthogonal while V gathers the rotations; they keep M's condition, where the eigenvectors of
// M^T M would square it.
HomographyRow SmallestRightSingularVector(std::vector<HomographyRow> rows) {
  constexpr std::size_t n = 9;
  std::array<HomographyRow, n> v{};  // v[i][j]: row i of V
  for (std::size_t i = 0; i < n; ++i) {
    v[i][i] = 1.0;
  }
  for (int sweep = 0; sweep < 60; ++sweep) {
    bool rotated = false;
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = p + 1; q < n; ++q) {
        double alpha = 0.0, beta = 0.0, gamma = 0.0;
        for (const HomographyRow& row : rows) {
          alpha += row[p] * row[p];
          beta += row[q] * row[q];
          gamma += row[p] * row[q];
        }
        if (std::abs(gamma) <= 1e-15 * std::sqrt(alpha * beta)) continue;
        rotated = true;
        const double zeta = (beta - alpha) / (2.0 * gamma);
        const double t = std::copysign(1.0, zeta) / (std::abs(zeta) + std::hypot(1.0, zeta));
        const double c = 1.0 / std::hypot(1.0, t), s = c * t;
        const auto rotate = [&](HomographyRow& row) {
          const double a = row[p], b = row[q];
          row[p] = c * a - s * b;
          row[q] = s * a + c * b;
        };
        for (HomographyRow& row : rows) {
          rotate(row);
        }
        for (HomographyRow& row : v) {
          rotate(row);
        }
      }
    }
    if (!rotated) break;
  }
  std::size_t smallest = 0;
  double smallestNorm = std::numeric_limits<double>::infinity();
  for (std::size_t j = 0; j < n; ++j) {
    double norm = 0.0;
    for (const HomographyRow& row : rows) {
      norm += row[j] * row[j];
    }
    if (norm < smallestNorm) {
      smallestNorm = norm;
      smallest = j;
    }
  }
  HomographyRow h{};
  for (std::size_t i = 0; i < n; ++i) {
    h[i] = v[i][smallest];
  }
  return h;
}

// Both axes' values as one homography, fitted by the normalised direct linear transform
// (Hartley): the places moved to their centre and scaled to a mean distance of about sqrt 2,
// each axis's values moved to their mean and scaled by their spread, so that the rows weigh
// alike. A value w' at (x', y') gives the row that asks
//   (h0 x' + h1 y' + h2) - w' (h6 x' + h7 y' + h8) = 0
// (h3, h4, h5 in place of h0, h1, h2 for a Y value); every mark adds its rows, a Both mark two,
// and h is the least-squares solution of unit length. None when the map's horizon runs between
// the marks: values typed in crossed order, which no photograph of a page gives.
std::optional<std::array<AxisValueMap, 2>> FitHomography(const AxisInput& x, const AxisInput& y) {
  const std::array<const AxisInput*, 2> axes{&x, &y};
  PicturePoint sum{};
  double count = 0.0;
  for (const AxisInput* axis : axes) {
    for (const Sample& sample : axis->Samples) {
      sum = {sum.x + sample.At.x, sum.y + sample.At.y};
      ++count;
    }
  }
  const PicturePoint origin{sum.x / count, sum.y / count};
  double squares = 0.0;
  for (const AxisInput* axis : axes) {
    for (const Sample& sample : axis->Samples) {
      const PicturePoint d = Minus(sample.At, origin);
      squares += Dot(d, d);
    }
  }
  const double scale = std::sqrt(2.0 * count / squares);
  const auto normalised = [&](PicturePoint at) {
    return PicturePoint{(at.x - origin.x) * scale, (at.y - origin.y) * scale};
  };

  std::array<double, 2> centre{}, spread{};
  std::vector<HomographyRow> rows;
  for (std::size_t a = 0; a < 2; ++a) {
    const std::vector<Sample>& samples = axes[a]->Samples;
    centre[a] = MeanValue(samples);
    double deviation = 0.0;
    for (const Sample& sample : samples) {
      deviation += (sample.Value - centre[a]) * (sample.Value - centre[a]);
    }
    spread[a] = std::sqrt(deviation / static_cast<double>(samples.size()));
    for (const Sample& sample : samples) {
      const PicturePoint p = normalised(sample.At);
      const double w = (sample.Value - centre[a]) / spread[a];
      HomographyRow row{};
      row[3 * a] = p.x;
      row[3 * a + 1] = p.y;
      row[3 * a + 2] = 1.0;
      row[6] = -w * p.x;
      row[7] = -w * p.y;
      row[8] = -w;
      rows.push_back(row);
    }
  }

  HomographyRow h = SmallestRightSingularVector(rows);
  // The denominator is affine in the place, so positive at every mark it is positive between
  // them; its value at the centre, h8, is then positive too.
  const auto denominator = [&](PicturePoint p) { return h[6] * p.x + h[7] * p.y + h[8]; };
  double total = 0.0;
  for (const AxisInput* axis : axes) {
    for (const Sample& sample : axis->Samples) {
      total += denominator(normalised(sample.At));
    }
  }
  if (total < 0.0) {
    for (double& entry : h) {
      entry = -entry;
    }
  }
  for (const AxisInput* axis : axes) {
    for (const Sample& sample : axis->Samples) {
      if (!(denominator(normalised(sample.At)) > 0.0)) return std::nullopt;
    }
  }

  std::array<AxisValueMap, 2> maps;
  for (std::size_t a = 0; a < 2; ++a) {
    AxisValueMap& map = maps[a];
    map.FromMarks = true;
    map.Logarithmic = axes[a]->Logarithmic;
    map.Origin = origin;
    map.Scale = scale;
    map.Centre = centre[a];
    map.Spread = spread[a];
    map.A = h[3 * a] / h[8];
    map.B = h[3 * a + 1] / h[8];
    map.C = h[3 * a + 2] / h[8];
    map.Q = h[6] / h[8];
    map.R = h[7] / h[8];
  }
  return maps;
}

}  // namespace

double AxisValueMap::At(PicturePoint point) const noexcept {
  if (!FromMarks) return std::numeric_limits<double>::quiet_NaN();
  const double x = (point.x - Origin.x) * Scale;
  const double y = (point.y - Origin.y) * Scale;
  const double w = Centre + Spread * ((A * x + B * y + C) / (1.0 + Q * x + R * y));
  return Logarithmic ? std::pow(10.0, w) : w;
}

Calibration Calibration::Solve(const AxisMarks& marks, const DrawnAxisDirections& drawn) {
  AxisInput x = ReadAxis(marks, XAxis);
  AxisInput y = ReadAxis(marks, YAxis);
  Calibration calibration;
  std::string perspective;

  // Both marks fix both axes at once, when both axes can take their values from the marks.
  if (x.Usable && y.Usable) {
    const std::vector<GridMark> grid = GridMarks(marks);
    if (grid.size() >= 4) {
      if (!HasFourInGeneralPosition(grid)) {
        perspective = kMarksOnOneLineNotice;
      } else if (const auto maps = FitHomography(x, y)) {
        calibration.m_x = (*maps)[0];
        calibration.m_y = (*maps)[1];
      } else {
        perspective = kMarksCrossOverNotice;
      }
    }
    if (!calibration.m_x.FromMarks && grid.size() >= 3 && !GridOnOneLine(grid)) {
      calibration.m_x = FitAffine(x);
      calibration.m_y = FitAffine(y);
    }
  }

  // Otherwise each axis along its own axis, constant along the other's direction.
  const auto alongAxis = [](AxisInput& input, PicturePoint constantAlong, AxisValueMap& map) {
    if (!input.Usable || map.FromMarks) return;
    if (const auto fitted = FitAlongAxis(input, constantAlong)) {
      map = *fitted;
    } else {
      input.Refusal = FormatMessage(kMarksAcrossTheAxisNotice, AxisName(input.Axis));
    }
  };
  alongAxis(x, AxisDirection(y, drawn.Y), calibration.m_x);
  alongAxis(y, AxisDirection(x, drawn.X), calibration.m_y);

  for (const std::string* reason : {&x.Refusal, &y.Refusal, &perspective}) {
    if (reason->empty()) continue;
    if (!calibration.m_notice.empty()) calibration.m_notice += '\n';
    calibration.m_notice += *reason;
  }
  return calibration;
}

AxisUnits Calibration::Values(PicturePoint point) const noexcept {
  return {m_x.At(point), m_y.At(point)};
}

TypedNumber ReadTypedNumber(const std::string& text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::string_view typed = text;
  while (!typed.empty() && blank(typed.front()))
    typed.remove_prefix(1);
  while (!typed.empty() && blank(typed.back()))
    typed.remove_suffix(1);
  if (typed.empty()) return {std::nullopt, kTypeANumberMessage};
  const TypedNumber notANumber{std::nullopt, FormatMessage(kNotANumberMessage, std::string(typed))};
  // A minus sign as typeset (U+2212, as a PDF gives it when copied) is a minus.
  std::string withHyphens;
  constexpr std::string_view kMinusSign = "\xE2\x88\x92";
  if (typed.find(kMinusSign) != std::string_view::npos) {
    for (std::size_t at = 0; at < typed.size();) {
      if (typed.substr(at, kMinusSign.size()) == kMinusSign) {
        withHyphens += '-';
        at += kMinusSign.size();
      } else {
        withHyphens += typed[at++];
      }
    }
    typed = withHyphens;
  }

  // The grammar is checked here and the digits handed to from_chars, which reads them the same
  // in every locale: a sign, digits with at most one separator, then an exponent.
  std::string number;
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < typed.size() && typed[i] >= '0' && typed[i] <= '9')
      number += typed[i++];
    return i - start;
  };
  if (i < typed.size() && (typed[i] == '-' || typed[i] == '+')) {
    if (typed[i] == '-') number += '-';
    ++i;  // from_chars takes no plus sign
  }
  std::size_t mantissa = digits();
  if (i < typed.size() && (typed[i] == '.' || typed[i] == ',')) {
    number += '.';
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return notANumber;
  if (i < typed.size() && (typed[i] == 'e' || typed[i] == 'E')) {
    number += 'e';
    ++i;
    if (i < typed.size() && (typed[i] == '-' || typed[i] == '+')) number += typed[i++];
    if (digits() == 0) return notANumber;
  }
  if (i != typed.size()) return notANumber;

  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) {
    return {std::nullopt, FormatMessage(kNumberOutOfRangeMessage, std::string(typed))};
  }
  if (error != std::errc{} || end != number.data() + number.size()) return notANumber;
  return {value, {}};
}

bool AllAboveZero(const AxisMarks& marks, AxisColumn axis) {
  for (const AxisMark& mark : marks.Marks) {
    if (GivesValueFor(mark, axis) && !(ValueFor(mark, axis) > 0.0)) return false;
  }
  return true;
}

}  // namespace zelm

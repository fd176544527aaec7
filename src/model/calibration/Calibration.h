#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/CoordinateList.h"
#include "model/document/Axes.h"
#include "model/points/PointList.h"

namespace zelm {

/// Which values a calibration mark gives: the X axis's, the Y axis's, or both (a grid crossing).
enum class MarkKind : std::uint8_t { X, Y, Both };

/// A place on the picture whose value the user typed: X holds the X value of an X or Both mark,
/// Y the Y value of a Y or Both mark; the other is not read. Values are finite.
struct AxisMark {
  PicturePoint At;
  MarkKind Kind = MarkKind::X;
  double X = 0.0, Y = 0.0;
  friend bool operator==(const AxisMark&, const AxisMark&) = default;
};

/// The calibration marks of a picture, and whether each axis is logarithmic.
struct AxisMarks {
  std::vector<AxisMark> Marks;
  bool XLogarithmic = false, YLogarithmic = false;
  friend bool operator==(const AxisMarks&, const AxisMarks&) = default;
};

/// The drawn axes' directions (end minus start, in picture pixels) when the user has drawn them:
/// what the marks cannot tell about an axis's direction.
struct DrawnAxisDirections {
  std::optional<PicturePoint> X, Y;
};

/// One axis's values as a calibration solved them: w = Centre + Spread x (A x' + B y' + C) /
/// (1 + Q x' + R y') with (x', y') = (point - Origin) x Scale, and the value w, or 10^w on a
/// logarithmic axis. Measured from the marks' own centre, so that a point there reads exactly
/// the marks' mean and values far from 0 keep their precision; an affine map has Q = R = 0.
struct AxisValueMap {
  bool FromMarks = false;
  bool Logarithmic = false;
  PicturePoint Origin;
  double Scale = 1.0;
  double Centre = 0.0, Spread = 1.0;
  double A = 0.0, B = 0.0, C = 0.0, Q = 0.0, R = 0.0;

  /// The value at the point; NaN when the axis does not take its values from the marks.
  double At(PicturePoint point) const noexcept;
};

/// The values of the picture's points as the marks give them, solved once when the marks change:
/// a small value with one function from picture pixels to values.
///
/// An axis takes its values from the marks when it has two or more (a Both mark counts for both
/// axes) that are neither all at one place nor all of one value, and on a logarithmic axis all
/// above 0; otherwise XFromMarks() or YFromMarks() is false, the axis's scale row gives its
/// values and Notice() says why (a lone mark, the marking only begun, says nothing). A logarithmic
/// axis's map gives log10 of its values. With both axes from the marks, the first of these that
/// applies maps the picture:
///  - a homography, when four or more Both marks hold four of which no three lie on one line, in
///    the picture or in their values: a page photographed at an angle. It is fitted to every
///    mark by the normalised direct linear transform, and refused when its horizon would run
///    between the marks.
///  - an affine map of (x, y) per axis, fitted by least squares to the axis's marks, when three
///    or more Both marks do not lie on one line: grid crossings fix the axes' directions.
/// Otherwise each axis is read along itself in an oblique frame, so that a turned or sheared
/// scan reads true: X is constant along the Y axis's direction and Y along the X axis's, and an
/// axis's value is a + b t by least squares, t the distance across the other axis's direction.
/// An axis's direction is the total-least-squares line through the marks of its own kind when
/// two are apart (X marks belong on one line of constant Y, the X axis, and Y marks on one of
/// constant X), else the drawn axis's, else upright. Both marks sit at grid crossings, off the
/// axes, so they count in the fits but not in the directions.
class Calibration {
 public:
  /// Neither axis from marks.
  Calibration() = default;

  static Calibration Solve(const AxisMarks& marks, const DrawnAxisDirections& drawn);

  bool XFromMarks() const { return m_x.FromMarks; }
  bool YFromMarks() const { return m_y.FromMarks; }

  /// The values at a picture point (u the X value, v the Y value) of the axes that take theirs
  /// from the marks; the other axis's is NaN. A few multiplications, and a power of ten on a
  /// logarithmic axis: it allocates nothing.
  AxisUnits Values(PicturePoint point) const noexcept;

  /// Why an axis that has marks still takes its values from its scale row, or why the marks
  /// are not read in perspective: one line per reason, X's first; "" when there is none.
  const std::string& Notice() const { return m_notice; }

 private:
  AxisValueMap m_x, m_y;
  std::string m_notice;
};

/// The number typed into a value dialog: either decimal separator ('.' or ','), a sign (the
/// typeset minus U+2212 too), an
/// exponent (1e-3, 2.5E4) and spaces or tabs around it. Returns the value, or the words saying
/// what is wrong: nothing typed, not a number (infinity and NaN are not numbers here), or a
/// number beyond what a double holds.
struct TypedNumber {
  std::optional<double> Value;
  std::string Error;
};
TypedNumber ReadTypedNumber(const std::string& text);

/// Whether the axis can be (or stay) logarithmic: every mark's value for it is above 0 (true
/// when no mark has a value for it).
bool AllAboveZero(const AxisMarks& marks, AxisColumn axis);

}  // namespace zelm

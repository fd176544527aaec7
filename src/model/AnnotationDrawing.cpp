#include "model/AnnotationDrawing.h"

#include <cstdint>
#include <limits>

#include "runtime/FloatOps.h"
#include "runtime/IntText.h"
#include "runtime/NumberText.h"
#include "runtime/Rounding.h"

namespace zelm {
namespace {

// Real positions become whole pixels through RoundHalfEven; the braces of Pixel{...} evaluate
// x before y, so the first failing computation is the one reported.
struct Pixel {
  std::int64_t x, y;
};

std::int64_t R(double value) {
  return RoundHalfEven(value);
}

// a + b * c and a - b * c, each step checked.
double plus(double a, double b, double c) {
  return CheckedAdd(a, CheckedMul(b, c));
}
double minus(double a, double b, double c) {
  return CheckedSub(a, CheckedMul(b, c));
}

// A pixel a few steps off a rounded position; the surface clips, so saturating at the ends of
// the 64-bit range draws the same as the exact value would.
std::int64_t offset(std::int64_t value, std::int64_t delta) {
  std::int64_t result;
  if (__builtin_add_overflow(value, delta, &result)) {
    return delta < 0 ? std::numeric_limits<std::int64_t>::min()
                     : std::numeric_limits<std::int64_t>::max();
  }
  return result;
}

int sizeStep(const DigitizerState& state, int factor) {
  const std::int64_t steps = R(CheckedAdd(state.ScaleX, CheckedDiv(state.ScaleY, 2.0)));
  // Scales are picture sizes over view sizes, far below the point where the product leaves int;
  // should one get there, the widest pen and the largest font stand in.
  constexpr std::int64_t kLargest = std::numeric_limits<int>::max();
  constexpr std::int64_t kSmallest = std::numeric_limits<int>::min();
  if (steps > kLargest / factor) return static_cast<int>(kLargest);
  if (steps < kSmallest / factor) return static_cast<int>(kSmallest);
  return static_cast<int>(steps * factor);
}

void moveTo(DrawingSurface& canvas, Pixel p) {
  canvas.SetPenPosition(p.x, p.y);
}
void lineTo(DrawingSurface& canvas, Pixel p) {
  canvas.DrawLineTo(p.x, p.y);
}
void label(DrawingSurface& canvas, Pixel p, const std::string& text) {
  canvas.DrawLabel(p.x, p.y, text);
}

}  // namespace

int PenWidthFor(const DigitizerState& state) {
  return sizeStep(state, 2);
}

int FontSizeFor(const DigitizerState& state) {
  return sizeStep(state, 10);
}

void PrepareCanvas(const DigitizerState& state, AnnotationSources& sources) {
  sources.Picture().LoadFromFile(sources.OpenFileName());
  DrawingSurface& canvas = sources.Picture().Canvas();
  canvas.SetPenPosition(0, 0);
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetPenMode(PenMode::Copy);
  canvas.SetPenColor(state.PenColor);
  canvas.SetPenWidth(PenWidthFor(state));
  canvas.SetFontColor(sources.FontColor());
}

void DrawAxes(const DigitizerState& state, AnnotationSources& sources) {
  DrawingSurface& canvas = sources.Picture().Canvas();
  const auto& axis = state.AxisTable;
  const double sx = state.ScaleX;
  const double sy = state.ScaleY;
  const double xa1 = axis[X1][XAxis], ya1 = axis[Y1][XAxis];
  const double xa2 = axis[X2][XAxis], ya2 = axis[Y2][XAxis];
  const double xy1 = axis[X1][YAxis], yy1 = axis[Y1][YAxis];
  const double xy2 = axis[X2][YAxis], yy2 = axis[Y2][YAxis];
  // The origin is the axes' crossing (Ya.x1, Xa.y1), as for the coordinate conversion.
  const double originX = xy1;
  const double originY = ya1;

  canvas.SetFontSize(FontSizeFor(state));

  // Without marks an axis not set yet is drawn at (0, 0), as it always was; once there are
  // marks, which redraw the picture before any axis may be drawn, only the axes drawn are, and
  // the ticks only where both axes cross.
  const bool withMarks = !state.Marks.Marks.empty();
  const bool drawX = state.XAxisDrawn || !withMarks;
  const bool drawY = state.YAxisDrawn || !withMarks;
  const bool drawTicks = drawX && drawY;

  // The X axis; its head always points right, from the end point.
  if (drawX) {
    moveTo(canvas, Pixel{R(xa1), R(ya1)});
    lineTo(canvas, Pixel{R(xa2), R(ya2)});
    lineTo(canvas, Pixel{R(minus(xa2, 10, sx)), R(plus(ya2, 7, sy))});
    moveTo(canvas, Pixel{R(xa2), R(ya2)});
    lineTo(canvas, Pixel{R(minus(xa2, 10, sx)), R(minus(ya2, 7, sy))});
    label(canvas, Pixel{R(minus(xa2, 10, sx)), R(plus(ya2, 15, sy))}, state.XUnit);
  }

  // The Y axis; its head sits at the start point, where the drag began, and points up. Its
  // sideways offset takes sy and its along-axis offset sx.
  if (drawY) {
    moveTo(canvas, Pixel{R(xy1), R(yy1)});
    lineTo(canvas, Pixel{R(xy2), R(yy2)});
    moveTo(canvas, Pixel{R(xy1), R(yy1)});
    lineTo(canvas, Pixel{R(plus(xy1, 7, sy)), R(plus(yy1, 10, sx))});
    moveTo(canvas, Pixel{R(xy1), R(yy1)});
    lineTo(canvas, Pixel{R(minus(xy1, 7, sy)), R(plus(yy1, 10, sx))});
    label(canvas, Pixel{R(plus(xy1, 15, sx)), R(minus(yy1, 10, sy))}, state.YUnit);
  }

  // The X scale tick stands XPix picture pixels right of the origin, where a point lists as the
  // unit count it is labelled with; only its half-length and the label's gap follow the scales.
  // An axis that takes its values from marks has no tick: the marks show its scale.
  if (drawTicks && !state.Solved.XFromMarks()) {
    const double xTick = CheckedAdd(originX, state.XPix);
    moveTo(canvas, Pixel{R(xTick), R(plus(originY, 3, sy))});
    lineTo(canvas, Pixel{R(xTick), R(minus(originY, 3, sy))});
    label(canvas, Pixel{R(xTick), R(plus(originY, 10, sy))}, sources.XDivText());
  }

  // The Y scale tick, YPix picture pixels above the origin.
  if (drawTicks && !state.Solved.YFromMarks()) {
    const double yTick = CheckedSub(originY, state.YPix);
    moveTo(canvas, Pixel{R(minus(originX, 3, sx)), R(yTick)});
    lineTo(canvas, Pixel{R(plus(originX, 3, sx)), R(yTick)});
    label(canvas, Pixel{R(plus(originX, 5, sx)), R(minus(yTick, 10, sy))}, sources.YDivText());
  }
}

std::string MarkLabel(const AxisMark& mark) {
  const std::string x = "x=" + FormatGeneral(mark.X);
  const std::string y = "y=" + FormatGeneral(mark.Y);
  switch (mark.Kind) {
    case MarkKind::X:
      return x;
    case MarkKind::Y:
      return y;
    case MarkKind::Both:
      break;
  }
  return x + " " + y;
}

void DrawMarks(const DigitizerState& state, AnnotationSources& sources) {
  if (state.Marks.Marks.empty()) return;
  DrawingSurface& canvas = sources.Picture().Canvas();
  const double sx = state.ScaleX;
  const double sy = state.ScaleY;
  for (const AxisMark& mark : state.Marks.Marks) {
    const double x = mark.At.x, y = mark.At.y;
    moveTo(canvas, Pixel{R(minus(x, 4, sx)), R(y)});
    lineTo(canvas, Pixel{R(plus(x, 4, sx)), R(y)});
    moveTo(canvas, Pixel{R(x), R(minus(y, 4, sy))});
    lineTo(canvas, Pixel{R(x), R(plus(y, 4, sy))});
    label(canvas, Pixel{R(plus(x, 6, sx)), R(plus(y, 2, sy))}, MarkLabel(mark));
  }
}

namespace {

void drawPoint(DrawingSurface& canvas, const DigitizerState& state, int index, PicturePoint point) {
  const Pixel centre{R(point.x), R(point.y)};
  canvas.DrawEllipse(offset(centre.x, -2), offset(centre.y, -2), offset(centre.x, 2),
                     offset(centre.y, 2));
  label(canvas, Pixel{R(plus(point.x, 10, state.ScaleX)), R(minus(point.y, 10, state.ScaleY))},
        "P" + IntToStr(index));
}

// The current curve's walked points from the first given on, in the curve's colour once there
// are several curves; the pen is the pen colour again afterwards.
void drawCurrentCurve(const DigitizerState& state, DrawingSurface& canvas, int first) {
  const bool several = state.Curves.size() > 1;
  if (several) canvas.SetPenColor(CurveDrawColor(state, state.CurrentCurve));
  WalkPoints(
      state, [&](int index, PicturePoint point) { drawPoint(canvas, state, index, point); }, first);
  if (several) canvas.SetPenColor(state.PenColor);
}

}  // namespace

void DrawPoints(const DigitizerState& state, AnnotationSources& sources) {
  DrawingSurface& canvas = sources.Picture().Canvas();
  // The other curves first, each in its colour; the current one last, so that the points a click
  // adds to it lie on top as they do after a full redraw.
  for (int curve = 0; curve < static_cast<int>(state.Curves.size()); ++curve) {
    if (curve == state.CurrentCurve) continue;
    canvas.SetPenColor(CurveDrawColor(state, curve));
    int index = 0;
    for (const PicturePoint point : CurvePoints(state, curve))
      drawPoint(canvas, state, index++, point);
  }
  drawCurrentCurve(state, canvas, 0);
}

void DrawAddedPoint(const DigitizerState& state, AnnotationSources& sources) {
  drawCurrentCurve(state, sources.Picture().Canvas(), state.PointCount);
}

void Redraw(const DigitizerState& state, AnnotationSources& sources, CoordinateList& list,
            bool rounded) {
  try {
    PrepareCanvas(state, sources);
  } catch (...) {
    // The picture could not be reloaded, so nothing is drawn; the list still shows the point
    // table as it now is, so that the list, the table and a saved file agree.
    try {
      ListPoints(state, list, rounded);
    } catch (...) {
      // The list is left empty; the reload's error is the one to report.
    }
    throw;
  }
  DrawAxes(state, sources);
  DrawMarks(state, sources);
  ListPoints(state, list, rounded);
  DrawPoints(state, sources);
}

}  // namespace zelm

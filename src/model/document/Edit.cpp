/*
 * Records an edit as the difference between two document states, and replays it in either
 * direction. EditBetween compares the axes table, scale fields, looks, calibration marks and
 * curves of a before and an after Document. It adds one step for each part that differs, and each
 * step holds that part's before and after. The curves get a compact point step when one curve
 * gained or lost just one point. ApplyEdit writes back each step's After, or for an undo each
 * step's Before in reverse order, and then calls SolveMarks once. The current curve's points live
 * in the document's point table rather than in its Curve, so allCurves and setAllCurves move them
 * between the two places.
 */
#include "model/document/Edit.h"

#include <algorithm>
#include <span>

#include "runtime/IntText.h"

namespace zelm {

namespace {

// Flattens the 4 by 2 axis table row by row, so entry row*2+column holds each cell. Even entries
// are the X column and odd ones the Y column, a layout that nameOf relies on.
AxesPart axesOf(const Document& d) {
  AxesPart part;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 2; ++column)
      part.Table[static_cast<std::size_t>(row * 2 + column)] = d.AxisTable[row][column];
  }
  part.XAxisDrawn = d.XAxisDrawn;
  part.YAxisDrawn = d.YAxisDrawn;
  return part;
}

void setAxes(Document& d, const AxesPart& part) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 2; ++column)
      d.AxisTable[row][column] = part.Table[static_cast<std::size_t>(row * 2 + column)];
  }
  d.XAxisDrawn = part.XAxisDrawn;
  d.YAxisDrawn = part.YAxisDrawn;
}

ScalesPart scalesOf(const Document& d) {
  return {d.XDiv, d.YDiv, d.XPix, d.YPix, d.XUnit, d.YUnit, d.ScaleFields};
}

void setScales(Document& d, const ScalesPart& part) {
  d.XDiv = part.XDiv;
  d.YDiv = part.YDiv;
  d.XPix = part.XPix;
  d.YPix = part.YPix;
  d.XUnit = part.XUnit;
  d.YUnit = part.YUnit;
  d.ScaleFields = part.Fields;
}

LooksPart looksOf(const Document& d) {
  return {d.PenColor, d.FontColor, d.Stretch, d.Round};
}

void setLooks(Document& d, const LooksPart& part) {
  d.PenColor = part.PenColor;
  d.FontColor = part.FontColor;
  d.Stretch = part.Stretch;
  d.Round = part.Round;
}

// Holds the curves' attributes as parallel lists without their points, one entry per curve, in
// curve order.
CurveListPart curveListOf(const Document& d) {
  CurveListPart part;
  for (const Curve& curve : d.Curves) {
    part.Names.push_back(curve.Name);
    part.Colors.push_back(curve.PenColor);
    part.Limited.push_back(curve.Limited);
    part.FoundBy.push_back(curve.FoundBy);
  }
  part.CurrentCurve = d.CurrentCurve;
  return part;
}

// Every curve with its points, the current one's taken from the point table.
std::vector<Curve> allCurves(const Document& d) {
  std::vector<Curve> curves = d.Curves;
  const std::span<const PicturePoint> current = CurvePoints(d, d.CurrentCurve);
  // Overwrites the copied Points of the current curve, so the returned list holds every curve's
  // points in the same form.
  curves[static_cast<std::size_t>(d.CurrentCurve)].Points.assign(current.begin(), current.end());
  return curves;
}

// The curves given, the current one's points moved into the point table.
void setAllCurves(Document& d, std::vector<Curve> curves, int currentCurve) {
  d.Curves = std::move(curves);
  // Clamps the index into the list's range, so a list that shrank past the old current curve ends
  // on its last curve.
  d.CurrentCurve = std::clamp(currentCurve, 0, static_cast<int>(d.Curves.size()) - 1);
  // This must follow the clamp, because it moves the points of whichever curve CurrentCurve names.
  TakeCurrentPoints(d);
}

void setCurveList(Document& d, const CurveListPart& part) {
  // Starts from every curve with its points, so renaming or recolouring keeps those points.
  std::vector<Curve> curves = allCurves(d);
  // The Names list sets the curve count: extra curves are dropped along with their points, and new
  // ones start as default Curves.
  curves.resize(part.Names.size());
  for (std::size_t i = 0; i < curves.size(); ++i) {
    curves[i].Name = part.Names[i];
    curves[i].PenColor = part.Colors[i];
    curves[i].Limited = part.Limited[i];
    curves[i].FoundBy = part.FoundBy[i];
  }
  setAllCurves(d, std::move(curves), part.CurrentCurve);
}

void insertPoint(Document& d, int curve, int index, PicturePoint point) {
  // For the current curve, the point table is shifted up by one from PointCount down to index,
  // then the point is written and the count grown. Other curves insert into their own vector.
  if (curve == d.CurrentCurve) {
    for (int i = d.PointCount; i > index; --i)
      d.PointTable[static_cast<std::size_t>(i)] = d.PointTable[static_cast<std::size_t>(i - 1)];
    d.PointTable[static_cast<std::size_t>(index)] = point;
    ++d.PointCount;
    return;
  }
  auto& points = d.Curves[static_cast<std::size_t>(curve)].Points;
  points.insert(points.begin() + index, point);
}

void erasePoint(Document& d, int curve, int index) {
  // The current curve's points are in the point table, so its removal goes through DeletePoint;
  // other curves erase from their own vector.
  if (curve == d.CurrentCurve) {
    DeletePoint(d, index);
    return;
  }
  auto& points = d.Curves[static_cast<std::size_t>(curve)].Points;
  points.erase(points.begin() + index);
}

// The one point by which two lists of a curve differ: after holds it at index and before not.
std::optional<int> onePointMore(std::span<const PicturePoint> before,
                                std::span<const PicturePoint> after) {
  // Example: before is {a, b, c} and after is {a, x, b, c}. mismatch stops at index 1, and
  // before[1..] equals after[2..], so 1 is returned. With after {a, b, c, d}, mismatch reaches
  // before's end at index 3, and the empty tail compares equal.
  if (after.size() != before.size() + 1) return std::nullopt;
  const auto differ = std::mismatch(before.begin(), before.end(), after.begin());
  const auto index = static_cast<std::size_t>(differ.first - before.begin());
  // The rest of before must match after shifted by one place; otherwise more than one point
  // differs.
  if (!std::equal(before.begin() + static_cast<std::ptrdiff_t>(index), before.end(),
                  after.begin() + static_cast<std::ptrdiff_t>(index) + 1))
    return std::nullopt;
  return static_cast<int>(index);
}

// Wraps a part's before and after in a shared pointer to a const Changed, so copying the step
// shares the part.
template <typename Part>
std::shared_ptr<const Changed<Part>> changed(Part before, Part after) {
  return std::make_shared<const Changed<Part>>(Changed<Part>{std::move(before), std::move(after)});
}

// The steps for the curves: one point added or removed, the names, colours and current curve,
// or, for anything larger, every curve before and after.
void curveSteps(const Document& before, const Document& after, std::vector<EditStep>& steps) {
  // Only curves present in both documents are compared point by point. Any curves beyond that
  // count must have no points for a compact step to be used.
  const std::size_t common = std::min(before.Curves.size(), after.Curves.size());
  std::vector<std::size_t> changedCurves;
  for (std::size_t i = 0; i < common; ++i) {
    const auto b = CurvePoints(before, static_cast<int>(i));
    const auto a = CurvePoints(after, static_cast<int>(i));
    if (!std::equal(b.begin(), b.end(), a.begin(), a.end())) changedCurves.push_back(i);
  }
  const auto emptyFrom = [&](const Document& d) {
    for (std::size_t i = common; i < d.Curves.size(); ++i) {
      if (!CurvePoints(d, static_cast<int>(i)).empty()) return false;
    }
    return true;
  };
  // True when every curve beyond the common count, in either document, has no points. Adding or
  // removing an empty curve then changes only the curve list.
  const bool onlyEmptyCurvesDiffer = emptyFrom(before) && emptyFrom(after);
  const CurveListPart listBefore = curveListOf(before);
  const CurveListPart listAfter = curveListOf(after);

  std::optional<EditStep> pointStep;
  // Tries "one point added" first, then "one point removed" by swapping the lists. A moved point,
  // or a change to two points, matches neither and falls through to the whole-curve step.
  if (changedCurves.size() == 1 && onlyEmptyCurvesDiffer) {
    const int curve = static_cast<int>(changedCurves.front());
    const auto b = CurvePoints(before, curve);
    const auto a = CurvePoints(after, curve);
    if (const auto added = onePointMore(b, a))
      pointStep = PointAdded{curve, *added, a[static_cast<std::size_t>(*added)]};
    else if (const auto removed = onePointMore(a, b))
      pointStep = PointRemoved{curve, *removed, b[static_cast<std::size_t>(*removed)]};
  }
  // When no points changed, the only step is the curve list step, and it is added only if names,
  // colours, limits, finders or the current curve differ.
  if (changedCurves.empty() && onlyEmptyCurvesDiffer) {
    if (listBefore != listAfter) steps.emplace_back(changed(listBefore, listAfter));
    return;
  }
  if (pointStep) {
    // The list step comes before the point step. Undo runs the steps in reverse, so the point is
    // undone while the curve list still has its after shape.
    if (listBefore != listAfter) steps.emplace_back(changed(listBefore, listAfter));
    steps.push_back(*pointStep);
    return;
  }
  // Any other change stores every curve with its points, before and after, together with each
  // document's current curve.
  steps.emplace_back(changed(AllCurvesPart{allCurves(before), before.CurrentCurve},
                             AllCurvesPart{allCurves(after), after.CurrentCurve}));
}

// The first point step names the edit outright by its index, for example "point P3". Otherwise the
// first non-point step sets the name and later steps are skipped.
std::string nameOf(const std::vector<EditStep>& steps) {
  std::string name;
  for (const EditStep& step : steps) {
    if (const auto* added = std::get_if<PointAdded>(&step))
      return "point P" + IntToStr(added->Index);
    if (const auto* removed = std::get_if<PointRemoved>(&step))
      return "delete P" + IntToStr(removed->Index);
    if (!name.empty()) continue;
    if (const auto* axes = std::get_if<std::shared_ptr<const Changed<AxesPart>>>(&step)) {
      const AxesPart& b = (*axes)->Before;
      const AxesPart& a = (*axes)->After;
      bool xChanged = b.XAxisDrawn != a.XAxisDrawn;
      bool yChanged = b.YAxisDrawn != a.YAxisDrawn;
      // Even table entries are the X column and odd entries the Y column, as laid out by axesOf. A
      // changed drawn flag also counts as a change to that axis.
      for (int row = 0; row < 4; ++row) {
        xChanged = xChanged || b.Table[static_cast<std::size_t>(row * 2)] !=
                                   a.Table[static_cast<std::size_t>(row * 2)];
        yChanged = yChanged || b.Table[static_cast<std::size_t>(row * 2 + 1)] !=
                                   a.Table[static_cast<std::size_t>(row * 2 + 1)];
      }
      name = xChanged && yChanged ? "axes" : xChanged ? "X axis" : "Y axis";
    } else if (std::holds_alternative<std::shared_ptr<const Changed<ScalesPart>>>(step)) {
      name = "scale";
    } else if (const auto* looks = std::get_if<Changed<LooksPart>>(&step)) {
      const LooksPart& b = looks->Before;
      const LooksPart& a = looks->After;
      // The first looks field that differs picks the name; "round coordinates" is used when the
      // first three fields are equal.
      name = b.PenColor != a.PenColor     ? "colour"
             : b.FontColor != a.FontColor ? "font"
             : b.Stretch != a.Stretch     ? "stretch image"
                                          : "round coordinates";
    } else if (std::holds_alternative<std::shared_ptr<const Changed<AxisMarks>>>(step)) {
      name = "axis values";
    } else {
      name = "curves";
    }
  }
  return name;
}

}  // namespace

// Returns bit flags for the field groups an edit changes: Fields for a scales step and Switches
// for a looks step. Other steps set no flag.
unsigned Edit::Touches() const {
  unsigned touches = 0;
  for (const EditStep& step : Steps) {
    if (std::holds_alternative<std::shared_ptr<const Changed<ScalesPart>>>(step))
      touches |= static_cast<unsigned>(EditTouches::Fields);
    if (std::holds_alternative<Changed<LooksPart>>(step))
      touches |= static_cast<unsigned>(EditTouches::Switches);
  }
  return touches;
}

Edit EditBetween(const Document& before, const Document& after, const std::string& name) {
  Edit edit;
  // Parts are compared in a fixed order (axes, scales, looks, marks, then curves), and that order
  // becomes the step order, which undo reverses.
  const AxesPart axesBefore = axesOf(before), axesAfter = axesOf(after);
  if (axesBefore != axesAfter) edit.Steps.emplace_back(changed(axesBefore, axesAfter));
  ScalesPart scalesBefore = scalesOf(before), scalesAfter = scalesOf(after);
  if (scalesBefore != scalesAfter)
    edit.Steps.emplace_back(changed(std::move(scalesBefore), std::move(scalesAfter)));
  const LooksPart looksBefore = looksOf(before), looksAfter = looksOf(after);
  if (looksBefore != looksAfter)
    edit.Steps.emplace_back(Changed<LooksPart>{looksBefore, looksAfter});
  if (before.Marks != after.Marks) edit.Steps.emplace_back(changed(before.Marks, after.Marks));
  curveSteps(before, after, edit.Steps);
  // An edit with no steps keeps an empty name. An empty name argument means the name is derived
  // from the steps.
  if (!edit.Steps.empty()) edit.Name = name.empty() ? nameOf(edit.Steps) : name;
  return edit;
}

// Part steps set whole part values, whereas point steps insert or erase by index. Point steps
// therefore expect the document to be in the state on the side the edit is applied from.
void ApplyEdit(Document& document, const Edit& edit, EditDirection direction) {
  const bool undo = direction == EditDirection::Undo;
  const auto apply = [&](const EditStep& step) {
    std::visit(
        [&](const auto& s) {
          using Step = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<Step, PointAdded>) {
            if (undo)
              erasePoint(document, s.Curve, s.Index);
            else
              insertPoint(document, s.Curve, s.Index, s.Point);
          } else if constexpr (std::is_same_v<Step, PointRemoved>) {
            if (undo)
              insertPoint(document, s.Curve, s.Index, s.Point);
            else
              erasePoint(document, s.Curve, s.Index);
          } else if constexpr (std::is_same_v<Step, Changed<LooksPart>>) {
            setLooks(document, undo ? s.Before : s.After);
          } else {
            // The remaining step kinds are held through a shared pointer to Changed, so their part
            // is reached with ->.
            const auto& part = undo ? s->Before : s->After;
            using Part = std::decay_t<decltype(part)>;
            if constexpr (std::is_same_v<Part, AxesPart>)
              setAxes(document, part);
            else if constexpr (std::is_same_v<Part, ScalesPart>)
              setScales(document, part);
            else if constexpr (std::is_same_v<Part, CurveListPart>)
              setCurveList(document, part);
            else if constexpr (std::is_same_v<Part, AxisMarks>)
              document.Marks = part;
            else
              setAllCurves(document, part.Curves, part.CurrentCurve);
          }
        },
        step);
  };
  // Undone in the reverse order of the steps, so that a point step finds the curves it was
  // made on.
  if (undo) {
    for (auto step = edit.Steps.rbegin(); step != edit.Steps.rend(); ++step)
      apply(*step);
  } else {
    for (const EditStep& step : edit.Steps)
      apply(step);
  }
  // Runs once after all the steps have been applied, whatever parts those steps touched.
  SolveMarks(document);
}

}  // namespace zelm

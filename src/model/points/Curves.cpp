/*
 * Works on the document's curves, of which only the current one keeps its points in the shared
 * point table and PointCount instead of its own list. ChooseCurve, AddCurve and RemoveCurve keep
 * that rule by saving the table into the curve being left and then loading the new one with
 * TakeCurrentPoints. The naming and colour helpers only read the document.
 */
#include "model/points/Curves.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "model/DigitizerState.h"
#include "runtime/IntText.h"

namespace zelm {

namespace {

// Okabe and Ito's palette, which readers with any common colour-vision deficiency tell apart:
// vermillion, blue, bluish green, orange, reddish purple, sky blue, yellow.
constexpr std::array<Color, 7> kCurvePalette{
    MakeColor(0xD5, 0x5E, 0x00), MakeColor(0x00, 0x72, 0xB2), MakeColor(0x00, 0x9E, 0x73),
    MakeColor(0xE6, 0x9F, 0x00), MakeColor(0xCC, 0x79, 0xA7), MakeColor(0x56, 0xB4, 0xE9),
    MakeColor(0xF0, 0xE4, 0x42)};

// A list holds no more points than its lines can be numbered by.
constexpr std::int32_t kMostPoints = std::numeric_limits<std::int32_t>::max() - 1;

bool validCurve(const Document& document, int curve) {
  return curve >= 0 && curve < static_cast<int>(document.Curves.size());
}

}  // namespace

// Other curves answer from their own list, the current one from the table with PointCount clamped
// to its size: a count of -1 gives no points, 15 over an 11-entry table gives 11.
std::span<const PicturePoint> CurvePoints(const Document& document, int curve) {
  if (!validCurve(document, curve)) return {};
  if (curve != document.CurrentCurve)
    return document.Curves[static_cast<std::size_t>(curve)].Points;
  const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(
      document.PointCount, 0, static_cast<std::int64_t>(document.PointTable.size())));
  return {&*document.PointTable.begin(), count};
}

Color CurveDrawColor(const Document& document, int curve) {
  if (document.Curves.size() <= 1 || !validCurve(document, curve)) return document.PenColor;
  return document.Curves[static_cast<std::size_t>(curve)].PenColor;
}

// Expects CurrentCurve to index a curve. Every curve stops below the largest int32; only a limited
// curve, with the limit not lifted, stops at 11.
bool PointListIsFull(const Document& document, bool unlimitedPoints) {
  // A count outside the table's range never indexes it.
  if (document.PointCount < 0 || document.PointCount >= kMostPoints) return true;
  const bool limited =
      document.Curves[static_cast<std::size_t>(document.CurrentCurve)].Limited && !unlimitedPoints;
  return limited && document.PointCount >= kPointTableSize;
}

std::string NextCurveName(const Document& document) {
  // Starts at one more than the count: curves named "Curve 1" and "Curve 3" try 3, find it taken,
  // and give "Curve 4". The loop ends because at most as many names as curves are taken.
  for (std::int64_t n = static_cast<std::int64_t>(document.Curves.size()) + 1;; ++n) {
    const std::string name = "Curve " + IntToStr(n);
    const bool taken = std::any_of(document.Curves.begin(), document.Curves.end(),
                                   [&](const Curve& curve) { return curve.Name == name; });
    if (!taken) return name;
  }
}

Color NextCurveColor(const Document& document) {
  // Counts each palette colour among the curves' draw colours and the pen colour; with a single
  // curve its draw colour is the pen colour, so that one counts twice. min_element takes the first
  // of equal counts, so the earliest least-used colour wins.
  std::array<int, kCurvePalette.size()> uses{};
  for (std::size_t i = 0; i < kCurvePalette.size(); ++i) {
    for (int curve = 0; curve < static_cast<int>(document.Curves.size()); ++curve) {
      if (CurveDrawColor(document, curve) == kCurvePalette[i]) ++uses[i];
    }
    if (document.PenColor == kCurvePalette[i]) ++uses[i];
  }
  const auto fewest = std::min_element(uses.begin(), uses.end());
  return kCurvePalette[static_cast<std::size_t>(fewest - uses.begin())];
}

Color NextCurveColorLike(const Document& document, Color wanted) {
  const auto channel = [](Color c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  std::optional<Color> best;
  int bestDistance = 0;
  // Skips each colour already drawn with and keeps the smallest sum of squared channel
  // differences; the strict comparison keeps the earlier of two equal ones.
  for (const Color candidate : kCurvePalette) {
    bool taken = document.PenColor == candidate;
    for (int curve = 0; curve < static_cast<int>(document.Curves.size()); ++curve)
      taken = taken || CurveDrawColor(document, curve) == candidate;
    if (taken) continue;
    int distance = 0;
    for (const int shift : {0, 8, 16}) {
      const int d = channel(candidate, shift) - channel(wanted, shift);
      distance += d * d;
    }
    if (!best || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best.value_or(NextCurveColor(document));
}

void AddCurve(Document& document, const std::string& name, Color color) {
  // With one curve its points were drawn in the pen colour: it keeps that look beside the new.
  if (document.Curves.size() == 1) document.Curves.front().PenColor = document.PenColor;
  document.Curves.push_back(Curve{name, color, {}, false, {}});
  ChooseCurve(document, static_cast<int>(document.Curves.size()) - 1);
}

void ChooseCurve(Document& document, int curve) {
  // The table is copied into the curve being left before CurrentCurve moves, since CurvePoints
  // reads the table only for the current curve.
  if (!validCurve(document, curve) || curve == document.CurrentCurve) return;
  const std::span<const PicturePoint> current = CurvePoints(document, document.CurrentCurve);
  auto& leaving = document.Curves[static_cast<std::size_t>(document.CurrentCurve)].Points;
  leaving.assign(current.begin(), current.end());
  document.CurrentCurve = curve;
  TakeCurrentPoints(document);
}

void TakeCurrentPoints(Document& document) {
  auto& points = document.Curves[static_cast<std::size_t>(document.CurrentCurve)].Points;
  // fill brings the table back to 11 zero entries and the writes below grow it; emptying Points
  // keeps the current curve's own list empty.
  document.PointTable.fill(PicturePoint{});
  for (std::size_t i = 0; i < points.size(); ++i)
    document.PointTable[i] = points[i];
  document.PointCount = static_cast<std::int32_t>(points.size());
  points.clear();
  points.shrink_to_fit();
}

void RemoveCurve(Document& document, int curve) {
  if (!validCurve(document, curve) || document.Curves.size() <= 1) return;
  // Choosing the neighbour first stores the removed curve's points in its list, dropped with it.
  // Removing curve 0 while current moves to 1, then down to 0 after the erase.
  const int next = curve == 0 ? 1 : curve - 1;
  if (curve == document.CurrentCurve) ChooseCurve(document, next);
  document.Curves.erase(document.Curves.begin() + curve);
  if (document.CurrentCurve > curve) --document.CurrentCurve;
}

}  // namespace zelm

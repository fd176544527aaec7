// The curves and markers found by their colour: Extract this curve, Extract these markers and
// the snap of a click onto the curve nearest it.
#include <algorithm>

#include <QAction>
#include <QColor>
#include <QImage>

#include "model/analysis/Markers.h"
#include "model/analysis/SnapToStroke.h"
#include "model/analysis/StrokeColor.h"
#include "model/analysis/TraceCurve.h"
#include "model/points/Curves.h"
#include "picture/BitmapPixelSource.h"
#include "runtime/Messages.h"
#include "window/BusyCursor.h"
#include "window/QtConversions.h"
#include "window/UMain.h"

namespace zelm {

namespace {

// How near, in view pixels, a stroke must lie to where the menu opened or the click landed.
constexpr double kStrokeReach = 6.0;
// The preview's half-size around the place, in picture pixels.
constexpr int kPreviewHalf = 40;

}  // namespace

double TForm1::strokeReach() const {
  // The view-pixel reach is scaled by the larger scale: with ScaleX 2 and ScaleY 1.5 it is 6 × 2 =
  // 12.
  return kStrokeReach * std::max(m_state.ScaleX, m_state.ScaleY);
}

Color TForm1::pictureBackground() {
  // The background is found from the bitmap on first use and kept; later calls return the kept
  // colour.
  if (!m_background) m_background = BackgroundColor(BitmapPixelSource(m_picture.bitmap()));
  return *m_background;
}

bool TForm1::runExtractMenuAction(QAction* chosen) {
  if (chosen == nullptr) return false;
  if (chosen == ExtractCurve1) {
    handle([this] { ExtractCurveClick(); });
  } else if (chosen == ExtractMarkers1) {
    handle([this] { ExtractMarkersClick(); });
  } else if (chosen == SnapToCurve1) {
    handle([this] { SnapToCurveClick(); });
  } else {
    return false;
  }
  return true;
}

void TForm1::ExtractCurveClick() {
  if (!m_picture.hasBitmap()) return;
  const BitmapPixelSource source(m_picture.bitmap());
  const Color background = pictureBackground();
  const std::optional<Color> stroke =
      StrokeColorNear(source, m_menuPlace, strokeReach(), background);
  if (!stroke) {
    ShowNotice(kNoCurveHereNotice);
    return;
  }
  ExtractQuestion question;
  question.stroke = fromColor(*stroke);
  question.background = fromColor(background);
  question.tolerance = kDefaultColorTolerance;
  question.step = TraceSettings{}.step;
  // The pixels around the place, as the picture shows them.
  const QImage shown = m_picture.image();
  // The preview is an 80 by 80 square centred on the place: at (100, 50) it starts at (60, 10).
  question.around = shown.copy(static_cast<int>(m_menuPlace.x) - kPreviewHalf,
                               static_cast<int>(m_menuPlace.y) - kPreviewHalf, 2 * kPreviewHalf,
                               2 * kPreviewHalf);
  const std::optional<ExtractAnswer> answer = m_dialogs->askExtraction(question);
  if (!answer) return;
  std::vector<PicturePoint> points;
  {
    // The busy cursor lasts only for the trace, ending before the edit.
    BusyCursor busy;
    TraceSettings settings;
    settings.tolerance = answer->tolerance;
    settings.step = answer->step;
    points = TraceCurve(source, m_menuPlace, *stroke, background, settings);
  }
  // The search is stored with the new curve, beside its points.
  const CurveSearch search{
      CurveSearch::Kind::Curve, m_menuPlace, strokeReach(), *stroke, background,
      answer->tolerance,        answer->step};
  addFoundCurve(points, search, "extract curve ");
}

void TForm1::ExtractMarkersClick() {
  if (!m_picture.hasBitmap()) return;
  const BitmapPixelSource source(m_picture.bitmap());
  const Color background = pictureBackground();
  const std::optional<Color> stroke =
      StrokeColorNear(source, m_menuPlace, strokeReach(), background);
  // Without a stroke colour nothing is searched, and the empty result gives the notice. The stroke
  // is therefore known whenever the search below is built.
  std::vector<PicturePoint> points;
  if (stroke) {
    BusyCursor busy;
    points = FindMarkers(source, m_menuPlace, *stroke, background);
  }
  if (points.empty()) {
    ShowNotice(kNoMarkerHereNotice);
    return;
  }
  const CurveSearch search{
      CurveSearch::Kind::Markers, m_menuPlace, strokeReach(), *stroke, background,
      MarkerSettings{}.tolerance, 0.0};
  addFoundCurve(points, search, "extract markers ");
}

void TForm1::addFoundCurve(const std::vector<PicturePoint>& points, const CurveSearch& search,
                           const std::string& what) {
  // A traced curve needs at least two points, while one marker is enough.
  if (points.size() < 2 && what == "extract curve ") {
    ShowNotice(kNoCurveTracedNotice);
    return;
  }
  const std::string name = NextCurveName(m_state);
  edit(
      [&] {
        AddCurve(m_state, name, NextCurveColorLike(m_state, search.Stroke));
        // The search is stored on the current curve right after AddCurve, so this relies on
        // AddCurve making the new curve current.
        m_state.Curves[static_cast<std::size_t>(m_state.CurrentCurve)].FoundBy = search;
        // The found points fill the point table from its start, and the count is set to match.
        for (std::size_t i = 0; i < points.size(); ++i)
          m_state.PointTable[i] = points[i];
        m_state.PointCount = static_cast<std::int32_t>(points.size());
        Redraw();
      },
      what + name);
}

void TForm1::SnapToCurveClick() {
  // The snap is a switch, not an edit; the loupe is updated to show the new mode.
  m_snapOn = !m_snapOn;
  SnapToCurve1->setChecked(m_snapOn);
  updateLoupe();
}

PicturePoint TForm1::snapped(PicturePoint at) {
  // The click stays where it landed when snapping is off, there is no bitmap, or no stroke lies
  // within reach.
  if (!m_snapOn || !m_picture.hasBitmap()) return at;
  const std::optional<PicturePoint> onStroke =
      SnapToStroke(BitmapPixelSource(m_picture.bitmap()), at, strokeReach(), pictureBackground());
  return onStroke.value_or(at);
}

}  // namespace zelm

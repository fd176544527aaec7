#include "model/analysis/TraceCurve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "model/analysis/PixelWindow.h"
#include "model/analysis/Runs.h"

namespace zelm {
namespace {

/// How the trace reads the picture: column by column (the stroke's position a y for each x),
/// or row by row where the stroke runs steeper than a pixel a column.
enum class Lines { Columns, Rows };

Lines Across(Lines lines) {
  return lines == Lines::Columns ? Lines::Rows : Lines::Columns;
}

/// A point of the trace in the coordinates of the lines it was found on: u is the line (a
/// column's x or a row's y), v the position along it.
struct Node {
  double u = 0.0, v = 0.0;
};

PicturePoint ToPicture(Lines lines, Node node) {
  return lines == Lines::Columns ? PicturePoint{node.u, node.v} : PicturePoint{node.v, node.u};
}

Node FromPicture(Lines lines, PicturePoint point) {
  return lines == Lines::Columns ? Node{point.x, point.y} : Node{point.y, point.x};
}

double Distance(PicturePoint a, PicturePoint b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

/// How far from the start the first stroke pixel may lie.
constexpr double kStartRadius = 5.0;
/// How many of the last nodes the course is fitted to.
constexpr std::size_t kFitNodes = 8;
/// The slope (along the line per line) beyond which the trace reads the other lines; above 1,
/// so that a stroke at about 45 degrees does not switch at every node.
constexpr double kSteep = 1.2;

/// Where the stroke is expected on line u, and its slope there: the tangent at the last node of
/// the parabola fitted by least squares to the nodes (of the straight line for fewer than four),
/// so that the course bends with the stroke instead of lagging behind it, and a gap is bridged
/// along the stroke's last direction.
struct Course {
  double at = 0.0, slope = 0.0;
};

Course Predict(std::span<const Node> nodes, double u) {
  const Node& last = nodes.back();
  if (nodes.size() == 1) return {last.v, 0.0};
  // Sums of du^k and v du^k, du measured from the last node.
  double s[5] = {}, t[3] = {};
  for (const Node& n : nodes) {
    const double du = n.u - last.u;
    double power = 1.0;
    for (int k = 0; k < 5; ++k) {
      if (k < 3) t[k] += n.v * power;
      s[k] += power;
      power *= du;
    }
  }
  double end = 0.0, slope = 0.0;
  const double line = s[0] * s[2] - s[1] * s[1];
  if (std::abs(line) < 1e-12) return {t[0] / s[0], 0.0};
  slope = (s[0] * t[1] - s[1] * t[0]) / line;
  end = (t[0] - slope * s[1]) / s[0];
  if (nodes.size() >= 4) {
    // The normal equations of v = a + b du + c du^2, solved by Cramer's rule.
    const auto det = [](double a, double b, double c, double d, double e, double f, double g,
                        double h, double i) {
      return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double d = det(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    if (std::abs(d) > 1e-9) {
      end = det(t[0], s[1], s[2], t[1], s[2], s[3], t[2], s[3], s[4]) / d;
      slope = det(s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / d;
    }
  }
  return {end + slope * (u - last.u), slope};
}

/// How far from the course (to its nearest pixel) a run may lie and still be the stroke: a pixel
/// and a half, for a curve drawn without anti-aliasing steps a whole pixel from its fitted
/// course; more where it is steep, and more the longer the gap since the last node.
double Gate(double slope, double gap) {
  return 1.5 + 0.5 * std::abs(slope) + 0.1 * std::max(gap, 0.0);
}

double DistanceTo(const Run& run, double v) {
  return std::max({0.0, run.begin - v, v - (run.end - 1)});
}

const Run* NearestRun(const std::vector<Run>& runs, double v, double gate) {
  const Run* nearest = nullptr;
  for (const Run& run : runs) {
    if (DistanceTo(run, v) > gate) continue;
    if (!nearest || DistanceTo(run, v) < DistanceTo(*nearest, v) ||
        (DistanceTo(run, v) == DistanceTo(*nearest, v) &&
         std::abs(run.centre - v) < std::abs(nearest->centre - v))) {
      nearest = &run;
    }
  }
  return nearest;
}

const Run* RunHolding(const std::vector<Run>& runs, std::int32_t position) {
  for (const Run& run : runs) {
    if (run.begin <= position && position < run.end) return &run;
  }
  return nullptr;
}

/// The share-weighted centre of the first `weight` of the run's shares counted from its begin
/// (direction +1) or its end (-1).
double CentreOfEnd(std::span<const float> shares, const Run& run, double weight, int direction) {
  double taken = 0.0, moment = 0.0;
  for (std::int32_t i = direction > 0 ? run.begin : run.end - 1;
       i >= run.begin && i < run.end && taken < weight; i += direction) {
    const double share = std::min<double>(shares[static_cast<std::size_t>(i)], weight - taken);
    taken += share;
    moment += share * i;
  }
  return moment / taken;
}

/// Which way a tall run leaves the course: +1 when it reaches from the course towards higher
/// positions only (the stroke turns that way along the line), -1 towards lower ones, 0 when it
/// reaches both ways (a stroke crossing) or neither.
int OneSided(const Run& run, double at, double width) {
  const double margin = 0.5 * width + 1.5;
  const double below = at - run.begin, above = (run.end - 1) - at;
  if (below <= margin && above > margin) return 1;
  if (above <= margin && below > margin) return -1;
  return 0;
}

/// A node the trace found, with the lines it was read on and its run's weight.
struct TailNode {
  Lines reading = Lines::Columns;
  Node node;
  double weight = 0.0;
};

/// How many of the last nodes the stroke's width is the median of.
constexpr std::size_t kSections = 9;
/// How many of the last nodes are kept for placing the stroke's end.
constexpr std::size_t kTailNodes = 12;

/// Where along its lines a stroke ends, from its last nodes (in order towards the end, read on
/// the same lines, one a line): past a full section a few lines before the end, the stroke's area
/// is its section's weight a line up to the end, and then the cap's, which a square cap or a line
/// of whole pixels makes half the width squared (a round cap 0.39, so that its end comes out a
/// tenth of the width too far). Nothing when the stroke is too short to have a full section.
std::optional<Node> StrokeEnd(std::span<const TailNode> tail) {
  if (tail.size() < 3) return std::nullopt;
  const Node last = tail.back().node;
  const double direction = last.u > tail[tail.size() - 2].node.u ? 1.0 : -1.0;
  // The full section: as many lines before the end as the stroke is thick, and one more.
  const TailNode& full = tail[tail.size() - 2];
  const double slope0 = (last.v - full.node.v) * direction;
  const double width0 = full.weight / std::sqrt(1.0 + slope0 * slope0);
  const auto back = static_cast<std::size_t>(std::ceil(width0 / 2.0)) + 1;
  if (tail.size() < back + 1) return std::nullopt;
  const std::size_t c = tail.size() - 1 - back;
  for (std::size_t i = c; i + 1 < tail.size(); ++i) {
    if (tail[i].reading != tail.back().reading ||
        std::abs(tail[i + 1].node.u - tail[i].node.u - direction) > 1e-9) {
      return std::nullopt;
    }
  }
  const Node section = tail[c].node;
  const double slope = (last.v - section.v) / (last.u - section.u);
  const double width = tail[c].weight / std::sqrt(1.0 + slope * slope);
  double beyond = 0.0;
  for (std::size_t i = c + 1; i < tail.size(); ++i)
    beyond += tail[i].weight;
  // At most half a line past the last node, which the stroke covers.
  const double length =
      std::clamp((beyond - 0.5 * width * width) / tail[c].weight, 0.0, static_cast<double>(back));
  const double u = section.u + direction * (0.5 + length);
  // Its position along the line between the nodes about it, or on past the last.
  for (std::size_t i = c; i + 1 < tail.size(); ++i) {
    const Node a = tail[i].node, b = tail[i + 1].node;
    if ((u - b.u) * direction <= 0.0) return Node{u, a.v + (b.v - a.v) * (u - a.u) / (b.u - a.u)};
  }
  return Node{u, last.v + slope * (u - last.u)};
}

/// Follows the stroke one way from the trace's present end, line by line.
class Follower {
 public:
  Follower(LineShares& lines, std::int32_t maxGap, double width, PicturePoint origin, Lines reading,
           int direction, std::vector<Node> seed)
      : m_lines(lines),
        m_maxGap(maxGap),
        m_width(width),
        m_origin(origin),
        m_reading(reading),
        m_direction(direction),
        m_recent(std::move(seed)),
        m_line(static_cast<std::int32_t>(std::lround(m_recent.back().u))) {}

  /// Follows to the stroke's end, the picture's edge or a gap too long; true when the trace came
  /// back round to the origin.
  bool run();
  const std::vector<PicturePoint>& found() const { return m_found; }

 private:
  /// A line's shares and its runs, of which those within `gate` of the course are the whole
  /// line's: only a window about the course is read, and all of the line where a run near the
  /// course reaches the window's edge.
  struct LineRuns {
    std::span<const float> shares;
    std::vector<Run> runs;
  };
  LineRuns runsNear(std::int32_t line, const Course& course, double gate) {
    const std::int32_t length = m_reading == Lines::Columns ? m_lines.height() : m_lines.width();
    const double reach = gate + 3.0 * m_width * std::sqrt(1.0 + course.slope * course.slope) + 8.0;
    if (std::isfinite(course.at) && reach < length) {
      const double low = std::clamp(std::floor(course.at - reach), 0.0, double(length));
      const double high = std::clamp(std::ceil(course.at + reach) + 1.0, low, double(length));
      const auto from = static_cast<std::int32_t>(low), to = static_cast<std::int32_t>(high);
      const std::span<const float> window = m_reading == Lines::Columns
                                                ? m_lines.column(line, from, to)
                                                : m_lines.row(line, from, to);
      WindowRuns found = RunsIn(window, from, to);
      bool whole = true;
      LineRuns near{window, {}};
      for (std::size_t i = 0; i < found.runs.size(); ++i) {
        if (!found.cut[i]) {
          near.runs.push_back(found.runs[i]);
        } else if (DistanceTo(found.runs[i], course.at) <= gate) {
          whole = false;
          break;
        }
      }
      if (whole) return near;
    }
    const std::span<const float> all =
        m_reading == Lines::Columns ? m_lines.column(line) : m_lines.row(line);
    return {all, RunsOf(all)};
  }
  std::int32_t lineCount() const {
    return m_reading == Lines::Columns ? m_lines.width() : m_lines.height();
  }
  bool inside(std::int32_t line) const { return line >= 0 && line < lineCount(); }

  /// Whether the run holds more of the colour than the stroke alone would at this slope: another
  /// stroke of the colour touches or crosses it, or it turns along the line.
  bool tall(const Run& run, double slope) const {
    const double expected = m_width * std::sqrt(1.0 + slope * slope);
    return run.weight > 1.35 * expected + 0.35 ||
           run.end - run.begin > 2.0 * (expected + std::abs(slope)) + 3.0;
  }
  /// Whether the run holds too little of the colour to be a section of the stroke once its width
  /// is known.
  bool faint(const Run& run) const {
    return m_recent.size() >= 3 && !run.hiddenBefore && !run.hiddenAfter &&
           run.weight < 0.3 * m_width;
  }
  /// Whether the run is lighter than the stroke and cut off by another colour or the picture's
  /// edge: the rest of the section is hidden, and the run's centre is not the stroke's.
  bool halfHidden(const Run& run) const {
    // Lighter than a section square to the stroke, which no slope makes lighter still.
    return m_recent.size() >= 3 && (run.hiddenBefore || run.hiddenAfter) &&
           run.weight < 0.75 * m_width;
  }
  /// Takes the run's centre as the next node; true when that closes the curve.
  bool accept(std::int32_t line, const Run& run, double slope);
  /// The centre of the stroke in a run heavier than the stroke alone, where another stroke of the
  /// colour touches it: the stroke's weight taken from the end nearer the course, if that lies
  /// nearer the course than the run's centre.
  Run ownSection(std::span<const float> shares, const Run& run, const Course& course) const;
  /// The first line after `line`, within the gap allowed, where the stroke goes on along its
  /// course alone: the far side of a crossing.
  std::optional<std::int32_t> continuation(std::int32_t line, double gap);
  /// Goes on along the other lines in the direction given, from the last node.
  void readAcross(int direction, bool keepCourse);
  /// Moves the trace's end to where the stroke ends rather than its cap (see StrokeEnd).
  void endAtStrokeEnd();

  LineShares& m_lines;
  std::int32_t m_maxGap;
  double m_width;
  PicturePoint m_origin;
  Lines m_reading;
  int m_direction;
  std::vector<Node> m_recent;
  std::int32_t m_line;
  std::optional<std::int32_t> m_bridgeTo;
  bool m_switched = false;
  int m_turns = 0;
  bool m_lostHidden = false;  ///< whether a run since the last node was left out as half hidden
  double m_travelled = 0.0;
  std::vector<PicturePoint> m_found;
  std::vector<TailNode> m_tail;    ///< the last nodes found, with their weights
  std::vector<double> m_sections;  ///< the stroke's width at the last nodes
};

bool Follower::run() {
  const std::int64_t limit = 32 * (std::int64_t{m_lines.width()} + m_lines.height()) + 64;
  for (std::int64_t i = 0; i < limit; ++i) {
    const std::int32_t line = m_line + m_direction;
    if (!inside(line)) {
      // The stroke goes on past the picture: the last node is as far as it can be followed.
      if (m_recent.back().u != line - m_direction) endAtStrokeEnd();
      return false;
    }
    const double gap = std::abs(line - m_recent.back().u) - 1.0;
    if (gap > m_maxGap) {
      // A stroke that went under another colour or past the picture's edge has not ended.
      if (!m_lostHidden) endAtStrokeEnd();
      return false;
    }
    const Course course = Predict(m_recent, line);
    if (!m_switched && m_recent.size() >= 3 && std::abs(course.slope) > kSteep) {
      readAcross(course.slope * m_direction > 0 ? 1 : -1, true);
      continue;
    }
    m_line = line;
    if (m_bridgeTo && (*m_bridgeTo - line) * m_direction > 0) continue;
    m_bridgeTo.reset();
    const double gate = Gate(course.slope, gap);
    const LineRuns near = runsNear(line, course, gate);
    const Run* run = NearestRun(near.runs, course.at, gate);
    if (!run) continue;
    // A run far lighter than the stroke's section is no part of it (a faint grid line of a
    // colour on the same mix, met past the stroke's end): the line counts as a gap.
    if (faint(*run)) continue;
    if (!tall(*run, course.slope)) {
      if (halfHidden(*run)) {
        m_lostHidden = true;
        continue;
      }
      if (accept(line, ownSection(near.shares, *run, course), course.slope)) return true;
      continue;
    }
    // More of the colour than the stroke: bridge a crossing along the course; follow a turn
    // along the line into the other lines; stop at a blob or a junction once the gap is too long.
    if (const std::optional<std::int32_t> resume = continuation(line, gap)) {
      m_bridgeTo = resume;
      continue;
    }
    if (const int side = OneSided(*run, course.at, m_width); side != 0) {
      if (++m_turns > 2) break;
      readAcross(side, false);
    }
  }
  endAtStrokeEnd();
  return false;
}

bool Follower::accept(std::int32_t line, const Run& run, double slope) {
  // The stroke's width: the median of its last sections measured where its slope is known.
  if (m_recent.size() >= 3) {
    m_sections.push_back(run.weight / std::sqrt(1.0 + slope * slope));
    if (m_sections.size() > kSections) m_sections.erase(m_sections.begin());
    std::vector<double> sorted = m_sections;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    m_width = sorted[sorted.size() / 2];
  }
  const Node node{static_cast<double>(line), run.centre};
  m_recent.push_back(node);
  if (m_recent.size() > kFitNodes) m_recent.erase(m_recent.begin());
  const PicturePoint point = ToPicture(m_reading, node);
  m_travelled += Distance(m_found.empty() ? m_origin : m_found.back(), point);
  m_found.push_back(point);
  m_tail.push_back({m_reading, node, run.weight});
  if (m_tail.size() > kTailNodes) m_tail.erase(m_tail.begin());
  m_switched = false;
  m_turns = 0;
  m_lostHidden = false;
  return m_travelled > 4.0 * (m_width + 3.0) && Distance(point, m_origin) < std::max(1.5, m_width);
}

Run Follower::ownSection(std::span<const float> shares, const Run& run,
                         const Course& course) const {
  const double expected = m_width * std::sqrt(1.0 + course.slope * course.slope);
  if (m_recent.size() < 3 || run.weight <= 1.15 * expected + 0.25) return run;
  const double fromBegin = CentreOfEnd(shares, run, expected, 1);
  const double fromEnd = CentreOfEnd(shares, run, expected, -1);
  const double own =
      std::abs(fromBegin - course.at) <= std::abs(fromEnd - course.at) ? fromBegin : fromEnd;
  if (std::abs(own - course.at) >= std::abs(run.centre - course.at)) return run;
  Run section = run;
  section.centre = own;
  section.weight = expected;
  return section;
}

std::optional<std::int32_t> Follower::continuation(std::int32_t line, double gap) {
  for (std::int32_t j = 1; gap + j <= m_maxGap; ++j) {
    const std::int32_t next = line + j * m_direction;
    if (!inside(next)) break;
    const Course course = Predict(m_recent, next);
    const double gate = Gate(course.slope, gap + j);
    const LineRuns near = runsNear(next, course, gate);
    const Run* run = NearestRun(near.runs, course.at, gate);
    if (run && !tall(*run, course.slope)) return next;
  }
  return std::nullopt;
}

void Follower::endAtStrokeEnd() {
  std::size_t first = m_tail.size();
  while (first > 0 && m_tail[first - 1].reading == m_tail.back().reading)
    --first;
  const std::optional<Node> end = StrokeEnd(std::span<const TailNode>(m_tail).subspan(first));
  if (!end) return;
  // The nodes past the end go, and the end comes after those before it.
  const double direction = m_tail.back().node.u > m_tail[m_tail.size() - 2].node.u ? 1.0 : -1.0;
  while (m_found.size() > 1 && m_tail.size() > 1 &&
         (m_tail.back().node.u - end->u) * direction > 1e-9) {
    m_found.pop_back();
    m_tail.pop_back();
  }
  const PicturePoint point = ToPicture(m_tail.back().reading, *end);
  if (std::abs(m_tail.back().node.u - end->u) <= 1e-9) {
    m_found.back() = point;
  } else {
    m_found.push_back(point);
  }
}

void Follower::readAcross(int direction, bool keepCourse) {
  const Node last = m_recent.back();
  std::vector<Node> nodes{Node{last.v, last.u}};
  if (keepCourse) {
    // The last nodes that lie in order along the new lines carry the course over.
    for (auto it = m_recent.rbegin() + 1; it != m_recent.rend(); ++it) {
      const Node node{it->v, it->u};
      if ((nodes.back().u - node.u) * direction <= 0) break;
      nodes.push_back(node);
    }
    std::reverse(nodes.begin(), nodes.end());
  }
  m_reading = Across(m_reading);
  m_direction = direction;
  m_recent = std::move(nodes);
  m_line = static_cast<std::int32_t>(direction > 0 ? std::floor(last.v) : std::ceil(last.v));
  m_bridgeTo.reset();
  m_switched = true;
}

}  // namespace

std::vector<PicturePoint> FollowStroke(const PixelSource& source, PicturePoint start,
                                       const StrokeShare& share, std::int32_t maxGap) {
  const ShareWindow window = ReadShares(source, RectAround(source, start, kStartRadius), share);
  const std::optional<PixelPosition> first = NearestStrokePixel(window, start, kStartRadius);
  if (!first) return {};
  LineShares lines(source, share);

  // The stroke's sections down and across its first pixel tell its thickness, and whether it
  // runs steeper than 45 degrees there: w / |cos| down, w / |sin| across.
  const std::vector<Run> down = RunsOf(lines.column(first->x));
  const Run vertical = *RunHolding(down, first->y);
  const std::vector<Run> along = RunsOf(lines.row(first->y));
  const Run horizontal = *RunHolding(along, first->x);
  const double width =
      vertical.weight * horizontal.weight / std::hypot(vertical.weight, horizontal.weight);
  const Lines reading = vertical.weight <= horizontal.weight ? Lines::Columns : Lines::Rows;
  const Node origin = reading == Lines::Columns ? Node{double(first->x), vertical.centre}
                                                : Node{double(first->y), horizontal.centre};
  const PicturePoint originPoint = ToPicture(reading, origin);

  Follower forward(lines, maxGap, width, originPoint, reading, 1, {origin});
  const bool closed = forward.run();
  const std::vector<PicturePoint>& ahead = forward.found();
  std::vector<PicturePoint> trace{originPoint};
  if (closed) {
    trace.insert(trace.end(), ahead.begin(), ahead.end());
    if (!(trace.back() == originPoint)) trace.push_back(originPoint);
    return trace;
  }

  // Backwards, with the course of the first points ahead.
  std::vector<Node> seed;
  for (const PicturePoint& point : ahead) {
    const Node node = FromPicture(reading, point);
    if (node.u <= (seed.empty() ? origin.u : seed.back().u) || seed.size() + 1 >= kFitNodes) break;
    seed.push_back(node);
  }
  std::reverse(seed.begin(), seed.end());
  seed.push_back(origin);
  Follower backward(lines, maxGap, width, originPoint, reading, -1, std::move(seed));
  backward.run();
  const std::vector<PicturePoint>& behind = backward.found();

  // Ahead again with the course the trace had behind the start, when the first try ahead
  // stopped before it had a course of its own (at a dash's end just past the start, say).
  std::vector<PicturePoint> again;
  if (ahead.size() + 1 < kFitNodes && behind.size() >= 3) {
    std::vector<Node> course;
    for (const PicturePoint& point : behind) {
      const Node node = FromPicture(reading, point);
      if (node.u >= (course.empty() ? origin.u : course.back().u) || course.size() + 1 >= kFitNodes)
        break;
      course.push_back(node);
    }
    std::reverse(course.begin(), course.end());
    course.push_back(origin);
    Follower retry(lines, maxGap, width, originPoint, reading, 1, std::move(course));
    retry.run();
    if (retry.found().size() > ahead.size()) again = retry.found();
  }
  trace.insert(trace.begin(), behind.rbegin(), behind.rend());
  const std::vector<PicturePoint>& onward = again.empty() ? ahead : again;
  trace.insert(trace.end(), onward.begin(), onward.end());
  if (trace.back().x < trace.front().x) std::reverse(trace.begin(), trace.end());
  return trace;
}

std::vector<PicturePoint> ResampleAlong(std::span<const PicturePoint> line, double step) {
  if (line.size() < 2 || !(step > 0.0) || !std::isfinite(step)) return {line.begin(), line.end()};
  std::vector<PicturePoint> points{line.front()};
  double walked = 0.0, next = step;
  for (std::size_t i = 1; i < line.size(); ++i) {
    const PicturePoint a = line[i - 1], b = line[i];
    const double length = Distance(a, b);
    while (length > 0.0 && walked + length >= next) {
      const double t = (next - walked) / length;
      points.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
      next += step;
    }
    walked += length;
  }
  if (Distance(points.back(), line.back()) > 1e-9 * std::max(1.0, walked))
    points.push_back(line.back());
  return points;
}

std::vector<PicturePoint> TraceCurve(const PixelSource& source, PicturePoint start, Color stroke,
                                     Color background, const TraceSettings& settings) {
  const StrokeShare share(stroke, background, settings.tolerance);
  const double fraction =
      std::clamp(std::isnan(settings.maxGapFraction) ? 0.0 : settings.maxGapFraction, 0.0, 1.0);
  const auto maxGap = static_cast<std::int32_t>(std::lround(fraction * source.width()));
  const std::vector<PicturePoint> trace = FollowStroke(source, start, share, maxGap);
  if (trace.size() < 2) return {};
  std::vector<PicturePoint> points = ResampleAlong(trace, settings.step);
  if (points.size() < 2) return {};
  return points;
}

}  // namespace zelm

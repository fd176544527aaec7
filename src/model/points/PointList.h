#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace zelm {

/// A position in picture pixels.
struct PicturePoint {
  double x = 0.0, y = 0.0;
  friend bool operator==(const PicturePoint&, const PicturePoint&) = default;
};

/// The point table holds at most 11 points while the limit is on.
constexpr int kPointTableSize = 11;

/// The points of a curve in picking order, as a table that is never shorter than the 11 entries
/// of the limited list: entries past the points in use read as (0.0, 0.0), and writing one past
/// the end grows the table to hold it, so a curve without the limit takes any number of points.
class PointList {
 public:
  PointList() : m_points(kPointTableSize) {}

  PicturePoint& operator[](std::size_t index) {
    if (index >= m_points.size()) m_points.resize(index + 1);
    return m_points[index];
  }
  const PicturePoint& operator[](std::size_t index) const {
    static const PicturePoint kUnused{};
    return index < m_points.size() ? m_points[index] : kUnused;
  }
  /// The entries held: at least 11.
  std::size_t size() const { return m_points.size(); }
  /// Back to the 11 entries of a fresh table, each set to the point.
  void fill(PicturePoint point) { m_points.assign(kPointTableSize, point); }
  auto begin() { return m_points.begin(); }
  auto end() { return m_points.end(); }
  auto begin() const { return m_points.begin(); }
  auto end() const { return m_points.end(); }

 private:
  std::vector<PicturePoint> m_points;
};

}  // namespace zelm

#pragma once

#include <string>
#include <vector>

#include "runtime/NumberText.h"

namespace zelm {

struct DigitizerState;
struct PicturePoint;

/// The listed points as lines of text plus a selected index (-1 when nothing is selected). The
/// window's list box implements it; MemoryCoordinateList is the plain one.
class CoordinateList {
 public:
  virtual ~CoordinateList() = default;

  /// Removes every line; the selection becomes -1.
  virtual void Clear() = 0;
  virtual void Append(const std::string& line) = 0;
  virtual int Count() const = 0;
  virtual std::vector<std::string> Lines() const = 0;
  /// The line at the index (0 <= index < Count()).
  virtual std::string Line(int index) const { return Lines()[static_cast<std::size_t>(index)]; }
  virtual int SelectedIndex() const = 0;
  virtual void SetSelectedIndex(int index) = 0;
};

class MemoryCoordinateList final : public CoordinateList {
 public:
  void Clear() override {
    m_lines.clear();
    m_selected = -1;
  }
  void Append(const std::string& line) override { m_lines.push_back(line); }
  int Count() const override { return static_cast<int>(m_lines.size()); }
  std::vector<std::string> Lines() const override { return m_lines; }
  std::string Line(int index) const override { return m_lines[static_cast<std::size_t>(index)]; }
  int SelectedIndex() const override { return m_selected; }
  void SetSelectedIndex(int index) override { m_selected = index; }

 private:
  std::vector<std::string> m_lines;
  int m_selected = -1;
};

/// A point in axis units, measured from the axes' crossing (Ya.x1, Xa.y1); v grows upwards.
struct AxisUnits {
  double u, v;
};

/// u = ((x - Ya.x1) x XDiv) / XPix, v = ((Xa.y1 - y) x YDiv) / YPix: a point XPix pixels right
/// of the origin is XDiv units along. The one conversion for every reading of a point (the list,
/// the saved file, the readouts and exports). A product XDiv x XPix (or YDiv x YPix) of 0 throws
/// zelm::Error("Floating point division by zero"), or "Invalid floating point operation" when
/// the distance is 0 as well.
AxisUnits ConvertPoint(const DigitizerState& state, PicturePoint point);

/// One coordinate as the list shows it: the general 15-digit format, or the pattern "0.##"
/// when rounded, with the current decimal separator (see runtime/NumberText.h).
std::string FormatCoordinate(double value, bool rounded);

/// Rebuilds the list from the point walk, one line "P<i>=( <u> ; <v> )" per point, and selects
/// the last line (-1 when there is none). When a point cannot be converted the error is thrown
/// and the list is left empty with nothing selected.
void ListPoints(const DigitizerState& state, CoordinateList& list, bool rounded);

/// The list's line for the point at the index: "P<i>=( <u> ; <v> )". Throws as ConvertPoint.
std::string PointLine(const DigitizerState& state, int index, PicturePoint point, bool rounded);

/// ListPoints for a click adding the point at index PointCount: when the list already holds the
/// earlier points' lines as they list now (the same count, the first and the last alike), only
/// the new line is made, appended and selected; otherwise the whole list is rebuilt.
void ListAddedPoint(const DigitizerState& state, CoordinateList& list, bool rounded);

/// Writes the lines, each followed by CR LF, as the bytes they hold (no byte-order mark). The
/// text goes to a new file in the target's folder, which replaces the target only once it is
/// complete and closed; on any error the old file is untouched and the new one removed.
/// Throws zelm::Error("Cannot create file <fileName>") or zelm::Error("Stream write error").
void WriteCoordinateFile(const CoordinateList& list, const std::string& fileName);

}  // namespace zelm

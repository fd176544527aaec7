/*
 * Turns the digitizer's points into export text: tab-separated clipboard lines, CSV records, and
 * the CSV file of one curve or several. Points are read through ConvertPoint, either via
 * ListedPoints for the current curve or curve by curve in WorkCsv. CsvField and AppendRecord quote
 * and join the fields with FieldSeparator() and end each record with CR LF. WriteCoordinateCsv
 * builds the whole text before it hands it to ReplaceFile.
 */
#include "model/CoordinateExport.h"

#include <string_view>

#include "model/DigitizerState.h"
#include "runtime/Error.h"
#include "runtime/FileReplace.h"
#include "runtime/NumberText.h"

namespace zelm {

namespace {

// This is the record terminator for the CSV formats; the clipboard's plain text in PointsAsText
// ends its lines with a bare LF instead.
constexpr std::string_view kRecordEnd = "\r\n";

// For example, ColumnName("x", "mm") gives "x (mm)", and an empty unit gives just "x".
std::string ColumnName(const char* axis, const std::string& unit) {
  return unit.empty() ? std::string(axis) : std::string(axis) + " (" + unit + ")";
}

void AppendRecord(std::string& out, const std::string& first, const std::string& second,
                  char separator) {
  out += CsvField(first, separator);
  out += separator;
  out += CsvField(second, separator);
  out += kRecordEnd;
}

}  // namespace

std::vector<AxisUnits> ListedPoints(const DigitizerState& state) {
  std::vector<AxisUnits> points;
  // Any zelm::Error raised during the walk discards the points gathered so far, so the caller gets
  // every point or none.
  try {
    WalkPoints(state,
               [&](int, PicturePoint point) { points.push_back(ConvertPoint(state, point)); });
  } catch (const Error&) {
    points.clear();
  }
  return points;
}

bool HasPointsToSave(const DigitizerState& state) {
  // Other curves are checked through CurvePoints. The current curve is judged below by
  // ListedPoints, so if one of its points fails to convert, it counts as having nothing to save.
  for (int curve = 0; curve < static_cast<int>(state.Curves.size()); ++curve) {
    if (curve != state.CurrentCurve && !CurvePoints(state, curve).empty()) return true;
  }
  return !ListedPoints(state).empty();
}

char FieldSeparator() {
  return DecimalSeparator() == ',' ? ';' : ',';
}

std::string CsvField(const std::string& text, char separator) {
  // Quoting happens only when needed. With separator ',', the text a"b becomes "a""b" with the
  // quote doubled and the whole field wrapped, while 1.5 is returned unchanged.
  if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string PointsAsText(const std::vector<AxisUnits>& points, bool rounded) {
  std::string out;
  for (const AxisUnits& point : points) {
    out += FormatCoordinate(point.u, rounded);
    out += '\t';
    out += FormatCoordinate(point.v, rounded);
    out += '\n';
  }
  return out;
}

std::string PointsAsCsvRecords(const std::vector<AxisUnits>& points, bool rounded) {
  const char separator = FieldSeparator();
  std::string out;
  for (const AxisUnits& point : points)
    AppendRecord(out, FormatCoordinate(point.u, rounded), FormatCoordinate(point.v, rounded),
                 separator);
  return out;
}

std::string CoordinateCsv(const std::vector<AxisUnits>& points, const std::string& xUnit,
                          const std::string& yUnit) {
  const char separator = FieldSeparator();
  std::string out;
  AppendRecord(out, ColumnName("x", xUnit), ColumnName("y", yUnit), separator);
  // File records always use the general format (rounded false), whatever the list's round switch
  // is.
  return out + PointsAsCsvRecords(points, false);
}

std::string CurvesCsv(const std::vector<CurveUnits>& curves, const std::string& xUnit,
                      const std::string& yUnit) {
  const char separator = FieldSeparator();
  // The extra "curve" column comes first in the header, ahead of the two column names that
  // AppendRecord adds.
  std::string out = CsvField("curve", separator);
  out += separator;
  AppendRecord(out, ColumnName("x", xUnit), ColumnName("y", yUnit), separator);
  for (const CurveUnits& curve : curves) {
    const std::string name = CsvField(curve.name, separator);
    for (const AxisUnits& point : curve.points) {
      out += name;
      out += separator;
      AppendRecord(out, FormatCoordinate(point.u, false), FormatCoordinate(point.v, false),
                   separator);
    }
  }
  return out;
}

std::string WorkCsv(const DigitizerState& state) {
  if (state.Curves.size() <= 1) return CoordinateCsv(ListedPoints(state), state.XUnit, state.YUnit);
  std::vector<CurveUnits> curves;
  for (int curve = 0; curve < static_cast<int>(state.Curves.size()); ++curve) {
    CurveUnits units{state.Curves[static_cast<std::size_t>(curve)].Name, {}};
    // These points are converted directly rather than through ListedPoints, so a conversion error
    // here propagates out of WorkCsv.
    for (const PicturePoint point : CurvePoints(state, curve))
      units.points.push_back(ConvertPoint(state, point));
    curves.push_back(std::move(units));
  }
  return CurvesCsv(curves, state.XUnit, state.YUnit);
}

bool IsCsvFileName(const std::string& fileName) {
  constexpr std::string_view kCsv = ".csv";
  // A name shorter than ".csv" cannot match. The loop lowercases ASCII letters only, so "DATA.CSV"
  // matches and "data.csv.bak" does not.
  if (fileName.size() < kCsv.size()) return false;
  const std::string_view end = std::string_view(fileName).substr(fileName.size() - kCsv.size());
  for (std::size_t i = 0; i < kCsv.size(); ++i) {
    const char c = end[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kCsv[i]) return false;
  }
  return true;
}

void WriteCoordinateCsv(const DigitizerState& state, const std::string& fileName) {
  // Every record is made before the file is touched: a point that cannot be converted leaves
  // the old file as it was.
  const std::string bytes = WorkCsv(state);
  ReplaceFile(fileName, std::string_view(bytes));
}

}  // namespace zelm

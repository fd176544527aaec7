#pragma once

#include <string>
#include <vector>

#include "model/CoordinateList.h"

namespace zelm {

struct DigitizerState;

/// The points the list shows, in axis units and picking order: every point of the point walk
/// through ConvertPoint, or none when a point cannot be converted (which leaves the list empty).
std::vector<AxisUnits> ListedPoints(const DigitizerState& state);

/// Whether the work has a point to save: the current curve lists one, or another curve has one.
bool HasPointsToSave(const DigitizerState& state);

/// The field separator of the table formats: a semicolon when the decimal separator is a comma
/// (what spreadsheets in those locales expect), a comma otherwise.
char FieldSeparator();

/// One field as RFC 4180 writes it: in double quotes, with every quote doubled, when it holds
/// the separator, a quote, a carriage return or a line feed; otherwise as it is.
std::string CsvField(const std::string& text, char separator);

/// The clipboard's plain text: one line "<u>\t<v>\n" per point, each value as the list shows it
/// (FormatCoordinate with the round switch and the decimal separator). A spreadsheet pastes it
/// into two columns.
std::string PointsAsText(const std::vector<AxisUnits>& points, bool rounded);

/// The clipboard's text/csv: the same values as PointsAsText as RFC 4180 records without a
/// header, fields separated by FieldSeparator(), each record ended by CR LF.
std::string PointsAsCsvRecords(const std::vector<AxisUnits>& points, bool rounded);

/// The CSV file's bytes: a header record naming the columns "x (<XUnit>)" and "y (<YUnit>)"
/// ("x" and "y" alone when a unit is empty), then one record per point in the general
/// 15-digit format whatever the round switch, as RFC 4180 records ended by CR LF and separated
/// by FieldSeparator(). The unit texts are UTF-8 and written as they are, with no byte-order
/// mark.
std::string CoordinateCsv(const std::vector<AxisUnits>& points, const std::string& xUnit,
                          const std::string& yUnit);

/// One curve's points for the CSV file of several curves.
struct CurveUnits {
  std::string name;
  std::vector<AxisUnits> points;
};

/// The CSV file's bytes for several curves, one table in long form: a header record "curve",
/// then the columns CoordinateCsv names, then one record per point with the curve's name,
/// curves in their order and points in list order, written as CoordinateCsv writes.
std::string CurvesCsv(const std::vector<CurveUnits>& curves, const std::string& xUnit,
                      const std::string& yUnit);

/// True for a file name that ends in ".csv", in any case: SAVE writes such a file as CSV.
bool IsCsvFileName(const std::string& fileName);

/// The CSV file of the work: with one curve CoordinateCsv of the listed points, with more
/// CurvesCsv of every curve's points, with the state's units. A point that cannot be converted
/// throws as ConvertPoint does.
std::string WorkCsv(const DigitizerState& state);

/// Writes WorkCsv, replacing the file as WriteCoordinateFile does and with the same errors:
/// zelm::Error("Cannot create file <fileName>") or zelm::Error("Stream write error").
void WriteCoordinateCsv(const DigitizerState& state, const std::string& fileName);

}  // namespace zelm

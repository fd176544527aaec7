#pragma once

#include <sstream>
#include <string>

#include "model/DigitizerState.h"
#include "model/points/Curves.h"

namespace zelm {

/// Everything a document holds as one text, so that two documents compare with a readable
/// difference: the picture's source, the axes, the scale rows, the colours, the switches and
/// every curve with its points.
inline std::string DocumentText(const Document& d) {
  std::ostringstream out;
  out.precision(17);
  out << "picture " << d.PictureFileName << (d.PicturePasted ? " pasted" : "") << "\naxes";
  for (const auto& row : d.AxisTable)
    out << ' ' << row[0] << ' ' << row[1];
  out << (d.XAxisDrawn ? " X" : "") << (d.YAxisDrawn ? " Y" : "") << "\nscale " << d.XDiv << ' '
      << d.XPix << ' ' << d.YDiv << ' ' << d.YPix << " [" << d.XUnit << "] [" << d.YUnit << "]";
  for (const std::string& field : d.ScaleFields)
    out << " <" << field << '>';
  out << "\npen " << d.PenColor << " font " << d.FontColor << (d.Stretch ? " stretch" : "")
      << (d.Round ? " round" : "") << '\n';
  for (int curve = 0; curve < static_cast<int>(d.Curves.size()); ++curve) {
    const Curve& c = d.Curves[static_cast<std::size_t>(curve)];
    out << (curve == d.CurrentCurve ? "* " : "  ") << c.Name << " colour " << c.PenColor
        << (c.Limited ? " limited" : "") << ':';
    for (const PicturePoint point : CurvePoints(d, curve))
      out << " (" << point.x << ", " << point.y << ')';
    out << '\n';
  }
  out << "marks" << (d.Marks.XLogarithmic ? " log X" : "")
      << (d.Marks.YLogarithmic ? " log Y" : "");
  for (const AxisMark& mark : d.Marks.Marks)
    out << " [" << static_cast<int>(mark.Kind) << ' ' << mark.At.x << ' ' << mark.At.y << ' '
        << mark.X << ' ' << mark.Y << ']';
  out << (d.Solved.XFromMarks() ? " X from marks" : "")
      << (d.Solved.YFromMarks() ? " Y from marks" : "") << '\n';
  // Past the current curve's points the table holds only cleared entries.
  for (std::size_t i = static_cast<std::size_t>(std::max(d.PointCount, 0)); i < d.PointTable.size();
       ++i) {
    if (d.PointTable[i] != PicturePoint{}) out << "stale entry " << i << '\n';
  }
  return out.str();
}

}  // namespace zelm

#pragma once

#include <string>
#include <vector>

namespace zelm {

// The commands that read a project file without the window. Each writes its messages to
// standard error as "zelm: <reason>" and returns the program's exit status: 0 when done, 1 when
// something could not be done.

/// Writes the project's CSV file as SAVE writes a name ending in ".csv": to the file, replacing
/// it, or to standard output when the name is empty. Needs no display and starts no part of
/// Qt's GUI.
int ExportCsvCommand(const std::string& projectFile, const std::string& output);

/// Writes the current curve's text file as SAVE writes it, lines ended by CR LF: to the file,
/// replacing it, or to standard output when the name is empty. Needs no display either.
int ExportTextCommand(const std::string& projectFile, const std::string& output);

/// Runs every search the project recorded again on each picture, which must have the project
/// picture's size, and writes the points found with the project's calibration to
/// <folder>/<picture's name without its extension>.csv as SAVE writes a CSV file of several
/// curves. A picture that cannot be read or has another size is refused and the others are done;
/// a search that finds nothing is reported and its curve left without points. Draws pictures
/// without a display: Qt's "offscreen" platform unless QT_QPA_PLATFORM names another.
int ApplyCommand(const std::string& projectFile, const std::vector<std::string>& pictures,
                 const std::string& folder);

}  // namespace zelm

#pragma once

#include <string>
#include <vector>

namespace zelm {

/// What the command line asks for.
struct CommandLine {
  enum class Action { Run, Help, Version, ExportCsv, ExportText, Apply, Error };
  Action action = Action::Run;
  std::string fileName;  ///< the picture to open at start; empty for none
  /// For the exports and Apply, the project file.
  std::string project;
  /// For the exports, the file written (empty for standard output); for Apply, the folder the
  /// CSV files go to.
  std::string output;
  /// For Apply, the pictures the project's extractions run on, in order.
  std::vector<std::string> pictures;
  std::string error;  ///< for Action::Error, the sentence to print
};

/// Reads `zelm [FILE]`, `zelm --help`, `zelm --version` (also -h and -v), `zelm --export-csv
/// PROJECT [OUT]`, `zelm --export-text PROJECT [OUT]` and `zelm --apply PROJECT PICTURE... --out
/// DIR`. The files follow in order wherever the options are; "--" ends the options, so that a
/// file whose name starts with "-" can be given. --help and --version win over everything else.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

/// The text of --help: one screen.
std::string CommandLineHelp();
/// The program's version, as --version and the application report it.
inline constexpr char kVersion[] = "1.0";

/// The line of --version.
std::string VersionLine();

}  // namespace zelm

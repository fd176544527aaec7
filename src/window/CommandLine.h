#pragma once

#include <string>
#include <vector>

namespace zelm {

/// What the command line asks for.
struct CommandLine {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  std::string fileName;  ///< the picture to open at start; empty for none
  std::string error;     ///< for Action::Error, the sentence to print
};

/// Reads `zelm [FILE]`, `zelm --help` and `zelm --version` (also -h and -v; "--" ends the
/// options, so that a file whose name starts with "-" can be given).
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

/// The text of --help: one screen.
std::string CommandLineHelp();
/// The program's version, as --version and the application report it.
inline constexpr char kVersion[] = "1.0";

/// The line of --version.
std::string VersionLine();

}  // namespace zelm

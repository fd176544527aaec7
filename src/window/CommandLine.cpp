/*
 * Turns the program's arguments into a CommandLine. ParseCommandLine reads the arguments once,
 * from left to right. It collects plain arguments as files, notes the command option and --out,
 * returns at once for help, version or an unknown option, and otherwise keeps only the first
 * fault. Placed then checks the collected files against the chosen action. CommandLineHelp builds
 * the usage text, with the picture kinds wrapped to fit.
 */
#include "window/CommandLine.h"

#include <optional>
#include <utility>

#include "picture/PictureKinds.h"

namespace zelm {

namespace {

using Action = CommandLine::Action;

// Every field except the action keeps its default.
CommandLine Only(Action action) {
  CommandLine line;
  line.action = action;
  return line;
}

CommandLine Refused(const std::string& sentence) {
  CommandLine line = Only(Action::Error);
  line.error = sentence;
  return line;
}

// One table serves both lookups, so a command added here is both recognised and named in the error
// sentences.
constexpr std::pair<const char*, Action> kCommands[] = {
    {"--export-csv", Action::ExportCsv},
    {"--export-text", Action::ExportText},
    {"--apply", Action::Apply},
};

/// The command an option asks for; nothing for another option.
std::optional<Action> CommandOf(const std::string& option) {
  for (const auto& [name, action] : kCommands)
    if (option == name) return action;
  return std::nullopt;
}

/// The option of a command, as the user types it.
std::string OptionOf(Action action) {
  for (const auto& [name, command] : kCommands)
    if (command == action) return name;
  // Empty for an action that is not in the table, such as Run.
  return {};
}

/// Gives the files read in order their places in the line: the picture to open, or the
/// command's project, output and pictures.
CommandLine Placed(Action action, const std::vector<std::string>& files, bool outGiven,
                   const std::string& out) {
  CommandLine line = Only(action);
  const std::string option = OptionOf(action);
  // --out with anything other than --apply is refused before any file count is checked.
  if (outGiven && action != Action::Apply) return Refused("--out goes with --apply");
  switch (action) {
    case Action::Run:
      if (files.size() > 1) return Refused("give one picture file at most");
      if (!files.empty()) line.fileName = files.front();
      return line;
    case Action::ExportCsv:
    case Action::ExportText:
      if (files.empty()) return Refused(option + " needs a project file");
      // "--export-csv p out extra" is refused. "--export-csv p" leaves the output empty.
      if (files.size() > 2)
        return Refused(option + " takes a project file and one output file at most");
      line.project = files[0];
      if (files.size() == 2) line.output = files[1];
      return line;
    case Action::Apply:
      // "--apply p a.png b.png --out d" gives project p, pictures a.png and b.png, and output d.
      if (files.size() < 2) return Refused("--apply needs a project file and a picture file");
      if (!outGiven) return Refused("--apply needs --out and the folder to write to");
      line.project = files[0];
      line.pictures.assign(files.begin() + 1, files.end());
      line.output = out;
      return line;
    default:
      return line;
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  Action action = Action::Run;
  std::vector<std::string> files;
  bool outGiven = false;
  std::string out;
  // The first fault found; --help and --version later in the line still answer.
  std::string refused;
  // Only the first sentence is kept, so the reply names the earliest fault in the line.
  const auto refuse = [&refused](const std::string& sentence) {
    if (refused.empty()) refused = sentence;
  };
  bool options = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // After "--" every argument is a file, including a second "--" and anything that starts with a
    // dash.
    if (options && argument == "--") {
      options = false;
    } else if (!options || argument.size() < 2 || argument[0] != '-') {
      files.push_back(argument);
    } else if (argument == "--help" || argument == "-h") {
      // This returns at once, ignoring earlier faults. An unknown option earlier in the line has
      // already returned, though, so "--bad --help" is refused.
      return Only(Action::Help);
    } else if (argument == "--version" || argument == "-v") {
      return Only(Action::Version);
    } else if (const std::optional<Action> asked = CommandOf(argument)) {
      // A second command is refused, but it still replaces the first; the line is refused in the
      // end either way.
      if (action != Action::Run)
        refuse("give one of --export-csv, --export-text and --apply at most");
      action = *asked;
    } else if (argument == "--out") {
      // With --out last there is no folder, so only the fault is recorded.
      if (i + 1 == arguments.size()) {
        refuse("--out needs the folder to write to");
        continue;
      }
      if (outGiven) refuse("--out is given twice");
      outGiven = true;
      // The next argument is taken as the folder whatever it looks like, so "--out --help" writes
      // to a folder named "--help".
      out = arguments[++i];
    } else {
      // This returns at once, so options and --help after it are not read.
      return Refused("unknown option " + argument);
    }
  }
  if (!refused.empty()) return Refused(refused);
  return Placed(action, files, outGiven, out);
}

std::string CommandLineHelp() {
  std::string kinds;
  for (const PictureKind& kind : PictureKinds()) {
    // A kind's extensions are separated by spaces and are shown joined by '/', with the kinds
    // themselves separated by ", ".
    std::string extensions(kind.extensions);
    for (char& c : extensions)
      if (c == ' ') c = '/';
    kinds += (kinds.empty() ? "" : ", ") + extensions;
  }
  // The list of kinds is wrapped to the screen.
  std::string wrapped = "  ";
  std::size_t column = 2;
  std::size_t start = 0;
  while (start < kinds.size()) {
    std::size_t end = kinds.find(' ', start);
    if (end == std::string::npos) end = kinds.size();
    const std::string word = kinds.substr(start, end - start);
    // The words are the comma-ended groups between spaces, and column counts the two-space indent.
    // A 9-character word at column 70 gives 70 + 9 + 1 = 80, which is over 78, so it starts a new
    // line.
    if (column + word.size() + 1 > 78) {
      wrapped += "\n  ";
      column = 2;
    } else if (column > 2) {
      wrapped += ' ';
      ++column;
    }
    wrapped += word;
    column += word.size();
    start = end + 1;
  }
  return "Usage: zelm [FILE]\n"
         "  or:  zelm --export-csv PROJECT [OUT]\n"
         "  or:  zelm --export-text PROJECT [OUT]\n"
         "  or:  zelm --apply PROJECT PICTURE... --out DIR\n"
         "Read the numbers off a picture of a chart: mark its axes with the right mouse button,\n"
         "pick points with the left one, and save their coordinates and the annotated picture.\n"
         "\n"
         "  FILE           open this picture at start, as LOAD would\n"
         "  -h, --help     show this help and exit\n"
         "  -v, --version  show the version and exit\n"
         "\n"
         "Without the window (no display needed), for a project file saved by Zelm:\n"
         "  --export-csv PROJECT [OUT]   write the project's CSV file, as SAVE writes a .csv\n"
         "                               name, to OUT or to standard output\n"
         "  --export-text PROJECT [OUT]  write the current curve's text file, as SAVE writes it\n"
         "  --apply PROJECT PICTURE... --out DIR\n"
         "                               find the project's extracted curves and markers again\n"
         "                               on each picture of its size, with its calibration, and\n"
         "                               write DIR/<picture's name>.csv for each\n"
         "Exit status: 0 when done, 1 when something could not be done, 2 for a wrong line.\n"
         "\n"
         "Pictures it opens, by their extension:\n" +
         wrapped +
         "\n"
         "A picture can also be pasted (Ctrl+V) or dropped on the window.\n";
}

std::string VersionLine() {
  return std::string("Zelm ") + kVersion + "\n";
}

}  // namespace zelm

#include "window/CommandLine.h"

#include "picture/PictureKinds.h"

namespace zelm {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      return {CommandLine::Action::Help, {}, {}};
    } else if (options && (argument == "--version" || argument == "-v")) {
      return {CommandLine::Action::Version, {}, {}};
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      return {CommandLine::Action::Error, {}, "unknown option " + argument};
    } else if (!line.fileName.empty()) {
      return {CommandLine::Action::Error, {}, "give one picture file at most"};
    } else {
      line.fileName = argument;
    }
  }
  return line;
}

std::string CommandLineHelp() {
  std::string kinds;
  for (const PictureKind& kind : PictureKinds()) {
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
         "Read the numbers off a picture of a chart: mark its axes with the right mouse button,\n"
         "pick points with the left one, and save their coordinates and the annotated picture.\n"
         "\n"
         "  FILE           open this picture at start, as LOAD would\n"
         "  -h, --help     show this help and exit\n"
         "  -v, --version  show the version and exit\n"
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

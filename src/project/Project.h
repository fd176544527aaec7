#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/DigitizerState.h"

namespace zelm {

/// The picture a project holds: the bytes of the file it was loaded from, unchanged (a pasted
/// picture as a PNG file of its pixels), read again by the kind of its extension.
struct ProjectPicture {
  /// The name the picture was loaded under, without its folder ("chart.png"); for a pasted
  /// picture "pasted.png".
  std::string FileName;
  std::vector<std::uint8_t> Bytes;
  /// The picture's size in pixels as it was shown: what reading the bytes again must give, and
  /// what a picture the calibration is applied to must have.
  int Width = 0;
  int Height = 0;
  /// Whether it was pasted: it had no file of its own.
  bool Pasted = false;
  /// For a page of a document of pages (a PDF file): the page, from 1, and the resolution it was
  /// drawn at; 0 for any other picture.
  int Page = 0;
  double DotsPerInch = 0.0;
  friend bool operator==(const ProjectPicture&, const ProjectPicture&) = default;
};

/// The whole work as a project file keeps it: the document (every position in picture pixels,
/// the scale rows with their fields' texts as applied, the marks, the curves with how each was
/// found), the choices of the window that belong to it, and the picture.
struct Project {
  /// The document; its PictureFileName and PicturePasted are not stored (the picture's are),
  /// and Solved is solved again on reading.
  Document Work;
  /// "Unlimited points".
  bool UnlimitedPoints = false;
  /// The view's zoom when it is not stretched: 1 is actual size.
  double Zoom = 1.0;
  ProjectPicture Picture;
};

/// The version of the project file this program writes; it reads this one and every older one.
inline constexpr int kProjectSchemaVersion = 1;

/// How large a project's parts may be, so that a hostile file is refused before memory is taken
/// for it.
struct ProjectLimits {
  /// The picture's bytes, uncompressed.
  std::uint64_t PictureBytes = std::uint64_t{4} << 30;
  /// project.json's bytes.
  std::uint64_t JsonBytes = std::uint64_t{512} << 20;
  /// All points of all curves together, and the curves and marks.
  std::uint64_t Points = std::uint64_t{50'000'000};
  std::uint64_t Curves = 10'000;
  std::uint64_t Marks = 100'000;
};

/// project.json's text: UTF-8, every number as the exact double in shortest round-trip form
/// whatever the locale.
std::string ProjectJson(const Project& project);

/// Reads project.json's text into the project, leaving its Picture's Bytes untouched. Throws
/// zelm::Error with the reason, a phrase that follows "cannot be opened: " ("it was written by a
/// newer Zelm (project version 3)", "its project.json is not valid JSON", ...), and leaves the
/// project as it was.
void ReadProjectJson(std::string_view json, Project& project, const ProjectLimits& limits = {});

/// The project file's bytes: a ZIP archive holding project.json, compressed, and the picture's
/// bytes stored as they are under picture/<its file name>.
std::vector<std::uint8_t> ProjectFileBytes(const Project& project);

/// Reads a project file's bytes. Without the picture, its bytes are left empty and not read
/// (what the command line's exports need). Throws zelm::Error with the reason, as
/// ReadProjectJson does, for anything a project file cannot be: not a ZIP archive, truncated,
/// an entry larger than the limits or whose compressed data would grow past them, a name with
/// "..", a leading "/" or a backslash, no project.json or no picture, ...
Project ReadProjectBytes(std::span<const std::uint8_t> bytes, bool withPicture = true,
                         const ProjectLimits& limits = {});

/// Writes the project file through ReplaceFile, with its errors ("Cannot create file %s",
/// "Stream write error").
void SaveProject(const std::string& fileName, const Project& project);

/// Reads the project file; throws zelm::Error("Cannot open file %s") when it cannot be read, and
/// the reasons of ReadProjectBytes.
Project OpenProject(const std::string& fileName, bool withPicture = true,
                    const ProjectLimits& limits = {});

/// What to say when opening the project file failed for the reason given: "Cannot open file
/// %s" as it stands, for a file that cannot be read at all, any other reason as "The project %s
/// cannot be opened: %s".
std::string ProjectOpeningMessage(const std::string& fileName, const std::string& reason);

/// True for a file name that ends in ".zelm", in any case.
bool IsProjectFileName(const std::string& fileName);

}  // namespace zelm

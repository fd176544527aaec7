#pragma once

#include <string>

#include "model/CoordinateList.h"
#include "model/DigitizerState.h"
#include "model/DrawingSurface.h"

namespace zelm {

/// The window's picture as the annotation drawing sees it.
class AnnotatedPicture {
 public:
  virtual ~AnnotatedPicture() = default;

  /// Replaces the picture (and with it the drawing surface) by the file's; throws the loader's
  /// zelm::Error and keeps the old picture when the file cannot be loaded.
  virtual void LoadFromFile(const std::string& fileName) = 0;
  /// The picture's drawing surface. Throws zelm::Error("Can only modify an image if it contains
  /// a bitmap") for an icon or a metafile.
  virtual DrawingSurface& Canvas() = 0;
};

/// The four things of the window that the annotation drawing reads.
class AnnotationSources {
 public:
  virtual ~AnnotationSources() = default;

  virtual AnnotatedPicture& Picture() = 0;
  /// The file name held by the open dialog: the picture last chosen with LOAD.
  virtual std::string OpenFileName() const = 0;
  /// The colour of the font dialog's font.
  virtual Color FontColor() const = 0;
  /// The current texts of the unit-count fields EXDiv and EYDiv.
  virtual std::string XDivText() const = 0;
  virtual std::string YDivText() const = 0;
};

}  // namespace zelm

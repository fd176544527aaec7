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

/// The pen width from the scales: RoundHalfEven(ScaleX + ScaleY / 2) x 2 pixels.
int PenWidthFor(const DigitizerState& state);
/// The font size from the scales: RoundHalfEven(ScaleX + ScaleY / 2) x 10 points.
int FontSizeFor(const DigitizerState& state);

/// Reloads the clean picture from the file last opened and sets up its fresh surface: position
/// (0, 0), clear brush, copy mode, the pen colour and width, the font colour.
void PrepareCanvas(const DigitizerState& state, AnnotationSources& sources);

/// Draws both axes with arrow heads and unit labels, and one scale tick per axis labelled with
/// the current text of its unit-count field, except for an axis that takes its values from
/// marks. An axis not set yet is drawn at (0, 0).
void DrawAxes(const DigitizerState& state, AnnotationSources& sources);

/// A mark's label: "x=<value>", "y=<value>" or both, in the general format.
std::string MarkLabel(const AxisMark& mark);

/// Draws every mark as a small cross with its label, in the surface's pen and font.
void DrawMarks(const DigitizerState& state, AnnotationSources& sources);

/// Draws a small circle and a label "P<i>" for every point of the point walk, with whatever
/// pen and font the surface has. With several curves every curve's points are drawn, each in
/// its colour, the current curve's last.
void DrawPoints(const DigitizerState& state, AnnotationSources& sources);

/// While a click adds a point: draws that point alone, as DrawPoints would draw it last. Over a
/// picture that shows the earlier points already it leaves what DrawPoints would leave, since
/// every shape and label is drawn opaque.
void DrawAddedPoint(const DigitizerState& state, AnnotationSources& sources);

/// The full redraw: PrepareCanvas, DrawAxes, DrawMarks, ListPoints, DrawPoints, in this order.
void Redraw(const DigitizerState& state, AnnotationSources& sources, CoordinateList& list,
            bool rounded);

}  // namespace zelm

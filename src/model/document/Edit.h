#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/DigitizerState.h"

namespace zelm {

/// The axes as one part of the document.
struct AxesPart {
  std::array<double, 8> Table{};
  bool XAxisDrawn = false;
  bool YAxisDrawn = false;
  friend bool operator==(const AxesPart&, const AxesPart&) = default;
};

/// The scale rows as applied, with the fields' texts.
struct ScalesPart {
  double XDiv = 0.0, YDiv = 0.0, XPix = 0.0, YPix = 0.0;
  std::string XUnit, YUnit;
  ScaleFieldTexts Fields;
  friend bool operator==(const ScalesPart&, const ScalesPart&) = default;
};

/// The colours and the two switches.
struct LooksPart {
  Color PenColor = 0;
  Color FontColor = 0;
  bool Stretch = false;
  bool Round = false;
  friend bool operator==(const LooksPart&, const LooksPart&) = default;
};

/// What the curves are apart from their points: names, colours, which holds the limited list,
/// how each was found and which is current.
struct CurveListPart {
  std::vector<std::string> Names;
  std::vector<Color> Colors;
  std::vector<bool> Limited;
  std::vector<std::optional<CurveSearch>> FoundBy;
  int CurrentCurve = 0;
  friend bool operator==(const CurveListPart&, const CurveListPart&) = default;
};

/// Every curve with its points: what a change of more than one point keeps.
struct AllCurvesPart {
  std::vector<Curve> Curves;
  int CurrentCurve = 0;
};

/// One point of one curve, added at its index (or, read backwards, taken away).
struct PointAdded {
  int Curve = 0;
  int Index = 0;
  PicturePoint Point;
};
/// One point of one curve taken away from its index.
struct PointRemoved {
  int Curve = 0;
  int Index = 0;
  PicturePoint Point;
};

/// A part's value before and after the edit.
template <typename Part>
struct Changed {
  Part Before, After;
};

/// One of the ways an edit changes the document. The large parts are held apart, so that an
/// edit of a point stays small however many there are.
using EditStep = std::variant<PointAdded, PointRemoved, std::shared_ptr<const Changed<AxesPart>>,
                              std::shared_ptr<const Changed<ScalesPart>>, Changed<LooksPart>,
                              std::shared_ptr<const Changed<CurveListPart>>,
                              std::shared_ptr<const Changed<AllCurvesPart>>,
                              std::shared_ptr<const Changed<AxisMarks>>>;

/// What the window has to bring up to date after an edit was undone or redone.
/// The list, the picture and the menus always are; these only when an edit changed them.
enum class EditTouches : std::uint8_t {
  Fields = 1,    ///< the scale fields
  Switches = 2,  ///< the check boxes, and with Stretch the view's size
};

/// One user action on the document, as the difference it made: small named steps, like an undo
/// command, never a copy of the document or of the picture.
struct Edit {
  std::string Name;  ///< what the undo item says: "point P12", "X axis"
  std::vector<EditStep> Steps;
  /// Whether the action drew on the picture: a picture no edit has drawn on is the clean one.
  bool Drew = false;

  bool empty() const { return Steps.empty(); }
  /// The EditTouches bits of the steps.
  unsigned Touches() const;
};

/// The edit that turns `before` into `after`, named by what changed unless a name is given.
/// Empty when nothing of the document changed (a message box, a refused gesture).
Edit EditBetween(const Document& before, const Document& after, const std::string& name = {});

enum class EditDirection { Undo, Redo };

/// Applies the edit to the document backwards (undo) or forwards (redo), and solves the marks
/// again for what it changed.
void ApplyEdit(Document& document, const Edit& edit, EditDirection direction);

}  // namespace zelm

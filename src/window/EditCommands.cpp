// The edits of the work with their undo and redo, the curves and the point limit's switch.
#include <algorithm>
#include <optional>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>

#include "model/CoordinateExport.h"
#include "model/points/Curves.h"
#include "runtime/Messages.h"
#include "window/CoordinateListBox.h"
#include "window/PictureView.h"
#include "window/QtConversions.h"
#include "window/UMain.h"

namespace zelm {

namespace {

// True when the edit's Touches mask has any bit of the part set.
bool touches(const Edit& edit, EditTouches part) {
  return (edit.Touches() & static_cast<unsigned>(part)) != 0;
}

// A name as a menu item shows it: an ampersand is no mnemonic.
QString menuText(const std::string& name) {
  // Each ampersand is doubled so that Qt shows it as written: a curve named "A&B" becomes "A&&B"
  // and appears in the menu as "A&B".
  return fromStd(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Gives the verb alone when the history has no name for the step. Otherwise it is the verb, a
// space and the escaped name: "&Undo" with "rename curve X" gives "&Undo rename curve X".
QString itemText(const char* verb, const std::string& name) {
  return name.empty() ? QString::fromLatin1(verb)
                      : QString::fromLatin1(verb) + QLatin1Char(' ') + menuText(name);
}

}  // namespace

// The history records the action's change to m_state under the name. The lambda tells it whether
// the action drew on the picture, by comparing the draw counter with its value before the action
// ran.
void TForm1::edit(const std::function<void()>& action, const std::string& name) {
  const int draws = m_drawCount;
  try {
    m_history.Change(
        m_state, action, [&] { return m_drawCount != draws; }, name);
  } catch (...) {
    // The menus are brought up to date even when the action throws, so they match whatever the
    // history holds; the exception then goes on to the caller.
    updateEditMenus();
    throw;
  }
  updateEditMenus();
}

void TForm1::UndoClick() {
  // A null result leaves the view as it is. Otherwise the cheap pick path is tried first, and
  // showEdited refreshes fields, switches and picture as a whole when it declines.
  if (const Edit* undone = m_history.Undo(m_state)) {
    if (!showUndonePick(*undone)) showEdited(*undone);
  }
  updateEditMenus();
}

bool TForm1::showUndonePick(const Edit& edit) {
  // Only a single-step point addition can be taken back without a redraw.
  if (edit.Steps.size() != 1 || m_pickPixels.empty()) return false;
  const auto* added = std::get_if<PointAdded>(&edit.Steps.front());
  const PickPixels& kept = m_pickPixels.back();
  // After the undo, PointCount equals the added index, so the point must have been the last one.
  // The newest pixel journal, the drawn count and the list's length must all agree on that same
  // point. Any mismatch returns false and the full refresh runs.
  if (added == nullptr || added->Curve != m_state.CurrentCurve ||
      added->Index != m_state.PointCount || kept.curve != added->Curve ||
      kept.index != added->Index || m_pointsDrawn != added->Index + 1 ||
      ListBox1->Count() != added->Index + 1)
    return false;
  // The pixels saved when the point was drawn are put back. The byte tally drops by the same
  // amount, so it stays the sum of the kept journals.
  m_picture.PutBack(kept.journal);
  m_pickPixelBytes -= kept.journal.size();
  m_pickPixels.pop_back();
  // RemoveLast also selects the line before, as a rebuilt list would.
  ListBox1->RemoveLast();
  m_pointsDrawn = added->Index;
  return true;
}

void TForm1::RedoClick() {
  if (const Edit* redone = m_history.Redo(m_state)) {
    if (!showRedonePick(*redone)) showEdited(*redone);
  }
  updateEditMenus();
}

bool TForm1::showRedonePick(const Edit& edit) {
  // Only a redone edit that drew can be replayed as a click.
  if (edit.Steps.size() != 1 || !edit.Drew) return false;
  const auto* added = std::get_if<PointAdded>(&edit.Steps.front());
  // The point must be the last of the current curve, with all points before it drawn. For example,
  // with five points drawn, redoing index 5 leaves PointCount at 6. The count is lowered to 5
  // while the point is listed and drawn, then raised back.
  if (added == nullptr || added->Curve != m_state.CurrentCurve ||
      added->Index != m_state.PointCount - 1 || m_pointsDrawn != added->Index)
    return false;
  // Listed and drawn at index PointCount, as while the click added it; a full redraw would draw
  // the same point last, over the same picture.
  --m_state.PointCount;
  m_state.PointBeingAdded = true;
  try {
    ListAddedPoint();
    DrawAddedPoint();
  } catch (...) {
    // The full redraw shows the document as it is, and reports what fails again.
    m_state.PointBeingAdded = false;
    ++m_state.PointCount;
    // No point counts as drawn, as showCleanPicture also sets before it draws; false then sends
    // the caller to showEdited.
    m_pointsDrawn = -1;
    return false;
  }
  m_state.PointBeingAdded = false;
  ++m_state.PointCount;
  return true;
}

void TForm1::showEdited(const Edit& edit) {
  // Only the parts the edit's Touches mask names are shown again.
  if (touches(edit, EditTouches::Fields)) showScaleFields();
  if (touches(edit, EditTouches::Switches)) showSwitches();
  // The picture as building the document again would leave it: annotated from the clean
  // picture when an edit still in force drew on it, the clean picture itself otherwise.
  if (m_history.PictureDrawn())
    Redraw();
  else
    showCleanPicture();
}

void TForm1::showScaleFields() {
  const ScaleFieldTexts& fields = m_state.ScaleFields;
  // The field texts go to these six edits in this order, so the fields may have no more than six
  // entries.
  QLineEdit* const edits[] = {EXPix, EXDiv, EXUnit, EYPix, EYDiv, EYUnit};
  for (std::size_t i = 0; i < fields.size(); ++i)
    edits[i]->setText(fromStd(fields[i]));
}

void TForm1::showSwitches() {
  CheckBox1->setChecked(m_state.Stretch);
  CheckBox2->setChecked(m_state.Round);
  // The stretch is applied again only when the view differs from the state.
  if (Image1->stretch() != m_state.Stretch) applyStretch();
}

void TForm1::showCleanPicture() {
  // The pick journals are dropped because the picture they were taken from is being replaced. Once
  // the points are listed, the drawn count is the walk's length.
  m_pointsDrawn = -1;
  forgetPickPixels();
  PrepareCanvas(m_state, *this);
  ListPoints();
  m_pointsDrawn = PointWalkLength(m_state);
}

bool TForm1::redrawWhatIsDrawn() {
  // False when nothing is drawn (no points to save, no axis, no marks), so the caller only lists
  // the points.
  if (!HasPointsToSave(m_state) && !m_state.XAxisDrawn && !m_state.YAxisDrawn &&
      m_state.Marks.Marks.empty())
    return false;
  Redraw();
  return true;
}

void TForm1::setUnlimitedPoints(bool on) {
  // The menu check follows the state.
  m_state.UnlimitedPoints = on;
  UnlimitedPoints1->setChecked(on);
}

void TForm1::UnlimitedPointsClick() {
  // A preference, not an edit: turned off with more than 11 points, the first curve keeps them
  // and takes no more.
  setUnlimitedPoints(!m_state.UnlimitedPoints);
}

std::optional<std::string> TForm1::askCurveName(const QString& title, const QString& prompt,
                                                const std::string& offered,
                                                const std::string& unchanged) {
  QString typed = fromStd(offered);
  // The question repeats until a usable name is typed or the user gives up. typed keeps what the
  // dialog returned, so a taken name is offered again as typed.
  for (;;) {
    if (!m_dialogs->askName(title, prompt, typed)) return std::nullopt;
    const std::string name = toStd(typed.trimmed());
    // An empty name, or one that trims to the unchanged name (" Curve 2 " when renaming "Curve
    // 2"), ends the question as a cancel would.
    if (name.empty() || name == unchanged) return std::nullopt;
    const bool taken = std::any_of(m_state.Curves.begin(), m_state.Curves.end(),
                                   [&](const Curve& curve) { return curve.Name == name; });
    if (!taken) return name;
    // The name is asked for again, with what was typed, once the message is read.
    ShowNotice(kCurveNameTakenNotice);
  }
}

void TForm1::NewCurveClick() {
  const std::optional<std::string> name =
      askCurveName(QStringLiteral("New curve"), QStringLiteral("Name of the new curve:"),
                   NextCurveName(m_state), std::string());
  if (!name) return;
  edit(
      [&] {
        AddCurve(m_state, *name, NextCurveColor(m_state));
        if (!redrawWhatIsDrawn()) ListPoints();
      },
      "new curve " + *name);
}

void TForm1::RenameCurveClick() {
  // The curve's index is read before the dialog; the rename edits that index.
  const auto current = static_cast<std::size_t>(m_state.CurrentCurve);
  const std::optional<std::string> name =
      askCurveName(QStringLiteral("Rename curve"), QStringLiteral("New name of the curve:"),
                   m_state.Curves[current].Name, m_state.Curves[current].Name);
  if (!name) return;
  edit([&] { m_state.Curves[current].Name = *name; }, "rename curve " + *name);
}

void TForm1::RemoveCurveClick() {
  // The last curve is never removed, and updateEditMenus disables the item too.
  if (m_state.Curves.size() <= 1) return;
  // The name is copied before RemoveCurve takes away the curve it belongs to.
  const std::string name = m_state.Curves[static_cast<std::size_t>(m_state.CurrentCurve)].Name;
  edit(
      [&] {
        RemoveCurve(m_state, m_state.CurrentCurve);
        if (!redrawWhatIsDrawn()) ListPoints();
      },
      "remove curve " + name);
}

void TForm1::chooseCurve(int curve) {
  // An index out of range, or the current curve, makes no edit, so the history gets no empty step.
  if (curve < 0 || curve >= static_cast<int>(m_state.Curves.size()) ||
      curve == m_state.CurrentCurve)
    return;
  edit(
      [&] {
        ChooseCurve(m_state, curve);
        // The current curve is drawn last: the picture changes with the choice.
        if (!redrawWhatIsDrawn()) ListPoints();
      },
      "curve " + m_state.Curves[static_cast<std::size_t>(curve)].Name);
}

void TForm1::updateEditMenus() {
  const QString undo = itemText("&Undo", m_history.UndoName());
  const QString redo = itemText("&Redo", m_history.RedoName());
  // Both Undo actions, and below both Redo actions, get the same text and enabled state.
  for (QAction* item : {Undo1, Undo2}) {
    item->setText(undo);
    item->setEnabled(m_history.CanUndo());
  }
  for (QAction* item : {Redo1, Redo2}) {
    item->setText(redo);
    item->setEnabled(m_history.CanRedo());
  }
  UnlimitedPoints1->setChecked(m_state.UnlimitedPoints);
  showMarkRows();
  RemoveCurve1->setEnabled(m_state.Curves.size() > 1);
  // The Curves submenu is rebuilt on each call, with one checkable item per curve. Each item
  // carries the curve's index in its data and is checked for the current curve.
  Curves1->clear();
  for (int curve = 0; curve < static_cast<int>(m_state.Curves.size()); ++curve) {
    QAction* item =
        Curves1->addAction(menuText(m_state.Curves[static_cast<std::size_t>(curve)].Name));
    item->setObjectName(QStringLiteral("Curve%1").arg(curve + 1));
    item->setData(curve);
    item->setCheckable(true);
    item->setChecked(curve == m_state.CurrentCurve);
  }
}

bool TForm1::runEditMenuAction(QAction* chosen) {
  // False for no choice or an action outside these menus, so that the caller can try others.
  if (chosen == nullptr) return false;
  if (chosen == Undo1 || chosen == Undo2) {
    handle([this] { UndoClick(); });
  } else if (chosen == Redo1 || chosen == Redo2) {
    handle([this] { RedoClick(); });
  } else if (chosen == UnlimitedPoints1) {
    handle([this] { UnlimitedPointsClick(); });
  } else if (chosen == NewCurve1) {
    handle([this] { NewCurveClick(); });
  } else if (chosen == RenameCurve1) {
    handle([this] { RenameCurveClick(); });
  } else if (chosen == RemoveCurve1) {
    handle([this] { RemoveCurveClick(); });
  } else if (Curves1->actions().contains(chosen)) {
    // A curve item's index comes from the data updateEditMenus set.
    const int curve = chosen->data().toInt();
    handle([this, curve] { chooseCurve(curve); });
  } else {
    return false;
  }
  return true;
}

}  // namespace zelm

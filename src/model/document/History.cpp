/*
 * Holds the recorded edits with a position into them: entries before it are in force, those after
 * it are undone. Record cuts the undone ones off before appending, Undo and Redo move the position
 * by one and apply that edit, and each entry stores whether it or any earlier one drew.
 */
#include "model/document/History.h"

namespace zelm {

void History::Record(Edit edit, bool drew) {
  if (edit.empty()) return;
  m_edits.resize(m_position);
  // Read before the push, from the entry below the position, so a drawing that was undone no
  // longer counts.
  const bool drewSoFar = drew || PictureDrawn();
  edit.Drew = drew;
  m_edits.push_back(Entry{std::move(edit), drewSoFar});
  m_position = m_edits.size();
}

std::string History::UndoName() const {
  return CanUndo() ? m_edits[m_position - 1].edit.Name : std::string();
}

std::string History::RedoName() const {
  return CanRedo() ? m_edits[m_position].edit.Name : std::string();
}

const Edit* History::Undo(Document& document) {
  if (!CanUndo()) return nullptr;
  const Edit& edit = m_edits[--m_position].edit;
  ApplyEdit(document, edit, EditDirection::Undo);
  return &edit;
}

const Edit* History::Redo(Document& document) {
  if (!CanRedo()) return nullptr;
  const Edit& edit = m_edits[m_position++].edit;
  ApplyEdit(document, edit, EditDirection::Redo);
  return &edit;
}

bool History::PictureDrawn() const {
  return m_position > 0 && m_edits[m_position - 1].drewSoFar;
}

void History::Clear() {
  m_edits.clear();
  m_edits.shrink_to_fit();
  m_position = 0;
}

}  // namespace zelm

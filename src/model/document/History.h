#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/document/Edit.h"

namespace zelm {

/// The edits made on the document since its picture was loaded, with the place the user has
/// undone back to: Undo steps back over the edit before it, Redo forward over the one after. A
/// new edit drops the ones undone. Its depth has no limit: an edit is the difference it made,
/// a few dozen bytes for a point.
class History {
 public:
  /// Runs the action on the document and keeps what it changed as one edit, named by what
  /// changed unless a name is given; drewOnPicture() says, once the action is over, whether it
  /// drew on the picture. An
  /// action that throws keeps what it had changed (the gesture rules leave some of their work
  /// in place on an error) and the error goes on.
  template <typename Action, typename DrewOnPicture>
  void Change(Document& document, Action&& action, DrewOnPicture&& drewOnPicture,
              const std::string& name = {}) {
    const Document before = document;
    try {
      action();
    } catch (...) {
      Record(EditBetween(before, document, name), drewOnPicture());
      throw;
    }
    Record(EditBetween(before, document, name), drewOnPicture());
  }

  /// Keeps the edit as the latest, dropping any undone; an empty edit is not kept.
  void Record(Edit edit, bool drew);

  bool CanUndo() const { return m_position > 0; }
  bool CanRedo() const { return m_position < m_edits.size(); }
  /// The names of the edits Undo and Redo act on ("" when there is none).
  std::string UndoName() const;
  std::string RedoName() const;

  /// Undoes the last edit not undone on the document and returns it; nullptr when there is none.
  const Edit* Undo(Document& document);
  /// Redoes the first edit undone and returns it; nullptr when there is none.
  const Edit* Redo(Document& document);

  /// Whether an edit in force has drawn on the picture: when none has, the picture is the clean
  /// one as it was loaded.
  bool PictureDrawn() const;

  /// Forgets every edit: a new document starts.
  void Clear();

  std::size_t size() const { return m_edits.size(); }
  std::size_t position() const { return m_position; }

 private:
  struct Entry {
    Edit edit;
    bool drewSoFar;  ///< this edit or one before it drew on the picture
  };
  std::vector<Entry> m_edits;
  std::size_t m_position = 0;
};

}  // namespace zelm

#pragma once

#include <string>
#include <vector>

#include <QListWidget>

#include "model/CoordinateList.h"

namespace zelm {

/// The list box that shows the coordinate list: its lines are the list's lines and its selection
/// is the list's selected index, which a click on a line changes. A right click on a line selects
/// it first; over empty space it leaves the selection as it is. Either way it asks for the list's
/// context menu, wherever it lands on the box.
/// The box itself copies nothing: the copy keys are the list's Copy command.
class CoordinateListBox final : public QListWidget, public CoordinateList {
  Q_OBJECT
 public:
  explicit CoordinateListBox(QWidget* parent = nullptr);

  void Clear() override;
  void Append(const std::string& line) override;
  int Count() const override;
  std::vector<std::string> Lines() const override;
  std::string Line(int index) const override;
  /// Takes the last line away and selects the one before it, as a rebuild of the list without
  /// that line would leave it.
  void RemoveLast();
  int SelectedIndex() const override;
  void SetSelectedIndex(int index) override;

 signals:
  /// A right click (or the keyboard's menu key) over the box, at the global position.
  void contextMenuRequested(const QPoint& globalPos);

 protected:
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  /// Handles the right button and the context menu for the box and its viewport; true when the
  /// event is taken.
  bool takeRightButton(QEvent* event);

  // The lines exactly as the model made them: they are 8-bit text, shown as Latin-1.
  std::vector<std::string> m_lines;
};

}  // namespace zelm

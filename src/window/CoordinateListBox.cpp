#include "window/CoordinateListBox.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace zelm {

namespace {

/// Every line of the box is 13 pixels high.
class FixedHeightDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(13);
    return size;
  }
};

}  // namespace

CoordinateListBox::CoordinateListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  // Like a classic list box: long lines are cut at the right edge, no sideways scrolling.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setItemDelegate(new FixedHeightDelegate(this));
}

void CoordinateListBox::Clear() {
  clear();
  m_lines.clear();
}

void CoordinateListBox::Append(const std::string& line) {
  addItem(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())));
  m_lines.push_back(line);
}

int CoordinateListBox::Count() const {
  return static_cast<int>(m_lines.size());
}

std::vector<std::string> CoordinateListBox::Lines() const {
  return m_lines;
}

std::string CoordinateListBox::Line(int index) const {
  return m_lines[static_cast<std::size_t>(index)];
}

void CoordinateListBox::RemoveLast() {
  if (m_lines.empty()) return;
  delete takeItem(count() - 1);
  m_lines.pop_back();
  SetSelectedIndex(Count() - 1);
}

int CoordinateListBox::SelectedIndex() const {
  // The selected line, not Qt's current item: the box marks a current item when it takes the
  // focus, without selecting it.
  const QModelIndexList rows = selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

void CoordinateListBox::SetSelectedIndex(int index) {
  if (index >= 0 && index < count()) {
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  } else {
    clearSelection();
    setCurrentRow(-1, QItemSelectionModel::Clear);
  }
}

bool CoordinateListBox::takeRightButton(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::RightButton) return false;
      const QPoint global = mouse->globalPosition().toPoint();
      if (rect().contains(mapFromGlobal(global))) emit contextMenuRequested(global);
      return true;
    }
    case QEvent::ContextMenu: {
      // A mouse's context menu is opened on the right button's release above; the keyboard's
      // opens at the selected line or else at the box's top-left corner.
      auto* menu = static_cast<QContextMenuEvent*>(event);
      if (menu->reason() == QContextMenuEvent::Keyboard) {
        const int selected = SelectedIndex();
        const QRect line = selected >= 0 ? visualItemRect(item(selected)) : QRect();
        emit contextMenuRequested(
            viewport()->mapToGlobal(line.isValid() ? line.center() : QPoint(0, 0)));
      }
      return true;
    }
    default:
      return false;
  }
}

void CoordinateListBox::keyPressEvent(QKeyEvent* event) {
  // Qt's list would put the current line's text on the clipboard. The copy keys are the list's
  // Copy command, which the window gives the box; where that command does not take them (a
  // dialog or a menu is open) they copy nothing.
  if (event->matches(QKeySequence::Copy)) {
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

bool CoordinateListBox::viewportEvent(QEvent* event) {
  // A right press on a line selects it, so that the menu's Delete removes the line clicked; over
  // empty space the selection stays as it is.
  if (event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      if (QListWidgetItem* line = itemAt(mouse->position().toPoint())) SetSelectedIndex(row(line));
    }
  }
  if (takeRightButton(event)) return true;
  return QListWidget::viewportEvent(event);
}

void CoordinateListBox::mousePressEvent(QMouseEvent* event) {
  if (!takeRightButton(event)) QListWidget::mousePressEvent(event);
}

void CoordinateListBox::mouseReleaseEvent(QMouseEvent* event) {
  if (!takeRightButton(event)) QListWidget::mouseReleaseEvent(event);
}

void CoordinateListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!takeRightButton(event)) QListWidget::mouseDoubleClickEvent(event);
}

void CoordinateListBox::contextMenuEvent(QContextMenuEvent* event) {
  if (!takeRightButton(event)) QListWidget::contextMenuEvent(event);
}

}  // namespace zelm

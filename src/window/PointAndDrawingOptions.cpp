// The point and drawing options: the list's Delete and Copy, the view's COLOR and FONT, and the
// two check boxes.
#include <vector>

#include <QCheckBox>

#include "model/CoordinateExport.h"
#include "model/CoordinateList.h"
#include "window/CoordinateListBox.h"
#include "window/PictureView.h"
#include "window/PointsClipboard.h"
#include "window/QtConversions.h"
#include "window/UMain.h"

namespace zelm {

void TForm1::Delete1Click() {
  const int index = ListBox1->SelectedIndex();
  // With no line selected there is nothing to delete and nothing to redraw.
  if (index < 0 || index >= m_state.PointCount) return;
  DeletePoint(m_state, index);
  Redraw();
}

void TForm1::Copy1Click() {
  // With nothing listed nothing is copied: the clipboard keeps what it held.
  const std::vector<AxisUnits> points = ListedPoints(m_state, *ListBox1);
  if (points.empty()) return;
  PutPointsOnClipboard(PointsAsText(points, rounded()), PointsAsCsvRecords(points, rounded()));
}

void TForm1::COLOR1Click() {
  QColor color = m_colorDialogColor;
  if (!m_dialogs->chooseColor(color)) return;
  m_colorDialogColor = color;
  m_state.PenColor = toColor(color);
  DrawingSurface& canvas = m_picture.Canvas();
  canvas.SetPenMode(PenMode::Copy);
  canvas.SetPenColor(m_state.PenColor);
  Redraw();
}

void TForm1::FONT1Click() {
  // The font's colour is the line colour from now on, whatever the user does in the dialog:
  // Qt's font dialog offers no colour of its own to pick.
  m_fontColor = m_state.PenColor;
  QFont font = m_fontDialogFont;
  if (!m_dialogs->chooseFont(font)) return;
  m_fontDialogFont = font;
  m_picture.Canvas().SetFontColor(m_fontColor);
  Redraw();
}

void TForm1::CheckBox1Click() {
  const bool stretch = CheckBox1->isChecked();
  Image1->setStretch(stretch);
  m_zoomStep = kActualSizeStep;
  m_stretchedBase = kSwitchedStretchedSize;
  if (stretch)
    sizeImage1(stretchedViewSize().width(), stretchedViewSize().height());
  else
    sizeImage1(m_picture.width(), m_picture.height());
  SetScales(m_state, m_picture.width(), m_picture.height(), Image1->width(), Image1->height());
  Redraw();
}

void TForm1::CheckBox2Click() {
  ListPoints();
}

}  // namespace zelm

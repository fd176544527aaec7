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
  edit([&] {
    DeletePoint(m_state, index);
    Redraw();
  });
}

void TForm1::Copy1Click() {
  // With nothing listed nothing is copied: the clipboard keeps what it held.
  const std::vector<AxisUnits> points = ListedPoints(m_state);
  if (points.empty()) return;
  PutPointsOnClipboard(PointsAsText(points, rounded()), PointsAsCsvRecords(points, rounded()));
}

void TForm1::COLOR1Click() {
  QColor color = m_colorDialogColor;
  if (!m_dialogs->chooseColor(color)) return;
  m_colorDialogColor = color;
  edit([&] {
    m_state.PenColor = toColor(color);
    // With several curves the current one takes the colour too.
    if (m_state.Curves.size() > 1)
      m_state.Curves[static_cast<std::size_t>(m_state.CurrentCurve)].PenColor = m_state.PenColor;
    DrawingSurface& canvas = m_picture.Canvas();
    canvas.SetPenMode(PenMode::Copy);
    canvas.SetPenColor(m_state.PenColor);
    Redraw();
  });
}

void TForm1::FONT1Click() {
  // The font's colour is the line colour from now on, whatever the user does in the dialog:
  // Qt's font dialog offers no colour of its own to pick.
  edit([&] {
    m_state.FontColor = m_state.PenColor;
    QFont font = m_fontDialogFont;
    if (!m_dialogs->chooseFont(font)) return;
    m_fontDialogFont = font;
    m_picture.Canvas().SetFontColor(m_state.FontColor);
    Redraw();
  });
}

void TForm1::CheckBox1Click() {
  edit([this] {
    m_state.Stretch = CheckBox1->isChecked();
    applyStretch();
    Redraw();
  });
}

void TForm1::applyStretch() {
  Image1->setStretch(m_state.Stretch);
  m_zoomStep = kActualSizeStep;
  m_stretchedBase = kSwitchedStretchedSize;
  if (m_state.Stretch)
    sizeImage1(stretchedViewSize().width(), stretchedViewSize().height());
  else
    sizeImage1(m_picture.width(), m_picture.height());
  SetScales(m_state, m_picture.width(), m_picture.height(), Image1->width(), Image1->height());
}

void TForm1::CheckBox2Click() {
  edit([this] {
    m_state.Round = CheckBox2->isChecked();
    ListPoints();
  });
}

}  // namespace zelm

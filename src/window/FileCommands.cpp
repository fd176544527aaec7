// LOAD, SAVE and EXIT, with the other ways a picture comes in: the clipboard, a drop and the
// file named on the command line.
#include <cstdint>
#include <span>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QTimer>

#include "model/CoordinateExport.h"
#include "model/CoordinateList.h"
#include "picture/PictureKinds.h"
#include "project/Project.h"
#include "runtime/Error.h"
#include "runtime/IntText.h"
#include "runtime/Messages.h"
#include "runtime/Rounding.h"
#include "window/BusyCursor.h"
#include "window/CoordinateListBox.h"
#include "window/PictureSources.h"
#include "window/PictureView.h"
#include "window/QtConversions.h"
#include "window/UMain.h"

namespace zelm {

namespace {

// The picture dialogs offer every kind of the picture layer's table, the Windows bitmap first.
const FileDialogSettings kLoadImage{QStringLiteral("Load image..."),
                                    QString::fromStdString(OpenPictureFilter()), QString()};
const FileDialogSettings kSaveCoordinates{QStringLiteral("Save coordinates as..."),
                                          QStringLiteral("Text files (*.txt)|*.txt|"
                                                         "CSV file (*.csv)|*.csv|"
                                                         "Zelm project (*.zelm)|*.zelm"),
                                          QStringLiteral("*.txt")};
const FileDialogSettings kSaveImage{QStringLiteral("Save image as..."),
                                    QString::fromStdString(SavePictureFilter()),
                                    QStringLiteral("*.bmp")};

/// The name without its last four characters (a project's name without its ".zelm"); a shorter
/// name becomes empty.
QString withoutLastFour(const QString& name) {
  std::u32string characters = name.toStdU32String();
  const std::size_t cut = IsProjectFileName(toStd(name)) ? 5 : 4;
  characters.resize(characters.size() > cut ? characters.size() - cut : 0);
  return QString::fromStdU32String(characters);
}

}  // namespace

void TForm1::SpeedButton1Click() {
  RunLoad([this] {
    const QString previousName = m_openDialogFileName;
    if (!m_dialogs->openFile(kLoadImage, m_openDialogFileName)) return false;
    if (OpenChosenFile(m_openDialogFileName)) return true;
    // A cancelled question of the reader (which page) cancels LOAD as the open dialog would.
    m_openDialogFileName = previousName;
    return false;
  });
}

void TForm1::RunLoad(const std::function<bool()>& load) {
  const bool wasEnabled = Image1->isEnabled();
  Image1->setEnabled(false);
  // A LOAD that is cancelled or fails leaves the work as it was, and with it the view as it was;
  // only an icon or a metafile that loaded keeps it disabled, as it cannot be drawn on.
  const auto restore = [&] { Image1->setEnabled(wasEnabled && m_picture.drawable()); };
  bool loaded = false;
  try {
    if (HasPointsToSave(m_state) && m_dialogs->confirm(QString::fromLatin1(kSaveBeforeLoadQuestion),
                                                       ConfirmButtons::YesNo) == ConfirmAnswer::Yes)
      SavePictureAndCoordinates();
    loaded = load();
  } catch (...) {
    restore();
    throw;
  }
  if (!loaded) restore();
}

bool TForm1::OpenPictureFile(const QString& fileName) {
  {
    BusyCursor busy;
    const PageChooser choosePage = [this](const std::string& name, const PagedDocument& document) {
      // The question is the user's to answer: no busy cursor over it.
      QApplication::restoreOverrideCursor();
      const std::optional<PageChoice> answer = m_dialogs->choosePage(fromStd(name), document);
      QApplication::setOverrideCursor(Qt::WaitCursor);
      return answer;
    };
    if (!m_picture.Open(toStd(fileName), &choosePage)) return false;
  }
  m_state.PictureFileName = toStd(fileName);
  m_state.PicturePasted = false;
  ShowLoadedPicture();
  return true;
}

bool TForm1::OpenChosenFile(const QString& fileName) {
  if (IsProjectFileName(toStd(fileName))) return OpenProjectFile(fileName);
  if (!OpenPictureFile(fileName)) return false;
  m_projectPictureName.clear();
  return true;
}

void TForm1::StartOnPicture() {
  SetScales(m_state, m_picture.width(), m_picture.height(), Image1->width(), Image1->height());
  setLabelCaption(LWidth, fromStd(IntToStr(m_picture.width())));
  setLabelCaption(LHeight, fromStd(IntToStr(m_picture.height())));
  setLabelCaption(
      LScale,
      fromStd(FormatCoordinate(static_cast<double>(RoundHalfEven(m_state.ScaleX)), false) + "/" +
              FormatCoordinate(static_cast<double>(RoundHalfEven(m_state.ScaleY)), false)));
  DrawingSurface& canvas = m_picture.Canvas();
  canvas.SetPenPosition(0, 0);
  canvas.SetBrushStyle(BrushStyle::Clear);
  Image1->setEnabled(true);
}

void TForm1::ShowLoadedPicture() {
  BusyCursor busy;
  // Not stretched, the view takes the picture's size at once, so both scales are 1.
  m_zoomStep = kActualSizeStep;
  if (!Image1->stretch()) sizeImage1(m_picture.width(), m_picture.height());
  StartOnPicture();
  // A new picture starts a new document: no points, no axes, no marks, the first curve alone,
  // nothing to undo. The scale rows, the colours and the switches stay as they were.
  m_state.Curves = {Curve{kFirstCurveName, m_state.PenColor, {}, true, {}}};
  m_state.CurrentCurve = 0;
  m_state.Marks = AxisMarks{};
  SolveMarks(m_state);
  ClearPoints(m_state, *ListBox1);
  m_state.PointCount = 0;
  ResetAxes(m_state);
  m_history.Clear();
  m_background.reset();
  m_pointsDrawn = 0;
  forgetPickPixels();
  updateEditMenus();
}

void TForm1::LoadOffered(const OfferedPicture& offered) {
  RunLoad([&] {
    if (!offered.fileName.isEmpty()) {
      // A file loads as if it had been chosen in the open dialog.
      if (!OpenChosenFile(offered.fileName)) return false;
      m_openDialogFileName = offered.fileName;
      return true;
    }
    {
      BusyCursor busy;
      if (offered.kind)
        m_picture.Paste(std::span(reinterpret_cast<const std::uint8_t*>(offered.bytes.constData()),
                                  static_cast<std::size_t>(offered.bytes.size())),
                        *offered.kind);
      else
        m_picture.Paste(offered.image);
    }
    // A pasted picture has no file: every redraw starts from its copy in memory.
    m_state.PictureFileName.clear();
    m_state.PicturePasted = true;
    m_projectPictureName.clear();
    ShowLoadedPicture();
    return true;
  });
}

void TForm1::PasteClick() {
  const OfferedPicture offered = PictureOffered(QGuiApplication::clipboard()->mimeData());
  if (offered.empty()) {
    ShowNotice(kNoPictureOnClipboardNotice);
    return;
  }
  LoadOffered(offered);
}

void TForm1::OpenAtStart(const QString& fileName) {
  handle([&] {
    OfferedPicture offered;
    offered.fileName = QFileInfo(fileName).absoluteFilePath();
    LoadOffered(offered);
  });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // Only a picture file may be dropped.
  if (!PictureOffered(event->mimeData(), false).fileName.isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
  const OfferedPicture offered = PictureOffered(event->mimeData(), false);
  if (offered.fileName.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // The drop ends the drag first; its source waits for that, and LOAD may ask a question.
  QTimer::singleShot(0, this, [this, offered] { handle([&] { LoadOffered(offered); }); });
}

void TForm1::SpeedButton2Click() {
  SavePictureAndCoordinates();
}

bool TForm1::SavePictureAndCoordinates() {
  bool saved = false;
  // The coordinate step offers the coordinate file last chosen, never the picture's name, so a
  // second SAVE cannot write the coordinates into the picture file by a plain Return.
  QString coordinateFileName = m_coordinateFileName;
  if (m_dialogs->saveFile(kSaveCoordinates, coordinateFileName)) {
    m_coordinateFileName = coordinateFileName;
    BusyCursor busy;
    WriteCoordinates(toStd(coordinateFileName));
    saved = true;
  }
  // The picture is offered under the coordinate step's name without its ".txt", also when that
  // step was cancelled; a pasted one, which has no name of its own, as "pasted" in that folder.
  m_saveDialogFileName = withoutLastFour(m_coordinateFileName);
  if (m_state.PicturePasted) {
    const QFileInfo offered(m_saveDialogFileName);
    m_saveDialogFileName = m_saveDialogFileName.contains(QLatin1Char('/'))
                               ? offered.dir().filePath(QStringLiteral("pasted"))
                               : QStringLiteral("pasted");
  }
  if (m_dialogs->saveFile(kSaveImage, m_saveDialogFileName)) {
    BusyCursor busy;
    m_picture.SaveToFile(toStd(m_saveDialogFileName));
    saved = true;
  }
  return saved;
}

void TForm1::WriteCoordinates(const std::string& fileName) {
  if (IsProjectFileName(fileName)) {
    SaveProjectFile(fileName);
    return;
  }
  if (IsCsvFileName(fileName)) {
    WriteCoordinateCsv(m_state, fileName);
    return;
  }
  // The list's lines as the document lists them: none when a point cannot be converted.
  MemoryCoordinateList lines;
  try {
    zelm::ListPoints(m_state, lines, rounded());
  } catch (const Error&) {
  }
  WriteCoordinateFile(lines, fileName);
}

void TForm1::SpeedButton3Click() {
  if (ConfirmExit()) Terminate();
}

bool TForm1::ConfirmExit() {
  // Marks are work too: they ask as the axes do.
  if (!HasPointsToSave(m_state) && !m_state.XAxisDrawn && !m_state.YAxisDrawn &&
      m_state.Marks.Marks.empty())
    return true;
  switch (m_dialogs->confirm(QString::fromLatin1(kSaveBeforeExitQuestion),
                             ConfirmButtons::YesNoCancel)) {
    case ConfirmAnswer::Yes:
      // Saving nothing (both dialogs cancelled) keeps the program open with the work.
      return SavePictureAndCoordinates();
    case ConfirmAnswer::No:
      return true;
    case ConfirmAnswer::Cancel:
      break;
  }
  return false;
}

void TForm1::Terminate() {
  m_terminating = true;
  close();
  emit applicationTerminated();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The close box asks as EXIT does.
  if (!m_terminating) {
    bool leave = false;
    handle([&] { leave = ConfirmExit(); });
    if (!leave) {
      event->ignore();
      return;
    }
    m_terminating = true;
    emit applicationTerminated();
  }
  event->accept();
}

}  // namespace zelm

#pragma once

#include <optional>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include "picture/PagedDocument.h"

class QAction;
class QMenu;

namespace zelm {

/// A file dialog as a command sets it up: its title, a filter of a description and a pattern
/// separated by "|" ("Windows Bitmap (*.bmp)|*.bmp"), and a default extension such as "*.txt"
/// (empty for none).
struct FileDialogSettings {
  QString title;
  QString filter;
  QString defaultExtension;
};

/// What a value dialog asks: the X value, the Y value or both, with the axes' logarithmic
/// switches as they are and whether each axis's marks would allow it to be logarithmic.
struct AxisValueQuestion {
  bool askX = false, askY = false;
  bool xLogarithmic = false, yLogarithmic = false;
  bool xMayBeLogarithmic = true, yMayBeLogarithmic = true;
};
/// A value dialog's answer: the values typed (only the ones asked) and the switches.
struct AxisValueAnswer {
  double x = 0.0, y = 0.0;
  bool xLogarithmic = false, yLogarithmic = false;
};

/// What the Extract curve dialog shows: the stroke's and the background's colours, the pixels
/// around the place the curve is taken from, and the settings it starts with.
struct ExtractQuestion {
  QColor stroke, background;
  QImage around;
  double tolerance = 64.0;
  double step = 10.0;
};
/// The settings the Extract curve dialog was accepted with.
struct ExtractAnswer {
  double tolerance = 64.0;
  double step = 10.0;
};

enum class ConfirmButtons { YesNo, YesNoCancel };
enum class ConfirmAnswer { Yes, No, Cancel };

/// Every dialog, message box and pop-up menu the window shows goes through this interface, so
/// that the window's handlers run the same with Qt's dialogs and with the scripted ones of the
/// tests. Each call returns when the user has closed the dialog.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  /// The open dialog, starting on fileName: it shows that name (nothing when it is empty), never
  /// what was typed into an earlier dialog that was cancelled. On OK fileName becomes the chosen
  /// file and the call returns true; on cancel fileName is left as it was.
  virtual bool openFile(const FileDialogSettings& settings, QString& fileName) = 0;
  /// The save dialog, with the same rules as openFile. Qt's asks before replacing a file.
  virtual bool saveFile(const FileDialogSettings& settings, QString& fileName) = 0;
  /// The colour dialog, opening on color; on OK color becomes the chosen colour.
  virtual bool chooseColor(QColor& color) = 0;
  /// The font dialog, opening on font; on OK font becomes the chosen face, size and style.
  virtual bool chooseFont(QFont& font) = 0;

  /// The question which page of the file's document to load and at what resolution (the page
  /// only when there are several, with a preview; the size in pixels shown). Returns the answer,
  /// or std::nullopt when it was cancelled.
  virtual std::optional<PageChoice> choosePage(const QString& fileName,
                                               const PagedDocument& document) = 0;

  /// A message box with the title, the text unchanged, no icon and one OK button.
  virtual void notice(const QString& title, const QString& text) = 0;
  /// An error box with the title, a stop icon and one OK button; the text is already the box's.
  virtual void error(const QString& title, const QString& text) = 0;
  /// A confirmation box captioned "Confirm" with a question icon and the buttons "&Yes", "&No"
  /// and, for YesNoCancel, "Cancel". Esc answers No without a Cancel button and Cancel with it;
  /// the close box answers Cancel.
  virtual ConfirmAnswer confirm(const QString& text, ConfirmButtons buttons) = 0;

  /// A dialog with the title asking for a name, the prompt above a text field that starts with
  /// name, and OK and Cancel (Return and Escape). On OK name becomes the text typed.
  virtual bool askName(const QString& title, const QString& prompt, QString& name) = 0;

  /// The value dialog with the title ("X value", "Y value", "Both values"): a field for each
  /// value asked, the first with the focus, each with its "Logarithmic axis" check box, OK and
  /// Cancel (Return and Escape). A value that is no number, or not above 0 on a logarithmic
  /// axis, keeps the dialog open with the words under its field. std::nullopt on Cancel.
  virtual std::optional<AxisValueAnswer> askAxisValues(const QString& title,
                                                       const AxisValueQuestion& question) = 0;

  /// The dialog titled "Extract curve" (see ExtractDialog); std::nullopt on Cancel.
  virtual std::optional<ExtractAnswer> askExtraction(const ExtractQuestion& question) = 0;

  /// Opens the pop-up menu at the global position and returns the chosen action, or nullptr
  /// when the menu was dismissed.
  virtual QAction* popupMenu(QMenu& menu, const QPoint& globalPos) = 0;
};

}  // namespace zelm

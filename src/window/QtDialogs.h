#pragma once

#include <memory>

#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "window/Dialogs.h"

class QColorDialog;
class QFileDialog;
class QFontDialog;
class QWidget;

namespace zelm {

/// The Qt file dialog's filter for a "description|pattern" filter: "Windows Bitmap (*.bmp)|*.bmp"
/// gives "Windows Bitmap (*.bmp)". Patterns separated by ";" become Qt's space-separated list.
QStringList QtNameFilters(const QString& filter);
/// The Qt default suffix for a default extension given with an asterisk and a full stop:
/// "*.txt" gives "txt".
QString QtDefaultSuffix(const QString& defaultExtension);
/// The extension a Qt name filter stands for when it has exactly one pattern "*.ext":
/// "CSV file (*.csv)" gives "csv"; otherwise empty.
QString QtFilterSuffix(const QString& nameFilter);

/// A confirmation box that tells whether it was closed with its title-bar close box.
class ConfirmBox : public QMessageBox {
  Q_OBJECT
 public:
  ConfirmBox(const QString& text, ConfirmButtons buttons);

  QPushButton* yesButton() const { return m_yes; }
  QPushButton* noButton() const { return m_no; }
  QPushButton* cancelButton() const { return m_cancel; }
  /// The answer after exec(): the button clicked, Esc's button, or Cancel for the close box.
  ConfirmAnswer answer() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPushButton* m_yes = nullptr;
  QPushButton* m_no = nullptr;
  QPushButton* m_cancel = nullptr;
  bool m_closedByCloseBox = false;
};

/// The notice box and the error box, set up but not shown. They have no parent, so that they
/// open centred on the screen.
std::unique_ptr<QMessageBox> MakeNoticeBox(const QString& title, const QString& text);
std::unique_ptr<QMessageBox> MakeErrorBox(const QString& title, const QString& text);

/// The window's dialogs as Qt's widgets. The file, colour and font dialogs are made when first
/// used (they are slow to build) and then kept, so that each keeps its folder, its colour and its
/// custom colours for the rest of the run. The file dialogs are Qt's own, not the desktop's, so
/// that they look and answer the same everywhere; the save dialog asks before replacing a file.
class QtDialogs final : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent);
  ~QtDialogs() override;

  bool openFile(const FileDialogSettings& settings, QString& fileName) override;
  bool saveFile(const FileDialogSettings& settings, QString& fileName) override;
  bool chooseColor(QColor& color) override;
  bool chooseFont(QFont& font) override;
  std::optional<PageChoice> choosePage(const QString& fileName,
                                       const PagedDocument& document) override;
  void notice(const QString& title, const QString& text) override;
  void error(const QString& title, const QString& text) override;
  ConfirmAnswer confirm(const QString& text, ConfirmButtons buttons) override;
  bool askName(const QString& title, const QString& prompt, QString& name) override;
  std::optional<AxisValueAnswer> askAxisValues(const QString& title,
                                               const AxisValueQuestion& question) override;
  std::optional<ExtractAnswer> askExtraction(const ExtractQuestion& question) override;
  QAction* popupMenu(QMenu& menu, const QPoint& globalPos) override;

  /// The dialogs as they are set up, made on first use (tests look at their options).
  QFileDialog& OpenDialog1();
  QFileDialog& SaveDialog1();

 private:
  bool runFileDialog(QFileDialog& dialog, const FileDialogSettings& settings, QString& fileName);

  QWidget* m_parent;
  std::unique_ptr<QFileDialog> m_openDialog;
  std::unique_ptr<QFileDialog> m_saveDialog;
  std::unique_ptr<QColorDialog> m_colorDialog;
  std::unique_ptr<QFontDialog> m_fontDialog;
};

}  // namespace zelm

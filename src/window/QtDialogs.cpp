#include "window/QtDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>

#include "window/AxisValueDialog.h"
#include "window/ExtractDialog.h"
#include "window/PageDialog.h"

namespace zelm {

namespace {

/// Keeps a box's buttons in the order they are named, Yes, No, Cancel from left to right, also
/// on desktops whose own order is different.
class LeftToRightButtons final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_DialogButtonLayout) return QDialogButtonBox::WinLayout;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

QStyle* leftToRightButtons() {
  static LeftToRightButtons* style = [] {
    auto* s = new LeftToRightButtons;
    s->setParent(qApp);
    return s;
  }();
  return style;
}

std::unique_ptr<QMessageBox> makeBox(const QString& title, const QString& text,
                                     QMessageBox::Icon icon) {
  auto box = std::make_unique<QMessageBox>();
  box->setWindowTitle(title);
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  box->setIcon(icon);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box->setDefaultButton(ok);
  box->setEscapeButton(ok);
  return box;
}

/// Shows the dialog's file name and nothing else: a dialog is kept between uses, and what the user
/// typed into it (or picked in its list) before cancelling is not its file name. Qt's dialog
/// takes a name to show but no empty one, so an empty name clears the field and the selection.
void showFileName(QFileDialog& dialog, const QString& fileName) {
  if (!fileName.isEmpty()) {
    dialog.selectFile(fileName);
    return;
  }
  if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) field->clear();
  for (const char* name : {"listView", "treeView"}) {
    auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name));
    if (view && view->selectionModel()) view->selectionModel()->clearSelection();
  }
}

/// The index of the first filter of a "description|pattern" filter whose patterns take the
/// name (case-insensitively), or 0 when none does.
qsizetype filterTakingName(const QString& filter, const QString& fileName) {
  const QString name = QFileInfo(fileName).fileName();
  const QStringList parts = filter.split(QLatin1Char('|'));
  if (name.isEmpty()) return 0;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QRegularExpression wildcard =
          QRegularExpression::fromWildcard(pattern.trimmed(), Qt::CaseInsensitive);
      if (wildcard.match(name).hasMatch()) return i / 2;
    }
  }
  return 0;
}

}  // namespace

QStringList QtNameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    // Qt reads the patterns from the brackets of the description; where the description does
    // not show them, they are added.
    if (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
      result << description;
    else
      result << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return result;
}

QString QtDefaultSuffix(const QString& defaultExtension) {
  QString suffix = defaultExtension;
  if (suffix.startsWith(QLatin1Char('*'))) suffix.remove(0, 1);
  if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  return suffix;
}

QString QtFilterSuffix(const QString& nameFilter) {
  const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
  const qsizetype close = nameFilter.lastIndexOf(QLatin1Char(')'));
  if (open < 0 || close < open) return QString();
  const QString pattern = nameFilter.mid(open + 1, close - open - 1).trimmed();
  if (!pattern.startsWith(QStringLiteral("*."))) return QString();
  const QString suffix = pattern.mid(2);
  for (const QChar c : suffix)
    if (c.isSpace() || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('.'))
      return QString();
  return suffix;
}

ConfirmBox::ConfirmBox(const QString& text, ConfirmButtons buttons) {
  setWindowTitle(QStringLiteral("Confirm"));
  setTextFormat(Qt::PlainText);
  setText(text);
  setIcon(QMessageBox::Question);
  m_yes = addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
  m_no = addButton(QStringLiteral("&No"), QMessageBox::NoRole);
  if (buttons == ConfirmButtons::YesNoCancel)
    m_cancel = addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  setDefaultButton(m_yes);
  setEscapeButton(m_cancel ? m_cancel : m_no);
  if (auto* buttonBox = findChild<QDialogButtonBox*>()) buttonBox->setStyle(leftToRightButtons());
}

ConfirmAnswer ConfirmBox::answer() const {
  if (m_closedByCloseBox) return ConfirmAnswer::Cancel;
  QAbstractButton* clicked = clickedButton();
  if (clicked == m_yes) return ConfirmAnswer::Yes;
  if (clicked == m_no) return ConfirmAnswer::No;
  return ConfirmAnswer::Cancel;
}

void ConfirmBox::closeEvent(QCloseEvent* event) {
  // Esc reaches the box as a key press and clicks the escape button, which closes it without a
  // close event; a close event with nothing clicked yet is the close box (or Alt+F4).
  if (!clickedButton()) m_closedByCloseBox = true;
  QMessageBox::closeEvent(event);
}

std::unique_ptr<QMessageBox> MakeNoticeBox(const QString& title, const QString& text) {
  return makeBox(title, text, QMessageBox::NoIcon);
}

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& title, const QString& text) {
  return makeBox(title, text, QMessageBox::Critical);
}

QtDialogs::QtDialogs(QWidget* parent) : m_parent(parent) {}

QtDialogs::~QtDialogs() = default;

QFileDialog& QtDialogs::OpenDialog1() {
  if (!m_openDialog) {
    m_openDialog = std::make_unique<QFileDialog>(m_parent);
    m_openDialog->setObjectName(QStringLiteral("OpenDialog1"));
    m_openDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_openDialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The open dialog does not insist that the file exists: a name typed that is not there is
    // handed to the loader, which reports it.
    m_openDialog->setFileMode(QFileDialog::AnyFile);
  }
  return *m_openDialog;
}

QFileDialog& QtDialogs::SaveDialog1() {
  if (!m_saveDialog) {
    m_saveDialog = std::make_unique<QFileDialog>(m_parent);
    m_saveDialog->setObjectName(QStringLiteral("SaveDialog1"));
    m_saveDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_saveDialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets the one of the filter the user chose; each use
    // starts on the filter that takes the name offered (the first one otherwise) with its
    // extension.
    QFileDialog* dialog = m_saveDialog.get();
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
      const QString suffix = QtFilterSuffix(filter);
      if (!suffix.isEmpty()) dialog->setDefaultSuffix(suffix);
    });
  }
  return *m_saveDialog;
}

bool QtDialogs::runFileDialog(QFileDialog& dialog, const FileDialogSettings& settings,
                              QString& fileName) {
  dialog.setWindowTitle(settings.title);
  const QStringList nameFilters = QtNameFilters(settings.filter);
  dialog.setNameFilters(nameFilters);
  dialog.setDefaultSuffix(QtDefaultSuffix(settings.defaultExtension));
  // The dialog opens on the filter that shows the name offered, so that the file is in its list.
  // Qt's save dialog gives the name the extension of a filter chosen: the filter comes first,
  // the name after it.
  const qsizetype taking = filterTakingName(settings.filter, fileName);
  if (taking > 0 && taking < nameFilters.size()) {
    dialog.selectNameFilter(nameFilters[taking]);
    const QString suffix = QtFilterSuffix(nameFilters[taking]);
    if (dialog.acceptMode() == QFileDialog::AcceptSave && !suffix.isEmpty())
      dialog.setDefaultSuffix(suffix);
  }
  showFileName(dialog, fileName);
  const int result = dialog.exec();
  // The file name's completer can outlive the dialog as an invisible pop-up that would swallow
  // the next click on the window.
  for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i)
    QApplication::activePopupWidget()->close();
  if (result != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  fileName = chosen.front();
  return true;
}

bool QtDialogs::openFile(const FileDialogSettings& settings, QString& fileName) {
  return runFileDialog(OpenDialog1(), settings, fileName);
}

bool QtDialogs::saveFile(const FileDialogSettings& settings, QString& fileName) {
  return runFileDialog(SaveDialog1(), settings, fileName);
}

bool QtDialogs::chooseColor(QColor& color) {
  if (!m_colorDialog) {
    m_colorDialog = std::make_unique<QColorDialog>(m_parent);
    m_colorDialog->setObjectName(QStringLiteral("ColorDialog1"));
    m_colorDialog->setOption(QColorDialog::DontUseNativeDialog);
  }
  m_colorDialog->setCurrentColor(color);
  if (m_colorDialog->exec() != QDialog::Accepted) return false;
  color = m_colorDialog->selectedColor();
  return true;
}

bool QtDialogs::askName(const QString& title, const QString& prompt, QString& name) {
  QInputDialog dialog(m_parent);
  dialog.setObjectName(QStringLiteral("NameDialog1"));
  dialog.setWindowTitle(title);
  dialog.setLabelText(prompt);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(name);
  // Return is OK and Escape Cancel, as in every dialog box.
  if (dialog.exec() != QDialog::Accepted) return false;
  name = dialog.textValue();
  return true;
}

std::optional<AxisValueAnswer> QtDialogs::askAxisValues(const QString& title,
                                                        const AxisValueQuestion& question) {
  AxisValueDialog dialog(title, question, m_parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.answer();
}

std::optional<ExtractAnswer> QtDialogs::askExtraction(const ExtractQuestion& question) {
  ExtractDialog dialog(question, m_parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.answer();
}

bool QtDialogs::chooseFont(QFont& font) {
  if (!m_fontDialog) {
    m_fontDialog = std::make_unique<QFontDialog>(m_parent);
    m_fontDialog->setObjectName(QStringLiteral("FontDialog1"));
    m_fontDialog->setOption(QFontDialog::DontUseNativeDialog);
  }
  m_fontDialog->setCurrentFont(font);
  if (m_fontDialog->exec() != QDialog::Accepted) return false;
  font = m_fontDialog->selectedFont();
  return true;
}

std::optional<PageChoice> QtDialogs::choosePage(const QString& fileName,
                                                const PagedDocument& document) {
  PageDialog dialog(fileName, document, m_parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.choice();
}

void QtDialogs::notice(const QString& title, const QString& text) {
  MakeNoticeBox(title, text)->exec();
}

void QtDialogs::error(const QString& title, const QString& text) {
  MakeErrorBox(title, text)->exec();
}

ConfirmAnswer QtDialogs::confirm(const QString& text, ConfirmButtons buttons) {
  ConfirmBox box(text, buttons);
  box.exec();
  return box.answer();
}

QAction* QtDialogs::popupMenu(QMenu& menu, const QPoint& globalPos) {
  return menu.exec(globalPos);
}

}  // namespace zelm

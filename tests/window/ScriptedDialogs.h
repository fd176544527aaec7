#pragma once

#include <deque>
#include <exception>
#include <optional>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "window/Dialogs.h"

namespace zelm::test {

/// Dialogs that answer from scripts and record every call. A call that finds its script empty
/// answers as a cancel and is listed in unexpected, which every test checks at its end.
class ScriptedDialogs final : public Dialogs {
 public:
  struct FileCall {
    QString title;
    QString filter;
    QString defaultExtension;
    QString startName;  ///< the file name the dialog opened with
  };
  struct Box {
    QString title;
    QString text;
  };
  struct Confirm {
    QString text;
    ConfirmButtons buttons;
  };
  struct PageCall {
    QString fileName;
    int pageCount = 0;
  };
  struct Popup {
    QString menu;  ///< the menu's object name
    QPoint globalPos;
    QStringList items;
  };

  // Scripts: a file name (std::nullopt cancels), a colour or font (std::nullopt cancels), an
  // answer, and the object name of the menu item to choose ("" dismisses the menu).
  std::deque<std::optional<QString>> openAnswers;
  /// Failures the next open dialogs raise instead of answering, as a fault deep inside LOAD would.
  std::deque<std::exception_ptr> openFailures;
  std::deque<std::optional<QString>> saveAnswers;
  std::deque<std::optional<QColor>> colorAnswers;
  std::deque<std::optional<QFont>> fontAnswers;
  std::deque<ConfirmAnswer> confirmAnswers;
  std::deque<QString> popupAnswers;
  /// The names typed into the name dialog; std::nullopt cancels it.
  std::deque<std::optional<QString>> nameAnswers;
  /// The name dialog's titles and the names it started with.
  QStringList nameCalls;
  /// The value dialog's answers; std::nullopt cancels it. Its titles and questions.
  std::deque<std::optional<AxisValueAnswer>> valueAnswers;
  QStringList valueCalls;
  std::vector<AxisValueQuestion> valueQuestions;
  /// The Extract curve dialog's answers (std::nullopt cancels it) and its questions.
  std::deque<std::optional<ExtractAnswer>> extractAnswers;
  std::vector<ExtractQuestion> extractQuestions;
  std::deque<std::optional<PageChoice>> pageAnswers;

  // Records.
  std::vector<FileCall> openCalls;
  std::vector<FileCall> saveCalls;
  std::vector<QColor> colorCalls;  ///< the colour each colour dialog opened on
  std::vector<QFont> fontCalls;    ///< the font each font dialog opened on
  std::vector<Box> notices;
  std::vector<Box> errors;
  std::vector<Confirm> confirms;
  std::vector<Popup> popups;
  std::vector<PageCall> pageCalls;
  /// Every call in order: "open", "save", "color", "font", "page", "notice", "error", "confirm",
  /// "popup".
  QStringList calls;
  /// Calls made while the busy cursor was up (there must be none: it never covers a dialog).
  QStringList busyDuring;
  QStringList unexpected;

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

  /// The texts of the error boxes shown so far.
  QStringList errorTexts() const;
  QStringList noticeTexts() const;

 private:
  void called(const QString& what);
};

}  // namespace zelm::test

/*
 * Stands in for the window's dialogs in tests by answering from queues that the test fills
 * beforehand and recording each call. Every method first passes through called, which logs its
 * short name in calls and also in busyDuring while an override cursor is set. It then stores its
 * arguments in its own record list and pops the next answer from its script. When that script is
 * empty, it logs the call in unexpected and returns its cancel value: false, std::nullopt,
 * ConfirmAnswer::Cancel or nullptr. openFile first rethrows any queued failure.
 */
#include "ScriptedDialogs.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

namespace zelm::test {

namespace {

// Precondition: the script is not empty, because front() on an empty deque is undefined; each
// caller checks empty() first. A std::nullopt entry is returned as it is and makes the caller
// cancel.
template <typename T>
std::optional<T> take(std::deque<std::optional<T>>& script) {
  std::optional<T> answer = script.front();
  script.pop_front();
  return answer;
}

}  // namespace

void ScriptedDialogs::called(const QString& what) {
  calls << what;
  // overrideCursor() returns null unless a busy cursor is set, so only calls made under one are
  // added here.
  if (QGuiApplication::overrideCursor()) busyDuring << what;
}

bool ScriptedDialogs::openFile(const FileDialogSettings& settings, QString& fileName) {
  called(QStringLiteral("open"));
  // fileName is recorded before it is overwritten, so startName holds the name the caller passed
  // in.
  openCalls.push_back({settings.title, settings.filter, settings.defaultExtension, fileName});
  // A queued failure comes before any queued answer and leaves openAnswers untouched, so the
  // answer is still there for the next open.
  if (!openFailures.empty()) {
    const std::exception_ptr failure = openFailures.front();
    openFailures.pop_front();
    std::rethrow_exception(failure);
  }
  if (openAnswers.empty()) {
    unexpected << QStringLiteral("open dialog");
    return false;
  }
  const std::optional<QString> answer = take(openAnswers);
  // A std::nullopt answer cancels and leaves fileName as the caller set it.
  if (!answer) return false;
  fileName = *answer;
  return true;
}

bool ScriptedDialogs::saveFile(const FileDialogSettings& settings, QString& fileName) {
  called(QStringLiteral("save"));
  saveCalls.push_back({settings.title, settings.filter, settings.defaultExtension, fileName});
  if (saveAnswers.empty()) {
    unexpected << QStringLiteral("save dialog ") + settings.title;
    return false;
  }
  const std::optional<QString> answer = take(saveAnswers);
  if (!answer) return false;
  fileName = *answer;
  return true;
}

bool ScriptedDialogs::chooseColor(QColor& color) {
  called(QStringLiteral("color"));
  colorCalls.push_back(color);
  if (colorAnswers.empty()) {
    unexpected << QStringLiteral("colour dialog");
    return false;
  }
  const std::optional<QColor> answer = take(colorAnswers);
  if (!answer) return false;
  color = *answer;
  return true;
}

bool ScriptedDialogs::chooseFont(QFont& font) {
  called(QStringLiteral("font"));
  fontCalls.push_back(font);
  if (fontAnswers.empty()) {
    unexpected << QStringLiteral("font dialog");
    return false;
  }
  const std::optional<QFont> answer = take(fontAnswers);
  if (!answer) return false;
  font = *answer;
  return true;
}

std::optional<PageChoice> ScriptedDialogs::choosePage(const QString& fileName,
                                                      const PagedDocument& document) {
  called(QStringLiteral("page"));
  // Only the page count of the document is kept, not the document itself.
  pageCalls.push_back({fileName, document.pageCount()});
  if (pageAnswers.empty()) {
    unexpected << QStringLiteral("page dialog");
    return std::nullopt;
  }
  // Returned as queued, so a std::nullopt entry reads as a cancel just like an empty script.
  return take(pageAnswers);
}

void ScriptedDialogs::notice(const QString& title, const QString& text) {
  called(QStringLiteral("notice"));
  notices.push_back({title, text});
}

void ScriptedDialogs::error(const QString& title, const QString& text) {
  called(QStringLiteral("error"));
  errors.push_back({title, text});
}

ConfirmAnswer ScriptedDialogs::confirm(const QString& text, ConfirmButtons buttons) {
  called(QStringLiteral("confirm"));
  confirms.push_back({text, buttons});
  if (confirmAnswers.empty()) {
    unexpected << QStringLiteral("confirmation ") + text;
    // With no scripted answer the confirmation reads as Cancel, the same as closing the box.
    return ConfirmAnswer::Cancel;
  }
  const ConfirmAnswer answer = confirmAnswers.front();
  confirmAnswers.pop_front();
  return answer;
}

bool ScriptedDialogs::askName(const QString& title, const QString& /*prompt*/, QString& name) {
  called(QStringLiteral("name"));
  // The prompt is ignored; the record pairs the title with the name the dialog started with, e.g.
  // "Rename: Curve 1".
  nameCalls << title + QStringLiteral(": ") + name;
  if (nameAnswers.empty()) {
    unexpected << QStringLiteral("name dialog ") + title;
    return false;
  }
  const std::optional<QString> answer = take(nameAnswers);
  if (!answer) return false;
  name = *answer;
  return true;
}

std::optional<AxisValueAnswer> ScriptedDialogs::askAxisValues(const QString& title,
                                                              const AxisValueQuestion& question) {
  called(QStringLiteral("value"));
  valueCalls << title;
  valueQuestions.push_back(question);
  if (valueAnswers.empty()) {
    unexpected << QStringLiteral("value dialog ") + title;
    return std::nullopt;
  }
  return take(valueAnswers);
}

std::optional<ExtractAnswer> ScriptedDialogs::askExtraction(const ExtractQuestion& question) {
  called(QStringLiteral("extract"));
  extractQuestions.push_back(question);
  if (extractAnswers.empty()) {
    unexpected << QStringLiteral("extract dialog");
    return std::nullopt;
  }
  return take(extractAnswers);
}

QAction* ScriptedDialogs::popupMenu(QMenu& menu, const QPoint& globalPos) {
  called(QStringLiteral("popup"));
  QStringList items;
  // Only the menu's own visible actions are listed, in order; hidden ones and the contents of
  // submenus are left out.
  for (QAction* action : menu.actions())
    if (action->isVisible()) items << action->text();
  popups.push_back({menu.objectName(), globalPos, items});
  if (popupAnswers.empty()) {
    unexpected << QStringLiteral("pop-up menu ") + menu.objectName();
    return nullptr;
  }
  // The answer is matched against objectName, not the shown text.
  const QString answer = popupAnswers.front();
  popupAnswers.pop_front();
  // An item of a submenu (a curve of Curves) is chosen by its name as well.
  for (QAction* action : menu.findChildren<QAction*>())
    if (action->objectName() == answer) return action;
  // Reached when no action anywhere under the menu has the answered object name.
  return nullptr;
}

// Only the texts are kept, in the order the boxes were shown; titles are dropped.
QStringList ScriptedDialogs::errorTexts() const {
  QStringList texts;
  for (const Box& box : errors)
    texts << box.text;
  return texts;
}

QStringList ScriptedDialogs::noticeTexts() const {
  QStringList texts;
  for (const Box& box : notices)
    texts << box.text;
  return texts;
}

}  // namespace zelm::test

#pragma once

#include <functional>
#include <span>

#include <QKeySequence>
#include <QList>
#include <QString>

class QAbstractButton;
class QWidget;

namespace zelm {

/// Whether the picture view follows the picture once a command has run. Every command that may
/// change the picture or the view's size is followed by it; the loupe's switch changes only what
/// lies over the view.
enum class ViewRefresh { AfterCommand, None };

/// One command of the window's keyboard: its keys, where they work and what they run.
struct CommandKey {
  QList<QKeySequence> keys{};
  /// The widget that must have the focus for the keys to work, or none: anywhere in the window.
  QWidget* focus = nullptr;
  /// The button that runs the same command, or none. Its tooltip reads "<tip> (<first key>)",
  /// and the keys work only while it is enabled and shown.
  QAbstractButton* button = nullptr;
  QString tip{};
  /// Whether there is anything to do now; always when empty. A key with nothing to do is
  /// taken and does nothing.
  std::function<bool()> available{};
  std::function<void()> run{};
  ViewRefresh refresh = ViewRefresh::AfterCommand;
};

/// Runs a command's work through the window's error handler.
using CommandRunner = std::function<void(const CommandKey&)>;

/// Gives the window the keys of its commands. Each works only while the window is the active
/// one and no modal dialog, message box or pop-up menu is open, and then runs its command
/// through `runner`. A text field that takes a key for itself (Ctrl+V, Ctrl+C or a letter typed
/// into it) keeps it: Qt offers a focused field the keys it edits with before any key of its
/// window.
void GiveCommandKeys(QWidget& window, std::span<const CommandKey> commands,
                     const CommandRunner& runner);

}  // namespace zelm

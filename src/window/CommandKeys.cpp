#include "window/CommandKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QShortcut>

namespace zelm {

void GiveCommandKeys(QWidget& window, std::span<const CommandKey> commands,
                     const CommandRunner& runner) {
  for (const CommandKey& command : commands) {
    QWidget* owner = command.focus ? command.focus : &window;
    auto* shortcut = new QShortcut(owner);
    shortcut->setKeys(command.keys);
    shortcut->setContext(command.focus ? Qt::WidgetShortcut : Qt::WindowShortcut);
    // Qt keeps a window's keys from it while a modal dialog or a pop-up menu is open; the check
    // states the rule where the key is handled, whatever the platform does with activation.
    QObject::connect(shortcut, &QShortcut::activated, owner, [command, runner] {
      if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
      if (command.button && !(command.button->isEnabled() && command.button->isVisible())) return;
      if (command.available && !command.available()) return;
      runner(command);
    });
    if (command.button)
      command.button->setToolTip(command.tip + QStringLiteral(" (") +
                                 command.keys.front().toString(QKeySequence::NativeText) +
                                 QLatin1Char(')'));
  }
}

}  // namespace zelm

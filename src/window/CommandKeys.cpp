#include "window/CommandKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QShortcut>

namespace zelm {

void GiveCommandKey(QAbstractButton& button, const QKeySequence& key, const QString& tip) {
  auto* shortcut = new QShortcut(key, button.window());
  shortcut->setContext(Qt::WindowShortcut);
  // Qt keeps a window's keys from it while a modal dialog or a pop-up menu is open; the check
  // states the rule where the key is handled, whatever the platform does with activation.
  QObject::connect(shortcut, &QShortcut::activated, &button, [&button] {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    if (button.isEnabled() && button.isVisible()) button.click();
  });
  button.setToolTip(tip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) +
                    QLatin1Char(')'));
}

}  // namespace zelm

#pragma once

#include <QKeySequence>
#include <QString>

class QAbstractButton;

namespace zelm {

/// Gives a command button a key of its window: the key clicks the button, so that the command
/// runs exactly as from the mouse, and the button's tooltip reads "<tip> (<key>)". The key works
/// only while the button's window is the active one and no modal dialog, message box or pop-up
/// menu is open; a text field that takes the key for itself keeps it.
void GiveCommandKey(QAbstractButton& button, const QKeySequence& key, const QString& tip);

}  // namespace zelm

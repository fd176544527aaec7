#pragma once

#include <QString>

class QSettings;
class QWidget;

namespace zelm {

/// The file in the user's configuration folder that remembers the window's size and position
/// from one run to the next.
QString WindowPlacementFile();

/// Gives the window the size, position and maximised state remembered in the settings. A
/// remembered place that no longer lies wholly on one of the screens (a smaller or a missing
/// monitor) is ignored, and the window keeps its default size and position. Returns true when
/// the window is to be shown maximised.
bool RestoreWindowPlacement(QWidget& window, const QSettings& settings);

/// Remembers the window's size and position (its size before it was maximised, and whether it
/// was) in the settings.
void SaveWindowPlacement(const QWidget& window, QSettings& settings);

/// "Unlimited points" as the settings remember it: off unless it was left on.
bool RememberedUnlimitedPoints(const QSettings& settings);
void RememberUnlimitedPoints(bool on, QSettings& settings);

}  // namespace zelm

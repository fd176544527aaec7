/*
 * Stores a top-level window's placement, and one on/off option, in a caller-supplied QSettings
 * under fixed keys, and reads them back. Saving records the frame's top-left, the client area's
 * size and a maximised flag, then syncs at once. Restoring gives up, leaving the window as it is,
 * when a value is missing, the size is below the window's minimum, or the frame would not fit
 * wholly on one screen. Otherwise it resizes before moving and returns the maximised flag, which
 * the caller must act on.
 */
#include "window/WindowPlacement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace zelm {

namespace {

const QString kPosition = QStringLiteral("window/position");
const QString kSize = QStringLiteral("window/size");
const QString kMaximized = QStringLiteral("window/maximized");
const QString kUnlimitedPoints = QStringLiteral("points/unlimited");

// A frame spanning two monitors fails even when their union covers it, since each screen's
// available geometry is tested alone.
bool fitsOnAScreen(const QRect& frame) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->availableGeometry().contains(frame)) return true;
  }
  return false;
}

}  // namespace

QString WindowPlacementFile() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
         QStringLiteral("/window.ini");
}

bool RestoreWindowPlacement(QWidget& window, const QSettings& settings) {
  const QPoint position = settings.value(kPosition).toPoint();
  const QSize size = settings.value(kSize).toSize();
  // An absent size reads as an invalid QSize, so a first run with no file takes this exit.
  if (!settings.contains(kPosition) || !size.isValid()) return false;
  if (size.width() < window.minimumWidth() || size.height() < window.minimumHeight()) return false;
  // The frame is about as much larger than the client area as it is now.
  const QSize frame = window.frameGeometry().size() - window.size();
  if (!fitsOnAScreen(QRect(position, size + frame))) return false;
  window.resize(size);
  window.move(position);
  // The maximised state is only reported, never applied, so the caller decides how to show the
  // window.
  return settings.value(kMaximized).toBool();
}

void SaveWindowPlacement(const QWidget& window, QSettings& settings) {
  const bool maximized = window.isMaximized() || window.isFullScreen();
  // While maximised, geometry() is the maximised one, so normalGeometry() supplies the size to
  // return to.
  const QRect normal = maximized ? window.normalGeometry() : window.geometry();
  // The position is the frame's, as move() takes it; the size is the client area's.
  const QPoint framePosition =
      maximized
          ? normal.topLeft() - (window.geometry().topLeft() - window.frameGeometry().topLeft())
          : window.frameGeometry().topLeft();
  settings.setValue(kPosition, framePosition);
  settings.setValue(kSize, normal.size());
  settings.setValue(kMaximized, maximized);
  // Syncing here puts the values on disk even if the program later ends without QSettings being
  // destroyed.
  settings.sync();
}

bool RememberedUnlimitedPoints(const QSettings& settings) {
  return settings.value(kUnlimitedPoints, false).toBool();
}

void RememberUnlimitedPoints(bool on, QSettings& settings) {
  settings.setValue(kUnlimitedPoints, on);
  settings.sync();
}

}  // namespace zelm

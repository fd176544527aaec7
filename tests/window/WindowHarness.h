#pragma once

#include <memory>

#include <QByteArray>
#include <QPoint>
#include <QRgb>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include "ScriptedDialogs.h"
#include "window/UMain.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace zelm::test {

/// A BMP file of the given size and depth (24 or 8 bits) filled with one colour. The 8-bit one
/// has the colour table white, black, red, green, blue, then greys, and is filled with entry 0.
QByteArray BmpBytes(int width, int height, int bitsPerPixel, QRgb fill = qRgb(255, 255, 255));
/// A 16 x 16 icon file with one 32-bit image.
QByteArray IcoBytes();
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);
/// The bits per pixel field of a BMP file's information header.
int BmpBitsPerPixel(const QString& path);

/// Sets the locale (LC_ALL) for as long as it lives and tells the window, as a change of the
/// regional settings does; an empty name leaves the locale as it is.
class ScopedLocale {
 public:
  ScopedLocale(TForm1& form, const QByteArray& name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  void announce();
  TForm1& m_form;
  bool m_active;
  QByteArray m_saved;
};

/// The window with scripted dialogs, shown under the offscreen platform, and the user's hands.
class WindowHarness {
 public:
  WindowHarness();
  ~WindowHarness();

  TForm1& form() { return *m_form; }
  ScriptedDialogs& dialogs() { return *m_dialogs; }
  const DigitizerState& state() const { return m_form->state(); }
  QString path(const QString& name) const { return m_dir.filePath(name); }

  QWidget* image1() const;
  QListWidget* listBox1() const;
  QLineEdit* edit(const char* name) const;
  QLabel* label(const char* name) const;
  QCheckBox* checkBox(const char* name) const;
  QToolButton* button(const char* name) const;

  /// Writes a white 24-bit picture into the temporary folder and returns its path.
  QString writePicture(const QString& name, int width, int height, int bitsPerPixel = 24);
  /// Writes a white 631 x 485 chart with a black line 3 pixels thick along y = 200 from x = 60
  /// to 560, and three blue squares 7 pixels wide centred at (150, 350), (300, 330) and
  /// (450, 360), as a file of the name's kind, into the temporary folder; returns its path.
  QString writeStrokeChart(const QString& name);
  /// LOAD with the open dialog answering fileName.
  void load(const QString& fileName);
  /// A right-button drag on Image1; the view's menu that follows is dismissed.
  void rightDrag(QPoint from, QPoint to);
  /// A left click on Image1 (press and release at the same place).
  void leftClick(QPoint at);
  void press(Qt::MouseButton button, QPoint at);
  void release(Qt::MouseButton button, QPoint at);
  /// Types the text into the field, replacing what it held.
  void type(const char* field, const QString& text);
  void click(const char* button);
  /// The standard chart: a 631 x 485 picture (scales 1.0) loaded, the Y axis (100, 50)-(100,
  /// 300) and the X axis (50, 280)-(500, 280).
  void loadChartWithAxes(int bitsPerPixel = 24);
  /// The list box's lines as shown.
  QStringList listLines() const;
  /// Clicks the list line (selects it), or right-clicks the list box at a line.
  void clickLine(int row, Qt::MouseButton button = Qt::LeftButton);

 private:
  QTemporaryDir m_dir;
  ScriptedDialogs* m_dialogs;
  std::unique_ptr<TForm1> m_form;
};

}  // namespace zelm::test

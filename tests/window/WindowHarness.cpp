/*
 * Provides helpers for the window tests: byte builders for small BMP and ICO files, file read and
 * write helpers, a locale switcher, and a harness that shows the main form with ScriptedDialogs.
 * The harness keeps a plain pointer to the dialogs it hands to the form, so tests can queue
 * answers before driving the form with simulated mouse clicks and typing. Helpers such as load and
 * rightDrag queue the answer that their click or drag will need before sending it, because the
 * dialog opens while the event is being handled.
 */
#include "WindowHarness.h"

#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <QtEndian>

namespace zelm::test {

namespace {

// Writes the low 16 bits of value in little-endian order, the byte order of the BMP and ICO
// headers.
void put16(QByteArray& bytes, int value) {
  bytes.append(static_cast<char>(value & 0xFF));
  bytes.append(static_cast<char>((value >> 8) & 0xFF));
}

// Writes the low 32 bits of value in little-endian order, lowest byte first.
void put32(QByteArray& bytes, qint64 value) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes.append(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

// With an empty name the object does nothing at all, so the destructor restores nothing either.
ScopedLocale::ScopedLocale(TForm1& form, const QByteArray& name)
    : m_form(form), m_active(!name.isEmpty()) {
  if (!m_active) return;
  m_saved = qgetenv("LC_ALL");
  qputenv("LC_ALL", name);
  announce();
}

ScopedLocale::~ScopedLocale() {
  if (!m_active) return;
  qputenv("LC_ALL", m_saved);
  announce();
}

// The event is posted and then processed at once, so the form has handled the change before the
// constructor or destructor returns.
void ScopedLocale::announce() {
  QCoreApplication::postEvent(&m_form, new QEvent(QEvent::LocaleChange));
  QCoreApplication::processEvents();
}

QByteArray BmpBytes(int width, int height, int bitsPerPixel, QRgb fill) {
  // Each row is padded to a multiple of 4 bytes. For 631 pixels at 24 bits that is (15144 + 31) /
  // 32 * 4 = 1896 bytes, 3 more than 631 * 3. At 8 bits it is 632 bytes.
  const int stride = (width * bitsPerPixel + 31) / 32 * 4;
  const int tableEntries = bitsPerPixel == 8 ? 256 : 0;
  // Pixel data starts after the 14-byte file header, the 40-byte information header and, at 8
  // bits, 256 four-byte table entries: 14 + 40 + 1024 = 1078.
  const int offset = 14 + 40 + tableEntries * 4;
  QByteArray bytes;
  bytes.append("BM");
  put32(bytes, offset + stride * height);
  put32(bytes, 0);
  put32(bytes, offset);
  put32(bytes, 40);
  put32(bytes, width);
  // A positive height stores the rows bottom-up; every row here is the same, so the order does not
  // matter.
  put32(bytes, height);  // bottom-up
  put16(bytes, 1);
  put16(bytes, bitsPerPixel);
  put32(bytes, 0);  // no compression
  put32(bytes, stride * height);
  put32(bytes, 3780);
  put32(bytes, 3780);
  put32(bytes, tableEntries);
  put32(bytes, 0);
  if (bitsPerPixel == 8) {
    const QRgb table[] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0),
                          qRgb(0, 0, 255)};
    for (int i = 0; i < 256; ++i) {
      // The first five entries come from the table and the rest are greys, with entry i being (i,
      // i, i).
      const QRgb c = i < 5 ? table[i] : qRgb(i, i, i);
      bytes.append(static_cast<char>(qBlue(c)));
      bytes.append(static_cast<char>(qGreen(c)));
      bytes.append(static_cast<char>(qRed(c)));
      bytes.append('\0');
    }
  }
  // At 8 bits the row keeps its zero bytes, so every pixel points to table entry 0 and fill is not
  // used.
  QByteArray row(stride, '\0');
  for (int x = 0; x < width; ++x) {
    if (bitsPerPixel == 24) {
      // Pixels are stored as blue, green, red, 3 bytes each.
      row[x * 3] = static_cast<char>(qBlue(fill));
      row[x * 3 + 1] = static_cast<char>(qGreen(fill));
      row[x * 3 + 2] = static_cast<char>(qRed(fill));
    }
  }
  for (int y = 0; y < height; ++y)
    bytes.append(row);
  return bytes;
}

QByteArray IcoBytes() {
  const int size = 16;
  QByteArray image;
  put32(image, 40);
  put32(image, size);
  // The height field counts the colour image and the AND mask together, so it is twice the real
  // height.
  put32(image, size * 2);  // the colour image and the mask
  put16(image, 1);
  put16(image, 32);
  put32(image, 0);
  put32(image, size * size * 4 + size * 4);
  put32(image, 0);
  put32(image, 0);
  put32(image, 0);
  put32(image, 0);
  // Each of the 256 pixels is written as the same 32-bit value.
  for (int i = 0; i < size * size; ++i)
    put32(image, 0xFF2040C0);
  image.append(QByteArray(size * 4, '\0'));  // the mask: every pixel shown

  QByteArray bytes;
  put16(bytes, 0);
  put16(bytes, 1);  // an icon
  put16(bytes, 1);  // one image
  bytes.append(static_cast<char>(size));
  bytes.append(static_cast<char>(size));
  bytes.append('\0');
  bytes.append('\0');
  put16(bytes, 1);
  put16(bytes, 32);
  put32(bytes, image.size());
  // The image starts straight after the 6-byte header and the one 16-byte directory entry: 6 + 16
  // = 22.
  put32(bytes, 22);
  bytes.append(image);
  return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A file that cannot be opened, or is written short, stops the whole test run.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  // An unreadable file gives an empty array, which callers such as BmpBitsPerPixel turn into -1.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

int BmpBitsPerPixel(const QString& path) {
  const QByteArray bytes = ReadFile(path);
  // The field is 2 bytes at offset 28 (14 file header bytes plus width, height and planes), so at
  // least 30 bytes are needed.
  if (bytes.size() < 30) return -1;
  return qFromLittleEndian<quint16>(bytes.constData() + 28);
}

WindowHarness::WindowHarness() {
  auto dialogs = std::make_unique<ScriptedDialogs>();
  // The raw pointer is taken before ownership moves into the form, and it stays valid for as long
  // as m_form lives.
  m_dialogs = dialogs.get();
  m_form = std::make_unique<TForm1>(std::move(dialogs));
  m_form->show();
  if (!QTest::qWaitForWindowExposed(m_form.get())) qWarning("the window was not exposed");
}

// Members are destroyed in reverse order, so the form, which was handed the dialogs, goes before
// the temporary folder is removed.
WindowHarness::~WindowHarness() = default;

QWidget* WindowHarness::image1() const {
  return m_form->findChild<QWidget*>(QStringLiteral("Image1"));
}

QListWidget* WindowHarness::listBox1() const {
  return m_form->findChild<QListWidget*>(QStringLiteral("ListBox1"));
}

QLineEdit* WindowHarness::edit(const char* name) const {
  return m_form->findChild<QLineEdit*>(QLatin1String(name));
}

QLabel* WindowHarness::label(const char* name) const {
  return m_form->findChild<QLabel*>(QLatin1String(name));
}

QCheckBox* WindowHarness::checkBox(const char* name) const {
  return m_form->findChild<QCheckBox*>(QLatin1String(name));
}

QToolButton* WindowHarness::button(const char* name) const {
  return m_form->findChild<QToolButton*>(QLatin1String(name));
}

QString WindowHarness::writePicture(const QString& name, int width, int height, int bitsPerPixel) {
  const QString file = path(name);
  WriteFile(file, BmpBytes(width, height, bitsPerPixel));
  return file;
}

QString WindowHarness::writeStrokeChart(const QString& name) {
  QImage image(631, 485, QImage::Format_RGB888);
  image.fill(Qt::white);
  for (int x = 60; x <= 560; ++x)
    for (int y = 199; y <= 201; ++y)
      image.setPixelColor(x, y, Qt::black);
  for (const QPoint centre : {QPoint(150, 350), QPoint(300, 330), QPoint(450, 360)})
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy)
        image.setPixelColor(centre.x() + dx, centre.y() + dy, QColor(0, 0, 255));
  const QString file = path(name);
  image.save(file);
  return file;
}

void WindowHarness::load(const QString& fileName) {
  // The answer is queued before the click, because the open dialog is asked for while the click is
  // being handled.
  m_dialogs->openAnswers.push_back(fileName);
  click("SpeedButton1");
}

void WindowHarness::press(Qt::MouseButton button, QPoint at) {
  QTest::mousePress(image1(), button, Qt::NoModifier, at);
}

void WindowHarness::release(Qt::MouseButton button, QPoint at) {
  QTest::mouseRelease(image1(), button, Qt::NoModifier, at);
}

void WindowHarness::rightDrag(QPoint from, QPoint to) {
  // An empty answer is queued for the view's pop-up menu; it has to be in place before the press,
  // because the menu opens while the mouse events are handled.
  m_dialogs->popupAnswers.push_back(QString());
  press(Qt::RightButton, from);
  release(Qt::RightButton, to);
}

void WindowHarness::leftClick(QPoint at) {
  press(Qt::LeftButton, at);
  release(Qt::LeftButton, at);
}

void WindowHarness::type(const char* field, const QString& text) {
  QLineEdit* line = edit(field);
  line->setFocus();
  // Selecting everything and pressing Delete clears the field, so the typed text replaces the old
  // one instead of being inserted into it.
  line->selectAll();
  QTest::keyClick(line, Qt::Key_Delete);
  QTest::keyClicks(line, text);
}

void WindowHarness::click(const char* name) {
  QWidget* widget = m_form->findChild<QWidget*>(QLatin1String(name));
  // A missing control stops the run, instead of leaving a null pointer to crash the click.
  if (!widget) qFatal("no control %s", name);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void WindowHarness::loadChartWithAxes(int bitsPerPixel) {
  load(writePicture(QStringLiteral("chart.bmp"), 631, 485, bitsPerPixel));
  // The Y axis is drawn first, then the X axis, each as a right-button drag that dismisses its
  // menu.
  rightDrag({100, 50}, {100, 300});
  rightDrag({50, 280}, {500, 283});
}

QStringList WindowHarness::listLines() const {
  QStringList lines;
  for (int i = 0; i < listBox1()->count(); ++i)
    lines << listBox1()->item(i)->text();
  return lines;
}

void WindowHarness::clickLine(int row, Qt::MouseButton button) {
  QListWidget* list = listBox1();
  // The item rectangle is in viewport coordinates, so the click goes to the viewport rather than
  // to the list widget.
  const QPoint at = list->visualItemRect(list->item(row)).center();
  QTest::mouseClick(list->viewport(), button, Qt::NoModifier, at);
}

}  // namespace zelm::test

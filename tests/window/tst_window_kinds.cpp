// Pictures of other kinds on the main window: a PNG loaded, annotated and saved, a PDF page
// chosen in the page question, pasted and dropped pictures, the file given at start, and the
// page question's own dialog.
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "WindowHarness.h"
#include "window/CommandLine.h"
#include "window/PageDialog.h"

using namespace zelm;
using namespace zelm::test;

namespace {

// Joins the fixtures folder, which the build fixes in ZELM_FIXTURES_DIR, to the name with a slash
// between them, so "chart.pdf" becomes "<fixtures>/chart.pdf"; the result is compared as is
// against the names the window reports.
QString fixture(const char* name) {
  return QStringLiteral(ZELM_FIXTURES_DIR "/") + QLatin1String(name);
}

/// A picture of 631 x 485 pixels (scales 1.0 in the stretched view) with a transparent left half.
QImage chartImage() {
  // ARGB32 is used so that the left columns can carry alpha 0; the load test then checks that they
  // come out white on the 24-bit bitmap, rgbAt(10, 10) == 0xFFFFFF.
  QImage image(631, 485, QImage::Format_ARGB32);
  // Every pixel starts opaque blue, and only columns 300 and up keep it, which the tests read at x
  // = 400 as 0x0000FF.
  image.fill(qRgba(0, 0, 255, 255));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < 300; ++x)
      image.setPixel(x, y, qRgba(0, 0, 0, 0));
  return image;
}

/// Another program's picture on the clipboard as Qt's platform clipboards hand it over: the
/// bytes of a PNG file, which Qt decodes into an image, with its own allocation limit, only when
/// the image is asked for.
class ForeignPicture final : public QMimeData {
 public:
  // Only the encoded bytes are kept, so a header-only PNG of 20000 x 20000 pixels costs nothing
  // until the window asks for the image.
  explicit ForeignPicture(QByteArray png) : m_png(std::move(png)) {}
  QStringList formats() const override { return {QStringLiteral("image/png")}; }
  // Also answers yes for application/x-qt-image, the format QMimeData::hasImage asks about, so the
  // window sees an image although formats() lists only the PNG bytes.
  bool hasFormat(const QString& type) const override {
    return type == QLatin1String("image/png") || type == QLatin1String("application/x-qt-image");
  }

 protected:
  // The image is decoded on every request through QImage::fromData, so QImageReader's allocation
  // limit applies there; a picture beyond it gives a null QImage. Any other type gives an empty
  // QVariant.
  QVariant retrieveData(const QString& type, QMetaType) const override {
    if (type == QLatin1String("image/png")) return m_png;
    if (type == QLatin1String("application/x-qt-image")) return QImage::fromData(m_png, "PNG");
    return {};
  }

 private:
  QByteArray m_png;
};

/// A PNG file of one colour: small, however many pixels it has.
QByteArray plainPng(int width, int height, QRgb color) {
  // The inner block ends the image and the buffer before png is returned, so nothing writes into
  // the array after that.
  QByteArray png;
  {
    // RGB32 has no alpha, and one colour compresses to a small file even at 7000 x 7000 pixels.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  return png;
}

/// The signature and header chunk of a PNG file of width x height 8-bit RGB pixels, and no
/// pixel data.
QByteArray pngHeader(std::uint32_t width, std::uint32_t height) {
  // Appends the four bytes most significant first, as PNG stores its integers; for example 13
  // becomes 00 00 00 0D.
  const auto bigEndian = [](QByteArray& out, std::uint32_t value) {
    for (int shift : {24, 16, 8, 0})
      out.append(static_cast<char>(value >> shift));
  };
  // The type and the data are built in one array because the chunk's CRC covers both, but not the
  // length in front of them.
  QByteArray chunk("IHDR");
  bigEndian(chunk, width);
  bigEndian(chunk, height);
  chunk.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, not interlaced
  // This is the bitwise CRC-32 that PNG uses: it starts from all ones, shifts right once per bit,
  // and xors in 0xEDB88320 when the low bit was set. The value is inverted when it is written out
  // at the end.
  std::uint32_t crc = 0xFFFFFFFF;
  for (const char c : chunk) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  // After the eight-byte signature comes the data length, 13 = 4 for the width + 4 for the height
  // + 5 bytes of settings.
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  bigEndian(png, 13);
  png += chunk;
  // The file ends after the header chunk. No pixel data follows, so a reader can learn the size
  // but can never decode the pixels.
  bigEndian(png, ~crc);
  return png;
}

/// Sends a drag over the window and, when it is accepted, the drop; returns whether it was.
bool dragAndDrop(TForm1& form, const QList<QUrl>& urls) {
  // The events hold only a pointer to data. Both are delivered synchronously by sendEvent, so the
  // stack object outlives them.
  QMimeData data;
  data.setUrls(urls);
  const QPoint at(100, 100);
  // sendEvent delivers straight to the window's drag handler, with no drag session; the handler
  // alone decides whether the drag is accepted.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &enter);
  // A drag that is not accepted gets no drop, as with a real drag. Callers read false as
  // "refused".
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &drop);
  // The load follows once the drop has ended.
  QCoreApplication::processEvents();
  return true;
}

/// A document of pages of the given sizes in points, each preview filled with its page number.
class FakeDocument final : public PagedDocument {
 public:
  // Pages are numbered from 1, and pageSize reads element page - 1, so callers must pass 1 to
  // pageCount.
  explicit FakeDocument(std::vector<QSizeF> pages) : m_pages(std::move(pages)) {}
  int pageCount() const override { return static_cast<int>(m_pages.size()); }
  QSizeF pageSize(int page) const override { return m_pages[static_cast<std::size_t>(page - 1)]; }
  // Each preview is side x side/2 pixels with grey level equal to the page number, so a test can
  // tell which page it shows; previews counts the calls.
  QImage preview(int page, int side) const override {
    QImage image(side, side / 2, QImage::Format_RGB32);
    image.fill(qRgb(page, page, page));
    ++previews;
    return image;
  }
  // It is mutable because preview() is const and still has to count.
  mutable int previews = 0;

 private:
  std::vector<QSizeF> m_pages;
};

}  // namespace

// QTest runs each private slot as one test, in the order declared, and calls a slot's _data twin
// first to supply its rows.
class WindowKinds : public QObject {
  Q_OBJECT

 private slots:
  void pngIsLoadedAnnotatedAndSavedAsPng();
  void pdfPageIsChosenInTheQuestion();
  void cancelledPageQuestionCancelsTheLoad();
  void damagedPdfNamesTheFile();
  void metafileIsDrawnButCannotBeAnnotated();
  void pasteLoadsTheClipboardsPicture();
  void pasteOfACopiedFile();
  void pasteOfALargePicture_data();
  void pasteOfALargePicture();
  void pasteWithNothingToLoad_data();
  void pasteWithNothingToLoad();
  void pasteInATextFieldPastesText();
  void dropLoadsTheFirstFile();
  void dragOfOtherFilesIsRefused();
  void fileGivenAtStart();
  void commandLine_data();
  void commandLine();
  void pageDialogAsksPageAndResolution();
  void pageDialogOfOnePageAsksOnlyTheResolution();
  void pageDialogAnswersReturnAndEscape();
};

// Writes the chart as a PNG, loads it, annotates it, and saves both the coordinates and the
// picture.
void WindowKinds::pngIsLoadedAnnotatedAndSavedAsPng() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  const QString png = w.path(QStringLiteral("chart.png"));
  QVERIFY(chartImage().save(png, "PNG"));
  w.load(png);
  QVERIFY(d.errors.empty());
  QVERIFY(w.image1()->isEnabled());
  QCOMPARE(w.label("LWidth")->text(), QStringLiteral("631"));
  // The transparent half lies on white; the line colours are exact on the 24-bit picture.
  const Picture& picture = w.form().picture();
  QCOMPARE(picture.bitmap().bitsPerPixel(), 24);
  QCOMPARE(picture.bitmap().rgbAt(10, 10), 0xFFFFFFu);
  QCOMPARE(picture.bitmap().rgbAt(400, 10), 0x0000FFu);

  // Axes redraw from the clean copy: the file may be gone.
  QFile::remove(png);
  // Two right drags draw the axes, one vertical at x = 100 and one horizontal at y = 280; the
  // pixel (350, 280) lies on the horizontal line and turns black.
  w.rightDrag({100, 50}, {100, 300});
  w.rightDrag({50, 280}, {500, 280});
  QVERIFY(d.errors.empty());
  QVERIFY(w.state().XAxisDrawn);
  QCOMPARE(picture.bitmap().rgbAt(350, 280), 0x000000u);
  // A left click inside the picture adds one coordinate line to the list.
  w.leftClick({200, 200});
  QCOMPARE(w.listLines().size(), 1);

  // SAVE asks twice: first for the coordinates file, then for the picture. saveCalls[1] is the
  // picture's question, whose filter offers BMP and PNG.
  d.saveAnswers = {w.path(QStringLiteral("chart.txt")), w.path(QStringLiteral("saved.png"))};
  w.click("SpeedButton2");
  QCOMPARE(d.saveCalls[1].filter,
           QStringLiteral("Windows Bitmap (*.bmp)|*.bmp|PNG image (*.png)|*.png"));
  const QImage saved(w.path(QStringLiteral("saved.png")), "PNG");
  QCOMPARE(saved.size(), QSize(631, 485));
  // The alpha byte is masked off, so only the colour is compared whatever format the saved PNG
  // has.
  QCOMPARE(saved.pixel(350, 280) & 0xFFFFFF, 0x000000u);
  QCOMPARE(saved.pixel(400, 10) & 0xFFFFFF, 0x0000FFu);
  QVERIFY(d.unexpected.isEmpty());
}

void WindowKinds::pdfPageIsChosenInTheQuestion() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  // One scripted answer: page 2 at 144 dots per inch.
  d.pageAnswers = {PageChoice{2, 144}};
  w.load(fixture("chart.pdf"));
  QCOMPARE(d.pageCalls.size(), 1u);
  QCOMPARE(d.pageCalls[0].fileName, fixture("chart.pdf"));
  QCOMPARE(d.pageCalls[0].pageCount, 2);
  QVERIFY(d.busyDuring.isEmpty());
  QVERIFY(d.errors.empty());
  // 48 x 32 points at 144 dots per inch; the second page's first cell is colour 23.
  QCOMPARE(w.label("LWidth")->text(), QStringLiteral("96"));
  QCOMPARE(w.label("LHeight")->text(), QStringLiteral("64"));
  QVERIFY(w.image1()->isEnabled());
  // The fixture's colour for cell 23: red (37*23+20) % 256 = 871 % 256 = 103, green 1723 % 256 =
  // 187, blue 2759 % 256 = 199.
  const std::uint32_t cell23 =
      ((37 * 23 + 20) % 256) << 16 | ((71 * 23 + 90) % 256) << 8 | ((113 * 23 + 160) % 256);
  QCOMPARE(w.form().picture().bitmap().rgbAt(5, 5), cell23);
  QVERIFY(d.unexpected.isEmpty());
}

void WindowKinds::cancelledPageQuestionCancelsTheLoad() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  const QString before = w.form().openDialogFileName();
  // nullopt is the page question's cancel.
  d.pageAnswers = {std::nullopt};
  w.load(fixture("chart.pdf"));
  QCOMPARE(d.pageCalls.size(), 1u);
  QVERIFY(d.errors.empty());
  // As a cancelled open dialog: the name, the picture and the work as they were.
  QCOMPARE(w.form().openDialogFileName(), before);
  QCOMPARE(w.form().picture().width(), 631);
  QVERIFY(w.state().XAxisDrawn);
  QVERIFY(w.state().YAxisDrawn);
  QVERIFY(d.unexpected.isEmpty());
}

void WindowKinds::damagedPdfNamesTheFile() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  // The error names the file, and no page question is asked for a document that fails to open; the
  // earlier picture and axes remain.
  w.load(fixture("locked.pdf"));
  QCOMPARE(d.errorTexts(), QStringList{QStringLiteral("The PDF document %1 is protected by a "
                                                      "password.")
                                           .arg(fixture("locked.pdf"))});
  QVERIFY(d.pageCalls.empty());
  QCOMPARE(w.form().picture().width(), 631);
  QVERIFY(w.state().XAxisDrawn);
}

void WindowKinds::metafileIsDrawnButCannotBeAnnotated() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  // A metafile loads and shows, but with an error box, and the view stays disabled so that nothing
  // can be drawn on it.
  w.load(fixture("chart.wmf"));
  QVERIFY(d.errorTexts() ==
          QStringList{QStringLiteral("Can only modify an image if it contains a bitmap.")});
  QCOMPARE(w.label("LWidth")->text(), QStringLiteral("48"));
  QVERIFY(!w.image1()->isEnabled());
  // Its drawing shows: the first cell's colour.
  QCOMPARE(w.form().picture().image().pixel(4, 4) & 0xFFFFFF, 0x145AA0u);
}

void WindowKinds::pasteLoadsTheClipboardsPicture() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  // The axes and one point make unsaved work, which is why the paste asks "Save before load?"; the
  // scripted No discards that work.
  w.loadChartWithAxes();
  w.leftClick({200, 200});
  QGuiApplication::clipboard()->setImage(chartImage());
  d.confirmAnswers = {ConfirmAnswer::No};
  // Focus stays off the text fields, so Ctrl+V reaches the window's paste and not a line edit's
  // own paste, as in pasteInATextFieldPastesText.
  w.listBox1()->setFocus();
  QTest::keyClick(&w.form(), Qt::Key_V, Qt::ControlModifier);
  // "Save before load?" first, then the picture as if it had been opened.
  QCOMPARE(d.confirms.size(), 1u);
  QCOMPARE(d.confirms[0].text, QStringLiteral("Save before load?"));
  QVERIFY(d.errors.empty());
  QVERIFY(w.form().picturePasted());
  QCOMPARE(w.form().picture().bitmap().rgbAt(10, 10), 0xFFFFFFu);
  QCOMPARE(w.form().picture().bitmap().rgbAt(400, 10), 0x0000FFu);
  // The pasted picture replaces the work: no axes and no lines remain.
  QVERIFY(!w.state().XAxisDrawn);
  QCOMPARE(w.listLines().size(), 0);
  QVERIFY(w.image1()->isEnabled());
  QCOMPARE(d.openCalls.size(), 1u);  // the first LOAD's only

  // A redraw starts from the pasted picture; SAVE offers "pasted" as the picture's name.
  w.rightDrag({100, 50}, {100, 300});
  QVERIFY(d.errors.empty());
  QCOMPARE(w.form().picture().bitmap().rgbAt(100, 150), 0x000000u);
  d.saveAnswers = {w.path(QStringLiteral("coords.txt")), w.path(QStringLiteral("pasted.bmp"))};
  w.click("SpeedButton2");
  // With no file behind the picture, SAVE proposes "pasted" in the work folder, without an
  // extension.
  QCOMPARE(d.saveCalls[1].startName, w.path(QStringLiteral("pasted")));
  QVERIFY(QFile::exists(w.path(QStringLiteral("pasted.bmp"))));
  QVERIFY(d.unexpected.isEmpty());
}

void WindowKinds::pasteOfACopiedFile() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  // The clipboard takes ownership of data, so it is created with new and never deleted here.
  auto* data = new QMimeData;
  data->setUrls({QUrl::fromLocalFile(fixture("chart.gif"))});
  QGuiApplication::clipboard()->setMimeData(data);
  w.listBox1()->setFocus();
  QTest::keyClick(&w.form(), Qt::Key_V, Qt::ControlModifier);
  QVERIFY(d.errors.empty());
  // A copied file is loaded as if it had been opened, not as a paste, and its path becomes the
  // open dialog's name.
  QVERIFY(!w.form().picturePasted());
  QCOMPARE(w.form().picture().width(), 48);
  QCOMPARE(w.form().openDialogFileName(), fixture("chart.gif"));
  QVERIFY(d.unexpected.isEmpty());
}

void WindowKinds::pasteOfALargePicture_data() {
  QTest::addColumn<QByteArray>("png");
  QTest::addColumn<QString>("error");
  // 196 MB as Qt's 32-bit image, beyond Qt's own limit of 128 MiB.
  QTest::newRow("7000 x 7000 pixels") << plainPng(7000, 7000, qRgb(20, 90, 160)) << QString();
  // 1.2 GB as a 24-bit bitmap.
  QTest::newRow("beyond the pixel limit")
      << pngHeader(20000, 20000) << QStringLiteral("Bitmap image is too large.");
}

void WindowKinds::pasteOfALargePicture() {
  QFETCH(QByteArray, png);
  QFETCH(QString, error);
  // Qt's own limit, as at the start of a run that has read no picture through Qt.
  const int qtLimit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(128);
  const auto restoreLimit = qScopeGuard([qtLimit] { QImageReader::setAllocationLimit(qtLimit); });
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  w.leftClick({200, 200});
  // ForeignPicture makes the window's image request decode through QImageReader under the 128 MiB
  // limit just set.
  QGuiApplication::clipboard()->setMimeData(new ForeignPicture(png));
  d.confirmAnswers = {ConfirmAnswer::No};
  w.listBox1()->setFocus();
  QTest::keyClick(&w.form(), Qt::Key_V, Qt::ControlModifier);
  // Neither row shows the "no picture" notice; the save question comes before the outcome in both.
  QCOMPARE(d.noticeTexts(), QStringList());
  QCOMPARE(d.confirms.size(), 1u);
  // The view stays enabled in both rows: either the new picture or the old one is still shown.
  QVERIFY(w.image1()->isEnabled());
  if (error.isEmpty()) {
    QVERIFY(d.errors.empty());
    QVERIFY(w.form().picturePasted());
    QCOMPARE(w.label("LWidth")->text(), QStringLiteral("7000"));
    QCOMPARE(w.label("LHeight")->text(), QStringLiteral("7000"));
    // The far corner proves that all 7000 x 7000 pixels arrived, although Qt's own reader would
    // refuse that size.
    QCOMPARE(w.form().picture().bitmap().rgbAt(6999, 6999), 0x145AA0u);
    QCOMPARE(w.listLines().size(), 0);
    QVERIFY(!w.state().XAxisDrawn);
  } else {
    // An error box as LOAD's, and the work as it was.
    QCOMPARE(d.errorTexts(), QStringList{error});
    QVERIFY(!w.form().picturePasted());
    QCOMPARE(w.form().picture().width(), 631);
    QCOMPARE(w.label("LWidth")->text(), QStringLiteral("631"));
    // The work kept after the refusal: one line and both axes.
    QCOMPARE(w.listLines().size(), 1);
    QVERIFY(w.state().XAxisDrawn && w.state().YAxisDrawn);
  }
  QVERIFY(d.unexpected.isEmpty());
}

void WindowKinds::pasteWithNothingToLoad_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("file");
  // In this row the clipboard gets a QMimeData with no formats at all.
  QTest::newRow("empty clipboard") << QString() << QString();
  QTest::newRow("only text") << QStringLiteral("some words") << QString();
  QTest::newRow("a file that is no picture") << QString() << QStringLiteral("notes.txt");
}

void WindowKinds::pasteWithNothingToLoad() {
  QFETCH(QString, text);
  QFETCH(QString, file);
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  auto* data = new QMimeData;
  // Empty columns add nothing, so the first row leaves the data empty.
  if (!text.isEmpty()) data->setText(text);
  if (!file.isEmpty()) data->setUrls({QUrl::fromLocalFile(w.path(file))});
  QGuiApplication::clipboard()->setMimeData(data);
  w.listBox1()->setFocus();
  QTest::keyClick(&w.form(), Qt::Key_V, Qt::ControlModifier);
  // A notice, not an error, and no save question, because nothing is replaced.
  QCOMPARE(d.noticeTexts(), QStringList{QStringLiteral("The clipboard holds no picture")});
  QVERIFY(d.confirms.empty());
  QVERIFY(w.state().XAxisDrawn);
  QCOMPARE(w.form().picture().width(), 631);
  QVERIFY(w.image1()->isEnabled());
  QVERIFY(d.unexpected.isEmpty());
}

void WindowKinds::pasteInATextFieldPastesText() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  // The clipboard holds text, and the focused line edit handles Ctrl+V itself.
  QGuiApplication::clipboard()->setText(QStringLiteral("mV"));
  QLineEdit* unit = w.edit("EXUnit");
  unit->setFocus();
  // The edit is cleared so that its text afterwards is exactly the pasted text.
  unit->clear();
  QTest::keyClick(unit, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(unit->text(), QStringLiteral("mV"));
  QVERIFY(d.notices.empty());
  // No dialog of any kind was recorded.
  QVERIFY(d.calls.isEmpty());
}

void WindowKinds::dropLoadsTheFirstFile() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  // The webp comes first and the PDF second; only the webp is loaded, so no page question is asked
  // for the PDF.
  QVERIFY(dragAndDrop(w.form(), {QUrl::fromLocalFile(fixture("chart.webp")),
                                 QUrl::fromLocalFile(fixture("chart.pdf"))}));
  // The first of several, without a box about the others.
  QVERIFY(d.calls.isEmpty());
  QCOMPARE(w.form().picture().width(), 48);
  QCOMPARE(w.form().picture().bitmap().rgbAt(0, 0), 0x145AA0u);
  QVERIFY(w.image1()->isEnabled());
}

void WindowKinds::dragOfOtherFilesIsRefused() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  // A text file and a web address are both refused at the drag's entry, so no drop is sent and
  // nothing is loaded.
  QVERIFY(!dragAndDrop(w.form(), {QUrl::fromLocalFile(w.path(QStringLiteral("notes.txt")))}));
  QVERIFY(!dragAndDrop(w.form(), {QUrl(QStringLiteral("https://example.org/chart.png"))}));
  QVERIFY(d.calls.isEmpty());
  QCOMPARE(w.form().picture().kind(), Picture::Kind::Empty);
}

void WindowKinds::fileGivenAtStart() {
  {
    WindowHarness w;
    w.form().OpenAtStart(fixture("chart.tif"));
    QVERIFY(w.dialogs().calls.isEmpty());
    QCOMPARE(w.form().picture().width(), 48);
    QCOMPARE(w.form().openDialogFileName(), fixture("chart.tif"));
    QVERIFY(w.image1()->isEnabled());
  }
  WindowHarness w;
  const QString missing = w.path(QStringLiteral("missing.png"));
  // A missing file gives an error box with its path, and the view stays disabled.
  w.form().OpenAtStart(missing);
  QCOMPARE(w.dialogs().errorTexts(),
           QStringList{QStringLiteral("Cannot open file %1.").arg(missing)});
  QVERIFY(!w.image1()->isEnabled());
}

void WindowKinds::commandLine_data() {
  QTest::addColumn<QStringList>("arguments");
  // The action is stored as an int, so the column needs no metatype of its own.
  QTest::addColumn<int>("action");
  // The picture to open, or the command's project, output and pictures, joined by "|".
  QTest::addColumn<QString>("files");
  QTest::addColumn<QString>("error");
  using A = CommandLine::Action;
  // error defaults to empty, which means no error is expected.
  const auto row = [](const char* name, const QStringList& arguments, A action,
                      const QString& files, const QString& error = {}) {
    QTest::newRow(name) << arguments << int(action) << files << error;
  };
  row("nothing", {}, A::Run, "|||");
  row("a file", {"chart.png"}, A::Run, "chart.png|||");
  row("help", {"--help"}, A::Help, "|||");
  // -h wins even after a file; the last rows show that help and version also win over faulty
  // commands.
  row("short help wins over a file", {"chart.png", "-h"}, A::Help, "|||");
  row("version", {"--version"}, A::Version, "|||");
  row("short version", {"-v"}, A::Version, "|||");
  // After "--", names that start with a dash are taken as files.
  row("a file named like an option after --", {"--", "-chart.png"}, A::Run, "-chart.png|||");
  row("a lone dash is a file name", {"-"}, A::Run, "-|||");
  row("unknown option", {"--zoom"}, A::Error, "|||", "unknown option --zoom");
  row("two files", {"a.png", "b.png"}, A::Error, "|||", "give one picture file at most");
  row("csv to standard output", {"--export-csv", "p.zelm"}, A::ExportCsv, "|p.zelm||");
  row("csv to a file", {"--export-csv", "p.zelm", "p.csv"}, A::ExportCsv, "|p.zelm|p.csv|");
  row("the files before the command", {"p.zelm", "p.txt", "--export-text"}, A::ExportText,
      "|p.zelm|p.txt|");
  row("an output named like an option after --", {"--export-text", "p.zelm", "--", "-p.txt"},
      A::ExportText, "|p.zelm|-p.txt|");
  // This row gives "|p.zelm|out|a.png,b.pdf": no file to open, project p.zelm, output out, and the
  // two pictures joined by commas.
  row("apply", {"--apply", "p.zelm", "a.png", "b.pdf", "--out", "out"}, A::Apply,
      "|p.zelm|out|a.png,b.pdf");
  row("apply with --out first", {"--out", "-out", "--apply", "p.zelm", "a.png"}, A::Apply,
      "|p.zelm|-out|a.png");
  row("help wins over a faulty command", {"--export-csv", "--apply", "-h"}, A::Help, "|||");
  row("version wins over --out without its folder", {"-v", "--out"}, A::Version, "|||");
  row("export without a project", {"--export-csv"}, A::Error, "|||",
      "--export-csv needs a project file");
  row("export with two outputs", {"--export-text", "p.zelm", "a.txt", "b.txt"}, A::Error, "|||",
      "--export-text takes a project file and one output file at most");
  row("two commands", {"--export-csv", "p.zelm", "--apply", "a.png"}, A::Error, "|||",
      "give one of --export-csv, --export-text and --apply at most");
  row("apply without --out", {"--apply", "p.zelm", "a.png"}, A::Error, "|||",
      "--apply needs --out and the folder to write to");
  row("apply without a picture", {"--apply", "p.zelm", "--out", "out"}, A::Error, "|||",
      "--apply needs a project file and a picture file");
  row("--out without its folder", {"--apply", "p.zelm", "a.png", "--out"}, A::Error, "|||",
      "--out needs the folder to write to");
  row("--out twice", {"--apply", "p.zelm", "a.png", "--out", "a", "--out", "b"}, A::Error, "|||",
      "--out is given twice");
  row("--out with an export", {"--export-csv", "p.zelm", "--out", "out"}, A::Error, "|||",
      "--out goes with --apply");
  row("--out alone", {"chart.png", "--out", "out"}, A::Error, "|||", "--out goes with --apply");
}

void WindowKinds::commandLine() {
  QFETCH(QStringList, arguments);
  QFETCH(int, action);
  QFETCH(QString, files);
  QFETCH(QString, error);
  std::vector<std::string> args;
  for (const QString& a : arguments)
    args.push_back(a.toStdString());
  // The arguments go in as std::string, the form ParseCommandLine takes.
  const CommandLine line = ParseCommandLine(args);
  QCOMPARE(int(line.action), action);
  QStringList pictures;
  for (const std::string& picture : line.pictures)
    pictures << QString::fromStdString(picture);
  // The fields are rebuilt in the same "|" layout as the files column, so one comparison checks
  // all four.
  const QString placed =
      QString::fromStdString(line.fileName + "|" + line.project + "|" + line.output + "|") +
      pictures.join(QLatin1Char(','));
  QCOMPARE(placed, files);
  QCOMPARE(QString::fromStdString(line.error), error);
}

void WindowKinds::pageDialogAsksPageAndResolution() {
  // Page 1 is a letter page, page 2 a quarter of it.
  FakeDocument document({QSizeF(612, 792), QSizeF(306, 396)});
  PageDialog dialog(QStringLiteral("/tmp/paper.pdf"), document);
  QVERIFY(!dialog.pageBox()->isHidden());
  QCOMPARE(dialog.pageBox()->maximum(), 2);
  QCOMPARE(dialog.resolutionBox()->value(), 150);
  // The highest resolution depends on the page's size and is set from MaxDotsPerInch.
  QCOMPARE(dialog.resolutionBox()->maximum(), MaxDotsPerInch(QSizeF(612, 792)));
  QCOMPARE(dialog.sizeLabel()->text(), QStringLiteral("1275 \u00D7 1650 pixels"));
  QVERIFY(!dialog.previewLabel()->pixmap().isNull());

  // The size follows the resolution as it is typed.
  dialog.show();
  dialog.resolutionBox()->selectAll();
  // At 72 dpi one point is one pixel: 612 x 792.
  QTest::keyClicks(dialog.resolutionBox(), QStringLiteral("72"));
  QCOMPARE(dialog.sizeLabel()->text(), QStringLiteral("612 \u00D7 792 pixels"));
  // Page 2 at the same 72 dpi gives 306 x 396, and the maximum is recomputed for the smaller page.
  dialog.pageBox()->setValue(2);
  QCOMPARE(dialog.sizeLabel()->text(), QStringLiteral("306 \u00D7 396 pixels"));
  QCOMPARE(dialog.resolutionBox()->maximum(), MaxDotsPerInch(QSizeF(306, 396)));
  QCOMPARE(dialog.choice(), (PageChoice{2, 72}));
  // No resolution beyond the pixel limit can be typed.
  dialog.resolutionBox()->selectAll();
  // The spin box refuses digits that would pass its maximum, so the value stays within it.
  QTest::keyClicks(dialog.resolutionBox(), QStringLiteral("99999"));
  QVERIFY(dialog.resolutionBox()->value() <= MaxDotsPerInch(QSizeF(306, 396)));
}

void WindowKinds::pageDialogOfOnePageAsksOnlyTheResolution() {
  // With one page the page box is hidden and the choice is page 1 at the default 150 dpi.
  FakeDocument document({QSizeF(48, 32)});
  PageDialog dialog(QStringLiteral("/tmp/one.pdf"), document);
  dialog.show();
  QVERIFY(dialog.pageBox()->isHidden());
  QVERIFY(dialog.resolutionBox()->isVisible());
  QCOMPARE(dialog.choice(), (PageChoice{1, 150}));
}

void WindowKinds::pageDialogAnswersReturnAndEscape() {
  FakeDocument document({QSizeF(48, 32), QSizeF(48, 32)});
  // Each key gets a fresh dialog: Return should accept and Escape reject.
  for (const auto& [key, accepted] : {std::pair{Qt::Key_Return, true}, {Qt::Key_Escape, false}}) {
    PageDialog dialog(QStringLiteral("/tmp/two.pdf"), document);
    // The zero-delay timer fires inside exec()'s event loop and presses the key in the resolution
    // box. The init-capture copies key, since structured bindings cannot be captured by name
    // before C++20.
    QTimer::singleShot(0, &dialog,
                       [&dialog, key = key] { QTest::keyClick(dialog.resolutionBox(), key); });
    QCOMPARE(dialog.exec() == QDialog::Accepted, accepted);
  }
}

// QTEST_MAIN makes the application object and runs the slots; the moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(WindowKinds)
#include "tst_window_kinds.moc"

// The project file in the real window: SAVE keeps the whole work in it, and LOAD, a drop or the
// command line bring the work back exactly, so that every file saved after opening it equals,
// byte for byte, the one saved before; a damaged project changes nothing.
#include <functional>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "WindowHarness.h"
#include "picture/Bitmap.h"
#include "project/Project.h"
#include "window/QtConversions.h"

using namespace zelm;
using namespace zelm::test;

namespace {

// Joins the fixtures folder, fixed at build time by ZELM_FIXTURES_DIR, with the file name; the
// macro must expand to a string literal so that it joins with "/" at compile time.
QString fixture(const char* name) {
  return QStringLiteral(ZELM_FIXTURES_DIR "/") + QLatin1String(name);
}

/// Chooses the item from the list's menu.
void listMenu(WindowHarness& w, const char* item) {
  // The answer is queued before the click because the menu opens and takes its answer while the
  // click is being handled.
  w.dialogs().popupAnswers.push_back(QString::fromLatin1(item));
  // The viewport's centre lies inside the list whether or not the list holds any lines.
  QTest::mouseClick(w.listBox1()->viewport(), Qt::RightButton, Qt::NoModifier,
                    w.listBox1()->viewport()->rect().center());
}

// A right press and release at one point opens the view's menu without drawing an axis across a
// distance, and the queued item is the one picked from that menu.
void viewMenu(WindowHarness& w, QPoint at, const QString& item) {
  w.dialogs().popupAnswers.push_back(item);
  w.press(Qt::RightButton, at);
  w.release(Qt::RightButton, at);
}

/// SAVE with the coordinates step answering the name and the picture step cancelled, or
/// answering pictureName.
void save(WindowHarness& w, const QString& name, const std::optional<QString>& pictureName = {}) {
  // Two answers are queued because SAVE runs two dialogs in turn, the coordinate file and then the
  // picture. An empty optional cancels the picture step.
  w.dialogs().saveAnswers.push_back(name);
  w.dialogs().saveAnswers.push_back(pictureName);
  w.click("SpeedButton2");
}

/// Everything the work saves: the text file, the CSV file and the annotated picture, with the
/// list, the fields and the switches as the window shows them.
struct Saved {
  // Raw file bytes, compared exactly after the project is reopened.
  QByteArray text, csv, picture;
  QStringList lines;
  // Each scale field's text, with " (disabled)" appended when the field is disabled, so that a
  // change in whether a field is enabled also counts as a difference.
  QStringList fields;
  bool stretch = false, round = false, unlimited = false;
  // The form's zoom, compared exactly, so reopening must restore the same value and not merely a
  // close one.
  double zoom = 0;
  QString width, height;
};

// Runs two SAVEs. The first writes the text file and the annotated picture. The second gives a
// .csv name and cancels the picture step, so it adds only the CSV file.
Saved saveEverything(WindowHarness& w, const QString& tag) {
  save(w, w.path(tag + QStringLiteral(".txt")), w.path(tag + QStringLiteral(".bmp")));
  save(w, w.path(tag + QStringLiteral(".csv")));
  Saved saved;
  saved.text = ReadFile(w.path(tag + QStringLiteral(".txt")));
  saved.csv = ReadFile(w.path(tag + QStringLiteral(".csv")));
  saved.picture = ReadFile(w.path(tag + QStringLiteral(".bmp")));
  saved.lines = w.listLines();
  // The six scale fields, in a fixed order so that before and after compare position by position.
  for (const char* field : {"EXPix", "EXDiv", "EXUnit", "EYPix", "EYDiv", "EYUnit"})
    saved.fields << w.edit(field)->text() + (w.edit(field)->isEnabled() ? "" : " (disabled)");
  saved.stretch = w.checkBox("CheckBox1")->isChecked();
  saved.round = w.checkBox("CheckBox2")->isChecked();
  saved.unlimited = w.form().unlimitedPoints();
  saved.zoom = w.form().zoom();
  saved.width = w.label("LWidth")->text();
  saved.height = w.label("LHeight")->text();
  return saved;
}

/// The standard scale rows: 10 pixels are 1 unit on both axes, in mm and V.
void setScales(WindowHarness& w) {
  // The Y unit holds a space and double quotes, so every saved file and the project must carry
  // such text through unchanged.
  w.type("EXPix", QStringLiteral("10"));
  w.type("EXDiv", QStringLiteral("1"));
  w.type("EXUnit", QStringLiteral("mm"));
  w.type("EYPix", QStringLiteral("20"));
  w.type("EYDiv", QStringLiteral("3"));
  w.type("EYUnit", QStringLiteral("V \"peak\""));
  // SET takes the six typed fields into the work; typicalUse shows XPix, XDiv and the units in the
  // state only after this click.
  w.click("SpeedButton4");
}

using Work = std::function<void(WindowHarness&)>;

}  // namespace

// Lets Work values go into QTest data columns, which hold their values as QVariant.
Q_DECLARE_METATYPE(Work)

class WindowProject : public QObject {
  Q_OBJECT

 private slots:
  void aProjectBringsBackTheWholeWork_data();
  void aProjectBringsBackTheWholeWork();
  void aDamagedProjectChangesNothing_data();
  void aDamagedProjectChangesNothing();
  void loadAsksFirstAndTheCommandLineAndADropOpenProjects();
  void aProjectOfAnIconShowsItAsLoadDoes();
  void aProjectNeedsAPicture();
};

void WindowProject::aProjectBringsBackTheWholeWork_data() {
  QTest::addColumn<Work>("work");
  // Each row is a piece of work done on a fresh window; the test then saves it, reopens it through
  // a project and compares.
  QTest::newRow("axes, scale rows and points on a 24-bit BMP") << Work([](WindowHarness& w) {
    w.loadChartWithAxes();
    setScales(w);
    for (const QPoint at : {QPoint(150, 200), QPoint(220, 120), QPoint(333, 77)})
      w.leftClick(at);
  });
  QTest::newRow("several curves, more than 11 points, rounded, on an 8-bit BMP")
      << Work([](WindowHarness& w) {
           // Unlimited points is switched on before the 14 clicks. Those clicks run from (120,
           // 250) to (380, 133), 20 pixels right and 9 up at each step.
           w.loadChartWithAxes(8);
           w.form().setUnlimitedPoints(true);
           for (int i = 0; i < 14; ++i)
             w.leftClick({120 + 20 * i, 250 - 9 * i});
           // The name is queued before the list's menu asks for it. It holds a semicolon, which
           // the text file's lines also use, and double quotes.
           w.dialogs().nameAnswers.push_back(QStringLiteral("Fit; \"model\" B"));
           listMenu(w, "NewCurve1");
           for (const QPoint at : {QPoint(140, 100), QPoint(260, 90)})
             w.leftClick(at);
           // Rounding is switched on last, after every point of both curves exists.
           w.checkBox("CheckBox2")->click();
         });
  QTest::newRow("logarithmic marks and no axes, on a PNG") << Work([](WindowHarness& w) {
    // A plain white picture saved as PNG, so that the work starts from a PNG file and not a
    // bitmap.
    QImage image(400, 300, QImage::Format_RGB888);
    image.fill(Qt::white);
    const QString png = w.path(QStringLiteral("log.png"));
    image.save(png);
    w.load(png);
    // Each value answer is queued just before the view's menu item that asks for it. The two X
    // marks are at y 250 and the two Y marks at x 40.
    w.dialogs().valueAnswers.push_back(AxisValueAnswer{1970, 0, false, false});
    viewMenu(w, {50, 250}, QStringLiteral("XValueHere1"));
    w.dialogs().valueAnswers.push_back(AxisValueAnswer{2010, 0, false, false});
    viewMenu(w, {350, 250}, QStringLiteral("XValueHere1"));
    w.dialogs().valueAnswers.push_back(AxisValueAnswer{0, 0.1, false, true});
    viewMenu(w, {40, 240}, QStringLiteral("YValueHere1"));
    w.dialogs().valueAnswers.push_back(AxisValueAnswer{0, 1000, false, true});
    viewMenu(w, {40, 20}, QStringLiteral("YValueHere1"));
    for (const QPoint at : {QPoint(100, 200), QPoint(201, 133), QPoint(299, 51)})
      w.leftClick(at);
  });
  QTest::newRow("an extracted curve and markers") << Work([](WindowHarness& w) {
    w.load(w.writeStrokeChart(QStringLiteral("found.bmp")));
    // The Y axis is drawn down x = 50 and the X axis along y = 480, both before any extraction.
    w.rightDrag({50, 10}, {50, 480});
    w.rightDrag({20, 480}, {600, 480});
    // Only one ExtractAnswer is queued, and it goes to the curve's extraction; the markers'
    // extraction is given none.
    w.dialogs().extractAnswers.push_back(ExtractAnswer{40, 25});
    viewMenu(w, {300, 203}, QStringLiteral("ExtractCurve1"));
    viewMenu(w, {302, 331}, QStringLiteral("ExtractMarkers1"));
  });
  QTest::newRow("a pasted picture, stretched") << Work([](WindowHarness& w) {
    // The left 300 columns get alpha 60 over an opaque blue rest, so the pasted picture carries
    // transparency as well as two colours.
    QImage image(800, 600, QImage::Format_ARGB32);
    image.fill(qRgba(0, 128, 255, 255));
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 300; ++x)
        image.setPixel(x, y, qRgba(200, 0, 0, 60));
    QGuiApplication::clipboard()->setImage(image);
    // The form is made the active window before Ctrl+V is sent to it.
    QApplication::setActiveWindow(&w.form());
    QTest::keyClick(&w.form(), Qt::Key_V, Qt::ControlModifier);
    // CheckBox1 is the stretch switch that Saved records.
    w.checkBox("CheckBox1")->click();
    w.rightDrag({100, 50}, {100, 400});
    w.rightDrag({50, 380}, {550, 380});
    setScales(w);
    // Two clicks only a pixel or two apart, so the project must bring back near-identical points
    // as two distinct points in their order.
    w.leftClick({300, 200});
    w.leftClick({301, 202});
  });
  QTest::newRow("a PDF page at 72.5 dots per inch, zoomed in") << Work([](WindowHarness& w) {
    // The page answer is set before the load, which asks for a page while it opens the PDF.
    w.dialogs().pageAnswers = {PageChoice{2, 72.5 * 4}};
    w.load(fixture("chart.pdf"));
    QApplication::setActiveWindow(&w.form());
    // Zooming in before the drags means the axes and the point are placed in the zoomed view, and
    // the zoom itself becomes part of what Saved compares.
    QTest::keyClick(&w.form(), Qt::Key_Plus, Qt::ControlModifier);
    w.rightDrag({20, 10}, {20, 150});
    w.rightDrag({10, 140}, {180, 140});
    w.leftClick({60, 70});
  });
}

void WindowProject::aProjectBringsBackTheWholeWork() {
  QFETCH(Work, work);
  WindowHarness w;
  work(w);
  // Each row must finish without an error, so that the comparison starts from work that really
  // exists.
  QCOMPARE(w.dialogs().errorTexts(), QStringList());
  const Saved before = saveEverything(w, QStringLiteral("before"));
  // The .zelm name makes this SAVE write a project. The picture step is cancelled, so no picture
  // file is written beside it.
  save(w, w.path(QStringLiteral("work.zelm")));
  // A copy, so the later loads cannot change what it holds.
  const Document saved = w.state();

  // Another picture in between, and the work's own picture gone: the project holds it.
  w.dialogs().confirmAnswers.push_back(ConfirmAnswer::No);
  // This answer goes to LOAD's "Save before load?" question.
  w.load(w.writePicture(QStringLiteral("other.bmp"), 200, 100));
  // Only a picture inside the test's own folder is removed; a fixture such as chart.pdf lives
  // elsewhere and stays. With the file gone, the reopened work can get its picture only from the
  // project's own bytes.
  const QString pictureFile = QString::fromStdString(saved.PictureFileName);
  if (pictureFile.startsWith(w.path(QString()))) QVERIFY(QFile::remove(pictureFile));
  w.load(w.path(QStringLiteral("work.zelm")));
  QCOMPARE(w.dialogs().errorTexts(), QStringList());
  QVERIFY(w.image1()->isEnabled());
  const Saved after = saveEverything(w, QStringLiteral("after"));
  // Every shown value and every saved file must match. The text, CSV and picture bytes are the
  // byte-for-byte check.
  QCOMPARE(after.lines, before.lines);
  QCOMPARE(after.fields, before.fields);
  QCOMPARE(after.stretch, before.stretch);
  QCOMPARE(after.round, before.round);
  QCOMPARE(after.unlimited, before.unlimited);
  QCOMPARE(after.zoom, before.zoom);
  QCOMPARE(after.width, before.width);
  QCOMPARE(after.height, before.height);
  QCOMPARE(after.text, before.text);
  QCOMPARE(after.csv, before.csv);
  QVERIFY(after.picture == before.picture);
  // The document itself, apart from where its picture lives now.
  const Document& opened = w.state();
  // Curves are compared field by field rather than as whole documents, because PictureFileName is
  // expected to differ after reopening.
  QCOMPARE(opened.Curves.size(), saved.Curves.size());
  for (std::size_t i = 0; i < saved.Curves.size(); ++i) {
    QCOMPARE(opened.Curves[i].Name, saved.Curves[i].Name);
    QVERIFY(opened.Curves[i].FoundBy == saved.Curves[i].FoundBy);
    QVERIFY(std::ranges::equal(CurvePoints(opened, static_cast<int>(i)),
                               CurvePoints(saved, static_cast<int>(i))));
  }
  QVERIFY(opened.Marks == saved.Marks);
  QCOMPARE(opened.CurrentCurve, saved.CurrentCurve);
  // Nothing to undo: the project is where the work starts again.
  QVERIFY(!w.form().history().CanUndo());
  // Saved again, the project holds the same picture bytes and the same document.
  save(w, w.path(QStringLiteral("again.zelm")));
  // Both projects are read back from disk. Equal picture bytes and identical JSON show that a
  // reopened project saves exactly as the first one did.
  const Project first = OpenProject(toStd(w.path(QStringLiteral("work.zelm"))));
  const Project second = OpenProject(toStd(w.path(QStringLiteral("again.zelm"))));
  QVERIFY(first.Picture == second.Picture);
  QCOMPARE(QByteArray::fromStdString(ProjectJson(first)),
           QByteArray::fromStdString(ProjectJson(second)));
  // The list of unexpected dialogs must be empty at the end.
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowProject::aDamagedProjectChangesNothing_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("reason");
  Project project;
  // A valid one-picture project: a 40 × 30 white PNG whose Width and Height match its bytes. Each
  // row below breaks it in a single way.
  project.Picture.FileName = "chart.png";
  QImage image(40, 30, QImage::Format_RGB888);
  image.fill(Qt::white);
  QByteArray png;
  {
    // The buffer lives in its own block so that it is closed before png is copied into the
    // project.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  project.Picture.Bytes.assign(png.begin(), png.end());
  project.Picture.Width = 40;
  project.Picture.Height = 30;
  // Turns the std::vector from ProjectFileBytes into a QByteArray, so the rows can be written to a
  // file.
  const auto bytesOf = [](const Project& p) {
    const std::vector<std::uint8_t> bytes = ProjectFileBytes(p);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
  };
  const QByteArray good = bytesOf(project);
  // An empty reason matches any text, so these two rows check only the message's fixed opening.
  QTest::newRow("not a project at all") << QByteArray("just some text\n") << QString();
  // Only the first half of a good project file.
  QTest::newRow("cut short") << good.left(good.size() / 2) << QString();
  Project wrongSize = project;
  // Only the recorded width changes, from 40 to 41, while the PNG bytes stay 40 pixels wide.
  wrongSize.Picture.Width = 41;
  QTest::newRow("a picture of another size")
      << bytesOf(wrongSize) << QString::fromLatin1(kPictureSizeDiffers);
  Project damaged = project;
  // Keeps the first third of the PNG's bytes; the message must then name the PNG image.
  damaged.Picture.Bytes.resize(damaged.Picture.Bytes.size() / 3);
  QTest::newRow("a damaged picture") << bytesOf(damaged) << QStringLiteral("PNG image");
  Project unknown = project;
  // The bytes are a PNG, but the name's extension is one no loader knows; the message must show
  // ".xyz".
  unknown.Picture.FileName = "chart.xyz";
  QTest::newRow("a picture of no kind") << bytesOf(unknown) << QStringLiteral(".xyz");
}

void WindowProject::aDamagedProjectChangesNothing() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, reason);
  WindowHarness w;
  w.loadChartWithAxes();
  setScales(w);
  w.leftClick({150, 200});
  w.leftClick({250, 100});
  const Document before = w.state();
  const QStringList lines = w.listLines();
  // The bitmap is kept by reference, but pixels is a copy taken now. The failed load's effect on
  // the same bitmap's bytes is then compared with that copy.
  const Bitmap& bitmap = w.form().picture().bitmap();
  const QByteArray pixels(reinterpret_cast<const char*>(bitmap.pixels()),
                          static_cast<qsizetype>(bitmap.pixelBytes()));
  const QString name = w.path(QStringLiteral("damaged.zelm"));
  WriteFile(name, bytes);
  // This answer goes to LOAD's "Save before load?" question.
  w.dialogs().confirmAnswers.push_back(ConfirmAnswer::No);
  w.load(name);
  // Exactly one error, and its text starts with the project's full name followed by the reason.
  QCOMPARE(w.dialogs().errorTexts().size(), 1);
  const QString text = w.dialogs().errors[0].text;
  QVERIFY2(text.startsWith(QStringLiteral("The project ") + name + " cannot be opened: "),
           qPrintable(text));
  QVERIFY2(text.contains(reason), qPrintable(text));
  // The work, the list and the picture as they were, and the view still takes clicks.
  QCOMPARE(w.listLines(), lines);
  QVERIFY(std::ranges::equal(CurvePoints(w.state(), 0), CurvePoints(before, 0)));
  QVERIFY(w.state().XAxisDrawn && w.state().YAxisDrawn);
  QCOMPARE(w.state().PictureFileName, before.PictureFileName);
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(bitmap.pixels()),
                      static_cast<qsizetype>(bitmap.pixelBytes())),
           pixels);
  // Besides staying enabled, the view must still add points: one more click must add exactly one
  // line.
  QVERIFY(w.image1()->isEnabled());
  w.leftClick({300, 150});
  QCOMPARE(w.listLines().size(), lines.size() + 1);
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

void WindowProject::loadAsksFirstAndTheCommandLineAndADropOpenProjects() {
  WindowHarness w;
  ScriptedDialogs& d = w.dialogs();
  w.loadChartWithAxes();
  w.leftClick({150, 200});
  const QStringList lines = w.listLines();
  // A project SAVE with a picture answer, so both steps run and chart.bmp is written too.
  save(w, w.path(QStringLiteral("chart.zelm")), w.path(QStringLiteral("chart.bmp")));
  // The picture step offers the project's name without its ".zelm".
  QCOMPARE(d.saveCalls.size(), 2u);
  // The coordinate step offers text, CSV and project files, in that order.
  QCOMPARE(d.saveCalls[0].filter, QStringLiteral("Text files (*.txt)|*.txt|CSV file (*.csv)|*.csv|"
                                                 "Zelm project (*.zelm)|*.zelm"));
  QCOMPARE(d.saveCalls[1].startName, w.path(QStringLiteral("chart")));
  QVERIFY(QFile::exists(w.path(QStringLiteral("chart.bmp"))));
  // LOAD's dialog offers projects, and asks "Save before load?" first.
  w.leftClick({250, 100});
  d.confirmAnswers.push_back(ConfirmAnswer::No);
  w.load(w.path(QStringLiteral("chart.zelm")));
  QCOMPARE(d.confirms.size(), 1u);
  QCOMPARE(d.confirms[0].text, QStringLiteral("Save before load?"));
  // The open dialog's filter must list projects among the kinds it offers.
  QVERIFY(d.openCalls.back().filter.contains(QStringLiteral("Zelm project (*.zelm)|*.zelm")));
  QCOMPARE(w.listLines(), lines);

  // The command line.
  WindowHarness started;
  // A fresh window opens the project as it would from the command line. It holds no work, so no
  // confirm is queued.
  started.form().OpenAtStart(w.path(QStringLiteral("chart.zelm")));
  QCOMPARE(started.dialogs().errorTexts(), QStringList());
  QCOMPARE(started.listLines(), lines);
  // SAVE then offers the project, to save the work back where it came from.
  save(started, w.path(QStringLiteral("chart.zelm")));
  // After opening a project, the coordinate step starts at the project's own path, and the picture
  // step starts at that path without ".zelm".
  QCOMPARE(started.dialogs().saveCalls[0].startName, w.path(QStringLiteral("chart.zelm")));
  QCOMPARE(started.dialogs().saveCalls[1].startName, w.path(QStringLiteral("chart")));

  // A drop of the project file.
  WindowHarness dropped;
  QMimeData data;
  // The URL names an upper-case copy, so the drop must know a project by its extension whatever
  // the letter case. The copy is made before any event is sent.
  data.setUrls({QUrl::fromLocalFile(w.path(QStringLiteral("CHART.ZELM")))});
  QFile::copy(w.path(QStringLiteral("chart.zelm")), w.path(QStringLiteral("CHART.ZELM")));
  // The drag enter must be accepted before the drop is sent, as it is in a real drag.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&dropped.form(), &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&dropped.form(), &drop);
  // QTRY_COMPARE keeps processing events until the list matches or it times out, which lets the
  // drop's load finish after sendEvent returns.
  QTRY_COMPARE(dropped.listLines(), lines);
  QVERIFY(d.unexpected.isEmpty());
  QVERIFY(started.dialogs().unexpected.isEmpty());
  QVERIFY(dropped.dialogs().unexpected.isEmpty());
}

void WindowProject::aProjectOfAnIconShowsItAsLoadDoes() {
  WindowHarness w;
  const QString icon = w.path(QStringLiteral("icon.ico"));
  WriteFile(icon, IcoBytes());
  // Loading an icon already raises one error, so the count is 1 before the project is saved.
  w.load(icon);
  QCOMPARE(w.dialogs().errorTexts().size(), 1);
  save(w, w.path(QStringLiteral("icon.zelm")));
  // Saving the project of an icon adds no second error.
  QCOMPARE(w.dialogs().errorTexts().size(), 1);

  WindowHarness other;
  other.loadChartWithAxes();
  other.leftClick({150, 200});
  const QStringList lines = other.listLines();
  // The No goes to LOAD's "Save before load?" question, since other holds a point.
  other.dialogs().confirmAnswers.push_back(ConfirmAnswer::No);
  other.load(w.path(QStringLiteral("icon.zelm")));
  // The icon shows; the work stays, and the view takes no clicks, as after LOAD of the icon.
  QCOMPARE(other.dialogs().errorTexts(),
           QStringList({QStringLiteral("Can only modify an image if it contains a bitmap.")}));
  // The picture is shown as an icon, exactly as LOAD of the .ico itself shows it.
  QCOMPARE(other.form().picture().kind(), Picture::Kind::Icon);
  QCOMPARE(other.listLines(), lines);
  QVERIFY(other.state().XAxisDrawn);
  QVERIFY(!other.image1()->isEnabled());
  QCOMPARE(w.dialogs().unexpected, QStringList());
  QCOMPARE(other.dialogs().unexpected, QStringList());
}

void WindowProject::aProjectNeedsAPicture() {
  WindowHarness w;
  // Both answers are queued, yet only the coordinate step runs; the picture answer stays unused.
  save(w, w.path(QStringLiteral("empty.zelm")), w.path(QStringLiteral("empty.bmp")));
  QCOMPARE(
      w.dialogs().errorTexts(),
      QStringList({QStringLiteral("There is no picture to keep in a project: load one first.")}));
  // As with a coordinate file that cannot be written, the picture step does not run.
  QCOMPARE(w.dialogs().saveCalls.size(), 1u);
  // The refused SAVE leaves no project file behind.
  QVERIFY(!QFile::exists(w.path(QStringLiteral("empty.zelm"))));
  QCOMPARE(w.dialogs().unexpected, QStringList());
}

QTEST_MAIN(WindowProject)
#include "tst_window_project.moc"

// What the user waits for in the real window on a 6000 x 4000 chart at 32, 24 and 8 bits per
// pixel, next to the floor F, a bare read() of the chart's file measured in the same iteration:
// - Extract this curve across the 24-bit chart, from the menu choice to the new curve's list and
//   the repainted view (goal: <= 10 F);
// - a LOAD from the confirmed open dialog to the repainted view, an axis and a point pick from
//   the mouse release to the repainted view (goals: LOAD <= 20 F, axis and pick <= 10 F), also
//   on a 16000 x 16000 8-bit scan (scan:1);
// - the full redraw a resize ends with, in a window grown to the screen (the model's redraw
//   within its goal of 4 F at 24 and 32 bits, and with the repainted view);
// - repaints while scrolling the unstretched view at 100 % and 1600 %, and a loupe update on
//   pointer motion, each next to a plain QPainter::drawImage of the same area (goal: <= 1.5 x);
// - the view's image alone, ours from the bitmap's format next to Qt's smooth scaling;
// - the process's peak memory over a LOAD, both axes and a pick, in a fresh process of its own,
//   next to what it may take: the pixels and a tenth, the view's image and the idle window, for
//   the chart at every depth and the scan;
// - Ctrl+Z and Ctrl+Y of a point from the key event to the repainted view, next to F and to the
//   pick they take back and put back, timed in the same iteration (goal: no more than the pick);
// - the 1,000th pick of a curve with Unlimited points against the first, on a 2000 x 1500 chart
//   (goal: <= 1.2 x);
// - the heap a history of 100,000 point edits holds, made through History::Change on a Document
//   (goal: <= 50 MiB);
// - a pick and a loupe update with the axes' values from four Both marks read in perspective,
//   next to the same with the scale rows, in two windows on the chart in the same run (goal:
//   marks / rows <= 1.05).
// The counters are medians.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "BenchCharts.h"
#include "model/CoordinateList.h"
#include "model/document/History.h"
#include "picture/BitmapImage.h"
#include "picture/FontSetup.h"
#include "picture/ViewImage.h"
#include "window/Dialogs.h"
#include "window/PictureView.h"
#include "window/UMain.h"

namespace zelm {
namespace {

// The dialogs answered at once: the open dialog with the chart, every menu dismissed.
class AnsweringDialogs final : public Dialogs {
 public:
  QString file;
  int messages = 0;
  bool openFile(const FileDialogSettings&, QString& fileName) override {
    fileName = file;
    return true;
  }
  bool saveFile(const FileDialogSettings&, QString&) override { return false; }
  bool chooseColor(QColor&) override { return false; }
  bool chooseFont(QFont&) override { return false; }
  std::optional<PageChoice> choosePage(const QString&, const PagedDocument&) override {
    return PageChoice{};
  }
  void notice(const QString&, const QString&) override { ++messages; }
  void error(const QString&, const QString& text) override {
    ++messages;
    std::fprintf(stderr, "error box: %s\n", qPrintable(text));
  }
  ConfirmAnswer confirm(const QString&, ConfirmButtons) override { return ConfirmAnswer::No; }
  bool askName(const QString&, const QString&, QString&) override { return false; }
  // The item the view's menu chooses, by its object name ("" dismisses it), and what the value
  // dialog answers (nothing cancels it).
  QString menuChoice;
  std::optional<AxisValueAnswer> axisValues;
  // What the Extract curve dialog answers (nothing cancels it).
  std::optional<ExtractAnswer> extraction;
  std::optional<ExtractAnswer> askExtraction(const ExtractQuestion&) override { return extraction; }
  std::optional<AxisValueAnswer> askAxisValues(const QString&, const AxisValueQuestion&) override {
    return axisValues;
  }
  QAction* popupMenu(QMenu& menu, const QPoint&) override {
    if (menuChoice.isEmpty()) return nullptr;
    for (QAction* action : menu.actions()) {
      if (action->objectName() == menuChoice) return action;
    }
    return nullptr;
  }
};

// Counts the view's paints, so that a response ends when the view has been painted.
class PaintCounter final : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The real window at its default size, its view's paints counted.
class Window {
 public:
  explicit Window(const std::string& chart) {
    auto dialogs = std::make_unique<AnsweringDialogs>();
    m_dialogs = dialogs.get();
    m_dialogs->file = QString::fromStdString(chart);
    m_form = std::make_unique<TForm1>(std::move(dialogs));
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get())) std::fprintf(stderr, "not exposed\n");
    m_view = m_form->findChild<PictureView*>(QStringLiteral("Image1"));
    m_view->installEventFilter(&m_counter);
    QCoreApplication::processEvents();
  }

  // Delivers what is pending until the view has been painted once more.
  void waitPainted(int before) {
    for (int i = 0; i < 1000 && m_counter.paints == before; ++i)
      QCoreApplication::processEvents();
  }
  int paints() const { return m_counter.paints; }

  void load() {
    const int before = paints();
    QWidget* button = m_form->findChild<QWidget*>(QStringLiteral("SpeedButton1"));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    waitPainted(before);
  }
  void press(Qt::MouseButton button, QPoint at) {
    QTest::mousePress(m_view, button, Qt::NoModifier, at);
  }
  void release(Qt::MouseButton button, QPoint at) {
    const int before = paints();
    QTest::mouseRelease(m_view, button, Qt::NoModifier, at);
    waitPainted(before);
  }
  /// LOAD and both axes, the way every response starts.
  void loadWithAxes() {
    load();
    yAxis();
    xAxis();
  }
  void yAxis() {
    press(Qt::RightButton, {100, 50});
    release(Qt::RightButton, {100, 300});
  }
  void xAxis() {
    press(Qt::RightButton, {50, 280});
    release(Qt::RightButton, {500, 283});
  }
  // A mark that gives both values at a place in the view, made as the user makes it: a right
  // click there, "Both values here..." on the view's menu and the values typed in its dialog.
  void bothValues(QPoint at, double x, double y) {
    m_dialogs->menuChoice = QStringLiteral("BothValuesHere1");
    m_dialogs->axisValues = AxisValueAnswer{x, y};
    press(Qt::RightButton, at);
    release(Qt::RightButton, at);
    m_dialogs->menuChoice.clear();
    m_dialogs->axisValues.reset();
  }
  // "Extract this curve" from the view's menu opened at a place, its dialog accepted as it
  // opens, until the view has been painted with the new curve.
  void extractCurve(QPoint at) {
    m_dialogs->menuChoice = QStringLiteral("ExtractCurve1");
    m_dialogs->extraction = ExtractAnswer{};
    press(Qt::RightButton, at);
    release(Qt::RightButton, at);
    m_dialogs->menuChoice.clear();
    m_dialogs->extraction.reset();
  }
  void pick(int i) {
    const QPoint at(150 + 20 * i, 200 - 10 * i);
    press(Qt::LeftButton, at);
    release(Qt::LeftButton, at);
  }
  // A key with its modifiers typed on the window, as the user types it, until the view has been
  // painted once more.
  void type(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    const int before = paints();
    QTest::keyClick(m_form.get(), key, modifiers);
    waitPainted(before);
  }
  int pointCount() const { return m_form->state().PointCount; }
  TForm1& form() { return *m_form; }
  PictureView& view() { return *m_view; }
  QScrollArea& scrollBox() {
    return *m_form->findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
  }
  int messages() const { return m_dialogs->messages; }
  void forgetMessages() { m_dialogs->messages = 0; }

 private:
  AnsweringDialogs* m_dialogs;
  std::unique_ptr<TForm1> m_form;
  PaintCounter m_counter;
  PictureView* m_view = nullptr;
};

struct Timing {
  std::vector<double> floor, response;
  void report(benchmark::State& state) const {
    state.counters["F_ms"] = Median(floor);
    state.counters["ms"] = Median(response);
    state.counters["ratio_to_F"] = Median(response) / Median(floor);
  }
};

enum class Action { Load, Axis, Pick };

// The chart of a response or memory benchmark: the 6000 x 4000 chart at a depth, or with
// scan:1 the 16000 x 16000 8-bit scan.
constexpr int kScanSide = 16000;

const std::string& ChartOf(const benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  return state.range(1) ? Charts().file(bits, kScanSide, kScanSide) : Charts().file(bits);
}

void BM_Response(benchmark::State& state, Action action) {
  const std::string& chart = ChartOf(state);
  std::vector<std::uint8_t> buffer(std::filesystem::file_size(chart));
  ReadFloor(chart, buffer);
  Window window(chart);
  // Untimed: the first load, which takes fresh memory, and both axes.
  window.loadWithAxes();
  Timing timing;
  for (auto _ : state) {
    // Untimed: a full table starts afresh.
    if (action == Action::Pick && window.pointCount() >= 10) {
      window.loadWithAxes();
    }
    auto start = Clock::now();
    ReadFloor(chart, buffer);
    timing.floor.push_back(MillisecondsSince(start));
    switch (action) {
      case Action::Load:
        start = Clock::now();
        window.load();
        break;
      case Action::Axis:
        window.press(Qt::RightButton, {50, 280});
        start = Clock::now();
        window.release(Qt::RightButton, {500, 283});
        break;
      case Action::Pick: {
        const QPoint at(150 + 20 * window.pointCount(), 200);
        window.press(Qt::LeftButton, at);
        start = Clock::now();
        window.release(Qt::LeftButton, at);
        break;
      }
    }
    timing.response.push_back(MillisecondsSince(start));
    state.SetIterationTime(timing.response.back() / 1000.0);
  }
  if (window.messages() > 0) state.SkipWithError("the window showed a message");
  timing.report(state);
}

void BM_Load(benchmark::State& state) {
  BM_Response(state, Action::Load);
}
void BM_Axis(benchmark::State& state) {
  BM_Response(state, Action::Axis);
}
void BM_Pick(benchmark::State& state) {
  BM_Response(state, Action::Pick);
}

// ---- Undo and redo of a point, each from the key event to the repainted view, next to F and to
// the pick it takes back or puts back, timed in the same iteration (goal: no more than the pick).

enum class EditKey { Undo, Redo };

void BM_PointEdit(benchmark::State& state, EditKey key) {
  const std::string& chart = ChartOf(state);
  std::vector<std::uint8_t> buffer(std::filesystem::file_size(chart));
  ReadFloor(chart, buffer);
  Window window(chart);
  // Untimed: the load, both axes and a few points.
  window.loadWithAxes();
  for (int i = 0; i < 3; ++i)
    window.pick(i);
  Timing timing, pick;
  for (auto _ : state) {
    auto start = Clock::now();
    ReadFloor(chart, buffer);
    timing.floor.push_back(MillisecondsSince(start));
    pick.floor.push_back(timing.floor.back());
    // The pick the key takes back or puts back: the points stay a few, whatever the iterations.
    const int picked = window.pointCount() + 1;
    const QPoint at(150 + 20 * picked, 200);
    window.press(Qt::LeftButton, at);
    start = Clock::now();
    window.release(Qt::LeftButton, at);
    pick.response.push_back(MillisecondsSince(start));
    if (key == EditKey::Undo) {
      start = Clock::now();
      window.type(Qt::Key_Z, Qt::ControlModifier);
      timing.response.push_back(MillisecondsSince(start));
    } else {
      window.type(Qt::Key_Z, Qt::ControlModifier);
      start = Clock::now();
      window.type(Qt::Key_Y, Qt::ControlModifier);
      timing.response.push_back(MillisecondsSince(start));
      if (window.pointCount() != picked) {
        state.SkipWithError("Ctrl+Y did not redo the point");
        return;
      }
      window.type(Qt::Key_Z, Qt::ControlModifier);
    }
    if (window.pointCount() != picked - 1) {
      state.SkipWithError("Ctrl+Z did not undo the point");
      return;
    }
    state.SetIterationTime(timing.response.back() / 1000.0);
  }
  if (window.messages() > 0) state.SkipWithError("the window showed a message");
  timing.report(state);
  state.counters["pick_ms"] = Median(pick.response);
  state.counters["pick_ratio_to_F"] = Median(pick.response) / Median(pick.floor);
  state.counters["ratio_to_pick"] = Median(timing.response) / Median(pick.response);
}

void BM_UndoPoint(benchmark::State& state) {
  BM_PointEdit(state, EditKey::Undo);
}
void BM_RedoPoint(benchmark::State& state) {
  BM_PointEdit(state, EditKey::Redo);
}

// ---- The 1,000th pick of a curve against the first, with Unlimited points, on a 2000 x 1500
// chart at 24 bits: each iteration loads it afresh, draws both axes and picks 1,000 points over
// the area between them. The counters are the medians over the iterations of the first pick
// and of the 1,000th, and of the first ten and the last ten (goal: ratio <= 1.2); and of the
// 31st to 50th, once the coordinate list is longer than its box and scrolls with each pick.

constexpr int kLongCurve = 1000;

void BM_PickThousandth(benchmark::State& state) {
  const std::string& chart = Charts().file(24, 2000, 1500);
  Window window(chart);
  window.form().setUnlimitedPoints(true);
  std::vector<double> first, fullList, last, firstTen, lastTen;
  for (auto _ : state) {
    window.loadWithAxes();
    std::vector<double> picks;
    for (int i = 0; i < kLongCurve; ++i) {
      const QPoint at(120 + (i * 37) % 360, 60 + (i * 53) % 200);
      window.press(Qt::LeftButton, at);
      const auto start = Clock::now();
      window.release(Qt::LeftButton, at);
      picks.push_back(MillisecondsSince(start));
    }
    if (window.pointCount() != kLongCurve) {
      state.SkipWithError("the curve did not take every point");
      return;
    }
    first.push_back(picks.front());
    fullList.insert(fullList.end(), picks.begin() + 30, picks.begin() + 50);
    last.push_back(picks.back());
    firstTen.insert(firstTen.end(), picks.begin(), picks.begin() + 10);
    lastTen.insert(lastTen.end(), picks.end() - 10, picks.end());
    state.SetIterationTime(picks.back() / 1000.0);
  }
  if (window.messages() > 0) state.SkipWithError("the window showed a message");
  state.counters["first_ms"] = Median(first);
  state.counters["p1000_ms"] = Median(last);
  state.counters["ratio"] = Median(last) / Median(first);
  state.counters["first10_ms"] = Median(firstTen);
  state.counters["last10_ms"] = Median(lastTen);
  state.counters["ratio10"] = Median(lastTen) / Median(firstTen);
  state.counters["full_list_ms"] = Median(fullList);
  state.counters["ratio_to_full_list"] = Median(last) / Median(fullList);
}

BENCHMARK(BM_PickThousandth)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- The memory of a long history: 100,000 edits (goal: <= 50 MiB), as bytes the heap holds
// (malloc's count of bytes in use, mmapped blocks included) measured in the run.

constexpr int kHistoryEdits = 100000;
constexpr double kHistoryGoalMiB = 50.0;

double HeapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

void reportHistoryMemory(benchmark::State& state, double bytes, std::size_t edits) {
  const double mib = 1024.0 * 1024.0;
  state.counters["edits"] = static_cast<double>(edits);
  state.counters["MiB"] = bytes / mib;
  state.counters["bytes_per_edit"] = bytes / static_cast<double>(edits);
  state.counters["goal_MiB"] = kHistoryGoalMiB;
  state.counters["MiB/goal"] = bytes / mib / kHistoryGoalMiB;
}

// The model's History alone: 100,000 points added to one curve of a Document through
// History::Change, as a pick adds them. What the history holds is what the heap gives back when
// it is cleared; the points themselves stay with the document.
void BM_HistoryMemory(benchmark::State& state) {
  double bytes = 0.0, growth = 0.0;
  std::size_t edits = 0;
  for (auto _ : state) {
    Document document;
    History history;
    const double start = HeapInUse();
    for (int i = 0; i < kHistoryEdits; ++i) {
      history.Change(
          document,
          [&] {
            document.PointTable[static_cast<std::size_t>(document.PointCount)] =
                PicturePoint{100.0 + i % 400, 50.0 + i % 300};
            ++document.PointCount;
          },
          [] { return true; });
    }
    const double full = HeapInUse();
    edits = history.size();
    history.Clear();
    bytes = full - HeapInUse();
    growth = full - start;
  }
  if (edits != kHistoryEdits) state.SkipWithError("an edit was not kept");
  reportHistoryMemory(state, bytes, edits);
  state.counters["with_points_MiB"] = growth / (1024.0 * 1024.0);
}

BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Repaints next to a plain QPainter::drawImage of the same area: a widget of the same
// size that draws the picture's own QImage (the bitmap's memory at 24 and 32 bits), scaled by
// Qt where the view is zoomed.

class PlainView final : public QWidget {
 public:
  QImage image;
  QRectF source;
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(QRectF(rect()), image, source);
  }
};

// Times repaint() of a widget's area, in milliseconds.
double timedRepaint(QWidget& widget, const QRect& area) {
  const auto start = Clock::now();
  widget.repaint(area);
  return MillisecondsSince(start);
}

// Scrolling the unstretched 6000 x 4000 view at a zoom by a screenful at a time; each step is
// one repaint of the whole visible area, next to the plain widget drawing the same area.
void BM_ScrollRepaint(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const int zoomSteps = static_cast<int>(state.range(1));  // from 100 %
  const std::string& chart = Charts().file(bits);
  Window window(chart);
  window.loadWithAxes();
  QWidget* stretch = window.form().findChild<QWidget*>(QStringLiteral("CheckBox1"));
  QTest::mouseClick(stretch, Qt::LeftButton, Qt::NoModifier, QPoint(5, 8));
  for (int i = 0; i < zoomSteps; ++i)
    QTest::keyClick(&window.form(), Qt::Key_Plus, Qt::ControlModifier);
  QCoreApplication::processEvents();
  const double zoom = window.form().zoom();
  QScrollArea& box = window.scrollBox();
  PictureView& view = window.view();
  PlainView plain;
  plain.image = window.form().picture().image();
  plain.resize(box.viewport()->size());
  plain.show();
  if (!QTest::qWaitForWindowExposed(&plain)) std::fprintf(stderr, "not exposed\n");
  std::vector<double> ours, peer;
  int step = 0;
  for (auto _ : state) {
    ++step;
    box.horizontalScrollBar()->setValue((step * 397) %
                                        std::max(1, box.horizontalScrollBar()->maximum()));
    box.verticalScrollBar()->setValue((step * 211) %
                                      std::max(1, box.verticalScrollBar()->maximum()));
    QCoreApplication::processEvents();
    const QRect area = view.visibleArea();
    ours.push_back(timedRepaint(view, area));
    plain.source =
        QRectF(area.x() / zoom, area.y() / zoom, area.width() / zoom, area.height() / zoom);
    peer.push_back(timedRepaint(plain, plain.rect()));
    state.SetIterationTime(ours.back() / 1000.0);
  }
  state.counters["zoom_percent"] = zoom * 100;
  state.counters["ms"] = Median(ours);
  state.counters["drawImage_ms"] = Median(peer);
  state.counters["ratio"] = Median(ours) / Median(peer);
}

BENCHMARK(BM_ScrollRepaint)
    ->ArgNames({"bits", "zoom_steps"})
    ->ArgsProduct({{32, 24, 8}, {0, 4}})
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A loupe update on pointer motion: the move handled and the loupe repainted, next to a plain
// widget of the loupe's size drawing the picture around the same position magnified 8 times.
void BM_LoupeUpdate(benchmark::State& state) {
  const std::string& chart = Charts().file(static_cast<int>(state.range(0)));
  Window window(chart);
  window.loadWithAxes();
  QWidget* loupe = window.form().findChild<QWidget*>(QStringLiteral("Loupe"));
  PlainView plain;
  plain.image = window.form().picture().image();
  plain.resize(loupe ? loupe->size() : QSize(160, 160));
  plain.show();
  if (!QTest::qWaitForWindowExposed(&plain)) std::fprintf(stderr, "not exposed\n");
  std::vector<double> ours, peer;
  int step = 0;
  for (auto _ : state) {
    ++step;
    const QPoint at(100 + step % 300, 80 + step % 200);
    const auto start = Clock::now();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), window.view().mapToGlobal(QPointF(at)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window.view(), &move);
    loupe->repaint();
    ours.push_back(MillisecondsSince(start));
    // The same area as the loupe shows: its size changes with the length of its reading.
    if (plain.size() != loupe->size()) {
      plain.resize(loupe->size());
      QTest::qWait(1);
    }
    const double sx = window.form().state().ScaleX, sy = window.form().state().ScaleY;
    const double w = plain.width() / 8.0, h = plain.height() / 8.0;
    plain.source = QRectF(at.x() * sx - w / 2, at.y() * sy - h / 2, w, h);
    peer.push_back(timedRepaint(plain, plain.rect()));
    state.SetIterationTime(ours.back() / 1000.0);
  }
  if (!loupe->isVisible()) state.SkipWithError("the loupe did not show");
  state.counters["ms"] = Median(ours);
  state.counters["drawImage_ms"] = Median(peer);
  state.counters["ratio"] = Median(ours) / Median(peer);
}

BENCHMARK(BM_LoupeUpdate)
    ->Apply(EveryDepth)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- A pick and a loupe update with the axes' values from four Both marks, a homography,
// next to the same on the same chart with the values from the scale rows, timed alternately in
// the same run in two windows (goal: marks / rows <= 1.05). The marks are solved when they are
// made; a pick or a pointer move only converts through the solved map.

// A Both mark as the user places it in the view, with the values typed for it.
struct ViewMark {
  QPoint at;
  double x, y;
};

// The plot area between the drawn axes (x 100 to 500, y 50 to 280 in the view) as a page
// photographed at a slight angle shows it: its top edge narrower than its bottom, so that no
// affine map fits the four marks and they are read in perspective.
constexpr ViewMark kPerspectiveMarks[] = {
    {{110, 52}, 0.0, 2000.0},
    {{490, 52}, 4000.0, 2000.0},
    {{500, 282}, 4000.0, 0.0},
    {{100, 282}, 0.0, 0.0},
};

// A loaded chart with both axes drawn and, when asked, the four marks made on it.
void PrepareChart(Window& window, bool marks) {
  window.loadWithAxes();
  if (!marks) return;
  for (const ViewMark& mark : kPerspectiveMarks)
    window.bothValues(mark.at, mark.x, mark.y);
  // The notices of the marks made one by one (an axis needs a second mark, the first two marks
  // have one Y value) are the window's due: only the timed actions must show none.
  window.forgetMessages();
}

// Whether both axes take their values from the marks in perspective: each mark's place reads
// its own values exactly, which a homography gives and an affine fit of these four does not.
bool ReadsMarksInPerspective(const TForm1& form) {
  const DigitizerState& state = form.state();
  if (!state.Solved.XFromMarks() || !state.Solved.YFromMarks() || !state.Solved.Notice().empty() ||
      state.Marks.Marks.size() != std::size(kPerspectiveMarks))
    return false;
  try {
    for (const AxisMark& mark : state.Marks.Marks) {
      const AxisUnits units = ConvertPoint(state, mark.At);
      if (std::fabs(units.u - mark.X) > 1e-6 || std::fabs(units.v - mark.Y) > 1e-6) return false;
    }
  } catch (...) {
    return false;
  }
  return true;
}

// The chart at a depth in two windows, one with the scale rows and one with the marks.
class RowsAndMarks {
 public:
  explicit RowsAndMarks(const std::string& chart) : rows(chart), marks(chart) { prepare(); }
  void prepare() {
    PrepareChart(rows, false);
    PrepareChart(marks, true);
  }
  bool inPerspective() { return ReadsMarksInPerspective(marks.form()); }
  bool quiet() const { return rows.messages() == 0 && marks.messages() == 0; }

  Window rows, marks;
};

void reportRowsAndMarks(benchmark::State& state, const std::vector<double>& rows,
                        const std::vector<double>& marks) {
  state.counters["rows_ms"] = Median(rows);
  state.counters["marks_ms"] = Median(marks);
  state.counters["ratio"] = Median(marks) / Median(rows);
}

// A point pick from the mouse release to the repainted view, as BM_Pick times it, in each
// window in turn, the first of the two alternating; both start afresh at ten points.
void BM_PickWithMarks(benchmark::State& state) {
  RowsAndMarks charts(Charts().file(static_cast<int>(state.range(0))));
  if (!charts.inPerspective()) {
    state.SkipWithError("the marks are not read in perspective");
    return;
  }
  const auto timedPick = [](Window& window) {
    const QPoint at(150 + 20 * window.pointCount(), 200);
    window.press(Qt::LeftButton, at);
    const auto start = Clock::now();
    window.release(Qt::LeftButton, at);
    return MillisecondsSince(start);
  };
  std::vector<double> rows, marks;
  int step = 0;
  for (auto _ : state) {
    // Untimed: a full table starts afresh.
    if (charts.rows.pointCount() >= 10) charts.prepare();
    const int before = charts.rows.pointCount();
    if (++step % 2 == 0) {
      rows.push_back(timedPick(charts.rows));
      marks.push_back(timedPick(charts.marks));
    } else {
      marks.push_back(timedPick(charts.marks));
      rows.push_back(timedPick(charts.rows));
    }
    if (charts.rows.pointCount() != before + 1 || charts.marks.pointCount() != before + 1) {
      state.SkipWithError("a pick did not add its point");
      return;
    }
    state.SetIterationTime(marks.back() / 1000.0);
  }
  if (!charts.quiet()) state.SkipWithError("a window showed a message");
  reportRowsAndMarks(state, rows, marks);
}

BENCHMARK(BM_PickWithMarks)
    ->Apply(EveryDepth)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A loupe update on pointer motion, as BM_LoupeUpdate times it, in each window in turn at the
// same position, the first of the two alternating. The loupe's widths are reported too: its
// size follows the length of its reading, which the values' digits set.
void BM_LoupeWithMarks(benchmark::State& state) {
  RowsAndMarks charts(Charts().file(static_cast<int>(state.range(0))));
  if (!charts.inPerspective()) {
    state.SkipWithError("the marks are not read in perspective");
    return;
  }
  QWidget* rowsLoupe = charts.rows.form().findChild<QWidget*>(QStringLiteral("Loupe"));
  QWidget* marksLoupe = charts.marks.form().findChild<QWidget*>(QStringLiteral("Loupe"));
  const auto timedMove = [](Window& window, QWidget* loupe, QPoint at) {
    const auto start = Clock::now();
    QMouseEvent move(QEvent::MouseMove, QPointF(at), window.view().mapToGlobal(QPointF(at)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window.view(), &move);
    loupe->repaint();
    return MillisecondsSince(start);
  };
  std::vector<double> rows, marks, rowsWidth, marksWidth;
  int step = 0;
  for (auto _ : state) {
    ++step;
    const QPoint at(100 + step % 300, 80 + step % 200);
    if (step % 2 == 0) {
      rows.push_back(timedMove(charts.rows, rowsLoupe, at));
      marks.push_back(timedMove(charts.marks, marksLoupe, at));
    } else {
      marks.push_back(timedMove(charts.marks, marksLoupe, at));
      rows.push_back(timedMove(charts.rows, rowsLoupe, at));
    }
    rowsWidth.push_back(rowsLoupe->width());
    marksWidth.push_back(marksLoupe->width());
    state.SetIterationTime(marks.back() / 1000.0);
  }
  if (!rowsLoupe->isVisible() || !marksLoupe->isVisible())
    state.SkipWithError("the loupe did not show");
  if (!charts.quiet()) state.SkipWithError("a window showed a message");
  reportRowsAndMarks(state, rows, marks);
  state.counters["rows_loupe_px"] = Median(rowsWidth);
  state.counters["marks_loupe_px"] = Median(marksWidth);
}

BENCHMARK(BM_LoupeWithMarks)
    ->Apply(EveryDepth)
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The full redraw a resize ends with, in a window grown to 1280 x 1024: the model's redraw
// (reload, axes, list, points) and the repainted view at its new size, next to F.
void BM_RedrawAfterResize(benchmark::State& state) {
  const std::string& chart = Charts().file(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> buffer(std::filesystem::file_size(chart));
  ReadFloor(chart, buffer);
  Window window(chart);
  window.loadWithAxes();
  window.form().resize(1280 - 8, 1024 - 27);
  for (int i = 0; i < 50; ++i) {
    QTest::qWait(10);
  }
  Timing timing, redrawOnly;
  for (auto _ : state) {
    auto start = Clock::now();
    ReadFloor(chart, buffer);
    timing.floor.push_back(MillisecondsSince(start));
    redrawOnly.floor.push_back(timing.floor.back());
    const int before = window.paints();
    start = Clock::now();
    window.form().Redraw();
    redrawOnly.response.push_back(MillisecondsSince(start));
    window.view().pictureChanged();
    window.waitPainted(before);
    timing.response.push_back(MillisecondsSince(start));
    state.SetIterationTime(timing.response.back() / 1000.0);
  }
  timing.report(state);
  state.counters["redraw_ms"] = Median(redrawOnly.response);
  state.counters["redraw/F"] = Median(redrawOnly.response) / Median(redrawOnly.floor);
  state.counters["view_px"] = window.view().width() * window.view().height();
}

BENCHMARK(BM_RedrawAfterResize)
    ->Apply(EveryDepth)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- The view's image alone: ours from the bitmap's format, Qt's smooth scaling of the same
// picture (a view of the bitmap's memory at 24 and 32 bits, 8-bit indexed) as the peer.

void BM_ViewImage(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  static std::map<int, Bitmap> charts;
  if (!charts.count(bits)) charts.emplace(bits, MakeChart(bits));
  const Bitmap& bitmap = charts.at(bits);
  const ViewThreads threads = state.range(1) ? ViewThreads::All : ViewThreads::One;
  for (auto _ : state)
    benchmark::DoNotOptimize(ViewImage(bitmap, QSize(631, 485), threads));
}

void BM_QtSmoothScaled(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  static std::map<int, Bitmap> charts;
  if (!charts.count(bits)) charts.emplace(bits, MakeChart(bits));
  const QImage image = BitmapImage(charts.at(bits));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        image.scaled(QSize(631, 485), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

BENCHMARK(BM_ViewImage)
    ->ArgNames({"bits", "all_cores"})
    ->ArgsProduct({{32, 24, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_QtSmoothScaled)->Apply(EveryDepth)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Peak memory, in a process of its own so that no earlier run counts.

long statusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return -1;
}

// The scenario the child runs: idle window, then LOAD, both axes and a pick, painted each time.
int RunMemoryScenario(const std::string& chart) {
  Window window(chart);
  const long idle = statusKib("VmRSS:");
  // Forget the peak so far: from here VmHWM is the peak of the scenario alone.
  std::ofstream("/proc/self/clear_refs") << "5";
  window.loadWithAxes();
  window.pick(0);
  std::printf("%ld %ld\n", idle, statusKib("VmHWM:"));
  return window.messages() == 0 ? 0 : 1;
}

std::string g_self;

void BM_PeakMemory(benchmark::State& state) {
  const int bits = static_cast<int>(state.range(0));
  const std::string& chart = ChartOf(state);
  const int width = state.range(1) ? kScanSide : kWidth;
  const int height = state.range(1) ? kScanSide : kHeight;
  long idle = 0, peak = 0;
  for (auto _ : state) {
    const std::string command = g_self + " --zelm-memory=" + chart;
    FILE* child = ::popen(command.c_str(), "r");
    if (!child || std::fscanf(child, "%ld %ld", &idle, &peak) != 2) {
      if (child) ::pclose(child);
      state.SkipWithError("the memory scenario did not report");
      return;
    }
    if (::pclose(child) != 0) state.SkipWithError("the memory scenario failed");
  }
  const double mib = 1024.0 * 1024.0;
  const double pixels = static_cast<double>(Bitmap::strideFor(width, bits)) * height;
  const double viewImage = 631.0 * 485.0 * 4;
  const double allowed = pixels * 1.1 + viewImage + idle * 1024.0;
  state.counters["idle_MiB"] = idle / 1024.0;
  state.counters["pixels_MiB"] = pixels / mib;
  state.counters["peak_MiB"] = peak / 1024.0;
  state.counters["allowed_MiB"] = allowed / mib;
  state.counters["peak/allowed"] = peak * 1024.0 / allowed;
}

// ---- Extract this curve across the 6000 x 4000 chart, from the menu choice to the new curve's
// list and the picture shown (goal: <= 10 x F), each undone again untimed.

void BM_ExtractCurve(benchmark::State& state) {
  const std::string& chart = ChartOf(state);
  std::vector<std::uint8_t> buffer(std::filesystem::file_size(chart));
  ReadFloor(chart, buffer);
  Window window(chart);
  window.loadWithAxes();
  // The chart's curve at x = 3000 lies at y = 3999 - 3000 x 3000 / 9000, in picture pixels.
  const DigitizerState& document = window.form().state();
  const QPoint at(static_cast<int>(std::lround(3000 / document.ScaleX)),
                  static_cast<int>(std::lround(2999 / document.ScaleY)));
  Timing timing;
  std::size_t points = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    ReadFloor(chart, buffer);
    timing.floor.push_back(MillisecondsSince(start));
    start = Clock::now();
    window.extractCurve(at);
    timing.response.push_back(MillisecondsSince(start));
    state.SetIterationTime(timing.response.back() / 1000.0);
    points = static_cast<std::size_t>(document.PointCount);
    if (document.Curves.size() != 2 || points < 100) {
      state.SkipWithError("no curve was extracted");
      break;
    }
    window.type(Qt::Key_Z, Qt::ControlModifier);
  }
  if (window.messages() > 0) state.SkipWithError("the window showed a message");
  state.counters["points"] = static_cast<double>(points);
  timing.report(state);
}

BENCHMARK(BM_ExtractCurve)
    ->ArgNames({"bits", "scan"})
    ->Args({24, 0})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The 6000 x 4000 chart at every depth and the 16000 x 16000 8-bit scan.
#define ZELM_BY_CHART(bench)       \
  BENCHMARK(bench)                 \
      ->ArgNames({"bits", "scan"}) \
      ->Args({32, 0})              \
      ->Args({24, 0})              \
      ->Args({8, 0})               \
      ->Args({8, 1})

ZELM_BY_CHART(BM_Load)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
ZELM_BY_CHART(BM_Axis)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
ZELM_BY_CHART(BM_Pick)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
ZELM_BY_CHART(BM_PeakMemory)->Iterations(1);

ZELM_BY_CHART(BM_UndoPoint)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);
ZELM_BY_CHART(BM_RedoPoint)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelm

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string memoryFlag = "--zelm-memory=";
  std::string memoryChart;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind(memoryFlag, 0) == 0) memoryChart = argument.substr(memoryFlag.size());
  }
  QApplication app(argc, argv);
  zelm::InstallFontSubstitution();
  if (!memoryChart.empty()) return zelm::RunMemoryScenario(memoryChart);
  zelm::g_self = std::filesystem::canonical("/proc/self/exe").string();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf(
      "goals: Load ratio_to_F <= 20, Axis and Pick ratio_to_F <= 10; peak/allowed <= 1;\n"
      "       ScrollRepaint and LoupeUpdate ratio <= 1.5; RedrawAfterResize redraw/F <= 4 at 24 "
      "and 32 bits;\n"
      "       UndoPoint and RedoPoint ratio_to_pick <= 1; PickThousandth ratio <= 1.2; "
      "HistoryMemory MiB/goal <= 1;\n"
      "       PickWithMarks and LoupeWithMarks ratio (marks / rows) <= 1.05; ExtractCurve "
      "ratio_to_F <= 10\n");
  benchmark::Shutdown();
  return 0;
}

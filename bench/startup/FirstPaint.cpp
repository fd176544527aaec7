// A Qt generic plugin that reports when a program's first window has been painted, for the
// start-up benchmark. Loaded into any Qt program with
//   QT_PLUGIN_PATH=<folder holding generic/> QT_QPA_GENERIC_PLUGINS=zelmfirstpaint
// so that the program itself needs no hook. When the first paint event of a top-level widget
// arrives, a queued call is posted; it runs once that repaint has been drawn and flushed to the
// window system, prints "first-paint <CLOCK_MONOTONIC nanoseconds>" on standard output and ends
// the process at once.

#include <unistd.h>
#include <cstdio>
#include <ctime>

#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QWidget>

namespace {

class FirstPaintReporter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
      m_seen = true;
      QMetaObject::invokeMethod(this, &FirstPaintReporter::report, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void report() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("first-paint %lld\n",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    _exit(0);
  }

  bool m_seen = false;
};

}  // namespace

class FirstPaintPlugin final : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "FirstPaint.json")
 public:
  QObject* create(const QString&, const QString&) override {
    auto* reporter = new FirstPaintReporter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(reporter);
    return reporter;
  }
};

#include "FirstPaint.moc"

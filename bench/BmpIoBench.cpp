// Load, reload and save of large BMP files with our codec and with Qt's, next to two floors:
// F, a bare read() of the file into a kept buffer, and W, a bare write() of the same bytes to a
// new file in the same folder.
// The summary at the end gives the ratios the codec is held to:
//   load of a new picture <= 2 x F, reload into the same bitmap <= 1.5 x F, save <= 1.3 x W,
//   peak memory of a load <= pixel data + 10 %.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "picture/BmpReader.h"
#include "picture/BmpWriter.h"
#include "picture/Picture.h"

namespace {

namespace fs = std::filesystem;

struct Sample {
  std::string name;
  int width;
  int height;
  int bits;
  std::string path;
  std::uint64_t pixelBytes = 0;
};

std::vector<Sample>& samples() {
  static std::vector<Sample> list;
  return list;
}

fs::path& folder() {
  static fs::path path;
  return path;
}

/// A picture with a chart-like pattern: a light background, grid lines and a curve.
zelm::Bitmap makePicture(int width, int height, int bits) {
  zelm::Bitmap b;
  b.reset(width, height, bits);
  if (bits <= 8) {
    for (int i = 0; i < (1 << bits); ++i) {
      const auto grey = static_cast<std::uint32_t>(i * 255 / ((1 << bits) - 1));
      b.colorTable().push_back(grey << 16 | grey << 8 | grey);
    }
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = b.row(y);
    for (std::size_t i = 0; i < b.stride(); ++i)
      row[i] =
          (y % 100 == 0 || i % 251 == 0) ? 0x00 : static_cast<std::uint8_t>(0xF0 ^ (i * 7 + y));
  }
  return b;
}

long readStatus(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
  return 0;
}

/// Resets the peak resident size and returns the present one, in KiB.
long resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return readStatus("VmRSS:");
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// F: a bare read() of the whole file into a buffer that is kept. It is the faster of two such
/// reads, one into ordinary memory and one into memory of the kind the pixels get (huge pages
/// where they are large), so that the floor does not depend on the kind of memory.
void readFloor(const std::string& path, std::uint8_t* buffer, std::size_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(buffer);
}

/// W: a bare write() of the same bytes to a new file in the folder the save writes to, closed
/// without fsync as the save closes its file. Like the save, it then takes the place of the
/// previous output; that rename is timed apart (R), since it is the replacing rather than the
/// writing that costs there (ext4 starts the new file's write-back when it replaces another).
struct WriteTimes {
  double write;
  double rename;
};

WriteTimes writeFloor(const std::string& path, const zelm::PixelBuffer& buffer) {
  const std::string fresh = path + ".new";
  const auto start = Clock::now();
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  std::size_t done = 0;
  while (fd >= 0 && done < buffer.size()) {
    const ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (fd >= 0) ::close(fd);
  const double write = since(start);
  const auto renamed = Clock::now();
  std::rename(fresh.c_str(), path.c_str());
  return {write, since(renamed)};
}

/// Our codec next to the floors, measured in turn within every iteration so that the ratios
/// compare runs under the same conditions (the machine is shared, the disk writes back).
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

void codec(benchmark::State& state, const Sample* s) {
  zelm::PixelBuffer buffer;
  buffer.resize(fs::file_size(s->path));
  std::vector<std::uint8_t> plain(buffer.size());
  const std::string floorOut = (folder() / ("w-" + s->name + ".bmp")).string();
  const std::string ourOut = (folder() / ("s-" + s->name + ".bmp")).string();
  zelm::Bitmap kept;
  // One untimed round warms the page cache, the kept buffers and the output files, and lets
  // the system back the memory a new picture gets (see firstLoadMs).
  readFloor(s->path, plain.data(), plain.size());
  readFloor(s->path, buffer.data(), buffer.size());
  writeFloor(floorOut, buffer);
  {
    zelm::Bitmap fresh;
    zelm::ReadBmpFile(s->path, fresh);
  }
  zelm::ReadBmpFile(s->path, kept);
  zelm::WriteBmpFile(kept, ourOut);
  // Medians, since other work on the machine and the disk's write-back disturb single runs.
  std::vector<double> f, fPlain, w, r, cold, load, reload, save;
  for (auto _ : state) {
    auto t = Clock::now();
    readFloor(s->path, plain.data(), plain.size());
    fPlain.push_back(since(t));
    t = Clock::now();
    readFloor(s->path, buffer.data(), buffer.size());
    f.push_back(since(t));
    // A new picture for which no released memory is at hand: it pays the first touch.
    zelm::PixelBuffer::releaseKeptMemory();
    t = Clock::now();
    {
      zelm::Bitmap fresh;
      zelm::ReadBmpFile(s->path, fresh);
      cold.push_back(since(t));
      benchmark::DoNotOptimize(fresh.pixels());
    }
    // A new picture after another of its size was closed.
    t = Clock::now();
    {
      zelm::Bitmap fresh;
      zelm::ReadBmpFile(s->path, fresh);
      load.push_back(since(t));
      benchmark::DoNotOptimize(fresh.pixels());
    }
    t = Clock::now();
    zelm::ReadBmpFile(s->path, kept);
    reload.push_back(since(t));
    // The writes take turns at going first, as each one leaves the disk busy for the next.
    const auto floorWrite = [&] {
      const WriteTimes times = writeFloor(floorOut, buffer);
      w.push_back(times.write);
      r.push_back(times.rename);
    };
    const auto ourWrite = [&] {
      const auto start = Clock::now();
      zelm::WriteBmpFile(kept, ourOut);
      save.push_back(since(start));
    };
    if (w.size() % 2 == 0) {
      floorWrite();
      ourWrite();
    } else {
      ourWrite();
      floorWrite();
    }
    state.SetIterationTime((fPlain.back() + f.back() + cold.back() + load.back() + reload.back() +
                            w.back() + r.back() + save.back()) /
                           1000.0);
  }
  const double fm = std::min(median(f), median(fPlain)), wm = median(w), rm = median(r);
  state.counters["F_ms"] = fm;
  state.counters["W_ms"] = wm;
  state.counters["R_ms"] = rm;
  state.counters["cold/F"] = median(cold) / fm;
  state.counters["save/(W+R)"] = median(save) / (wm + rm);
  state.counters["load_ms"] = median(load);
  state.counters["reload_ms"] = median(reload);
  state.counters["save_ms"] = median(save);
  state.counters["load/F"] = median(load) / fm;
  state.counters["reload/F"] = median(reload) / fm;
  state.counters["save/W"] = median(save) / wm;
}

void qtLoad(benchmark::State& state, const Sample* s) {
  const QString path = QString::fromStdString(s->path);
  for (auto _ : state) {
    QImageReader reader(path);
    reader.setAllocationLimit(0);
    QImage image = reader.read();
    if (image.isNull()) state.SkipWithError("Qt could not read the file");
    state.PauseTiming();
    image = QImage();
    state.ResumeTiming();
  }
}

void qtSave(benchmark::State& state, const Sample* s) {
  QImageReader reader(QString::fromStdString(s->path));
  reader.setAllocationLimit(0);
  const QImage image = reader.read();
  const QString out = QString::fromStdString((folder() / ("q-" + s->name + ".bmp")).string());
  for (auto _ : state) {
    QImageWriter writer(out, "bmp");
    if (!writer.write(image)) state.SkipWithError("Qt could not write the file");
  }
}

/// Keeps every run's time per iteration (all in milliseconds) and its counters.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.run_name.function_name;
      m_values[name] = run.GetAdjustedRealTime();
      for (const auto& [counter, value] : run.counters)
        m_values[name + ":" + counter] = value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double value(const std::string& name) const {
    const auto it = m_values.find(name);
    return it == m_values.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> m_values;
};

void generate() {
  char pattern[] = "/tmp/zelm-bench-XXXXXX";
  folder() = ::mkdtemp(pattern);
  const struct {
    const char* name;
    int width, height, bits;
  } forms[] = {{"32bit", 6000, 4000, 32}, {"24bit", 6000, 4000, 24}, {"16bit", 6000, 4000, 16},
               {"8bit", 6000, 4000, 8},   {"4bit", 6000, 4000, 4},   {"1bit", 6000, 4000, 1},
               {"chart24", 1000, 800, 24}};
  for (const auto& f : forms) {
    Sample s{f.name, f.width, f.height, f.bits,
             (folder() / (std::string(f.name) + ".bmp")).string()};
    const zelm::Bitmap b = makePicture(f.width, f.height, f.bits);
    s.pixelBytes = b.pixelBytes();
    zelm::WriteBmpFile(b, s.path);
    samples().push_back(s);
  }
}

struct Memory {
  double loadPeak;  // MiB resident at the peak of loading a new picture, beyond what was before
  double viewCopy;  // MiB of the window's view that is a copy rather than the bitmap's own rows
};

Memory memoryOf(const Sample& s) {
  zelm::PixelBuffer::releaseKeptMemory();
  const long before = resetPeak();
  Memory m{};
  {
    zelm::Picture picture([](zelm::Bitmap&) { return std::unique_ptr<zelm::DrawingSurface>(); });
    picture.LoadFromFile(s.path);
    m.loadPeak = (readStatus("VmHWM:") - before) / 1024.0;
    const QImage view = picture.image();
    if (view.constBits() != picture.bitmap().pixels())
      m.viewCopy = static_cast<double>(view.sizeInBytes()) / 1048576.0;
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  generate();
  // The very first new picture of the process lands in memory the system may never have
  // handed out before, which costs far more to touch than memory it has backed already.
  const auto first = Clock::now();
  {
    zelm::Bitmap fresh;
    zelm::ReadBmpFile(samples().front().path, fresh);
  }
  const double firstLoadMs = since(first);
  for (const Sample& s : samples()) {
    const bool big = s.width > 1000;
    benchmark::RegisterBenchmark(("Codec/" + s.name).c_str(), codec, &s)
        ->Iterations(big ? 25 : 200)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    using Function = void (*)(benchmark::State&, const Sample*);
    const std::pair<std::string, Function> qt[] = {{"QtLoad/", qtLoad}, {"QtSave/", qtSave}};
    for (const auto& [what, fn] : qt)
      benchmark::RegisterBenchmark((what + s.name).c_str(), fn, &s)
          ->Iterations(big ? 3 : 20)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  }
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);

  std::printf("\n%-8s %6s %6s %6s | %6s %7s %8s %6s %8s | %8s %8s | %8s %8s %8s\n", "picture",
              "F ms", "W ms", "R ms", "cold/F", "load/F", "reload/F", "save/W", "save/W+R",
              "QtLoad/F", "QtSave/W", "pixelMiB", "loadPeak", "viewCopy");
  for (const Sample& s : samples()) {
    const std::string codec = "Codec/" + s.name;
    const double f = collector.value(codec + ":F_ms");
    const double w = collector.value(codec + ":W_ms");
    if (f <= 0 || w <= 0) continue;
    const Memory m = memoryOf(s);
    std::printf(
        "%-8s %6.2f %6.2f %6.2f | %6.2f %7.2f %8.2f %6.2f %8.2f | %8.2f %8.2f | %8.1f %8.1f "
        "%8.1f\n",
        s.name.c_str(), f, w, collector.value(codec + ":R_ms"), collector.value(codec + ":cold/F"),
        collector.value(codec + ":load/F"), collector.value(codec + ":reload/F"),
        collector.value(codec + ":save/W"), collector.value(codec + ":save/(W+R)"),
        collector.value("QtLoad/" + s.name) / f, collector.value("QtSave/" + s.name) / w,
        s.pixelBytes / 1048576.0, m.loadPeak, m.viewCopy);
  }
  std::printf("first load of %s in this process: %.1f ms\n", samples().front().name.c_str(),
              firstLoadMs);
  std::printf(
      "goals: load/F <= 2, reload/F <= 1.5, save/W <= 1.3, loadPeak <= pixelMiB x 1.1 "
      "(+ an 8-bit plane at 1 and 4 bits)\n"
      "cold: a new picture with no released memory to reuse; load: a new picture after one of its "
      "size was closed\n");
  fs::remove_all(folder());
  benchmark::Shutdown();
  return 0;
}

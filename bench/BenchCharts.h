#pragma once

// The large chart the view and redraw benchmarks work on, written once per run into a folder of
// its own, and the floor F every response is compared with: a bare read() of the same file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "picture/Bitmap.h"
#include "picture/BmpWriter.h"
#include "picture/Canvas.h"

namespace zelm {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A chart: white paper, a grid every 100 pixels and a dark curve, in the bitmap's own format.
inline Bitmap MakeChart(int bitsPerPixel, int width = kWidth, int height = kHeight) {
  Bitmap bitmap;
  bitmap.reset(width, height, bitsPerPixel);
  if (bitsPerPixel == 8) {
    for (std::uint32_t i = 0; i < 256; ++i)
      bitmap.colorTable().push_back(i << 16 | i << 8 | i);
  }
  Canvas canvas(bitmap);
  canvas.SetBrushStyle(BrushStyle::Clear);
  canvas.SetPenColor(MakeColor(255, 255, 255));
  canvas.SetPenWidth(height * 3);
  canvas.SetPenPosition(0, height / 2);
  canvas.DrawLineTo(width, height / 2);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(MakeColor(192, 192, 192));
  for (int x = 0; x < width; x += 100) {
    canvas.SetPenPosition(x, 0);
    canvas.DrawLineTo(x, height);
  }
  for (int y = 0; y < height; y += 100) {
    canvas.SetPenPosition(0, y);
    canvas.DrawLineTo(width, y);
  }
  canvas.SetPenColor(MakeColor(32, 32, 32));
  canvas.SetPenWidth(5);
  canvas.SetPenPosition(0, height - 1);
  for (int x = 0; x <= width; x += 50)
    canvas.DrawLineTo(x, height - 1 - x * x / 9000);
  return bitmap;
}

// A benchmark over the chart at every depth: 32, 24 and 8 bits per pixel, as "bits".
inline void EveryDepth(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("bits")->Arg(32)->Arg(24)->Arg(8);
}

// The charts written once per run into a folder of their own, removed at the end.
class ChartFiles {
 public:
  ChartFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelm-redraw-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    m_folder = pattern;
  }
  ~ChartFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }

  const std::string& file(int bitsPerPixel, int width = kWidth, int height = kHeight) {
    const auto key = std::make_tuple(bitsPerPixel, width, height);
    auto found = m_files.find(key);
    if (found != m_files.end()) return found->second;
    const std::string name = m_folder + "/chart" + std::to_string(bitsPerPixel) + "-" +
                             std::to_string(width) + "x" + std::to_string(height) + ".bmp";
    WriteBmpFile(MakeChart(bitsPerPixel, width, height), name);
    return m_files.emplace(key, name).first->second;
  }

 private:
  std::string m_folder;
  std::map<std::tuple<int, int, int>, std::string> m_files;
};

inline ChartFiles& Charts() {
  static ChartFiles charts;
  return charts;
}

// F: the whole file read with read() into a buffer that is kept, and so touched only once.
inline void ReadFloor(const std::string& fileName, std::vector<std::uint8_t>& buffer) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + fileName);
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(buffer.data());
}

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

}  // namespace
}  // namespace zelm

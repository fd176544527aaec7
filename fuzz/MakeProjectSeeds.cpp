// Writes the project reader's first inputs, small projects of every kind of content:
// fuzz_project_seeds <folder> makes <folder>/project.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "project/Project.h"

namespace {

namespace fs = std::filesystem;

// Opens with truncation, so a rerun replaces an older seed. The stream is checked only after the
// write, so one test catches both a file that cannot be opened and a write that fails. Either
// stops the program with status 1; the seeds written before it stay on disk.
void write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "fuzz_project_seeds: cannot write %s\n", file.c_str());
    std::exit(1);
  }
}

// Copies the text's characters byte for byte and writes them with the same check as the byte
// version.
void write(const fs::path& file, const std::string& text) {
  write(file, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// A small chart shared by the seeds below: a 64-byte picture of 4 x 4, both axes drawn, both
// scales 100 pixels to 10 units, and three points.
zelm::Project chart() {
  zelm::Project project;
  project.Picture.FileName = "chart.bmp";
  project.Picture.Bytes.assign(64, 0x42);
  project.Picture.Width = 4;
  project.Picture.Height = 4;
  zelm::Document& work = project.Work;
  work.AxisTable[zelm::X2][zelm::XAxis] = 100;
  work.AxisTable[zelm::Y2][zelm::YAxis] = 80;
  work.XAxisDrawn = work.YAxisDrawn = true;
  work.XDiv = work.YDiv = 10;
  work.XPix = work.YPix = 100;
  work.ScaleFields = {"100", "10", "s", "100", "10", "m"};
  // The loop gives the points (0, 0), (10, 0.5) and (20, 1), and the line after it sets PointCount
  // to the three entries just filled.
  for (int i = 0; i < 3; ++i)
    work.PointTable[static_cast<std::size_t>(i)] = zelm::PicturePoint{10.0 * i, 0.5 * i};
  work.PointCount = 3;
  return project;
}

}  // namespace

int main(int argc, char** argv) {
  // Any other argument count prints the usage and exits with 2, before any folder is made.
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_project_seeds <folder>\n");
    return 2;
  }
  const fs::path folder = fs::path(argv[1]) / "project";
  // The folder is made first, so every write below has a place to go.
  fs::create_directories(folder);

  // A default project, the smallest file the writer makes.
  write(folder / "empty.zelm", zelm::ProjectFileBytes(zelm::Project{}));
  write(folder / "chart.zelm", zelm::ProjectFileBytes(chart()));

  zelm::Project curves = chart();
  curves.Work.Curves[0].FoundBy =
      zelm::CurveSearch{zelm::CurveSearch::Kind::Curve, {5, 5}, 8.0, 0x0000FF, 0xFFFFFF, 0.3, 2.0};
  // The marker curve's name holds quote marks, which JSON text must escape, so the seeds carry an
  // escaped string.
  curves.Work.Curves.push_back(zelm::Curve{
      "Markers \"2\"",
      0x00FF00,
      {{1, 2}, {3, 4}},
      false,
      zelm::CurveSearch{
          zelm::CurveSearch::Kind::Markers, {1, 2}, 6.0, 0x00FF00, 0x000000, 0.2, 0.0}});
  curves.Work.Marks.Marks = {zelm::AxisMark{{0, 80}, zelm::MarkKind::X, 1.0, 0.0},
                             zelm::AxisMark{{100, 80}, zelm::MarkKind::X, 100.0, 0.0},
                             zelm::AxisMark{{0, 0}, zelm::MarkKind::Y, 0.0, 0.5},
                             zelm::AxisMark{{50, 40}, zelm::MarkKind::Both, 10.0, 0.25}};
  // Marks of all three kinds, together with a logarithmic X axis.
  curves.Work.Marks.XLogarithmic = true;
  write(folder / "curves-and-marks.zelm", zelm::ProjectFileBytes(curves));
  // The text alone, which the reader takes as project.json's.
  write(folder / "curves-and-marks.json", zelm::ProjectJson(curves));

  // A paged picture, with a page number, a fractional resolution and a zoom other than 1.
  zelm::Project page = chart();
  page.Picture.FileName = "report.pdf";
  page.Picture.Page = 2;
  page.Picture.DotsPerInch = 72.5;
  page.Zoom = 0.125;
  write(folder / "pdf-page.zelm", zelm::ProjectFileBytes(page));
  return 0;
}

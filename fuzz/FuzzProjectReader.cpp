// Feeds arbitrary bytes to ReadProjectBytes, and, for bytes that do not begin as a ZIP archive
// does, to ReadProjectJson as project.json's text: within an archive nearly every change to the
// text fails the checksum first. A project that reads must write as a file that reads to a
// project writing the very same bytes again; one that is refused is refused with zelm::Error and
// nothing else, and leaves the project it was read into as it was.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "project/Project.h"
#include "runtime/Error.h"

namespace {

// Small enough that an entry declaring a giant size, or a long list of points, costs little
// time; every reading rule is the same at any limit.
const zelm::ProjectLimits kLimits{.PictureBytes = std::uint64_t{4} << 20,
                                  .JsonBytes = std::uint64_t{1} << 20,
                                  .Points = 20'000,
                                  .Curves = 100,
                                  .Marks = 1000};

bool readsAsJson(const std::uint8_t* data, std::size_t size, zelm::Project& project) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  const zelm::Project before = project;
  try {
    zelm::ReadProjectJson(json, project, kLimits);
  } catch (const zelm::Error&) {
    if (zelm::ProjectJson(project) != zelm::ProjectJson(before)) std::abort();
    return false;
  }
  if (project.Picture.Bytes != before.Picture.Bytes) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zelm::Project project;
  project.Picture.Bytes = {1, 2, 3};
  if (size < 2 || data[0] != 'P' || data[1] != 'K') {
    if (!readsAsJson(data, size, project)) return 0;
  } else {
    try {
      project = zelm::ReadProjectBytes(std::span<const std::uint8_t>(data, size), true, kLimits);
    } catch (const zelm::Error&) {
      return 0;
    }
  }
  const std::vector<std::uint8_t> written = zelm::ProjectFileBytes(project);
  const zelm::Project again = zelm::ReadProjectBytes(written, true, kLimits);
  if (again.Picture != project.Picture) std::abort();
  if (zelm::ProjectFileBytes(again) != written) std::abort();
  return 0;
}

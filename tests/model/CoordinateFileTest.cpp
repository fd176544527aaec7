/*
 * Checks WriteCoordinateFile, which writes a coordinate list's lines to a file, each ended by
 * "\r\n", with the bytes kept as given and any older, longer file replaced whole. Every test runs
 * in its own temporary folder made in SetUp, and names() lists that folder so a test can prove no
 * stray or partial file is left. Failures are caught by errorOf and must read "Cannot create file
 * " followed by the name as passed, with the folder's earlier entries left untouched.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "model/CoordinateList.h"
#include "runtime/Error.h"

namespace zelm {
namespace {

// Each test writes into a fresh folder of its own, removed afterwards.
class CoordinateFile : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX; a failed ASSERT here stops the test before it writes anywhere.
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "zelm-coordinates-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  // Write permission is given back first, so the folder can still be removed even if a test
  // changed its mode.
  void TearDown() override {
    ::chmod(folder.c_str(), 0700);
    std::system(("rm -rf '" + folder + "'").c_str());
  }

  std::string path(const std::string& name) const { return folder + "/" + name; }

  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void put(const std::string& file, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // Every name in the folder: a failed write must leave no partial file behind.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") found.push_back(name);
      }
      ::closedir(dir);
    }
    // Sorting removes readdir's order from the comparison.
    std::sort(found.begin(), found.end());
    return found;
  }
  // Returns the message, or "no error", so a mismatch shows both texts in the failure.
  static std::string errorOf(const CoordinateList& list, const std::string& file) {
    try {
      WriteCoordinateFile(list, file);
    } catch (const Error& e) {
      return e.message();
    }
    return "no error";
  }

  std::string folder;
  // The immediately invoked lambda builds the list as the member's initializer, fresh for each
  // test.
  MemoryCoordinateList twoLines = [] {
    MemoryCoordinateList list;
    list.Append("P0=( 50 ; 100 )");
    list.Append("P1=( 12.5 ; -0.25 )");
    return list;
  }();
};

TEST_F(CoordinateFile, EveryLineEndsInCarriageReturnAndLineFeed) {
  WriteCoordinateFile(twoLines, path("chart.txt"));
  EXPECT_EQ(contents(path("chart.txt")), "P0=( 50 ; 100 )\r\nP1=( 12.5 ; -0.25 )\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"chart.txt"});
}

TEST_F(CoordinateFile, AnEmptyListGivesAnEmptyFile) {
  WriteCoordinateFile(MemoryCoordinateList{}, path("empty.txt"));
  // Value-initializing the stat structure zeroes its fields before the call fills them.
  struct stat st {};
  ASSERT_EQ(::stat(path("empty.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(CoordinateFile, TheBytesAreWrittenAsGivenWithoutAByteOrderMark) {
  MemoryCoordinateList list;
  // A lone high byte and an empty line must both pass through unchanged; the empty line becomes
  // just "\r\n".
  list.Append("P0=( 12,5 ; 3 ) \xB5m");
  list.Append("");
  WriteCoordinateFile(list, path("bytes.txt"));
  EXPECT_EQ(contents(path("bytes.txt")), "P0=( 12,5 ; 3 ) \xB5m\r\n\r\n");
}

TEST_F(CoordinateFile, ReplacesALongerOldFileWhole) {
  // The old file is longer than the new content, so any leftover bytes would show if the file were
  // not truncated.
  put(path("chart.txt"), std::string(5000, 'x'));
  WriteCoordinateFile(twoLines, path("chart.txt"));
  EXPECT_EQ(contents(path("chart.txt")), "P0=( 50 ; 100 )\r\nP1=( 12.5 ; -0.25 )\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"chart.txt"});
}

TEST_F(CoordinateFile, ANameWithoutAFolderIsWrittenInTheWorkingFolder) {
  // getcwd with a null buffer allocates the path, which is freed below after changing back.
  char* previous = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(folder.c_str()), 0);
  WriteCoordinateFile(twoLines, "plain.txt");
  EXPECT_EQ(::chdir(previous), 0);
  std::free(previous);
  // 15 + 2 bytes for the first line and 19 + 2 for the second make 38.
  EXPECT_EQ(contents(path("plain.txt")).size(), 38u);
}

struct UncreatableCase {
  const char* name;
  std::string file;  // relative to the test's folder unless absolute
};

// Test names and failure messages show the case by its name.
void PrintTo(const UncreatableCase& c, std::ostream* os) {
  *os << c.name;
}

// Deriving from the fixture gives each case the same fresh folder and helpers.
class CoordinateFileCannotBeCreated : public CoordinateFile,
                                      public ::testing::WithParamInterface<UncreatableCase> {};

TEST_P(CoordinateFileCannotBeCreated, ReportsTheFullNameAndLeavesNothing) {
  // A file and a folder already present let cases aim below a file or at a folder.
  put(path("a-file"), "keep");
  ASSERT_EQ(::mkdir(path("a-folder").c_str(), 0700), 0);
  std::string file = GetParam().file;
  // Relative names are joined to the test folder; absolute ones such as the /proc case are kept as
  // they are.
  if (file.empty() || file[0] != '/') file = path(file);
  EXPECT_EQ(errorOf(twoLines, file), "Cannot create file " + file);
  // Only the two entries made above may remain.
  EXPECT_EQ(names(), (std::vector<std::string>{"a-file", "a-folder"}));
  EXPECT_EQ(contents(path("a-file")), "keep");
}

// Every case fails for root as well: permission bits alone would not stop it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoordinateFileCannotBeCreated,
    ::testing::Values(UncreatableCase{"folder_does_not_exist", "missing/chart.txt"},
                      UncreatableCase{"folder_is_a_file", "a-file/chart.txt"},
                      UncreatableCase{"target_is_a_folder", "a-folder"},
                      UncreatableCase{"name_ends_in_a_slash", "chart/"},
                      UncreatableCase{"name_too_long", std::string(300, 'n') + ".txt"},
                      UncreatableCase{"folder_takes_no_files", "/proc/zelm-chart.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoordinateFile, AnEmptyNameCannotBeCreated) {
  // With no name, the message ends in the space after "file".
  EXPECT_EQ(errorOf(twoLines, ""), "Cannot create file ");
}

// A writable file there is written in place instead (the table of targets in the picture tests).
TEST_F(CoordinateFile, ANewFileInAReadOnlyFolderIsReported) {
  // Root ignores the folder's permission bits, so the creation would not fail.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // Mode 0500 still allows reading and entering the folder but forbids creating entries in it.
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  EXPECT_EQ(errorOf(twoLines, path("chart.txt")), "Cannot create file " + path("chart.txt"));
  ::chmod(folder.c_str(), 0700);
  EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace zelm

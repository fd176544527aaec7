#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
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
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "zelm-coordinates-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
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
    std::sort(found.begin(), found.end());
    return found;
  }
  static std::string errorOf(const CoordinateList& list, const std::string& file) {
    try {
      WriteCoordinateFile(list, file);
    } catch (const Error& e) {
      return e.message();
    }
    return "no error";
  }

  std::string folder;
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
  struct stat st {};
  ASSERT_EQ(::stat(path("empty.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(CoordinateFile, TheBytesAreWrittenAsGivenWithoutAByteOrderMark) {
  MemoryCoordinateList list;
  list.Append("P0=( 12,5 ; 3 ) \xB5m");
  list.Append("");
  WriteCoordinateFile(list, path("bytes.txt"));
  EXPECT_EQ(contents(path("bytes.txt")), "P0=( 12,5 ; 3 ) \xB5m\r\n\r\n");
}

TEST_F(CoordinateFile, ReplacesALongerOldFileWhole) {
  put(path("chart.txt"), std::string(5000, 'x'));
  WriteCoordinateFile(twoLines, path("chart.txt"));
  EXPECT_EQ(contents(path("chart.txt")), "P0=( 50 ; 100 )\r\nP1=( 12.5 ; -0.25 )\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"chart.txt"});
}

TEST_F(CoordinateFile, ANameWithoutAFolderIsWrittenInTheWorkingFolder) {
  char* previous = ::getcwd(nullptr, 0);
  ASSERT_EQ(::chdir(folder.c_str()), 0);
  WriteCoordinateFile(twoLines, "plain.txt");
  EXPECT_EQ(::chdir(previous), 0);
  std::free(previous);
  EXPECT_EQ(contents(path("plain.txt")).size(), 38u);
}

TEST_F(CoordinateFile, ANewFileGetsTheUsualPermissions) {
  const mode_t previous = ::umask(022);
  WriteCoordinateFile(twoLines, path("new.txt"));
  ::umask(previous);
  struct stat st {};
  ASSERT_EQ(::stat(path("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(CoordinateFile, AReplacedFileKeepsItsPermissions) {
  put(path("chart.txt"), "old");
  ASSERT_EQ(::chmod(path("chart.txt").c_str(), 0640), 0);
  WriteCoordinateFile(twoLines, path("chart.txt"));
  struct stat st {};
  ASSERT_EQ(::stat(path("chart.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(CoordinateFile, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
  put(path("real.txt"), "old");
  ASSERT_EQ(::symlink("real.txt", path("link.txt").c_str()), 0);
  WriteCoordinateFile(twoLines, path("link.txt"));
  struct stat st {};
  ASSERT_EQ(::lstat(path("link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(contents(path("real.txt")), "P0=( 50 ; 100 )\r\nP1=( 12.5 ; -0.25 )\r\n");
}

struct UncreatableCase {
  const char* name;
  std::string file;  // relative to the test's folder unless absolute
};

// Test names and failure messages show the case by its name.
void PrintTo(const UncreatableCase& c, std::ostream* os) {
  *os << c.name;
}

class CoordinateFileCannotBeCreated : public CoordinateFile,
                                      public ::testing::WithParamInterface<UncreatableCase> {};

TEST_P(CoordinateFileCannotBeCreated, ReportsTheFullNameAndLeavesNothing) {
  put(path("a-file"), "keep");
  ASSERT_EQ(::mkdir(path("a-folder").c_str(), 0700), 0);
  std::string file = GetParam().file;
  if (file.empty() || file[0] != '/') file = path(file);
  EXPECT_EQ(errorOf(twoLines, file), "Cannot create file " + file);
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
  EXPECT_EQ(errorOf(twoLines, ""), "Cannot create file ");
}

TEST_F(CoordinateFile, AReadOnlyFolderIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  put(path("chart.txt"), "old");
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  EXPECT_EQ(errorOf(twoLines, path("chart.txt")), "Cannot create file " + path("chart.txt"));
  ::chmod(folder.c_str(), 0700);
  EXPECT_EQ(contents(path("chart.txt")), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"chart.txt"});
}

TEST_F(CoordinateFile, AReadOnlyFileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  put(path("chart.txt"), "old");
  ASSERT_EQ(::chmod(path("chart.txt").c_str(), 0444), 0);
  EXPECT_EQ(errorOf(twoLines, path("chart.txt")), "Cannot create file " + path("chart.txt"));
  EXPECT_EQ(contents(path("chart.txt")), "old");
}

// Lowers the file size limit for one test, so that writing fails part-way whoever runs it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = m_old;
    lowered.rlim_cur = bytes;
    m_active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  bool active() const { return m_active; }

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
  bool m_active = false;
};

TEST_F(CoordinateFile, AWriteThatFailsHalfWayKeepsTheOldFile) {
  put(path("chart.txt"), "P0=( 1 ; 2 )\r\n");
  std::string error;
  {
    FileSizeLimit limit(10);
    ASSERT_TRUE(limit.active());
    error = errorOf(twoLines, path("chart.txt"));
  }
  EXPECT_EQ(error, "Stream write error");
  EXPECT_EQ(contents(path("chart.txt")), "P0=( 1 ; 2 )\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"chart.txt"});
}

TEST_F(CoordinateFile, ADeviceIsWrittenInPlace) {
  struct stat st {};
  if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(errorOf(twoLines, "/dev/full"), "Stream write error");
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(errorOf(twoLines, "/dev/null"), "no error");
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
}  // namespace zelm

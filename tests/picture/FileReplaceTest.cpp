// Every save replaces its file the same way. One table of targets (a plain file, a read-only
// file, links, a pipe, devices, a folder that takes no new file, a write cut short by the file
// size limit or by a full file system, also where the file is written in place) runs against
// every writer, as the user running the tests and, where the tests run as root, as an
// unprivileged user too. A save that fails leaves the old file's bytes as they were.

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "BitmapTestSupport.h"
#include "BmpBuilder.h"
#include "ForeignBuilder.h"
#include "model/CoordinateList.h"
#include "picture/BmpReader.h"
#include "picture/BmpWriter.h"
#include "picture/Picture.h"
#include "runtime/Error.h"
#include "runtime/FileReplace.h"

namespace zelm::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The unprivileged user the tests switch to when they run as root.
constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

// ---------------------------------------------------------------------------------------------
// The writers: what each saves, and the bytes that must arrive.

struct Writer {
  const char* name;
  Bytes expected;
  std::function<void(const std::string&)> save;
};

const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = [] {
    std::vector<Writer> all;

    // Enough lines that the file-size limit cuts the write in the middle.
    auto list = std::make_shared<MemoryCoordinateList>();
    std::string text;
    for (int i = 0; i < 3000; ++i) {
      const std::string line =
          "P" + std::to_string(i) + "=( " + std::to_string(i * 7) + " ; -0.25 )";
      list->Append(line);
      text += line + "\r\n";
    }
    all.push_back({"Coordinates", Bytes(text.begin(), text.end()),
                   [list](const std::string& name) { WriteCoordinateFile(*list, name); }});

    // A bitmap saved as the window saves it, through the picture it was loaded into.
    static TempDir sources;
    BmpFields f;
    f.bitsPerPixel = 24, f.width = 150, f.height = 100, f.table = {};
    f.pixels.clear();
    for (std::uint64_t i = 0; i < Bitmap::strideFor(150, 24) * 100; ++i)
      f.pixels.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    WriteFileBytes(sources.file("chart.bmp"), BuildBmp(f));
    auto bitmap = std::make_shared<Picture>();
    bitmap->LoadFromFile(sources.file("chart.bmp"));
    all.push_back({"Bitmap", EncodeBmp(bitmap->bitmap()),
                   [bitmap](const std::string& name) { bitmap->SaveToFile(name); }});

    // An icon (and so a metafile, saved the same way) is saved as the file it was loaded from.
    const Bytes ico = BuildIco({{64, FourBitDib(64)}});
    WriteFileBytes(sources.file("chart.ico"), ico);
    auto icon = std::make_shared<Picture>();
    icon->LoadFromFile(sources.file("chart.ico"));
    all.push_back({"Icon", ico, [icon](const std::string& name) { icon->SaveToFile(name); }});
    return all;
  }();
  return writers;
}

// ---------------------------------------------------------------------------------------------
// Who saves.

enum class As { Self, OtherUser };

void PrintTo(As as, std::ostream* os) {
  *os << (as == As::Self ? "the test user" : "an unprivileged user");
}

/// Whether a child of this process can become the unprivileged user (root can, unless a
/// container takes the right away).
bool CanSwitchUser() {
  static const bool can = [] {
    if (::geteuid() != 0) return false;
    const pid_t child = ::fork();
    if (child == 0)
      ::_exit(::setgroups(0, nullptr) == 0 && ::setgid(kOtherGid) == 0 && ::setuid(kOtherUid) == 0
                  ? 0
                  : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }();
  return can;
}

/// Runs the save as this process or, for OtherUser, in a child switched to the unprivileged
/// user, under the file-size limit when one is given. Returns the error's message, or "".
std::string Save(const Writer& writer, const std::string& name, As as,
                 std::optional<rlim_t> sizeLimit) {
  const auto run = [&]() -> std::string {
    try {
      writer.save(name);
    } catch (const Error& e) {
      return e.message();
    }
    return "";
  };
  const auto limited = [&]() -> std::string {
    if (!sizeLimit) return run();
    // The program ignores the size limit's signal, so that the write fails instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = *sizeLimit;
    if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) return "setrlimit failed";
    std::string error = run();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    return error;
  };
  if (as == As::Self) return limited();

  int channel[2];
  if (::pipe(channel) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string error = "cannot switch user";
    if (::setgroups(0, nullptr) == 0 && ::setgid(kOtherGid) == 0 && ::setuid(kOtherUid) == 0)
      error = limited();
    [[maybe_unused]] const auto written = ::write(channel[1], error.data(), error.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  // A save that hangs fails its row instead of the whole run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string error;
  bool finished = false;
  for (char buffer[512];;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd answer{channel[0], POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&answer, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
    if (n <= 0) {
      finished = true;
      break;
    }
    error.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  if (!finished) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!finished) return "the saving process did not finish";
  if (!WIFEXITED(status)) return "the saving process ended abnormally";
  return error;
}

// ---------------------------------------------------------------------------------------------
// The targets.

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename());
  return names;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(0, ::stat(path.c_str(), &st)) << path;
  return st;
}

/// One save: the folder it happens in, who saves, the writer, and what the case prepared.
struct Scene {
  fs::path folder;
  As as;
  const Writer& writer;
  Bytes old;  // the old file, smaller than any writer's new one
  std::optional<rlim_t> sizeLimit;
  std::string skip;  // why the case cannot be made here
  std::string mountPoint;
  std::string lockedFolder;   // a folder that takes no new file, opened again after the save
  std::uint64_t oldRoom = 0;  // the bytes the old file holds on the disk, where that matters

  std::string file(const std::string& name) const { return (folder / name).string(); }
  /// Gives the path to the user who saves (a no-op when that is the test's own user).
  void own(const std::string& path) const {
    if (as == As::OtherUser) {
      EXPECT_EQ(0, ::lchown(path.c_str(), kOtherUid, kOtherGid)) << path;
    }
  }
  std::string cannotCreate(const std::string& name) const { return "Cannot create file " + name; }
};

struct Case {
  const char* name;
  /// Makes the target and returns the name the writer saves to.
  std::function<std::string(Scene&)> prepare;
  /// Checks the outcome of the save that returned `error`.
  std::function<void(Scene&, const std::string& name, const std::string& error)> check;
};

/// A pipe's reader that keeps everything written to it until the writer has closed it. It is a
/// process of its own, not a thread: a save as another user forks, and a process forked while
/// another thread holds the memory allocator's lock (as AddressSanitizer's can be) never gets it.
class PipeReader {
 public:
  explicit PipeReader(const std::string& path) {
    const int fifo = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int stop[2] = {-1, -1};
    int result[2] = {-1, -1};
    if (fifo < 0 || ::pipe2(stop, O_CLOEXEC) != 0 || ::pipe2(result, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "cannot set up the pipe's reader";
      return;
    }
    m_child = ::fork();
    if (m_child == 0) {
      ::close(stop[1]);
      ::close(result[0]);
      ::_exit(run(fifo, stop[0], result[1]) ? 0 : 1);
    }
    // The reader holds the pipe open from here on, so that the writer finds it there.
    ::close(fifo);
    ::close(stop[0]);
    ::close(result[1]);
    m_stop = stop[1];
    m_result = result[0];
  }
  ~PipeReader() { stop(); }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  /// Everything the writer wrote; call after the save returned.
  Bytes received() {
    stop();
    return m_bytes;
  }

 private:
  /// Reads the pipe until told to stop, then sends what came.
  static bool run(int fifo, int stop, int result) {
    Bytes bytes;
    std::uint8_t buffer[4096];
    for (bool stopping = false;;) {
      const ssize_t n = ::read(fifo, buffer, sizeof buffer);
      if (n > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        continue;
      }
      if (stopping) break;  // drained after the save returned
      pollfd told{stop, POLLIN, 0};
      stopping = ::poll(&told, 1, 1) > 0;
    }
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::write(result, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }
  void stop() {
    if (m_child <= 0) return;
    ::close(m_stop);
    std::uint8_t buffer[4096];
    for (ssize_t n; (n = ::read(m_result, buffer, sizeof buffer)) > 0;)
      m_bytes.insert(m_bytes.end(), buffer, buffer + n);
    ::close(m_result);
    int status = 0;
    ::waitpid(m_child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the pipe's reader failed";
    m_child = -1;
  }
  pid_t m_child = -1;
  int m_stop = -1;
  int m_result = -1;
  Bytes m_bytes;
};

std::unique_ptr<PipeReader> g_pipeReader;

/// Mounts made by the tests stay inside this process: it gets mounts of its own, which
/// disappear with it even when a test fails half-way.
bool PrivateMounts() {
  static const bool done = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return done;
}

/// Mounts a small file system of the type at a folder of the scene, in this process's own mounts
/// (unmounted after the case), and returns it; empty, with the reason in s.skip, where that
/// cannot be done.
fs::path MountDisk(Scene& s, const char* type, const char* options) {
  if (!PrivateMounts()) {
    s.skip = "a small file system can only be mounted by root with mounts of its own";
    return {};
  }
  const fs::path disk = s.folder / "disk";
  fs::create_directory(disk);
  if (::mount("zelm-test", disk.c_str(), type, MS_NOSUID | MS_NODEV, options) != 0) {
    s.skip = std::string("cannot mount a small file system: ") + std::strerror(errno);
    return {};
  }
  s.mountPoint = disk.string();
  return disk;
}

/// Fills the rest of the file system the folder is on.
void FillDisk(const fs::path& folder) {
  const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const std::vector<char> block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::close(fd);
}

/// Makes the folder take no new file from the user who saves. The unprivileged user may not
/// write a folder of root's as it is; a test user who owns the folder loses its write
/// permission; root is held back only by an immutable folder, on file systems that have such.
/// False, with the reason in s.skip, where that cannot be done.
bool LockFolder(Scene& s, const fs::path& folder) {
  if (s.as == As::OtherUser) return true;
  if (::geteuid() != 0) {
    ::chmod(folder.c_str(), 0555);
    s.lockedFolder = folder.string();
    return true;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int flags = 0;
  const bool locked = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                      (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd >= 0) ::close(fd);
  if (!locked) {
    s.skip =
        "root may create files in every folder but an immutable one, which this file "
        "system cannot make; the unprivileged run covers this";
    return false;
  }
  s.lockedFolder = folder.string();
  return true;
}

/// Lets the folder take new files again.
void UnlockFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int flags = 0;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
    flags &= ~FS_IMMUTABLE_FL;
    EXPECT_EQ(0, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) << folder;
  }
  if (fd >= 0) ::close(fd);
  ::chmod(folder.c_str(), 0755);
}

void ExpectReplaced(Scene& s, const std::string& file, const std::string& error) {
  EXPECT_EQ("", error);
  EXPECT_EQ(s.writer.expected, ReadFileBytes(file));
}

void ExpectKept(Scene& s, const std::string& file, const std::string& error,
                const std::string& expectedError) {
  EXPECT_EQ(expectedError, error);
  EXPECT_EQ(s.old, ReadFileBytes(file));
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"RegularFile",
       [](Scene& s) {
         const std::string name = s.file("chart");
         WriteFileBytes(name, s.old);
         ::chmod(name.c_str(), 0640);
         s.own(name);
         // Root replaces another user's file: it stays that user's.
         if (s.as == As::Self && ::geteuid() == 0) ::chown(name.c_str(), kOtherUid, kOtherGid);
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         ExpectReplaced(s, name, error);
         const struct stat after = StatOf(name);
         EXPECT_EQ(0640u, after.st_mode & 07777);
         EXPECT_EQ(::geteuid() == 0 ? kOtherUid : ::geteuid(), after.st_uid);
         EXPECT_EQ(::geteuid() == 0 ? kOtherGid : ::getegid(), after.st_gid);
         EXPECT_EQ(std::set<std::string>{"chart"}, NamesIn(s.folder));
       }},
      {"NoFileYet", [](Scene& s) { return s.file("chart"); },
       [](Scene& s, const std::string& name, const std::string& error) {
         ExpectReplaced(s, name, error);
         EXPECT_EQ(0644u, StatOf(name).st_mode & 07777);  // 0666 less the umask
         EXPECT_EQ(std::set<std::string>{"chart"}, NamesIn(s.folder));
       }},
      {"ReadOnlyFile",
       [](Scene& s) {
         const std::string name = s.file("chart");
         WriteFileBytes(name, s.old);
         s.own(name);
         ::chmod(name.c_str(), 0444);
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         ExpectKept(s, name, error, s.cannotCreate(name));
         EXPECT_EQ(0444u, StatOf(name).st_mode & 07777);
         EXPECT_EQ(std::set<std::string>{"chart"}, NamesIn(s.folder));
       }},
      {"SymbolicLink",
       [](Scene& s) {
         WriteFileBytes(s.file("real"), s.old);
         ::chmod(s.file("real").c_str(), 0640);
         s.own(s.file("real"));
         EXPECT_EQ(0, ::symlink("real", s.file("chart").c_str()));
         s.own(s.file("chart"));
         return s.file("chart");
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         ExpectReplaced(s, s.file("real"), error);
         EXPECT_TRUE(fs::is_symlink(name));
         EXPECT_EQ("real", fs::read_symlink(name));
         EXPECT_EQ(0640u, StatOf(s.file("real")).st_mode & 07777);
         EXPECT_EQ((std::set<std::string>{"chart", "real"}), NamesIn(s.folder));
       }},
      {"DanglingSymbolicLink",
       [](Scene& s) {
         fs::create_directory(s.folder / "sub");
         s.own(s.file("sub"));
         EXPECT_EQ(0, ::symlink("sub/real", s.file("chart").c_str()));
         s.own(s.file("chart"));
         return s.file("chart");
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         ExpectReplaced(s, s.file("sub/real"), error);
         EXPECT_EQ("sub/real", fs::read_symlink(name));
         EXPECT_EQ((std::set<std::string>{"chart", "sub"}), NamesIn(s.folder));
         EXPECT_EQ(std::set<std::string>{"real"}, NamesIn(s.folder / "sub"));
       }},
      {"Fifo",
       [](Scene& s) {
         const std::string name = s.file("chart");
         EXPECT_EQ(0, ::mkfifo(name.c_str(), 0644));
         s.own(name);
         g_pipeReader = std::make_unique<PipeReader>(name);
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         EXPECT_EQ("", error);
         EXPECT_EQ(s.writer.expected, g_pipeReader->received());
         g_pipeReader.reset();
         EXPECT_TRUE(S_ISFIFO(StatOf(name).st_mode));
         EXPECT_EQ(std::set<std::string>{"chart"}, NamesIn(s.folder));
       }},
      {"DevNull", [](Scene&) { return std::string("/dev/null"); },
       [](Scene& s, const std::string& name, const std::string& error) {
         EXPECT_EQ("", error);
         EXPECT_TRUE(S_ISCHR(StatOf(name).st_mode));
         EXPECT_TRUE(NamesIn(s.folder).empty());
       }},
      {"DeviceThatFailsEveryWrite", [](Scene&) { return std::string("/dev/full"); },
       [](Scene& s, const std::string& name, const std::string& error) {
         EXPECT_EQ("Stream write error", error);
         EXPECT_TRUE(S_ISCHR(StatOf(name).st_mode));
         EXPECT_TRUE(NamesIn(s.folder).empty());
       }},
      {"WritableFileInAFolderThatTakesNoNewFile",
       [](Scene& s) {
         if (s.as == As::Self && ::geteuid() == 0) {
           s.skip = "root may create files in every folder; the unprivileged run covers this";
           return std::string();
         }
         fs::create_directory(s.folder / "locked");
         const std::string name = s.file("locked/chart");
         WriteFileBytes(name, s.old);
         s.own(name);
         // The unprivileged user owns the file but not the folder (root's, 0755); a user who
         // owns both takes away the folder's write permission.
         if (s.as == As::Self) ::chmod(s.file("locked").c_str(), 0555);
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         const ino_t before = StatOf(name).st_ino;
         ExpectReplaced(s, name, error);
         EXPECT_EQ(before, StatOf(name).st_ino);  // the same file, written in place
         EXPECT_EQ(std::set<std::string>{"chart"}, NamesIn(s.folder / "locked"));
         ::chmod(s.file("locked").c_str(), 0755);
       }},
      {"AnotherUsersWritableFileInAStickyFolder",
       [](Scene& s) {
         if (s.as == As::Self) {
           s.skip = "needs a file of another user; the unprivileged run covers this";
           return std::string();
         }
         // A folder like /tmp: anyone may add files, only their owner may rename or remove them.
         fs::create_directory(s.folder / "shared");
         ::chmod(s.file("shared").c_str(), 01777);
         const std::string name = s.file("shared/chart");
         WriteFileBytes(name, s.old);
         ::chmod(name.c_str(), 0666);
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         const ino_t before = StatOf(name).st_ino;
         ExpectReplaced(s, name, error);
         EXPECT_EQ(before, StatOf(name).st_ino);  // the same file, written in place
         EXPECT_EQ(0u, StatOf(name).st_uid);
         EXPECT_EQ(std::set<std::string>{"chart"}, NamesIn(s.folder / "shared"));
       }},
      {"FileSizeLimitHalfWay",
       [](Scene& s) {
         const std::string name = s.file("chart");
         WriteFileBytes(name, s.old);
         s.own(name);
         s.sizeLimit = s.writer.expected.size() / 2;
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         ExpectKept(s, name, error, "Stream write error");
         EXPECT_EQ(std::set<std::string>{"chart"}, NamesIn(s.folder));
       }},
      {"FullFileSystem",
       [](Scene& s) {
         const fs::path disk = MountDisk(s, "tmpfs", "size=256k,mode=0755");
         if (disk.empty()) return std::string();
         s.own(disk.string());
         const std::string name = (disk / "chart").string();
         WriteFileBytes(name, s.old);
         s.own(name);
         FillDisk(disk);
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         ExpectKept(s, name, error, "Stream write error");
         EXPECT_EQ((std::set<std::string>{"chart", "filler"}), NamesIn(s.folder / "disk"));
       }},
      {"FullFileSystemWithAFolderThatTakesNoNewFile",
       [](Scene& s) {
         // The folder is root's, which the unprivileged user may not write.
         const fs::path disk = MountDisk(s, "tmpfs", "size=256k,mode=0755");
         if (disk.empty()) return std::string();
         const std::string name = (disk / "chart").string();
         WriteFileBytes(name, s.old);
         s.own(name);
         FillDisk(disk);
         s.oldRoom = static_cast<std::uint64_t>(StatOf(name).st_blocks) * 512;
         if (!LockFolder(s, disk)) return std::string();
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         const ino_t before = StatOf(name).st_ino;
         // New contents that fit in the room the old file already holds are written.
         if (s.writer.expected.size() <= s.oldRoom)
           ExpectReplaced(s, name, error);
         else
           ExpectKept(s, name, error, "Stream write error");
         EXPECT_EQ(before, StatOf(name).st_ino);
         EXPECT_EQ((std::set<std::string>{"chart", "filler"}), NamesIn(s.folder / "disk"));
       }},
      {"AnotherUsersWritableFileInAStickyFolderOnAFullFileSystem",
       [](Scene& s) {
         if (s.as == As::Self) {
           s.skip = "needs a file of another user; the unprivileged run covers this";
           return std::string();
         }
         const fs::path disk = MountDisk(s, "tmpfs", "size=256k,mode=01777");
         if (disk.empty()) return std::string();
         const std::string name = (disk / "chart").string();
         WriteFileBytes(name, s.old);
         ::chmod(name.c_str(), 0666);
         FillDisk(disk);
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         const ino_t before = StatOf(name).st_ino;
         ExpectKept(s, name, error, "Stream write error");
         EXPECT_EQ(before, StatOf(name).st_ino);
         EXPECT_EQ(0u, StatOf(name).st_uid);
         EXPECT_EQ((std::set<std::string>{"chart", "filler"}), NamesIn(s.folder / "disk"));
       }},
      {"FileSizeLimitHalfWayInAFolderThatTakesNoNewFile",
       [](Scene& s) {
         fs::create_directory(s.folder / "locked");
         const std::string name = s.file("locked/chart");
         WriteFileBytes(name, s.old);
         s.own(name);
         s.sizeLimit = s.writer.expected.size() / 2;
         if (!LockFolder(s, s.folder / "locked")) return std::string();
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         const ino_t before = StatOf(name).st_ino;
         ExpectKept(s, name, error, "Stream write error");
         EXPECT_EQ(before, StatOf(name).st_ino);
         EXPECT_EQ(std::set<std::string>{"chart"}, NamesIn(s.folder / "locked"));
       }},
      {"FileSizeLimitHalfWayOnAFileSystemThatReservesNoRoom",
       [](Scene& s) {
         // ramfs cannot reserve room ahead of a write, so the write itself stops half-way.
         const fs::path disk = MountDisk(s, "ramfs", "mode=0755");
         if (disk.empty()) return std::string();
         const std::string name = (disk / "chart").string();
         WriteFileBytes(name, s.old);
         s.own(name);
         s.sizeLimit = s.writer.expected.size() / 2;
         if (!LockFolder(s, disk)) return std::string();
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         const ino_t before = StatOf(name).st_ino;
         ExpectKept(s, name, error, "Stream write error");
         EXPECT_EQ(before, StatOf(name).st_ino);
         EXPECT_EQ(std::set<std::string>{"chart"}, NamesIn(s.folder / "disk"));
       }},
      {"WriteOnlyFileOnAFileSystemThatReservesNoRoom",
       [](Scene& s) {
         if (s.as == As::Self && ::geteuid() == 0) {
           s.skip = "root reads every file; the unprivileged run covers this";
           return std::string();
         }
         const fs::path disk = MountDisk(s, "ramfs", "mode=0755");
         if (disk.empty()) return std::string();
         const std::string name = (disk / "chart").string();
         WriteFileBytes(name, s.old);
         s.own(name);
         ::chmod(name.c_str(), 0200);
         if (!LockFolder(s, disk)) return std::string();
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         // Its old bytes could not be kept against a failed write, so it is not written.
         ExpectKept(s, name, error, "Stream write error");
         EXPECT_EQ(std::set<std::string>{"chart"}, NamesIn(s.folder / "disk"));
       }},
      {"LongerFileInAFolderThatTakesNoNewFile",
       [](Scene& s) {
         s.old = Bytes(200000, 0xA5);
         fs::create_directory(s.folder / "locked");
         const std::string name = s.file("locked/chart");
         WriteFileBytes(name, s.old);
         s.own(name);
         if (!LockFolder(s, s.folder / "locked")) return std::string();
         return name;
       },
       [](Scene& s, const std::string& name, const std::string& error) {
         const ino_t before = StatOf(name).st_ino;
         ExpectReplaced(s, name, error);  // cut to the new contents' length
         EXPECT_EQ(before, StatOf(name).st_ino);
         EXPECT_EQ(std::set<std::string>{"chart"}, NamesIn(s.folder / "locked"));
       }},
  };
  return cases;
}

class Replacing : public testing::TestWithParam<std::tuple<std::size_t, std::size_t, As>> {
 protected:
  void SetUp() override {
    m_umask = ::umask(022);
    // The unprivileged user must reach the folder; it gets it as its own.
    ::chmod(m_dir.path().c_str(), 0755);
  }
  void TearDown() override {
    ::umask(m_umask);
    g_pipeReader.reset();
  }
  TempDir m_dir;
  mode_t m_umask = 022;
};

TEST_P(Replacing, EveryWriterReplacesEveryTargetTheSameWay) {
  const auto [writerIndex, caseIndex, as] = GetParam();
  if (as == As::OtherUser && !CanSwitchUser())
    GTEST_SKIP() << "switching to an unprivileged user needs root (and the right to switch)";
  const Writer& writer = Writers()[writerIndex];
  const Case& c = Cases()[caseIndex];
  Scene scene{m_dir.path(), as, writer, Bytes(1500, 0x5A), std::nullopt, "", "", "", 0};
  scene.own(m_dir.path().string());
  const std::string name = c.prepare(scene);
  const auto cleanUp = [&scene] {
    if (!scene.lockedFolder.empty()) UnlockFolder(scene.lockedFolder);
    if (!scene.mountPoint.empty()) ::umount2(scene.mountPoint.c_str(), MNT_DETACH);
  };
  if (!scene.skip.empty()) {
    cleanUp();
    GTEST_SKIP() << scene.skip;
  }
  // The file a failed save must leave as it was (a link's file; a pipe holds none).
  struct stat target {};
  const bool existed = ::stat(name.c_str(), &target) == 0 && S_ISREG(target.st_mode);
  const Bytes before = existed ? ReadFileBytes(name) : Bytes();
  const std::string error = Save(writer, name, as, scene.sizeLimit);
  c.check(scene, name, error);
  if (existed && !error.empty()) {
    EXPECT_EQ(before, ReadFileBytes(name)) << "a failed save changed the file";
  }
  cleanUp();
}

std::string RowName(const testing::TestParamInfo<Replacing::ParamType>& info) {
  const std::size_t writer = std::get<0>(info.param);
  const std::size_t target = std::get<1>(info.param);
  const bool self = std::get<2>(info.param) == As::Self;
  return std::string(Writers()[writer].name) + "_" + Cases()[target].name + "_" +
         (self ? "AsTestUser" : "AsUnprivilegedUser");
}

INSTANTIATE_TEST_SUITE_P(Table, Replacing,
                         testing::Combine(testing::Range<std::size_t>(0, 3),
                                          testing::Range<std::size_t>(0, 18),
                                          testing::Values(As::Self, As::OtherUser)),
                         RowName);

TEST(ReplaceFileRoutine, EveryRowOfTheTablesIsRun) {
  EXPECT_EQ(3u, Writers().size());
  EXPECT_EQ(18u, Cases().size());
}

// A pipe whose reader leaves before the save is done fails the save; it does not end the
// program, whatever the program does with the pipe's signal.
TEST(ReplaceFileRoutine, APipeWhoseReaderLeavesFailsTheWriteAndTheProgramGoesOn) {
  TempDir dir;
  const std::string name = dir.file("pipe");
  ASSERT_EQ(0, ::mkfifo(name.c_str(), 0600));
  const int reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::thread leaver([reader] {
    // Waits until the writer has filled the pipe, however long it takes to get there, then goes
    // away without reading.
    const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int queued = 0;
    while (::ioctl(reader, FIONREAD, &queued) == 0 && queued < capacity &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(reader);
  });
  const auto oldHandler = std::signal(SIGPIPE, SIG_DFL);
  std::string error = "(no error)";
  try {
    ReplaceFile(name, std::string(4 << 20, 'x'));
  } catch (const Error& e) {
    error = e.message();
  }
  std::signal(SIGPIPE, oldHandler);
  leaver.join();
  EXPECT_EQ("Stream write error", error);
}

TEST(ReplaceFileRoutine, APipeWithoutAReaderCannotBeCreated) {
  TempDir dir;
  const std::string name = dir.file("pipe");
  ASSERT_EQ(0, ::mkfifo(name.c_str(), 0600));
  try {
    ReplaceFile(name, std::string("x"));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ("Cannot create file " + name, e.message());
  }
}

TEST(ReplaceFileRoutine, LinksThatLoopCannotBeCreated) {
  TempDir dir;
  ASSERT_EQ(0, ::symlink("b", dir.file("a").c_str()));
  ASSERT_EQ(0, ::symlink("a", dir.file("b").c_str()));
  try {
    ReplaceFile(dir.file("a"), std::string("x"));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ("Cannot create file " + dir.file("a"), e.message());
  }
  EXPECT_TRUE(fs::is_symlink(dir.file("a")));
  EXPECT_EQ((std::set<std::string>{"a", "b"}), NamesIn(dir.path()));
}

}  // namespace
}  // namespace zelm::test

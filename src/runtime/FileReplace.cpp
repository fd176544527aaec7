#include "runtime/FileReplace.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "runtime/Error.h"
#include "runtime/Iovecs.h"
#include "runtime/Messages.h"

namespace zelm {

namespace {

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a name stands for: a symbolic link is followed to the file it names, also when that
// file does not exist yet (it is then created where the link points), so the link stays. A chain
// of links longer than the system follows is refused, as opening it would be.
std::string resolvedTarget(const std::string& fileName, const Error& cannotCreate) {
  std::string target = fileName;
  for (int depth = 0; depth <= 40; ++depth) {
    struct stat link {};
    if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return target;
    std::vector<char> buffer(static_cast<std::size_t>(std::max<off_t>(link.st_size, 255)) + 1);
    const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size() - 1);
    if (length < 0) return target;
    const std::string pointee(buffer.data(), static_cast<std::size_t>(length));
    target =
        !pointee.empty() && pointee.front() == '/' ? pointee : folderOf(target) + "/" + pointee;
  }
  throw cannotCreate;
}

// While a save writes, the signals a write can raise are held back and, if raised, taken here:
// a pipe whose reader has gone (SIGPIPE) and the file-size limit (SIGXFSZ) then fail the write
// with "Stream write error" instead of ending the program and with it the unsaved work.
class WriteSignalsHeld {
 public:
  WriteSignalsHeld() {
    sigemptyset(&m_held);
    sigaddset(&m_held, SIGPIPE);
    sigaddset(&m_held, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &m_held, &m_previous);
    sigpending(&m_pendingBefore);
  }
  ~WriteSignalsHeld() {
    sigset_t pending;
    sigpending(&pending);
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
      if (!sigismember(&pending, signal) || sigismember(&m_pendingBefore, signal) ||
          sigismember(&m_previous, signal))
        continue;
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, signal);
      const timespec now{0, 0};
      ::sigtimedwait(&one, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
  }
  WriteSignalsHeld(const WriteSignalsHeld&) = delete;
  WriteSignalsHeld& operator=(const WriteSignalsHeld&) = delete;

 private:
  sigset_t m_held;
  sigset_t m_previous;
  sigset_t m_pendingBefore;
};

// A name in the folder that no file has yet; the caller creates it with O_EXCL and tries again
// should another process have taken it in between.
std::string tempNameIn(const std::string& folder) {
  static std::atomic<unsigned long long> counter{0};
  const auto ticks =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  unsigned long long mix = ticks ^ (static_cast<unsigned long long>(::getpid()) << 32) ^
                           (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  std::string name = folder + "/.zelm-";
  for (int i = 0; i < 12; ++i, mix >>= 5)
    name.push_back("0123456789abcdefghijklmnopqrstuv"[mix & 31]);
  return name + ".tmp";
}

// Writes the contents straight into a device or a pipe, which have no contents to keep safe. A
// pipe without a reader is not waited for: it cannot be created.
void writeInPlace(const std::string& target, const std::function<void(FileOutput&)>& write,
                  const Error& cannotCreate) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw cannotCreate;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  try {
    FileOutput output(fd);
    write(output);
    // A file's own errors (a full disk seen only when the data reaches it) show here; devices
    // and pipes have nothing to flush.
    if (regular && ::fsync(fd) != 0) throw Error(kStreamWriteError);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw Error(kStreamWriteError);
}

// Puts all the bytes into the file from the offset on; false when the file takes no more.
bool writeAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

// Fills the buffer from the file's start; false when the file cannot be read or is shorter.
bool readAllAt(int fd, std::span<std::uint8_t> bytes) {
  off_t offset = 0;
  while (!bytes.empty()) {
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(got));
    offset += got;
  }
  return true;
}

// Reserves the room for the first `length` bytes of the file, lengthening it where they reach
// further, without changing a byte it holds. Returns 0, or why the room cannot be had.
int reserveRoom(int fd, off_t length) {
  if (length == 0) return 0;
  while (::fallocate(fd, 0, 0, length) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// The regular file being written in place, closed however the write ends.
class InPlaceFile {
 public:
  explicit InPlaceFile(int fd) : m_fd(fd) {}
  InPlaceFile(const InPlaceFile&) = delete;
  InPlaceFile& operator=(const InPlaceFile&) = delete;
  ~InPlaceFile() {
    if (m_fd >= 0) ::close(m_fd);
  }

  bool close() {
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }

 private:
  int m_fd;
};

// Writes a regular file whose folder takes no new file over its old contents, which it keeps
// whenever the write fails. The new contents are made first; their room is then reserved in the
// file without cutting it, and a file that cannot have it (a full disk, the file-size limit) is
// refused as it was. Only then are the contents written from the start and the file cut to
// their length. The old bytes they cover are read beforehand and written back should the write
// fail all the same (on a file system that reserves no room, or one that copies on write); the
// bytes beyond are not touched until the new contents are in place. A file this user may write
// but not read can have its room reserved but not its old bytes kept: without a reservation it
// is refused.
void overwriteInPlace(const std::string& target, const std::function<void(FileOutput&)>& write,
                      const Error& cannotCreate) {
  constexpr int kFlags = O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(target.c_str(), O_RDWR | kFlags);
  const bool readable = fd >= 0;
  if (!readable && errno == EACCES) fd = ::open(target.c_str(), O_WRONLY | kFlags);
  if (fd < 0) throw cannotCreate;
  InPlaceFile file(fd);
  struct stat old {};
  if (::fstat(fd, &old) != 0) throw cannotCreate;
  // Made a device or a pipe since it was looked at: written as one.
  if (!S_ISREG(old.st_mode)) {
    file.close();
    return writeInPlace(target, write, cannotCreate);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  std::vector<std::uint8_t> contents;
  FileOutput output(contents);
  write(output);
  const auto length = static_cast<off_t>(contents.size());

  // The old bytes the new contents cover, at most as many as the contents hold.
  std::vector<std::uint8_t> kept;
  if (readable) {
    try {
      kept.resize(static_cast<std::size_t>(std::min(old.st_size, length)));
    } catch (const std::bad_alloc&) {
      throw Error(kStreamWriteError);
    }
    if (!readAllAt(fd, kept)) throw Error(kStreamWriteError);
  }
  // What a failed write can still undo; a failure here leaves nothing more to try.
  const auto putBack = [&] {
    if (readable && writeAllAt(fd, kept, 0) && ::ftruncate(fd, old.st_size) == 0) {
      [[maybe_unused]] const bool flushed = ::fsync(fd) == 0;
    }
  };

  const int reserved = reserveRoom(fd, length);
  if (reserved == EOPNOTSUPP || reserved == ENOSYS) {
    if (!readable) throw Error(kStreamWriteError);
  } else if (reserved != 0) {
    // A reservation that failed part-way may have lengthened the file; the old length returns.
    struct stat now {};
    if (::fstat(fd, &now) == 0 && now.st_size != old.st_size) {
      [[maybe_unused]] const bool cut = ::ftruncate(fd, old.st_size) == 0;
    }
    throw Error(kStreamWriteError);
  }

  if (!writeAllAt(fd, contents, 0) || ::fsync(fd) != 0) {
    putBack();
    throw Error(kStreamWriteError);
  }
  if (length < old.st_size) {
    if (::ftruncate(fd, length) != 0) {
      putBack();
      throw Error(kStreamWriteError);
    }
    // The new contents are whole and on the disk already; only the cut may not be.
    if (::fsync(fd) != 0) throw Error(kStreamWriteError);
  }
  if (!file.close()) throw Error(kStreamWriteError);
}

// The new file until it has replaced the target: closed and removed unless committed.
class TempFile {
 public:
  TempFile(std::string name, int fd) : m_name(std::move(name)), m_fd(fd) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (m_fd >= 0) ::close(m_fd);
    if (!m_committed) ::unlink(m_name.c_str());
  }

  int fd() const { return m_fd; }
  const std::string& name() const { return m_name; }
  bool close() {
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
  }
  void commit() { m_committed = true; }

 private:
  std::string m_name;
  int m_fd;
  bool m_committed = false;
};

// Creates the new file beside the target; null when the folder takes no new file.
std::unique_ptr<TempFile> createBeside(const std::string& folder, const Error& cannotCreate) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = tempNameIn(folder);
    // A new file gets the usual permissions (0666 less the umask); a replaced file keeps its own.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<TempFile>(std::move(name), fd);
    if (errno == EACCES || errno == EPERM || errno == EROFS) return nullptr;
    if (errno != EEXIST && errno != EINTR) throw cannotCreate;
  }
  throw cannotCreate;
}

}  // namespace

void FileOutput::Write(std::span<const std::uint8_t> bytes) {
  const iovec part{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
  WriteVectored({&part, 1});
}

void FileOutput::Write(std::string_view bytes) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void FileOutput::WriteVectored(std::span<const iovec> parts) {
  if (m_memory) {
    try {
      for (const iovec& part : parts) {
        const auto* bytes = static_cast<const std::uint8_t*>(part.iov_base);
        m_memory->insert(m_memory->end(), bytes, bytes + part.iov_len);
      }
    } catch (const std::bad_alloc&) {
      throw Error(kStreamWriteError);
    } catch (const std::length_error&) {
      throw Error(kStreamWriteError);
    }
    return;
  }
  std::vector<iovec> pending(parts.begin(), parts.end());
  iovec* v = pending.data();
  std::size_t count = pending.size();
  // Empty buffers are passed over, so that every call has bytes to write.
  AdvanceIovecs(v, count, 0);
  while (count > 0) {
    const ssize_t written = ::writev(m_fd, v, static_cast<int>(std::min(kMaxIovecs, count)));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw Error(kStreamWriteError);
    AdvanceIovecs(v, count, static_cast<std::size_t>(written));
  }
}

void ReplaceFile(const std::string& fileName, const std::function<void(FileOutput&)>& write) {
  const Error cannotCreate(FormatMessage(kCannotCreateFileMessage, fileName));
  if (fileName.empty() || fileName.back() == '/') throw cannotCreate;
  const std::string target = resolvedTarget(fileName, cannotCreate);
  const WriteSignalsHeld signalsHeld;

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (S_ISDIR(old.st_mode)) throw cannotCreate;
    if (!S_ISREG(old.st_mode)) return writeInPlace(target, write, cannotCreate);
    // A file that may not be written is not replaced either. The superuser may write any file,
    // so a file without a single write bit counts as read-only for it as well.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 || (old.st_mode & 0222) == 0)
      throw cannotCreate;
  }

  const std::string folder = folderOf(target);
  std::unique_ptr<TempFile> temp = createBeside(folder, cannotCreate);
  if (!temp) {
    if (!exists) throw cannotCreate;
    return overwriteInPlace(target, write, cannotCreate);
  }
  if (exists) {
    // Keeping the owner needs privileges a plain user lacks for other people's files, but the
    // group can still be kept where the user belongs to it; otherwise the new file is ours,
    // with the old one's permissions.
    if (::fchown(temp->fd(), old.st_uid, old.st_gid) != 0) {
      [[maybe_unused]] const bool groupKept = ::fchown(temp->fd(), -1, old.st_gid) == 0;
    }
    if (::fchmod(temp->fd(), old.st_mode & 0777) != 0) throw cannotCreate;
  }

  FileOutput output(temp->fd());
  write(output);
  if (::fsync(temp->fd()) != 0 || !temp->close()) throw Error(kStreamWriteError);
  if (::rename(temp->name().c_str(), target.c_str()) != 0) {
    // In a folder with the sticky bit (such as /tmp) another user's file cannot be replaced,
    // though it may be written: it is then written in place, the new file removed first.
    if (!exists || (errno != EPERM && errno != EACCES)) throw cannotCreate;
    temp.reset();
    return overwriteInPlace(target, write, cannotCreate);
  }
  temp->commit();

  // Makes the rename itself durable; the new file is in place whatever this reports.
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

void ReplaceFile(const std::string& fileName, std::span<const std::uint8_t> bytes) {
  ReplaceFile(fileName, [bytes](FileOutput& output) { output.Write(bytes); });
}

void ReplaceFile(const std::string& fileName, std::string_view bytes) {
  ReplaceFile(fileName, [bytes](FileOutput& output) { output.Write(bytes); });
}

}  // namespace zelm

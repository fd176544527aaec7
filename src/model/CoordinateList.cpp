#include "model/CoordinateList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <memory>

#include "model/DigitizerState.h"
#include "runtime/Error.h"
#include "runtime/FloatOps.h"
#include "runtime/IntText.h"
#include "runtime/NumberText.h"

namespace zelm {

AxisUnits ConvertPoint(const DigitizerState& state, PicturePoint point) {
  const auto& axis = state.AxisTable;
  const double originX = axis[X1][YAxis];
  const double originY = axis[Y1][XAxis];
  const double u = CheckedDiv(CheckedSub(point.x, originX), CheckedMul(state.XDiv, state.XPix));
  const double v = CheckedDiv(CheckedSub(originY, point.y), CheckedMul(state.YDiv, state.YPix));
  return {u, v};
}

std::string FormatCoordinate(double value, bool rounded) {
  return rounded ? FormatTwoDecimals(value) : FormatGeneral(value);
}

void ListPoints(const DigitizerState& state, CoordinateList& list, bool rounded) {
  list.Clear();
  // Every line is made before the first is shown, so a point that cannot be converted leaves
  // the list empty rather than cut short.
  std::vector<std::string> lines;
  WalkPoints(state, [&](int index, PicturePoint point) {
    const AxisUnits units = ConvertPoint(state, point);
    lines.push_back("P" + IntToStr(index) + "=( " + FormatCoordinate(units.u, rounded) + " ; " +
                    FormatCoordinate(units.v, rounded) + " )");
  });
  for (std::size_t index = 0; index < lines.size(); ++index) {
    list.Append(lines[index]);
    list.SetSelectedIndex(static_cast<int>(index));
  }
}

namespace {

constexpr const char* kStreamWriteError = "Stream write error";

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a name stands for: a symbolic link to an existing file is followed, so that the file
// it points to is replaced and the link stays.
std::string resolvedTarget(const std::string& fileName) {
  struct stat link {};
  if (::lstat(fileName.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return fileName;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(fileName.c_str(), nullptr),
                                                   &std::free);
  return real ? std::string(real.get()) : fileName;
}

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

// Devices and pipes have no contents to keep safe: they are written in place.
void writeInPlace(const std::string& target, const std::string& bytes, const Error& cannotCreate) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw cannotCreate;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  const bool written = writeAll(fd, bytes);
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) throw Error(kStreamWriteError);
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

}  // namespace

void WriteCoordinateFile(const CoordinateList& list, const std::string& fileName) {
  std::string bytes;
  for (const std::string& line : list.Lines()) {
    bytes += line;
    bytes += "\r\n";
  }

  const Error cannotCreate(FormatMessage("Cannot create file %s", fileName));
  if (fileName.empty() || fileName.back() == '/') throw cannotCreate;
  const std::string target = resolvedTarget(fileName);

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    if (S_ISDIR(old.st_mode)) throw cannotCreate;
    if (!S_ISREG(old.st_mode)) return writeInPlace(target, bytes, cannotCreate);
    // A file that may not be written is not replaced either.
    if (::access(target.c_str(), W_OK) != 0) throw cannotCreate;
  }

  const std::string folder = folderOf(target);
  std::unique_ptr<TempFile> temp;
  for (int attempt = 0; attempt < 100 && !temp; ++attempt) {
    std::string name = tempNameIn(folder);
    // A new file gets the usual permissions (0666 less the umask); a replaced file keeps its own.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp = std::make_unique<TempFile>(std::move(name), fd);
    } else if (errno != EEXIST) {
      throw cannotCreate;
    }
  }
  if (!temp) throw cannotCreate;
  if (exists) {
    // Keeping the owner needs privileges a plain user lacks for other people's files; without
    // them the new file is ours, with the old one's permissions.
    [[maybe_unused]] const bool ownerKept = ::fchown(temp->fd(), old.st_uid, old.st_gid) == 0;
    if (::fchmod(temp->fd(), old.st_mode & 0777) != 0) throw cannotCreate;
  }

  if (!writeAll(temp->fd(), bytes) || ::fsync(temp->fd()) != 0 || !temp->close()) {
    throw Error(kStreamWriteError);
  }
  if (::rename(temp->name().c_str(), target.c_str()) != 0) throw cannotCreate;
  temp->commit();

  // Makes the rename itself durable; the new file is in place whatever this reports.
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}

}  // namespace zelm

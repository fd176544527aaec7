#pragma once

#include <sys/uio.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelm {

/// The open file a save writes its contents to. Every write puts all of its bytes or throws
/// zelm::Error("Stream write error").
class FileOutput {
 public:
  explicit FileOutput(int fd) : m_fd(fd) {}
  /// Collects the bytes in memory instead of writing them anywhere.
  explicit FileOutput(std::vector<std::uint8_t>& memory) : m_memory(&memory) {}

  void Write(std::span<const std::uint8_t> bytes);
  void Write(std::string_view bytes);
  /// Writes the buffers one after the other, as many per system call as it takes.
  void WriteVectored(std::span<const iovec> parts);

 private:
  int m_fd = -1;
  std::vector<std::uint8_t>* m_memory = nullptr;
};

/// Replaces the file by what `write` puts into its FileOutput, the one way every save replaces
/// a file:
/// - a symbolic link is followed, so that the file it names is written (created, for a link
///   that names no file yet) and the link stays; links that loop are refused;
/// - a folder, or a file this user may not write (no write permission, or no write bit at all
///   for the superuser) is refused with zelm::Error("Cannot create file <fileName>");
/// - a device or a pipe is written in place, as it holds no contents to keep safe (a pipe
///   without a reader is refused rather than waited for);
/// - otherwise the contents go to a new file beside the target, created exclusively under a
///   unique name, flushed to the disk and given the old file's permission bits (and owner and
///   group where this user may set them), which is then renamed over the target; on any error
///   the new file is removed and the old one is left as it was;
/// - a writable file in a folder where no new file can be created, or that may not be replaced
///   (another user's file in a folder with the sticky bit), is written in place, keeping its old
///   contents whenever the write fails: the new contents are made first and their room reserved
///   in the file, a file that cannot have that room is refused and left untouched, and the old
///   bytes are written back should the write fail all the same. A file this user may write but
///   not read, on a file system that reserves no room, is refused as well.
/// A failed write throws zelm::Error("Stream write error"), also when a pipe's reader leaves or
/// the file-size limit is reached: their signals are held back while a save writes.
void ReplaceFile(const std::string& fileName, const std::function<void(FileOutput&)>& write);

/// Replaces the file by the bytes, as above.
void ReplaceFile(const std::string& fileName, std::span<const std::uint8_t> bytes);
void ReplaceFile(const std::string& fileName, std::string_view bytes);

}  // namespace zelm

#include "picture/Picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "picture/BitmapImage.h"
#include "picture/BmpReader.h"
#include "picture/BmpWriter.h"
#include "picture/Canvas.h"
#include "picture/ForeignPicture.h"
#include "runtime/Error.h"
#include "runtime/FileReplace.h"

namespace zelm {
namespace {

// Icons and metafiles are read whole and kept for saving; no real one comes near this size.
constexpr std::uint64_t kMaxForeignFileSize = std::uint64_t{256} << 20;

/// The text after the last full stop that follows the last folder separator, as typed.
std::string extensionOf(const std::string& fileName) {
  const auto slash = fileName.rfind('/');
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot + 1);
}

std::string lowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::vector<std::uint8_t> readWholeFile(const std::string& fileName, const char* tooLarge) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    throw Error(FormatMessage("Cannot open file %s", fileName));
  }
  if (fd < 0) throw Error(FormatMessage("Cannot open file %s", fileName));
  if (static_cast<std::uint64_t>(st.st_size) > kMaxForeignFileSize) {
    ::close(fd);
    throw Error(tooLarge);
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got < bytes.size()) throw Error("Stream read error");
  return bytes;
}

}  // namespace

/// Forwards to the bitmap's surface and reports every operation that changes pixels.
class Picture::TrackingSurface final : public DrawingSurface {
 public:
  TrackingSurface(std::unique_ptr<DrawingSurface> inner, Picture& owner)
      : m_inner(std::move(inner)), m_owner(owner) {}

  void SetPenColor(Color color) override { m_inner->SetPenColor(color); }
  void SetPenWidth(int width) override { m_inner->SetPenWidth(width); }
  void SetPenMode(PenMode mode) override { m_inner->SetPenMode(mode); }
  void SetBrushStyle(BrushStyle style) override { m_inner->SetBrushStyle(style); }
  void SetFontColor(Color color) override { m_inner->SetFontColor(color); }
  void SetFontSize(int points) override { m_inner->SetFontSize(points); }
  void SetPenPosition(std::int64_t x, std::int64_t y) override { m_inner->SetPenPosition(x, y); }
  void DrawLineTo(std::int64_t x, std::int64_t y) override {
    m_inner->DrawLineTo(x, y);
    m_owner.changed();
  }
  void DrawEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) override {
    m_inner->DrawEllipse(x1, y1, x2, y2);
    m_owner.changed();
  }
  void DrawLabel(std::int64_t x, std::int64_t y, const std::string& text) override {
    m_inner->DrawLabel(x, y, text);
    m_owner.changed();
  }

 private:
  std::unique_ptr<DrawingSurface> m_inner;
  Picture& m_owner;
};

Picture::Picture(Color windowTextColor)
    : Picture([windowTextColor](zelm::Bitmap& bitmap) {
        return std::make_unique<zelm::Canvas>(bitmap, windowTextColor);
      }) {}

Picture::Picture(SurfaceFactory makeSurface) : m_makeSurface(std::move(makeSurface)) {}

Picture::~Picture() = default;

void Picture::LoadFromFile(const std::string& fileName) {
  const std::string extension = extensionOf(fileName);
  const std::string kind = lowerCase(extension);
  if (kind == "bmp") {
    ReadBmpFile(fileName, m_bitmap);
    m_kind = Kind::Bitmap;
    m_image = QImage();
    m_file.clear();
  } else if (kind == "ico" || kind == "wmf" || kind == "emf") {
    const bool icon = kind == "ico";
    std::vector<std::uint8_t> bytes =
        readWholeFile(fileName, icon ? "Icon image is not valid" : "Metafile is not valid");
    QImage image = icon ? ReadIcon(bytes)
                        : ReadMetafile(bytes, kind == "wmf" ? MetafileFormat::Windows
                                                            : MetafileFormat::Enhanced);
    m_kind = icon ? Kind::Icon : Kind::Metafile;
    m_image = std::move(image);
    m_file = std::move(bytes);
    zelm::Bitmap().swap(m_bitmap);
  } else {
    throw Error(FormatMessage("Unknown picture file extension (.%s)", extension));
  }
  // The next drawing starts on a fresh surface.
  m_surface.reset();
  changed();
}

DrawingSurface& Picture::Canvas() {
  if (m_kind == Kind::Icon || m_kind == Kind::Metafile)
    throw Error("Can only modify an image if it contains a bitmap");
  if (!m_surface) m_surface = std::make_unique<TrackingSurface>(m_makeSurface(m_bitmap), *this);
  return *m_surface;
}

int Picture::width() const {
  return m_kind == Kind::Icon || m_kind == Kind::Metafile ? m_image.width() : m_bitmap.width();
}

int Picture::height() const {
  return m_kind == Kind::Icon || m_kind == Kind::Metafile ? m_image.height() : m_bitmap.height();
}

QImage Picture::image() const {
  if (m_kind == Kind::Icon || m_kind == Kind::Metafile) return m_image;
  // The view is writable, as the bitmap is the window's to draw on.
  return BitmapImage(const_cast<zelm::Bitmap&>(m_bitmap));
}

void Picture::SaveToFile(const std::string& fileName) const {
  if (m_kind == Kind::Icon || m_kind == Kind::Metafile)
    ReplaceFile(fileName, m_file);
  else
    WriteBmpFile(m_bitmap, fileName);
}

void Picture::changed() {
  ++m_generation;
  if (m_changed) m_changed();
}

}  // namespace zelm

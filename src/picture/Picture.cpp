#include "picture/Picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <QSize>

#include "picture/BitmapImage.h"
#include "picture/BmpReader.h"
#include "picture/BmpWriter.h"
#include "picture/ByteIo.h"
#include "picture/Canvas.h"
#include "picture/OutOfMemory.h"
#include "picture/PictureKinds.h"
#include "picture/PictureReaders.h"
#include "runtime/Error.h"
#include "runtime/FileReplace.h"
#include "runtime/Messages.h"

namespace zelm {
namespace {

std::vector<std::uint8_t> readWholeFile(const std::string& fileName, std::uint64_t maxBytes,
                                        const char* tooLarge) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    throw Error(FormatMessage(kCannotOpenFileMessage, fileName));
  }
  if (fd < 0) throw Error(FormatMessage(kCannotOpenFileMessage, fileName));
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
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
  if (got < bytes.size()) throw Error(kStreamReadError);
  return bytes;
}

/// The width and height a BMP file's headers state; nothing when they cannot be read (the
/// reader then says why).
std::optional<QSize> bmpSize(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kFileHeaderSize = 14;
  if (bytes.size() < kFileHeaderSize || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
  try {
    ByteReader reader(bytes.subspan(kFileHeaderSize));
    const BmpInfoHeader header = ReadBmpInfoHeader(reader);
    const std::int64_t height = header.height < 0 ? -header.height : header.height;
    if (header.width < 0 || height > std::numeric_limits<int>::max()) return std::nullopt;
    return QSize(header.width, static_cast<int>(height));
  } catch (const Error&) {
    return std::nullopt;
  }
}

/// The kind the name's extension chooses, when it has a reader; a project file has none of its
/// own. Throws zelm::Error("Unknown picture file extension (.%s)") otherwise.
const PictureKind& readableKind(const std::string& fileName) {
  const std::string extension = ExtensionOf(fileName);
  const PictureKind* kind = FindPictureKind(extension);
  if (!kind || (!kind->read && !kind->readFile))
    throw Error(FormatMessage(kUnknownExtensionMessage, extension));
  return *kind;
}

/// Makes `to` a copy of the 24-bit bitmap `from`, keeping its memory when the size is the same.
void copyPixels(const zelm::Bitmap& from, zelm::Bitmap& to) {
  to.reset(from.width(), from.height(), from.bitsPerPixel());
  if (!from.empty()) std::memcpy(to.pixels(), from.pixels(), from.pixelBytes());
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
  void SetFontSize(int points) override {
    TooLargeWhenOutOfMemory([&] { m_inner->SetFontSize(points); });
  }
  void SetPenPosition(std::int64_t x, std::int64_t y) override { m_inner->SetPenPosition(x, y); }
  void DrawLineTo(std::int64_t x, std::int64_t y) override {
    draw([&] { m_inner->DrawLineTo(x, y); });
  }
  void DrawEllipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) override {
    draw([&] { m_inner->DrawEllipse(x1, y1, x2, y2); });
  }
  void DrawLabel(std::int64_t x, std::int64_t y, const std::string& text) override {
    draw([&] { m_inner->DrawLabel(x, y, text); });
  }

  /// The journal of the bitmap's own surface; false for a surface that keeps none.
  bool setJournal(PixelJournal* journal) {
    auto* canvas = dynamic_cast<zelm::Canvas*>(m_inner.get());
    if (canvas == nullptr) return false;
    canvas->setJournal(journal);
    return true;
  }

 private:
  template <typename Operation>
  void draw(Operation&& operation) {
    TooLargeWhenOutOfMemory([&] {
      m_owner.beforeDrawing();
      operation();
    });
    m_owner.changed();
  }

  std::unique_ptr<DrawingSurface> m_inner;
  Picture& m_owner;
};

Picture::Picture(Color windowTextColor)
    : Picture([windowTextColor](zelm::Bitmap& bitmap) {
        return std::make_unique<zelm::Canvas>(bitmap, windowTextColor);
      }) {}

Picture::Picture(SurfaceFactory makeSurface) : m_makeSurface(std::move(makeSurface)) {}

Picture::~Picture() = default;

bool Picture::Open(const std::string& fileName, const PageChooser* choosePage) {
  return TooLargeWhenOutOfMemory([&] { return load(fileName, choosePage); });
}

void Picture::LoadFromFile(const std::string& fileName) {
  if (m_cleanSource != Clean::FromFile && fileName == m_cleanName) {
    // The bitmap has the clean copy's size, so its memory is kept.
    if (m_cleanSource == Clean::Kept) copyPixels(m_clean, m_bitmap);
    m_surface.reset();
    changed();
    return;
  }
  TooLargeWhenOutOfMemory([&] { load(fileName, nullptr); });
}

bool Picture::load(const std::string& fileName, const PageChooser* choosePage) {
  // A folder is no picture file whatever its name, so its extension is not looked at.
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw Error(FormatMessage(kCannotOpenFileMessage, fileName));
  const PictureKind* kind = &readableKind(fileName);
  // Everything that can fail is done before the first member changes: the old picture stays
  // whole when the new one is refused. The file reader keeps the bitmap as it was when it fails.
  if (kind->readFile) {
    kind->readFile(fileName, m_bitmap);
    m_kind = Kind::Bitmap;
    m_image = QImage();
    m_file.clear();
    m_page.reset();
    m_cleanSource = Clean::FromFile;
    m_cleanName.clear();
    m_origin = Origin::File;
  } else {
    std::vector<std::uint8_t> bytes = readWholeFile(fileName, kind->maxFileBytes, kind->tooLarge);
    // The page shown is kept with the picture: a project records it.
    std::optional<PageChoice> chosen;
    const PageChooser recording = [&](const std::string& name, const PagedDocument& document) {
      chosen = choosePage ? (*choosePage)(name, document) : PageChoice{};
      return chosen;
    };
    DecodedPicture decoded = kind->read(bytes, ReadOptions{fileName, &recording});
    if (!takeDecoded(*kind, bytes, decoded, fileName)) return false;
    m_page = chosen;
    m_origin = Origin::File;
  }
  zelm::Bitmap().swap(m_clean);
  // The next drawing starts on a fresh surface.
  m_surface.reset();
  changed();
  return true;
}

bool Picture::takeDecoded(const PictureKind& kind, std::vector<std::uint8_t>& bytes,
                          DecodedPicture& decoded, const std::string& fileName) {
  if (decoded.cancelled) return false;
  m_kind = kind.content;
  if (kind.content == Kind::Bitmap) {
    m_cleanName = fileName;
    m_bitmap.swap(decoded.bitmap);
    m_image = QImage();
    m_cleanSource = Clean::Untouched;
  } else {
    m_image = std::move(decoded.image);
    zelm::Bitmap().swap(m_bitmap);
    m_cleanName.clear();
    m_cleanSource = Clean::FromFile;
  }
  m_file = std::move(bytes);
  return true;
}

void Picture::OpenBytes(std::vector<std::uint8_t> bytes, const std::string& fileName,
                        std::optional<PageChoice> page, int width, int height) {
  const PictureKind* kind = &readableKind(fileName);
  TooLargeWhenOutOfMemory([&] {
    if (bytes.size() > kind->maxFileBytes) throw Error(kind->tooLarge);
    DecodedPicture decoded;
    if (const std::optional<QSize> stated = kind->readFile ? bmpSize(bytes) : std::nullopt) {
      // A BMP file of the right size is read straight into the bitmap shown, which keeps its
      // memory as a reload of its file does, and stays as it was should the bytes be refused.
      if (stated->width() != width || stated->height() != height) throw Error(kPictureSizeDiffers);
      ReadBmp(bytes, m_bitmap);
      decoded.bitmap.swap(m_bitmap);
    } else if (kind->readFile) {
      ReadBmp(bytes, decoded.bitmap);
    } else {
      const PageChooser atPage = [&](const std::string&, const PagedDocument&) {
        return std::optional<PageChoice>(page.value_or(PageChoice{}));
      };
      decoded = kind->read(bytes, ReadOptions{fileName, &atPage});
    }
    const bool shown = kind->content == Kind::Icon || kind->content == Kind::Metafile;
    const int readWidth = shown ? decoded.image.width() : decoded.bitmap.width();
    const int readHeight = shown ? decoded.image.height() : decoded.bitmap.height();
    if (readWidth != width || readHeight != height) throw Error(kPictureSizeDiffers);
    // A picture from bytes has no file a redraw could read again: it is clean in memory, named
    // "" as a paste is.
    takeDecoded(*kind, bytes, decoded, std::string());
    m_page = kind->readFile ? std::nullopt : page;
    m_origin = Origin::Bytes;
    zelm::Bitmap().swap(m_clean);
    m_surface.reset();
  });
  changed();
}

Picture::Source Picture::SourceFile(const std::string& fileName) const {
  Source source;
  const auto slash = fileName.rfind('/');
  source.fileName = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  source.page = m_page;
  switch (m_origin) {
    case Origin::Pasted:
      source.fileName = "pasted.png";
      source.bytes = EncodePng(m_cleanSource == Clean::Kept ? m_clean : m_bitmap, QImage());
      break;
    case Origin::Bytes:
      source.bytes = m_file;
      break;
    case Origin::File:
      if (m_kind == Kind::Bitmap && m_file.empty() && m_cleanSource == Clean::FromFile) {
        // A BMP file is read again by every redraw: the project keeps it as a redraw finds it.
        const PictureKind& kind = *FindPictureKind(ExtensionOf(fileName));
        source.bytes = readWholeFile(fileName, kind.maxFileBytes, kind.tooLarge);
      } else {
        source.bytes = m_file;
      }
      break;
  }
  return source;
}

void Picture::Paste(const QImage& image) {
  zelm::Bitmap pasted;
  TooLargeWhenOutOfMemory([&] { LayOnWhite(image, pasted); });
  paste(pasted);
}

void Picture::Paste(std::span<const std::uint8_t> bytes, const PictureKind& kind) {
  assert(kind.content == Kind::Bitmap && kind.read);
  if (bytes.size() > kind.maxFileBytes) throw Error(kind.tooLarge);
  DecodedPicture decoded = TooLargeWhenOutOfMemory([&] { return kind.read(bytes, ReadOptions{}); });
  paste(decoded.bitmap);
}

void Picture::paste(zelm::Bitmap& pasted) {
  m_bitmap.swap(pasted);
  m_kind = Kind::Bitmap;
  m_image = QImage();
  m_file.clear();
  m_page.reset();
  m_origin = Origin::Pasted;
  m_cleanSource = Clean::Untouched;
  m_cleanName.clear();
  zelm::Bitmap().swap(m_clean);
  m_surface.reset();
  changed();
}

void Picture::beforeDrawing() {
  if (m_cleanSource != Clean::Untouched) return;
  copyPixels(m_bitmap, m_clean);
  m_cleanSource = Clean::Kept;
}

bool Picture::KeepChangesIn(PixelJournal* journal) {
  if (!m_surface) return false;
  return m_surface->setJournal(journal);
}

void Picture::PutBack(const PixelJournal& journal) {
  journal.Restore(m_bitmap);
  changed();
}

DrawingSurface& Picture::Canvas() {
  if (m_kind == Kind::Icon || m_kind == Kind::Metafile) throw Error(kNotABitmapMessage);
  if (!m_surface)
    m_surface = TooLargeWhenOutOfMemory(
        [&] { return std::make_unique<TrackingSurface>(m_makeSurface(m_bitmap), *this); });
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
  return TooLargeWhenOutOfMemory([&] { return BitmapImage(const_cast<zelm::Bitmap&>(m_bitmap)); });
}

void Picture::SaveToFile(const std::string& fileName) const {
  const PictureKind* kind = FindPictureKind(ExtensionOf(fileName));
  if (kind && kind->write)
    ReplaceFile(fileName, kind->write(m_bitmap, m_image));
  else if (m_kind == Kind::Icon || m_kind == Kind::Metafile)
    ReplaceFile(fileName, m_file);
  else
    WriteBmpFile(m_bitmap, fileName);
}

void Picture::changed() {
  ++m_generation;
  if (m_changed) m_changed();
}

}  // namespace zelm

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "picture/Bitmap.h"
#include "picture/PagedDocument.h"

namespace zelm {

/// What a picture is once loaded: nothing yet, a bitmap to draw on, or an icon or a metafile
/// to show only. A project file is no picture of its own: the window opens it, and the picture
/// inside it is read by its own kind.
enum class PictureContent { Empty, Bitmap, Icon, Metafile, Project };

/// What a reader is given besides the file's bytes.
struct ReadOptions {
  std::string fileName;
  /// Asks which page of a document of pages to show, and at what resolution; a reader of such
  /// documents takes the first page at the default resolution without it.
  const PageChooser* choosePage = nullptr;
};

/// What a reader makes of a file: a bitmap to draw on, or a picture to show only.
struct DecodedPicture {
  Bitmap bitmap;
  QImage image;
  /// Set when the user cancelled the reader's question; nothing was read.
  bool cancelled = false;
};

/// Reads the bytes of a file of the kind, or throws zelm::Error with the sentence to show.
using BytesReader = DecodedPicture (*)(std::span<const std::uint8_t> bytes,
                                       const ReadOptions& options);
/// Reads a file of the kind straight into the bitmap shown, keeping its pixel memory; leaves it as
/// it was when the file is refused.
using FileReader = void (*)(const std::string& fileName, Bitmap& into);
/// The file bytes of a picture of the kind, for SAVE: the bitmap, or the image when the bitmap is
/// empty.
using PictureWriter = std::vector<std::uint8_t> (*)(const Bitmap& bitmap, const QImage& image);

/// One kind of picture file the loader knows, chosen by the file name's extension.
struct PictureKind {
  /// The extensions in lower case, separated by spaces; the first is the usual one.
  std::string_view extensions;
  /// The open dialog's description of the kind ("PNG image").
  std::string_view description;
  /// The MIME types of the kind, separated by ";", for the desktop entry.
  std::string_view mimeTypes;
  PictureContent content;
  /// Reads the file's bytes, read whole first. A bitmap decoded from them keeps its clean copy in
  /// memory, as a compressed or vector file is not decoded again at a redraw.
  BytesReader read = nullptr;
  /// Set instead of `read` for the kind whose file a redraw reads again straight into the bitmap
  /// shown.
  FileReader readFile = nullptr;
  /// When set, SAVE writes a name with this extension in the kind's own format; every other name
  /// is written as a BMP file.
  PictureWriter write = nullptr;
  /// How many bytes a file of the kind may have, and the error for a bigger one.
  std::uint64_t maxFileBytes = 0;
  const char* tooLarge = nullptr;
};

/// Every kind the loader knows, the Windows bitmap first.
std::span<const PictureKind> PictureKinds();

/// The kind of the extension (without its full stop, in any case), or nullptr.
const PictureKind* FindPictureKind(std::string_view extension);

/// The text after the last full stop that follows the last folder separator, as typed.
std::string ExtensionOf(const std::string& fileName);

/// The open dialog's filter: "Windows Bitmap (*.bmp)|*.bmp" first, then every picture the
/// loader knows, then each other kind.
std::string OpenPictureFilter();
/// The picture save dialog's filter: "Windows Bitmap (*.bmp)|*.bmp" first, then each kind with
/// a writer.
std::string SavePictureFilter();
/// Every kind's MIME types, each once, in the table's order, separated and ended by ";".
std::string PictureMimeTypes();

/// A MIME type whose bytes a paste decodes as a file of the kind is decoded.
struct PastedType {
  std::string_view mimeType;
  const PictureKind* kind;
};
/// The image types a paste takes the clipboard's bytes of, the one preferred first: those of
/// the kinds decoded into a 24-bit bitmap laid on white, as a pasted picture is (not the
/// Windows bitmap, which keeps its own format, nor documents).
std::span<const PastedType> PastedPictureTypes();

/// Lets Qt's image readers, process-wide, hold a 32-bit image of every picture within
/// kMaxPixelBytes (by themselves they stop at 128 MiB).
void AllowQtImagesWithinPixelLimit();

}  // namespace zelm

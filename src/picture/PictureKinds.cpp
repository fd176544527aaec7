/*
 * Holds one row per picture kind and answers every question asked by extension or by MIME type. A
 * row gives the space-separated extensions, a description, the ';'-separated MIME types, the
 * content, a reader of bytes or of a file, a writer, the largest file accepted and the message for
 * one above it. FindPictureKind matches whole extension words without regard to case, and Picture
 * then calls the row's readers. The dialog filters are built from the same rows as "Description
 * (patterns)|patterns" pieces joined by '|', and the paste and MIME lists are built from them too.
 */
#include "picture/PictureKinds.h"

#include <array>
#include <set>
#include <vector>

#include "picture/BmpReader.h"
#include "picture/IconAndMetafileReaders.h"
#include "picture/MetafileDrawing.h"
#include "picture/PictureReaders.h"
#include "runtime/Messages.h"

namespace zelm {
namespace {

// Icons and metafiles are read whole and kept for saving; no real one comes near this size.
constexpr std::uint64_t kMaxForeignFileBytes = std::uint64_t{256} << 20;
// A compressed or vector file is read whole before it is decoded; no file within the pixel limit
// needs more.
constexpr std::uint64_t kMaxEncodedFileBytes = kMaxPixelBytes + (std::uint64_t{64} << 20);

// Fills readFile, the slot that reads by name, so a BMP file is never read whole into memory
// first. That is what lets a redraw read it again straight into the bitmap shown.
void readBmpFile(const std::string& fileName, Bitmap& into) {
  ReadBmpFile(fileName, into);
}

// Only the image is set and the bitmap stays empty. An icon is shown from its image, and its
// Canvas() throws.
DecodedPicture readIcon(std::span<const std::uint8_t> bytes, const ReadOptions&) {
  DecodedPicture decoded;
  decoded.image = ReadIcon(bytes);
  return decoded;
}

// ReadMetafile runs first, as the argument, and yields the blank image at the header's size.
// DrawMetafile hands that blank back when the library fails, so a metafile that cannot be drawn
// still keeps its stated size.
DecodedPicture readWmf(std::span<const std::uint8_t> bytes, const ReadOptions&) {
  DecodedPicture decoded;
  decoded.image =
      DrawMetafile(bytes, MetafileFormat::Windows, ReadMetafile(bytes, MetafileFormat::Windows));
  return decoded;
}

// The same as readWmf, for the enhanced format.
DecodedPicture readEmf(std::span<const std::uint8_t> bytes, const ReadOptions&) {
  DecodedPicture decoded;
  decoded.image =
      DrawMetafile(bytes, MetafileFormat::Enhanced, ReadMetafile(bytes, MetafileFormat::Enhanced));
  return decoded;
}

// Both template arguments have to be objects with linkage, which a string literal is not. Each
// instantiation is therefore a plain function that fits the row's read slot, with its format name
// and its invalid-file message fixed.
template <const char* Format, const char* const& NotValid>
DecodedPicture readWithQt(std::span<const std::uint8_t> bytes, const ReadOptions&) {
  return ReadWithQt(bytes, Format, NotValid);
}

// These arrays exist only to be template arguments to readWithQt.
constexpr char kGif[] = "gif";
constexpr char kTiff[] = "tiff";
constexpr char kWebp[] = "webp";
constexpr char kPbm[] = "pbm";
constexpr char kPgm[] = "pgm";
constexpr char kPpm[] = "ppm";

// One row per kind. The Windows bitmap comes first: it is the first filter of both file dialogs,
// the format SAVE writes under every name whose kind has no writer, and the one kind a redraw
// reads from its file again straight into the bitmap shown.
const std::array kKinds{
    PictureKind{"bmp", "Windows Bitmap", "image/bmp;image/x-bmp;image/x-ms-bmp",
                PictureContent::Bitmap, nullptr, readBmpFile, nullptr, kMaxEncodedFileBytes,
                kBitmapTooLarge},
    PictureKind{"png", "PNG image", "image/png", PictureContent::Bitmap, ReadPng, nullptr,
                EncodePng, kMaxEncodedFileBytes, kBitmapTooLarge},
    PictureKind{"jpg jpeg jpe", "JPEG image", "image/jpeg", PictureContent::Bitmap, ReadJpeg,
                nullptr, nullptr, kMaxEncodedFileBytes, kBitmapTooLarge},
    PictureKind{"gif", "GIF image", "image/gif", PictureContent::Bitmap,
                readWithQt<kGif, kGifNotValid>, nullptr, nullptr, kMaxEncodedFileBytes,
                kBitmapTooLarge},
    PictureKind{"tif tiff", "TIFF image", "image/tiff", PictureContent::Bitmap,
                readWithQt<kTiff, kTiffNotValid>, nullptr, nullptr, kMaxEncodedFileBytes,
                kBitmapTooLarge},
    PictureKind{"webp", "WebP image", "image/webp", PictureContent::Bitmap,
                readWithQt<kWebp, kWebpNotValid>, nullptr, nullptr, kMaxEncodedFileBytes,
                kBitmapTooLarge},
    PictureKind{"pbm", "PBM image", "image/x-portable-bitmap", PictureContent::Bitmap,
                readWithQt<kPbm, kPbmNotValid>, nullptr, nullptr, kMaxEncodedFileBytes,
                kBitmapTooLarge},
    PictureKind{"pgm", "PGM image", "image/x-portable-graymap", PictureContent::Bitmap,
                readWithQt<kPgm, kPgmNotValid>, nullptr, nullptr, kMaxEncodedFileBytes,
                kBitmapTooLarge},
    PictureKind{"ppm", "PPM image", "image/x-portable-pixmap", PictureContent::Bitmap,
                readWithQt<kPpm, kPpmNotValid>, nullptr, nullptr, kMaxEncodedFileBytes,
                kBitmapTooLarge},
    PictureKind{"svg svgz", "SVG image", "image/svg+xml;image/svg+xml-compressed",
                PictureContent::Bitmap, ReadSvg, nullptr, nullptr, kMaxForeignFileBytes,
                kSvgNotValid},
    PictureKind{"pdf", "PDF document", "application/pdf", PictureContent::Bitmap, ReadPdf, nullptr,
                nullptr, kMaxEncodedFileBytes, kBitmapTooLarge},
    PictureKind{"ico", "Icon", "image/vnd.microsoft.icon;image/x-icon", PictureContent::Icon,
                readIcon, nullptr, nullptr, kMaxForeignFileBytes, kIconNotValid},
    PictureKind{"wmf", "Windows Metafile", "image/wmf;image/x-wmf", PictureContent::Metafile,
                readWmf, nullptr, nullptr, kMaxForeignFileBytes, kMetafileNotValid},
    PictureKind{"emf", "Enhanced Metafile", "image/emf;image/x-emf", PictureContent::Metafile,
                readEmf, nullptr, nullptr, kMaxForeignFileBytes, kMetafileNotValid},
    PictureKind{"zelm", "Zelm project", "application/x-zelm-project", PictureContent::Project,
                nullptr, nullptr, nullptr, 0, nullptr},
};

// Lowers only ASCII A–Z, so "JPG" becomes "jpg" and other bytes are left as they are.
std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// Empty words are skipped, so doubled or trailing separators are harmless. For example, "tif tiff"
// visits "tif" and then "tiff", and "a;;b;" visits only "a" and "b".
template <typename Visit>
void forEachWord(std::string_view words, char separator, Visit&& visit) {
  while (!words.empty()) {
    const auto end = words.find(separator);
    const std::string_view word = words.substr(0, end);
    if (!word.empty()) visit(word);
    if (end == std::string_view::npos) break;
    words.remove_prefix(end + 1);
  }
}

/// "*.jpg;*.jpeg;*.jpe" for the kind.
std::string patternsOf(const PictureKind& kind) {
  std::string patterns;
  forEachWord(kind.extensions, ' ', [&](std::string_view extension) {
    if (!patterns.empty()) patterns += ';';
    patterns += "*.";
    patterns += extension;
  });
  return patterns;
}

/// "Description (*.a *.b)|*.a;*.b".
std::string filterOf(std::string_view description, const std::string& patterns) {
  std::string shown = patterns;
  for (char& c : shown)
    if (c == ';') c = ' ';
  // For the JPEG row this gives "JPEG image (*.jpg *.jpeg *.jpe)|*.jpg;*.jpeg;*.jpe".
  return std::string(description) + " (" + shown + ")|" + patterns;
}

}  // namespace

std::span<const PictureKind> PictureKinds() {
  return kKinds;
}

// Only the wanted extension is lowered, since the table's words are written in lower case. An
// empty extension matches nothing, because empty words are never visited, so it returns nullptr.
const PictureKind* FindPictureKind(std::string_view extension) {
  const std::string wanted = lowerCase(extension);
  for (const PictureKind& kind : kKinds) {
    bool found = false;
    forEachWord(kind.extensions, ' ', [&](std::string_view e) { found = found || e == wanted; });
    if (found) return &kind;
  }
  return nullptr;
}

// A dot before the last slash belongs to a folder, so "a.d/pic" gives "". Otherwise the text after
// the last dot is returned: "x.tar.png" gives "png" and "name." gives "".
std::string ExtensionOf(const std::string& fileName) {
  const auto slash = fileName.rfind('/');
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot + 1);
}

// BMP comes first, then "All pictures", then every other row. The "All pictures" entry also
// gathers the project row's "*.zelm".
std::string OpenPictureFilter() {
  std::string all;
  for (const PictureKind& kind : kKinds)
    all += (all.empty() ? "" : ";") + patternsOf(kind);
  std::string filter = filterOf(kKinds[0].description, patternsOf(kKinds[0]));
  filter += '|' + filterOf("All pictures", all);
  for (std::size_t i = 1; i < kKinds.size(); ++i)
    filter += '|' + filterOf(kKinds[i].description, patternsOf(kKinds[i]));
  return filter;
}

// BMP is listed first whether or not it has a writer. Its row has none, so the loop does not list
// it a second time.
std::string SavePictureFilter() {
  std::string filter = filterOf(kKinds[0].description, patternsOf(kKinds[0]));
  for (const PictureKind& kind : kKinds) {
    if (!kind.write) continue;
    // Saved pictures are named by their usual extension alone.
    const std::string_view usual = kind.extensions.substr(0, kind.extensions.find(' '));
    filter += '|' + filterOf(kind.description, "*." + std::string(usual));
  }
  return filter;
}

// The list is built once, on the first call. The BMP row is left out because it reads only from a
// file name, as are icons, metafiles and projects. Only "image/" types are kept, so PDF's
// "application/pdf" is dropped while SVG's types stay. This matches Paste's need for a bytes
// reader of bitmaps.
std::span<const PastedType> PastedPictureTypes() {
  static const std::vector<PastedType> types = [] {
    std::vector<PastedType> list;
    for (const PictureKind& kind : kKinds) {
      if (kind.content != PictureContent::Bitmap || kind.readFile) continue;
      forEachWord(kind.mimeTypes, ';', [&](std::string_view type) {
        if (type.starts_with("image/")) list.push_back({type, &kind});
      });
    }
    return list;
  }();
  return types;
}

// Duplicates are dropped by the set, but table order is kept. Every type, including
// "application/pdf" and the project type, is followed by ';', so a non-empty list ends with one.
std::string PictureMimeTypes() {
  std::string list;
  std::set<std::string_view> seen;
  for (const PictureKind& kind : kKinds)
    forEachWord(kind.mimeTypes, ';', [&](std::string_view type) {
      if (seen.insert(type).second) (list += type) += ';';
    });
  return list;
}

}  // namespace zelm

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QImage>

#include "model/AnnotationDrawing.h"
#include "model/DrawingSurface.h"
#include "picture/Bitmap.h"
#include "picture/PagedDocument.h"
#include "picture/PictureKinds.h"
#include "picture/PixelJournal.h"

namespace zelm {

/// The picture the window shows: a bitmap, an icon or a metafile, its kind chosen by the file
/// name's extension from the table of PictureKinds(). Only a bitmap can be drawn on. A BMP file
/// is read again at every full redraw; a picture of another kind that becomes a bitmap (decoded
/// or drawn from its file, or pasted) keeps its clean pixels in memory from its first annotation
/// on, and a redraw starts again from them.
///
/// An allocation that fails while a picture is read, converted, drawn on or shown is raised as
/// zelm::Error("Bitmap image is too large"), the picture shown before kept as it was.
class Picture : public AnnotatedPicture {
 public:
  using Kind = PictureContent;
  /// Makes the drawing surface of a freshly loaded bitmap.
  using SurfaceFactory = std::function<std::unique_ptr<DrawingSurface>(zelm::Bitmap&)>;

  /// A picture whose bitmaps are drawn on by zelm::Canvas, its text in the window-text colour.
  explicit Picture(Color windowTextColor = MakeColor(0, 0, 0));
  /// A picture whose bitmaps are drawn on by the factory's surfaces.
  explicit Picture(SurfaceFactory makeSurface);
  ~Picture() override;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  /// LOAD's reading of a file by its extension (in any case). Throws zelm::Error ("Unknown
  /// picture file extension (.%s)", "Cannot open file %s" also for every folder, or the reader's
  /// error) and keeps the old picture, surface and generation when it fails. A document of pages
  /// asks choosePage (when given) which page to show; false when that question was cancelled,
  /// with nothing changed.
  bool Open(const std::string& fileName, const PageChooser* choosePage = nullptr);
  /// The redraw's reload: the clean picture kept in memory when fileName names the picture
  /// shown (a paste is named ""), otherwise the file read as Open reads it.
  void LoadFromFile(const std::string& fileName) override;
  /// Takes a picture that has no file (pasted), laid on white into a 24-bit bitmap. Throws
  /// zelm::Error("Bitmap image is too large") and keeps the old picture when it fails.
  void Paste(const QImage& image);
  /// Takes a picture that has no file from its bytes, decoded as a file of the kind (a kind whose
  /// pictures are bitmaps) with its limits. Throws the reader's zelm::Error ("Bitmap image is too
  /// large", "PNG image is not valid", ...) and keeps the old picture when it fails.
  void Paste(std::span<const std::uint8_t> bytes, const PictureKind& kind);
  /// Reads the picture from the bytes of a file of the name's kind, as Open reads such a file,
  /// a document of pages at the page given (the first at the default resolution without one),
  /// and keeps the bytes as its source. Throws as Open does, and zelm::Error(kPictureSizeDiffers)
  /// when the picture read is not width x height; the old picture stays as it was.
  void OpenBytes(std::vector<std::uint8_t> bytes, const std::string& fileName,
                 std::optional<PageChoice> page, int width, int height);

  /// The file a project keeps for the picture: the bytes it was read from (a BMP file read again
  /// from fileName, as a redraw reads it), a pasted picture as a PNG file of its clean pixels
  /// named "pasted.png", with the page and resolution a document's page was drawn at.
  struct Source {
    std::string fileName;  ///< without its folder
    std::vector<std::uint8_t> bytes;
    std::optional<PageChoice> page;
  };
  Source SourceFile(const std::string& fileName) const;

  /// The bitmap's drawing surface, fresh after every load. Throws zelm::Error("Can only modify
  /// an image if it contains a bitmap") for an icon or a metafile.
  DrawingSurface& Canvas() override;

  Kind kind() const { return m_kind; }
  /// While a journal is given, the drawing surface keeps in it the bytes it changes (see
  /// PixelJournal); nullptr stops that. False, with nothing kept, when there is no surface yet
  /// or it keeps no journal.
  bool KeepChangesIn(PixelJournal* journal);
  /// Puts back the bytes a journal kept of this picture's present bitmap, as before the drawing.
  void PutBack(const PixelJournal& journal);
  /// False for an icon or a metafile, whose Canvas() throws.
  bool drawable() const { return m_kind != Kind::Icon && m_kind != Kind::Metafile; }
  /// True when a bitmap is shown: bitmap() holds its pixels, which the view and the loupe show.
  bool hasBitmap() const { return m_kind == Kind::Bitmap; }
  int width() const;
  int height() const;
  /// The bitmap; empty unless kind() is Kind::Bitmap.
  zelm::Bitmap& bitmap() { return m_bitmap; }
  const zelm::Bitmap& bitmap() const { return m_bitmap; }

  /// What the window shows. For a bitmap it is BitmapImage's view of the bitmap's own pixels
  /// wherever Qt has the format (1 and 8 bits, 16 bits 5-5-5 and 5-6-5, 24 bits, 32 bits
  /// 8-8-8) and a converted copy otherwise; a view is valid until the next load.
  QImage image() const;

  /// Writes the picture to the file, replacing it as a whole: under a name whose extension has a
  /// writer of its own (.png) in that format, 0 bytes when nothing is loaded; otherwise a bitmap
  /// (or nothing loaded) as a BMP file in its own format, 0 bytes when empty, and an icon or
  /// metafile as the file it was loaded from.
  void SaveToFile(const std::string& fileName) const;

  /// Counts loads and drawing operations, so that a view can tell when its copy is stale.
  std::uint64_t generation() const { return m_generation; }
  /// Called after every load and every drawing operation that changes pixels.
  void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

 private:
  class TrackingSurface;
  /// Where a redraw takes the clean picture from.
  enum class Clean {
    FromFile,   // the file, read again
    Untouched,  // the bitmap itself: nothing has been drawn on it yet
    Kept,       // m_clean
  };
  /// Where the picture came from, for SourceFile.
  enum class Origin { File, Bytes, Pasted };
  bool load(const std::string& fileName, const PageChooser* choosePage);
  /// Takes what a reader decoded from a file's bytes; false when its question was cancelled.
  bool takeDecoded(const PictureKind& kind, std::vector<std::uint8_t>& bytes,
                   DecodedPicture& decoded, const std::string& fileName);
  /// Shows the pasted bitmap, taking its pixels.
  void paste(zelm::Bitmap& pasted);
  /// The bitmap is about to be drawn on: keep its clean pixels first if they live only there.
  void beforeDrawing();
  void changed();

  SurfaceFactory m_makeSurface;
  Kind m_kind = Kind::Empty;
  zelm::Bitmap m_bitmap;
  QImage m_image;                    // an icon's picture or a metafile's blank one
  std::vector<std::uint8_t> m_file;  // the file's bytes when it was read whole
  Origin m_origin = Origin::File;
  std::optional<PageChoice> m_page;  // the page of a document of pages shown
  Clean m_cleanSource = Clean::FromFile;
  zelm::Bitmap m_clean;     // the clean pixels of a picture that is not read again
  std::string m_cleanName;  // the file they came from; "" for a paste
  std::unique_ptr<TrackingSurface> m_surface;
  std::uint64_t m_generation = 0;
  std::function<void()> m_changed;
};

}  // namespace zelm

/*
 * Support for the bitmap tests. It reads palette indices back out of packed 1-, 4- and 8-bit rows
 * and checks that two bitmaps agree in every kept field and in their raw padded rows. It also
 * moves whole files in and out as bytes. TempDir gives each test a folder that exists for the life
 * of the object.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/Bitmap.h"

namespace zelm::test {

/// The colour-table index of pixel (x, y) of a 1-, 4- or 8-bit bitmap.
inline unsigned IndexAt(const Bitmap& b, std::int32_t x, std::int32_t y) {
  const std::uint8_t* row = b.row(y);
  switch (b.bitsPerPixel()) {
    case 1:
      // In a 1-bit row the leftmost pixel is the top bit of its byte: x = 10 reads byte 1, bit 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
      // In a 4-bit row an even x is the high nibble and an odd x the low one: x = 5 reads the low
      // nibble of byte 2.
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0Fu;
    default:
      // Any other depth is read as one byte per pixel.
      return row[x];
  }
}

/// The indices of a 1-, 4- or 8-bit bitmap, top row first.
inline std::vector<std::vector<unsigned>> Indices(const Bitmap& b) {
  std::vector<std::vector<unsigned>> rows(static_cast<std::size_t>(b.height()));
  for (std::int32_t y = 0; y < b.height(); ++y)
    for (std::int32_t x = 0; x < b.width(); ++x)
      rows[y].push_back(IndexAt(b, x, y));
  return rows;
}

/// Everything a bitmap keeps, compared field by field, pixels with their row padding.
inline void ExpectSameBitmap(const Bitmap& expected, const Bitmap& actual) {
  // Sizes and depth are asserted first, so the row comparison below never reads past the shorter
  // bitmap.
  ASSERT_EQ(expected.width(), actual.width());
  ASSERT_EQ(expected.height(), actual.height());
  ASSERT_EQ(expected.bitsPerPixel(), actual.bitsPerPixel());
  EXPECT_EQ(expected.colorTable(), actual.colorTable());
  EXPECT_EQ(expected.hasMasks(), actual.hasMasks());
  EXPECT_EQ(expected.masks(), actual.masks());
  EXPECT_EQ(expected.headerKind(), actual.headerKind());
  EXPECT_EQ(expected.rowOrder(), actual.rowOrder());
  EXPECT_EQ(expected.details().xPelsPerMeter, actual.details().xPelsPerMeter);
  EXPECT_EQ(expected.details().yPelsPerMeter, actual.details().yPelsPerMeter);
  EXPECT_EQ(expected.details().colorsImportant, actual.details().colorsImportant);
  for (std::int32_t y = 0; y < expected.height(); ++y)
    ASSERT_EQ(0, std::memcmp(expected.row(y), actual.row(y), expected.stride())) << "row " << y;
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file; a file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::filesystem::path& path,
                           const std::vector<std::uint8_t>& bytes) {
  // Any earlier content of the file is truncated away.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelm-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable string.
    m_path = ::mkdtemp(pattern.data());
  }
  // Removes the folder together with everything written into it.
  ~TempDir() { std::filesystem::remove_all(m_path); }
  // Copying is deleted so that two objects never remove the same folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }
  std::string file(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

}  // namespace zelm::test

// The journal of a drawing: whatever a point's shapes wrote over an annotated picture, in every
// pixel format, putting the kept bytes back gives the picture as it was, byte for byte.
#include "picture/PixelJournal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "PixelFormats.h"
#include "picture/Canvas.h"

namespace zelm {
namespace {

using testing::AllFormats;
using testing::PixelFormat;

std::vector<std::uint8_t> Bytes(const Bitmap& bitmap) {
  return {bitmap.pixels(), bitmap.pixels() + bitmap.pixelBytes()};
}

// A picture with something on it already: two crossing lines and a label.
void Annotate(Canvas& canvas) {
  canvas.SetPenColor(MakeColor(0, 0, 255));
  canvas.SetPenWidth(3);
  canvas.SetPenPosition(0, 20);
  canvas.DrawLineTo(63, 22);
  canvas.SetPenPosition(30, 0);
  canvas.DrawLineTo(31, 47);
  canvas.SetFontSize(10);
  canvas.DrawLabel(2, 2, "x");
}

class PixelJournalTest : public ::testing::TestWithParam<PixelFormat> {};

TEST_P(PixelJournalTest, PuttingTheKeptBytesBackUndoesTheDrawingExactly) {
  Bitmap bitmap = testing::MakeBitmap(GetParam(), 64, 48, GetParam().whiteValue);
  Canvas canvas(bitmap);
  canvas.SetBrushStyle(BrushStyle::Clear);
  Annotate(canvas);
  const std::vector<std::uint8_t> before = Bytes(bitmap);

  // A point as a click draws it: a circle over the lines, a label reaching past the right
  // edge, and a second pass over the same rows wider than the first.
  PixelJournal journal;
  canvas.setJournal(&journal);
  canvas.SetPenColor(MakeColor(255, 0, 0));
  canvas.SetPenWidth(2);
  canvas.DrawEllipse(27, 18, 33, 24);
  canvas.SetFontColor(MakeColor(0, 255, 0));
  canvas.DrawLabel(40, 10, "P12");
  canvas.SetPenPosition(5, 21);
  canvas.DrawLineTo(60, 21);
  canvas.setJournal(nullptr);
  ASSERT_NE(Bytes(bitmap), before);
  EXPECT_FALSE(journal.empty());
  EXPECT_LT(journal.size(), bitmap.pixelBytes() / 2) << "whole rows kept, not the runs drawn";

  journal.Restore(bitmap);
  EXPECT_EQ(Bytes(bitmap), before);
  EXPECT_TRUE(testing::PaddingUntouched(bitmap));
}

TEST_P(PixelJournalTest, WithoutAJournalNothingIsKept) {
  Bitmap bitmap = testing::MakeBitmap(GetParam(), 16, 16, 0);
  Canvas canvas(bitmap);
  PixelJournal journal;
  canvas.setJournal(&journal);
  canvas.setJournal(nullptr);
  canvas.SetPenPosition(0, 0);
  canvas.DrawLineTo(15, 15);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(journal.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, PixelJournalTest, ::testing::ValuesIn(AllFormats()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zelm

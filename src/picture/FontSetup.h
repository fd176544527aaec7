#pragma once

#include <cstdint>

#include <QFont>
#include <QString>

namespace zelm {

/// The face of every annotation label and of the window's default font.
inline constexpr char kLabelFontFamily[] = "MS Sans Serif";
/// The size in points of the font of a fresh drawing surface; a size of 0 draws at this size.
inline constexpr int kDefaultFontPoints = 8;

/// The screen's vertical pixels per inch that turn font sizes in points into character heights.
/// The window sets it once at start from its screen; it is 96 until then. Values of 0 or below
/// are ignored.
void SetScreenPixelsPerInch(int pixelsPerInch);
int ScreenPixelsPerInch();

/// The character height in pixels of a font of the given size in points: size × pixels per inch
/// ÷ 72, rounded half away from zero (27 for 20 points at 96 pixels per inch). Size 0 gives the
/// height of the default size; a negative size is taken by its magnitude. At least 1.
std::int64_t CharacterHeightFor(int points);

/// Makes "MS Sans Serif" resolve to the nearest installed sans-serif face: Liberation Sans (metric
/// twin of Arial, the usual stand-in), else DejaVu Sans, else the system's sans-serif face. Needs a
/// QGuiApplication; calling it again changes nothing.
void InstallFontSubstitution();

/// The face that stands in for "MS Sans Serif" (installs the substitution when not done yet).
QString LabelFontSubstitute();

/// The label font with the given character height in pixels (at least 1): "MS Sans Serif"
/// regular, aliased, fully hinted. Qt cannot rasterise every height; DrawLabel renders heights
/// above kMaxGlyphPixels as scaled outlines.
QFont LabelFont(int pixelHeight);
inline constexpr int kMaxGlyphPixels = 4096;

}  // namespace zelm

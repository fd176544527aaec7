#pragma once

// Every sentence the program shows the user, each defined once. A pattern's "%s" is replaced by
// its argument with FormatMessage (runtime/Error.h); the error box adds the full stop.

namespace zelm {

// The window's questions and notices.
inline constexpr const char* kSaveBeforeLoadQuestion = "Save before load?";
inline constexpr const char* kSaveBeforeExitQuestion = "Save before exit?";
inline constexpr const char* kNoPictureOnClipboardNotice = "The clipboard holds no picture";
/// The error box's text for a failure that is not one of the program's own errors; an exception's
/// own text is never shown.
inline constexpr const char* kUnexpectedErrorMessage = "An unexpected error stopped this action";

// The gestures' notices.
inline constexpr const char* kBadAxisNotice = "You better draw correct axis human!";
inline constexpr const char* kAxesFirstNotice = "You must first draw both axies!";
inline constexpr const char* kPointListFullNotice = "The point list is full: delete a point first!";
inline constexpr const char* kNoCurveHereNotice =
    "There is no curve here: open the menu on the curve's line";
inline constexpr const char* kNoCurveTracedNotice = "The curve here could not be followed";
inline constexpr const char* kNoMarkerHereNotice =
    "There is no marker here: open the menu on one of the markers";
inline constexpr const char* kCurveNameTakenNotice =
    "There is a curve of that name already: choose another name!";

// Floating-point arithmetic.
inline constexpr const char* kInvalidOperationMessage = "Invalid floating point operation";
inline constexpr const char* kDivisionByZeroMessage = "Floating point division by zero";
inline constexpr const char* kOverflowMessage = "Floating point overflow";

// Numbers typed into fields. %s: the text as typed.
inline constexpr const char* kNotAnIntegerMessage = "'%s' is not a valid integer value";

// Files. %s: the file's name.
inline constexpr const char* kCannotOpenFileMessage = "Cannot open file %s";
inline constexpr const char* kCannotCreateFileMessage = "Cannot create file %s";
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";

// Pictures. %s of the extension pattern: the extension as typed, without its full stop.
inline constexpr const char* kUnknownExtensionMessage = "Unknown picture file extension (.%s)";
/// Also the message of every allocation that fails while a picture is read, converted, drawn
/// on or shown.
inline constexpr const char* kBitmapTooLarge = "Bitmap image is too large";
inline constexpr const char* kBitmapNotValid = "Bitmap image is not valid";
inline constexpr const char* kNotABitmapMessage =
    "Can only modify an image if it contains a bitmap";
inline constexpr const char* kPngNotValid = "PNG image is not valid";
inline constexpr const char* kJpegNotValid = "JPEG image is not valid";
inline constexpr const char* kGifNotValid = "GIF image is not valid";
inline constexpr const char* kTiffNotValid = "TIFF image is not valid";
inline constexpr const char* kWebpNotValid = "WebP image is not valid";
inline constexpr const char* kPbmNotValid = "PBM image is not valid";
inline constexpr const char* kPgmNotValid = "PGM image is not valid";
inline constexpr const char* kPpmNotValid = "PPM image is not valid";
inline constexpr const char* kSvgNotValid = "SVG image is not valid";
inline constexpr const char* kIconNotValid = "Icon image is not valid";
inline constexpr const char* kMetafileNotValid = "Metafile is not valid";
// PDF documents. %s: the file's name.
inline constexpr const char* kPdfDamagedMessage =
    "The PDF document %s is damaged and cannot be read";
inline constexpr const char* kPdfLockedMessage = "The PDF document %s is protected by a password";
inline constexpr const char* kPdfNoPagesMessage = "The PDF document %s has no pages";

// Calibration marks. %s of an axis's pattern: the axis, X or Y. Each notice says what the marks
// lack and that the axis keeps the values of its scale.
inline constexpr const char* kLogarithmicNeedsAboveZero = "A logarithmic axis needs values above 0";
inline constexpr const char* kMarksAtOnePlaceNotice =
    "The %s marks are all at one place: the axis keeps its scale";
inline constexpr const char* kMarksOfOneValueNotice =
    "The %s marks all have one value: the axis keeps its scale";
inline constexpr const char* kMarksAcrossTheAxisNotice =
    "The %s marks do not spread along their axis: the axis keeps its scale";
inline constexpr const char* kMarksOnOneLineNotice =
    "Three of the marks of both axes lie on one line: the picture is read without perspective";
inline constexpr const char* kMarksCrossOverNotice =
    "The marks of both axes cross over: the picture is read without perspective";

// Numbers typed into a value dialog. %s: the text as typed.
inline constexpr const char* kTypeANumberMessage = "Type a number such as 1970, -2.5 or 1e-3";
inline constexpr const char* kNotANumberMessage = "'%s' is not a number such as 1970, -2.5 or 1e-3";
inline constexpr const char* kNumberOutOfRangeMessage = "'%s' is too large or too small a number";

// Project files. The box names the file and the reason, which reads after "cannot be opened: ".
inline constexpr const char* kProjectCannotBeOpened = "The project %s cannot be opened: %s";
inline constexpr const char* kPictureSizeDiffers =
    "its picture is not the size the work was done on";
inline constexpr const char* kNoPictureForProject =
    "There is no picture to keep in a project: load one first";

// The command line's work on a project without the window. %s: the project's or folder's name.
inline constexpr const char* kNoRecordedSearch =
    "The project %s holds no curve found by its colour";
inline constexpr const char* kNoFolder = "Cannot find folder %s";
inline constexpr const char* kNoPixelsToSearch = "it holds no pixels whose colours can be searched";

}  // namespace zelm

/*
 * Saves and opens Zelm projects as a ZIP archive that holds the picture, stored as it is under
 * picture/, and project.json, deflated. On saving, ProjectJson turns the project into ordered
 * JSON, and ProjectFileBytes gives that text and the picture's bytes to writeArchive, whose
 * zip_close writes the archive through sinkCommand into an ArchiveSink. On opening, OpenProject or
 * ReadProjectBytes makes a libzip source and gives it to readArchive. readArchive checks every
 * entry's name, reads project.json within the limits, runs readJson on it (byte limit, shape scan,
 * parse, then readProject section by section), and reads the picture entry that project.json names
 * last. Every refusal is thrown as an Error whose text finishes a sentence about the file, such as
 * "it is empty", and ProjectOpeningMessage puts that text into the message the user sees.
 */
#include "project/Project.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "runtime/Error.h"
#include "runtime/FileReplace.h"
#include "runtime/Messages.h"

namespace zelm {
namespace {

using OrderedJson = nlohmann::ordered_json;
// Reading uses the sorted map: an object of many keys costs n log n to build, where the ordered
// one's insertion looks through every key before it.
using Json = nlohmann::json;

// readProject refuses any root whose "format" member is not exactly this text.
constexpr const char* kFormatTag = "zelm-project";
// findEntry must find exactly one entry of this name, or the archive is refused.
constexpr const char* kJsonEntry = "project.json";
// pictureEntryName always puts this folder before the name, and readPicture refuses an entry that
// does not start with it or has nothing after it.
constexpr const char* kPictureFolder = "picture/";
// The entries' modification time, one fixed moment (2020-01-01 12:00 UTC) rather than the
// moment of saving, so that the same work always gives the same bytes.
constexpr time_t kEntryTime = 1577880000;
// project.json's arrays and objects nest five deep; anything far deeper is no project, and the
// JSON parser, which recurses once per level, never sees it.
constexpr int kMaxJsonDepth = 32;
// A compressed entry that would grow more than this many times, once past a mebibyte, is a
// "zip bomb": real text and pictures never compress that far.
constexpr std::uint64_t kMaxCompressionRatio = 200;
// One mebibyte. Entries no larger are never tested for their ratio. For example, an entry of 2 MiB
// that is 10 KiB compressed gives 2097152 / 200 = 10485, which is above 10240, so it is refused.
constexpr std::uint64_t kRatioCheckedFrom = std::uint64_t{1} << 20;
// project.json is deflated at zlib's fastest level: the library's own default, the best level,
// takes ten times as long on the long lists of points and makes them barely smaller.
constexpr zip_uint32_t kDeflateLevel = 1;
// What a project file holds besides its two entries: the ZIP headers and directory, and room for
// entries a later version may add.
constexpr std::uint64_t kArchiveSlack = std::uint64_t{16} << 20;

// --- Writing project.json --------------------------------------------------------------------

// A colour as "#rrggbb": the 24 bits the colour dialog gives.
std::string colorText(Color color) {
  // Lower-case digits; hexDigit reads either case back.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "#";
  // Each channel gives its high nibble, then its low one. For example, red 255, green 0 and blue
  // 16 give "#ff0010".
  for (const std::uint8_t channel : {RedOf(color), GreenOf(color), BlueOf(color)}) {
    text += kDigits[channel >> 4];
    text += kDigits[channel & 15];
  }
  return text;
}

// The two-element [x, y] shape that pointAt requires when it reads the point back.
OrderedJson pointJson(PicturePoint point) {
  return OrderedJson::array({point.x, point.y});
}

// AxisTable is indexed by row (X1, Y1, X2, Y2), then by axis column. The start is the X1/Y1 pair
// and the end the X2/Y2 pair, the same cells that readAxis fills back in.
OrderedJson axisJson(const Document& work, AxisColumn axis, bool drawn) {
  const auto& table = work.AxisTable;
  return OrderedJson{{"drawn", drawn},
                     {"start", pointJson({table[X1][axis], table[Y1][axis]})},
                     {"end", pointJson({table[X2][axis], table[Y2][axis]})}};
}

// Any kind but Markers is written as "curve", so the text is always one of the two words
// readSearch accepts.
const char* searchKindText(CurveSearch::Kind kind) {
  return kind == CurveSearch::Kind::Markers ? "markers" : "curve";
}

// Both, and any value the switch does not name, fall through to "both".
const char* markKindText(MarkKind kind) {
  switch (kind) {
    case MarkKind::X:
      return "x";
    case MarkKind::Y:
      return "y";
    case MarkKind::Both:
      break;
  }
  return "both";
}

// "foundBy" is written only when the curve has a search, and readCurves reads it only when it is
// present.
OrderedJson curveJson(const Document& work, int index) {
  const Curve& curve = work.Curves[static_cast<std::size_t>(index)];
  OrderedJson points = OrderedJson::array();
  for (const PicturePoint point : CurvePoints(work, index))
    points.push_back(pointJson(point));
  OrderedJson json{{"name", curve.Name},
                   {"color", colorText(curve.PenColor)},
                   {"limited", curve.Limited},
                   {"points", std::move(points)}};
  if (curve.FoundBy) {
    const CurveSearch& search = *curve.FoundBy;
    json["foundBy"] = OrderedJson{{"kind", searchKindText(search.What)},
                                  {"start", pointJson(search.Start)},
                                  {"reach", search.Reach},
                                  {"stroke", colorText(search.Stroke)},
                                  {"background", colorText(search.Background)},
                                  {"tolerance", search.Tolerance},
                                  {"step", search.Step}};
  }
  return json;
}

// Only the coordinates that the mark's kind uses are written: an X mark has no "y" and a Y mark
// has no "x". readMarks asks for exactly these.
OrderedJson markJson(const AxisMark& mark) {
  OrderedJson json{{"at", pointJson(mark.At)}, {"kind", markKindText(mark.Kind)}};
  if (mark.Kind != MarkKind::Y) json["x"] = mark.X;
  if (mark.Kind != MarkKind::X) json["y"] = mark.Y;
  return json;
}

// --- Reading project.json --------------------------------------------------------------------

// Where in project.json a value is, built into text only for the reason of a refusal.
struct Where {
  // Each Where points at its parent on the caller's stack, so the path text is built only if a
  // refusal needs it. A Where must not outlive the Where it came from.
  const Where* Parent = nullptr;
  const char* Key = nullptr;
  std::size_t Index = 0;

  // A child for an object member: its Key is set and its Index is unused.
  Where key(const char* name) const { return Where{this, name, 0}; }
  // A child for a list element: Key stays null, and that is how text() knows to show the index.
  Where at(std::size_t index) const { return Where{this, nullptr, index}; }
  // The root, which has no parent, gives an empty text. Keys are joined with '.', and indexes are
  // added as "[i]". For example, top.key("curves").at(2).key("points").at(0) gives
  // "curves[2].points[0]".
  std::string text() const {
    if (!Parent) return "";
    std::string path = Parent->text();
    if (Key) return path.empty() ? Key : path + "." + Key;
    return path + "[" + std::to_string(Index) + "]";
  }
};

// Every reading failure leaves through this function, so callers only ever see an Error.
[[noreturn]] void refuse(const std::string& reason) {
  throw Error(reason);
}

// Gives texts such as "its project.json's zoom is not a number".
[[noreturn]] void refuseValue(const Where& where, const char* what) {
  refuse("its project.json's " + where.text() + " is not " + what);
}

// For a missing key the message shows the parent's path with the key added, such as "scale.xDiv";
// at the top level it shows the key alone.
const Json& member(const Json& object, const Where& where, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) {
    const std::string parent = where.text();
    refuse("its project.json has no " + (parent.empty() ? key : parent + "." + key));
  }
  return *found;
}

// Returns null when the key is absent. It does not check the type; each caller checks the value it
// takes.
const Json* optionalMember(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// Returns the value itself once it is known to be an object, so that lookups can be chained.
const Json& objectAt(const Json& value, const Where& where) {
  if (!value.is_object()) refuseValue(where, "an object");
  return value;
}

const Json& objectMember(const Json& object, const Where& where, const char* key) {
  return objectAt(member(object, where, key), where.key(key));
}

const Json& arrayMember(const Json& object, const Where& where, const char* key) {
  const Json& value = member(object, where, key);
  if (!value.is_array()) refuseValue(where.key(key), "a list");
  return value;
}

// Only JSON true and false pass here; 0 and 1 are refused.
bool booleanMember(const Json& object, const Where& where, const char* key) {
  const Json& value = member(object, where, key);
  if (!value.is_boolean()) refuseValue(where.key(key), "true or false");
  return value.get<bool>();
}

// Any JSON number passes, integers too, and is taken as a double; NaN and the infinities are
// refused.
double numberAt(const Json& value, const Where& where) {
  if (!value.is_number()) refuseValue(where, "a number");
  const double number = value.get<double>();
  if (!std::isfinite(number)) refuseValue(where, "a finite number");
  return number;
}

double numberMember(const Json& object, const Where& where, const char* key) {
  return numberAt(member(object, where, key), where.key(key));
}

// An unsigned value is compared with high before the cast, so a value above the int64 range cannot
// wrap round to a negative. The test against low below also covers unsigned values under a low of
// 1 or more. For example, version 0 with low 1 gives inRange true and integer 0, which is below 1,
// so it is out of range. Numbers with a fraction, even 1.0, are refused as not whole.
std::int64_t integerAt(const Json& value, const Where& where, std::int64_t low, std::int64_t high) {
  bool inRange = false;
  std::int64_t integer = 0;
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    inRange = unsignedValue <= static_cast<std::uint64_t>(high);
    integer = static_cast<std::int64_t>(unsignedValue);
  } else if (value.is_number_integer()) {
    integer = value.get<std::int64_t>();
    inRange = integer >= low && integer <= high;
  } else {
    refuseValue(where, "a whole number");
  }
  if (!inRange || integer < low) {
    refuse("its project.json's " + where.text() + " is out of range (" + std::to_string(low) +
           " to " + std::to_string(high) + ")");
  }
  return integer;
}

// The upper bound is always INT_MAX, so the cast cannot overflow. Callers pass low 0 for sizes and
// 1 for the page.
int intMember(const Json& object, const Where& where, const char* key, int low) {
  return static_cast<int>(
      integerAt(member(object, where, key), where.key(key), low, std::numeric_limits<int>::max()));
}

std::string textMember(const Json& object, const Where& where, const char* key) {
  const Json& value = member(object, where, key);
  if (!value.is_string()) refuseValue(where.key(key), "a text");
  return value.get<std::string>();
}

// Returns -1 for any character that is not a hexadecimal digit, and colorMember refuses on that.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts exactly '#' followed by six hexadecimal digits in either case, so "#FF0000" reads as
// well as "#ff0000". A number, "#fff" and "ff0000" are all refused.
Color colorMember(const Json& object, const Where& where, const char* key) {
  const Json& value = member(object, where, key);
  const std::string* text = value.get_ptr<const std::string*>();
  if (!text || text->size() != 7 || (*text)[0] != '#')
    refuseValue(where.key(key), "a colour such as \"#ff0000\"");
  std::uint8_t channels[3] = {};
  for (int channel = 0; channel < 3; ++channel) {
    const int high = hexDigit((*text)[1 + 2 * channel]);
    const int low = hexDigit((*text)[2 + 2 * channel]);
    if (high < 0 || low < 0) refuseValue(where.key(key), "a colour such as \"#ff0000\"");
    channels[channel] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return MakeColor(channels[0], channels[1], channels[2]);
}

// Exactly two elements, each a finite number. A failure names the element, as in
// "axes.x.start[1]".
PicturePoint pointAt(const Json& value, const Where& where) {
  if (!value.is_array() || value.size() != 2) refuseValue(where, "a point [x, y]");
  return PicturePoint{numberAt(value[0], where.at(0)), numberAt(value[1], where.at(1))};
}

PicturePoint pointMember(const Json& object, const Where& where, const char* key) {
  return pointAt(member(object, where, key), where.key(key));
}

// Looks through the text once, without parsing it: the nesting must stay within the parser's
// reach, and the values (every array, object and element) within what the limits allow, before
// the parser builds them.
void checkJsonShape(std::string_view json, std::uint64_t maxValues) {
  // Nesting depth of the lists and objects that are open at this point.
  int depth = 0;
  // Starts at 1 for the root value. Each opening bracket and each comma then adds one. With no
  // empty list or object, this is exactly the number of values, object keys not counted. For
  // example, [[1,2],[3,4]] counts 1 + 3 brackets + 3 commas = 7: one outer list, two inner lists
  // and four numbers.
  std::uint64_t values = 1;
  bool inString = false;
  bool escaped = false;
  for (const char c : json) {
    // Inside a string only a backslash and the closing quote matter. The character after a
    // backslash is skipped, so \" does not end the string, and brackets and commas inside text are
    // never counted.
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        // The 33rd level of opening brackets is refused before the parser ever recurses that deep.
        if (++depth > kMaxJsonDepth)
          refuse("its project.json nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        // An opening bracket also counts as a value, in the same way as a comma.
        [[fallthrough]];
      case ',':
        if (++values > maxValues) refuse("its project.json holds more than a project can");
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
}

// The most values project.json can hold within the limits: each point is a list of two
// numbers, each curve and mark an object of a few members, and some room for what a later
// version may add.
std::uint64_t maxJsonValues(const ProjectLimits& limits) {
  // For example, limits of 1,000,000 points, 100 curves and 1,000 marks give 3,000,000 + 4,000 +
  // 10,000 + 100,000 = 3,114,000 values.
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max() / 8;
  const auto capped = [](std::uint64_t count) { return count < kMax ? count : kMax; };
  return 3 * capped(limits.Points) + 40 * capped(limits.Curves) + 10 * capped(limits.Marks) +
         100'000;
}

// entry must start with "picture/" and must not be "picture/" alone. Width and height may be 0 or
// more. "page" is optional; when it is present, the page must be 1 or more and dotsPerInch must be
// above 0. Without "page", both keep the values they had in the ProjectPicture passed in.
void readPicture(const Json& root, ProjectPicture& picture, std::string& entry) {
  const Where top;
  const Where where = top.key("picture");
  const Json& json = objectMember(root, top, "picture");
  entry = textMember(json, where, "entry");
  if (entry.rfind(kPictureFolder, 0) != 0 ||
      entry.size() == std::string_view(kPictureFolder).size())
    refuseValue(where.key("entry"), "an entry of the picture folder");
  picture.FileName = textMember(json, where, "fileName");
  picture.Pasted = booleanMember(json, where, "pasted");
  picture.Width = intMember(json, where, "width", 0);
  picture.Height = intMember(json, where, "height", 0);
  // ProjectJson writes page and dotsPerInch only together and only for a page above 0, so one
  // implies the other here.
  if (optionalMember(json, "page")) {
    picture.Page = intMember(json, where, "page", 1);
    picture.DotsPerInch = numberMember(json, where, "dotsPerInch");
    if (picture.DotsPerInch <= 0.0) refuseValue(where.key("dotsPerInch"), "above 0");
  }
}

// Fills the same four AxisTable cells that axisJson wrote. "drawn" goes to XAxisDrawn or
// YAxisDrawn, by axis.
void readAxis(const Json& axes, const Where& where, const char* key, AxisColumn axis,
              Document& work) {
  const Where at = where.key(key);
  const Json& json = objectMember(axes, where, key);
  const PicturePoint start = pointMember(json, at, "start");
  const PicturePoint end = pointMember(json, at, "end");
  auto& table = work.AxisTable;
  table[X1][axis] = start.x;
  table[Y1][axis] = start.y;
  table[X2][axis] = end.x;
  table[Y2][axis] = end.y;
  (axis == XAxis ? work.XAxisDrawn : work.YAxisDrawn) = booleanMember(json, at, "drawn");
}

// Every member is required. The scale numbers only have to be finite; the six field texts are read
// as text.
void readScale(const Json& root, Document& work) {
  const Where top;
  const Where where = top.key("scale");
  const Json& json = objectMember(root, top, "scale");
  work.XDiv = numberMember(json, where, "xDiv");
  work.YDiv = numberMember(json, where, "yDiv");
  work.XPix = numberMember(json, where, "xPix");
  work.YPix = numberMember(json, where, "yPix");
  work.XUnit = textMember(json, where, "xUnit");
  work.YUnit = textMember(json, where, "yUnit");
  const Where fieldsAt = where.key("fields");
  const Json& fields = objectMember(json, where, "fields");
  // The same order in which ProjectJson writes fields[0] to fields[5]. The loop runs over
  // ScaleFields.size() and relies on it holding six texts, one for each key here.
  static constexpr const char* kFieldKeys[] = {"xPix", "xDiv", "xUnit", "yPix", "yDiv", "yUnit"};
  for (std::size_t i = 0; i < work.ScaleFields.size(); ++i)
    work.ScaleFields[i] = textMember(fields, fieldsAt, kFieldKeys[i]);
}

// The kind must be one of the two words curveJson writes. The other six members are required and
// are checked only for their type and finiteness.
CurveSearch readSearch(const Json& json, const Where& where) {
  CurveSearch search;
  const std::string kind = textMember(json, where, "kind");
  if (kind == "curve") {
    search.What = CurveSearch::Kind::Curve;
  } else if (kind == "markers") {
    search.What = CurveSearch::Kind::Markers;
  } else {
    refuseValue(where.key("kind"), "\"curve\" or \"markers\"");
  }
  search.Start = pointMember(json, where, "start");
  search.Reach = numberMember(json, where, "reach");
  search.Stroke = colorMember(json, where, "stroke");
  search.Background = colorMember(json, where, "background");
  search.Tolerance = numberMember(json, where, "tolerance");
  search.Step = numberMember(json, where, "step");
  return search;
}

// A project needs at least one curve and no more than limits.Curves. All the curves draw their
// points from one budget, limits.Points, and each list is checked against what remains before any
// memory is reserved for it. For example, with a limit of 1000, curves of 600 and 500 points are
// refused at the second one, because 500 > 400. The curves are built in a local vector and move
// into the work only after every check has passed.
void readCurves(const Json& root, const ProjectLimits& limits, Document& work) {
  const Where top;
  const Where where = top.key("curves");
  const Json& curves = arrayMember(root, top, "curves");
  if (curves.empty()) refuse("its project.json holds no curve");
  if (curves.size() > limits.Curves)
    refuse("its project.json holds more curves than a project may (" +
           std::to_string(limits.Curves) + ")");
  std::uint64_t pointsLeft = limits.Points;
  std::vector<Curve> read;
  read.reserve(curves.size());
  for (std::size_t index = 0; index < curves.size(); ++index) {
    const Where at = where.at(index);
    const Json& json = objectAt(curves[index], at);
    Curve curve;
    curve.Name = textMember(json, at, "name");
    curve.PenColor = colorMember(json, at, "color");
    curve.Limited = booleanMember(json, at, "limited");
    const Json& points = arrayMember(json, at, "points");
    if (points.size() > pointsLeft)
      refuse("its project.json holds more points than a project may (" +
             std::to_string(limits.Points) + ")");
    pointsLeft -= points.size();
    const Where pointsAt = at.key("points");
    curve.Points.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
      curve.Points.push_back(pointAt(points[i], pointsAt.at(i)));
    if (const Json* search = optionalMember(json, "foundBy"))
      curve.FoundBy = readSearch(objectAt(*search, at.key("foundBy")), at.key("foundBy"));
    read.push_back(std::move(curve));
  }
  // The curve list is not empty at this point, so the range 0 to size − 1 is never empty.
  const auto current = integerAt(member(root, top, "currentCurve"), top.key("currentCurve"), 0,
                                 static_cast<std::int64_t>(read.size()) - 1);
  // The current curve's point count must also fit into a 32-bit int before TakeCurrentPoints takes
  // it.
  if (read[static_cast<std::size_t>(current)].Points.size() >
      static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    refuse("its project.json holds more points than a curve may");
  work.Curves = std::move(read);
  work.CurrentCurve = static_cast<int>(current);
  // Runs last, once Curves and CurrentCurve are both set, because it is given only the work.
  TakeCurrentPoints(work);
}

// Both logarithmic flags are required, and the marks list may be empty but no longer than
// limits.Marks. Each mark's kind decides whether "x", "y" or both are required, as markJson writes
// them.
void readMarks(const Json& root, const ProjectLimits& limits, Document& work) {
  const Where top;
  const Where where = top.key("calibration");
  const Json& json = objectMember(root, top, "calibration");
  work.Marks.XLogarithmic = booleanMember(json, where, "xLogarithmic");
  work.Marks.YLogarithmic = booleanMember(json, where, "yLogarithmic");
  const Where marksAt = where.key("marks");
  const Json& marks = arrayMember(json, where, "marks");
  if (marks.size() > limits.Marks)
    refuse("its project.json holds more marks than a project may (" + std::to_string(limits.Marks) +
           ")");
  work.Marks.Marks.reserve(marks.size());
  for (std::size_t index = 0; index < marks.size(); ++index) {
    const Where at = marksAt.at(index);
    const Json& markJson = objectAt(marks[index], at);
    AxisMark mark;
    mark.At = pointMember(markJson, at, "at");
    const std::string kind = textMember(markJson, at, "kind");
    if (kind == "x") {
      mark.Kind = MarkKind::X;
    } else if (kind == "y") {
      mark.Kind = MarkKind::Y;
    } else if (kind == "both") {
      mark.Kind = MarkKind::Both;
    } else {
      refuseValue(at.key("kind"), "\"x\", \"y\" or \"both\"");
    }
    if (mark.Kind != MarkKind::Y) mark.X = numberMember(markJson, at, "x");
    if (mark.Kind != MarkKind::X) mark.Y = numberMember(markJson, at, "y");
    work.Marks.Marks.push_back(mark);
  }
}

// The order matters: the root must be an object with the right format tag and a version from 1 to
// kProjectSchemaVersion before any section is read. After that every section is required, the
// picture first. A newer version is refused with its number, so the user learns why.
void readProject(const Json& root, const ProjectLimits& limits, Project& project,
                 std::string& pictureEntry) {
  const Where top;
  if (!root.is_object()) refuse("it is not a Zelm project");
  const Json* format = optionalMember(root, "format");
  if (!format || *format != kFormatTag) refuse("it is not a Zelm project");
  const auto version = integerAt(member(root, top, "version"), top.key("version"), 1,
                                 std::numeric_limits<std::int64_t>::max());
  if (version > kProjectSchemaVersion)
    refuse("it was written by a newer version of Zelm (project version " + std::to_string(version) +
           ")");

  // Also gives the caller the picture's entry name, which readArchive then looks up.
  readPicture(root, project.Picture, pictureEntry);
  Document& work = project.Work;
  work.PictureFileName.clear();
  // The work takes the pasted flag from the picture section; project.json keeps no copy of its own
  // in the work's part.
  work.PicturePasted = project.Picture.Pasted;
  const Where axesAt = top.key("axes");
  const Json& axes = objectMember(root, top, "axes");
  readAxis(axes, axesAt, "x", XAxis, work);
  readAxis(axes, axesAt, "y", YAxis, work);
  readScale(root, work);
  work.PenColor = colorMember(root, top, "penColor");
  work.FontColor = colorMember(root, top, "fontColor");
  work.Stretch = booleanMember(root, top, "stretch");
  work.Round = booleanMember(root, top, "round");
  project.UnlimitedPoints = booleanMember(root, top, "unlimitedPoints");
  project.Zoom = numberMember(root, top, "zoom");
  // Zoom must be above 0, where the other scale numbers only need to be finite.
  if (project.Zoom <= 0.0) refuseValue(top.key("zoom"), "above 0");
  readCurves(root, limits, work);
  readMarks(root, limits, work);
  // Runs only after every mark and both logarithmic flags have been read.
  SolveMarks(work);
}

// Reads project.json's text into the project, and the name of the picture's entry.
void readJson(std::string_view json, const ProjectLimits& limits, Project& project,
              std::string& pictureEntry) {
  // The byte limit is checked before the shape scan and the parse, so neither ever sees too much
  // text.
  if (json.size() > limits.JsonBytes) refuse("its project.json is larger than a project may hold");
  // The scan runs before the parser builds anything, so deep nesting and too many values are
  // refused without recursion or allocation.
  checkJsonShape(json, maxJsonValues(limits));
  Json root;
  try {
    // Any failure of the parser becomes a refusal; a syntax error gives the byte where parsing
    // stopped.
    root = Json::parse(json.begin(), json.end());
  } catch (const Json::parse_error& e) {
    refuse("its project.json is not valid JSON (at byte " + std::to_string(e.byte) + ")");
  } catch (const Json::exception&) {
    // A number beyond what a double holds.
    refuse("its project.json is not valid JSON");
  } catch (const std::bad_alloc&) {
    // Running out of memory while building the tree is reported as a file too large to read, not
    // as a crash.
    refuse("its project.json is too large to read");
  }
  // Everything is read into a fresh Project, so the caller's project is replaced only when every
  // check has passed.
  Project read;
  try {
    readProject(root, limits, read, pictureEntry);
  } catch (const Json::exception&) {
    // Every value is checked for its type before it is taken; this is only a safety net.
    refuse("its project.json holds a value of the wrong kind");
  }
  // project.json holds no picture bytes, so the bytes the caller already had are carried over.
  // readArchive reads the picture into them afterwards.
  read.Picture.Bytes = std::move(project.Picture.Bytes);
  project = std::move(read);
}

// --- The archive -----------------------------------------------------------------------------

// The picture's entry: its file name without any folder, in printable ASCII (other bytes become
// '_'), so that no reader of ZIP archives takes it for a path or guesses its encoding.
std::string pictureEntryName(const std::string& fileName) {
  // When the name has no separator, find_last_of gives npos, and npos + 1 is 0, so the whole name
  // is kept. For example, "/home/a/plot.tif" gives "plot.tif". Control bytes, bytes of 0x7F and
  // above, and ':' become '_'.
  std::string base = fileName.substr(fileName.find_last_of("/\\") + 1);
  for (char& c : base) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == ':') c = '_';
  }
  // A name with nothing usable after its last separator, such as "scans/", becomes
  // "picture/picture".
  if (base.empty() || base == "." || base == "..") {
    const auto dot = fileName.find_last_of('.');
    base = "picture";
    if (dot != std::string::npos && dot + 1 < fileName.size() &&
        fileName.find_first_of("/\\", dot) == std::string::npos)
      base += fileName.substr(dot);
  }
  return kPictureFolder + base;
}

// zip_discard frees the archive without writing anything. writeArchive releases the pointer after
// a successful zip_close, so this runs only on paths that fail.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// For a source that no archive has taken over yet.
struct SourceFreer {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFreer>;

// Closes an entry opened for reading; readWhole relies on it on every path, refusals included.
struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// Any libzip failure while saving gives the one stream-write error.
[[noreturn]] void writeFailed() {
  throw Error(kStreamWriteError);
}

// Where zip_close writes the archive: straight into the vector ProjectFileBytes returns, where
// the library's own memory source would keep it in pieces to be copied out again. It starts
// empty and is only ever written.
struct ArchiveSink {
  // The archive's bytes as libzip has written them so far.
  std::vector<std::uint8_t> Bytes;
  // Where the next write lands. libzip seeks back to overwrite headers, so this can be below the
  // end of Bytes.
  std::uint64_t Position = 0;
  // The last failure, which libzip asks for through ZIP_SOURCE_ERROR. Copying is deleted because
  // the error is set up and torn down once per sink, and libzip holds the sink's address.
  zip_error_t Error;
  ArchiveSink() { zip_error_init(&Error); }
  ~ArchiveSink() { zip_error_fini(&Error); }
  ArchiveSink(const ArchiveSink&) = delete;
  ArchiveSink& operator=(const ArchiveSink&) = delete;
};

// Overwrites the bytes from Position up to the current end, then appends the rest. For example,
// with 100 bytes, position 90 and length 30, it copies 10 bytes over 90 to 99, appends 20, and
// ends at position 120. It always reports the full length as written.
zip_int64_t writeToSink(ArchiveSink& sink, const std::uint8_t* data, std::uint64_t length) {
  auto& bytes = sink.Bytes;
  const std::uint64_t over = std::min<std::uint64_t>(length, bytes.size() - sink.Position);
  std::copy(data, data + over, bytes.begin() + static_cast<std::ptrdiff_t>(sink.Position));
  bytes.insert(bytes.end(), data + over, data + length);
  sink.Position += length;
  return static_cast<zip_int64_t>(length);
}

// Answers libzip's commands for a write-only, seekable target.
zip_int64_t handleSinkCommand(ArchiveSink& sink, void* data, zip_uint64_t length,
                              zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      // This list tells libzip that the sink can be written, seeked and rolled back, which
      // zip_close needs in order to write into it.
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
          ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE,
          ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
    // The sink starts empty and is never read, so it reports a size of 0.
    case ZIP_SOURCE_STAT: {
      // A stat buffer that is too small falls through to the unsupported-operation error.
      if (length < sizeof(zip_stat_t)) break;
      auto* stat = static_cast<zip_stat_t*>(data);
      zip_stat_init(stat);
      stat->size = 0;
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&sink.Error, data, length);
    // Beginning a write, rolling one back and removing all start the archive over from no bytes.
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
    case ZIP_SOURCE_REMOVE:
      sink.Bytes.clear();
      sink.Position = 0;
      return 0;
    case ZIP_SOURCE_WRITE:
      return writeToSink(sink, static_cast<const std::uint8_t*>(data), length);
    case ZIP_SOURCE_SEEK_WRITE: {
      // Resolves the seek arguments that libzip passes in data against the position and the
      // current size; an offset out of range gives -1 with the error set.
      const zip_int64_t at = zip_source_seek_compute_offset(sink.Position, sink.Bytes.size(), data,
                                                            length, &sink.Error);
      if (at < 0) return -1;
      sink.Position = static_cast<std::uint64_t>(at);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(sink.Position);
    // Reading finds nothing, and commit has nothing to do, since every byte is already in Bytes.
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_COMMIT_WRITE:
    case ZIP_SOURCE_FREE:
      return 0;
    default:
      break;
  }
  zip_error_set(&sink.Error, ZIP_ER_OPNOTSUPP, 0);
  return -1;
}

// The growth of the vector can throw bad_alloc. Any exception is reported to libzip as
// ZIP_ER_MEMORY, so that zip_close fails and does not unwind through C code.
zip_int64_t sinkCommand(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto& sink = *static_cast<ArchiveSink*>(state);
  // Nothing may be thrown through the library.
  try {
    return handleSinkCommand(sink, data, length, command);
  } catch (...) {
    zip_error_set(&sink.Error, ZIP_ER_MEMORY, 0);
    return -1;
  }
}

// Adds the bytes, which must outlive the archive's closing, as an entry of the method.
void addEntry(zip_t* archive, const std::string& name, const void* data, std::size_t size,
              zip_int32_t method) {
  // With 0 as the last argument, libzip neither copies nor frees the buffer; it reads it only
  // during zip_close. Empty data is passed as a null pointer with size 0.
  zip_source_t* source = zip_source_buffer(archive, size ? data : nullptr, size, 0);
  if (!source) writeFailed();
  // Once zip_file_add succeeds, the archive owns the source. Only on failure is the source freed
  // here.
  const zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
  if (index < 0) {
    zip_source_free(source);
    writeFailed();
  }
  const auto entry = static_cast<zip_uint64_t>(index);
  // A stored entry takes level 0, and a deflated one takes kDeflateLevel.
  const zip_uint32_t level = method == ZIP_CM_DEFLATE ? kDeflateLevel : 0;
  // Every entry gets the fixed kEntryTime, so that saving the same project twice gives the same
  // bytes.
  if (zip_set_file_compression(archive, entry, method, level) != 0 ||
      zip_file_set_mtime(archive, entry, kEntryTime, 0) != 0)
    writeFailed();
}

// Makes the archive into the target the callback writes to: the picture first, then
// project.json.
void writeArchive(const ProjectPicture& picture, const std::string& json,
                  zip_source_callback callback, void* target) {
  zip_error_t error;
  zip_error_init(&error);
  // The callback and target become the archive's writable source.
  zip_source_t* source = zip_source_function_create(callback, target, &error);
  if (!source) writeFailed();
  // ZIP_TRUNCATE starts a new archive in the target, which ZIP_SOURCE_BEGIN_WRITE empties.
  Archive archive(zip_open_from_source(source, ZIP_TRUNCATE, &error));
  if (!archive) {
    // A failed open leaves the source with the caller, so it is freed here.
    zip_source_free(source);
    writeFailed();
  }
  // The picture goes in first and stored, so its bytes are written without being compressed.
  addEntry(archive.get(), pictureEntryName(picture.FileName), picture.Bytes.data(),
           picture.Bytes.size(), ZIP_CM_STORE);
  addEntry(archive.get(), kJsonEntry, json.data(), json.size(), ZIP_CM_DEFLATE);
  // zip_close writes every entry through the callback and frees the archive only when it succeeds.
  // release then keeps the discard from freeing it a second time; on failure the Archive's discard
  // runs instead.
  if (zip_close(archive.get()) != 0) writeFailed();
  archive.release();
}

// Turns the libzip code from opening an archive into a refusal reason. Any code not listed reads
// as truncated or damaged.
std::string archiveReason(int code) {
  switch (code) {
    case ZIP_ER_NOZIP:
      return "it is not a ZIP archive";
    case ZIP_ER_MEMORY:
      return "it is too large to read";
    case ZIP_ER_MULTIDISK:
      return "it is split over several files";
    case ZIP_ER_EXISTS:
      return "it holds more than one entry of the same name";
    default:
      return "it is truncated or damaged";
  }
}

// Like archiveReason, but for one entry, which the reason names.
std::string entryReason(int code, const std::string& name) {
  switch (code) {
    case ZIP_ER_CRC:
      return "its " + name + " is damaged (its checksum does not match)";
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
      return "its " + name + " is encrypted";
    case ZIP_ER_COMPNOTSUPP:
      return "its " + name + " is compressed in a way Zelm cannot read";
    case ZIP_ER_MEMORY:
      return "its " + name + " is too large to read";
    default:
      return "its " + name + " is truncated or damaged";
  }
}

// The name is one a reader could take for a place outside the archive's folder.
bool unsafeEntryName(std::string_view name) {
  // Refuses empty names, names starting with '/', names with any backslash, and names starting
  // with a drive letter and ':'.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return true;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return true;
  std::size_t start = 0;
  // The test is start ≤ size, so the last component is visited even when the name ends in '/'. For
  // example, "a/../b" splits into "a", "..", "b" and is refused, while "a..b" passes.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// An entry's name as a reason shows it: control characters as '?', and a long one cut short.
std::string shownName(std::string_view name) {
  // Shows at most the first 60 bytes; DEL is replaced along with the control bytes.
  constexpr std::size_t kMostShown = 60;
  std::string shown(name.substr(0, kMostShown));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  if (name.size() > kMostShown) shown += "...";
  return shown;
}

// The entries' names, each checked, as the archive holds them.
std::vector<std::string> entryNames(zip_t* archive) {
  // A negative count means libzip could not read the directory.
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) refuse("it is truncated or damaged");
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    // ZIP_FL_ENC_RAW gives the name's bytes as stored, without conversion, so the check sees the
    // bytes that any other reader of the archive would see.
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) refuse("it is truncated or damaged");
    // Every entry is checked, even the ones never read, so one bad name refuses the whole archive.
    if (unsafeEntryName(name))
      refuse("it holds an entry named \"" + shownName(name) + "\", outside its own folder");
    names.emplace_back(name);
  }
  return names;
}

// The index of the one entry of the name; a missing or doubled entry is refused.
zip_uint64_t findEntry(const std::vector<std::string>& names, const std::string& name) {
  // Names are compared byte for byte. A second match is refused at once, so a duplicate never gets
  // a chance to shadow the first.
  std::optional<zip_uint64_t> found;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name) continue;
    if (found) refuse("it holds more than one " + shownName(name));
    found = i;
  }
  if (!found) refuse("it holds no " + shownName(name));
  return *found;
}

// Reads the entry's data of the size declared into the memory, checked against its checksum.
void readWhole(zip_t* archive, zip_uint64_t index, const std::string& name, std::uint64_t size,
               std::uint8_t* data) {
  // Failing to open the entry gives the reason from the archive's own error.
  const Entry entry(zip_fopen_index(archive, index, 0));
  if (!entry) refuse(entryReason(zip_error_code_zip(zip_get_error(archive)), name));
  std::uint64_t done = 0;
  while (done < size) {
    // Reads in as many pieces as zip_fread needs until the declared size is reached.
    const zip_int64_t n = zip_fread(entry.get(), data + done, size - done);
    if (n < 0) refuse(entryReason(zip_error_code_zip(zip_file_get_error(entry.get())), name));
    // If the data ends before the declared size, the entry is refused.
    if (n == 0) refuse("its " + name + " is shorter than it declares");
    done += static_cast<std::uint64_t>(n);
  }
  // Reading on to the end is what checks the checksum, and that nothing follows.
  char more = 0;
  // A read of one byte past the declared end must give 0.
  const zip_int64_t n = zip_fread(entry.get(), &more, 1);
  if (n < 0) refuse(entryReason(zip_error_code_zip(zip_file_get_error(entry.get())), name));
  if (n > 0) refuse("its " + name + " is longer than it declares");
}

// Reads the entry whole into the container, having checked before taking any memory that its
// declared size is within the limit and that it would not grow absurdly from its compressed
// size; the data must be exactly as long as declared and pass its checksum.
template <typename Bytes>
void readEntry(zip_t* archive, zip_uint64_t index, const std::string& name, std::uint64_t limit,
               std::uint64_t archiveSize, Bytes& bytes) {
  // stat must give the entry's size, its compressed size and its method; without all three, the
  // entry counts as damaged.
  zip_stat_t stat;
  zip_stat_init(&stat);
  constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD;
  // A compressed size larger than the whole archive cannot be real.
  if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & kNeeded) != kNeeded ||
      stat.comp_size > archiveSize)
    refuse("its " + name + " is truncated or damaged");
  if (stat.size > limit) refuse("its " + name + " is larger than a project may hold");
  // Stored entries are not tested; their sizes are already within the limit.
  if (stat.comp_method != ZIP_CM_STORE && stat.size > kRatioCheckedFrom &&
      stat.size / kMaxCompressionRatio > stat.comp_size)
    refuse("its " + name + " would unpack to far more than it holds");
  // On a platform whose size_t is narrower than 64 bits, a size within the limit can still be too
  // large to hold.
  if (stat.size > std::numeric_limits<std::size_t>::max())
    refuse("its " + name + " is larger than a project may hold");

  Bytes read;
  try {
    // Everything has been checked before this, the one allocation; running out of memory becomes a
    // refusal.
    read.resize(static_cast<std::size_t>(stat.size));
  } catch (const std::bad_alloc&) {
    refuse("its " + name + " is too large to read");
  }
  // Bytes is std::string for project.json or the picture's byte container, so its data is viewed
  // as bytes.
  readWhole(archive, index, name, stat.size, reinterpret_cast<std::uint8_t*>(read.data()));
  bytes = std::move(read);
}

// Adds the terms and stops at the largest uint64 value, not wrapping round. For example, max − 1
// plus 5 gives max.
std::uint64_t saturatingSum(std::initializer_list<std::uint64_t> terms) {
  std::uint64_t sum = 0;
  for (const std::uint64_t term : terms)
    sum = term > std::numeric_limits<std::uint64_t>::max() - sum
              ? std::numeric_limits<std::uint64_t>::max()
              : sum + term;
  return sum;
}

// Reads the project from the archive's source, which it takes over.
Project readArchive(zip_source_t* source, std::uint64_t archiveSize, bool withPicture,
                    const ProjectLimits& limits) {
  // The source belongs to this function from the start: every path frees it, until the archive
  // takes it over.
  zip_error_t error;
  zip_error_init(&error);
  // The archive would take no bytes at all for an empty archive of no entries.
  if (archiveSize == 0) {
    zip_source_free(source);
    refuse("it is empty");
  }
  // ZIP_CHECKCONS asks libzip to check the archive's directory for consistency as it opens it.
  const Archive archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    zip_source_free(source);
    const int code = zip_error_code_zip(&error);
    // The error text is not needed beyond its code, so the error is finished before the refusal.
    zip_error_fini(&error);
    refuse(archiveReason(code));
  }
  // Every name is checked before any entry is read.
  const std::vector<std::string> names = entryNames(archive.get());

  std::string json;
  // project.json is read first, because the picture's entry name comes from it.
  readEntry(archive.get(), findEntry(names, kJsonEntry), kJsonEntry, limits.JsonBytes, archiveSize,
            json);
  Project project;
  std::string pictureEntry;
  readJson(json, limits, project, pictureEntry);
  // The text is emptied once it has been parsed, before the picture is read.
  json = {};
  // readPicture only requires the "picture/" prefix, so a name such as "picture/../x" is refused
  // here.
  if (unsafeEntryName(pictureEntry))
    refuse("it names its picture \"" + shownName(pictureEntry) + "\", outside its own folder");
  // Without withPicture, Picture.Bytes stay empty and the picture entry is never looked up.
  if (withPicture) {
    readEntry(archive.get(), findEntry(names, pictureEntry), shownName(pictureEntry),
              limits.PictureBytes, archiveSize, project.Picture.Bytes);
  }
  return project;
}

}  // namespace

// ordered_json keeps the keys in the order written here. The "entry" is derived from the file
// name, the same way writeArchive names the stored picture, so the two always agree.
std::string ProjectJson(const Project& project) {
  const Document& work = project.Work;
  const ProjectPicture& picture = project.Picture;
  OrderedJson pictureJson{{"entry", pictureEntryName(picture.FileName)},
                          {"fileName", picture.FileName},
                          {"pasted", picture.Pasted},
                          {"width", picture.Width},
                          {"height", picture.Height}};
  // Page and dots per inch appear only for a page above 0, and readPicture treats the presence of
  // "page" as meaning both are there.
  if (picture.Page > 0) {
    pictureJson["page"] = picture.Page;
    pictureJson["dotsPerInch"] = picture.DotsPerInch;
  }
  OrderedJson curves = OrderedJson::array();
  // curveJson takes each curve's index so that it can get its points through CurvePoints.
  for (std::size_t i = 0; i < work.Curves.size(); ++i)
    curves.push_back(curveJson(work, static_cast<int>(i)));
  OrderedJson marks = OrderedJson::array();
  for (const AxisMark& mark : work.Marks.Marks)
    marks.push_back(markJson(mark));
  const ScaleFieldTexts& fields = work.ScaleFields;

  const OrderedJson json{
      {"format", kFormatTag},
      {"version", kProjectSchemaVersion},
      {"picture", std::move(pictureJson)},
      {"axes",
       {{"x", axisJson(work, XAxis, work.XAxisDrawn)},
        {"y", axisJson(work, YAxis, work.YAxisDrawn)}}},
      {"scale",
       {{"xDiv", work.XDiv},
        {"yDiv", work.YDiv},
        {"xPix", work.XPix},
        {"yPix", work.YPix},
        {"xUnit", work.XUnit},
        {"yUnit", work.YUnit},
        {"fields",
         {{"xPix", fields[0]},
          {"xDiv", fields[1]},
          {"xUnit", fields[2]},
          {"yPix", fields[3]},
          {"yDiv", fields[4]},
          {"yUnit", fields[5]}}}}},
      {"penColor", colorText(work.PenColor)},
      {"fontColor", colorText(work.FontColor)},
      {"stretch", work.Stretch},
      {"round", work.Round},
      {"unlimitedPoints", project.UnlimitedPoints},
      {"zoom", project.Zoom},
      {"curves", std::move(curves)},
      {"currentCurve", work.CurrentCurve},
      {"calibration",
       {{"xLogarithmic", work.Marks.XLogarithmic},
        {"yLogarithmic", work.Marks.YLogarithmic},
        {"marks", std::move(marks)}}},
  };
  // A text that is not UTF-8 (a file name from a file system that allows any bytes) is written
  // with U+FFFD for the bytes that are not, rather than not at all.
  return json.dump(1, '\t', false, OrderedJson::error_handler_t::replace) + "\n";
}

// The picture's entry name is dropped. The project keeps the picture bytes it already had, because
// readJson carries them over.
void ReadProjectJson(std::string_view json, Project& project, const ProjectLimits& limits) {
  std::string pictureEntry;
  readJson(json, limits, project, pictureEntry);
}

// The JSON text is made first and kept alive until writeArchive has closed the archive, since
// addEntry does not copy it.
std::vector<std::uint8_t> ProjectFileBytes(const Project& project) {
  const std::string json = ProjectJson(project);
  ArchiveSink sink;
  // Room for the picture and the JSON plus 64 KiB, so the sink seldom has to grow while zip_close
  // writes.
  sink.Bytes.reserve(project.Picture.Bytes.size() + json.size() + (std::size_t{64} << 10));
  writeArchive(project.Picture, json, sinkCommand, &sink);
  // Moves the bytes out, so the sink destroys nothing but an empty vector.
  return std::move(sink.Bytes);
}

// The buffer source reads the caller's bytes in place and is not asked to free them, so they must
// stay valid for the whole call. An empty span is passed as a null pointer.
Project ReadProjectBytes(std::span<const std::uint8_t> bytes, bool withPicture,
                         const ProjectLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      zip_source_buffer_create(bytes.empty() ? nullptr : bytes.data(), bytes.size(), 0, &error);
  if (!source) refuse(archiveReason(zip_error_code_zip(&error)));
  // The span's size is the archive size that readArchive checks compressed sizes against.
  return readArchive(source, bytes.size(), withPicture, limits);
}

void SaveProject(const std::string& fileName, const Project& project) {
  // All the bytes are made before ReplaceFile is called, so a failure while making the archive
  // never touches the file.
  ReplaceFile(fileName, ProjectFileBytes(project));
}

Project OpenProject(const std::string& fileName, bool withPicture, const ProjectLimits& limits) {
  // O_CLOEXEC keeps the descriptor out of any child process.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Error(FormatMessage(kCannotOpenFileMessage, fileName));
  struct stat status;
  // Only a regular file is accepted; a folder or device gives the same cannot-open message.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    throw Error(FormatMessage(kCannotOpenFileMessage, fileName));
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // The largest project is the picture limit plus the JSON limit plus kArchiveSlack, summed
  // without overflow. A larger file is refused before any ZIP parsing.
  const std::uint64_t most = saturatingSum({limits.PictureBytes, limits.JsonBytes, kArchiveSlack});
  if (size > most) {
    ::close(fd);
    refuse("it is larger than a project may be");
  }
  // The archive reads the entries straight from the file, the picture into its own bytes.
  std::FILE* file = ::fdopen(fd, "rb");
  // Until fdopen succeeds, the descriptor has to be closed by hand.
  if (!file) {
    ::close(fd);
    throw Error(FormatMessage(kCannotOpenFileMessage, fileName));
  }
  zip_error_t error;
  zip_error_init(&error);
  // A length of -1 reads from the start to the end of the file. The source takes over the FILE,
  // which readArchive then frees along with the source.
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (!source) {
    // fclose also closes the descriptor that fdopen took over.
    std::fclose(file);
    throw Error(FormatMessage(kCannotOpenFileMessage, fileName));
  }
  return readArchive(source, size, withPicture, limits);
}

std::string ProjectOpeningMessage(const std::string& fileName, const std::string& reason) {
  // A cannot-open message already names the file, so it is passed on as it is. Any other reason is
  // put into the message that the project cannot be opened.
  if (reason == FormatMessage(kCannotOpenFileMessage, fileName)) return reason;
  return FormatMessage(kProjectCannotBeOpened, fileName, reason);
}

// Matches ".zelm" at the end without regard to ASCII case, so "plot.ZELM" is true; a name that is
// only ".zelm" is true as well.
bool IsProjectFileName(const std::string& fileName) {
  static constexpr std::string_view kExtension = ".zelm";
  if (fileName.size() < kExtension.size()) return false;
  // The 5 is the length of kExtension.
  const std::string_view end = std::string_view(fileName).substr(fileName.size() - 5);
  for (std::size_t i = 0; i < kExtension.size(); ++i) {
    const char c = end[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != kExtension[i]) return false;
  }
  return true;
}

}  // namespace zelm

// The lines of a survey file: how they are laid out (delimiter, header,
// which fields hold the coordinates) and how a block of them is converted
// and written, every line in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zonvert_cli {

enum class AngleStyle { kDegrees, kSeconds, kDms };
enum class OutputFormat { kText, kGeoJson };
enum class Order { kDefault, kPnezd, kPenzd, kXy, kYx, kLatLon, kLonLat };

// Parses an --order name; false when unknown.
bool ParseOrder(std::string_view text, Order* order);

// The unit of a grid side's values.
enum class GridUnit { kUnknown, kMetre, kUsFoot, kFoot };

// One side of a conversion as the file shows it.
struct SideText {
  bool geographic = false;
  AngleStyle angles = AngleStyle::kDegrees;  // geographic sides
  GridUnit unit = GridUnit::kUnknown;        // grid sides: a header's units are checked against it
  std::string datum;  // nad27, nad83, wgs84, another, or "": renames a header's datum tag
};

// What the options ask of the layout; empty or negative means "find out".
struct LayoutRequest {
  char delimiter = 0;         // ',', '\t', ';', ' ', or 0 to detect
  int header = -1;            // 1 the first line is a header, 0 it is not, -1 detect
  std::string columns[2];     // --columns: numbers from 1 or header names
  std::string elevation_column;
  Order order = Order::kDefault;
  bool decimal_comma = false;
};

// How the lines of one input are read and written.
struct Layout {
  char delimiter = ' ';  // ',', '\t', ';', or ' ' for runs of blanks and tabs
  bool decimal_comma = false;
  std::size_t field_a = 0;     // field of the first coordinate read (from 0)
  std::size_t field_b = 1;     // field of the second
  bool north_first_in = false;   // field_a holds the northing or the latitude
  bool north_first_out = false;  // the northing or latitude written goes to field_a
  long elevation_field = -1;
  // An elevation column's values times this are in the elevations' unit
  // (the input grid's, else the output grid's): its header named another.
  double elevation_scale = 1.0;
  long header_line = 0;        // line number (from 1) of the header, 0 when none
  std::string header_out;      // the header as written (converted names)
  std::vector<std::string> names;  // header field names (GeoJSON properties)
  SideText in, out;
  int decimals = 3;            // of the coordinates written
  bool factors = false;        // append convergence and scale (and elevation factors)
  bool elevation_factors = false;  // the elevation and combined factors too
  double height = std::numeric_limits<double>::quiet_NaN();  // --height
  // The third coordinate is converted (a transformer of dimension 3): the
  // elevation field of every point is read, converted with its position
  // and written in its place with `height_decimals` decimals; a point
  // without one is converted at height 0 (or --height) and gets none.
  bool heights = false;
  int height_decimals = 3;
  OutputFormat format = OutputFormat::kText;
  std::string source;          // the input's name in messages
};

// Works out the layout of an input from its first block of text: the
// delimiter, the header and the coordinate fields.  `layout` holds the
// sides, decimals, factors and format already; false with a message when
// the request cannot be met (a column name the header lacks).
bool DetectLayout(const LayoutRequest& request, std::string_view text, Layout* layout,
                  std::string* error);

// Whether the layout cannot be found from `text` yet: its only line that
// is not blank or a comment holds no number, a header whose data has not
// come (a pipe that has written one line).  The input's next lines are
// needed, unless it has ended.
bool NeedsMoreLines(std::string_view text);

// Whether the eight bytes at `eight` hold a CR or an LF.
inline bool HoldsLineEnd(const char* eight) {
  // A byte of the word equals CR or LF when the word XOR that byte
  // repeated has a zero byte, which (x - 0x01..) & ~x & 0x80.. shows
  // (exactly, as a whole; the byte is then found one by one).
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  std::uint64_t word;
  std::memcpy(&word, eight, 8);
  const std::uint64_t lf = word ^ (kOnes * '\n');
  const std::uint64_t cr = word ^ (kOnes * '\r');
  return ((((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs) != 0;
}

// The first CR or LF in [begin, end), or end.  Each byte is looked at
// once, eight at a time.
const char* FindLineEnd(const char* begin, const char* end);

// The end of the line that starts at `begin` (after its LF, CR LF or CR),
// and the end of its content in *content_end.
std::size_t NextLine(std::string_view text, std::size_t begin, std::size_t* content_end);

// Number of lines in `text` (a last line without a line end counts).
std::size_t CountLines(std::string_view text);

// The length of the end of `text` that NextLine might still extend: a last
// line without a line end, or a CR that an LF may follow.  A block is cut
// before it unless the input has ended.
std::size_t UnfinishedTail(std::string_view text);

// A block of points as the converter takes them.  a and b: easting and
// northing of a grid side, latitude and longitude (degrees) of a
// geographic side; converted in place.  height: elevation in the factor
// zone's grid unit or NaN (with Layout::heights, the third coordinate in
// the source's height unit, NaN where none was given).  The factor arrays
// are null without --factors.
struct Batch {
  std::size_t n = 0;
  double* a = nullptr;
  double* b = nullptr;
  const double* height = nullptr;
  // With Layout::heights: the converted third coordinate of each point
  // (NaN where the point failed); else null.
  double* out_height = nullptr;
  int* status = nullptr;  // 0 converted, else a status for StatusText
  double* convergence = nullptr;
  double* scale = nullptr;
  double* elevation_factor = nullptr;
  double* combined_factor = nullptr;
  // Set to 1 by the converter for a converted point that lies outside
  // the zone's area of use (all 0 on entry).
  int* outside = nullptr;
  // 1 where the longitude was written as a positive value without a sign
  // or a hemisphere letter (97.7431, not +97.7431 or 97.7431E); null when
  // the input is not latitude and longitude.
  const unsigned char* bare_longitude = nullptr;
};

// Statuses the tool gives a point that lies far outside the area of use as
// written and inside as it was likely meant; such a point is not converted.
// Beyond the engine's statuses.
//   kStatusNoHemisphere: a bare longitude (Batch::bare_longitude) whose
//     west longitude, the value negated, lies inside.
//   kStatusOtherUnit: grid values that, read in the zone's other unit
//     (feet for metres, metres for feet), lie inside.
inline constexpr int kStatusNoHemisphere = 1001;
inline constexpr int kStatusOtherUnit = 1002;
// A point without a third coordinate where a side is geocentric: Z is no
// height that 0 may stand in for, and X, Y are written with it.
inline constexpr int kStatusNoZ = 1003;

class Converter {
 public:
  virtual ~Converter() = default;
  virtual void Convert(Batch* batch) const = 0;
  virtual std::string StatusText(int status) const = 0;
};

// The result of one block.
struct BlockResult {
  std::string output;
  std::string errors;        // "SOURCE:LINE: reason" lines
  std::size_t bad = 0;       // lines not converted
  std::size_t features = 0;  // GeoJSON features written
  std::size_t lines = 0;     // lines read
  std::size_t converted = 0; // points converted
  // GeoJSON: what the values of each property column (by field) were, as
  // kColumnNumber | kColumnText; see DeferredOutput.
  std::vector<unsigned char> column_kinds;
  // Where the line number of each error line starts in `errors`.
  std::vector<std::size_t> number_at;
  // Converted points outside the zone's area of use: how many, and the
  // line numbers of the first kOutsideLinesKept.
  std::size_t outside = 0;
  std::vector<long> outside_lines;
};

// How many line numbers of points outside the area of use are kept.
inline constexpr std::size_t kOutsideLinesKept = 10;

// Lines of a block longer than the input's bound (--max-line-length):
// where each begins in the block, in order.  Such a line is reported bad
// ("line longer than N bytes") and written without its content: the marks
// of a line without coordinates, then its line end.  A line cut while it
// was read has only its first byte left in the block.
struct LongLines {
  const std::size_t* at = nullptr;
  std::size_t count = 0;
  std::size_t limit = 0;  // the bound, in bytes
};

// Adds `offset` to the line number of every error line (and of every
// point outside the area of use): a block converted
// before the number of its first line was known, numbered from 1, gets its
// lines' numbers in the input.
void Renumber(BlockResult* result, long offset);

// One line of a block as read: where it is, where its coordinate fields
// are, and what it is.
struct RecordLine {
  enum Kind : int {
    kPass = 0,    // blank or a comment: written as read
    kHeader = 1,  // the header: written with the converted names
    kPoint = 2,   // a point: `point` indexes the converted values
    kBad = 3,     // not a point: `point` indexes the reasons
  };
  std::size_t begin, content_end, end;         // in the block
  std::size_t a_begin, a_end, b_begin, b_end;  // coordinate fields from begin (kMissingField: none)
  // The elevation field from begin, read with Layout::heights only
  // (kMissingField: the line has no elevation, or an empty one).
  std::size_t e_begin, e_end;
  int kind;
  std::size_t point;  // index of the point or of the reason
};

// A coordinate field a line lacks.
inline constexpr std::size_t kMissingField = static_cast<std::size_t>(-1);

// Fields of a line: trimmed byte ranges, at most `wanted`.  Blank-separated
// fields are runs of other bytes (a quoted field may hold blanks); other
// delimiters split outside quotes.
void SplitFields(std::string_view line, char delimiter, std::vector<std::size_t>* begins,
                 std::vector<std::size_t>* ends,
                 std::size_t wanted = static_cast<std::size_t>(-1));

// The value of a field: its text, or the text inside its quotes (a
// doubled quote read as one, in *scratch).
std::string_view FieldValue(std::string_view raw, std::string* scratch);

class RecordWriter;

// Converts a block of whole lines, the first of them line `first_line`
// (from 1) of its input.  Keeps its arrays between blocks: one per thread.
class BlockConverter {
 public:
  BlockConverter();
  ~BlockConverter();
  BlockConverter(const BlockConverter&) = delete;
  BlockConverter& operator=(const BlockConverter&) = delete;
  void Run(const Layout& layout, const Converter& converter, std::string_view text,
           long first_line, BlockResult* result, const LongLines& long_lines = {});

 private:
  using Line = RecordLine;
  // Whether the block holds a CR from the line where that was first needed.
  struct CrState {
    bool known = false;
    bool found = false;
  };
  // Reads the lines from `pos` on, a chunk of them, into lines_ and the
  // point arrays; returns where the next chunk starts.
  std::size_t ReadLines(const Layout& layout, std::string_view text, std::size_t pos,
                        long first_number, CrState* cr);
  // Reads one line the general way: split into fields, each field read.
  void ReadLine(const Layout& layout, std::string_view content, std::size_t wanted, Line* line);
  void ConvertPoints(const Layout& layout, const Converter& converter);
  // The points the converter found likely mistyped (kStatusNoHemisphere,
  // kStatusOtherUnit) become bad lines whose reason quotes the value.
  void ExplainLikelyMistakes(const Layout& layout, const Converter& converter,
                             std::string_view text);
  LongLines long_lines_;
  std::size_t next_long_ = 0;  // the first of long_lines_ not yet read
  std::vector<Line> lines_;
  std::vector<double> a_, b_, height_, out_height_, convergence_, scale_, elevation_, combined_;
  std::vector<int> status_;
  std::vector<int> outside_;
  std::vector<unsigned char> bare_;  // by point: a bare longitude (Batch::bare_longitude)
  std::vector<std::string> reasons_;
  std::vector<std::size_t> field_begin_, field_end_;
  std::string unquoted_;
  // Writes the converted lines in the layout's format (made for the first
  // block, again when a block's format differs).
  std::unique_ptr<RecordWriter> writer_;
  OutputFormat writer_format_ = OutputFormat::kText;
};

}  // namespace zonvert_cli

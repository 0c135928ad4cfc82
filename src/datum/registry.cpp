// The datum registry: reading geodetic.csv and operations.csv, and the
// paths between two CRSs.
#include "datum/registry.h"

#include "zones/crs_name.h"
#include "datum/helmert.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>
#include <type_traits>

#include "zones/table_file.h"
#include "platform/platform.h"

namespace zonvert::datum {
namespace {

// A datum name reduced for comparison: its letters and digits in lower
// case, the words "datum" and "ensemble" and a leading "d" (the D_ prefix)
// left out.  "North_American_Datum_1983", "D_North_American_1983" and
// "North American Datum 1983" give the same key.
std::string DatumNameKey(std::string_view name) {
  // Builds the key one word at a time: `first` stays true until a non-empty word has been flushed,
  // so only a leading "d" is dropped. For example, "D_North_American_1983" splits into "d",
  // "north", "american" and "1983", and the first word is left out, giving "northamerican1983".
  // "North_American_Datum_1983" drops "datum" and gives the same key.
  std::string key, word;
  bool first = true;
  // Runs of separators make empty words. These are neither appended nor counted as the first word,
  // so "__d_x" still drops the "d".
  const auto flush = [&] {
    if (!word.empty() && word != "datum" && word != "ensemble" && !(first && word == "d")) key += word;
    if (!word.empty()) first = false;
    word.clear();
  };
  // Lower-case ASCII letters and digits are kept, and upper-case letters are folded to lower case.
  // Every other byte, including blanks, underscores, punctuation and any non-ASCII byte, ends the
  // current word.
  for (const char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word += c;
    } else if (c >= 'A' && c <= 'Z') {
      word += static_cast<char>(c - 'A' + 'a');
    } else {
      flush();
    }
  }
  // Flushes the last word, which has no separator after it.
  flush();
  return key;
}


// Table builds the expected closing line from these names ("# geodetic.csv: ..."). Each name must
// therefore match the name written on its file's closing line, or Read reports that the closing
// line is missing.
constexpr char kGeodeticFile[] = "geodetic.csv";
constexpr char kOperationsFile[] = "operations.csv";
constexpr char kRefusalsFile[] = "refusals.csv";
constexpr char kGeodetic3dFile[] = "geodetic3d.csv";
constexpr char kVerticalFile[] = "vertical.csv";
constexpr char kCompoundFile[] = "compound.csv";
constexpr char kOperations3dFile[] = "operations3d.csv";
constexpr char kVerticalOperationsFile[] = "vertical_operations.csv";
// A '#' line that starts with this text sets the table's Version, without the leading "# ". If
// there are several such lines, the last one wins.
constexpr std::string_view kVersionStart = "# EPSG dataset ";
// The ":inverse" suffix on a grid name or step code. WithoutInverse strips it and reports it.
constexpr std::string_view kInverseMark = ":inverse";
// Grid names are split on '|' and not on blanks, because a grid name may itself contain blanks.
constexpr char kGridSeparator = '|';  // between grid names, which may hold blanks
constexpr double kMaxLatDeg = 90.0;
constexpr double kMaxLonDeg = 180.0;
constexpr double kFullTurnDeg = 360.0;

// No sign is accepted, so ParseInt turns down "-1" and "+1". The empty string also fails.
bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The non-empty words of `text` between `separator`s.
std::vector<std::string_view> SplitWords(std::string_view text, char separator) {
  // Skips leading separators and runs of them, so no empty word is ever returned: "a||b|" gives
  // "a" and "b", and "" or "|||" gives none.
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == separator) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != separator) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// A file of the registry: a header naming the columns, rows, '#' lines (the
// dataset version) and the closing line "# NAME: N rows, CRC-32 XXXXXXXX"
// (see zones/table_file.h).  The whole file is checked first (fields per
// row, closing line); its rows are then split again, one at a time, as
// views into the text, which must outlive the table.
class Table {
 public:
  // Only views are kept. Both `file` and `text` must outlive the table, and so must every view
  // that Row returns.
  Table(std::string_view file, std::string_view text) : file_(file), lines_(text) {}

  // Reads the whole text; false with *why when it is damaged.  Columns of
  // `optional` may be missing from the header: their fields read empty.
  bool Read(const std::vector<std::string_view>& columns, std::string* why,
            const std::vector<std::string_view>& optional = {}) {
    // The header line goes into the checksum. The closing line never does, and any line after it
    // must be empty. Blank lines and '#' lines count toward the checksum but are not rows.
    std::string_view line;
    if (!lines_.Next(&line)) return Fail("the file is empty", why);
    lines_.AddToChecksum(line);
    const std::vector<std::string> header = table_file::SplitCsv(line);
    // column_ first lists the required columns in the order asked for, then the optional ones. Row
    // returns fields in exactly this order, so callers index by it.
    for (const std::string_view name : columns) {
      const auto found = std::find(header.begin(), header.end(), name);
      if (found == header.end()) return Fail("the header has no column '" + std::string(name) + "'", why);
      column_.push_back(static_cast<std::size_t>(found - header.begin()));
    }
    // An optional column that is absent is stored as kMissing, and Row gives an empty view for it.
    for (const std::string_view name : optional) {
      const auto found = std::find(header.begin(), header.end(), name);
      column_.push_back(found == header.end() ? kMissing : static_cast<std::size_t>(found - header.begin()));
    }
    const std::string closingStart = "# " + std::string(file_) + ": ";
    bool closed = false;
    while (lines_.Next(&line)) {
      if (closed) {
        if (!line.empty()) return Fail("text after the closing line", why);
        continue;
      }
      // The closing line is recognised before the checksum is updated, so it is excluded from its
      // own CRC. It is only checked after every earlier line has been read.
      if (line.substr(0, closingStart.size()) == closingStart) {
        if (!CheckClosing(line.substr(closingStart.size()), why)) return false;
        closed = true;
        continue;
      }
      // Every line before the closing one is checksummed, including blanks and '#' lines. Editing
      // even a comment line therefore changes the CRC.
      lines_.AddToChecksum(line);
      if (line.empty()) continue;
      if (line[0] == '#') {
        // substr(2) drops the "# ". For example, "# EPSG dataset X" stores "EPSG dataset X".
        if (line.substr(0, kVersionStart.size()) == kVersionStart) version_ = std::string(line.substr(2));
        continue;
      }
      // Each row is split once here, only to check its field count. The split fields are
      // discarded, and Row splits the line again when it is asked for.
      table_file::SplitCsvViews(line, &fields_, &scratch_);
      if (fields_.size() != header.size()) {
        return Fail("the row has " + std::to_string(fields_.size()) + " fields, the header " +
                        std::to_string(header.size()),
                    why);
      }
      // Rows are kept as views into the text, with their line numbers, so that RowProblem can name
      // the line after Read has finished.
      rows_.push_back(line);
      rowLines_.push_back(lines_.LineNumber());
    }
    if (!closed) return Fail("the closing line with the row count and CRC-32 is missing (cut short?)", why);
    return true;
  }

  std::size_t RowCount() const { return rows_.size(); }
  // The fields of row `row` in the order of the columns asked for; valid
  // until the next call.
  const std::vector<std::string_view>& Row(std::size_t row) {
    // Re-splits the stored line into fields_ and picks the requested columns into picked_. The
    // returned reference is overwritten by the next Row call, so callers must finish with one row
    // before asking for the next.
    table_file::SplitCsvViews(rows_[row], &fields_, &scratch_);
    picked_.clear();
    for (const std::size_t c : column_) picked_.push_back(c == kMissing ? std::string_view() : fields_[c]);
    return picked_;
  }
  const std::string& Version() const { return version_; }
  // "FILE: line N: why" for row `row`.
  std::string RowProblem(std::size_t row, const std::string& problem) const {
    // Uses the line recorded for the row, not the reader's current position. After Read, the
    // reader's position is the end of the file.
    return std::string(file_) + ": line " + std::to_string(rowLines_[row]) + ": " + problem;
  }

 private:
  // Names the reader's current line. During Read, that is the line at fault. Row-level problems
  // found later go through RowProblem instead.
  bool Fail(const std::string& problem, std::string* why) const {
    *why = std::string(file_) + ": line " + std::to_string(lines_.LineNumber()) + ": " + problem;
    return false;
  }
  // "N rows, CRC-32 XXXXXXXX" against what was read.
  bool CheckClosing(std::string_view rest, std::string* why) const {
    // Compares the count against rows_, that is, non-empty lines that are not '#' lines, and
    // compares the CRC against the checksum accumulated so far.
    table_file::Closing closing;
    if (!table_file::ParseClosing(rest, &closing)) return Fail("the closing line is malformed", why);
    const std::string problem = table_file::ClosingProblem(closing, rows_.size(), lines_.Checksum());
    return problem.empty() || Fail(problem, why);
  }

  // No real column can have this index, so it marks an optional column that is absent from the
  // header.
  static constexpr std::size_t kMissing = static_cast<std::size_t>(-1);  // an optional column absent

  std::string_view file_;
  table_file::LineReader lines_;
  std::vector<std::size_t> column_;
  std::vector<std::string_view> rows_;  // the lines of the rows
  std::vector<long> rowLines_;
  std::vector<std::string_view> fields_, picked_;  // of the row last split
  std::string scratch_;                            // its fields written out
  std::string version_;
};

// "'text' what": a field quoted in a message.
std::string Quoted(std::string_view text, std::string_view what) {
  // Builds "'text' what", for example "'x1' is not a code".
  std::string message(1, '\'');
  return message.append(text).append("' ").append(what);
}

// Field parsers: "" on success, else what is wrong.
std::string ParseInt(std::string_view text, int* value) {
  // Only digits are accepted, and leading zeros are allowed ("0042" gives 42). Up to nine digits
  // are summed by hand, because 999999999 is below 2^31 and cannot overflow an int. Longer texts
  // go through from_chars, which reports an out-of-range value, so "9999999999" comes out as "is
  // not a code".
  if (!IsDigits(text)) return Quoted(text, "is not a code");
  constexpr std::size_t kSureDigits = 9;  // below 2^31
  if (text.size() <= kSureDigits) {
    int read = 0;
    for (const char c : text) read = read * 10 + (c - '0');
    *value = read;
    return "";
  }
  const auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && next == text.data() + text.size() ? "" : Quoted(text, "is not a code");
}

std::string ParseDouble(std::string_view text, double* value) {
  // Empty fields fail, and so do infinities and NaN, even when ReadDouble accepts their text.
  // Every parsed number is therefore finite.
  if (text.empty() || !table_file::ReadDouble(text, value) || !std::isfinite(*value)) {
    return Quoted(text, "is not a number");
  }
  return "";
}

// A number, or 0 for an empty field.
std::string ParseOptional(std::string_view text, double* value) {
  *value = 0.0;
  // *value is set to 0 before parsing. An empty field yields 0 with no problem, while a field that
  // has text must be a finite number.
  return text.empty() ? "" : ParseDouble(text, value);
}

// Fields are in the order south, west, north, east. Latitudes must be ordered, but longitudes need
// not be: west > east is kept as an area that crosses 180 degrees.
std::string ParseArea(const std::string_view fields[4], Extent* area) {
  double v[4];
  for (int i = 0; i < 4; ++i) {
    if (std::string problem = ParseDouble(fields[i], &v[i]); !problem.empty()) {
      return "the area of use: " + problem;
    }
  }
  if (std::fabs(v[0]) > kMaxLatDeg || std::fabs(v[2]) > kMaxLatDeg || v[0] > v[2]) {
    return "the area's latitudes are not south <= north within +-90";
  }
  if (std::fabs(v[1]) > kMaxLonDeg || std::fabs(v[3]) > kMaxLonDeg) {
    return "the area's longitudes are not within +-180";
  }
  *area = Extent{v[0], v[1], v[2], v[3]};
  return "";
}

// A word with an optional ":inverse" mark.
std::string_view WithoutInverse(std::string_view word, bool* inverse) {
  *inverse = word.size() > kInverseMark.size() &&
             word.substr(word.size() - kInverseMark.size()) == kInverseMark;
  // The mark only counts when at least one character comes before it. ":inverse" alone is returned
  // whole with *inverse false, while "x.gsb:inverse" gives "x.gsb" with *inverse true.
  return *inverse ? word.substr(0, word.size() - kInverseMark.size()) : word;
}

// Longitude interval [west, west + width] with width in [0, 360].
double Width(const Extent& e) {
  // Width of the longitude interval from west eastward. For example, west 170 and east -170 give
  // -340 + 360 = 20. West equal to east gives 0, not a full turn; only west -180 with east 180
  // gives 360.
  double width = e.east - e.west;
  if (width < 0.0) width += kFullTurnDeg;
  return width;
}

// Brings a longitude into [-180, 180] by whole turns. The value 180 itself is left as 180.
double NormalLongitude(double lon) {
  while (lon > kMaxLonDeg) lon -= kFullTurnDeg;
  while (lon < -kMaxLonDeg) lon += kFullTurnDeg;
  return lon;
}

// The columns of operations.csv and operations3d.csv (the last ones
// optional: files written before them read on).
const std::vector<std::string_view> kOperationColumns = {
    "code", "name", "kind", "method", "source", "target", "accuracy", "south", "west", "north", "east", "area",
    "tx", "ty", "tz", "rx", "ry", "rz", "ds", "px", "py", "pz", "dlat", "dlon", "grids", "steps"};
// Row returns the required fields first and then these, so ParseOperationRow reads the rates and
// the epoch at indices 26 to 33 and superseded_by at 34. Adding or reordering a name in either
// list shifts those indices.
const std::vector<std::string_view> kOperationOptional = {"dtx", "dty", "dtz", "drx", "dry",
                                                          "drz", "dds", "epoch", "superseded_by"};

// One row of an operations file (fields in kOperationColumns' order, then
// kOperationOptional's) into *out: "" or what is wrong.
std::string ParseOperationRow(const std::vector<std::string_view>& f, OperationRecord* out) {
  // Names are copied before anything is checked. An empty name is reported only after the numeric
  // fields have parsed.
  OperationRecord& op = *out;
  op.name = f[1];
  op.areaName = f[11];
  // Every later check runs only while `problem` is empty, so the first problem found is the one
  // reported.
  std::string problem = ParseInt(f[0], &op.code);
  const std::string_view kind = f[2];
  if (kind == "null") {
    op.kind = OperationKind::kNull;
  } else if (kind == "helmert") {
    op.kind = OperationKind::kHelmert;
  } else if (kind == "grid") {
    op.kind = OperationKind::kGrid;
  } else if (kind == "offsets") {
    op.kind = OperationKind::kOffsets;
  } else if (kind == "concatenated") {
    op.kind = OperationKind::kConcatenated;
  } else if (problem.empty()) {
    problem = "unknown kind '" + std::string(kind) + "'";
  }
  // A concatenated record must leave the method empty. Every other kind needs a method code.
  if (problem.empty() && op.kind != OperationKind::kConcatenated) problem = ParseInt(f[3], &op.method);
  if (problem.empty() && op.kind == OperationKind::kConcatenated && !f[3].empty()) {
    problem = "a concatenated operation has no method";
  }
  if (problem.empty()) problem = ParseInt(f[4], &op.sourceCrs);
  if (problem.empty()) problem = ParseInt(f[5], &op.targetCrs);
  // An empty accuracy stays NaN, meaning unknown. The negative test cannot reject NaN, because NaN
  // < 0 is false.
  op.accuracy = std::numeric_limits<double>::quiet_NaN();
  if (problem.empty() && !f[6].empty()) problem = ParseDouble(f[6], &op.accuracy);
  if (problem.empty() && op.accuracy < 0.0) problem = "the accuracy is negative";
  const std::string_view area[4] = {f[7], f[8], f[9], f[10]};
  if (problem.empty()) problem = ParseArea(area, &op.area);
  // Twelve optional numbers are read from fields 12 to 23, and each empty field reads as 0. The
  // Helmert parameters also get a copy of the method, which is only known after this point.
  double* const numbers[] = {&op.helmert.tx, &op.helmert.ty, &op.helmert.tz, &op.helmert.rx,
                             &op.helmert.ry, &op.helmert.rz, &op.helmert.ds, &op.helmert.px,
                             &op.helmert.py, &op.helmert.pz, &op.dLatSec, &op.dLonSec};
  for (std::size_t k = 0; k < std::size(numbers) && problem.empty(); ++k) {
    problem = ParseOptional(f[12 + k], numbers[k]);
  }
  op.helmert.method = op.method;
  // The seven rates and the reference epoch come from the optional columns 26 to 33. When those
  // columns are missing from an older file, they read as empty and therefore as 0.
  double* const rates[] = {&op.rates.tx, &op.rates.ty, &op.rates.tz, &op.rates.rx,
                           &op.rates.ry, &op.rates.rz, &op.rates.ds, &op.rates.referenceEpoch};
  for (std::size_t k = 0; k < std::size(rates) && problem.empty(); ++k) {
    problem = ParseOptional(f[26 + k], rates[k]);
  }
  // A time-dependent Helmert row needs a reference epoch above 0. An empty "epoch" field reads as
  // 0 and is refused here.
  if (problem.empty() && op.kind == OperationKind::kHelmert && IsTimeDependentMethod(op.method) &&
      !(op.rates.referenceEpoch > 0.0)) {
    problem = "a time-dependent transformation has no reference epoch";
  }
  if (problem.empty() && op.name.empty()) problem = "the name is empty";
  if (problem.empty() && op.kind == OperationKind::kHelmert && !IsHelmertMethod(op.method)) {
    problem = "method " + std::string(f[3]) + " is not a Helmert method";
  }
  // Grid names are '|'-separated, and each may end in ":inverse". If the field is empty, or holds
  // only separators, no name is found and the row is refused.
  if (problem.empty() && op.kind == OperationKind::kGrid) {
    for (const std::string_view word : SplitWords(f[24], kGridSeparator)) {
      bool inverse = false;
      const std::string_view name = WithoutInverse(word, &inverse);
      op.grids.push_back(GridName{std::string(name), inverse});
    }
    if (op.grids.empty()) problem = "a grid operation names no grid";
  }
  if (problem.empty() && op.kind == OperationKind::kConcatenated) {
    // Step codes are blank-separated, each with an optional ":inverse". Their existence, kind and
    // chaining are checked later, in Index through StepsProblem.
    for (const std::string_view word : SplitWords(f[25], ' ')) {
      bool inverse = false;
      const std::string code(WithoutInverse(word, &inverse));
      int step = 0;
      if (problem.empty()) problem = ParseInt(code, &step);
      op.steps.emplace_back(step, inverse);
    }
    if (problem.empty() && op.steps.empty()) problem = "a concatenated operation has no steps";
  }
  // Replacement codes are read for every kind of record. Whether each one is really a record
  // between the same CRSs is checked later in StepsProblem.
  for (const std::string_view word : SplitWords(f[34], ' ')) {  // superseded_by
    int replacement = 0;
    if (problem.empty()) problem = ParseInt(word, &replacement);
    if (!problem.empty()) problem = "superseded_by: " + problem;
    op.supersededBy.push_back(replacement);
  }
  return problem;
}

// The rows of operations file `file` into *ops; false with *why.
bool ReadOperations(std::string_view file, std::string_view text, std::vector<OperationRecord>* ops,
                    std::string* why) {
  // Stops at the first bad row, leaving the rows read before it in *ops. Parse then drops the
  // whole registry, and ParseHeights clears every height list.
  Table table(file, text);
  if (!table.Read(kOperationColumns, why, kOperationOptional)) return false;
  ops->reserve(table.RowCount());
  for (std::size_t r = 0; r < table.RowCount(); ++r) {
    OperationRecord op{};
    const std::string problem = ParseOperationRow(table.Row(r), &op);
    if (!problem.empty()) {
      *why = table.RowProblem(r, problem);
      return false;
    }
    ops->push_back(std::move(op));
  }
  return true;
}

// "" or what is wrong with what a record refers to in its file (`find`
// gives the file's records by code): the steps of a concatenated one
// (present, not concatenated themselves, chained from its source to its
// target) and its replacements (other records between the same CRSs).
template <class Record, class Find>
std::string StepsProblem(const Record& op, const Find& find) {
  // Only operation records have steps to check; vertical records skip straight to their
  // replacements. The chain is followed from the record's source. For example, if a record from P
  // to R has steps A (P to Q) and B reversed (B runs R to Q), then `at` moves P, Q, R and must end
  // at the record's target R.
  if constexpr (std::is_same_v<Record, OperationRecord>) {
    if (op.kind == OperationKind::kConcatenated) {
      int at = op.sourceCrs;
      for (const auto& [code, reversed] : op.steps) {
        const OperationRecord* step = find(code);
        if (step == nullptr || step->kind == OperationKind::kConcatenated) {
          return "its step EPSG:" + std::to_string(code) + " is no single operation of the file";
        }
        // For a reversed step, the step's target is where it starts and its source is where it
        // ends.
        if ((reversed ? step->targetCrs : step->sourceCrs) != at) {
          return "its step EPSG:" + std::to_string(code) + " does not start where the one before ends";
        }
        at = reversed ? step->sourceCrs : step->targetCrs;
      }
      if (at != op.targetCrs) return "its steps do not end at its target";
    }
  }
  // A replacement must be a different record of the same file with exactly the same source and
  // target CRS. Sharing the same datums is not enough.
  for (const int code : op.supersededBy) {
    const Record* replacement = find(code);
    if (replacement == nullptr || replacement->sourceCrs != op.sourceCrs ||
        replacement->targetCrs != op.targetCrs || code == op.code) {
      return "its replacement EPSG:" + std::to_string(code) +
             " is no other operation of the file between the same CRSs";
    }
  }
  return "";
}

// "Not found" is told apart from every other failure. A path that exists but is not a regular
// file, such as a directory, or whose status cannot be read, leaves the stream unopened and is
// reported as "cannot be read".
bool ReadFile(const std::filesystem::path& path, std::string* text, std::string* why) {
  std::error_code ec;
  const auto type = std::filesystem::status(path, ec).type();
  if (type == std::filesystem::file_type::not_found) {
    *why = platform::FileName(path) + ": not found";
    return false;
  }
  std::ifstream in;
  if (type == std::filesystem::file_type::regular) in.open(path, std::ios::binary);
  if (!in) {
    *why = platform::FileName(path) + ": cannot be read";
    return false;
  }
  // The size known from the start in one piece, whatever follows it (a
  // file that grows meanwhile) in blocks.
  text->clear();
  // If tellg fails it returns -1, so the one-piece read is skipped and the block loop reads the
  // whole file instead.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0 && in) {
    text->resize(static_cast<std::size_t>(size));
    in.read(text->data(), size);
    // Trims the text to what was actually read, in case the file shrank between the size query and
    // the read.
    text->resize(static_cast<std::size_t>(in.gcount()));
  }
  char block[4096];
  // The last short read sets eof and fail but still returns its bytes, which are appended before
  // the loop stops.
  while (in && (in.read(block, sizeof block), in.gcount() > 0)) {
    text->append(block, static_cast<std::size_t>(in.gcount()));
  }
  // Only bad() is treated as an error. The eof and fail bits left by reaching the end are the
  // normal way the loop ends.
  if (in.bad()) {
    *why = platform::FileName(path) + ": cannot be read";
    return false;
  }
  return true;
}

}  // namespace

// Latitudes overlap when the larger south is not above the smaller north. Bands that only touch
// (south equal to north) still intersect, with zero height.
bool IntersectExtents(const Extent& a, const Extent& b, Extent* out) {
  const double south = std::max(a.south, b.south);
  const double north = std::min(a.north, b.north);
  if (south > north) return false;
  const double widthA = Width(a);
  const double widthB = Width(b);
  double west = 0.0;
  double east = 0.0;
  // When one extent spans a full turn, the other one is taken whole. If both span a full turn, b
  // is taken.
  if (widthA >= kFullTurnDeg || widthB >= kFullTurnDeg) {
    const Extent& narrow = widthA >= kFullTurnDeg ? b : a;
    west = narrow.west;
    east = narrow.east;
  } else {
    // b's interval shifted by whole turns against a's; the widest overlap.
    double bestWidth = -1.0;
    // Tries b shifted by -360, 0 and +360 and keeps the widest overlap. For example, a from 170
    // with width 20 (to 190) and b from -175 with width 10 overlap only at shift +360, on 185 to
    // 190, which becomes west -175 and east -170.
    for (const double shift : {-kFullTurnDeg, 0.0, kFullTurnDeg}) {
      const double lo = std::max(a.west, b.west + shift);
      const double hi = std::min(a.west + widthA, b.west + widthB + shift);
      // Overlaps of zero width count. When two extents both cross 180 and meet at both ends, only
      // the wider of the two overlaps is returned.
      if (hi >= lo && hi - lo > bestWidth) {
        bestWidth = hi - lo;
        west = lo;
        east = hi;
      }
    }
    if (bestWidth < 0.0) return false;
    // After normalising, the result may again have west > east. For example, 175 to 185 becomes
    // west 175 and east -175, which crosses 180.
    west = NormalLongitude(west);
    east = NormalLongitude(east);
  }
  *out = Extent{south, west, north, east};
  return true;
}

// geodetic.csv and operations.csv are required, and a failure in either returns null with *why.
// The height files and refusals.csv are optional and never make Load fail.
std::unique_ptr<const Registry> Registry::Load(const std::string& dataDir, std::string* why) {
  const std::filesystem::path dir = platform::FileSystemPath(dataDir);
  std::string geodetic;
  std::string operations;
  if (!ReadFile(dir / kGeodeticFile, &geodetic, why) || !ReadFile(dir / kOperationsFile, &operations, why)) {
    return nullptr;
  }
  std::unique_ptr<const Registry> registry = Parse(geodetic, operations, why);
  // The files of heights: without them, or with a damaged one, the registry
  // serves the 2D records and says why it has no heights.
  if (registry != nullptr) {
    // Parse created the object non-const, so writing through this pointer is well defined. It is
    // done only before the pointer is returned.
    Registry* writable = const_cast<Registry*>(registry.get());  // made by Parse, handed out only here
    std::string texts[5];
    const char* const names[5] = {kGeodetic3dFile, kVerticalFile, kCompoundFile, kOperations3dFile,
                                  kVerticalOperationsFile};
    std::string problem;
    // Reads the five files in order and stops at the first one that fails. `problem` then names
    // that file, the remaining texts stay empty, and ParseHeights is not called.
    for (int k = 0; k < 5 && problem.empty(); ++k) ReadFile(dir / names[k], &texts[k], &problem);
    if (problem.empty()) {
      // ParseHeights records its own failure in heightsProblem_, and clears it on success.
      writable->ParseHeights(HeightTexts{texts[0], texts[1], texts[2], texts[3], texts[4]}, &problem);
    } else {
      writable->heightsProblem_ = problem;
    }
  }
  // The refusals only make messages better: without the file, or with a
  // damaged one, CRS codes that do not open are refused as unknown.
  std::string refusals;
  std::string ignored;
  std::error_code ec;
  // Any problem with refusals.csv, whether absent, unreadable or damaged, is ignored.
  // ParseRefusals leaves no runs after a failure.
  if (registry != nullptr && std::filesystem::is_regular_file(dir / kRefusalsFile, ec) &&
      ReadFile(dir / kRefusalsFile, &refusals, &ignored)) {
    // Parse made the object (not const itself) and hands it out only here.
    const_cast<Registry*>(registry.get())->ParseRefusals(refusals, &ignored);
  }
  return registry;
}

bool Registry::ParseRefusals(std::string_view text, std::string* why) {
  // Cleared first, and replaced only after every row is valid. A failing parse therefore leaves no
  // refusals rather than some of them.
  refusals_.clear();
  Table table(kRefusalsFile, text);
  if (!table.Read({"code", "kind", "detail"}, why)) return false;
  constexpr std::pair<std::string_view, CrsRefusal::Kind> kKinds[] = {
      {"deprecated", CrsRefusal::Kind::kDeprecated},      {"method", CrsRefusal::Kind::kMethod},
      {"geographic-3d", CrsRefusal::Kind::kGeographic3d}, {"geocentric", CrsRefusal::Kind::kGeocentric},
      {"vertical", CrsRefusal::Kind::kVertical},          {"compound", CrsRefusal::Kind::kCompound}};
  std::vector<RefusalRun> runs;
  for (std::size_t r = 0; r < table.RowCount(); ++r) {
    const std::vector<std::string_view>& f = table.Row(r);
    RefusalRun run{};
    // The code is "N" or a range "N-M". For example, "100-105" gives first 100 and last 105, and
    // "100" gives 100 for both. "-5" fails because the text before the dash is empty.
    const std::size_t dash = f[0].find('-');
    std::string problem = ParseInt(f[0].substr(0, dash), &run.first);
    run.last = run.first;
    if (problem.empty() && dash != std::string_view::npos) problem = ParseInt(f[0].substr(dash + 1), &run.last);
    // Runs must be ascending and must not overlap, as the binary search in Refusal requires. For
    // example, [100-105] followed by [105-110] is refused.
    if (problem.empty() && (run.last < run.first || (!runs.empty() && run.first <= runs.back().last))) {
      problem = "the codes are not in ascending order";
    }
    bool known = false;
    for (const auto& [name, kind] : kKinds) {
      if (f[1] == name) {
        run.refusal.kind = kind;
        known = true;
      }
    }
    if (problem.empty() && !known) problem = "unknown kind " + Quoted(f[1], "");
    run.refusal.detail = f[2];
    if (!problem.empty()) {
      *why = table.RowProblem(r, problem);
      return false;
    }
    runs.push_back(std::move(run));
  }
  refusals_ = std::move(runs);
  return true;
}

// upper_bound finds the first run starting above `code`, and the run before it is the last one
// starting at or below `code`. For example, with runs 100-105 and 200: code 103 hits the first
// run, code 150 falls past its end and gets null, and code 50 has no earlier run and also gets
// null.
const CrsRefusal* Registry::Refusal(int code) const {
  const auto after = std::upper_bound(refusals_.begin(), refusals_.end(), code,
                                      [](int c, const RefusalRun& run) { return c < run.first; });
  if (after == refusals_.begin()) return nullptr;
  const RefusalRun& run = *(after - 1);
  return code <= run.last ? &run.refusal : nullptr;
}

std::unique_ptr<const Registry> Registry::Parse(std::string_view geodeticText,
                                                std::string_view operationsText, std::string* why) {
  std::unique_ptr<Registry> registry(new Registry());

  Table crsTable(kGeodeticFile, geodeticText);
  // Fields 0 to 12 are the required columns. Fields 13 to 19 are the optional ones in the order
  // listed, and those read empty in an older file.
  if (!crsTable.Read({"code", "name", "datum_code", "datum_name", "a", "f", "pm", "unit", "axes",
                      "south", "west", "north", "east"},
                     why, {"ensemble", "ensemble_accuracy", "ellipsoid_code", "ellipsoid_name", "rf", "pm_name", "b"})) {
    return nullptr;
  }
  // The registry's version comes only from geodetic.csv.
  registry->version_ = crsTable.Version();
  registry->crss_.reserve(crsTable.RowCount());
  for (std::size_t r = 0; r < crsTable.RowCount(); ++r) {
    const std::vector<std::string_view>& f = crsTable.Row(r);
    GeographicCrs crs{};
    crs.name = f[1];
    crs.datumName = f[3];
    std::string problem = ParseInt(f[0], &crs.code);
    if (problem.empty()) problem = ParseInt(f[2], &crs.datumCode);
    if (problem.empty()) problem = ParseDouble(f[4], &crs.ellipsoid.a);
    if (problem.empty()) problem = ParseDouble(f[5], &crs.ellipsoid.f);
    if (problem.empty()) problem = ParseDouble(f[6], &crs.primeMeridianDeg);
    if (problem.empty()) problem = ParseDouble(f[7], &crs.degreesPerUnit);
    // Only "ne" and "en" are accepted, and only "en" sets lonFirst.
    if (problem.empty() && f[8] != "ne" && f[8] != "en") problem = "the axes " + Quoted(f[8], "are not ne or en");
    crs.lonFirst = f[8] == "en";
    const std::string_view area[4] = {f[9], f[10], f[11], f[12]};
    if (problem.empty()) problem = ParseArea(area, &crs.area);
    // The ensemble stays 0 when its field is empty. A CRS that names an ensemble must give a
    // finite ensemble_accuracy, which becomes the accuracy of its ensemble link in Index.
    if (problem.empty() && !f[13].empty()) problem = ParseInt(f[13], &crs.ensemble);
    if (problem.empty() && crs.ensemble != 0) problem = ParseDouble(f[14], &crs.ensembleAccuracy);
    if (problem.empty() && !f[15].empty()) problem = ParseInt(f[15], &crs.ellipsoidCode);
    crs.ellipsoidName = f[16];
    if (problem.empty() && !f[17].empty()) problem = ParseDouble(f[17], &crs.inverseFlattening);
    crs.primeMeridianName = f[18];
    if (problem.empty() && !f[19].empty()) problem = ParseDouble(f[19], &crs.semiMinorAxis);
    if (problem.empty() && (crs.name.empty() || crs.datumName.empty())) problem = "a name is empty";
    // Written as a negation so that no NaN can get through. f = 0, a sphere, is allowed.
    if (problem.empty() && !(crs.ellipsoid.a > 0.0 && crs.ellipsoid.f >= 0.0 && crs.ellipsoid.f < 1.0)) {
      problem = "the ellipsoid is not a > 0 with 0 <= f < 1";
    }
    if (problem.empty() && !(crs.degreesPerUnit > 0.0)) problem = "the angle unit is not positive";
    if (!problem.empty()) {
      *why = crsTable.RowProblem(r, problem);
      return nullptr;
    }
    registry->crss_.push_back(std::move(crs));
  }

  // Operation records are read only after every CRS, because Index checks each record's CRSs
  // against crss_.
  if (!ReadOperations(kOperationsFile, operationsText, &registry->operations_, why)) return nullptr;
  if (!registry->Index(why)) return nullptr;
  return registry;
}

// Indexes the CRSs and records and checks what refers across rows: the CRSs
// of each record, the steps of each concatenated one (present, not
// concatenated themselves, chained from its source to its target).
bool Registry::Index(std::string* why) {
  // Codes must be unique within each file. The first duplicate stops the load.
  for (std::size_t i = 0; i < crss_.size(); ++i) {
    if (!crsIndex_.emplace(crss_[i].code, i).second) {
      *why = std::string(kGeodeticFile) + ": EPSG:" + std::to_string(crss_[i].code) + " is given twice";
      return false;
    }
  }
  for (std::size_t i = 0; i < operations_.size(); ++i) {
    if (!operationIndex_.emplace(operations_[i].code, i).second) {
      *why = std::string(kOperationsFile) + ": EPSG:" + std::to_string(operations_[i].code) +
             " is given twice";
      return false;
    }
  }
  for (const GeographicCrs& crs : crss_) {
    // Maps each name key to a datum code. A key shared by two different datum codes maps to 0, and
    // DatumOfName then answers 0 for it without trying the short names.
    auto [named, fresh] = datumNames_.emplace(DatumNameKey(crs.datumName), crs.datumCode);
    if (!fresh && named->second != crs.datumCode) named->second = 0;
    // Keeps one CRS per datum. A CRS with a Greenwich meridian and degree units wins over others,
    // and the lower code breaks ties. For example, if CRS 20 (other meridian) is held, CRS 30
    // (plain) replaces it, and a later plain CRS 10 replaces 30.
    auto [at, added] = datumCrs_.emplace(crs.datumCode, crs.code);
    if (added) continue;
    const GeographicCrs& held = *Crs(at->second);
    const auto plain = [](const GeographicCrs& c) { return c.primeMeridianDeg == 0.0 && c.degreesPerUnit == 1.0; };
    if ((plain(crs) && !plain(held)) || (plain(crs) == plain(held) && crs.code < held.code)) {
      at->second = crs.code;
    }
  }
  // The links of datum ensembles to their members, once per member datum.
  for (const GeographicCrs& crs : crss_) {
    // A link is made only from the CRS chosen for a member datum, so each member datum gets one.
    // If the ensemble's datum has no CRS, CrsOfDatum gives 0 and no link is made.
    const int ensembleCrs = crs.ensemble != 0 ? CrsOfDatum(crs.ensemble) : 0;
    const int memberCrs = CrsOfDatum(crs.datumCode);
    if (ensembleCrs == 0 || memberCrs != crs.code) continue;
    OperationRecord link{};
    link.kind = OperationKind::kNull;
    link.sourceCrs = ensembleCrs;
    link.targetCrs = memberCrs;
    link.name = Crs(ensembleCrs)->name + " to " + crs.name + " (ensemble member)";
    // The link takes the member's ensemble accuracy as its accuracy, and the member CRS's area and
    // name as its area.
    link.accuracy = crs.ensembleAccuracy;
    link.area = crs.area;
    link.areaName = crs.name;
    ensembleLinks_.push_back(std::move(link));
  }
  for (std::size_t i = 0; i < ensembleLinks_.size(); ++i) {
    const OperationRecord& link = ensembleLinks_[i];
    // Link indices are numbered after those of operations_ (operations_.size() + i). Each link is
    // entered forward from the ensemble's datum and reversed from the member's datum.
    links_[Crs(link.sourceCrs)->datumCode].emplace_back(operations_.size() + i, false);
    links_[Crs(link.targetCrs)->datumCode].emplace_back(operations_.size() + i, true);
  }
  for (std::size_t i = 0; i < operations_.size(); ++i) {
    const OperationRecord& op = operations_[i];
    const auto where = [&op] { return std::string(kOperationsFile) + ": EPSG:" + std::to_string(op.code) + ": "; };
    // Every record must join two CRSs of geodetic.csv. Paths and IndirectPaths rely on this when
    // they dereference Crs() without a check.
    if (Crs(op.sourceCrs) == nullptr || Crs(op.targetCrs) == nullptr) {
      *why = where() + "its source or target is no CRS of " + kGeodeticFile;
      return false;
    }
    // Steps and replacements are looked up among the records of operations.csv only. Ensemble
    // links are not in that index.
    if (const std::string problem = StepsProblem(op, [this](int code) { return Operation(code); });
        !problem.empty()) {
      *why = where() + problem;
      return false;
    }
    const int sourceDatum = Crs(op.sourceCrs)->datumCode;
    const int targetDatum = Crs(op.targetCrs)->datumCode;
    // A record is listed forward under its source datum and reversed under its target datum. A
    // record within one datum is listed only once, forward.
    links_[sourceDatum].emplace_back(i, false);
    if (targetDatum != sourceDatum) links_[targetDatum].emplace_back(i, true);
  }
  return true;
}

const GeographicCrs* Registry::Crs(int code) const {
  const auto found = crsIndex_.find(code);
  // The pointer points into crss_ and stays valid as long as the list is not changed.
  return found == crsIndex_.end() ? nullptr : &crss_[found->second];
}

int Registry::CrsOfDatum(int datumCode) const {
  const auto found = datumCrs_.find(datumCode);
  return found == datumCrs_.end() ? 0 : found->second;
}

const OperationRecord* Registry::Operation(int code) const {
  const auto found = operationIndex_.find(code);
  // Finds only records of operations.csv. Ensemble links have no code here.
  return found == operationIndex_.end() ? nullptr : &operations_[found->second];
}

int Registry::DatumOfName(std::string_view name) const {
  const std::string key = DatumNameKey(name);
  // A name made only of separators and dropped words, such as "Datum", gives an empty key and
  // therefore 0.
  if (key.empty()) return 0;
  const auto found = datumNames_.find(key);
  if (found != datumNames_.end()) return found->second;
  // Short names that other writers give datums in wide use.
  static constexpr std::pair<std::string_view, int> kShortNames[] = {
      {"wgs1984", 6326}, {"wgs84", 6326}, {"etrs1989", 6258}, {"etrs89", 6258},
      {"osgb1936", 6277}, {"nad83", 6269}, {"nad27", 6267}, {"wgs1972", 6322},
      {"gda1994", 6283}, {"gda2020", 1168}, {"nzgd2000", 6167}, {"ch1903", 6149},
      {"ch1903plus", 6150}, {"european1950", 6230}, {"nad1983", 6269}, {"nad1927", 6267},
  };
  // Tried only when the key is absent from the registry's own names. A key that is ambiguous there
  // already returned 0 above.
  for (const auto& [text, code] : kShortNames) {
    if (key == text) return code;
  }
  return 0;
}

int Registry::CrsOfName(std::string_view name) const {
  const NumberedName numbered = ParseCrsName(name);
  // Only a valid EPSG-form name whose code is a CRS of geodetic.csv gives a code; anything else
  // gives 0.
  if (numbered.form != NameForm::kEpsg || !numbered.valid) return 0;
  return Crs(numbered.code) != nullptr ? numbered.code : 0;
}

void Registry::Expand(const OperationRecord& record, bool reversed,
                      std::vector<std::pair<const OperationRecord*, bool>>* steps) const {
  // A single operation is appended as it is, in the direction asked for.
  if (record.kind != OperationKind::kConcatenated) {
    steps->emplace_back(&record, reversed);
    return;
  }
  // Run backwards, each step is reversed and their order too.
  const std::size_t first = steps->size();
  for (const auto& [code, stepReversed] : record.steps) {
    // Each step's direction is flipped when the whole record runs reversed: stepReversed !=
    // reversed acts as exclusive or.
    steps->emplace_back(Operation(code), stepReversed != reversed);
  }
  // Only the steps just appended are reversed, so steps that were already in the list keep their
  // order. For example, steps [A, B reversed] run backwards become [B forward, A reversed].
  if (reversed) std::reverse(steps->begin() + static_cast<std::ptrdiff_t>(first), steps->end());
}

Registry::Path Registry::Direct(const OperationRecord& record, bool reversed) const {
  Path path{};
  Expand(record, reversed, &path.steps);
  // A direct path takes the record's own accuracy and area. Its operations list holds the record
  // itself, not its expanded steps.
  path.accuracy = record.accuracy;
  path.area = record.area;
  path.operations.emplace_back(&record, reversed);
  return path;
}

std::vector<Registry::Path> Registry::Paths(int fromCrs, int toCrs) const {
  std::vector<Path> paths;
  const GeographicCrs* from = Crs(fromCrs);
  const GeographicCrs* to = Crs(toCrs);
  if (from == nullptr || to == nullptr) return paths;
  // CRSs of the same datum need no step. They give one empty path of accuracy 0 over the
  // intersection of their areas, or no path when the areas are disjoint.
  if (from->datumCode == to->datumCode) {
    Path path{};
    path.accuracy = 0.0;
    if (IntersectExtents(from->area, to->area, &path.area)) paths.push_back(std::move(path));
    return paths;
  }
  // The records between the two CRSs themselves; else those between other
  // CRSs of the two datums, which work on the same normalised coordinates.
  const auto links = links_.find(from->datumCode);
  if (links == links_.end()) return paths;
  // The first pass takes records joining exactly these two CRSs. Only if it finds none does the
  // second pass take records from any CRS of the source datum to any CRS of the target datum.
  // Two-record paths are searched only when both passes find nothing.
  for (const bool sameCrss : {true, false}) {
    for (const auto& [index, reversed] : links->second) {
      const OperationRecord& record = RecordAt(index);
      const int start = reversed ? record.targetCrs : record.sourceCrs;
      const int end = reversed ? record.sourceCrs : record.targetCrs;
      // Every linked record ends at a CRS that Index checked, so Crs(end) is never null here.
      const bool match = sameCrss ? start == fromCrs && end == toCrs
                                  : Crs(end)->datumCode == to->datumCode;
      if (match) paths.push_back(Direct(record, reversed));
    }
    if (!paths.empty()) return paths;
  }
  return IndirectPaths(fromCrs, toCrs);
}

// Two-record paths through a third datum. The middle datum must differ from both ends, and a pair
// whose areas of use do not intersect is skipped.
std::vector<Registry::Path> Registry::IndirectPaths(int fromCrs, int toCrs) const {
  std::vector<Path> paths;
  const GeographicCrs* from = Crs(fromCrs);
  const GeographicCrs* to = Crs(toCrs);
  if (from == nullptr || to == nullptr) return paths;
  const auto first = links_.find(from->datumCode);
  if (first == links_.end()) return paths;
  for (const auto& [index1, reversed1] : first->second) {
    const OperationRecord& record1 = RecordAt(index1);
    // The datum where record1 ends when it is run in the direction linked.
    const int middle = Crs(reversed1 ? record1.sourceCrs : record1.targetCrs)->datumCode;
    if (middle == from->datumCode || middle == to->datumCode) continue;
    const auto second = links_.find(middle);
    if (second == links_.end()) continue;
    for (const auto& [index2, reversed2] : second->second) {
      const OperationRecord& record2 = RecordAt(index2);
      // record2 is taken only if its far end is on the target datum. Its start is the middle datum
      // by construction of links_.
      if (Crs(reversed2 ? record2.sourceCrs : record2.targetCrs)->datumCode != to->datumCode) continue;
      Path path{};
      if (!IntersectExtents(record1.area, record2.area, &path.area)) continue;
      Expand(record1, reversed1, &path.steps);
      Expand(record2, reversed2, &path.steps);
      path.accuracy = record1.accuracy + record2.accuracy;  // NaN when either is unknown
      path.operations = {{&record1, reversed1}, {&record2, reversed2}};
      paths.push_back(std::move(path));
    }
  }
  return paths;
}

// ------------------------------------------------------------------ heights

void Registry::ClearHeights() {
  // Empties every height list and index. heightsProblem_ is left as it is, for the caller to set.
  crss3d_.clear();
  verticals_.clear();
  compounds_.clear();
  operations3d_.clear();
  verticalOps_.clear();
  crs3dIndex_.clear();
  verticalIndex_.clear();
  compoundIndex_.clear();
  operation3dIndex_.clear();
  verticalOpIndex_.clear();
}

bool Registry::ParseHeights(const HeightTexts& texts, std::string* why) {
  // All or nothing: any failure below clears every height list through `fail`, so either all five
  // files are loaded or none are.
  ClearHeights();
  const auto fail = [this, why](const std::string& problem) {
    ClearHeights();
    heightsProblem_ = problem;
    *why = problem;
    return false;
  };
  std::string problem;

  Table crsTable(kGeodetic3dFile, texts.geodetic3d);
  // Every column of the height files is required; none is optional as in geodetic.csv.
  if (!crsTable.Read({"code", "name", "type", "datum_code", "datum_name", "crs2d", "a", "f", "pm", "unit", "axes",
                      "length_unit", "south", "west", "north", "east", "ensemble", "ensemble_accuracy",
                      "ellipsoid_code", "ellipsoid_name", "rf", "pm_name", "b"},
                     &problem)) {
    return fail(problem);
  }
  for (std::size_t r = 0; r < crsTable.RowCount(); ++r) {
    const std::vector<std::string_view>& f = crsTable.Row(r);
    Geodetic3dCrs crs{};
    crs.name = f[1];
    crs.datumName = f[4];
    problem = ParseInt(f[0], &crs.code);
    if (problem.empty() && f[2] != "geographic-3d" && f[2] != "geocentric") {
      problem = "the type " + Quoted(f[2], "is not geographic-3d or geocentric");
    }
    crs.geocentric = f[2] == "geocentric";
    if (problem.empty()) problem = ParseInt(f[3], &crs.datumCode);
    if (problem.empty() && !f[5].empty()) problem = ParseInt(f[5], &crs.crs2d);
    if (problem.empty()) problem = ParseDouble(f[6], &crs.ellipsoid.a);
    if (problem.empty()) problem = ParseDouble(f[7], &crs.ellipsoid.f);
    if (problem.empty()) problem = ParseDouble(f[8], &crs.primeMeridianDeg);
    // A geographic 3D CRS must give an angle unit. A geocentric one must leave it empty, keeps
    // degreesPerUnit at 0, and skips the positive check further down.
    if (problem.empty() && !crs.geocentric) problem = ParseDouble(f[9], &crs.degreesPerUnit);
    if (problem.empty() && crs.geocentric && !f[9].empty()) problem = "a geocentric CRS has an angle unit";
    const std::string_view axes = f[10];
    // Geocentric CRSs need "xyz". Geographic 3D CRSs need "neu" or "enu", and only "enu" sets
    // lonFirst.
    if (problem.empty() && (crs.geocentric ? axes != "xyz" : axes != "neu" && axes != "enu")) {
      problem = "the axes " + Quoted(axes, crs.geocentric ? "are not xyz" : "are not neu or enu");
    }
    crs.lonFirst = axes == "enu";
    // The length unit is required for both types and must be positive.
    if (problem.empty()) problem = ParseDouble(f[11], &crs.metresPerUnit);
    const std::string_view area[4] = {f[12], f[13], f[14], f[15]};
    if (problem.empty()) problem = ParseArea(area, &crs.area);
    if (problem.empty() && !f[16].empty()) problem = ParseInt(f[16], &crs.ensemble);
    if (problem.empty() && crs.ensemble != 0) problem = ParseDouble(f[17], &crs.ensembleAccuracy);
    if (problem.empty() && !f[18].empty()) problem = ParseInt(f[18], &crs.ellipsoidCode);
    crs.ellipsoidName = f[19];
    if (problem.empty() && !f[20].empty()) problem = ParseDouble(f[20], &crs.inverseFlattening);
    crs.primeMeridianName = f[21];
    if (problem.empty() && !f[22].empty()) problem = ParseDouble(f[22], &crs.semiMinorAxis);
    if (problem.empty() && (crs.name.empty() || crs.datumName.empty())) problem = "a name is empty";
    if (problem.empty() && !(crs.ellipsoid.a > 0.0 && crs.ellipsoid.f >= 0.0 && crs.ellipsoid.f < 1.0)) {
      problem = "the ellipsoid is not a > 0 with 0 <= f < 1";
    }
    if (problem.empty() && !crs.geocentric && !(crs.degreesPerUnit > 0.0)) problem = "the angle unit is not positive";
    if (problem.empty() && !(crs.metresPerUnit > 0.0)) problem = "the length unit is not positive";
    if (!problem.empty()) return fail(crsTable.RowProblem(r, problem));
    crss3d_.push_back(std::move(crs));
  }

  Table verticalTable(kVerticalFile, texts.vertical);
  if (!verticalTable.Read({"code", "name", "datum_code", "datum_name", "unit", "unit_name", "direction", "south",
                           "west", "north", "east"},
                          &problem)) {
    return fail(problem);
  }
  for (std::size_t r = 0; r < verticalTable.RowCount(); ++r) {
    const std::vector<std::string_view>& f = verticalTable.Row(r);
    VerticalCrs crs{};
    crs.name = f[1];
    crs.datumName = f[3];
    crs.unitName = f[5];
    problem = ParseInt(f[0], &crs.code);
    if (problem.empty()) problem = ParseInt(f[2], &crs.datumCode);
    if (problem.empty()) problem = ParseDouble(f[4], &crs.metresPerUnit);
    if (problem.empty() && !(crs.metresPerUnit > 0.0)) problem = "the unit is not positive";
    if (problem.empty() && f[6] != "up" && f[6] != "down") problem = "the direction " + Quoted(f[6], "is not up or down");
    // "down" marks a depth axis, and only "up" and "down" are accepted.
    crs.depth = f[6] == "down";
    const std::string_view area[4] = {f[7], f[8], f[9], f[10]};
    if (problem.empty()) problem = ParseArea(area, &crs.area);
    if (problem.empty() && (crs.name.empty() || crs.datumName.empty())) problem = "a name is empty";
    if (!problem.empty()) return fail(verticalTable.RowProblem(r, problem));
    verticals_.push_back(std::move(crs));
  }

  Table compoundTable(kCompoundFile, texts.compound);
  if (!compoundTable.Read({"code", "name", "horizontal", "horizontal_type", "vertical", "south", "west", "north",
                           "east"},
                          &problem)) {
    return fail(problem);
  }
  for (std::size_t r = 0; r < compoundTable.RowCount(); ++r) {
    const std::vector<std::string_view>& f = compoundTable.Row(r);
    CompoundCrs crs{};
    crs.name = f[1];
    problem = ParseInt(f[0], &crs.code);
    if (problem.empty()) problem = ParseInt(f[2], &crs.horizontalCrs);
    if (problem.empty() && f[3] != "geographic" && f[3] != "projected") {
      problem = "the horizontal type " + Quoted(f[3], "is not geographic or projected");
    }
    // A projected horizontal CRS is not looked up in geodetic.csv when the heights are indexed;
    // only a geographic one is.
    crs.horizontalProjected = f[3] == "projected";
    if (problem.empty()) problem = ParseInt(f[4], &crs.verticalCrs);
    const std::string_view area[4] = {f[5], f[6], f[7], f[8]};
    if (problem.empty()) problem = ParseArea(area, &crs.area);
    if (problem.empty() && crs.name.empty()) problem = "the name is empty";
    if (!problem.empty()) return fail(compoundTable.RowProblem(r, problem));
    compounds_.push_back(std::move(crs));
  }

  // Read with the same columns and row parser as operations.csv. IndexHeights later restricts the
  // kinds allowed.
  if (!ReadOperations(kOperations3dFile, texts.operations3d, &operations3d_, &problem)) return fail(problem);

  Table opTable(kVerticalOperationsFile, texts.verticalOperations);
  if (!opTable.Read({"code", "name", "kind", "method", "source", "target", "accuracy", "south", "west", "north",
                     "east", "area", "offset", "slope_lat", "slope_lon", "origin_lat", "origin_lon", "interpolation",
                     "grids", "superseded_by"},
                    &problem)) {
    return fail(problem);
  }
  constexpr std::pair<std::string_view, VerticalKind> kKinds[] = {{"geoid", VerticalKind::kGeoid},
                                                                  {"grid", VerticalKind::kGrid},
                                                                  {"offset", VerticalKind::kOffset},
                                                                  {"offset-slope", VerticalKind::kOffsetSlope}};
  for (std::size_t r = 0; r < opTable.RowCount(); ++r) {
    const std::vector<std::string_view>& f = opTable.Row(r);
    VerticalOperationRecord op{};
    op.name = f[1];
    op.areaName = f[11];
    problem = ParseInt(f[0], &op.code);
    bool known = false;
    for (const auto& [name, kind] : kKinds) {
      if (f[2] == name) {
        op.kind = kind;
        known = true;
      }
    }
    if (problem.empty() && !known) problem = "unknown kind " + Quoted(f[2], "");
    if (problem.empty()) problem = ParseInt(f[3], &op.method);
    if (problem.empty()) problem = ParseInt(f[4], &op.sourceCrs);
    if (problem.empty()) problem = ParseInt(f[5], &op.targetCrs);
    op.accuracy = std::numeric_limits<double>::quiet_NaN();
    if (problem.empty() && !f[6].empty()) problem = ParseDouble(f[6], &op.accuracy);
    if (problem.empty() && op.accuracy < 0.0) problem = "the accuracy is negative";
    const std::string_view area[4] = {f[7], f[8], f[9], f[10]};
    if (problem.empty()) problem = ParseArea(area, &op.area);
    const bool offset = op.kind == VerticalKind::kOffset || op.kind == VerticalKind::kOffsetSlope;
    const bool slope = op.kind == VerticalKind::kOffsetSlope;
    // The offset is required for the offset kinds, and otherwise optional, reading 0 when empty.
    if (problem.empty()) problem = offset ? ParseDouble(f[12], &op.offsetM) : ParseOptional(f[12], &op.offsetM);
    double* const slopes[] = {&op.slopeLatSec, &op.slopeLonSec, &op.originLatDeg, &op.originLonDeg};
    for (std::size_t k = 0; k < std::size(slopes) && problem.empty(); ++k) {
      // The two slopes and the evaluation point are required only for offset-slope records, and
      // otherwise read 0 when empty.
      problem = slope ? ParseDouble(f[13 + k], slopes[k]) : ParseOptional(f[13 + k], slopes[k]);
    }
    if (problem.empty() && slope && (std::fabs(op.originLatDeg) > kMaxLatDeg || std::fabs(op.originLonDeg) > kMaxLonDeg)) {
      problem = "the evaluation point is not a latitude and longitude";
    }
    // The interpolation CRS is 0 when its field is empty.
    if (problem.empty() && !f[17].empty()) problem = ParseInt(f[17], &op.interpolationCrs);
    // Geoid and grid records must name at least one grid, '|'-separated with optional ":inverse"
    // marks.
    if (problem.empty() && (op.kind == VerticalKind::kGeoid || op.kind == VerticalKind::kGrid)) {
      for (const std::string_view word : SplitWords(f[18], kGridSeparator)) {
        bool inverse = false;
        const std::string_view name = WithoutInverse(word, &inverse);
        op.grids.push_back(GridName{std::string(name), inverse});
      }
      if (op.grids.empty()) problem = "a grid operation names no grid";
    }
    for (const std::string_view word : SplitWords(f[19], ' ')) {  // superseded_by
      int replacement = 0;
      if (problem.empty()) problem = ParseInt(word, &replacement);
      if (!problem.empty()) problem = "superseded_by: " + problem;
      op.supersededBy.push_back(replacement);
    }
    if (problem.empty() && op.name.empty()) problem = "the name is empty";
    if (!problem.empty()) return fail(opTable.RowProblem(r, problem));
    verticalOps_.push_back(std::move(op));
  }
  // Cross-file checks run only after all five files have parsed. Success clears any problem
  // recorded earlier.
  if (!IndexHeights(&problem)) return fail(problem);
  heightsProblem_.clear();
  return true;
}

// Indexes the records of heights and checks what they refer to, in their
// files and in geodetic.csv.
bool Registry::IndexHeights(std::string* why) {
  // Codes must be unique within each file. The same code may appear in different files, since each
  // file has its own map.
  const auto index = [why](const auto& list, const char* file, std::unordered_map<int, std::size_t>* out) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!out->emplace(list[i].code, i).second) {
        *why = std::string(file) + ": EPSG:" + std::to_string(list[i].code) + " is given twice";
        return false;
      }
    }
    return true;
  };
  if (!index(crss3d_, kGeodetic3dFile, &crs3dIndex_) || !index(verticals_, kVerticalFile, &verticalIndex_) ||
      !index(compounds_, kCompoundFile, &compoundIndex_) ||
      !index(operations3d_, kOperations3dFile, &operation3dIndex_) ||
      !index(verticalOps_, kVerticalOperationsFile, &verticalOpIndex_)) {
    return false;
  }
  const auto where = [](const char* file, int code) { return std::string(file) + ": EPSG:" + std::to_string(code) + ": "; };
  for (const Geodetic3dCrs& crs : crss3d_) {
    // crs2d is optional. When given, it must be a geodetic.csv CRS on the same datum as the 3D
    // CRS.
    const GeographicCrs* twin = crs.crs2d != 0 ? Crs(crs.crs2d) : nullptr;
    if (crs.crs2d != 0 && (twin == nullptr || twin->datumCode != crs.datumCode)) {
      *why = where(kGeodetic3dFile, crs.code) + "its crs2d EPSG:" + std::to_string(crs.crs2d) + " is no CRS of " +
             kGeodeticFile + " of its datum";
      return false;
    }
  }
  for (const CompoundCrs& crs : compounds_) {
    if (Vertical(crs.verticalCrs) == nullptr) {
      *why = where(kCompoundFile, crs.code) + "its vertical EPSG:" + std::to_string(crs.verticalCrs) +
             " is no CRS of " + kVerticalFile;
      return false;
    }
    // Only a geographic horizontal CRS is checked against geodetic.csv.
    if (!crs.horizontalProjected && Crs(crs.horizontalCrs) == nullptr) {
      *why = where(kCompoundFile, crs.code) + "its horizontal EPSG:" + std::to_string(crs.horizontalCrs) +
             " is no CRS of " + kGeodeticFile;
      return false;
    }
  }
  for (const OperationRecord& op : operations3d_) {
    std::string problem;
    // Records of operations3d.csv must join CRSs of geodetic3d.csv, and only Helmert, null and
    // concatenated kinds are allowed. Their steps are looked up in operations3d.csv.
    if (Crs3d(op.sourceCrs) == nullptr || Crs3d(op.targetCrs) == nullptr) {
      problem = std::string("its source or target is no CRS of ") + kGeodetic3dFile;
    } else if (op.kind != OperationKind::kHelmert && op.kind != OperationKind::kNull &&
               op.kind != OperationKind::kConcatenated) {
      problem = "it is no Helmert, null or concatenated record";
    } else {
      problem = StepsProblem(op, [this](int code) { return Operation3d(code); });
    }
    if (!problem.empty()) {
      *why = where(kOperations3dFile, op.code) + problem;
      return false;
    }
  }
  for (VerticalOperationRecord& op : verticalOps_) {
    std::string problem;
    // Stored on the record because VerticalOperations matches on it. A geoid record whose target
    // is a compound CRS is matched through that compound's vertical CRS.
    op.targetVertical = op.targetCrs;
    if (op.kind == VerticalKind::kGeoid) {
      const Geodetic3dCrs* source = Crs3d(op.sourceCrs);
      const CompoundCrs* compound = Compound(op.targetCrs);
      if (compound != nullptr) op.targetVertical = compound->verticalCrs;
      // A geoid record must start from a geographic 3D CRS, not a geocentric one.
      if (source == nullptr || source->geocentric) {
        problem = std::string("its source is no geographic 3D CRS of ") + kGeodetic3dFile;
      } else if (Vertical(op.targetVertical) == nullptr) {
        problem = "its target is no vertical CRS, nor a compound one";
      }
    } else if (Vertical(op.sourceCrs) == nullptr || Vertical(op.targetCrs) == nullptr) {
      problem = std::string("its source or target is no CRS of ") + kVerticalFile;
    }
    // An interpolation CRS passes when it is a CRS of either geodetic.csv or geodetic3d.csv.
    if (problem.empty() && op.interpolationCrs != 0 && Crs(op.interpolationCrs) == nullptr &&
        Crs3d(op.interpolationCrs) == nullptr) {
      problem = "its interpolation CRS EPSG:" + std::to_string(op.interpolationCrs) + " is no geographic CRS";
    }
    // Vertical records have no steps, so only their replacements are checked.
    if (problem.empty()) problem = StepsProblem(op, [this](int code) { return VerticalOperation(code); });
    if (!problem.empty()) {
      *why = where(kVerticalOperationsFile, op.code) + problem;
      return false;
    }
  }
  return true;
}

namespace {
template <class T>
const T* Find(const std::unordered_map<int, std::size_t>& index, const std::vector<T>& list, int code) {
  const auto found = index.find(code);
  // The pointer points into the list and stays valid until the height data is cleared or reloaded.
  return found == index.end() ? nullptr : &list[found->second];
}
}  // namespace

const Geodetic3dCrs* Registry::Crs3d(int code) const { return Find(crs3dIndex_, crss3d_, code); }
const VerticalCrs* Registry::Vertical(int code) const { return Find(verticalIndex_, verticals_, code); }
const CompoundCrs* Registry::Compound(int code) const { return Find(compoundIndex_, compounds_, code); }
const OperationRecord* Registry::Operation3d(int code) const {
  return Find(operation3dIndex_, operations3d_, code);
}
const VerticalOperationRecord* Registry::VerticalOperation(int code) const {
  return Find(verticalOpIndex_, verticalOps_, code);
}

std::vector<std::pair<const OperationRecord*, bool>> Registry::Helmerts3d(int fromCrs, int toCrs) const {
  std::vector<std::pair<const OperationRecord*, bool>> found;
  const Geodetic3dCrs* from = Crs3d(fromCrs);
  const Geodetic3dCrs* to = Crs3d(toCrs);
  // No records are returned between CRSs of the same datum, or when either CRS is not in
  // geodetic3d.csv.
  if (from == nullptr || to == nullptr || from->datumCode == to->datumCode) return found;
  // Unlike Paths, both passes always run. Records joining exactly the two CRSs come first, then
  // those joining other CRSs of the same two datums, with each record tried in both directions.
  for (const bool sameCrss : {true, false}) {
    for (const OperationRecord& op : operations3d_) {
      for (const bool reversed : {false, true}) {
        const int start = reversed ? op.targetCrs : op.sourceCrs;
        const int end = reversed ? op.sourceCrs : op.targetCrs;
        const bool exact = start == fromCrs && end == toCrs;
        // Crs3d never gives null here, because IndexHeights checked every record's source and
        // target.
        const bool datums = Crs3d(start)->datumCode == from->datumCode && Crs3d(end)->datumCode == to->datumCode;
        if (sameCrss ? exact : datums && !exact) found.emplace_back(&op, reversed);
      }
    }
  }
  return found;
}

std::vector<std::pair<const VerticalOperationRecord*, bool>> Registry::VerticalOperations(int fromCrs,
                                                                                          int toCrs) const {
  std::vector<std::pair<const VerticalOperationRecord*, bool>> found;
  // A side's match: the CRS itself, or (`sibling`) another geographic 3D
  // CRS of the same datum.
  const auto matches = [this](int recordCrs, int crs, bool sibling) {
    if (recordCrs == crs) return true;
    if (!sibling) return false;
    const Geodetic3dCrs* a = Crs3d(recordCrs);
    const Geodetic3dCrs* b = Crs3d(crs);
    return a != nullptr && b != nullptr && !a->geocentric && !b->geocentric && a->datumCode == b->datumCode;
  };
  // There is nothing to do for a CRS to itself, so the list comes back empty.
  if (fromCrs == toCrs) return found;
  // The first pass needs the record's own source CRS. The second pass, taken only when the first
  // finds nothing, also accepts a geographic 3D CRS of the same datum. A record is listed forward
  // when it runs from `fromCrs` to the vertical `toCrs`, and reversed when it runs the other way.
  for (const bool sibling : {false, true}) {
    for (const VerticalOperationRecord& op : verticalOps_) {
      if (matches(op.sourceCrs, fromCrs, sibling) && op.targetVertical == toCrs) found.emplace_back(&op, false);
      if (op.targetVertical == fromCrs && matches(op.sourceCrs, toCrs, sibling)) found.emplace_back(&op, true);
    }
    if (!found.empty()) break;
  }
  return found;
}

}  // namespace zonvert::datum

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

#include "zones/table_file.h"
#include "platform/platform.h"

namespace zonvert::datum {
namespace {

// A datum name reduced for comparison: its letters and digits in lower
// case, the words "datum" and "ensemble" and a leading "d" (the D_ prefix)
// left out.  "North_American_Datum_1983", "D_North_American_1983" and
// "North American Datum 1983" give the same key.
std::string DatumNameKey(std::string_view name) {
  std::string key, word;
  bool first = true;
  const auto flush = [&] {
    if (!word.empty() && word != "datum" && word != "ensemble" && !(first && word == "d")) key += word;
    if (!word.empty()) first = false;
    word.clear();
  };
  for (const char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word += c;
    } else if (c >= 'A' && c <= 'Z') {
      word += static_cast<char>(c - 'A' + 'a');
    } else {
      flush();
    }
  }
  flush();
  return key;
}


constexpr char kGeodeticFile[] = "geodetic.csv";
constexpr char kOperationsFile[] = "operations.csv";
constexpr char kRefusalsFile[] = "refusals.csv";
constexpr std::string_view kVersionStart = "# EPSG dataset ";
constexpr std::string_view kInverseMark = ":inverse";
constexpr char kGridSeparator = '|';  // between grid names, which may hold blanks
constexpr double kMaxLatDeg = 90.0;
constexpr double kMaxLonDeg = 180.0;
constexpr double kFullTurnDeg = 360.0;

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The non-empty words of `text` between `separator`s.
std::vector<std::string_view> SplitWords(std::string_view text, char separator) {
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
  Table(std::string_view file, std::string_view text) : file_(file), lines_(text) {}

  // Reads the whole text; false with *why when it is damaged.  Columns of
  // `optional` may be missing from the header: their fields read empty.
  bool Read(const std::vector<std::string_view>& columns, std::string* why,
            const std::vector<std::string_view>& optional = {}) {
    std::string_view line;
    if (!lines_.Next(&line)) return Fail("the file is empty", why);
    lines_.AddToChecksum(line);
    const std::vector<std::string> header = table_file::SplitCsv(line);
    for (const std::string_view name : columns) {
      const auto found = std::find(header.begin(), header.end(), name);
      if (found == header.end()) return Fail("the header has no column '" + std::string(name) + "'", why);
      column_.push_back(static_cast<std::size_t>(found - header.begin()));
    }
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
      if (line.substr(0, closingStart.size()) == closingStart) {
        if (!CheckClosing(line.substr(closingStart.size()), why)) return false;
        closed = true;
        continue;
      }
      lines_.AddToChecksum(line);
      if (line.empty()) continue;
      if (line[0] == '#') {
        if (line.substr(0, kVersionStart.size()) == kVersionStart) version_ = std::string(line.substr(2));
        continue;
      }
      table_file::SplitCsvViews(line, &fields_, &scratch_);
      if (fields_.size() != header.size()) {
        return Fail("the row has " + std::to_string(fields_.size()) + " fields, the header " +
                        std::to_string(header.size()),
                    why);
      }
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
    table_file::SplitCsvViews(rows_[row], &fields_, &scratch_);
    picked_.clear();
    for (const std::size_t c : column_) picked_.push_back(c == kMissing ? std::string_view() : fields_[c]);
    return picked_;
  }
  const std::string& Version() const { return version_; }
  // "FILE: line N: why" for row `row`.
  std::string RowProblem(std::size_t row, const std::string& problem) const {
    return std::string(file_) + ": line " + std::to_string(rowLines_[row]) + ": " + problem;
  }

 private:
  bool Fail(const std::string& problem, std::string* why) const {
    *why = std::string(file_) + ": line " + std::to_string(lines_.LineNumber()) + ": " + problem;
    return false;
  }
  // "N rows, CRC-32 XXXXXXXX" against what was read.
  bool CheckClosing(std::string_view rest, std::string* why) const {
    table_file::Closing closing;
    if (!table_file::ParseClosing(rest, &closing)) return Fail("the closing line is malformed", why);
    const std::string problem = table_file::ClosingProblem(closing, rows_.size(), lines_.Checksum());
    return problem.empty() || Fail(problem, why);
  }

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
  std::string message(1, '\'');
  return message.append(text).append("' ").append(what);
}

// Field parsers: "" on success, else what is wrong.
std::string ParseInt(std::string_view text, int* value) {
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
  if (text.empty() || !table_file::ReadDouble(text, value) || !std::isfinite(*value)) {
    return Quoted(text, "is not a number");
  }
  return "";
}

// A number, or 0 for an empty field.
std::string ParseOptional(std::string_view text, double* value) {
  *value = 0.0;
  return text.empty() ? "" : ParseDouble(text, value);
}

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
  return *inverse ? word.substr(0, word.size() - kInverseMark.size()) : word;
}

// Longitude interval [west, west + width] with width in [0, 360].
double Width(const Extent& e) {
  double width = e.east - e.west;
  if (width < 0.0) width += kFullTurnDeg;
  return width;
}

double NormalLongitude(double lon) {
  while (lon > kMaxLonDeg) lon -= kFullTurnDeg;
  while (lon < -kMaxLonDeg) lon += kFullTurnDeg;
  return lon;
}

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
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0 && in) {
    text->resize(static_cast<std::size_t>(size));
    in.read(text->data(), size);
    text->resize(static_cast<std::size_t>(in.gcount()));
  }
  char block[4096];
  while (in && (in.read(block, sizeof block), in.gcount() > 0)) {
    text->append(block, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    *why = platform::FileName(path) + ": cannot be read";
    return false;
  }
  return true;
}

}  // namespace

bool IntersectExtents(const Extent& a, const Extent& b, Extent* out) {
  const double south = std::max(a.south, b.south);
  const double north = std::min(a.north, b.north);
  if (south > north) return false;
  const double widthA = Width(a);
  const double widthB = Width(b);
  double west = 0.0;
  double east = 0.0;
  if (widthA >= kFullTurnDeg || widthB >= kFullTurnDeg) {
    const Extent& narrow = widthA >= kFullTurnDeg ? b : a;
    west = narrow.west;
    east = narrow.east;
  } else {
    // b's interval shifted by whole turns against a's; the widest overlap.
    double bestWidth = -1.0;
    for (const double shift : {-kFullTurnDeg, 0.0, kFullTurnDeg}) {
      const double lo = std::max(a.west, b.west + shift);
      const double hi = std::min(a.west + widthA, b.west + widthB + shift);
      if (hi >= lo && hi - lo > bestWidth) {
        bestWidth = hi - lo;
        west = lo;
        east = hi;
      }
    }
    if (bestWidth < 0.0) return false;
    west = NormalLongitude(west);
    east = NormalLongitude(east);
  }
  *out = Extent{south, west, north, east};
  return true;
}

std::unique_ptr<const Registry> Registry::Load(const std::string& dataDir, std::string* why) {
  const std::filesystem::path dir = platform::FileSystemPath(dataDir);
  std::string geodetic;
  std::string operations;
  if (!ReadFile(dir / kGeodeticFile, &geodetic, why) || !ReadFile(dir / kOperationsFile, &operations, why)) {
    return nullptr;
  }
  std::unique_ptr<const Registry> registry = Parse(geodetic, operations, why);
  // The refusals only make messages better: without the file, or with a
  // damaged one, CRS codes that do not open are refused as unknown.
  std::string refusals;
  std::string ignored;
  std::error_code ec;
  if (registry != nullptr && std::filesystem::is_regular_file(dir / kRefusalsFile, ec) &&
      ReadFile(dir / kRefusalsFile, &refusals, &ignored)) {
    // Parse made the object (not const itself) and hands it out only here.
    const_cast<Registry*>(registry.get())->ParseRefusals(refusals, &ignored);
  }
  return registry;
}

bool Registry::ParseRefusals(std::string_view text, std::string* why) {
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
    const std::size_t dash = f[0].find('-');
    std::string problem = ParseInt(f[0].substr(0, dash), &run.first);
    run.last = run.first;
    if (problem.empty() && dash != std::string_view::npos) problem = ParseInt(f[0].substr(dash + 1), &run.last);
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
  if (!crsTable.Read({"code", "name", "datum_code", "datum_name", "a", "f", "pm", "unit", "axes",
                      "south", "west", "north", "east"},
                     why, {"ensemble", "ensemble_accuracy", "ellipsoid_code", "ellipsoid_name", "rf", "pm_name", "b"})) {
    return nullptr;
  }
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
    if (problem.empty() && f[8] != "ne" && f[8] != "en") problem = "the axes " + Quoted(f[8], "are not ne or en");
    crs.lonFirst = f[8] == "en";
    const std::string_view area[4] = {f[9], f[10], f[11], f[12]};
    if (problem.empty()) problem = ParseArea(area, &crs.area);
    if (problem.empty() && !f[13].empty()) problem = ParseInt(f[13], &crs.ensemble);
    if (problem.empty() && crs.ensemble != 0) problem = ParseDouble(f[14], &crs.ensembleAccuracy);
    if (problem.empty() && !f[15].empty()) problem = ParseInt(f[15], &crs.ellipsoidCode);
    crs.ellipsoidName = f[16];
    if (problem.empty() && !f[17].empty()) problem = ParseDouble(f[17], &crs.inverseFlattening);
    crs.primeMeridianName = f[18];
    if (problem.empty() && !f[19].empty()) problem = ParseDouble(f[19], &crs.semiMinorAxis);
    if (problem.empty() && (crs.name.empty() || crs.datumName.empty())) problem = "a name is empty";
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

  Table opTable(kOperationsFile, operationsText);
  if (!opTable.Read({"code", "name", "kind", "method", "source", "target", "accuracy", "south", "west",
                     "north", "east", "area", "tx", "ty", "tz", "rx", "ry", "rz", "ds", "px", "py", "pz",
                     "dlat", "dlon", "grids", "steps"},
                    why, {"dtx", "dty", "dtz", "drx", "dry", "drz", "dds", "epoch", "superseded_by"})) {
    return nullptr;
  }
  registry->operations_.reserve(opTable.RowCount());
  for (std::size_t r = 0; r < opTable.RowCount(); ++r) {
    const std::vector<std::string_view>& f = opTable.Row(r);
    OperationRecord op{};
    op.name = f[1];
    op.areaName = f[11];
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
    if (problem.empty() && op.kind != OperationKind::kConcatenated) problem = ParseInt(f[3], &op.method);
    if (problem.empty() && op.kind == OperationKind::kConcatenated && !f[3].empty()) {
      problem = "a concatenated operation has no method";
    }
    if (problem.empty()) problem = ParseInt(f[4], &op.sourceCrs);
    if (problem.empty()) problem = ParseInt(f[5], &op.targetCrs);
    op.accuracy = std::numeric_limits<double>::quiet_NaN();
    if (problem.empty() && !f[6].empty()) problem = ParseDouble(f[6], &op.accuracy);
    if (problem.empty() && op.accuracy < 0.0) problem = "the accuracy is negative";
    const std::string_view area[4] = {f[7], f[8], f[9], f[10]};
    if (problem.empty()) problem = ParseArea(area, &op.area);
    double* const numbers[] = {&op.helmert.tx, &op.helmert.ty, &op.helmert.tz, &op.helmert.rx,
                               &op.helmert.ry, &op.helmert.rz, &op.helmert.ds, &op.helmert.px,
                               &op.helmert.py, &op.helmert.pz, &op.dLatSec, &op.dLonSec};
    for (std::size_t k = 0; k < std::size(numbers) && problem.empty(); ++k) {
      problem = ParseOptional(f[12 + k], numbers[k]);
    }
    op.helmert.method = op.method;
    double* const rates[] = {&op.rates.tx, &op.rates.ty, &op.rates.tz, &op.rates.rx,
                             &op.rates.ry, &op.rates.rz, &op.rates.ds, &op.rates.referenceEpoch};
    for (std::size_t k = 0; k < std::size(rates) && problem.empty(); ++k) {
      problem = ParseOptional(f[26 + k], rates[k]);
    }
    if (problem.empty() && op.kind == OperationKind::kHelmert && IsTimeDependentMethod(op.method) &&
        !(op.rates.referenceEpoch > 0.0)) {
      problem = "a time-dependent transformation has no reference epoch";
    }
    if (problem.empty() && op.name.empty()) problem = "the name is empty";
    if (problem.empty() && op.kind == OperationKind::kHelmert && !IsHelmertMethod(op.method)) {
      problem = "method " + std::string(f[3]) + " is not a Helmert method";
    }
    if (problem.empty() && op.kind == OperationKind::kGrid) {
      for (const std::string_view word : SplitWords(f[24], kGridSeparator)) {
        bool inverse = false;
        const std::string_view name = WithoutInverse(word, &inverse);
        op.grids.push_back(GridName{std::string(name), inverse});
      }
      if (op.grids.empty()) problem = "a grid operation names no grid";
    }
    if (problem.empty() && op.kind == OperationKind::kConcatenated) {
      for (const std::string_view word : SplitWords(f[25], ' ')) {
        bool inverse = false;
        const std::string code(WithoutInverse(word, &inverse));
        int step = 0;
        if (problem.empty()) problem = ParseInt(code, &step);
        op.steps.emplace_back(step, inverse);
      }
      if (problem.empty() && op.steps.empty()) problem = "a concatenated operation has no steps";
    }
    for (const std::string_view word : SplitWords(f[34], ' ')) {  // superseded_by
      int replacement = 0;
      if (problem.empty()) problem = ParseInt(word, &replacement);
      if (!problem.empty()) problem = "superseded_by: " + problem;
      op.supersededBy.push_back(replacement);
    }
    if (!problem.empty()) {
      *why = opTable.RowProblem(r, problem);
      return nullptr;
    }
    registry->operations_.push_back(std::move(op));
  }
  if (!registry->Index(why)) return nullptr;
  return registry;
}

// Indexes the CRSs and records and checks what refers across rows: the CRSs
// of each record, the steps of each concatenated one (present, not
// concatenated themselves, chained from its source to its target).
bool Registry::Index(std::string* why) {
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
    auto [named, fresh] = datumNames_.emplace(DatumNameKey(crs.datumName), crs.datumCode);
    if (!fresh && named->second != crs.datumCode) named->second = 0;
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
    const int ensembleCrs = crs.ensemble != 0 ? CrsOfDatum(crs.ensemble) : 0;
    const int memberCrs = CrsOfDatum(crs.datumCode);
    if (ensembleCrs == 0 || memberCrs != crs.code) continue;
    OperationRecord link{};
    link.kind = OperationKind::kNull;
    link.sourceCrs = ensembleCrs;
    link.targetCrs = memberCrs;
    link.name = Crs(ensembleCrs)->name + " to " + crs.name + " (ensemble member)";
    link.accuracy = crs.ensembleAccuracy;
    link.area = crs.area;
    link.areaName = crs.name;
    ensembleLinks_.push_back(std::move(link));
  }
  for (std::size_t i = 0; i < ensembleLinks_.size(); ++i) {
    const OperationRecord& link = ensembleLinks_[i];
    links_[Crs(link.sourceCrs)->datumCode].emplace_back(operations_.size() + i, false);
    links_[Crs(link.targetCrs)->datumCode].emplace_back(operations_.size() + i, true);
  }
  for (std::size_t i = 0; i < operations_.size(); ++i) {
    const OperationRecord& op = operations_[i];
    const auto where = [&op] { return std::string(kOperationsFile) + ": EPSG:" + std::to_string(op.code) + ": "; };
    if (Crs(op.sourceCrs) == nullptr || Crs(op.targetCrs) == nullptr) {
      *why = where() + "its source or target is no CRS of " + kGeodeticFile;
      return false;
    }
    if (op.kind == OperationKind::kConcatenated) {
      int at = op.sourceCrs;
      for (const auto& [code, reversed] : op.steps) {
        const OperationRecord* step = Operation(code);
        if (step == nullptr || step->kind == OperationKind::kConcatenated) {
          *why = where() + "its step EPSG:" + std::to_string(code) + " is no single operation of the file";
          return false;
        }
        if ((reversed ? step->targetCrs : step->sourceCrs) != at) {
          *why = where() + "its step EPSG:" + std::to_string(code) + " does not start where the one before ends";
          return false;
        }
        at = reversed ? step->sourceCrs : step->targetCrs;
      }
      if (at != op.targetCrs) {
        *why = where() + "its steps do not end at its target";
        return false;
      }
    }
    for (const int code : op.supersededBy) {
      const OperationRecord* replacement = Operation(code);
      if (replacement == nullptr || replacement->sourceCrs != op.sourceCrs ||
          replacement->targetCrs != op.targetCrs || code == op.code) {
        *why = where() + "its replacement EPSG:" + std::to_string(code) +
               " is no other operation of the file between the same CRSs";
        return false;
      }
    }
    const int sourceDatum = Crs(op.sourceCrs)->datumCode;
    const int targetDatum = Crs(op.targetCrs)->datumCode;
    links_[sourceDatum].emplace_back(i, false);
    if (targetDatum != sourceDatum) links_[targetDatum].emplace_back(i, true);
  }
  return true;
}

const GeographicCrs* Registry::Crs(int code) const {
  const auto found = crsIndex_.find(code);
  return found == crsIndex_.end() ? nullptr : &crss_[found->second];
}

int Registry::CrsOfDatum(int datumCode) const {
  const auto found = datumCrs_.find(datumCode);
  return found == datumCrs_.end() ? 0 : found->second;
}

const OperationRecord* Registry::Operation(int code) const {
  const auto found = operationIndex_.find(code);
  return found == operationIndex_.end() ? nullptr : &operations_[found->second];
}

int Registry::DatumOfName(std::string_view name) const {
  const std::string key = DatumNameKey(name);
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
  for (const auto& [text, code] : kShortNames) {
    if (key == text) return code;
  }
  return 0;
}

int Registry::CrsOfName(std::string_view name) const {
  const NumberedName numbered = ParseCrsName(name);
  if (numbered.form != NameForm::kEpsg || !numbered.valid) return 0;
  return Crs(numbered.code) != nullptr ? numbered.code : 0;
}

void Registry::Expand(const OperationRecord& record, bool reversed,
                      std::vector<std::pair<const OperationRecord*, bool>>* steps) const {
  if (record.kind != OperationKind::kConcatenated) {
    steps->emplace_back(&record, reversed);
    return;
  }
  // Run backwards, each step is reversed and their order too.
  const std::size_t first = steps->size();
  for (const auto& [code, stepReversed] : record.steps) {
    steps->emplace_back(Operation(code), stepReversed != reversed);
  }
  if (reversed) std::reverse(steps->begin() + static_cast<std::ptrdiff_t>(first), steps->end());
}

Registry::Path Registry::Direct(const OperationRecord& record, bool reversed) const {
  Path path{};
  Expand(record, reversed, &path.steps);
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
  for (const bool sameCrss : {true, false}) {
    for (const auto& [index, reversed] : links->second) {
      const OperationRecord& record = RecordAt(index);
      const int start = reversed ? record.targetCrs : record.sourceCrs;
      const int end = reversed ? record.sourceCrs : record.targetCrs;
      const bool match = sameCrss ? start == fromCrs && end == toCrs
                                  : Crs(end)->datumCode == to->datumCode;
      if (match) paths.push_back(Direct(record, reversed));
    }
    if (!paths.empty()) return paths;
  }
  return IndirectPaths(fromCrs, toCrs);
}

std::vector<Registry::Path> Registry::IndirectPaths(int fromCrs, int toCrs) const {
  std::vector<Path> paths;
  const GeographicCrs* from = Crs(fromCrs);
  const GeographicCrs* to = Crs(toCrs);
  if (from == nullptr || to == nullptr) return paths;
  const auto first = links_.find(from->datumCode);
  if (first == links_.end()) return paths;
  for (const auto& [index1, reversed1] : first->second) {
    const OperationRecord& record1 = RecordAt(index1);
    const int middle = Crs(reversed1 ? record1.sourceCrs : record1.targetCrs)->datumCode;
    if (middle == from->datumCode || middle == to->datumCode) continue;
    const auto second = links_.find(middle);
    if (second == links_.end()) continue;
    for (const auto& [index2, reversed2] : second->second) {
      const OperationRecord& record2 = RecordAt(index2);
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

}  // namespace zonvert::datum

// NADCON datum shift between NAD 27 and NAD 83.
//
// Method: the latitude and longitude shifts (arc-seconds) are interpolated
// bilinearly in the NADCON grids of the US National Geodetic Survey
// (Dewhurst, W.T., 1990, "NADCON: The Application of Minimum-Curvature-
// Derived Surfaces in the Transformation of Positional Data from the North
// American Datum of 1927 to the North American Datum of 1983", NOAA
// Technical Memorandum NOS NGS-50).  The inverse is a fixed-point iteration
// of the forward step.
//
// Grid files, one pair per area (".las" latitude shifts, ".los" longitude
// shifts, positive west): records of R = 4 * (columnCount + 1) bytes,
// little-endian.  Record 0 starts with a 96-byte header; record r holds
// grid row r (1-based) as 4 unused bytes and columnCount float32 values, so
// the value of column c lies at byte offset r * R + 4 * c.
//
// Where this unit departs from the bare method:
//  - Grid values are held in memory as nodes (NadconNodes): both files'
//    values interleaved per node, without the header record and the
//    unused first column; no system call per value.  The values and the
//    arithmetic are those of a seek and a read per grid row (the
//    seek-and-read reference of the tests and benchmarks).
//  - Status 2 when the chosen area's grids cannot be had or a value lies
//    beyond the end of a grid; status 3 when the inverse does not converge
//    in ten passes.  The inverse then returns its input unchanged.
//  - A file shorter than its header or than the rows its header declares,
//    a column or row count below 1, a header number (or derived bound)
//    that is not finite, and a value that is not a finite shift within
//    kNadconMaxShiftSeconds make the file damaged: its area stays
//    unregistered.  Of a file only the bytes its header implies are read.
//  - The row count is kept in the area entry so that a point which passes
//    the bounds test only through the single-precision rounding of xMax or
//    yMax is clamped to the last cell of the grid.
//  - The inverse stops at the first pass whose forward step fails: later
//    passes would repeat the same step on the same estimate.  A residual
//    that is not a number counts as not converged.
#include "nadcon/nadcon.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "platform/platform.h"
#include "projections/units.h"

namespace zonvert {

namespace {

constexpr std::uint64_t kValueBytes = 4;  // one float32 shift

// Header field offsets, bytes from the start of the file.
constexpr int kIdentOffset = 0;
constexpr int kProgramOffset = 56;
constexpr int kColumnCountOffset = 64;
constexpr int kRowCountOffset = 68;
constexpr int kZCountOffset = 72;
constexpr int kXMinOffset = 76;
constexpr int kXSpacingOffset = 80;
constexpr int kYMinOffset = 84;
constexpr int kYSpacingOffset = 88;
constexpr int kAngleOffset = 92;

std::uint32_t LoadLittleEndian32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

float LoadFloat32(const unsigned char* bytes) {
  return std::bit_cast<float>(LoadLittleEndian32(bytes));
}

int32_t LoadInt32(const unsigned char* bytes) {
  return static_cast<int32_t>(LoadLittleEndian32(bytes));
}

// Record length of a grid with `columnCount` columns (at least 1), bytes.
std::uint64_t RecordLength(int32_t columnCount) {
  return kValueBytes * (static_cast<std::uint64_t>(columnCount) + 1);
}

// Bounds of a grid as the area entry holds them: (count - 1) * spacing +
// min with the spacing as stored (sign included), in single precision.
float GridMax(int32_t count, float spacing, float minimum) {
  return static_cast<float>(count - 1) * spacing + minimum;
}

enum class FileOutcome { kRead, kMissing, kUnreadable, kDamaged };

void SetText(std::string* text, std::string value) {
  if (text != nullptr) *text = std::move(value);
}

// The text of a damaged file's bad value: "the value at row 3, column 7 is
// nan arc-seconds, not a datum shift".
std::string BadValueText(const NadconBadValue& bad) {
  char number[32];
  char* const end = std::to_chars(number, number + sizeof number, bad.value).ptr;
  return "the value at row " + std::to_string(bad.row) + ", column " + std::to_string(bad.col) +
         " is " + std::string(number, end) + " arc-seconds, not a datum shift";
}

// Where a file's values go as they are read: every other float from
// `first` (the latitude or the longitude shifts of NadconNodes), or
// nowhere when `first` is nullptr.  Given the file's sound header; may
// throw std::bad_alloc.
using ValueSink = std::function<float*(const NadconGridHeader&)>;

// Checks the values of an open grid file record by record (one record's
// buffer, whatever the file's size), writing each to `into` (stride 2, row
// by row from the first) when it is not nullptr.  False with *bad at the
// first value that is no shift, or with bad->row 0 when a record cannot be
// read.
bool StreamValues(std::FILE* file, const NadconGridHeader& header, float* into,
                  NadconBadValue* bad) {
  const std::uint64_t recordLength = RecordLength(header.columnCount);
  std::vector<unsigned char> record(static_cast<std::size_t>(recordLength));
  *bad = {};
  if (std::fseek(file, static_cast<long>(recordLength), SEEK_SET) != 0) return false;
  for (int32_t row = 1; row <= header.rowCount; ++row) {
    if (std::fread(record.data(), 1, record.size(), file) != record.size()) {
      *bad = {};
      return false;
    }
    for (int32_t col = 1; col <= header.columnCount; ++col) {
      const float value = LoadFloat32(record.data() + kValueBytes * static_cast<std::uint64_t>(col));
      if (!NadconValueIsSane(value)) {
        *bad = {row, col, value};
        return false;
      }
      if (into != nullptr) {
        *into = value;
        into += 2;
      }
    }
  }
  return true;
}

// Opens one grid file (binary), reads its header, checks it against the
// file's length, then reads the rows its header declares (no more bytes)
// record by record and checks every value; the values go where
// `sink(header)` says (nowhere for an empty sink or a nullptr).  *why says
// what is wrong with a damaged file.  No file stays open.
FileOutcome ReadCheckedGrid(const std::string& path, NadconGridHeader* header, std::string* why,
                            const ValueSink& sink) {
  if (platform::IsPipeOrDevice(path)) {  // never a grid
    *why = "not a regular file";
    return FileOutcome::kDamaged;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // A file that is there but cannot be opened is not "not found".
    if (errno == ENOENT || errno == ENOTDIR) return FileOutcome::kMissing;
    *why = std::string("cannot be read: ") + std::strerror(errno);
    return FileOutcome::kUnreadable;
  }
  unsigned char head[kNadconHeaderBytes];
  const bool complete = std::fread(head, 1, sizeof head, file) == sizeof head;
  long fileLength = -1;
  if (complete && std::fseek(file, 0, SEEK_END) == 0) fileLength = std::ftell(file);
  if (!complete || fileLength < 0) {
    // A folder opens but gives a read error; a short file gives its end.
    *why = complete || std::ferror(file) != 0 ? "cannot be read" : "shorter than its header";
    std::fclose(file);
    return FileOutcome::kDamaged;
  }
  *header = NadconDecodeHeader(head);
  if (!NadconHeaderIsSound(*header, static_cast<std::uint64_t>(fileLength))) {
    std::fclose(file);
    *why = "its header is invalid or declares more rows than the file holds";
    return FileOutcome::kDamaged;
  }
  NadconBadValue bad{};
  bool sane = false;
  try {
    sane = StreamValues(file, *header, sink ? sink(*header) : nullptr, &bad);
  } catch (const std::bad_alloc&) {  // nodes or a record longer than memory holds
    std::fclose(file);
    *why = "too large to hold in memory";
    return FileOutcome::kDamaged;
  }
  std::fclose(file);
  if (sane) return FileOutcome::kRead;
  *why = bad.row == 0 ? "cannot be read" : BadValueText(bad);
  return FileOutcome::kDamaged;
}

// The text of an area's file that cannot serve, as NadconReadPair gives it.
std::string FileProblem(FileOutcome outcome, const std::string& path, const std::string& why) {
  switch (outcome) {
    case FileOutcome::kMissing: return path + " not found";
    case FileOutcome::kUnreadable: return path + " " + why;
    case FileOutcome::kDamaged: break;
    case FileOutcome::kRead: return std::string();
  }
  return path + " is damaged: " + why;
}

// The key of a .las file in NadconPairCache: its canonical path, so that
// one file named two ways (a trailing separator, a link) is read once.
std::string CacheKey(const std::string& lasPath) {
  std::error_code error;
  const std::filesystem::path canonical =
      std::filesystem::weakly_canonical(platform::FileSystemPath(lasPath), error);
  return error ? lasPath : platform::FileName(canonical);
}

}  // namespace

NadconAreaTable NadconUnregisteredTable() {
  return {{
      {"conus", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0},
      {"hawaii", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0},
      {"prvi", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0},
      {"stlrnc", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0},
      {"stgeorge", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0},
      {"stpaul", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0},
      {"alaska", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0},
  }};
}

NadconGridHeader NadconDecodeHeader(const unsigned char* bytes) {
  NadconGridHeader header{};
  std::memcpy(header.ident, bytes + kIdentOffset, sizeof header.ident);
  std::memcpy(header.program, bytes + kProgramOffset, sizeof header.program);
  header.columnCount = LoadInt32(bytes + kColumnCountOffset);
  header.rowCount = LoadInt32(bytes + kRowCountOffset);
  header.zCount = LoadInt32(bytes + kZCountOffset);
  header.xMin = LoadFloat32(bytes + kXMinOffset);
  header.xSpacing = LoadFloat32(bytes + kXSpacingOffset);
  header.yMin = LoadFloat32(bytes + kYMinOffset);
  header.ySpacing = LoadFloat32(bytes + kYSpacingOffset);
  header.angle = LoadFloat32(bytes + kAngleOffset);
  return header;
}

bool NadconHeaderIsSound(const NadconGridHeader& header, std::uint64_t fileLength) {
  if (header.columnCount < 1 || header.rowCount < 1) return false;
  if (!std::isfinite(header.xMin) || !std::isfinite(header.xSpacing) ||
      !std::isfinite(header.yMin) || !std::isfinite(header.ySpacing) ||
      !std::isfinite(header.angle)) {
    return false;
  }
  if (!std::isfinite(GridMax(header.columnCount, header.xSpacing, header.xMin)) ||
      !std::isfinite(GridMax(header.rowCount, header.ySpacing, header.yMin))) {
    return false;
  }
  if (fileLength < static_cast<std::uint64_t>(kNadconHeaderBytes)) return false;
  const std::uint64_t records = fileLength / RecordLength(header.columnCount);
  return records >= static_cast<std::uint64_t>(header.rowCount) + 1;
}

std::uint64_t NadconGridBytes(const NadconGridHeader& header) {
  if (header.columnCount < 1 || header.rowCount < 1) return 0;
  const std::uint64_t records = static_cast<std::uint64_t>(header.rowCount) + 1;
  const std::uint64_t recordLength = RecordLength(header.columnCount);
  if (records > UINT64_MAX / recordLength) return UINT64_MAX;  // no file holds it
  return records * recordLength;
}

bool NadconValueIsSane(float seconds) { return std::fabs(seconds) <= kNadconMaxShiftSeconds; }

bool NadconHeadersAgree(const NadconGridHeader& las, const NadconGridHeader& los) {
  return las.columnCount == los.columnCount && las.rowCount == los.rowCount &&
         las.zCount == los.zCount && las.xMin == los.xMin && las.xSpacing == los.xSpacing &&
         las.yMin == los.yMin && las.ySpacing == los.ySpacing && las.angle == los.angle;
}

NadconArea NadconAreaFromHeader(const char* name, const NadconGridHeader& las) {
  NadconArea entry{};
  entry.name = name;
  entry.xMin = las.xMin;
  entry.yMin = las.yMin;
  entry.xMax = GridMax(las.columnCount, las.xSpacing, las.xMin);
  entry.yMax = GridMax(las.rowCount, las.ySpacing, las.yMin);
  entry.xSpacing = std::fabs(las.xSpacing);
  entry.ySpacing = std::fabs(las.ySpacing);
  entry.columnCount = las.columnCount;
  entry.rowCount = las.rowCount;
  return entry;
}

std::string NadconGridPath(const std::string& templateDir, int area, const char* extension) {
  return templateDir + NadconUnregisteredTable()[area].name + extension;
}

NadconHeaderOutcome NadconReadAreaHeader(const std::string& templateDir, int area) {
  const NadconArea unregistered = NadconUnregisteredTable()[area];
  NadconHeaderOutcome outcome{NadconHeaderResult::kRead, std::string(), unregistered, std::string()};

  // The values are checked as they are read; nothing is kept.
  std::string why;
  NadconGridHeader las{};
  std::string lasPath = NadconGridPath(templateDir, area, kNadconLatitudeExtension);
  switch (ReadCheckedGrid(lasPath, &las, &why, ValueSink())) {
    case FileOutcome::kMissing:
    case FileOutcome::kUnreadable:  // the exports say "not found" for any file they cannot open
      return {NadconHeaderResult::kLasMissing, std::move(lasPath), unregistered, std::string()};
    case FileOutcome::kDamaged:
      return {NadconHeaderResult::kDamaged, std::move(lasPath), unregistered, std::move(why)};
    case FileOutcome::kRead:
      break;
  }
  NadconGridHeader los{};
  std::string losPath = NadconGridPath(templateDir, area, kNadconLongitudeExtension);
  switch (ReadCheckedGrid(losPath, &los, &why, ValueSink())) {
    case FileOutcome::kMissing:
    case FileOutcome::kUnreadable:  // the exports say "not found" for any file they cannot open
      return {NadconHeaderResult::kLosMissing, std::move(losPath), unregistered, std::string()};
    case FileOutcome::kDamaged:
      return {NadconHeaderResult::kDamaged, std::move(losPath), unregistered, std::move(why)};
    case FileOutcome::kRead:
      break;
  }

  if (!NadconHeadersAgree(las, los)) {
    return {NadconHeaderResult::kMismatch, std::string(), unregistered, std::string()};
  }
  outcome.entry = NadconAreaFromHeader(unregistered.name, las);
  return outcome;
}

NadconHeaderOutcomes NadconReadHeaders(const std::string& templateDir) {
  NadconHeaderOutcomes outcomes{};
  for (int area = 0; area < kNadconAreaCount; ++area) {
    outcomes[area] = NadconReadAreaHeader(templateDir, area);
  }
  return outcomes;
}

bool NadconLocate(const NadconAreaTable& table, double lon, double lat, NadconCell* cell) {
  for (int area = 0; area < kNadconAreaCount; ++area) {
    const NadconArea& entry = table[area];
    // Strict on all four sides, double coordinate against float bound; a
    // NaN coordinate fails every test.
    if (!(entry.xMin < lon && lon < entry.xMax && entry.yMin < lat && lat < entry.yMax)) continue;

    // 1-based grid coordinates.  lon > xMin and a positive spacing make
    // colF >= 1 (likewise rowF).
    const double colF = (lon - entry.xMin) / entry.xSpacing + 1.0;
    const double rowF = (lat - entry.yMin) / entry.ySpacing + 1.0;
    cell->area = area;
    cell->columnCount = entry.columnCount;
    cell->colF = colF;
    cell->rowF = rowF;
    // A point above the exact eastern or northern edge but below its
    // single-precision rounding would reach column columnCount or row
    // rowCount: it is clamped to the last cell.
    cell->col = colF < entry.columnCount ? static_cast<int>(colF) : entry.columnCount - 1;
    cell->row = rowF < entry.rowCount ? static_cast<int>(rowF) : entry.rowCount - 1;
    return true;
  }
  return false;
}

void NadconDecodeNodes(const unsigned char* las, std::size_t lasSize, const unsigned char* los,
                       std::size_t losSize, int32_t columnCount, int32_t rowCount,
                       NadconNodes* nodes) {
  nodes->columnCount = columnCount < 1 || rowCount < 1 ? 0 : columnCount;
  nodes->rowCount = columnCount < 1 || rowCount < 1 ? 0 : rowCount;
  const std::size_t cols = static_cast<std::size_t>(nodes->columnCount);
  const std::size_t rows = static_cast<std::size_t>(nodes->rowCount);
  nodes->values.assign(2 * cols * rows, 0.0f);
  if (cols == 0) return;
  const std::uint64_t recordLength = RecordLength(nodes->columnCount);
  auto valueAt = [](const unsigned char* data, std::size_t size, std::uint64_t offset) {
    return data != nullptr && offset + kValueBytes <= size
               ? LoadFloat32(data + offset)
               : std::numeric_limits<float>::quiet_NaN();
  };
  float* out = nodes->values.data();
  for (std::size_t row = 1; row <= rows; ++row) {
    for (std::size_t col = 1; col <= cols; ++col) {
      const std::uint64_t offset = row * recordLength + kValueBytes * col;
      *out++ = valueAt(las, lasSize, offset);
      *out++ = valueAt(los, losSize, offset);
    }
  }
}

bool NadconInterpolateCell(const NadconNodes& nodes, const NadconCell& cell, double* latShift,
                           double* lonShift) {
  if (cell.columnCount != nodes.columnCount || cell.col < 1 || cell.col >= nodes.columnCount ||
      cell.row < 1 || cell.row >= nodes.rowCount) {
    return false;
  }
  const std::size_t cols = static_cast<std::size_t>(nodes.columnCount);
  const float* lower = nodes.values.data() +
                       2 * ((static_cast<std::size_t>(cell.row) - 1) * cols +
                            (static_cast<std::size_t>(cell.col) - 1));
  const float* upper = lower + 2 * cols;
  const double X = cell.colF - cell.col;
  const double Y = cell.rowF - cell.row;
  // Node values: [0] the latitude shift, [1] the longitude shift; the
  // neighbour east is 2 floats on, the one north a row of 2 * cols.
  for (int axis = 0; axis < 2; ++axis) {
    const float z1 = lower[axis];
    const float z2 = lower[axis + 2];
    const float z3 = upper[axis];
    const float z4 = upper[axis + 2];
    if (!NadconValueIsSane(z1) || !NadconValueIsSane(z2) || !NadconValueIsSane(z3) ||
        !NadconValueIsSane(z4)) {
      return false;
    }
    *(axis == 0 ? latShift : lonShift) = NadconBilinear(z1, z2, z3, z4, X, Y);
  }
  return true;
}

NadconStep NadconForwardInCell(const NadconCell& cell, const NadconNodes& nodes, double lon,
                               double lat) {
  double latShift = 0.0;
  double lonShift = 0.0;
  if (!NadconInterpolateCell(nodes, cell, &latShift, &lonShift)) {
    return {kNadconNoGrid, lon, lat, 0.0, 0.0};
  }
  // The latitude shift is added, the longitude shift (positive west)
  // subtracted.
  return {kNadconShifted, lon - lonShift * units::kArcSecondsToDegrees,
          lat + latShift * units::kArcSecondsToDegrees, latShift, lonShift};
}

bool NadconInverseStep(int pass, double lon, double lat, const NadconStep& image, double* eLon,
                       double* eLat) {
  using units::kArcSecondsToDegrees;
  const double dLon = std::fabs(lon - image.lon);
  const double dLat = std::fabs(lat - image.lat);
  const bool lonOpen = !(dLon <= kNadconTolerance);
  const bool latOpen = !(dLat <= kNadconTolerance);
  if (lonOpen) {
    *eLon = pass == 0 ? lon - image.lonShift * kArcSecondsToDegrees : *eLon - (image.lon - lon);
  }
  if (latOpen) {
    *eLat = pass == 0 ? lat - image.latShift * kArcSecondsToDegrees : *eLat - (image.lat - lat);
  }
  return !lonOpen && !latOpen;
}

std::shared_ptr<const NadconNodes> NadconReadPair(const std::string& lasPath, std::string* why) {
  const std::size_t extension = std::strlen(kNadconLatitudeExtension);
  const std::string base =
      lasPath.size() >= extension ? lasPath.substr(0, lasPath.size() - extension) : lasPath;
  const std::string losPath = base + kNadconLongitudeExtension;
  auto nodes = std::make_shared<NadconNodes>();
  std::string problem;
  // The .las file sizes the nodes and fills the even floats.
  const ValueSink lasSink = [&nodes](const NadconGridHeader& header) {
    nodes->header = header;
    nodes->columnCount = header.columnCount;
    nodes->rowCount = header.rowCount;
    nodes->values.assign(2 * static_cast<std::size_t>(header.columnCount) *
                             static_cast<std::size_t>(header.rowCount),
                         0.0f);
    return nodes->values.data();
  };
  // The .los file fills the odd floats when its header agrees; otherwise
  // its values are checked all the same (a damaged file is told as such
  // before the headers are compared).
  const ValueSink losSink = [&nodes](const NadconGridHeader& header) -> float* {
    return NadconHeadersAgree(nodes->header, header) ? nodes->values.data() + 1 : nullptr;
  };
  NadconGridHeader las{};
  NadconGridHeader los{};
  FileOutcome outcome = ReadCheckedGrid(lasPath, &las, &problem, lasSink);
  if (outcome != FileOutcome::kRead) {
    SetText(why, FileProblem(outcome, lasPath, problem));
    return nullptr;
  }
  outcome = ReadCheckedGrid(losPath, &los, &problem, losSink);
  if (outcome != FileOutcome::kRead) {
    SetText(why, FileProblem(outcome, losPath, problem));
    return nullptr;
  }
  if (!NadconHeadersAgree(las, los)) {
    SetText(why, "the headers of " + lasPath + " and " + losPath + " disagree");
    return nullptr;
  }
  return nodes;
}

std::shared_ptr<const NadconNodes> NadconPairCache::Read(const std::string& lasPath,
                                                         std::string* why) const {
  const std::string key = CacheKey(lasPath);
  std::lock_guard<std::mutex> lock(mutex_);
  const auto known = read_.find(key);
  if (known != read_.end()) return known->second;
  std::shared_ptr<const NadconNodes> nodes = NadconReadPair(lasPath, why);
  if (nodes != nullptr) read_.emplace(key, nodes);
  return nodes;
}

NadconGrids LoadNadconGrids(const std::string& templateDir, std::string* report,
                            const NadconPairCache* cache) {
  NadconGrids grids;
  for (int area = 0; area < kNadconAreaCount; ++area) {
    const char* name = grids.table[area].name;
    const std::string lasPath = NadconGridPath(templateDir, area, kNadconLatitudeExtension);
    std::string why;
    std::shared_ptr<const NadconNodes> nodes =
        cache != nullptr ? cache->Read(lasPath, &why) : NadconReadPair(lasPath, &why);
    if (nodes == nullptr) {
      // One line for an area left out; the area stays unregistered.
      if (report != nullptr) *report += std::string(name) + ": " + why + "\n";
      continue;
    }
    grids.table[area] = NadconAreaFromHeader(name, nodes->header);
    grids.nodes[area] = std::move(nodes);
  }
  return grids;
}

}  // namespace zonvert

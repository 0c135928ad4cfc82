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
//  - Grid values are read from bytes held in memory: no system call per
//    value.  The values and the arithmetic are those of a seek and a read
//    per grid row (the seek-and-read reference of the tests and
//    benchmarks).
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
#include <new>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "projections/units.h"

namespace zonvert {

namespace {

constexpr std::uint64_t kValueBytes = 4;  // one float32 shift
constexpr std::uint64_t kPairBytes = 8;   // two neighbouring shifts of one row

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

// Byte offset of the value at (row, col) when both rows of the cell, from
// column col to col + 1, lie inside a file of `fileSize` bytes.
bool CellOffset(std::uint64_t fileSize, int32_t columnCount, int row, int col,
                std::uint64_t* offset) {
  if (columnCount < 1 || row < 0 || col < 0 || col >= columnCount) return false;
  const std::uint64_t recordLength = RecordLength(columnCount);
  const std::uint64_t nextRow = static_cast<std::uint64_t>(row) + 1;
  if (nextRow > fileSize / recordLength) return false;
  const std::uint64_t upperOffset = nextRow * recordLength + kValueBytes * col;
  if (upperOffset + kPairBytes > fileSize) return false;
  *offset = upperOffset - recordLength;
  return true;
}

// Bounds of a grid as the area entry holds them: (count - 1) * spacing +
// min with the spacing as stored (sign included), in single precision.
float GridMax(int32_t count, float spacing, float minimum) {
  return static_cast<float>(count - 1) * spacing + minimum;
}

enum class FileOutcome { kRead, kMissing, kUnreadable, kDamaged };

// The text of a damaged file's bad value: "the value at row 3, column 7 is
// nan arc-seconds, not a datum shift".
std::string BadValueText(const NadconBadValue& bad) {
  char number[32];
  char* const end = std::to_chars(number, number + sizeof number, bad.value).ptr;
  return "the value at row " + std::to_string(bad.row) + ", column " + std::to_string(bad.col) +
         " is " + std::string(number, end) + " arc-seconds, not a datum shift";
}

// Checks the values of an open grid file record by record (one record's
// buffer, whatever the file's size: the exports check every header load
// and keep nothing).  False with *bad at the first value that is no shift,
// or with bad->row 0 when a record cannot be read.
bool StreamedValuesAreSane(std::FILE* file, const NadconGridHeader& header, NadconBadValue* bad) {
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
    }
  }
  return true;
}

// Opens one grid file (binary), reads its header, checks it against the
// file's length, then reads the bytes the header implies (no more) into
// *bytes and checks every value; with `bytes` NULL it checks the values
// record by record and keeps none.  *why says what is wrong with a damaged
// file.  No file stays open.
FileOutcome ReadCheckedGrid(const std::string& path, std::vector<unsigned char>* bytes,
                            NadconGridHeader* header, std::string* why) {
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
  if (bytes == nullptr) {
    NadconBadValue bad{};
    bool sane = false;
    try {
      sane = StreamedValuesAreSane(file, *header, &bad);
    } catch (const std::bad_alloc&) {  // a record longer than memory holds
      std::fclose(file);
      *why = "too large to hold in memory";
      return FileOutcome::kDamaged;
    }
    std::fclose(file);
    if (sane) return FileOutcome::kRead;
    *why = bad.row == 0 ? "cannot be read" : BadValueText(bad);
    return FileOutcome::kDamaged;
  }
  // The header's size is within the file's length, so it fits a long.
  const std::uint64_t size = NadconGridBytes(*header);
  bool read = false;
  try {
    bytes->assign(static_cast<std::size_t>(size), 0);
    read = std::fseek(file, 0, SEEK_SET) == 0 &&
           std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    bytes->clear();
    *why = "too large to hold in memory";
    return FileOutcome::kDamaged;
  }
  std::fclose(file);
  if (!read) {
    bytes->clear();
    *why = "cannot be read";
    return FileOutcome::kDamaged;
  }
  NadconBadValue bad{};
  if (!NadconValuesAreSane(bytes->data(), bytes->size(), *header, &bad)) {
    bytes->clear();
    *why = BadValueText(bad);
    return FileOutcome::kDamaged;
  }
  return FileOutcome::kRead;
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

bool NadconValuesAreSane(const unsigned char* data, std::size_t size,
                         const NadconGridHeader& header, NadconBadValue* bad) {
  if (NadconGridBytes(header) > size) return false;  // not the bytes of this header
  const std::uint64_t recordLength = RecordLength(header.columnCount);
  for (int32_t row = 1; row <= header.rowCount; ++row) {
    const unsigned char* record = data + static_cast<std::uint64_t>(row) * recordLength;
    for (int32_t col = 1; col <= header.columnCount; ++col) {
      const float value = LoadFloat32(record + kValueBytes * static_cast<std::uint64_t>(col));
      if (!NadconValueIsSane(value)) {
        *bad = {row, col, value};
        return false;
      }
    }
  }
  return true;
}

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
  switch (ReadCheckedGrid(lasPath, nullptr, &las, &why)) {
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
  switch (ReadCheckedGrid(losPath, nullptr, &los, &why)) {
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

bool NadconInterpolate(const unsigned char* data, std::size_t size, int32_t columnCount, int row,
                       int col, double rowF, double colF, double* shift) {
  std::uint64_t offset = 0;
  if (data == nullptr || !CellOffset(size, columnCount, row, col, &offset)) return false;
  const unsigned char* lower = data + offset;
  const unsigned char* upper = lower + RecordLength(columnCount);
  const float z1 = LoadFloat32(lower);
  const float z2 = LoadFloat32(lower + kValueBytes);
  const float z3 = LoadFloat32(upper);
  const float z4 = LoadFloat32(upper + kValueBytes);
  if (!NadconValueIsSane(z1) || !NadconValueIsSane(z2) || !NadconValueIsSane(z3) ||
      !NadconValueIsSane(z4)) {
    return false;
  }
  *shift = NadconBilinear(z1, z2, z3, z4, colF - col, rowF - row);
  return true;
}

NadconStep NadconForwardInCell(const NadconCell& cell, const NadconGridPair& pair, double lon,
                               double lat) {
  double latShift = 0.0;
  double lonShift = 0.0;
  if (!NadconInterpolate(pair.las.data, pair.las.size, cell.columnCount, cell.row, cell.col,
                         cell.rowF, cell.colF, &latShift) ||
      !NadconInterpolate(pair.los.data, pair.los.size, cell.columnCount, cell.row, cell.col,
                         cell.rowF, cell.colF, &lonShift)) {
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

NadconFileResult NadconReadGridFile(const std::string& path, std::vector<unsigned char>* bytes,
                                    NadconGridHeader* header, std::string* why) {
  switch (ReadCheckedGrid(path, bytes, header, why)) {
    case FileOutcome::kRead: return NadconFileResult::kRead;
    case FileOutcome::kMissing: return NadconFileResult::kMissing;
    case FileOutcome::kUnreadable: return NadconFileResult::kUnreadable;
    case FileOutcome::kDamaged: break;
  }
  return NadconFileResult::kDamaged;
}

NadconGrids LoadNadconGrids(const std::string& templateDir, std::string* report) {
  NadconGrids grids;
  for (int area = 0; area < kNadconAreaCount; ++area) {
    const char* name = grids.table[area].name;
    // One line for an area left out; the area stays unregistered.
    auto leaveOut = [report, name](const std::string& why) {
      if (report != nullptr) *report += std::string(name) + ": " + why + "\n";
    };
    auto readOne = [&leaveOut](const std::string& path, std::vector<unsigned char>* bytes,
                               NadconGridHeader* header) {
      std::string why;
      switch (ReadCheckedGrid(path, bytes, header, &why)) {
        case FileOutcome::kMissing:
          leaveOut(path + " not found");
          return false;
        case FileOutcome::kUnreadable:
          leaveOut(path + " " + why);
          return false;
        case FileOutcome::kDamaged:
          leaveOut(path + " is damaged: " + why);
          return false;
        case FileOutcome::kRead:
          break;
      }
      return true;
    };

    const std::string lasPath = NadconGridPath(templateDir, area, kNadconLatitudeExtension);
    const std::string losPath = NadconGridPath(templateDir, area, kNadconLongitudeExtension);
    std::vector<unsigned char> las;
    std::vector<unsigned char> los;
    NadconGridHeader lasHeader{};
    NadconGridHeader losHeader{};
    if (!readOne(lasPath, &las, &lasHeader) || !readOne(losPath, &los, &losHeader)) continue;
    if (!NadconHeadersAgree(lasHeader, losHeader)) {
      leaveOut("the headers of " + lasPath + " and " + losPath + " disagree");
      continue;
    }
    grids.table[area] = NadconAreaFromHeader(name, lasHeader);
    grids.las[area] = std::move(las);
    grids.los[area] = std::move(los);
  }
  return grids;
}

}  // namespace zonvert

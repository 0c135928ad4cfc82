// NADCON datum shift between NAD 27 and NAD 83: the seven grid areas, the
// grid files and their headers, bilinear interpolation, the forward shift
// and its iterative inverse, and an in-memory grid set for many threads.
//
// Everything here is a function of its arguments: no module-wide variable,
// no message shown, nothing printed.  Files are read where a function says
// so; what went wrong is returned as a value for the caller to report.  The
// exports Nadcon27To83, Nadcon83To27 and NadconClean (legacy/
// nadcon_exports.cpp) keep their module-wide state on top of this unit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zonvert {

inline constexpr int kNadconAreaCount = 7;

// Size of the grid-file header at the start of record 0, bytes.
inline constexpr int kNadconHeaderBytes = 96;

// Convergence tolerance of the inverse on each axis, degrees.
inline constexpr double kNadconTolerance = 1e-9;
// Passes of the inverse iteration.
inline constexpr int kNadconMaxPasses = 10;

// Status codes of a shift (the exports write them, see zonvert.h).
inline constexpr int32_t kNadconShifted = 0;        // the point was shifted
inline constexpr int32_t kNadconOutside = 1;        // the point lies in no registered area
inline constexpr int32_t kNadconNoGrid = 2;         // the area's pair cannot be had or read
inline constexpr int32_t kNadconNoConvergence = 3;  // the inverse did not converge

// Largest shift a grid value may hold, arc-seconds (10 arc-minutes,
// about 18 km of latitude).  The shifts of the shipped NADCON grids reach
// 20.3" (Hawaii, latitude) and 15.8" (Alaska, longitude); the shifts
// between the classical datums and the geocentric ones that grids of this
// kind carry are at most a few hundred metres (under 30"), so a real grid
// is never refused, while a NaN, an infinity, a value scaled by a wrong
// unit or garbage bytes (3e38) are.
inline constexpr float kNadconMaxShiftSeconds = 600.0f;

// A grid value that can be a shift: finite and within
// kNadconMaxShiftSeconds (NaN is not).
bool NadconValueIsSane(float seconds);

// File name extensions of an area's two grids.
inline constexpr char kNadconLatitudeExtension[] = ".las";   // latitude shifts
inline constexpr char kNadconLongitudeExtension[] = ".los";  // longitude shifts, positive west

// One grid area.  Unregistered areas keep every numeric field zero; the
// strict bounds test of the forward step can never pass on such an entry.
struct NadconArea {
  const char* name;     // base name of the two grid files
  float xSpacing;       // column spacing, degrees of longitude, absolute value
  float ySpacing;       // row spacing, degrees of latitude, absolute value
  float xMax;           // eastern bound, degrees (single precision)
  float yMax;           // northern bound, degrees (single precision)
  float xMin;           // western bound, degrees; longitude of column 1
  float yMin;           // southern bound, degrees; latitude of row 1
  int32_t columnCount;  // grid columns; fixes the record length
  int32_t rowCount;     // grid rows; bounds the last cell of a row clamp
};

// The area table, indexed by area index, in search order.
using NadconAreaTable = std::array<NadconArea, kNadconAreaCount>;

// The table with no area registered: the names conus, hawaii, prvi,
// stlrnc, stgeorge, stpaul, alaska in this order, every number zero.
NadconAreaTable NadconUnregisteredTable();

// The header of one grid file, fields in file order.
struct NadconGridHeader {
  char ident[56];
  char program[8];
  int32_t columnCount;
  int32_t rowCount;
  int32_t zCount;
  float xMin;
  float xSpacing;  // signed as stored
  float yMin;
  float ySpacing;  // signed as stored
  float angle;
};

// Decodes the 96 header bytes.
NadconGridHeader NadconDecodeHeader(const unsigned char* bytes);

// Bytes of a grid file as its header implies them: record 0 and one record
// per row, (rowCount + 1) * 4 * (columnCount + 1); 0 for counts below 1.
std::uint64_t NadconGridBytes(const NadconGridHeader& header);

// Where a grid's first value that is no shift lies (1-based row and
// column) and what it is.
struct NadconBadValue {
  int32_t row;
  int32_t col;
  float value;
};

// A header is sound when its counts are at least 1, its numbers and the
// bounds derived from them are finite, and a file of `fileLength` bytes
// holds the whole header and every row it declares.
bool NadconHeaderIsSound(const NadconGridHeader& header, std::uint64_t fileLength);

// The two headers agree in every compared field; floats compare as numbers
// (0 and -0 agree).  ident and program are not compared.
bool NadconHeadersAgree(const NadconGridHeader& las, const NadconGridHeader& los);

// The numeric fields of an area entry from its (agreeing) headers:
// bounds (count - 1) * spacing + min with the spacing as stored, in single
// precision, then the spacings as absolute values.  A negative spacing puts
// the maximum below the minimum, so the area never contains a point.
NadconArea NadconAreaFromHeader(const char* name, const NadconGridHeader& las);

// Full path of an area's grid file: the template directory (ending in its
// separator), the area's name and the extension.
std::string NadconGridPath(const std::string& templateDir, int area, const char* extension);

// How reading the headers of one area ended.
enum class NadconHeaderResult {
  kRead,        // both headers read, sound and agreeing
  kLasMissing,  // the .las file cannot be opened; the .los file was not tried
  kLosMissing,  // the .las file was read, the .los file cannot be opened
  kMismatch,    // both read, but the headers disagree in a compared field
  kDamaged,     // a file is short, unreadable, its header invalid or a value no shift
};

struct NadconHeaderOutcome {
  NadconHeaderResult result;
  std::string path;  // the file concerned: missing or damaged; empty otherwise
  NadconArea entry;  // the registered entry when result is kRead
  std::string why;   // what is wrong with a damaged file; empty otherwise
};

// Reads and compares the two headers of one area from the template
// directory (ending in its separator).  The .las file first; a missing or
// damaged .las stops there.  Each file's values are read and checked too
// (NadconValuesAreSane): a value that is no shift makes the file damaged.
// No file stays open and no bytes are kept.  A pipe, socket or device in a
// file's place is damaged and never opened.
NadconHeaderOutcome NadconReadAreaHeader(const std::string& templateDir, int area);

// The outcomes of all seven areas in search order; each area stands on its
// own outcome.
using NadconHeaderOutcomes = std::array<NadconHeaderOutcome, kNadconAreaCount>;
NadconHeaderOutcomes NadconReadHeaders(const std::string& templateDir);

// Where a point falls: its area and cell, with the 1-based fractional grid
// coordinates.  col lies in 1..columnCount-1 and row in 1..rowCount-1.
struct NadconCell {
  int area;
  int32_t columnCount;
  int row;
  int col;
  double rowF;
  double colF;
};

// The first registered area of `table`, in search order, that contains
// (lon, lat) strictly, and the cell of the point in it.  False when no
// area does.
bool NadconLocate(const NadconAreaTable& table, double lon, double lat, NadconCell* cell);

// Bilinear interpolation of the four node values of a cell: z1 at (row,
// col), z2 at (row, col+1), z3 at (row+1, col), z4 at (row+1, col+1);
// X and Y are the fractional offsets inside the cell.  Arc-seconds.
// Inline: the datum grids call it twice per shift in their inner loop.
inline double NadconBilinear(float z1, float z2, float z3, float z4, double X, double Y) {
  // shift = a + b X + c Y + d X Y over the unit cell, evaluated in this
  // order so that every platform gets the same bits.
  const double a = z1;
  const double b = static_cast<double>(z2) - z1;                // along the row, eastward
  const double c = static_cast<double>(z3) - z1;                // across rows, northward
  const double d = ((static_cast<double>(z4) - z2) - z3) + z1;  // twist
  return ((d * X * Y + b * X) + c * Y) + a;
}

// The one in-memory form of an area's two grids, whoever reads them (the
// exports, zv_shift, the datum steps and their batch kernels): per node the
// latitude shift, then the longitude shift (positive west), arc-seconds,
// float32 as the files hold them; nodes row by row from the south, each row
// from the west.  Node (row, col), 1-based, lies at index
// 2 * ((row - 1) * columnCount + (col - 1)).  A little fewer bytes than
// the two files together (no header record, no unused first column), and
// the layout the batch kernels read (grid_batch::Layout::kNadcon).
struct NadconNodes {
  NadconGridHeader header{};  // of the .las file, as read
  int32_t columnCount = 0;
  int32_t rowCount = 0;
  std::vector<float> values;  // 2 * columnCount * rowCount
};

// Fills *nodes with the values of a .las and a .los file held in memory
// (`lasSize` and `losSize` bytes), read as a grid of `columnCount` x
// `rowCount` nodes (records of 4 * (columnCount + 1) bytes, row r in
// record r).  A value whose bytes lie beyond the end of its file is NaN:
// no shift, so a cell that reaches it gives no result.  Values are taken
// as they are; the interpolation checks the four it uses.  The header is
// left as it is.  May throw std::bad_alloc.
void NadconDecodeNodes(const unsigned char* las, std::size_t lasSize, const unsigned char* los,
                       std::size_t losSize, int32_t columnCount, int32_t rowCount,
                       NadconNodes* nodes);

// The interpolated shifts at a located cell, arc-seconds (longitude
// positive west): the four nodes of the cell from both grids of `nodes`,
// NadconBilinear at the cell's fractional offsets.  False when the cell
// does not lie inside the nodes (another column count, a row or column
// past the last cell) or one of its values is no shift (not
// NadconValueIsSane); the latitude grid is tried first.
bool NadconInterpolateCell(const NadconNodes& nodes, const NadconCell& cell, double* latShift,
                           double* lonShift);

// One shift.  On status kNadconShifted, (lon, lat) is the shifted point and
// latShift, lonShift the shifts (arc-seconds, longitude positive west) of
// the last forward step; on any other status (lon, lat) is the input and
// the shifts are those of the last forward step that reached the grids
// (zero when none did).
struct NadconStep {
  int32_t status;
  double lon;
  double lat;
  double latShift;
  double lonShift;
};

// The forward step in a located cell: interpolates both grids of `nodes`
// and applies the shifts (the latitude shift added, the longitude shift
// subtracted).  Status kNadconNoGrid when the cell lies outside the nodes
// or one of its values is no shift.
NadconStep NadconForwardInCell(const NadconCell& cell, const NadconNodes& nodes, double lon,
                               double lat);

// The forward step, NAD 27 to NAD 83.  `pairOf(area)` gives the nodes of
// the area that contains the point, or nullptr when they cannot be had; it
// is called only for that area, after the area search.
template <class PairOf>
NadconStep NadconForward(const NadconAreaTable& table, PairOf&& pairOf, double lon, double lat) {
  NadconCell cell{};
  if (!NadconLocate(table, lon, lat, &cell)) return {kNadconOutside, lon, lat, 0.0, 0.0};
  const NadconNodes* nodes = pairOf(cell.area);
  if (nodes == nullptr) return {kNadconNoGrid, lon, lat, 0.0, 0.0};
  return NadconForwardInCell(cell, *nodes, lon, lat);
}

// One pass of the inverse: the next estimate from the forward image
// `image` of the estimate (eLon, eLat).  Pass 0 takes the shifts at the
// input off the input, with the sign of the forward step for both axes (so
// the first longitude estimate lies on the far side of the input and later
// passes bring it back); later passes take off the residual.  An axis whose
// residual is within the tolerance keeps its estimate.  True when both
// residuals are within the tolerance: (eLon, eLat) is then the result.  A
// residual that is not a number counts as open.
bool NadconInverseStep(int pass, double lon, double lat, const NadconStep& image, double* eLon,
                       double* eLat);

// The inverse, NAD 83 to NAD 27: at most kNadconMaxPasses forward steps
// from the input.  Status kNadconShifted with the converged estimate; the
// status of the first forward step that fails, or kNadconNoConvergence
// after the last pass, with the input unchanged.
template <class PairOf>
NadconStep NadconInverse(const NadconAreaTable& table, PairOf&& pairOf, double lon, double lat) {
  double eLon = lon;  // NAD 27 estimate
  double eLat = lat;
  double latShift = 0.0;
  double lonShift = 0.0;
  for (int pass = 0; pass < kNadconMaxPasses; ++pass) {
    const NadconStep image = NadconForward(table, pairOf, eLon, eLat);
    if (image.status != kNadconShifted) {
      // Later passes would repeat the same step on the same estimate.
      return {image.status, lon, lat, latShift, lonShift};
    }
    latShift = image.latShift;
    lonShift = image.lonShift;
    // On convergence the estimate is left as it was: the one whose forward
    // image was just tested.
    if (NadconInverseStep(pass, lon, lat, image, &eLon, &eLat)) {
      return {kNadconShifted, eLon, eLat, latShift, lonShift};
    }
  }
  return {kNadconNoConvergence, lon, lat, latShift, lonShift};
}

// Reads the two grid files of one area, the .las file at `lasPath` and the
// .los file beside it (same base name), into nodes: each file's header
// checked against its length (NadconHeaderIsSound), of each file only the
// bytes its header implies (no more), every value checked
// (NadconValuesAreSane), the two headers compared (NadconHeadersAgree).
// The .las file first: a missing or damaged .las stops there.  The files
// are read record by record straight into the nodes: no copy of a file is
// held.  nullptr with the reason in *why when the pair cannot serve:
// "<path> not found", "<path> cannot be read: <reason>", "<path> is
// damaged: <what>" or "the headers of <las> and <los> disagree".  A pipe,
// socket or device in a file's place is damaged and never opened.
std::shared_ptr<const NadconNodes> NadconReadPair(const std::string& lasPath, std::string* why);

// Where the pairs a context reads are kept, so that each pair of files is
// read once whichever path asks first (zv_shift's areas, a datum step's
// grid): by the .las file's canonical path.  A pair that could not be read
// is not kept (nothing is held for it; it may be installed or mended
// later).  Safe from many threads; a pair is read under the cache's mutex.
class NadconPairCache {
 public:
  NadconPairCache() = default;
  NadconPairCache(const NadconPairCache&) = delete;
  NadconPairCache& operator=(const NadconPairCache&) = delete;

  // The pair read once (NadconReadPair), or nullptr with *why.
  std::shared_ptr<const NadconNodes> Read(const std::string& lasPath, std::string* why) const;

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::shared_ptr<const NadconNodes>> read_;
};

// The grids of all seven areas held in memory, read once.  An area whose
// files are missing, damaged or disagree stays unregistered in `table` and
// holds no nodes.  Read-only after loading: any number of threads may
// shift through one const NadconGrids at once.
struct NadconGrids {
  NadconAreaTable table = NadconUnregisteredTable();
  std::array<std::shared_ptr<const NadconNodes>, kNadconAreaCount> nodes;  // per area
};

// Reads the grids of every area from the template directory (ending in
// its separator), each pair through NadconReadPair (or `cache`, when not
// nullptr, which keeps what it reads for the other paths of a context).
// Each area left out adds one line to *report (when report is not
// nullptr): the area's name, ": " and NadconReadPair's reason, for
// example "hawaii: /data/template/hawaii.los not found" or
// "conus: /data/template/conus.las is damaged: the value at row 3,
// column 7 is nan arc-seconds, not a datum shift".  Shows nothing.
NadconGrids LoadNadconGrids(const std::string& templateDir, std::string* report,
                            const NadconPairCache* cache = nullptr);

}  // namespace zonvert

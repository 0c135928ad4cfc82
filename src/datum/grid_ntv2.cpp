// NTv2 grid files (.gsb).
//
// Layout: an overview header of NUM_OREC (11) records, then NUM_FILE
// subgrids, each a header of NUM_SREC (11) records followed by GS_COUNT
// node records; every record is 16 bytes.  A header record is an 8-byte
// key and an 8-byte value (a 32-bit integer in its first 4 bytes, 8
// characters, or a double).  A node record is four float32: latitude
// shift, longitude shift (positive west), and their accuracies (unused).
// Nodes run row by row from the southern edge, each row from the eastern
// edge westward.  Bounds and spacings are in the unit GS_TYPE names
// (SECONDS, MINUTES or DEGREES of arc) with longitudes positive west, as
// are the shifts.  The byte order is the one in which NUM_OREC reads 11.
//
// Checked before use: the keys of the records read, the counts against
// the file's length and kMaxSubgrids / kMaxGridNodes, the node count
// against the extent and spacing, every parent named before its child.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "datum/node_grid.h"
#include "platform/platform.h"

namespace zonvert::datum::detail {

namespace {

constexpr std::uint64_t kRecordBytes = 16;
constexpr std::uint64_t kHeaderRecords = 11;  // NUM_OREC and NUM_SREC
constexpr std::uint64_t kHeaderBytes = kHeaderRecords * kRecordBytes;
constexpr std::int32_t kRecordsPerHeader = 11;

// Overview records.
constexpr int kNumOrec = 0;
constexpr int kNumSrec = 1;
constexpr int kNumFile = 2;
constexpr int kGsType = 3;
// Subgrid header records.
constexpr int kSubName = 0;
constexpr int kParent = 1;
constexpr int kSLat = 4;
constexpr int kNLat = 5;
constexpr int kELong = 6;
constexpr int kWLong = 7;
constexpr int kLatInc = 8;
constexpr int kLongInc = 9;
constexpr int kGsCount = 10;

constexpr double kArcSecondsPerDegree = 3600.0;
// Largest distance of a node count from a whole number (extent / spacing
// + 1) still taken as that number: the bounds are stored rounded.
constexpr double kCountSlack = 1e-6;

class Reader {
 public:
  Reader(const unsigned char* data, std::size_t size, bool bigEndian)
      : data_(data), size_(size), bigEndian_(bigEndian) {}

  std::uint32_t U32(std::uint64_t offset) const {
    const unsigned char* b = data_ + offset;
    return bigEndian_ ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                         std::uint32_t{b[2]} << 8 | std::uint32_t{b[3]})
                      : (std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 |
                         std::uint32_t{b[1]} << 8 | std::uint32_t{b[0]});
  }
  std::int32_t I32(std::uint64_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
  float F32(std::uint64_t offset) const { return std::bit_cast<float>(U32(offset)); }
  double F64(std::uint64_t offset) const {
    const std::uint64_t first = U32(offset);
    const std::uint64_t second = U32(offset + 4);
    return std::bit_cast<double>(bigEndian_ ? (first << 32 | second) : (second << 32 | first));
  }
  // The 8 characters at `offset` without trailing blanks and NULs.
  std::string Text(std::uint64_t offset) const {
    std::string text(reinterpret_cast<const char*>(data_ + offset), 8);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
  }
  bool KeyIs(std::uint64_t recordOffset, const char* key) const {
    return Text(recordOffset) == key;
  }
  std::size_t size() const { return size_; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  bool bigEndian_;
};

// The whole count (extent / spacing + 1) of nodes along one axis, or -1.
std::int64_t NodeCount(double extent, double spacing) {
  const double count = extent / spacing + 1.0;
  if (!(count >= 2.0 && count <= static_cast<double>(kMaxGridNodes))) return -1;
  const double whole = std::round(count);
  return std::fabs(count - whole) <= kCountSlack ? static_cast<std::int64_t>(whole) : -1;
}

std::shared_ptr<const HorizontalGrid> Parse(const platform::MappedFile& file, std::string* why) {
  auto refuse = [why](const std::string& text) {
    SetWhy(why, text);
    return std::shared_ptr<const HorizontalGrid>();
  };
  if (file.size < kHeaderBytes) return refuse("shorter than its header");
  const std::uint64_t size = file.size;
  // The byte order in which NUM_OREC is 11.
  const Reader little(file.data, file.size, false);
  const Reader big(file.data, file.size, true);
  const std::uint64_t numOrec = kNumOrec * kRecordBytes + 8;
  if (!little.KeyIs(0, "NUM_OREC")) return refuse("no NTv2 header");
  const bool bigEndian = little.I32(numOrec) != kRecordsPerHeader;
  const Reader& r = bigEndian ? big : little;
  if (r.I32(numOrec) != kRecordsPerHeader || !r.KeyIs(kNumSrec * kRecordBytes, "NUM_SREC") ||
      r.I32(kNumSrec * kRecordBytes + 8) != kRecordsPerHeader ||
      !r.KeyIs(kNumFile * kRecordBytes, "NUM_FILE") || !r.KeyIs(kGsType * kRecordBytes, "GS_TYPE")) {
    return refuse("its overview header is not NTv2's (11 records each of the overview and subgrid headers)");
  }
  const std::int32_t numFile = r.I32(kNumFile * kRecordBytes + 8);
  const std::string gsType = r.Text(kGsType * kRecordBytes + 8);
  double unitArcSeconds = 0.0;  // arc-seconds per unit of the file
  if (gsType == "SECONDS") {
    unitArcSeconds = 1.0;
  } else if (gsType == "MINUTES") {
    unitArcSeconds = 60.0;
  } else if (gsType == "DEGREES") {
    unitArcSeconds = kArcSecondsPerDegree;
  } else {
    return refuse("GS_TYPE '" + gsType + "' is not SECONDS, MINUTES or DEGREES");
  }
  // Every subgrid takes a header and at least 4 nodes.
  const std::uint64_t smallestSubgrid = kHeaderBytes + 4 * kRecordBytes;
  if (numFile < 1 || static_cast<std::uint64_t>(numFile) > kMaxSubgrids ||
      static_cast<std::uint64_t>(numFile) > (size - kHeaderBytes) / smallestSubgrid) {
    return refuse("NUM_FILE " + std::to_string(numFile) +
                  " is not a number of subgrids the file can hold");
  }

  std::vector<Subgrid> subgrids;
  subgrids.reserve(static_cast<std::size_t>(numFile));
  std::uint64_t offset = kHeaderBytes;
  std::uint64_t totalNodes = 0;
  const double unitDegrees = unitArcSeconds / kArcSecondsPerDegree;
  for (std::int32_t i = 0; i < numFile; ++i) {
    const std::string which = "subgrid " + std::to_string(i + 1);
    if (size - offset < kHeaderBytes) return refuse("truncated in the header of " + which);
    auto record = [offset](int k) { return offset + static_cast<std::uint64_t>(k) * kRecordBytes; };
    if (!r.KeyIs(record(kSubName), "SUB_NAME") || !r.KeyIs(record(kParent), "PARENT") ||
        !r.KeyIs(record(kSLat), "S_LAT") || !r.KeyIs(record(kNLat), "N_LAT") ||
        !r.KeyIs(record(kELong), "E_LONG") || !r.KeyIs(record(kWLong), "W_LONG") ||
        !r.KeyIs(record(kLatInc), "LAT_INC") || !r.KeyIs(record(kLongInc), "LONG_INC") ||
        !r.KeyIs(record(kGsCount), "GS_COUNT")) {
      return refuse("the header of " + which + " is not an NTv2 subgrid header");
    }
    Subgrid g;
    g.name = r.Text(record(kSubName) + 8);
    const std::string parentName = r.Text(record(kParent) + 8);
    const double sLat = r.F64(record(kSLat) + 8);
    const double nLat = r.F64(record(kNLat) + 8);
    const double eLong = r.F64(record(kELong) + 8);  // positive west
    const double wLong = r.F64(record(kWLong) + 8);
    const double latInc = r.F64(record(kLatInc) + 8);
    const double longInc = r.F64(record(kLongInc) + 8);
    const std::int32_t gsCount = r.I32(record(kGsCount) + 8);
    const std::string named = which + " (" + g.name + ")";
    if (!(latInc > 0.0) || !(longInc > 0.0) || !std::isfinite(sLat) || !std::isfinite(nLat) ||
        !std::isfinite(eLong) || !std::isfinite(wLong) || !std::isfinite(latInc) ||
        !std::isfinite(longInc)) {
      return refuse(named + " has bounds or spacings that are not finite and positive");
    }
    const std::int64_t rows = NodeCount(nLat - sLat, latInc);
    const std::int64_t cols = NodeCount(wLong - eLong, longInc);
    if (rows < 0 || cols < 0 || static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols) >
                                    kMaxGridNodes) {
      return refuse(named + " has bounds that are no whole number of spacings (at least 2 x 2 nodes)");
    }
    const std::uint64_t nodes = static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols);
    if (gsCount < 0 || static_cast<std::uint64_t>(gsCount) != nodes) {
      return refuse(named + " declares GS_COUNT " + std::to_string(gsCount) + " for " +
                    std::to_string(rows) + " x " + std::to_string(cols) + " nodes");
    }
    totalNodes += nodes;
    if (totalNodes > kMaxGridNodes) return refuse("more nodes than a grid may hold");
    offset += kHeaderBytes;
    if ((size - offset) / kRecordBytes < nodes) return refuse("truncated in the nodes of " + named);

    g.west = -wLong * unitDegrees;
    g.south = sLat * unitDegrees;
    g.dLon = longInc * unitDegrees;
    g.dLat = latInc * unitDegrees;
    g.cols = static_cast<std::int32_t>(cols);
    g.rows = static_cast<std::int32_t>(rows);
    g.shifts.resize(2 * nodes);
    for (std::int64_t row = 0; row < rows; ++row) {
      for (std::int64_t j = 0; j < cols; ++j) {  // j counts from the east
        const std::uint64_t at = offset + static_cast<std::uint64_t>(row * cols + j) * kRecordBytes;
        const std::size_t node = static_cast<std::size_t>(row * cols + (cols - 1 - j));
        const float latShift = r.F32(at);
        const float lonShiftWest = r.F32(at + 4);
        g.shifts[2 * node] = unitArcSeconds == 1.0 ? latShift
                                                   : static_cast<float>(latShift * unitArcSeconds);
        g.shifts[2 * node + 1] = unitArcSeconds == 1.0
                                     ? -lonShiftWest
                                     : static_cast<float>(-lonShiftWest * unitArcSeconds);
      }
    }
    offset += nodes * kRecordBytes;

    if (parentName != "NONE") {
      for (std::size_t k = 0; k < subgrids.size(); ++k) {
        if (subgrids[k].name == parentName) {
          g.parent = static_cast<int>(k);
          break;
        }
      }
      if (g.parent < 0) {
        return refuse(named + " names parent '" + parentName + "', which no subgrid before it is");
      }
    }
    subgrids.push_back(std::move(g));
  }
  return MakeNodeGrid("NTv2", std::move(subgrids), why);
}

}  // namespace

std::shared_ptr<const HorizontalGrid> OpenNtv2(const std::string& path, std::string* why) {
  platform::MappedFile file;
  if (!platform::MapFileReadOnly(path, &file)) {
    SetWhy(why, path + " cannot be read");
    return nullptr;
  }
  std::string problem;
  std::shared_ptr<const HorizontalGrid> grid;
  try {
    grid = Parse(file, &problem);
  } catch (const std::bad_alloc&) {
    problem = "too large to hold in memory";
  }
  platform::UnmapFile(&file);
  if (grid == nullptr) SetWhy(why, path + " is damaged: " + problem);
  return grid;
}

}  // namespace zonvert::datum::detail

// HorizontalGrid: opening by content, the forward step and its inverse
// over any format, and the node grids of the NTv2 and GeoTIFF readers.
//
// Method: bilinear interpolation of the latitude and longitude shifts in
// the cell that holds the point (the formula of the NADCON grids,
// NadconBilinear), in the densest subgrid that holds it: the first
// top-level subgrid whose extent holds the point, then, repeatedly, the
// first of its children that holds it (NTv2's parent/child rule).  Extents
// are closed; a point on the last column or row uses the last cell.
#include "datum/grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "datum/node_grid.h"
#include "nadcon/nadcon.h"
#include "platform/platform.h"
#include "projections/units.h"

namespace zonvert::datum {

namespace {

constexpr double kFullTurnDeg = 360.0;
constexpr double kHalfTurnDeg = 180.0;
// Largest magnitude of a subgrid's western longitude, degrees: a grid may
// start up to a whole turn beyond 180 (NADCON's Alaska starts at -194).
constexpr double kMaxWestDeg = 540.0;
// Slack of a subgrid's extent, in sums of its two spacings (1e-5 of a
// cell: 0.5 mm at a spacing of 30", 2 cm at 20').
constexpr double kEdgeSlack = 1e-5;

// Leading bytes that name a format.
constexpr char kNtv2Magic[] = "NUM_OREC";
constexpr unsigned char kTiffLittle[] = {'I', 'I', 42, 0};
constexpr unsigned char kTiffBig[] = {'M', 'M', 0, 42};
constexpr unsigned char kBigTiffLittle[] = {'I', 'I', 43, 0};
constexpr unsigned char kBigTiffBig[] = {'M', 'M', 0, 43};

// A float as its shortest decimal text ("nan", "inf", "1e+06").
std::string FloatText(float value) {
  char text[32];
  char* const end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

bool EndsWith(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool FileExists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

using detail::Subgrid;

// Grid coordinates x = (lon - west) / dLon, y = (lat - south) / dLat
// (multiplied by the reciprocals); a subgrid holds a point when xLow <= x
// <= xHigh and yLow <= y <= yHigh: its closed extent widened by kEdgeSlack
// of the sum of its spacings on every side (as PROJ tests extents), so
// that a point a rounding off an edge, or on a child's edge that is a node
// line of its parent, is held.  The nodes of all subgrids lie in one array,
// the batch kernels' (datum/grid_batch.h) as well as the scalar shift's.
class NodeGrid final : public HorizontalGrid {
 public:
  NodeGrid(const char* format, std::vector<Subgrid> subgrids)
      : format_(format), subgrids_(std::move(subgrids)) {
    children_.resize(subgrids_.size());
    cells_.resize(subgrids_.size());
    std::size_t values = 0;
    for (const Subgrid& g : subgrids_) values += g.shifts.size();
    if (subgrids_.size() > 1) values_.reserve(values);
    for (std::size_t i = 0; i < subgrids_.size(); ++i) {
      Subgrid& g = subgrids_[i];
      g.east = g.west + (g.cols - 1) * g.dLon;
      g.north = g.south + (g.rows - 1) * g.dLat;
      const double slack = kEdgeSlack * (g.dLon + g.dLat);
      grid_batch::Cells& p = cells_[i];
      p.west = g.west;
      p.south = g.south;
      p.perLon = 1.0 / g.dLon;
      p.perLat = 1.0 / g.dLat;
      p.xLow = -slack * p.perLon;
      p.yLow = -slack * p.perLat;
      p.xMax = g.cols - 1.0;
      p.yMax = g.rows - 1.0;
      p.xHigh = p.xMax + slack * p.perLon;
      p.yHigh = p.yMax + slack * p.perLat;
      p.cols = g.cols;
      p.rows = g.rows;
      // Below 2^27 in all (kMaxGridNodes).
      p.offset = static_cast<std::uint32_t>(values_.size());
      if (subgrids_.size() == 1) {
        values_ = std::move(g.shifts);
      } else {
        values_.insert(values_.end(), g.shifts.begin(), g.shifts.end());
      }
      g.shifts = std::vector<float>();  // held in values_ from here on
      p.parent = g.parent;
      if (g.parent < 0) {
        roots_.push_back(static_cast<int>(i));
      } else {
        children_[static_cast<std::size_t>(g.parent)].push_back(static_cast<int>(i));
      }
    }
    for (std::size_t i = 0; i < subgrids_.size(); ++i) {
      cells_[i].children = children_[i].empty() ? nullptr : children_[i].data();
      cells_[i].childCount = children_[i].size();
    }
    view_.layout = grid_batch::Layout::kNodes;
    view_.cells = cells_.data();
    view_.cellCount = cells_.size();
    view_.roots = roots_.data();
    view_.rootCount = roots_.size();
    view_.values = values_.data();
    view_.nadconStart = firstEstimate_ == FirstEstimate::kNadcon;
    view_.keepOffGrid = offGrid_ == OffGrid::kKeepEstimate;
    batch_ = &view_;
    double south = 0.0, west = 0.0, north = 0.0, east = 0.0;
    bool first = true;
    for (const int root : roots_) {
      const Subgrid& g = subgrids_[static_cast<std::size_t>(root)];
      south = first ? g.south : std::fmin(south, g.south);
      west = first ? g.west : std::fmin(west, g.west);
      north = first ? g.north : std::fmax(north, g.north);
      east = first ? g.east : std::fmax(east, g.east);
      first = false;
    }
    bounds_ = detail::NormalisedExtent(south, west, north, east);
  }
  NodeGrid(const NodeGrid&) = delete;
  NodeGrid& operator=(const NodeGrid&) = delete;

  const char* Format() const override { return format_; }

 private:
  StepStatus Shift(double lon, double lat, double* dLon, double* dLat) const {
    double x = 0.0, y = 0.0;
    const int chosen = grid_batch::SelectCells(view_, lon, lat, &x, &y);
    if (chosen < 0) return StepStatus::kOutside;
    const grid_batch::Cells& cells = cells_[static_cast<std::size_t>(chosen)];
    grid_batch::ShiftInCell(view_, cells, grid_batch::ReadOf(cells, x, y), dLon, dLat);
    return StepStatus::kOk;
  }

  StepStatus ShiftAt(double lon, double lat, double* dLon, double* dLat) const override {
    return Shift(lon, lat, dLon, dLat);
  }

  StepStatus ForwardAt(double lon, double lat, double* outLon, double* outLat) const override {
    double dLon = 0.0;
    double dLat = 0.0;
    const StepStatus status = Shift(lon, lat, &dLon, &dLat);
    if (status != StepStatus::kOk) return status;
    *outLon = lon + dLon;
    *outLat = lat + dLat;
    return StepStatus::kOk;
  }

  StepStatus InverseAt(double lon, double lat, double* outLon, double* outLat) const override {
    auto shift = [this](double x, double y, double* dx, double* dy) { return Shift(x, y, dx, dy); };
    return InvertShift(shift, firstEstimate_, offGrid_, lon, lat, outLon, outLat);
  }

  const char* format_;
  std::vector<Subgrid> subgrids_;  // extents and names; the nodes are in values_
  std::vector<grid_batch::Cells> cells_;
  std::vector<int> roots_;
  std::vector<std::vector<int>> children_;
  std::vector<float> values_;
  grid_batch::Grid view_;
};

}  // namespace

HorizontalGrid::~HorizontalGrid() = default;

std::shared_ptr<const HorizontalGrid> HorizontalGrid::Open(const std::string& path,
                                                           std::string* why,
                                                           const NadconPairCache* nadcon) {
  try {
    if (platform::IsPipeOrDevice(path)) {
      detail::SetWhy(why, path + " is not a regular file");
      return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      // A NADCON grid may be named by its base name.
      if (FileExists(path + kNadconLatitudeExtension)) {
        return detail::OpenNadcon(path + kNadconLatitudeExtension, why, nadcon);
      }
      detail::SetWhy(why, path + " not found");
      return nullptr;
    }
    unsigned char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got == sizeof head && std::memcmp(head, kNtv2Magic, 8) == 0) {
      return detail::OpenNtv2(path, why);
    }
    if (got >= 4 && (std::memcmp(head, kTiffLittle, 4) == 0 || std::memcmp(head, kTiffBig, 4) == 0 ||
                     std::memcmp(head, kBigTiffLittle, 4) == 0 ||
                     std::memcmp(head, kBigTiffBig, 4) == 0)) {
      return detail::OpenGeoTiff(path, why);
    }
    if (EndsWith(path, kNadconLatitudeExtension)) return detail::OpenNadcon(path, why, nadcon);
    detail::SetWhy(why, path + " is not a grid of a known format (NADCON .las, NTv2, GeoTIFF)");
    return nullptr;
  } catch (const std::bad_alloc&) {
    detail::SetWhy(why, path + " is too large to hold in memory");
    return nullptr;
  }
}

StepStatus HorizontalGrid::Forward(double lonDeg, double latDeg, double* outLon,
                                   double* outLat) const {
  if (!std::isfinite(lonDeg) || !std::isfinite(latDeg)) return StepStatus::kNoResult;
  // As the engine's NADCON shift: the longitude as given, then a whole
  // turn east, then west.
  for (const double turn : {0.0, kFullTurnDeg, -kFullTurnDeg}) {
    double lonOut = 0.0;
    double latOut = 0.0;
    const StepStatus status = ForwardAt(lonDeg + turn, latDeg, &lonOut, &latOut);
    if (status == StepStatus::kOutside) continue;
    if (status != StepStatus::kOk) return status;
    lonOut -= turn;
    if (!std::isfinite(lonOut) || !std::isfinite(latOut)) return StepStatus::kNoResult;
    *outLon = lonOut;
    *outLat = latOut;
    return StepStatus::kOk;
  }
  return StepStatus::kOutside;
}

StepStatus HorizontalGrid::Inverse(double lonDeg, double latDeg, double* outLon,
                                   double* outLat) const {
  if (!std::isfinite(lonDeg) || !std::isfinite(latDeg)) return StepStatus::kNoResult;
  for (const double turn : {0.0, kFullTurnDeg, -kFullTurnDeg}) {
    double lon = 0.0;
    double lat = 0.0;
    const StepStatus status = InverseAt(lonDeg + turn, latDeg, &lon, &lat);
    if (status == StepStatus::kOutside) continue;
    if (status != StepStatus::kOk) return status;
    lon -= turn;
    if (!std::isfinite(lon) || !std::isfinite(lat)) return StepStatus::kNoResult;
    *outLon = lon;
    *outLat = lat;
    return StepStatus::kOk;
  }
  return StepStatus::kOutside;
}

void HorizontalGrid::ForwardN(size_t n, const double* lonDeg, const double* latDeg,
                              double* outLon, double* outLat, StepStatus* status) const {
  if (batch_ != nullptr && batch_->cellCount <= grid_batch::kMaxBatchSubgrids) {
    grid_batch::KernelsFor(n).forward(*batch_, n, lonDeg, latDeg, outLon, outLat, status);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    double x = 0.0, y = 0.0;
    status[i] = Forward(lonDeg[i], latDeg[i], &x, &y);
    outLon[i] = x;
    outLat[i] = y;
  }
}

void HorizontalGrid::InverseN(size_t n, const double* lonDeg, const double* latDeg,
                              double* outLon, double* outLat, StepStatus* status) const {
  if (batch_ != nullptr && batch_->cellCount <= grid_batch::kMaxBatchSubgrids) {
    grid_batch::KernelsFor(n).inverse(*batch_, n, lonDeg, latDeg, outLon, outLat, status);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    double x = 0.0, y = 0.0;
    status[i] = Inverse(lonDeg[i], latDeg[i], &x, &y);
    outLon[i] = x;
    outLat[i] = y;
  }
}

StepStatus HorizontalGrid::ForwardAt(double lonDeg, double latDeg, double* outLon,
                                     double* outLat) const {
  double dLon = 0.0;
  double dLat = 0.0;
  const StepStatus status = ShiftAt(lonDeg, latDeg, &dLon, &dLat);
  if (status != StepStatus::kOk) return status;
  *outLon = lonDeg + dLon;
  *outLat = latDeg + dLat;
  return StepStatus::kOk;
}

StepStatus HorizontalGrid::InverseAt(double lonDeg, double latDeg, double* outLon,
                                     double* outLat) const {
  auto shiftAt = [this](double lon, double lat, double* dLon, double* dLat) {
    return ShiftAt(lon, lat, dLon, dLat);
  };
  return InvertShift(shiftAt, firstEstimate_, offGrid_, lonDeg, latDeg, outLon, outLat);
}

namespace detail {

void SetWhy(std::string* why, std::string text) {
  if (why != nullptr) *why = std::move(text);
}

Extent NormalisedExtent(double south, double west, double north, double east) {
  if (!(east - west < kFullTurnDeg)) return {south, -kHalfTurnDeg, north, kHalfTurnDeg};
  // Both ends into [-180, 180]; an extent that crossed 180 then has
  // west > east.
  // remainder() puts each in [-180, 180], exactly, in one step.
  west = std::remainder(west, kFullTurnDeg);
  east = std::remainder(east, kFullTurnDeg);
  return {south, west, north, east};
}

std::shared_ptr<const HorizontalGrid> MakeNodeGrid(const char* format,
                                                   std::vector<Subgrid> subgrids,
                                                   std::string* why) {
  if (subgrids.empty()) {
    SetWhy(why, "it holds no grid");
    return nullptr;
  }
  for (std::size_t i = 0; i < subgrids.size(); ++i) {
    const Subgrid& g = subgrids[i];
    const std::string which = "subgrid " + std::to_string(i + 1) +
                              (g.name.empty() ? std::string() : " (" + g.name + ")");
    if (g.cols < 2 || g.rows < 2 ||
        static_cast<std::uint64_t>(g.cols) * static_cast<std::uint64_t>(g.rows) > kMaxGridNodes) {
      SetWhy(why, which + " has " + std::to_string(g.cols) + " x " + std::to_string(g.rows) +
                      " nodes, not a grid");
      return nullptr;
    }
    const double east = g.west + (g.cols - 1) * g.dLon;
    const double north = g.south + (g.rows - 1) * g.dLat;
    if (!(g.dLon > 0.0) || !(g.dLat > 0.0) || !std::isfinite(east) || !std::isfinite(north) ||
        !std::isfinite(g.west) || !std::isfinite(g.south) || !(std::fabs(g.west) <= kMaxWestDeg) ||
        g.south < -90.0 - g.dLat ||
        north > 90.0 + g.dLat || !(east - g.west <= 2 * kFullTurnDeg)) {
      SetWhy(why, which + " has an extent or spacing that is no grid of longitude and latitude");
      return nullptr;
    }
    if (g.parent >= static_cast<int>(i) || g.parent < -1) {
      SetWhy(why, which + " has a parent that does not precede it");
      return nullptr;
    }
    if (g.shifts.size() != 2 * static_cast<std::size_t>(g.cols) * static_cast<std::size_t>(g.rows)) {
      SetWhy(why, which + " holds the wrong number of values");
      return nullptr;
    }
    for (std::size_t k = 0; k < g.shifts.size(); ++k) {
      if (!NadconValueIsSane(g.shifts[k])) {
        const std::size_t node = k / 2;
        SetWhy(why, which + ": the " + (k % 2 == 0 ? "latitude" : "longitude") +
                        " shift at row " + std::to_string(node / g.cols + 1) + " (from the south), column " +
                        std::to_string(node % g.cols + 1) + " (from the west) is " +
                        FloatText(g.shifts[k]) + " arc-seconds, not a datum shift");
        return nullptr;
      }
    }
  }
  return std::make_shared<NodeGrid>(format, std::move(subgrids));
}

}  // namespace detail
}  // namespace zonvert::datum

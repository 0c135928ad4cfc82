// NADCON grids (.las/.los) through HorizontalGrid, with the engine's
// NADCON code: one area table holding this one grid, the same location,
// interpolation and inverse, so that a point inside the grid shifts to the
// same bits as the engine's NAD 27 / NAD 83 shift.  The batch kernels
// (datum/grid_batch.h) read a copy of both grids' values, node by node,
// with the same location and interpolation.
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "datum/node_grid.h"
#include "nadcon/nadcon.h"
#include "projections/units.h"

namespace zonvert::datum::detail {

namespace {

// The name of the one area entry (for the table only; never shown).
constexpr char kAreaName[] = "grid";

class NadconGrid final : public HorizontalGrid {
 public:
  NadconGrid(const NadconGridHeader& header, std::vector<unsigned char> las,
             std::vector<unsigned char> los)
      : las_(std::move(las)), los_(std::move(los)) {
    table_[0] = NadconAreaFromHeader(kAreaName, header);
    pair_ = NadconGridPair{{las_.data(), las_.size()}, {los_.data(), los_.size()}};
    const NadconArea& area = table_[0];
    bounds_ = NormalisedExtent(area.yMin, area.xMin, area.yMax, area.xMax);
    firstEstimate_ = FirstEstimate::kNadcon;
    offGrid_ = OffGrid::kFail;
    MakeBatchView();
  }
  NadconGrid(const NadconGrid&) = delete;
  NadconGrid& operator=(const NadconGrid&) = delete;

  const char* Format() const override { return "NADCON"; }

 private:
  StepStatus ShiftAt(double lon, double lat, double* dLon, double* dLat) const override {
    auto pairOf = [this](int area) { return area == 0 ? &pair_ : nullptr; };
    const NadconStep step = NadconForward(table_, pairOf, lon, lat);
    switch (step.status) {
      case kNadconShifted: break;
      case kNadconOutside: return StepStatus::kOutside;
      default: return StepStatus::kNoResult;
    }
    // The forward step adds the latitude shift and subtracts the longitude
    // shift (positive west); lon + (-(s * k)) has the bits of lon - s * k.
    *dLat = step.latShift * units::kArcSecondsToDegrees;
    *dLon = -(step.lonShift * units::kArcSecondsToDegrees);
    return StepStatus::kOk;
  }

  // The values of both files interleaved per node (latitude shift, then
  // the longitude shift positive west), rows from the south, and the area
  // as NadconLocate reads it.  Left out (the grid runs point by point) on
  // a big-endian machine, whose floats are not the files' bytes, and for a
  // grid too large for the kernels' 32-bit indices.
  void MakeBatchView() {
    const NadconArea& area = table_[0];
    const std::uint64_t nodes =
        static_cast<std::uint64_t>(area.columnCount) * static_cast<std::uint64_t>(area.rowCount);
    if (std::endian::native != std::endian::little || 2 * nodes + 2 * area.columnCount >= kMaxIndex) {
      return;
    }
    const std::size_t cols = static_cast<std::size_t>(area.columnCount);
    const std::size_t record = 4 * (cols + 1);  // bytes per row of a file
    values_.resize(2 * static_cast<std::size_t>(nodes));
    for (std::size_t row = 0; row < static_cast<std::size_t>(area.rowCount); ++row) {
      for (std::size_t col = 0; col < cols; ++col) {
        // Row r (1-based) starts at byte r * record, its first value 4 bytes in.
        const std::size_t at = (row + 1) * record + 4 * (col + 1);
        std::memcpy(&values_[2 * (row * cols + col)], las_.data() + at, 4);
        std::memcpy(&values_[2 * (row * cols + col) + 1], los_.data() + at, 4);
      }
    }
    cells_.west = area.xMin;
    cells_.south = area.yMin;
    cells_.perLon = area.xSpacing;
    cells_.perLat = area.ySpacing;
    cells_.xLow = area.xMin;
    cells_.xHigh = area.xMax;
    cells_.yLow = area.yMin;
    cells_.yHigh = area.yMax;
    cells_.xMax = area.columnCount;
    cells_.yMax = area.rowCount;
    cells_.cols = area.columnCount;
    cells_.rows = area.rowCount;
    cells_.offset = 0;
    cells_.parent = -1;
    cells_.children = nullptr;
    cells_.childCount = 0;
    view_.layout = grid_batch::Layout::kNadcon;
    view_.cells = &cells_;
    view_.cellCount = 1;
    view_.values = values_.data();
    view_.nadconStart = true;
    view_.keepOffGrid = false;
    batch_ = &view_;
  }

  // Indices of values the kernels gather stay below 2^31.
  static constexpr std::uint64_t kMaxIndex = std::uint64_t{1} << 31;

  NadconAreaTable table_ = NadconUnregisteredTable();
  std::vector<unsigned char> las_;
  std::vector<unsigned char> los_;
  NadconGridPair pair_{};
  std::vector<float> values_;
  grid_batch::Cells cells_{};
  grid_batch::Grid view_;
};

std::string ReadOne(const std::string& path, std::vector<unsigned char>* bytes,
                    NadconGridHeader* header) {
  std::string why;
  switch (NadconReadGridFile(path, bytes, header, &why)) {
    case NadconFileResult::kRead: return std::string();
    case NadconFileResult::kMissing: return path + " not found";
    case NadconFileResult::kUnreadable: return path + " " + why;
    case NadconFileResult::kDamaged: break;
  }
  return path + " is damaged: " + why;
}

}  // namespace

std::shared_ptr<const HorizontalGrid> OpenNadcon(const std::string& lasPath, std::string* why) {
  const std::string base = lasPath.substr(0, lasPath.size() - std::string(kNadconLatitudeExtension).size());
  const std::string losPath = base + kNadconLongitudeExtension;
  std::vector<unsigned char> las;
  std::vector<unsigned char> los;
  NadconGridHeader lasHeader{};
  NadconGridHeader losHeader{};
  std::string problem = ReadOne(lasPath, &las, &lasHeader);
  if (problem.empty()) problem = ReadOne(losPath, &los, &losHeader);
  if (problem.empty() && !NadconHeadersAgree(lasHeader, losHeader)) {
    problem = "the headers of " + lasPath + " and " + losPath + " disagree";
  }
  // A grid needs two nodes each way to interpolate; a negative spacing
  // would make an area that holds no point.
  if (problem.empty() && (lasHeader.columnCount < 2 || lasHeader.rowCount < 2 ||
                          !(lasHeader.xSpacing > 0.0f) || !(lasHeader.ySpacing > 0.0f))) {
    problem = lasPath + " is damaged: its header declares no grid of at least 2 x 2 nodes";
  }
  if (!problem.empty()) {
    SetWhy(why, std::move(problem));
    return nullptr;
  }
  return std::make_shared<NadconGrid>(lasHeader, std::move(las), std::move(los));
}

}  // namespace zonvert::datum::detail

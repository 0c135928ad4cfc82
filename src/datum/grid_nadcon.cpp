// NADCON grids (.las/.los) through HorizontalGrid, over the one in-memory
// form of a NADCON pair (NadconNodes, nadcon/nadcon.h), with the engine's
// NADCON code: one area table holding this one grid, the same location and
// interpolation, so that a point inside the grid shifts to the same bits as
// the engine's NAD 27 / NAD 83 shift.  The batch kernels
// (datum/grid_batch.h) read the same nodes, with the same location and
// interpolation.  Opened through a context's NadconPairCache, the nodes are
// those zv_shift reads: one copy of a grid per context.
#include <cstdint>
#include <memory>
#include <utility>

#include "datum/node_grid.h"
#include "nadcon/nadcon.h"
#include "projections/units.h"

namespace zonvert::datum::detail {

namespace {

// The name of the one area entry (for the table only; never shown).
constexpr char kAreaName[] = "grid";

class NadconGrid final : public HorizontalGrid {
 public:
  explicit NadconGrid(std::shared_ptr<const NadconNodes> nodes) : nodes_(std::move(nodes)) {
    table_[0] = NadconAreaFromHeader(kAreaName, nodes_->header);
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
    auto pairOf = [this](int area) { return area == 0 ? nodes_.get() : nullptr; };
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

  // The batch kernels read the nodes themselves (their layout is
  // Layout::kNadcon's), with the area as NadconLocate reads it.  Left out
  // (the grid runs point by point) for a grid too large for the kernels'
  // 32-bit indices.
  void MakeBatchView() {
    const NadconArea& area = table_[0];
    const std::uint64_t nodes =
        static_cast<std::uint64_t>(area.columnCount) * static_cast<std::uint64_t>(area.rowCount);
    if (2 * nodes + 2 * static_cast<std::uint64_t>(area.columnCount) >= kMaxIndex) return;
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
    view_.values = nodes_->values.data();
    view_.nadconStart = true;
    view_.keepOffGrid = false;
    batch_ = &view_;
  }

  // Indices of values the kernels gather stay below 2^31.
  static constexpr std::uint64_t kMaxIndex = std::uint64_t{1} << 31;

  NadconAreaTable table_ = NadconUnregisteredTable();
  std::shared_ptr<const NadconNodes> nodes_;  // shared with the context's other paths
  grid_batch::Cells cells_{};
  grid_batch::Grid view_;
};

}  // namespace

std::shared_ptr<const HorizontalGrid> OpenNadcon(const std::string& lasPath, std::string* why,
                                                 const NadconPairCache* cache) {
  std::string problem;
  std::shared_ptr<const NadconNodes> nodes =
      cache != nullptr ? cache->Read(lasPath, &problem) : NadconReadPair(lasPath, &problem);
  // A grid needs two nodes each way to interpolate; a negative spacing
  // would make an area that holds no point.
  if (nodes != nullptr) {
    const NadconGridHeader& header = nodes->header;
    if (header.columnCount < 2 || header.rowCount < 2 || !(header.xSpacing > 0.0f) ||
        !(header.ySpacing > 0.0f)) {
      problem = lasPath + " is damaged: its header declares no grid of at least 2 x 2 nodes";
      nodes.reset();
    }
  }
  if (nodes == nullptr) {
    SetWhy(why, std::move(problem));
    return nullptr;
  }
  return std::make_shared<NadconGrid>(std::move(nodes));
}

}  // namespace zonvert::datum::detail

// NADCON grids (.las/.los) through HorizontalGrid, with the engine's
// NADCON code: one area table holding this one grid, the same location,
// interpolation and inverse, so that a point inside the grid shifts to the
// same bits as the engine's NAD 27 / NAD 83 shift.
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

  NadconAreaTable table_ = NadconUnregisteredTable();
  std::vector<unsigned char> las_;
  std::vector<unsigned char> los_;
  NadconGridPair pair_{};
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

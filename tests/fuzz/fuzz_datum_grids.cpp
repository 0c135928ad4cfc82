// Arbitrary bytes as a grid file opened through HorizontalGrid (by its
// content: NTv2, TIFF or neither), then the forward and inverse shift at
// points over and around the grid's bounds; and the same bytes opened
// through VerticalGrid (TIFF or GTX), its height at those points one by
// one and as a batch, which must agree to the bit.  A grid that opens must
// give finite results or report a status; nothing may be read out of
// bounds (the sanitizers watch every read).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datum/grid.h"
#include "datum/vertical_grid.h"
#include "fuzz_support.h"

using zonvert::datum::HorizontalGrid;
using zonvert::datum::StepStatus;
using zonvert::datum::VerticalGrid;

namespace {

void Check(StepStatus status, double lon, double lat) {
  switch (status) {
    case StepStatus::kOk:
      if (!std::isfinite(lon) || !std::isfinite(lat)) std::abort();
      break;
    case StepStatus::kOutside:
    case StepStatus::kNoConvergence:
    case StepStatus::kNoResult:
      break;
    default:
      std::abort();
  }
}

// Points of a lattice over the bounds and a step beyond them on every side.
template <class Bounds, class Visit>
void OverAndAround(const Bounds& b, Visit visit) {
  const double width = b.east >= b.west ? b.east - b.west : b.east + 360.0 - b.west;
  for (int i = -1; i <= 5; ++i) {
    for (int j = -1; j <= 5; ++j) visit(b.west + width * i / 4.0, b.south + (b.north - b.south) * j / 4.0);
  }
}

void Horizontal(const std::string& path) {
  std::string why;
  const auto grid = HorizontalGrid::Open(path, &why);
  if (grid == nullptr) {
    if (why.empty()) std::abort();  // a refusal always says why
    return;
  }
  OverAndAround(grid->Bounds(), [&grid](double lon, double lat) {
    double x = NAN, y = NAN;
    Check(grid->Forward(lon, lat, &x, &y), x, y);
    x = y = NAN;
    Check(grid->Inverse(lon, lat, &x, &y), x, y);
  });
}

void Vertical(const std::string& path) {
  std::string why;
  const auto grid = VerticalGrid::Open(path, &why);
  if (grid == nullptr) {
    if (why.empty()) std::abort();
    return;
  }
  std::vector<double> lon, lat;
  OverAndAround(grid->Bounds(), [&](double x, double y) {
    lon.push_back(x);
    lat.push_back(y);
  });
  std::vector<double> value(lon.size());
  std::vector<StepStatus> status(lon.size());
  grid->HeightN(lon.size(), lon.data(), lat.data(), value.data(), status.data());
  for (std::size_t i = 0; i < lon.size(); ++i) {
    double one = NAN;
    const StepStatus s = grid->Height(lon[i], lat[i], &one);
    Check(s, one, 0.0);
    if (s != status[i]) std::abort();
    if (s == StepStatus::kOk && std::memcmp(&one, &value[i], sizeof one) != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zonvert::fuzzing::WriteTemplateFile("grid.bin",
                                      std::string(reinterpret_cast<const char*>(data), size));
  const std::string path = zonvert::fuzzing::ScratchRoot() + "/template/grid.bin";
  Horizontal(path);
  Vertical(path);
  return 0;
}

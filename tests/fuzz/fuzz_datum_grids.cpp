// Arbitrary bytes as a grid file opened through HorizontalGrid (by its
// content: NTv2, TIFF or neither), then the forward and inverse shift at
// points over and around the grid's bounds.  A grid that opens must shift
// inside its bounds with finite results or report a status; nothing may be
// read out of bounds (the sanitizers watch every read).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "datum/grid.h"
#include "fuzz_support.h"

using zonvert::datum::HorizontalGrid;
using zonvert::datum::StepStatus;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zonvert::fuzzing::WriteTemplateFile("grid.bin",
                                      std::string(reinterpret_cast<const char*>(data), size));
  std::string why;
  const auto grid =
      HorizontalGrid::Open(zonvert::fuzzing::ScratchRoot() + "/template/grid.bin", &why);
  if (grid == nullptr) {
    if (why.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const auto b = grid->Bounds();
  const double width = b.east >= b.west ? b.east - b.west : b.east + 360.0 - b.west;
  // A lattice over the bounds and a step beyond them on every side.
  for (int i = -1; i <= 5; ++i) {
    for (int j = -1; j <= 5; ++j) {
      const double lon = b.west + width * i / 4.0;
      const double lat = b.south + (b.north - b.south) * j / 4.0;
      double x = NAN, y = NAN;
      Check(grid->Forward(lon, lat, &x, &y), x, y);
      x = y = NAN;
      Check(grid->Inverse(lon, lat, &x, &y), x, y);
    }
  }
  return 0;
}

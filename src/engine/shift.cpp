// The engine's datum shift: NADCON grids of every area held in memory,
// read once when the context opens and shared read-only by every thread.
#include <cmath>
#include <limits>

#include "engine/context.h"
#include "nadcon/nadcon.h"

namespace zonvert::engine {
namespace {

constexpr double kQuarterTurnDeg = 90.0;  // degrees, largest latitude
constexpr double kFullTurnDeg = 360.0;    // degrees
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int StatusOf(int32_t nadconStatus) {
  switch (nadconStatus) {
    case kNadconShifted: return ZV_OK;
    case kNadconOutside: return ZV_OUTSIDE_GRID;
    case kNadconNoConvergence: return ZV_NO_CONVERGENCE;
    default: return ZV_NO_RESULT;  // a grid value beyond its file: not with checked grids
  }
}

}  // namespace

struct ShiftGrids {
  NadconGrids grids;
};

std::shared_ptr<const ShiftGrids> LoadShiftGrids(const std::string& dataDir, std::string* report) {
  auto loaded = std::make_shared<ShiftGrids>();
  loaded->grids = LoadNadconGrids(dataDir, report);
  return loaded;
}

size_t ShiftPoints(const ShiftGrids& shiftGrids, bool toNad83, size_t n, const double* lat,
                   const double* lon, double* outLat, double* outLon, int* status) {
  const NadconGrids& grids = shiftGrids.grids;
  size_t shifted = 0;
  for (size_t i = 0; i < n; ++i) {
    const double phi = lat[i];
    const double lam = lon[i];
    int code = ZV_BAD_INPUT;
    double phiOut = kNaN;
    double lamOut = kNaN;
    if (std::isfinite(phi) && std::isfinite(lam) && std::fabs(phi) <= kQuarterTurnDeg) {
      NadconStep step = NadconShift(grids, toNad83, lam, phi);
      // A longitude in no area may lie in one a whole turn away (Alaska
      // and the Aleutians across 180 degrees): tried east, then west, and
      // the result brought back to the side of the input.
      for (double turn : {kFullTurnDeg, -kFullTurnDeg}) {
        if (step.status != kNadconOutside) break;
        NadconStep turned = NadconShift(grids, toNad83, lam + turn, phi);
        if (turned.status != kNadconOutside) {
          turned.lon -= turn;
          step = turned;
        }
      }
      code = StatusOf(step.status);
      if (code == ZV_OK) {
        phiOut = step.lat;
        lamOut = step.lon;
      }
    }
    outLat[i] = phiOut;
    outLon[i] = lamOut;
    if (status != nullptr) status[i] = code;
    if (code == ZV_OK) ++shifted;
  }
  return shifted;
}

}  // namespace zonvert::engine

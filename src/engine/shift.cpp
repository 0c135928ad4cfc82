// The engine's datum shift: NADCON grids of every area held in memory,
// read once when a shift (or the context's report) first needs them and
// shared read-only by every thread.  Each pair is read through the
// context's NadconPairCache, so that a grid a datum step has read already
// is the one shifted with, not a second copy.
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/context.h"
#include "nadcon/nadcon.h"

namespace zonvert::engine {
namespace {

int StatusOf(int32_t nadconStatus) {
  switch (nadconStatus) {
    case kNadconShifted: return ZV_OK;
    case kNadconOutside: return ZV_OUTSIDE_GRID;
    case kNadconNoConvergence: return ZV_NO_CONVERGENCE;
    default: return ZV_NO_RESULT;  // a grid value beyond its file or no shift: not with checked grids
  }
}

}  // namespace

// The grids and, per area, a pointer to its nodes (nullptr for an area
// left out), so that a shift looks its nodes up by index.
struct ShiftGrids {
  NadconGrids grids;
  std::array<const NadconNodes*, kNadconAreaCount> pairOf{};
};

namespace {

std::unique_ptr<const ShiftGrids> LoadShiftGrids(const std::string& dataDir,
                                                 const NadconPairCache* cache,
                                                 std::string* report) {
  auto loaded = std::make_unique<ShiftGrids>();
  loaded->grids = LoadNadconGrids(dataDir, report, cache);
  for (size_t area = 0; area < kNadconAreaCount; ++area) {
    loaded->pairOf[area] = loaded->grids.nodes[area].get();
  }
  return loaded;
}

}  // namespace

LazyShiftGrids::LazyShiftGrids(std::string dataDir, std::shared_ptr<const NadconPairCache> cache)
    : dataDir_(std::move(dataDir)), cache_(std::move(cache)) {}
LazyShiftGrids::~LazyShiftGrids() = default;

void LazyShiftGrids::Load(const std::string& openReport) const {
  std::call_once(once_, [this, &openReport] {
    try {
      std::string report = openReport;
      owned_ = LoadShiftGrids(dataDir_, cache_.get(), &report);
      grids_ = owned_.get();
      report_ = std::move(report);
    } catch (const std::bad_alloc&) {
      // No area at all rather than a part of one.  Nothing may throw out
      // of here: the callers are C functions.
      owned_.reset();
      static const ShiftGrids kNoArea;
      grids_ = &kNoArea;
      try {
        report_ = openReport + "NADCON grids: out of memory; no area is read\n";
      } catch (const std::bad_alloc&) {
        report_.clear();
      }
    }
  });
}

const ShiftGrids& LazyShiftGrids::Get(const std::string& openReport) const {
  Load(openReport);
  return *grids_;
}

const std::string& LazyShiftGrids::Report(const std::string& openReport) const {
  Load(openReport);
  return report_;
}

namespace {

template <bool kToNad83>
NadconStep ShiftOne(const ShiftGrids& shiftGrids, double lon, double lat) {
  auto pairOf = [&shiftGrids](int area) { return shiftGrids.pairOf[static_cast<size_t>(area)]; };
  if constexpr (kToNad83) {
    return NadconForward(shiftGrids.grids.table, pairOf, lon, lat);
  } else {
    return NadconInverse(shiftGrids.grids.table, pairOf, lon, lat);
  }
}

template <bool kToNad83>
size_t ShiftAll(const ShiftGrids& grids, size_t n, const double* lat, const double* lon,
                double* outLat, double* outLon, int* status) {
  size_t shifted = 0;
  for (size_t i = 0; i < n; ++i) {
    const double phi = lat[i];
    const double lam = lon[i];
    int code = ZV_BAD_INPUT;
    double phiOut = kNaN;
    double lamOut = kNaN;
    if (IsSoundGeographic(phi, lam)) {
      NadconStep step = ShiftOne<kToNad83>(grids, lam, phi);
      if (step.status == kNadconOutside) {
        // A longitude in no area may lie in one a whole turn away (Alaska
        // and the Aleutians across 180 degrees): tried east, then west,
        // and the result brought back to the side of the input.
        for (const double turn : {kFullTurnDeg, -kFullTurnDeg}) {
          NadconStep turned = ShiftOne<kToNad83>(grids, lam + turn, phi);
          if (turned.status != kNadconOutside) {
            turned.lon -= turn;
            step = turned;
            break;
          }
        }
      }
      code = StatusOf(step.status);
      // Checked grid values give finite shifts; a result that is not finite
      // is never reported as converted.
      if (code == ZV_OK && !(std::isfinite(step.lat) && std::isfinite(step.lon))) {
        code = ZV_NO_RESULT;
      }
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

}  // namespace

int NadconAreaOf(const ShiftGrids& grids, double lat, double lon) {
  if (!IsSoundGeographic(lat, lon)) return -1;
  NadconCell cell{};
  for (const double turn : {0.0, kFullTurnDeg, -kFullTurnDeg}) {
    if (NadconLocate(grids.grids.table, lon + turn, lat, &cell)) return cell.area;
  }
  return -1;
}

size_t ShiftPoints(const ShiftGrids& grids, bool toNad83, size_t n, const double* lat,
                   const double* lon, double* outLat, double* outLon, int* status) {
  return toNad83 ? ShiftAll<true>(grids, n, lat, lon, outLat, outLon, status)
                 : ShiftAll<false>(grids, n, lat, lon, outLat, outLon, status);
}

}  // namespace zonvert::engine

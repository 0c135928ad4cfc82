// Conversion entry (LLDRV_NEW) and the six projection routines of the
// exports: each applies the unit flags of the call at the edges around its
// family's kernel, over the prepared constants of the active record.
#include "legacy/conversion.h"

#include <bit>
#include <cstdint>

#include "legacy/legacy_state.h"
#include "legacy/zone_params.h"
#include "projections/kernel.h"
#include "projections/units.h"
#include "zonvert.h"

namespace zonvert {
namespace {

// One routine for every family: the edges of the exports around the
// kernel.  Geographic values in arc-seconds become degrees before the
// kernel and grid values in feet metres (`feet`), and the kernel's results
// go back to the units of outputUnits, exactly where the defined routines
// apply their factors.
template <typename Constants>
void RunRoutine(const ConversionState& state, const Constants& k, const units::FootFactors& feet,
                double* x, double* y, double* lat, double* lon) {
  using Ops = KernelOps<Constants>;
  if (state.direction == kGeographicToGrid) {
    double latDeg = *lat;
    double lonDeg = *lon;
    units::ApplyUnitFlag(state.inputUnits, units::kArcSecondsToDegrees, &latDeg, &lonDeg);
    GridPoint grid = Ops::Forward(k, latDeg, lonDeg);
    units::ApplyUnitFlag(state.outputUnits, feet.metresToFeet, &grid.x, &grid.y);
    *x = grid.x;
    *y = grid.y;
  } else if (state.direction == kGridToGeographic) {
    double xm = *x;
    double ym = *y;
    units::ApplyUnitFlag(state.inputUnits, feet.feetToMetres, &xm, &ym);
    GeoPoint geo = Ops::Inverse(k, xm, ym);
    units::ApplyUnitFlag(state.outputUnits, units::kDegreesToArcSeconds, &geo.lat, &geo.lon);
    *lat = geo.lat;
    *lon = geo.lon;
  }
}

// The routine of a family over the active slot's constants.  The slot's
// kernel is prepared for the family its zone code selects (SetActiveRecord);
// when it holds no constants of this family, nothing is read or written.
template <typename Constants>
void RunActive(const units::FootFactors& feet, double* x, double* y, double* lat, double* lon) {
  if (const Constants* k = std::get_if<Constants>(&gParamCache.activeKernel)) {
    RunRoutine(gConversionState, *k, feet, x, y, lat, lon);
  }
}

}  // namespace

void TransverseMercator(double* x, double* y, double* lat, double* lon) {
  RunActive<tmerc::Constants>(units::kUsSurveyFeet, x, y, lat, lon);
}

void LambertConformalConic(double* x, double* y, double* lat, double* lon) {
  RunActive<lcc::Constants>(units::kUsSurveyFeet, x, y, lat, lon);
}

void CassiniSoldner(double* x, double* y, double* lat, double* lon) {
  RunActive<cass::Constants>(units::kCassiniFeet, x, y, lat, lon);
}

void Bonne(double* x, double* y, double* lat, double* lon) {
  RunActive<bonne::Constants>(units::kUsSurveyFeet, x, y, lat, lon);
}

void ObliqueConformalDouble(double* x, double* y, double* lat, double* lon) {
  RunActive<ocd::Constants>(units::kUsSurveyFeet, x, y, lat, lon);
}

// Mercator takes its latitude of true scale and central meridian from the
// call's settings (single precision, widened as stored).  The scale factor
// is remembered for the e^2 and latitude seen last, compared as bit
// patterns: hosts convert many points with one zone and one setting.
void Mercator(double* x, double* y, double* lat, double* lon) {
  const ConversionState& state = gConversionState;
  if (state.direction != kGeographicToGrid && state.direction != kGridToGeographic) return;
  const ZoneParams& params = gParamCache.activeParams;
  const double e2 = params.p[1];
  MercatorScaleMemo& memo = gLegacy.mercatorScale;
  const uint64_t e2Bits = std::bit_cast<uint64_t>(e2);
  const uint32_t phi1Bits = std::bit_cast<uint32_t>(state.mercatorTrueScaleLat);
  if (!memo.valid || e2Bits != memo.e2Bits || phi1Bits != memo.phi1Bits) {
    memo.K = merc::ScaleFactor(e2, static_cast<double>(state.mercatorTrueScaleLat));
    memo.e2Bits = e2Bits;
    memo.phi1Bits = phi1Bits;
    memo.valid = true;
  }
  const merc::Constants k =
      merc::Prepare(params, memo.K, static_cast<double>(state.mercatorCentralMeridian));
  RunRoutine(state, k, units::kUsSurveyFeet, x, y, lat, lon);
}

// The legacy namespace of each family names its routine through its
// Constants; the families without a legacy kernel have none.
template <typename Constants> constexpr ProjectionRoutine kRoutineOf = nullptr;
template <> constexpr ProjectionRoutine kRoutineOf<tmerc::Constants> = &TransverseMercator;
template <> constexpr ProjectionRoutine kRoutineOf<lcc::Constants> = &LambertConformalConic;
template <> constexpr ProjectionRoutine kRoutineOf<merc::Constants> = &Mercator;
template <> constexpr ProjectionRoutine kRoutineOf<cass::Constants> = &CassiniSoldner;
template <> constexpr ProjectionRoutine kRoutineOf<bonne::Constants> = &Bonne;
template <> constexpr ProjectionRoutine kRoutineOf<ocd::Constants> = &ObliqueConformalDouble;

ProjectionRoutine RoutineOf(Family family) {
#define ZONVERT_ROUTINE_OF(id, name, legacy, exact) \
  case Family::id: return kRoutineOf<legacy::Constants>;
#define ZONVERT_NO_ROUTINE(id, name, exact) case Family::id:
  switch (family) {
    ZONVERT_LEGACY_FAMILIES(ZONVERT_ROUTINE_OF)
    ZONVERT_EXACT_FAMILIES(ZONVERT_NO_ROUTINE)
    case Family::kNone: break;
  }
#undef ZONVERT_ROUTINE_OF
#undef ZONVERT_NO_ROUTINE
  return nullptr;
}

int32_t ApplyZoneAliasRemembered(int32_t zone) {
  if (zone >= 0) return zone;
  AliasMemo& memo = gLegacy.lastAlias;
  if (memo.zone == zone) return memo.result;
  memo = AliasMemo{zone, ApplyZoneAlias(zone)};
  return memo.result;
}

}  // namespace zonvert

using namespace zonvert;

extern "C" ZONVERT_API void ZONVERT_CALL LLDRV_NEW(double* lat, double* lon, double* x, double* y,
                                                   int32_t zone, int32_t direction,
                                                   int32_t inputUnits, int32_t outputUnits,
                                                   int32_t hemisphere, float userCentralMeridian,
                                                   float mercatorTrueScaleLat,
                                                   float mercatorCentralMeridian) {
  if (lat == nullptr || lon == nullptr || x == nullptr || y == nullptr) return;

  ConversionState& state = gConversionState;
  state.direction = direction;
  state.inputUnits = inputUnits;
  state.outputUnits = outputUnits;
  state.hemisphere = hemisphere;
  state.userCentralMeridian = userCentralMeridian;
  state.zoneCode = zone;
  state.mercatorTrueScaleLat = mercatorTrueScaleLat;
  state.mercatorCentralMeridian = mercatorCentralMeridian;

  // Work on copies; the routine writes them and they go back at the end.
  double latCopy = *lat;
  double lonCopy = *lon;
  double xCopy = *x;
  double yCopy = *y;

  state.zoneCode = ApplyZoneAliasRemembered(zone);

  const bool haveRecord = LoadZoneParams();
  if (direction == kLoadOnly) return;

  // No record for the zone: no routine runs and the values go back as read.
  ProjectionRoutine routine = haveRecord ? SelectProjection(state.zoneCode) : nullptr;
  if (routine != nullptr) routine(&xCopy, &yCopy, &latCopy, &lonCopy);

  *lat = latCopy;
  *lon = lonCopy;
  *x = xCopy;
  *y = yCopy;
}

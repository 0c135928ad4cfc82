/*
 * Builds the exact projection kernel of an EPSG catalogue row from its definition text.
 * PrepareEpsgKernel resets the frame and reads units and axes first, because ReadCommon negates
 * the false origin by the frame's axis flags. It then matches the family name against the legacy
 * and exact family lists expanded as macros, and Build calls that family's DefineFromEpsg and
 * Prepare. Every failure leaves a one-line reason in *why.
 */
#include "zones/epsg_kernel.h"

#include <cmath>

#include "projections/definition_text.h"
#include "projections/epsg_values.h"

namespace zonvert {
namespace {

// Ellipsoid, origin and false origin, the longitude from Greenwich and the
// false origin signed for the axes.
bool ReadCommon(const DefinitionText& d, const EpsgFrame& frame, EpsgCommon* c, std::string* why) {
  if (!d.Ellipsoid(&c->a, &c->f)) {
    *why = "the definition gives no ellipsoid (+a with +rf or +b)";
    return false;
  }
  double pm = 0.0;
  // +pm is optional, but present and not an angle is an error.
  if (d.Has("pm") && !d.AngleDeg("pm", &pm)) {
    *why = "the prime meridian (+pm) is not an angle";
    return false;
  }
  // +lonc stands in when +lon_0 is absent.
  if (!d.AngleDeg("lon_0", &c->lon0Deg) && !d.AngleDeg("lonc", &c->lon0Deg)) {
    *why = "the definition gives no central meridian (+lon_0)";
    return false;
  }
  // Shifts the meridian to Greenwich: lon_0 = 3 with pm = 2 gives 5.
  c->lon0Deg += pm;
  if (!d.AngleDeg("lat_0", &c->lat0Deg)) c->lat0Deg = 0.0;
  if (!d.Number("x_0", &c->x0)) c->x0 = 0.0;
  if (!d.Number("y_0", &c->y0)) c->y0 = 0.0;
  if (frame.westing) c->x0 = -c->x0;
  if (frame.southing) c->y0 = -c->y0;
  // Written as a negated test so a NaN latitude is also refused.
  if (!(std::fabs(c->lat0Deg) <= kEpsgPoleDeg)) {
    *why = "the latitude of origin lies beyond the poles";
    return false;
  }
  return true;
}

bool ReadFrame(const DefinitionText& d, EpsgFrame* frame, std::string* why) {
  double toMeter;
  // +to_meter takes precedence over +units; the negated test refuses zero, negatives and NaN.
  if (d.Number("to_meter", &toMeter)) {
    if (!(toMeter > 0.0)) {
      *why = "+to_meter must be a positive number of metres";
      return false;
    }
    frame->metresPerUnit = toMeter;
  } else if (!d.MetresPerUnit(&frame->metresPerUnit)) {
    *why = "unknown +units";
    return false;
  }
  std::string axis;
  if (d.Text("axis", &axis)) {
    // Any 'w' or 's' anywhere in the text counts, matched in lower case only: "wsu" sets both
    // flags.
    frame->westing = axis.find('w') != std::string::npos;
    frame->southing = axis.find('s') != std::string::npos;
  }
  return true;
}

// The family's definition (DefineFromEpsg of its exact namespace, found
// through the Definition), then its kernel and ellipsoid.
template <typename Definition, typename PrepareFn>
bool Build(const DefinitionText& d, const EpsgCommon& c, PrepareFn prepare, Kernel* kernel,
           ExactEllipsoid* ellipsoid, std::string* why) {
  Definition definition{};
  // DefineFromEpsg is found by argument-dependent lookup in the namespace of Definition.
  if (!DefineFromEpsg(d, c, &definition, why)) return false;
  *kernel = prepare(definition);
  // The ellipsoid reported is the definition's, not the one read into EpsgCommon.
  ellipsoid->a = definition.a;
  ellipsoid->f = definition.f;
  return true;
}

}  // namespace

bool PrepareEpsgKernel(std::string_view family, std::string_view definition, Kernel* kernel,
                       ExactEllipsoid* ellipsoid, EpsgFrame* frame, std::string* why) {
  const DefinitionText d(definition);
  *frame = EpsgFrame{};
  if (!ReadFrame(d, frame, why)) return false;
  EpsgCommon c;
  if (!ReadCommon(d, *frame, &c, why)) return false;
// Each expansion is an if that returns on a match, so the first family whose name equals `family`
// wins.
#define ZONVERT_EPSG_BUILD(name, unit)                                                       \
  if (family == name) {                                                                    \
    return Build<unit##_exact::Definition>(d, c, unit##_exact::Prepare, kernel, ellipsoid, \
                                           why);                                           \
  }
#define ZONVERT_EPSG_OF_LEGACY(id, name, legacy, unit) ZONVERT_EPSG_BUILD(name, unit)
#define ZONVERT_EPSG_OF_EXACT(id, name, unit) ZONVERT_EPSG_BUILD(name, unit)
  ZONVERT_LEGACY_FAMILIES(ZONVERT_EPSG_OF_LEGACY)
  ZONVERT_EXACT_FAMILIES(ZONVERT_EPSG_OF_EXACT)
#undef ZONVERT_EPSG_OF_LEGACY
#undef ZONVERT_EPSG_OF_EXACT
#undef ZONVERT_EPSG_BUILD
  *why = "no exact kernel for the family '" + std::string(family) + "'";
  return false;
}

}  // namespace zonvert

#include "zones/epsg_kernel.h"

#include <cmath>

#include "projections/angles.h"
#include "zones/definition_text.h"

namespace zonvert {
namespace {

constexpr double kPoleDeg = 90.0;

struct Common {
  double a = 0.0, f = 0.0;
  double lat0Deg = 0.0, lon0Deg = 0.0;
  double x0 = 0.0, y0 = 0.0;
};

// Ellipsoid, origin and false origin, the longitude from Greenwich and the
// false origin signed for the axes.
bool ReadCommon(const DefinitionText& d, const EpsgFrame& frame, Common* c, std::string* why) {
  if (!d.Ellipsoid(&c->a, &c->f)) {
    *why = "the definition gives no ellipsoid (+a with +rf or +b)";
    return false;
  }
  double pm = 0.0;
  if (d.Has("pm") && !d.AngleDeg("pm", &pm)) {
    *why = "the prime meridian (+pm) is not an angle";
    return false;
  }
  if (!d.AngleDeg("lon_0", &c->lon0Deg) && !d.AngleDeg("lonc", &c->lon0Deg)) {
    *why = "the definition gives no central meridian (+lon_0)";
    return false;
  }
  c->lon0Deg += pm;
  if (!d.AngleDeg("lat_0", &c->lat0Deg)) c->lat0Deg = 0.0;
  if (!d.Number("x_0", &c->x0)) c->x0 = 0.0;
  if (!d.Number("y_0", &c->y0)) c->y0 = 0.0;
  if (frame.westing) c->x0 = -c->x0;
  if (frame.southing) c->y0 = -c->y0;
  if (!(std::fabs(c->lat0Deg) <= kPoleDeg)) {
    *why = "the latitude of origin lies beyond the poles";
    return false;
  }
  return true;
}

double ScaleOr(const DefinitionText& d, double fallback) {
  double k0;
  return d.Number("k_0", &k0) && k0 > 0.0 ? k0 : fallback;
}

bool ReadFrame(const DefinitionText& d, EpsgFrame* frame, std::string* why) {
  double toMeter;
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
    frame->westing = axis.find('w') != std::string::npos;
    frame->southing = axis.find('s') != std::string::npos;
  }
  return true;
}

// Each family's definition from the EPSG row's text and the parameters
// common to all (DefineFromEpsg, overloaded on the exact namespace's
// Definition).  Each fills *out and returns true, or returns false with a
// one-line reason in *why.
bool DefineFromEpsg(const DefinitionText& d, const Common& c, tmerc_exact::Definition* out,
                    std::string*) {
  *out = tmerc_exact::Definition{c.a, c.f, c.lat0Deg, c.lon0Deg, ScaleOr(d, 1.0), c.x0, c.y0};
  return true;
}

bool DefineFromEpsg(const DefinitionText& d, const Common& c, lcc_exact::Definition* out,
                    std::string* why) {
  lcc_exact::Definition l{};
  l.a = c.a;
  l.f = c.f;
  l.lat0Deg = c.lat0Deg;
  l.lon0Deg = c.lon0Deg;
  l.x0 = c.x0;
  l.y0 = c.y0;
  l.k0 = ScaleOr(d, 1.0);
  if (!d.AngleDeg("lat_1", &l.lat1Deg)) l.lat1Deg = c.lat0Deg;
  if (!d.AngleDeg("lat_2", &l.lat2Deg)) l.lat2Deg = l.lat1Deg;
  if (!(std::fabs(l.lat1Deg) < kPoleDeg) || !(std::fabs(l.lat2Deg) < kPoleDeg) ||
      l.lat1Deg + l.lat2Deg == 0.0) {
    *why = "the standard parallels define no cone";
    return false;
  }
  *out = l;
  return true;
}

bool DefineFromEpsg(const DefinitionText& d, const Common& c, merc_exact::Definition* out,
                    std::string* why) {
  merc_exact::Definition m{c.a, c.f, 0.0, c.lon0Deg, c.x0, c.y0};
  if (!d.AngleDeg("lat_ts", &m.latTsDeg)) {
    // Variant A: the scale k0 on the equator is that of the parallel
    // phi1 with k0 = cos phi1 / sqrt(1 - e^2 sin^2 phi1), i.e.
    // sin^2 phi1 = (1 - k0^2) / (1 - e^2 k0^2).
    const double k0 = ScaleOr(d, 1.0);
    const double e2 = c.f * (2.0 - c.f);
    const double s2 = (1.0 - k0 * k0) / (1.0 - e2 * k0 * k0);
    if (!(k0 <= 1.0) || !(s2 >= 0.0 && s2 < 1.0)) {
      *why = "Mercator's scale factor on the equator must lie in (0, 1]";
      return false;
    }
    m.latTsDeg = std::asin(std::sqrt(s2)) / angles::kDegToRad;
  }
  if (!(std::fabs(m.latTsDeg) < kPoleDeg)) {
    *why = "the latitude of true scale lies at or beyond a pole";
    return false;
  }
  *out = m;
  return true;
}

bool DefineFromEpsg(const DefinitionText&, const Common& c, cass_exact::Definition* out,
                    std::string*) {
  *out = cass_exact::Definition{c.a, c.f, c.lat0Deg, c.lon0Deg, c.x0, c.y0};
  return true;
}

bool DefineFromEpsg(const DefinitionText& d, const Common& c, bonne_exact::Definition* out,
                    std::string* why) {
  double lat1;
  if (!d.AngleDeg("lat_1", &lat1)) {
    *why = "Bonne needs its standard parallel (+lat_1)";
    return false;
  }
  *out = bonne_exact::Definition{c.a, c.f, lat1, c.lon0Deg, c.x0, c.y0};
  return true;
}

// The Hungarian projection has no EPSG rows of its own here: its zone is
// opened from the legacy record.
bool DefineFromEpsg(const DefinitionText&, const Common&, eov_exact::Definition*, std::string* why) {
  *why = "no exact kernel for the family 'eov'";
  return false;
}

bool DefineFromEpsg(const DefinitionText& d, const Common& c, hom_exact::Definition* out,
                    std::string* why) {
  hom_exact::Definition h{};
  h.a = c.a;
  h.f = c.f;
  h.latCDeg = c.lat0Deg;
  h.lonCDeg = c.lon0Deg;
  h.x0 = c.x0;
  h.y0 = c.y0;
  h.kC = ScaleOr(d, 1.0);
  if (!d.AngleDeg("alpha", &h.alphaCDeg)) {
    *why = "Hotine Oblique Mercator needs the azimuth of its initial line (+alpha)";
    return false;
  }
  if (!d.AngleDeg("gamma", &h.gammaCDeg)) h.gammaCDeg = h.alphaCDeg;
  h.variant = d.Has("no_uoff") ? hom_exact::Variant::kA : hom_exact::Variant::kB;
  *out = h;
  return true;
}

bool DefineFromEpsg(const DefinitionText& d, const Common& c, aea_exact::Definition* out,
                    std::string* why) {
  aea_exact::Definition q{};
  q.a = c.a;
  q.f = c.f;
  q.lat0Deg = c.lat0Deg;
  q.lon0Deg = c.lon0Deg;
  q.x0 = c.x0;
  q.y0 = c.y0;
  if (!d.AngleDeg("lat_1", &q.lat1Deg)) {
    *why = "Albers needs its standard parallels (+lat_1, +lat_2)";
    return false;
  }
  if (!d.AngleDeg("lat_2", &q.lat2Deg)) q.lat2Deg = q.lat1Deg;
  if (q.lat1Deg + q.lat2Deg == 0.0 || !(std::fabs(q.lat1Deg) < kPoleDeg) ||
      !(std::fabs(q.lat2Deg) < kPoleDeg)) {
    *why = "the standard parallels define no cone";
    return false;
  }
  *out = q;
  return true;
}

// The family's definition, then its kernel and ellipsoid.
template <typename Definition, typename PrepareFn>
bool Build(const DefinitionText& d, const Common& c, PrepareFn prepare, Kernel* kernel,
           ExactEllipsoid* ellipsoid, std::string* why) {
  Definition definition{};
  if (!DefineFromEpsg(d, c, &definition, why)) return false;
  *kernel = prepare(definition);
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
  Common c;
  if (!ReadCommon(d, *frame, &c, why)) return false;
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

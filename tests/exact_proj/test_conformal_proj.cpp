// The exact Transverse Mercator, Mercator and Lambert Conformal Conic
// kernels against PROJ on every catalogue zone of those families: the
// zone's record (con_dos.asc, after the block set-up) and its exact
// definition (zones/exact_conformal.h) against proj_create on the row's
// definition text, forward and inverse, over the zone's area of use (PROJ's
// database for rows with an EPSG code; a box around the central meridian
// otherwise) on a grid of points.  Every difference must stay within 1 mm;
// the largest of each family and direction is printed.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "projections/lambert_conformal_conic_exact.h"
#include "projections/mercator_exact.h"
#include "projections/transverse_mercator_exact.h"
#include "zones/catalogue.h"
#include "projections/definition_text.h"
#include "zones/exact_conformal.h"
#include "zones/parameter_file.h"
#include "zones/zone.h"
#include "zones/zone_code.h"

namespace {

using namespace zonvert;

constexpr double kLimitMetres = 1e-3;  // the exact method's bound against PROJ
constexpr int kGridSteps = 12;         // points per side of an area: kGridSteps + 1
constexpr double kPi = 3.14159265358979323846;
constexpr double kUtmHalfWidthDeg = 3.0;  // boxes of rows without an EPSG code
constexpr double kUtmSouthDeg = -80.0;
constexpr double kUtmNorthDeg = 84.0;

const std::string kTemplateDir = ZONVERT_TEMPLATE_DIR;

struct Box {
  double west, south, east, north;  // degrees; east > west (east may exceed 180)
};

// The catalogue and the parameter file of the source tree, read once.
struct Data {
  std::unique_ptr<std::string> catalogueText;  // the rows' texts view into it
  std::vector<CatalogueRow> rows;
  std::string parameterText;
  std::unique_ptr<ParameterIndex> index;
};
const Data& Shared() {
  static const Data data = [] {
    Data d;
    std::string csv, why;
    EXPECT_TRUE(ReadParameterFile(kTemplateDir + "/zones.csv", &csv));
    d.catalogueText = std::make_unique<std::string>(std::move(csv));
    EXPECT_TRUE(ParseCatalogue(d.catalogueText.get(), &d.rows, &why)) << why;
    EXPECT_TRUE(ReadParameterFile(kTemplateDir + "/" + kParameterFileName, &d.parameterText));
    d.index = std::make_unique<ParameterIndex>(d.parameterText);
    return d;
  }();
  return data;
}

// The largest difference seen, with where it was.
struct Worst {
  double metres = 0.0;
  std::string where;
  void Note(double d, const std::string& at) {
    if (d > metres || std::isnan(d)) {
      metres = std::isnan(d) ? INFINITY : d;
      where = at;
    }
  }
};

// A family's exact kernel behind one interface.
template <typename Constants>
struct Ops;
template <>
struct Ops<tmerc_exact::Constants> {
  static GridPoint Forward(const tmerc_exact::Constants& k, double lat, double lon) {
    return tmerc_exact::Forward(k, lat, lon);
  }
  static GeoPoint Inverse(const tmerc_exact::Constants& k, double x, double y) {
    return tmerc_exact::Inverse(k, x, y);
  }
};
template <>
struct Ops<merc_exact::Constants> {
  static GridPoint Forward(const merc_exact::Constants& k, double lat, double lon) {
    return merc_exact::Forward(k, lat, lon);
  }
  static GeoPoint Inverse(const merc_exact::Constants& k, double x, double y) {
    return merc_exact::Inverse(k, x, y);
  }
};
template <>
struct Ops<lcc_exact::Constants> {
  static GridPoint Forward(const lcc_exact::Constants& k, double lat, double lon) {
    return lcc_exact::Forward(k, lat, lon);
  }
  static GeoPoint Inverse(const lcc_exact::Constants& k, double x, double y) {
    return lcc_exact::Inverse(k, x, y);
  }
};

class Peer {
 public:
  Peer() : context_(proj_context_create()) {}
  ~Peer() { proj_context_destroy(context_); }
  PJ_CONTEXT* context() const { return context_; }

  // The area of use of EPSG:code, or `fallback`.
  Box AreaOf(const std::string& code, Box fallback) const {
    if (code.empty()) return fallback;
    PJ* crs = proj_create(context_, ("EPSG:" + code).c_str());
    Box box = fallback;
    double w, s, e, n;
    if (crs != nullptr && proj_get_area_of_use(context_, crs, &w, &s, &e, &n, nullptr) &&
        w > -1000.0) {
      box = Box{w, s, e < w ? e + 360.0 : e, n};
    }
    if (crs != nullptr) proj_destroy(crs);
    return box;
  }

 private:
  PJ_CONTEXT* context_;
};

// Compares one zone's exact kernel with PROJ on `definition` over `box`.
template <typename Constants>
void CompareWithPeer(const Peer& peer, const std::string& label, const std::string& definition,
                     const Constants& k, const Box& box, Worst* forward, Worst* inverse) {
  PJ* P = proj_create(peer.context(), definition.c_str());
  ASSERT_NE(P, nullptr) << label << ": PROJ rejects " << definition;
  double metresPerUnit = 1.0;
  ASSERT_TRUE(DefinitionText(definition).MetresPerUnit(&metresPerUnit)) << definition;
  const double a = 6378137.0;  // to turn angle differences into metres (any ellipsoid will do)
  for (int i = 0; i <= kGridSteps; ++i) {
    for (int j = 0; j <= kGridSteps; ++j) {
      const double lat = box.south + (box.north - box.south) * i / kGridSteps;
      const double lon = box.west + (box.east - box.west) * j / kGridSteps;
      std::ostringstream at;
      at.precision(12);
      at << label << " at " << lat << ", " << lon;
      const PJ_COORD g = proj_trans(P, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
      if (g.xy.x == HUGE_VAL) continue;  // outside PROJ's domain
      const double x = g.xy.x * metresPerUnit, y = g.xy.y * metresPerUnit;
      const GridPoint ours = Ops<Constants>::Forward(k, lat, lon);
      forward->Note(std::hypot(ours.x - x, ours.y - y), at.str());

      const PJ_COORD p = proj_trans(P, PJ_INV, g);
      const double plat = proj_todeg(p.lp.phi), plon = proj_todeg(p.lp.lam);
      const GeoPoint back = Ops<Constants>::Inverse(k, x, y);
      const double dLon = std::remainder(back.lon - plon, 360.0);
      const double dMetres =
          std::hypot(back.lat - plat, dLon * std::cos(plat * kPi / 180.0)) * kPi / 180.0 * a;
      inverse->Note(dMetres, at.str());
    }
  }
  proj_destroy(P);
}

// The definition text with +name=value replaced (or added).
std::string WithParameter(const std::string& definition, const std::string& name,
                          const std::string& value) {
  std::istringstream in(definition);
  std::string token, out;
  while (in >> token) {
    if (token.rfind("+" + name + "=", 0) == 0) continue;
    out += token + " ";
  }
  return out + "+" + name + "=" + value;
}

struct FamilyResult {
  Worst forward, inverse;
  int zones = 0;
};

void Report(const char* family, const FamilyResult& r) {
  std::cout << family << ": " << r.zones << " zone definitions; largest forward difference "
            << r.forward.metres * 1e3 << " mm (" << r.forward.where << "), inverse "
            << r.inverse.metres * 1e3 << " mm (" << r.inverse.where << ")\n";
  EXPECT_GT(r.zones, 0) << family;
  EXPECT_LE(r.forward.metres, kLimitMetres) << family << " forward at " << r.forward.where;
  EXPECT_LE(r.inverse.metres, kLimitMetres) << family << " inverse at " << r.inverse.where;
}

// The zone of a catalogue row with its record after the block set-up.
bool BuildRowZone(const CatalogueRow& row, const ZoneSettings& settings, Zone* zone) {
  const int32_t code = ApplyZoneAlias(row.code);
  return BuildZone(code, *Shared().index, settings, zone) == ZoneStatus::kOk;
}

TEST(ExactAgainstPeer, TransverseMercatorZones) {
  const Peer peer;
  FamilyResult result;
  for (const CatalogueRow& row : Shared().rows) {
    if (!row.hasCode || row.family != "tmerc") continue;
    const int32_t code = ApplyZoneAlias(row.code);
    const bool userMeridian = IsBlockCode(code) && code % 100 == kSuffixUserMeridian;
    const bool utm = IsBlockCode(code) && !userMeridian;
    for (const bool south : {false, true}) {
      if (south && !utm) continue;
      SCOPED_TRACE(std::string(row.key) + (south ? " south" : ""));
      ZoneSettings settings;
      settings.south = south;
      settings.userCentralMeridianDeg = 9.0;
      Zone zone;
      ASSERT_TRUE(BuildRowZone(row, settings, &zone));
      ASSERT_EQ(zone.family, Family::kTransverseMercator);
      std::string definition = std::string(row.definition) + (south ? " +south" : "");
      if (userMeridian) definition = WithParameter(definition, "lon_0", "9");
      const DefinitionText catalogue(definition);
      tmerc_exact::Definition d;
      std::string why;
      ASSERT_TRUE(DefineExact(code, zone.record, settings, catalogue, &d, &why)) << why;
      // The record alone defines the zone: the catalogue is not needed.
      tmerc_exact::Definition alone;
      ASSERT_TRUE(DefineExact(code, zone.record, settings, DefinitionText(), &alone, &why))
          << why;
      EXPECT_EQ(alone.lat0Deg, d.lat0Deg);
      EXPECT_NEAR(alone.x0, d.x0, 1e-9);
      EXPECT_NEAR(alone.y0, d.y0, 1e-9);

      const Box fallback{d.lon0Deg - kUtmHalfWidthDeg, south ? kUtmSouthDeg : 0.0,
                         d.lon0Deg + kUtmHalfWidthDeg, south ? 0.0 : kUtmNorthDeg};
      const Box box = peer.AreaOf(std::string(south ? row.epsgSouth : row.epsg), fallback);
      CompareWithPeer(peer, std::string(row.key) + (south ? "S" : ""), definition, tmerc_exact::Prepare(d), box,
                      &result.forward, &result.inverse);
      ++result.zones;
    }
  }
  Report("tmerc", result);
}

TEST(ExactAgainstPeer, MercatorZones) {
  const Peer peer;
  FamilyResult result;
  // Latitude of true scale and central meridian of the call (degrees).
  const std::pair<double, double> settingsCases[] = {
      {0.0, 0.0}, {30.0, -75.5}, {-45.25, 100.0}, {60.0, 179.5}};
  for (const CatalogueRow& row : Shared().rows) {
    if (!row.hasCode || row.family != "merc") continue;
    for (const auto& [latTs, lon0] : settingsCases) {
      SCOPED_TRACE(std::string(row.key) + " lat_ts " + std::to_string(latTs) + " lon_0 " + std::to_string(lon0));
      ZoneSettings settings;
      settings.mercatorTrueScaleLatDeg = latTs;
      settings.mercatorCentralMeridianDeg = lon0;
      Zone zone;
      ASSERT_TRUE(BuildRowZone(row, settings, &zone));
      ASSERT_EQ(zone.family, Family::kMercator);
      std::ostringstream ts, cm;
      ts.precision(17);
      cm.precision(17);
      ts << latTs;
      cm << lon0;
      const std::string definition =
          WithParameter(WithParameter(std::string(row.definition), "lat_ts", ts.str()), "lon_0", cm.str());
      merc_exact::Definition d;
      std::string why;
      ASSERT_TRUE(DefineExact(ApplyZoneAlias(row.code), zone.record, settings,
                              DefinitionText(definition), &d, &why))
          << why;
      const Box box = peer.AreaOf(std::string(row.epsg), Box{-180.0, kUtmSouthDeg, 180.0, kUtmNorthDeg});
      CompareWithPeer(peer, std::string(row.key), definition, merc_exact::Prepare(d), box, &result.forward,
                      &result.inverse);
      ++result.zones;
    }
  }
  Report("merc", result);
}

TEST(ExactAgainstPeer, LambertConformalConicZones) {
  const Peer peer;
  FamilyResult result;
  for (const CatalogueRow& row : Shared().rows) {
    if (!row.hasCode || row.family != "lcc") continue;
    SCOPED_TRACE(row.key);
    const ZoneSettings settings;
    Zone zone;
    ASSERT_TRUE(BuildRowZone(row, settings, &zone));
    ASSERT_EQ(zone.family, Family::kLambertConformalConic);
    const int32_t code = ApplyZoneAlias(row.code);
    lcc_exact::Definition d;
    std::string why;
    ASSERT_TRUE(
        DefineExact(code, zone.record, settings, DefinitionText(row.definition), &d, &why))
        << why;
    // Without the catalogue the cone's defining latitudes are missing.
    lcc_exact::Definition alone;
    EXPECT_FALSE(DefineExact(code, zone.record, settings, DefinitionText(), &alone, &why));
    EXPECT_NE(why.find("lat_1"), std::string::npos) << why;

    double lat0 = d.lat0Deg;
    const Box fallback{d.lon0Deg - 5.0, lat0 - 5.0, d.lon0Deg + 5.0, lat0 + 5.0};
    CompareWithPeer(peer, std::string(row.key), std::string(row.definition), lcc_exact::Prepare(d),
                    peer.AreaOf(std::string(row.epsg), fallback), &result.forward, &result.inverse);
    ++result.zones;
  }
  Report("lcc", result);
}

// A false origin stored as legacy feet (1/3.28083333 m each) comes back in
// exact US survey feet: any value for a zone defined in US survey feet,
// whole feet otherwise; metric values are kept.
TEST(ExactDefinitions, FalseOriginInLegacyFeet) {
  const struct {
    double record;
    bool usSurveyFeet;
    double exact;
  } cases[] = {
      {609601.2198217945, false, 609601.2192024384},   // 2000000 US ft, State Plane 1927
      {152400.30495544864, false, 152400.3048006096},  // 500000 US ft
      {152400.30495544864, true, 152400.3048006096},
      {1276106.4518934279, true, 1276106.4505969011},   // 4186692.58 US ft (California VII)
      {1276106.4518934279, false, 1276106.4518934279},  // not whole feet: kept
      {500000.0, false, 500000.0},                      // metres
      {10000000.0, false, 10000000.0},
      {0.0, false, 0.0},
      {-100000.0, false, -100000.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(ExactFalseOrigin(c.record, c.usSurveyFeet), c.exact, 2e-9) << c.record;
  }
}

// A record without an ellipsoid falls back to the catalogue; without either
// the definition fails with a reason.
TEST(ExactDefinitions, RecordGapsFallBackToTheCatalogue) {
  ZoneParams record{};
  const ZoneSettings settings;
  tmerc_exact::Definition d;
  std::string why;
  EXPECT_FALSE(DefineExact(8001, record, settings, DefinitionText(), &d, &why));
  EXPECT_NE(why.find("ellipsoid"), std::string::npos) << why;
  record.p[3] = NAN;
  record.p[5] = NAN;
  const DefinitionText bng(
      "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000.0 +y_0=-100000.0 "
      "+a=6377563.396 +rf=299.3249646 +units=m");
  ASSERT_TRUE(DefineExact(8001, record, settings, bng, &d, &why)) << why;
  EXPECT_EQ(d.a, 6377563.396);
  EXPECT_EQ(d.k0, 0.9996012717);
  EXPECT_EQ(d.lon0Deg, -2.0);
  EXPECT_EQ(d.lat0Deg, 0.0);  // P8 = 0 in the record: the equator
  merc_exact::Definition m;
  ZoneSettings polar;
  polar.mercatorTrueScaleLatDeg = 90.0;
  record.p[0] = 6378137.0;
  record.p[1] = 0.0066943799901413165;
  EXPECT_FALSE(DefineExact(99, record, polar, DefinitionText(), &m, &why));
  EXPECT_NE(why.find("true scale"), std::string::npos) << why;
}

}  // namespace

// The exact Cassini-Soldner and Bonne kernels against PROJ (cass, bonne)
// over every catalogue zone of the two families: the zone is built from
// the parameter file (record) and its definition function, PROJ from the
// row's definition text.  Points fill the zone's area of use, that of
// "EPSG:<row.epsg>" in PROJ's database; a row without an EPSG code (the two
// Bonne zones) takes a box of +-8 degrees of latitude and longitude about
// its origin, which covers mainland Portugal and France.  Requirement: at
// most 1 mm in both directions; the largest difference of each family is
// printed.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "projections/bonne_exact.h"
#include "projections/cassini_soldner_exact.h"
#include "projections/meridian_exact.h"
#include "zones/catalogue.h"
#include "projections/definition_text.h"
#include "zones/exact_cass_bonne.h"
#include "zones/parameter_file.h"
#include "zones/zone.h"

namespace zonvert {
namespace {

constexpr double kToleranceMetres = 1e-3;
constexpr double kBoxHalfWidthDeg = 8.0;  // rows without an EPSG code
constexpr int kSteps = 40;                // grid of (kSteps + 1)^2 points per zone
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

struct Box {
  double west, south, east, north;
};

struct Data {
  std::unique_ptr<std::string> catalogueText;  // the rows' texts view into it
  std::vector<CatalogueRow> rows;
  std::unique_ptr<ParameterIndex> index;
};

const Data& TemplateData() {
  static const Data data = [] {
    Data d;
    std::string text, error;
    const std::string dir = ZONVERT_TEMPLATE_DIR;
    if (ReadParameterFile(dir + "/" + kParameterFileName, &text)) {
      d.index = std::make_unique<ParameterIndex>(text);
    }
    std::FILE* file = std::fopen((dir + "/zones.csv").c_str(), "rb");
    if (file != nullptr) {
      std::string csv;
      char buffer[4096];
      size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) csv.append(buffer, got);
      std::fclose(file);
      d.catalogueText = std::make_unique<std::string>(std::move(csv));
      ParseCatalogue(d.catalogueText.get(), &d.rows, &error);
    }
    return d;
  }();
  return data;
}

struct Peer {
  PJ_CONTEXT* context = proj_context_create();
  ~Peer() { proj_context_destroy(context); }
};

// PROJ's area of use of EPSG:<code>, degrees.
bool AreaOfUse(PJ_CONTEXT* context, const std::string& code, Box* box) {
  PJ* crs = proj_create(context, ("EPSG:" + code).c_str());
  if (crs == nullptr) return false;
  const bool ok = proj_get_area_of_use(context, crs, &box->west, &box->south, &box->east,
                                       &box->north, nullptr) != 0;
  proj_destroy(crs);
  return ok && box->west > -1000.0;
}

// Largest forward and inverse differences (metres) of one zone.
struct Differences {
  double forward = 0.0;
  double inverse = 0.0;
};

// Compares `Fwd`/`Inv` with PROJ's operation over the box.  The inverse is
// fed PROJ's grid coordinates of each point; its difference is the ground
// distance between the two geographic results.
template <typename Constants, typename Fwd, typename Inv>
Differences Compare(PJ* peer, const Constants& k, const meridian_exact::Series& ellipsoid,
                    const Box& box, Fwd forward, Inv inverse) {
  Differences d;
  for (int i = 0; i <= kSteps; ++i) {
    for (int j = 0; j <= kSteps; ++j) {
      const double lat = box.south + (box.north - box.south) * i / kSteps;
      const double lon = box.west + (box.east - box.west) * j / kSteps;
      const PJ_COORD p =
          proj_trans(peer, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
      const GridPoint g = forward(k, lat, lon);
      d.forward = std::max(d.forward, std::hypot(g.x - p.xy.x, g.y - p.xy.y));

      const PJ_COORD q = proj_trans(peer, PJ_INV, p);
      const GeoPoint ours = inverse(k, p.xy.x, p.xy.y);
      const double phi = lat * kDegToRad;
      const double dNorth = (ours.lat - proj_todeg(q.lp.phi)) * kDegToRad *
                            meridian_exact::MeridianRadius(ellipsoid, phi);
      const double dEast = std::remainder(ours.lon - proj_todeg(q.lp.lam), 360.0) * kDegToRad *
                           meridian_exact::PrimeVerticalRadius(ellipsoid, phi) * std::cos(phi);
      d.inverse = std::max(d.inverse, std::hypot(dNorth, dEast));
    }
  }
  return d;
}

class CassBonneAgainstProj : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(TemplateData().index, nullptr) << "no parameter file in " << ZONVERT_TEMPLATE_DIR;
    ASSERT_FALSE(TemplateData().rows.empty()) << "no catalogue in " << ZONVERT_TEMPLATE_DIR;
  }

  // The zone of `row` built from the parameter file.
  Zone BuildRowZone(const CatalogueRow& row) {
    Zone zone;
    EXPECT_EQ(BuildZone(row.code, *TemplateData().index, ZoneSettings{}, &zone), ZoneStatus::kOk);
    return zone;
  }

  Box AreaOf(const CatalogueRow& row, double lat0, double lon0) {
    Box box{lon0 - kBoxHalfWidthDeg, lat0 - kBoxHalfWidthDeg, lon0 + kBoxHalfWidthDeg,
            lat0 + kBoxHalfWidthDeg};
    if (!row.epsg.empty()) {
      EXPECT_TRUE(AreaOfUse(peer_.context, std::string(row.epsg), &box)) << row.epsg;
    }
    return box;
  }

  Peer peer_;
};

TEST_F(CassBonneAgainstProj, EveryCassiniZoneWithinOneMillimetre) {
  Differences worst;
  int zones = 0;
  for (const CatalogueRow& row : TemplateData().rows) {
    if (!row.hasCode || row.family != "cass") continue;
    SCOPED_TRACE(row.key);
    const Zone zone = BuildRowZone(row);
    const DefinitionText text(row.definition);
    cass_exact::Definition def{};
    std::string why;
    ASSERT_TRUE(DefineExact(row.code, zone.record, ZoneSettings{}, text, &def, &why))
        << why;
    const cass_exact::Constants k = cass_exact::Prepare(def);
    PJ* peer = proj_create(peer_.context, row.definition.c_str());
    ASSERT_NE(peer, nullptr) << row.definition;
    const Differences d = Compare(peer, k, k.meridian, AreaOf(row, def.lat0Deg, def.lon0Deg),
                                  [](const auto& c, double lat, double lon) {
                                    return cass_exact::Forward(c, lat, lon);
                                  },
                                  [](const auto& c, double x, double y) {
                                    return cass_exact::Inverse(c, x, y);
                                  });
    EXPECT_LE(d.forward, kToleranceMetres);
    EXPECT_LE(d.inverse, kToleranceMetres);
    std::printf("  %-24s forward %.3e m  inverse %.3e m\n", row.key.c_str(), d.forward, d.inverse);
    worst.forward = std::max(worst.forward, d.forward);
    worst.inverse = std::max(worst.inverse, d.inverse);
    proj_destroy(peer);
    ++zones;
  }
  EXPECT_GT(zones, 0);
  std::printf("cass: largest difference from PROJ: forward %.3e m, inverse %.3e m\n", worst.forward,
              worst.inverse);
}

TEST_F(CassBonneAgainstProj, EveryBonneZoneWithinOneMillimetre) {
  Differences worst;
  int zones = 0;
  for (const CatalogueRow& row : TemplateData().rows) {
    if (!row.hasCode || row.family != "bonne") continue;
    SCOPED_TRACE(row.key);
    const Zone zone = BuildRowZone(row);
    const DefinitionText text(row.definition);
    bonne_exact::Definition def{};
    std::string why;
    ASSERT_TRUE(DefineExact(row.code, zone.record, ZoneSettings{}, text, &def, &why))
        << why;
    const bonne_exact::Constants k = bonne_exact::Prepare(def);
    PJ* peer = proj_create(peer_.context, row.definition.c_str());
    ASSERT_NE(peer, nullptr) << row.definition;
    const Differences d = Compare(peer, k, k.meridian, AreaOf(row, def.lat1Deg, def.lon0Deg),
                                  [](const auto& c, double lat, double lon) {
                                    return bonne_exact::Forward(c, lat, lon);
                                  },
                                  [](const auto& c, double x, double y) {
                                    return bonne_exact::Inverse(c, x, y);
                                  });
    EXPECT_LE(d.forward, kToleranceMetres);
    EXPECT_LE(d.inverse, kToleranceMetres);
    std::printf("  %-24s forward %.3e m  inverse %.3e m\n", row.key.c_str(), d.forward, d.inverse);
    worst.forward = std::max(worst.forward, d.forward);
    worst.inverse = std::max(worst.inverse, d.inverse);
    proj_destroy(peer);
    ++zones;
  }
  EXPECT_GT(zones, 0);
  std::printf("bonne: largest difference from PROJ: forward %.3e m, inverse %.3e m\n",
              worst.forward, worst.inverse);
}

// The values taken from the record agree with the catalogue's own text:
// the origin recovered from the stored meridian distance, the central
// meridian and the ellipsoid.  A wrong slot or factor shows here first.
TEST_F(CassBonneAgainstProj, RecordValuesAgreeWithTheCatalogue) {
  for (const CatalogueRow& row : TemplateData().rows) {
    if (!row.hasCode || (row.family != "cass" && row.family != "bonne")) continue;
    SCOPED_TRACE(row.key);
    const Zone zone = BuildRowZone(row);
    const DefinitionText text(row.definition);
    const DefinitionText none;
    double a = 0, f = 0, lat = 0, lon = 0, x0 = 0, y0 = 0;
    ASSERT_TRUE(text.Ellipsoid(&a, &f));
    ASSERT_TRUE(text.AngleDeg(row.family == "cass" ? "lat_0" : "lat_1", &lat));
    ASSERT_TRUE(text.AngleDeg("lon_0", &lon));
    text.Number("x_0", &x0);
    text.Number("y_0", &y0);
    std::string why;
    double gotA, gotF, gotLat, gotLon, gotX0, gotY0;
    if (row.family == "cass") {
      cass_exact::Definition d{};
      // Without the catalogue: everything from the record.
      ASSERT_TRUE(DefineExact(row.code, zone.record, ZoneSettings{}, none, &d, &why))
          << why;
      gotA = d.a, gotF = d.f, gotLat = d.lat0Deg, gotLon = d.lon0Deg, gotX0 = d.x0, gotY0 = d.y0;
    } else {
      bonne_exact::Definition d{};
      ASSERT_TRUE(DefineExact(row.code, zone.record, ZoneSettings{}, text, &d, &why))
          << why;
      gotA = d.a, gotF = d.f, gotLat = d.lat1Deg, gotLon = d.lon0Deg, gotX0 = d.x0, gotY0 = d.y0;
    }
    EXPECT_EQ(gotA, a);
    EXPECT_NEAR(gotF, f, 1e-15);
    EXPECT_NEAR(gotLat, lat, 1e-12);  // degrees; 1e-12 is 0.1 micrometre
    EXPECT_NEAR(gotLon, lon, 1e-12);
    EXPECT_EQ(gotX0, x0);
    EXPECT_EQ(gotY0, y0);
  }
}

// Convergence and scales against proj_factors at the corners and the
// middle of each zone's area (of the Cassini-Soldner zones; Bonne at
// points about its origin).
TEST_F(CassBonneAgainstProj, FactorsAgreeWithProj) {
  for (const CatalogueRow& row : TemplateData().rows) {
    if (!row.hasCode || (row.family != "cass" && row.family != "bonne")) continue;
    SCOPED_TRACE(row.key);
    const Zone zone = BuildRowZone(row);
    const DefinitionText text(row.definition);
    std::string why;
    PJ* peer = proj_create(peer_.context, row.definition.c_str());
    ASSERT_NE(peer, nullptr);
    cass_exact::Constants c{};
    bonne_exact::Constants b{};
    Box box{};
    if (row.family == "cass") {
      cass_exact::Definition d{};
      ASSERT_TRUE(DefineExact(row.code, zone.record, ZoneSettings{}, text, &d, &why))
          << why;
      c = cass_exact::Prepare(d);
      box = AreaOf(row, d.lat0Deg, d.lon0Deg);
    } else {
      bonne_exact::Definition d{};
      ASSERT_TRUE(DefineExact(row.code, zone.record, ZoneSettings{}, text, &d, &why))
          << why;
      b = bonne_exact::Prepare(d);
      box = AreaOf(row, d.lat1Deg, d.lon0Deg);
    }
    const double lats[] = {box.south, 0.5 * (box.south + box.north), box.north};
    const double lons[] = {box.west, 0.5 * (box.west + box.east), box.east};
    for (double lat : lats) {
      for (double lon : lons) {
        const PointFactors ours = row.family == "cass" ? cass_exact::Factors(c, lat, lon)
                                                       : bonne_exact::Factors(b, lat, lon);
        const PJ_FACTORS p = proj_factors(peer, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
        EXPECT_NEAR(ours.gammaDeg, proj_todeg(p.meridian_convergence), 1e-7) << lat << " " << lon;
        EXPECT_NEAR(ours.h, p.meridional_scale, 1e-8) << lat << " " << lon;
        EXPECT_NEAR(ours.k, p.parallel_scale, 1e-8) << lat << " " << lon;
      }
    }
    proj_destroy(peer);
  }
}

}  // namespace
}  // namespace zonvert

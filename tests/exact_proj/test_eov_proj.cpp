// The exact EOV kernel, built from the shipped parameter file and catalogue
// row through DefineExact, against PROJ (Debian libproj-dev) over
// EPSG:23700's area of use: the row's own definition string as a PROJ
// conversion, and the EPSG:4237 (HD72) to EPSG:23700 operation from PROJ's
// database.  Forward and inverse, on a grid of points, within 1 mm.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "projections/oblique_mercator_exact.h"
#include "zones/catalogue.h"
#include "projections/definition_text.h"
#include "zones/exact_eov.h"
#include "zones/parameter_file.h"
#include "zones/zone_code.h"

namespace zonvert {
namespace {

const std::string kTemplateDir = ZONVERT_TEMPLATE_DIR;
constexpr double kToleranceMetres = 1e-3;
constexpr int kSamplesPerSide = 60;  // grid of 60 x 60 points
constexpr double kDegToRad = std::numbers::pi / 180.0;

// The exact kernel of the catalogue's "eov" row, as a zone would build it.
struct EovZone {
  std::unique_ptr<std::string> catalogueText;  // the row's texts view into it
  CatalogueRow row;
  eov_exact::Constants k{};
};

void BuildEov(EovZone* zone) {
  zone->catalogueText = std::make_unique<std::string>();
  std::string& text = *zone->catalogueText;
  ASSERT_TRUE(ReadParameterFile(kTemplateDir + "/zones.csv", &text));
  std::vector<CatalogueRow> rows;
  std::string why;
  ASSERT_TRUE(ParseCatalogue(&text, &rows, &why)) << why;
  ResolvedName name;
  ASSERT_TRUE(ResolveName("eov", rows, &name, &why)) << why;
  ASSERT_GE(name.row, 0);
  zone->row = rows[static_cast<size_t>(name.row)];
  ASSERT_EQ(zone->row.epsg, "23700");

  std::string parameters;
  ASSERT_TRUE(ReadParameterFile(kTemplateDir + "/" + kParameterFileName, &parameters));
  const ParameterIndex index(parameters);
  const ZoneParams* record = index.Find(FileKeyOf(zone->row.code));
  ASSERT_NE(record, nullptr);
  eov_exact::Definition d{};
  ASSERT_TRUE(DefineExact(zone->row.code, *record, ZoneSettings{},
                          DefinitionText(zone->row.definition), &d, &why))
      << why;
  zone->k = eov_exact::Prepare(d);
}

// Bounds of an area of use, degrees.
struct Box {
  double west, south, east, north;
};

// Largest forward (grid, metres) and inverse (ground, metres) difference
// between the kernel and a PROJ operation taking (lon, lat) in `geoUnit`
// to (easting, northing).
struct Differences {
  double forward = 0.0;
  double inverse = 0.0;
};

Differences Compare(const eov_exact::Constants& k, PJ* op, double geoUnit, const Box& box) {
  std::vector<double> lon, lat;
  for (int i = 0; i < kSamplesPerSide; ++i) {
    for (int j = 0; j < kSamplesPerSide; ++j) {
      lat.push_back(box.south + (box.north - box.south) * i / (kSamplesPerSide - 1));
      lon.push_back(box.west + (box.east - box.west) * j / (kSamplesPerSide - 1));
    }
  }
  const size_t n = lat.size();
  // Forward by PROJ; the kernel forward of the same points.
  std::vector<double> x(n), y(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = lon[i] * geoUnit;
    y[i] = lat[i] * geoUnit;
  }
  EXPECT_EQ(proj_trans_generic(op, PJ_FWD, x.data(), sizeof(double), n, y.data(), sizeof(double), n,
                               nullptr, 0, 0, nullptr, 0, 0),
            n);
  Differences d;
  const double e2 = k.e2;
  for (size_t i = 0; i < n; ++i) {
    const GridPoint g = eov_exact::Forward(k, lat[i], lon[i]);
    d.forward = std::max(d.forward, std::hypot(g.x - x[i], g.y - y[i]));
    // The kernel inverse of PROJ's grid point, as a distance on the ground.
    const GeoPoint p = eov_exact::Inverse(k, x[i], y[i]);
    const double sinPhi = std::sin(lat[i] * kDegToRad);
    const double w = std::sqrt(1.0 - e2 * sinPhi * sinPhi);
    const double north = (p.lat - lat[i]) * kDegToRad * k.a * (1.0 - e2) / (w * w * w);
    const double east = (p.lon - lon[i]) * kDegToRad * k.a / w * std::cos(lat[i] * kDegToRad);
    d.inverse = std::max(d.inverse, std::hypot(north, east));
  }
  return d;
}

TEST(EovExactAgainstProj, CatalogueRowOverTheAreaOfUse) {
  EovZone zone;
  BuildEov(&zone);
  if (HasFatalFailure()) return;

  PJ_CONTEXT* ctx = proj_context_create();
  PJ* crs = proj_create(ctx, "EPSG:23700");
  ASSERT_NE(crs, nullptr);
  Box box{};
  ASSERT_TRUE(proj_get_area_of_use(ctx, crs, &box.west, &box.south, &box.east, &box.north, nullptr));
  proj_destroy(crs);

  // The row's definition as a PROJ conversion: radians in, metres out.
  PJ* own = proj_create(ctx, zone.row.definition.c_str());
  ASSERT_NE(own, nullptr) << zone.row.definition;
  const Differences a = Compare(zone.k, own, kDegToRad, box);
  proj_destroy(own);

  // EPSG:23700 from HD72 geographic, in (lon, lat) degrees to (E, N) order.
  PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4237", "EPSG:23700", nullptr);
  ASSERT_NE(raw, nullptr);
  PJ* epsg = proj_normalize_for_visualization(ctx, raw);
  proj_destroy(raw);
  ASSERT_NE(epsg, nullptr);
  const Differences b = Compare(zone.k, epsg, 1.0, box);
  proj_destroy(epsg);
  proj_context_destroy(ctx);

  std::printf("area of use %.2f..%.2f E, %.2f..%.2f N; largest difference, metres: "
              "definition forward %.3g inverse %.3g; EPSG:23700 forward %.3g inverse %.3g\n",
              box.west, box.east, box.south, box.north, a.forward, a.inverse, b.forward, b.inverse);
  EXPECT_LE(a.forward, kToleranceMetres);
  EXPECT_LE(a.inverse, kToleranceMetres);
  EXPECT_LE(b.forward, kToleranceMetres);
  EXPECT_LE(b.inverse, kToleranceMetres);
}

}  // namespace
}  // namespace zonvert

// Mercator (variant C), EPSG method 1044, through the Mercator kernel: an
// EPSG row's definition with a latitude of false origin (+lat_0) as
// zones/epsg_kernel.cpp opens it, against EPSG Guidance Note 7-2's worked
// example and PROJ's values.  PROJ 9.1 has no variant C; its values are
// those of variant B (cs2cs +proj=merc +lat_ts=42 +lon_0=51 +ellps=krass,
// printed to the micrometre) less B's northing of the false origin's
// parallel, 3 819 897.852038 m.  The WKT of such a definition names method
// 1044 with its five parameters.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "exact/kernel_fixture.h"
#include "projections/crs_text.h"
#include "projections/kernel.h"
#include "zones/epsg_kernel.h"

namespace zonvert {
namespace {

using exact_test::Dms;

// Pulkovo 1942 / Caspian Sea Mercator, GN 7-2's example of variant C:
// Krassowsky 1940, phi1 = phiF = 42 N, lam0 = 51 E, EF = NF = 0.
constexpr const char* kCaspian =
    "+proj=merc +lat_ts=42 +lat_0=42 +lon_0=51 +x_0=0 +y_0=0 +a=6378245 +rf=298.3 +units=m";

merc_exact::Constants Open(const char* definition) {
  Kernel kernel;
  ExactEllipsoid ellipsoid{};
  EpsgFrame frame;
  std::string why;
  EXPECT_TRUE(PrepareEpsgKernel("merc", definition, &kernel, &ellipsoid, &frame, &why)) << why;
  EXPECT_TRUE(std::holds_alternative<merc_exact::Constants>(kernel));
  return std::get<merc_exact::Constants>(kernel);
}

TEST(MercatorVariantC, GuidanceNoteExampleAndProj) {
  struct Case {
    double lat, lon, x, y;
    double tolerance;  // metres
  };
  const Case cases[] = {
      // GN 7-2: 53 N, 53 E: E = 165 704.29 m, N = 1 351 950.22 m
      {53.0, 53.0, 165704.29, 1351950.22, 0.005},
      // PROJ (variant B less the false origin's northing)
      {53.0, 53.0, 165704.293311, 1351950.220858, 2e-6},
      {42.0, 51.0, 0.0, 0.0, 1e-9},  // the false origin
      {42.0, 45.0, -497112.879932, 0.0, 2e-6},
      {30.0, 40.0, -911373.613208, -1228194.528267, 2e-6},
      {47.0, 60.0, 745669.319897, 579364.426773, 2e-6},
      {38.5, 48.2, -231986.010635, -378598.474967, 2e-6},
      {-10.0, 51.0, 0.0, -4647140.103359, 2e-6},
  };
  const merc_exact::Constants k = Open(kCaspian);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + ", " + std::to_string(c.lon));
    const GridPoint g = merc_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, c.tolerance);
    EXPECT_NEAR(g.y, c.y, c.tolerance);
    const GeoPoint p = merc_exact::Inverse(k, c.x, c.y);
    EXPECT_NEAR(p.lat, c.lat, c.tolerance / 111000.0 + 1e-12);
    EXPECT_NEAR(p.lon, c.lon, c.tolerance / 111000.0 + 1e-12);
  }
}

TEST(MercatorVariantC, FalseOriginOnTheEquatorIsVariantB) {
  // lat_0 = 0 leaves the kernel of variant B, bit for bit; a false origin
  // beyond a pole is refused.
  const merc_exact::Constants b =
      Open("+proj=merc +lat_ts=42 +lon_0=51 +x_0=1000 +y_0=2000 +a=6378245 +rf=298.3");
  const merc_exact::Constants c =
      Open("+proj=merc +lat_ts=42 +lat_0=0 +lon_0=51 +x_0=1000 +y_0=2000 +a=6378245 +rf=298.3");
  EXPECT_EQ(b.y0, c.y0);
  EXPECT_EQ(merc_exact::Forward(b, 50.0, 55.0).y, merc_exact::Forward(c, 50.0, 55.0).y);
  Kernel kernel;
  ExactEllipsoid ellipsoid{};
  EpsgFrame frame;
  std::string why;
  EXPECT_FALSE(PrepareEpsgKernel("merc",
                                 "+proj=merc +lat_ts=42 +lat_0=90 +lon_0=51 +a=6378245 +rf=298.3",
                                 &kernel, &ellipsoid, &frame, &why));
  EXPECT_EQ(why, "Mercator's latitude of false origin lies at or beyond a pole");
}

TEST(MercatorVariantC, ConversionNamesMethod1044) {
  CrsNames names;
  names.name = "z";
  names.datum = "none";
  names.ellipsoid = "krass";
  names.metresPerUnit = 1.0;
  CrsDescription crs;
  std::string why;
  ASSERT_TRUE(DescribeCrs(kCaspian, {}, names, &crs, &why)) << why;
  EXPECT_EQ(crs.methodCode, 1044);
  EXPECT_EQ(crs.methodName, "Mercator (variant C)");
  ASSERT_EQ(crs.parameters.size(), 5u);
  const int codes[] = {8823, 8802, 8821, 8826, 8827};
  const double values[] = {42.0, 51.0, 42.0, 0.0, 0.0};
  for (size_t i = 0; i < crs.parameters.size(); ++i) {
    EXPECT_EQ(crs.parameters[i].code, codes[i]);
    EXPECT_EQ(crs.parameters[i].value, values[i]);
  }
  // a latitude of false origin without a latitude of true scale
  EXPECT_FALSE(DescribeCrs("+proj=merc +lat_0=42 +k_0=0.99 +a=6378245 +rf=298.3", {}, names,
                           &crs, &why));
}

}  // namespace
}  // namespace zonvert

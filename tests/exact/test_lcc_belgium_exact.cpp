// Lambert Conic Conformal (2SP Belgium), EPSG method 9803, through the
// Lambert kernel: an EPSG row's definition with +belgium as
// zones/epsg_kernel.cpp opens it, against EPSG Guidance Note 7-2's worked
// example and PROJ's values.  PROJ reads EPSG:31300 as the plain 2SP cone
// about lamF (without the rotation a = 29.2985"); its values here are those
// of its 2SP cone about lamF + a / n = 4.367486673081523 E, n =
// 0.7716421865230529 (cs2cs +proj=lcc +lat_0=90 +lat_1=49d50 +lat_2=51d10
// +x_0=150000.01256 +y_0=5400088.4378 +ellps=intl, to the micrometre).  The
// WKT of such a definition names method 9803 with EPSG's lamF.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "exact/kernel_fixture.h"
#include "projections/crs_text.h"
#include "projections/kernel.h"
#include "zones/epsg_kernel.h"

namespace zonvert {
namespace {

// BD72 / Belge Lambert 72 (EPSG:31300) as the catalogue writes it:
// International 1924, phiF = 90 N, lamF = 4 21 24.983 E, parallels 49 50 and
// 51 10 N.
constexpr const char* kBelge72 =
    "+proj=lcc +lat_0=90 +lat_1=49.833333333333336 +lat_2=51.166666666666664 "
    "+lon_0=4.356939722222222 +x_0=150000.01256 +y_0=5400088.4378 +a=6378388 +rf=297 "
    "+units=m +belgium";
constexpr const char* kBelge72Without2SPBelgium =
    "+proj=lcc +lat_0=90 +lat_1=49.833333333333336 +lat_2=51.166666666666664 "
    "+lon_0=4.356939722222222 +x_0=150000.01256 +y_0=5400088.4378 +a=6378388 +rf=297 "
    "+units=m";

lcc_exact::Constants Open(const char* definition) {
  Kernel kernel;
  ExactEllipsoid ellipsoid{};
  EpsgFrame frame;
  std::string why;
  EXPECT_TRUE(PrepareEpsgKernel("lcc", definition, &kernel, &ellipsoid, &frame, &why)) << why;
  EXPECT_TRUE(std::holds_alternative<lcc_exact::Constants>(kernel));
  return std::get<lcc_exact::Constants>(kernel);
}

TEST(LambertBelgium, GuidanceNoteExampleAndProj) {
  struct Case {
    double lat, lon, x, y;
    double tolerance;  // metres
  };
  const Case cases[] = {
      // GN 7-2: 50 40 46.461 N, 5 48 26.533 E: E = 251 763.20 m, N = 153 034.13 m
      {50.6795725, 5.807370277777778, 251763.20, 153034.13, 0.005},
      // PROJ's 2SP cone about lamF + a / n
      {50.6795725, 5.807370277777778, 251763.204156, 153034.132554, 2e-6},
      {49.5, 2.6, 21964.638055, 22365.061703, 2e-6},
      {51.4, 6.3, 284487.002456, 233946.084664, 2e-6},
      {50.8, 4.35, 148767.226496, 165444.007965, 2e-6},
      {50.0, 5.5, 231194.743005, 77075.601940, 2e-6},
  };
  const lcc_exact::Constants k = Open(kBelge72);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + ", " + std::to_string(c.lon));
    const GridPoint g = lcc_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, c.tolerance);
    EXPECT_NEAR(g.y, c.y, c.tolerance);
    const GeoPoint p = lcc_exact::Inverse(k, c.x, c.y);
    EXPECT_NEAR(p.lat, c.lat, c.tolerance / 111000.0 + 1e-12);
    EXPECT_NEAR(p.lon, c.lon, c.tolerance / 70000.0 + 1e-12);
  }
}

TEST(LambertBelgium, TheRotationTurnsTheGridAndItsConvergence) {
  // The grid of 9803 is that of 9802 turned by a about the apex: on the
  // meridian lamF the 2SP convergence is 0 and 9803's is -a; the false
  // origin (the apex) stays where it is.
  const lcc_exact::Constants belgium = Open(kBelge72);
  const lcc_exact::Constants plain = Open(kBelge72Without2SPBelgium);
  const double lonF = 4.356939722222222;
  PointFactors fb{}, fp{};
  lcc_exact::Forward(belgium, 50.5, lonF, &fb);
  lcc_exact::Forward(plain, 50.5, lonF, &fp);
  EXPECT_EQ(fp.gammaDeg, 0.0);
  EXPECT_NEAR(fb.gammaDeg, -29.2985 / 3600.0, 1e-15);
  EXPECT_EQ(fb.k, fp.k);
  const GridPoint apex = lcc_exact::Forward(belgium, 90.0, 0.0);
  EXPECT_NEAR(apex.x, 150000.01256, 1e-9);
  EXPECT_NEAR(apex.y, 5400088.4378, 1e-9);
}

TEST(LambertBelgium, ConversionNamesMethod9803) {
  CrsNames names;
  names.name = "z";
  names.datum = "none";
  names.ellipsoid = "intl";
  names.metresPerUnit = 1.0;
  CrsDescription crs;
  std::string why;
  ASSERT_TRUE(DescribeCrs(kBelge72, {}, names, &crs, &why)) << why;
  EXPECT_EQ(crs.methodCode, 9803);
  EXPECT_EQ(crs.methodName, "Lambert Conic Conformal (2SP Belgium)");
  ASSERT_EQ(crs.parameters.size(), 6u);
  const int codes[] = {8821, 8822, 8823, 8824, 8826, 8827};
  const double values[] = {90.0,  4.356939722222222, 49.833333333333336, 51.166666666666664,
                           150000.01256, 5400088.4378};
  for (size_t i = 0; i < crs.parameters.size(); ++i) {
    EXPECT_EQ(crs.parameters[i].code, codes[i]);
    EXPECT_EQ(crs.parameters[i].value, values[i]);
  }
  ASSERT_TRUE(DescribeCrs(kBelge72Without2SPBelgium, {}, names, &crs, &why)) << why;
  EXPECT_EQ(crs.methodCode, 9802);
}

}  // namespace
}  // namespace zonvert

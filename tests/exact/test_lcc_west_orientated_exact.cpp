// Lambert Conic Conformal (West Orientated), EPSG method 9826: the 1SP
// cone with a westing axis, W = FE - rho sin theta (EPSG Guidance Note
// 7-2), as zones/epsg_kernel.cpp opens an EPSG row of it: the 1SP kernel
// with the false easting negated and the frame's westing axis.  PROJ runs
// no West Orientated method; its values here are FE less the easting of its
// 1SP cone without false easting (cs2cs +proj=lcc +lat_0=65 +lat_1=65
// +lon_0=-18 +k_0=1 +y_0=500000 +ellps=intl, to the micrometre), for
// Hjorsey 1955 / Lambert 1955 (EPSG:3053, FE = FN = 500 000 m).
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "exact/kernel_fixture.h"
#include "projections/crs_text.h"
#include "projections/kernel.h"
#include "zones/epsg_kernel.h"

namespace zonvert {
namespace {

constexpr const char* kHjorsey =
    "+proj=lcc +lat_0=65 +lat_1=65 +lon_0=-18 +k_0=1 +x_0=500000 +y_0=500000 +a=6378388 "
    "+rf=297 +units=m +axis=wnu";

TEST(LambertWestOrientated, WestingIsFalseEastingLessTheConesEasting) {
  struct Case {
    double lat, lon, w, n;
  };
  const Case cases[] = {
      {65.0, -18.0, 500000.0, 500000.0},  // the natural origin
      {64.0, -22.0, 695635.740703, 394695.517359},
      {66.3, -14.2, 329540.602009, 650096.822739},
      {63.5, -19.5, 574728.207064, 333638.413634},
      {66.0, -23.5, 749462.320759, 622369.297546},
  };
  Kernel kernel;
  ExactEllipsoid ellipsoid{};
  EpsgFrame frame;
  std::string why;
  ASSERT_TRUE(PrepareEpsgKernel("lcc", kHjorsey, &kernel, &ellipsoid, &frame, &why)) << why;
  ASSERT_TRUE(frame.westing);
  ASSERT_FALSE(frame.southing);
  const lcc_exact::Constants& k = std::get<lcc_exact::Constants>(kernel);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + ", " + std::to_string(c.lon));
    const GridPoint g = lcc_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(-g.x, c.w, 2e-6);
    EXPECT_NEAR(g.y, c.n, 2e-6);
    const GeoPoint p = lcc_exact::Inverse(k, -c.w, c.n);
    EXPECT_NEAR(p.lat, c.lat, 1e-10);
    EXPECT_NEAR(p.lon, c.lon, 1e-10);
  }
}

TEST(LambertWestOrientated, ConversionNamesMethod9826) {
  CrsNames names;
  names.name = "z";
  names.datum = "none";
  names.ellipsoid = "intl";
  names.metresPerUnit = 1.0;
  CrsDescription crs;
  std::string why;
  ASSERT_TRUE(DescribeCrs(kHjorsey, {}, names, &crs, &why)) << why;
  EXPECT_EQ(crs.methodCode, 9826);
  EXPECT_EQ(crs.methodName, "Lambert Conic Conformal (West Orientated)");
  ASSERT_EQ(crs.parameters.size(), 5u);
  const int codes[] = {8801, 8802, 8805, 8806, 8807};
  const double values[] = {65.0, -18.0, 1.0, 500000.0, 500000.0};
  for (size_t i = 0; i < crs.parameters.size(); ++i) {
    EXPECT_EQ(crs.parameters[i].code, codes[i]);
    EXPECT_EQ(crs.parameters[i].value, values[i]);
  }
  // east and north axes, or both reversed, stay 1SP
  for (const char* axis : {"", " +axis=enu", " +axis=wsu"}) {
    SCOPED_TRACE(axis);
    const std::string text =
        std::string("+proj=lcc +lat_0=65 +lat_1=65 +lon_0=-18 +a=6378388 +rf=297") + axis;
    ASSERT_TRUE(DescribeCrs(text, {}, names, &crs, &why)) << why;
    EXPECT_EQ(crs.methodCode, 9801);
  }
}

}  // namespace
}  // namespace zonvert

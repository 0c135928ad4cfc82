// CRS definitions read from projection strings, WKT and PROJJSON into the
// catalogue's terms.
#include <gtest/gtest.h>

#include <string>

#include "zones/crs_definition.h"

namespace zonvert {
namespace {

TEST(CrsDefinition, RecognisesDefinitionText) {
  struct Case {
    const char* text;
    bool definition;
  };
  const Case cases[] = {
      {"+proj=utm +zone=33 +datum=WGS84", true},
      {"proj=longlat ellps=GRS80", true},
      {"+init=epsg:4326", true},
      {" PROJCS[\"x\",GEOGCS[]]", true},
      {"geogcrs (\"x\")", true},
      {"PROJCRS\n[", true},
      {"BOUNDCRS[", true},
      {"COMPD_CS[", true},
      {"  {\"type\": \"GeographicCRS\"}", true},
      {"EPSG:4326", false},
      {"utm:wgs84:33", false},
      {"PROJCS", false},
      {"NOTACRS[1]", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsCrsDefinitionText(c.text), c.definition) << c.text;
}

// Projection strings as pyproj's to_proj4() writes them, and shorter ones,
// read to the tokens an EPSG row of the catalogue would carry.
TEST(CrsDefinition, ProjectionStrings) {
  struct Case {
    const char* text;
    const char* family;
    int methodEpsg;
    int datumEpsg;
    const char* definition;
  };
  const Case cases[] = {
      {"+proj=utm +zone=33 +ellps=WGS84", "tmerc", 9807, 0,
       "+proj=tmerc +lat_0=0 +lon_0=15 +k_0=0.9996 +x_0=500000 +y_0=0 +a=6378137 +rf=298.257223563 +units=m"},
      {"proj=utm zone=33 south datum=WGS84 units=m no_defs type=crs", "tmerc", 9807, 6326,
       "+proj=tmerc +lat_0=0 +lon_0=15 +k_0=0.9996 +x_0=500000 +y_0=10000000 +a=6378137 +rf=298.257223563 +units=m"},
      {"+proj=lcc +lat_0=33.5 +lon_0=-118 +lat_1=35.4666666666667 +lat_2=34.0333333333333 +x_0=2000000.0001016 "
       "+y_0=500000.0001016 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=us-ft +no_defs +type=crs",
       "lcc", 9802, 0,
       "+proj=lcc +lat_0=33.5 +lat_1=35.4666666666667 +lat_2=34.0333333333333 +lon_0=-118 +x_0=2000000.0001016 "
       "+y_0=500000.0001016 +a=6378137 +rf=298.257222101 +units=us-ft"},
      // One standard parallel at the origin with a scale: the 1SP.
      {"+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +ellps=clrk80ign "
       "+pm=paris +units=m",
       "lcc", 9801, 0,
       "+proj=lcc +lat_0=46.8 +lat_1=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +a=6378249.2 "
       "+rf=293.4660212936269 +pm=2.337229166666667 +units=m"},
      // One standard parallel off the origin: a tangent cone, the 2SP with lat_2 = lat_1.
      {"+proj=lcc +lat_1=40 +lon_0=10 +a=6378137 +b=6378137", "lcc", 9802, 0,
       "+proj=lcc +lat_0=0 +lat_1=40 +lat_2=40 +lon_0=10 +x_0=0 +y_0=0 +a=6378137 +b=6378137 +units=m"},
      // Two parallels and a scale: the Michigan form.
      {"+proj=lcc +lat_0=43.3 +lat_1=44.2 +lat_2=45.7 +lon_0=-84.4 +k_0=1.0000382 +ellps=clrk66", "lcc", 1051, 0,
       "+proj=lcc +lat_0=43.3 +lat_1=44.2 +lat_2=45.7 +lon_0=-84.4 +k_0=1.0000382 +x_0=0 +y_0=0 +a=6378206.4 "
       "+b=6356583.8 +units=m"},
      {"+proj=tmerc +axis=wsu +lat_0=0 +lon_0=15 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +units=m", "tmerc", 9808, 0,
       "+proj=tmerc +lat_0=0 +lon_0=15 +k_0=1 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563 +units=m +axis=wsu"},
      {"+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +datum=OSGB36 +units=m", "tmerc",
       9807, 6277,
       "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +a=6377563.396 "
       "+rf=299.3249646 +units=m"},
      {"+proj=tmerc +lon_0=12d30'W +axis=neu +R=6371000 +to_meter=0.201166195164", "tmerc", 9807, 0,
       "+proj=tmerc +lat_0=0 +lon_0=-12.5 +k_0=1 +x_0=0 +y_0=0 +a=6371000 +b=6371000 +to_meter=0.201166195164 "
       "+axis=neu"},
      {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.3158204722222 +gamma=53.1301023611111 +k=0.99984 "
       "+x_0=590476.87 +y_0=442857.65 +ellps=evrstSS +units=m +no_defs +type=crs",
       "omerc", 9815, 0,
       "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.3158204722222 +gamma=53.1301023611111 +k_0=0.99984 "
       "+x_0=590476.87 +y_0=442857.65 +a=6377298.556 +rf=300.8017 +units=m"},
      // Variant A by +no_uoff; without +gamma the grid follows the initial line.
      {"+proj=omerc +no_uoff +lat_0=45.3 +lonc=-86 +alpha=337.25556 +k=0.9996 +x_0=2546731.496 "
       "+y_0=-4354009.816 +datum=NAD83 +units=m",
       "omerc", 9812, 6269,
       "+proj=omerc +lat_0=45.3 +lonc=-86 +alpha=337.25556 +gamma=337.25556 +k_0=0.9996 +x_0=2546731.496 "
       "+y_0=-4354009.816 +no_uoff +a=6378137 +rf=298.257222101 +units=m"},
      {"+proj=somerc +lat_0=46.9524055555556 +lon_0=7.43958333333333 +k_0=1 +x_0=2600000 +y_0=1200000 "
       "+ellps=bessel +towgs84=674.374,15.056,405.346,0,0,0,0 +units=m +no_defs +type=crs",
       "omerc", 9815, 0,
       "+proj=omerc +lat_0=46.9524055555556 +lonc=7.43958333333333 +alpha=90 +gamma=90 +k_0=1 +x_0=2600000 "
       "+y_0=1200000 +a=6377397.155 +rf=299.1528128 +units=m"},
      {"+proj=merc +lon_0=0 +k=1 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs +type=crs", "merc", 9804, 6326,
       "+proj=merc +lon_0=0 +k_0=1 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563 +units=m"},
      {"+proj=merc +lat_ts=41 +lon_0=100 +ellps=krass +units=ft", "merc", 9805, 0,
       "+proj=merc +lat_ts=41 +lon_0=100 +x_0=0 +y_0=0 +a=6378245 +rf=298.3 +units=ft"},
      {"+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 +datum=NAD83 +units=m", "aea", 9822,
       6269,
       "+proj=aea +lat_0=23 +lat_1=29.5 +lat_2=45.5 +lon_0=-96 +x_0=0 +y_0=0 +a=6378137 +rf=298.257222101 "
       "+units=m"},
      {"+proj=cass +lat_0=10.4416666666667 +lon_0=-61.3333333333333 +x_0=86501.46392052 +y_0=65379.0134283 "
       "+a=6378293.645208759 +b=6356617.987679838 +to_meter=0.201166195164",
       "cass", 9806, 0,
       "+proj=cass +lat_0=10.4416666666667 +lon_0=-61.3333333333333 +x_0=86501.46392052 +y_0=65379.0134283 "
       "+a=6378293.645208759 +b=6356617.987679838 +to_meter=0.201166195164"},
  };
  for (const Case& c : cases) {
    CrsDefinition d;
    std::string why;
    ASSERT_TRUE(ParseCrsDefinition(c.text, &d, &why)) << c.text << ": " << why;
    EXPECT_EQ(d.kind, CrsDefinitionKind::kProjected) << c.text;
    EXPECT_EQ(d.family, c.family) << c.text;
    EXPECT_EQ(d.methodEpsg, c.methodEpsg) << c.text;
    EXPECT_EQ(d.datumEpsg, c.datumEpsg) << c.text;
    EXPECT_EQ(d.definition, c.definition) << c.text;
    EXPECT_EQ(d.geographicAxes, "en") << c.text;
  }
}

TEST(CrsDefinition, ProjectionStringsOfGeographicSystems) {
  struct Case {
    const char* text;
    double a, f, pm;
    int datumEpsg;
    const char* axes;
    int towgs84Count;
  };
  const Case cases[] = {
      {"+proj=longlat +datum=WGS84 +no_defs +type=crs", 6378137.0, 1 / 298.257223563, 0.0, 6326, "en", 3},
      {"+proj=latlong +ellps=clrk80ign +pm=paris", 6378249.2, 1 / 293.4660212936269,
       2.0 + 20.0 / 60 + 14.025 / 3600, 0, "en", 0},
      {"+proj=lonlat +a=6378137 +rf=298.257222101 +pm=-3.5 +axis=neu", 6378137.0, 1 / 298.257222101, -3.5, 0,
       "ne", 0},
      {"+proj=longlat +datum=potsdam", 6377397.155, 1 / 299.1528128, 0.0, 6314, "en", 7},
      {"+proj=longlat +datum=NAD27", 6378206.4, (6378206.4 - 6356583.8) / 6378206.4, 0.0, 6267, "en", 0},
      {"+proj=longlat +ellps=intl +towgs84=-87,-98,-121", 6378388.0, 1 / 297.0, 0.0, 0, "en", 3},
  };
  for (const Case& c : cases) {
    CrsDefinition d;
    std::string why;
    ASSERT_TRUE(ParseCrsDefinition(c.text, &d, &why)) << c.text << ": " << why;
    EXPECT_EQ(d.kind, CrsDefinitionKind::kGeographic) << c.text;
    EXPECT_DOUBLE_EQ(d.a, c.a) << c.text;
    EXPECT_NEAR(d.f, c.f, 1e-15) << c.text;
    EXPECT_NEAR(d.primeMeridianDeg, c.pm, 1e-12) << c.text;
    EXPECT_EQ(d.datumEpsg, c.datumEpsg) << c.text;
    EXPECT_EQ(d.geographicAxes, c.axes) << c.text;
    EXPECT_EQ(d.hasTowgs84, c.towgs84Count > 0) << c.text;
  }
  CrsDefinition d;
  std::string why;
  ASSERT_TRUE(ParseCrsDefinition("+proj=longlat +datum=OSGB36", &d, &why)) << why;
  const double osgb36[7] = {446.448, -125.157, 542.060, 0.1502, 0.2470, 0.8421, -20.4894};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d.towgs84[i], osgb36[i]) << i;
}

// Each refusal names what was not understood.
TEST(CrsDefinition, RefusedProjectionStrings) {
  struct Case {
    const char* text;
    const char* reason;  // a part of the reason
  };
  const Case cases[] = {
      {"+init=epsg:4326", "+init="},
      {"+proj=stere +lat_0=90 +ellps=WGS84", "+proj=stere is not a method zonvert converts yet"},
      {"+proj=utm +zone=33 +ellps=WGS84 +over", "+over"},
      {"+proj=utm +zone=33 +ellps=WGS84 +nadgrids=@null", "+nadgrids"},
      {"+proj=tmerc +lat_ts=3 +ellps=WGS84", "+lat_ts"},
      {"+proj=utm +zone=61 +ellps=WGS84", "+zone"},
      {"+proj=utm +ellps=WGS84", "+zone"},
      {"+proj=utm +zone=33 +lon_0=3 +ellps=WGS84", "+lon_0"},
      {"+proj=tmerc +zone=33 +ellps=WGS84", "+zone"},
      {"+proj=utm +zone=33", "no ellipsoid"},
      {"+proj=utm +zone=33 +ellps=nonsense", "+ellps=nonsense"},
      {"+proj=utm +zone=33 +datum=nonsense", "+datum=nonsense"},
      {"+proj=utm +zone=33 +ellps=WGS84 +units=furlong", "+units=furlong"},
      {"+proj=utm +zone=33 +ellps=WGS84 +to_meter=-1", "+to_meter"},
      {"+proj=utm +zone=33 +ellps=WGS84 +zone=34", "twice"},
      {"+proj=tmerc +lat_0=abc +ellps=WGS84", "+lat_0=abc"},
      {"+proj=tmerc +x_0=1e999 +ellps=WGS84", "+x_0"},
      {"+proj=utm +zone=33 +ellps=WGS84 +towgs84=1,2", "+towgs84"},
      {"+proj=utm +zone=33 +ellps=WGS84 +axis=enn", "+axis"},
      {"+proj=longlat +ellps=WGS84 +pm=atlantis", "+pm=atlantis"},
      {"+proj=longlat +ellps=WGS84 +lon_0=3", "+lon_0"},
      {"+proj=geocent +ellps=WGS84", "geocentric"},
      {"+proj=pipeline +step +proj=utm +zone=33", "pipeline"},
      {"+proj=lcc +lat_1=40 +lat_2=42 +lat_0=40 +k_0=1 +alpha=3 +ellps=WGS84", "+alpha"},
      {"+proj=omerc +lat_0=4 +lonc=115 +ellps=WGS84", "+alpha"},
      {"+proj=omerc +lat_0=4 +lonc=115 +alpha=3 +gamma=2 +lat_1=3 +ellps=WGS84", "+lat_1"},
      {"+proj=longlat +a=6378137 +rf=0.5", "inverse flattening"},
      {"+proj=longlat +a=6378137 +b=6400000", "semi-minor"},
      {"+proj=utm +zone=33 +ellps=WGS84 +type=coordinateMetadata", "+type"},
  };
  for (const Case& c : cases) {
    CrsDefinition d;
    std::string why;
    EXPECT_FALSE(ParseCrsDefinition(c.text, &d, &why)) << c.text;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
    EXPECT_TRUE(d.definition.empty()) << c.text;
  }
}

}  // namespace
}  // namespace zonvert

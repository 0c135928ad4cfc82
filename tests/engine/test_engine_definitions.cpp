// Systems given as definitions (projection strings, WKT, PROJJSON) as
// transformer sides and zones: the same results as the EPSG code they
// define, the datum they name, Helmert parameters to WGS 84, and the
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "zv.h"

namespace {

const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";

class EngineDefinitions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char error[256];
    context_ = zv_context_open(kDataDir.c_str(), error, sizeof error);
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() { zv_context_close(context_); }

  // The transformer, or nullptr with *code and *message.
  static zv_transformer* Open(const std::string& from, const std::string& to, int* code = nullptr,
                              std::string* message = nullptr) {
    zv_transformer_options o;
    zv_transformer_options_init(&o);
    o.from.grid_unit = ZV_ZONE_UNIT;
    o.to.grid_unit = ZV_ZONE_UNIT;
    o.from.method = ZV_METHOD_EXACT;  // definitions open with the exact method only
    o.to.method = ZV_METHOD_EXACT;
    char error[1024];
    int ignored;
    zv_transformer* t = zv_transformer_open_ex(context_, from.c_str(), to.c_str(), &o,
                                               code ? code : &ignored, error, sizeof error);
    if (message) *message = error;
    return t;
  }

  // One point through from -> to; false when it does not convert.
  static bool Run(const std::string& from, const std::string& to, double a, double b, double* x,
                  double* y, std::string* why) {
    zv_transformer* t = Open(from, to, nullptr, why);
    if (t == nullptr) return false;
    int status = -1;
    zv_transform(t, 1, &a, &b, x, y, &status);
    zv_transformer_close(t);
    *why = "status " + std::to_string(status);
    return status == ZV_OK;
  }

  static zv_context* context_;
};
zv_context* EngineDefinitions::context_ = nullptr;

// Each definition converts a point of its area as its EPSG code does: the
// same kernel from the same parameters, the same datum step (none, or the
// registry's between the named datums).  Grid values in the system's unit.
TEST_F(EngineDefinitions, DefinitionsConvertAsTheirCodes) {
  struct Case {
    const char* source;
    const char* code;
    const char* definition;
    double lat, lon;
  };
  const Case cases[] = {
      {"epsg:4326", "epsg:32633", "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs +type=crs", 45,
       15},
      {"epsg:4326", "epsg:32733", "+proj=utm +zone=33 +south +datum=WGS84 +units=m", -30, 15},
      // NAD83 named by +datum: the NADCON step to NAD 27 as for the code.
      {"epsg:4267", "epsg:26911", "+proj=utm +zone=11 +datum=NAD83 +units=m", 34.1, -118.3},
      // WKT 1 as GDAL writes it, datum and system identified.
      {"epsg:4326", "epsg:32632",
       "PROJCS[\"WGS 84 / UTM zone 32N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
       "84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],"
       "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,"
       "AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]],PROJECTION[\"Transverse_"
       "Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",9],"
       "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER["
       "\"false_northing\",0],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\","
       "EAST],AXIS[\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"32632\"]]",
       50, 10},
      // WKT 1 as ESRI writes it: no identifier, the datum known by name.
      {"epsg:4267", "epsg:26915",
       "PROJCS[\"NAD_1983_UTM_Zone_15N\",GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_"
       "American_1983\",SPHEROID[\"GRS_1980\",6378137.0,298.257222101]],PRIMEM[\"Greenwich\","
       "0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
       "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],PARAMETER["
       "\"Central_Meridian\",-93.0],PARAMETER[\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_"
       "Of_Origin\",0.0],UNIT[\"Meter\",1.0]]",
       40, -93},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    double x0, y0, x1, y1;
    std::string why;
    ASSERT_TRUE(Run(c.source, c.code, c.lat, c.lon, &x0, &y0, &why)) << why;
    ASSERT_TRUE(Run(c.source, c.definition, c.lat, c.lon, &x1, &y1, &why)) << why;
    EXPECT_NEAR(x1, x0, 1e-6);
    EXPECT_NEAR(y1, y0, 1e-6);
    // And back: the definition as the source side.
    double lat, lon;
    ASSERT_TRUE(Run(c.definition, c.source, x0, y0, &lat, &lon, &why)) << why;
    EXPECT_NEAR(lat, c.lat, 1e-9);
    EXPECT_NEAR(lon, c.lon, 1e-9);
  }
}

// Helmert parameters to WGS 84 (+towgs84, TOWGS84): that transformation,
// joined to the registry's between WGS 84 and the other datum.  Expected
// values from PROJ 9.1 (pyproj 3.4) for the same definitions.
TEST_F(EngineDefinitions, HelmertParametersToWgs84) {
  struct Case {
    const char* from;
    const char* to;
    double a, b, x, y, tolerance;
  };
  const Case cases[] = {
      {"+proj=longlat +ellps=intl +towgs84=-87,-98,-121 +no_defs", "epsg:4326", 50, 10,
       49.99919859156166, 9.998864620044543, 1e-9},
      {"+proj=longlat +ellps=bessel +towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7 +no_defs",
       "epsg:25832", 50, 10, 571583.144047437, 5538981.628148269, 1e-3},
      // NAD 83 to WGS 84 by the registry, then the
      // definition's own zero Helmert: pyproj's to_proj4() of EPSG:2874.
      {"epsg:4269",
       "+proj=lcc +lat_0=33.5 +lon_0=-118 +lat_1=35.4666666666667 +lat_2=34.0333333333333 "
       "+x_0=2000000.0001016 +y_0=500000.0001016 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 "
       "+units=us-ft +no_defs",
       34.1, -118.3, 6470845.018652918, 1858909.6305906808, 1e-3},
      {"+proj=longlat +ellps=bessel +towgs84=598.1,73.7,418.2,0.202,0.045,-2.455,6.7 +no_defs",
       "+proj=utm +zone=32 +ellps=GRS80 +towgs84=0,0,0 +units=m", 50, 10, 571583.144047437,
       5538981.628148269, 1e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    double x, y;
    std::string why;
    ASSERT_TRUE(Run(c.from, c.to, c.a, c.b, &x, &y, &why)) << why;
    EXPECT_NEAR(x, c.x, c.tolerance);
    EXPECT_NEAR(y, c.y, c.tolerance);
  }
}

// One unnamed geodetic system in two definitions needs no step; a datum
// that cannot be known is refused, never converted without its step.
TEST_F(EngineDefinitions, UnknownDatums) {
  double x, y;
  std::string why;
  EXPECT_TRUE(Run("+proj=longlat +ellps=airy", "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 "
                  "+x_0=400000 +y_0=-100000 +ellps=airy +units=m", 52, -1, &x, &y, &why))
      << why;
  struct Case {
    const char* from;
    const char* to;
    const char* says;
  };
  const Case cases[] = {
      {"+proj=utm +zone=33 +ellps=WGS84", "epsg:4326", "names no datum"},
      // A datum named WGS 84 on another ellipsoid is not WGS 84.
      {"GEOGCS[\"x\",DATUM[\"WGS_1984\",SPHEROID[\"International 1924\",6378388,297]],"
       "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
       "epsg:4326", "which the registry does not know"},
  };
  for (const Case& c : cases) {
    int code = 0;
    zv_transformer* t = Open(c.from, c.to, &code, &why);
    EXPECT_EQ(t, nullptr) << c.from;
    zv_transformer_close(t);
    EXPECT_EQ(code, ZV_ERR_DATUM) << why;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
}

// Definitions that do not read, or read as something else than a zone.
TEST_F(EngineDefinitions, Refusals) {
  struct Case {
    const char* text;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"PROJCS[\"broken\"", ZV_ERR_DEFINITION, ""},
      {"+proj=longlat +datum=WGS84", ZV_ERR_NOT_A_ZONE, "geographic system"},
      {"+proj=utm +zone=33 +datum=WGS84 +bogus=1", ZV_ERR_DEFINITION, "bogus"},
  };
  for (const Case& c : cases) {
    zv_zone_options o;
    zv_zone_options_init(&o);
    o.method = ZV_METHOD_EXACT;
    char error[512];
    int code = 0;
    zv_zone* z = zv_zone_open_ex(context_, c.text, &o, &code, error, sizeof error);
    EXPECT_EQ(z, nullptr) << c.text;
    zv_zone_close(z);
    EXPECT_EQ(code, c.code) << c.text << ": " << error;
    EXPECT_NE(std::string(error).find(c.says), std::string::npos) << error;
  }
}

// What a definition opens as: its identifier, name and datum.
TEST_F(EngineDefinitions, Describe) {
  zv_crs_info info;
  int code = 0;
  char error[256];
  const char* wkt =
      "GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\",SPHEROID[\"GRS 1980\",6378137,"
      "298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],"
      "AUTHORITY[\"EPSG\",\"4269\"]]";
  ASSERT_EQ(zv_crs_describe(context_, wkt, nullptr, &info, &code, error, sizeof error), 1) << error;
  EXPECT_EQ(info.geographic, 1);
  EXPECT_EQ(info.epsg, 4269);
  EXPECT_STREQ(info.datum_code, "6269");
  EXPECT_STREQ(info.name, "NAD83");
}

}  // namespace

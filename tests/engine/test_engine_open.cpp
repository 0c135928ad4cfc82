// Opening zones and transformers as users name them: aliases, suggestions
// and the two readings of a bare number; the values a zone takes from the
// call; the error codes of every kind of refusal; factors that carry the
// forward's status at each family's domain edges; the catalogue search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_fixture.h"
#include "zones/catalogue.h"
#include "zv.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";

class OpenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char error[256];
    context_ = zv_context_open(kDataDir.c_str(), error, sizeof error);
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    zv_context_close(context_);
    context_ = nullptr;
  }
  static zv_context* context_;
};
zv_context* OpenTest::context_ = nullptr;

// ------------------------------------------------------------ names

// Each alias opens exactly the row named, with its hemisphere.
TEST_F(OpenTest, NamesAsUsersTypeThem) {
  struct Case {
    const char* name;
    const char* key;  // the row it picks
    int south;
  };
  const Case cases[] = {
      {"utm:nad83:17N", "utm:grs80:17", 0},
      {"UTM:NAD83:17n", "utm:grs80:17", 0},
      {"utm:nad27:11", "utm:clarke1866:11", 0},
      {"NAD83 / UTM zone 17N", "utm:grs80:17", 0},
      {"NAD27 / UTM zone 11N", "utm:clarke1866:11", 0},
      {"WGS 84 / UTM zone 33S", "utm:wgs84:33", 1},
      {"nad 1983 utm 17", "utm:grs80:17", 0},
      {"UTM 17N", "utm:wgs84:17", 0},
      {"utm17", "utm:wgs84:17", 0},
      {"utm17s", "utm:wgs84:17", 1},
      {"UTM zone 17N", "utm:wgs84:17", 0},
      {"utm-17-south", "utm:wgs84:17", 1},
      {"utm:17n", "utm:wgs84:17", 0},
      {"utm grs80 17", "utm:grs80:17", 0},
      {"utm:wgs72:17", "utm:wgs72:17", 0},
      {"  spcs27:0405\t", "spcs27:0405", 0},
      {" epsg:26917 ", "utm:grs80:17", 0},
      // EPSG codes as GIS programs write them.
      {"EPSG::26917", "utm:grs80:17", 0},
      {"urn:ogc:def:crs:EPSG::26917", "utm:grs80:17", 0},
      {"urn:ogc:def:crs:EPSG:9.8.1:32717", "utm:wgs84:17", 1},
      {"EPSG 26917", "utm:grs80:17", 0},
      {"epsg26917", "utm:grs80:17", 0},
      {"\t1617 ", "utm:wgs84:17", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char error[512] = "";
    int code = -1;
    zv_zone* zone = zv_zone_open_ex(context_, c.name, nullptr, &code, error, sizeof error);
    ASSERT_NE(zone, nullptr) << error;
    EXPECT_EQ(code, ZV_ERR_NONE);
    zv_zone_info info;
    zv_zone_describe(zone, &info);
    EXPECT_STREQ(info.key, c.key);
    EXPECT_EQ(info.south, c.south);
    zv_zone_close(zone);
    const long row = zv_catalogue_find(context_, c.name);
    zv_catalogue_row entry;
    ASSERT_EQ(zv_catalogue_row_at(context_, static_cast<size_t>(row), &entry), 1);
    EXPECT_STREQ(entry.key, c.key);
  }
}

// An alias that fits two rows is refused with both listed, on a small
// catalogue where two UTM rows of zone 17 carry the datum nad83.
TEST(CatalogueAliases, AnAliasThatFitsTwoRowsIsRefusedWithBoth) {
  const std::string kCatalogue = zv_test::Closed(
      "code,key,family,name,ellipsoid,datum,unit,epsg,epsg_us_ft,epsg_ft,epsg_south,definition\n"
      "217,utm:grs80:17,tmerc,\"UTM zone 17, GRS 1980\",grs80,nad83,m,26917,,,,+proj=utm\n"
      "1617,utm:wgs84:17,tmerc,\"UTM zone 17, WGS 84\",wgs84,nad83,m,32617,,,32717,+proj=utm\n"
      "117,utm:clarke1866:17,tmerc,\"UTM zone 17, Clarke 1866\",clarke1866,nad27,m,26717,,,,"
      "+proj=utm\n",
      3);
  zonvert::Catalogue catalogue;
  std::string why;
  ASSERT_TRUE(zonvert::ReadCatalogue(kCatalogue, &catalogue, &why)) << why;
  const std::vector<zonvert::CatalogueRow>& rows = catalogue.rows;
  zonvert::ResolvedName name;
  zonvert::NameFailure failure = zonvert::NameFailure::kNone;
  EXPECT_FALSE(zonvert::ResolveName("utm:nad83:17N", rows, &name, &why, &failure));
  EXPECT_EQ(failure, zonvert::NameFailure::kAmbiguous);
  EXPECT_NE(why.find("utm:grs80:17N (epsg:26917, UTM zone 17, GRS 1980)"), std::string::npos) << why;
  EXPECT_NE(why.find("utm:wgs84:17N (epsg:32617, UTM zone 17, WGS 84)"), std::string::npos) << why;
  // The ellipsoid picks one; so does the other datum.
  ASSERT_TRUE(zonvert::ResolveName("utm grs80 17", rows, &name, &why, &failure)) << why;
  EXPECT_EQ(name.code, 217);
  ASSERT_TRUE(zonvert::ResolveName("utm:nad27:17", rows, &name, &why, &failure)) << why;
  EXPECT_EQ(name.code, 117);
}

// Names that do not pick one zone: the code and what the message offers.
TEST_F(OpenTest, UnknownAndTwoWayNamesAreRefusedWithWhatToWrite) {
  struct Case {
    const char* name;
    int code;
    const char* message;  // part of the message
  };
  const Case cases[] = {
      {"spcs27:405x", ZV_ERR_UNKNOWN_NAME, "did you mean spcs27:0405 (epsg:26745, NAD27 California V)"},
      {"NAD83 / California zone 5 (ftUS)", ZV_ERR_UNKNOWN_NAME, "did you mean spcs83:0405"},
      {"utm:foo:17N", ZV_ERR_UNKNOWN_NAME, "utm:grs80:17N (epsg:26917, UTM zone 17, GRS 1980)"},
      {"utm:nad83:61", ZV_ERR_UNKNOWN_NAME, "did you mean utm:wgs84:61"},
      {"utm 0", ZV_ERR_UNKNOWN_NAME, "unknown zone 'utm 0'"},
      {"utm 17 18", ZV_ERR_UNKNOWN_NAME, "unknown zone"},
      // A signed zone number: the southern hemisphere to some, zone 17 to others.
      {"utm:wgs84:-17", ZV_ERR_UNKNOWN_NAME, "a UTM zone number has no sign"},
      {"UTM zone +17", ZV_ERR_UNKNOWN_NAME, "has no sign"},
      {"no-such-zone-at-all", ZV_ERR_UNKNOWN_NAME, "unknown zone"},
      {"2278", ZV_ERR_NO_ZONE,
       "zone code 2278 has no parameters in con_dos.asc; for the EPSG code write epsg:2278"},
      {"26917", ZV_ERR_NO_ZONE, "selects no projection; for the EPSG code write epsg:26917"},
      {"8998", ZV_ERR_NO_ZONE, "has no parameters"},
      {"1662", ZV_ERR_NO_ZONE, "illegal zone suffix"},
      {"nad83", ZV_ERR_NOT_A_ZONE, "geographic system"},
      // EPSG codes that do not open, each with its reason (refusals.csv).
      {"epsg:1", ZV_ERR_UNKNOWN_NAME,
       "no coordinate reference system has the code EPSG:1 in the EPSG dataset v10.076"},
      {"EPSG::999999", ZV_ERR_UNKNOWN_NAME, "no coordinate reference system has the code EPSG:999999"},
      {"epsg:2036", ZV_ERR_UNKNOWN_NAME,
       "EPSG:2036 is deprecated in the EPSG dataset; its replacement is epsg:2953"},
      {"epsg:2008", ZV_ERR_UNKNOWN_NAME, "EPSG:2008 is deprecated in the EPSG dataset, without a replacement"},
      {"epsg:22300", ZV_ERR_UNKNOWN_NAME, "the method Tunisia Mining Grid, which zonvert does not support yet"},
      {"epsg:4979", ZV_ERR_NOT_A_ZONE, "EPSG:4979 is a geographic 3D system, not a zone"},
      {"epsg:4978", ZV_ERR_NOT_A_ZONE, "EPSG:4978 is a geocentric system, not a zone"},
      {"epsg:3855", ZV_ERR_NOT_A_ZONE, "EPSG:3855 is a vertical system, not a zone"},
      {"epsg:5498", ZV_ERR_NOT_A_ZONE, "EPSG:5498 is a compound system (horizontal and vertical), not a zone"},
      {"epsg:4258", ZV_ERR_NOT_A_ZONE, "epsg:4258 (ETRS89) is a geographic system, not a zone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char error[512] = "";
    int code = -1;
    EXPECT_EQ(zv_zone_open_ex(context_, c.name, nullptr, &code, error, sizeof error), nullptr);
    EXPECT_EQ(code, c.code) << error;
    EXPECT_NE(std::strstr(error, c.message), nullptr) << error;
  }
  // At most three suggestions.
  char error[512];
  ASSERT_EQ(zv_zone_open(context_, "spcs83:04", nullptr, error, sizeof error), nullptr);
  const std::string message = error;
  size_t epsg = 0;
  for (size_t at = message.find("(epsg:"); at != std::string::npos; at = message.find("(epsg:", at + 1)) {
    ++epsg;
  }
  EXPECT_LE(epsg, 3u) << message;
}

// ------------------------------------------------------------ values from the call

// Zones that take a value from the call refuse without it, by either
// method; the others ignore the values, NaN, infinite or not.
TEST_F(OpenTest, ValuesFromTheCallAreRefusedWhenMissingAndIgnoredWhereUnused) {
  zv_zone_options init;
  zv_zone_options_init(&init);
  EXPECT_TRUE(std::isnan(init.central_meridian));
  EXPECT_TRUE(std::isnan(init.merc_lat_ts));
  EXPECT_TRUE(std::isnan(init.merc_central_meridian));

  struct Case {
    const char* zone;
    double cm, latTs, mercCm;
    int code;             // ZV_ERR_NONE: opens
    const char* message;  // part of the message of a refusal
  };
  const Case cases[] = {
      {"utm:wgs84:61", kNaN, 0.0, 0.0, ZV_ERR_MISSING_CENTRAL_MERIDIAN, "central_meridian is not given"},
      {"1661", kNaN, kNaN, kNaN, ZV_ERR_MISSING_CENTRAL_MERIDIAN, "zone code 1661"},
      {"161", kNaN, kNaN, kNaN, ZV_ERR_MISSING_CENTRAL_MERIDIAN, "central meridian"},
      {"1161", kNaN, kNaN, kNaN, ZV_ERR_MISSING_CENTRAL_MERIDIAN, "central meridian"},
      {"1661", kInf, kNaN, kNaN, ZV_ERR_ARGUMENT, "finite"},
      {"1661", 0.0, kNaN, kNaN, ZV_ERR_NONE, nullptr},
      {"merc:wgs84", 0.0, kNaN, kNaN, ZV_ERR_MISSING_MERCATOR, "merc_lat_ts and merc_central_meridian"},
      {"99", kNaN, 0.0, kNaN, ZV_ERR_MISSING_MERCATOR, "merc_central_meridian is not given"},
      {"1699", kNaN, kNaN, 0.0, ZV_ERR_MISSING_MERCATOR, "merc_lat_ts is not given"},
      {"merc:clarke1866", kNaN, kNaN, kNaN, ZV_ERR_MISSING_MERCATOR, "merc:clarke1866 (zone code 199)"},
      {"1099", kNaN, 90.0, 0.0, ZV_ERR_ARGUMENT, "between -90 and 90"},
      {"1099", kNaN, 0.0, kInf, ZV_ERR_ARGUMENT, "finite"},
      {"1099", kNaN, 0.0, 0.0, ZV_ERR_NONE, nullptr},
      // Named by its EPSG code the Mercator row is EPSG:3395, whose latitude
      // of true scale and meridian are 0: not from the call, not others.
      {"epsg:3395", kNaN, kNaN, kNaN, ZV_ERR_NONE, nullptr},
      {"epsg:3395", kNaN, 0.0, 0.0, ZV_ERR_NONE, nullptr},
      {"epsg:3395", kNaN, 42.0, kNaN, ZV_ERR_ARGUMENT, "latitude of true scale 0 and central"},
      {"epsg:3395", kNaN, kNaN, 10.0, ZV_ERR_ARGUMENT, "contradict"},
      {"utm:wgs84:33N", kNaN, kNaN, kNaN, ZV_ERR_NONE, nullptr},
      {"spcs27:0405", kInf, 90.0, kInf, ZV_ERR_NONE, nullptr},
      {"eov", 12.0, 45.0, 3.0, ZV_ERR_NONE, nullptr},
  };
  for (const int method : {ZV_METHOD_LEGACY, ZV_METHOD_EXACT}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.zone) + (method == ZV_METHOD_EXACT ? " exact" : " legacy"));
      zv_zone_options options;
      zv_zone_options_init(&options);
      options.method = method;
      options.central_meridian = c.cm;
      options.merc_lat_ts = c.latTs;
      options.merc_central_meridian = c.mercCm;
      char error[512] = "";
      int code = -1;
      zv_zone* zone = zv_zone_open_ex(context_, c.zone, &options, &code, error, sizeof error);
      EXPECT_EQ(code, c.code) << error;
      if (c.code == ZV_ERR_NONE) {
        EXPECT_NE(zone, nullptr) << error;
      } else {
        EXPECT_EQ(zone, nullptr);
        EXPECT_NE(std::strstr(error, c.message), nullptr) << error;
      }
      zv_zone_close(zone);
    }
  }
  // A transformer passes a side's refusal on with its code.
  zv_transformer_options options;
  zv_transformer_options_init(&options);
  int code = -1;
  char error[512];
  EXPECT_EQ(zv_transformer_open_ex(context_, "wgs84", "utm:wgs84:61", &options, &code, error,
                                   sizeof error),
            nullptr);
  EXPECT_EQ(code, ZV_ERR_MISSING_CENTRAL_MERIDIAN) << error;
  options.to.central_meridian = -81.0;
  options.datum = ZV_DATUM_NONE;  // the zone has no datum of its own
  zv_transformer* t =
      zv_transformer_open_ex(context_, "wgs84", "utm:wgs84:61", &options, &code, error, sizeof error);
  ASSERT_NE(t, nullptr) << error;
  EXPECT_EQ(code, ZV_ERR_NONE);
  zv_transformer_close(t);
}

// ------------------------------------------------------------ datum refusals

// Datum refusals carry ZV_ERR_DATUM and the size of the error that leaving
// the step out would make; nothing in them recommends leaving it out.
TEST_F(OpenTest, DatumRefusalsNameTheErrorOfSkippingTheStep) {
  struct Case {
    const char* from;
    const char* to;
    int datum;
    int code;
    const char* size;  // part of the message
  };
  const Case cases[] = {
      // Datums the registry connects by no operation (areas apart).
      {"spcs27:0405", "epsg:4149", ZV_DATUM_AUTO, ZV_ERR_DATUM, "metres to hundreds of metres"},
      {"nad83", "epsg:4301", ZV_DATUM_AUTO, ZV_ERR_DATUM, "metres to hundreds of metres"},
      {"5003", "nad83", ZV_DATUM_AUTO, ZV_ERR_DATUM, "an unknown amount"},
      {"utm:wgs84:33N", "utm:wgs84:34N", ZV_DATUM_27TO83, ZV_ERR_DATUM, "does not fit"},
      {"spcs27:0405", "spcs83:0405", 9, ZV_ERR_ARGUMENT, "datum must be"},
      {"spcs27:0405", "nowhere", ZV_DATUM_AUTO, ZV_ERR_UNKNOWN_NAME, "unknown zone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    zv_transformer_options options;
    zv_transformer_options_init(&options);
    options.datum = c.datum;
    char error[512] = "";
    int code = -1;
    EXPECT_EQ(zv_transformer_open_ex(context_, c.from, c.to, &options, &code, error, sizeof error),
              nullptr);
    EXPECT_EQ(code, c.code) << error;
    EXPECT_NE(std::strstr(error, c.size), nullptr) << error;
    EXPECT_EQ(std::strstr(error, "none"), nullptr) << error;
  }
}

// The transformer's zones are the ones it converts with: described, and
// in the unit the side asked for (ZV_ZONE_UNIT: the zone's own).
TEST_F(OpenTest, TransformerZonesAreTheSidesAsOpened) {
  zv_transformer_options options;
  zv_transformer_options_init(&options);
  options.from.grid_unit = ZV_ZONE_UNIT;
  options.to.grid_unit = ZV_ZONE_UNIT;
  char error[512];
  zv_transformer* t = zv_transformer_open_ex(context_, "nad27", "epsg:2229", &options, nullptr,
                                             error, sizeof error);
  ASSERT_NE(t, nullptr) << error;
  EXPECT_EQ(zv_transformer_zone(t, ZV_SOURCE), nullptr);
  const zv_zone* target = zv_transformer_zone(t, ZV_TARGET);
  ASSERT_NE(target, nullptr);
  zv_zone_info info;
  zv_zone_describe(target, &info);
  EXPECT_STREQ(info.key, "spcs83:0405");
  EXPECT_EQ(info.grid_unit, ZV_US_FOOT);  // what epsg:2229 names
  EXPECT_EQ(zv_transformer_zone(t, 7), nullptr);
  zv_transformer_close(t);

  zv_zone_options own;
  zv_zone_options_init(&own);
  own.grid_unit = ZV_ZONE_UNIT;
  for (const auto& [name, unit] : {std::pair{"spcs27:0405", ZV_US_FOOT}, std::pair{"epsg:2223", ZV_FOOT},
                                   std::pair{"spcs83:0405", ZV_METRE}, std::pair{"7004", ZV_METRE}}) {
    SCOPED_TRACE(name);
    zv_zone* zone = zv_zone_open(context_, name, &own, error, sizeof error);
    ASSERT_NE(zone, nullptr) << error;
    zv_zone_describe(zone, &info);
    EXPECT_EQ(info.grid_unit, unit);
    zv_zone_close(zone);
  }
}

// ------------------------------------------------------------ factors

// zv_factors at the edges of each family's domain, both methods: where the
// forward gives no result the factors have none either, and where factors
// are given they are finite and those of a projection (scales between 0.1
// and 10 at these points, or the forward's own failure).
TEST_F(OpenTest, FactorsCarryTheForwardsStatusAtTheDomainEdges) {
  struct Case {
    const char* zone;
    double lat, lon;
    int legacy;  // expected status of zv_factors, legacy method
    int exact;   // the same, exact method
  };
  const Case cases[] = {
      // Transverse Mercator 89 degrees from the meridian near the equator:
      // outside the exact series' domain; the legacy series also have no
      // value on the far side of the globe.
      {"utm:wgs84:33N", 1.0, 104.0, ZV_NO_RESULT, ZV_NO_RESULT},
      {"utm:wgs84:33N", 1.0, -74.0, ZV_NO_RESULT, ZV_NO_RESULT},
      {"utm:wgs84:33N", 0.0, 105.0, ZV_NO_RESULT, ZV_NO_RESULT},
      {"utm:wgs84:33N", 60.0, 20.0, ZV_OK, ZV_OK},
      {"utm:wgs84:33N", 0.0, -165.0, ZV_NO_RESULT, ZV_OK},
      {"utm:wgs84:33N", 45.0, -150.0, ZV_NO_RESULT, ZV_OK},
      // The legacy series where their error passes 10 m: 89 degrees from
      // the meridian at 45 north (674 km off), 20 degrees on the equator
      // (53 m); 12 degrees (1.5 m) still converts.
      {"utm:wgs84:33N", 45.0, 104.0, ZV_NO_RESULT, ZV_OK},
      {"utm:wgs84:33N", 0.0, 35.0, ZV_NO_RESULT, ZV_OK},
      {"utm:wgs84:33N", 0.0, 27.0, ZV_OK, ZV_OK},
      // The poles: every family but Mercator reaches them; the differences
      // of the legacy method do not.
      {"utm:wgs84:33N", 90.0, 0.0, ZV_NO_RESULT, ZV_OK},
      {"utm:wgs84:33N", -90.0, 0.0, ZV_NO_RESULT, ZV_OK},
      {"merc:wgs84", 90.0, 0.0, ZV_NO_RESULT, ZV_NO_RESULT},
      {"merc:wgs84", -90.0, 10.0, ZV_NO_RESULT, ZV_NO_RESULT},
      {"merc:wgs84", 80.0, 179.0, ZV_OK, ZV_OK},
      // Lambert: the apex pole (scale without bound) and the far pole (at
      // infinity).
      {"spcs83:0405", 90.0, -120.0, ZV_NO_RESULT, ZV_NO_RESULT},
      {"spcs83:0405", -90.0, -120.0, ZV_NO_RESULT, ZV_NO_RESULT},
      {"spcs83:0405", 36.0, -118.0, ZV_OK, ZV_OK},
      {"soldner-berlin", 90.0, 13.0, ZV_NO_RESULT, ZV_OK},
      {"soldner-berlin", 52.5, 13.5, ZV_OK, ZV_OK},
      {"bonne-portugal", -90.0, -8.0, ZV_NO_RESULT, ZV_OK},
      {"bonne-portugal", 40.0, -8.0, ZV_OK, ZV_OK},
      {"eov", 90.0, 19.0, ZV_NO_RESULT, ZV_NO_RESULT},
      {"eov", 47.0, 19.0, ZV_OK, ZV_OK},
      // Bad input stays bad input.
      {"eov", 91.0, 19.0, ZV_BAD_INPUT, ZV_BAD_INPUT},
      {"spcs83:0405", kNaN, -118.0, ZV_BAD_INPUT, ZV_BAD_INPUT},
  };
  for (const int method : {ZV_METHOD_LEGACY, ZV_METHOD_EXACT}) {
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.method = method;
    options.merc_lat_ts = 0.0;
    options.merc_central_meridian = 0.0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.lat) + ", " +
                   std::to_string(c.lon) + (method == ZV_METHOD_EXACT ? " exact" : " legacy"));
      char error[512];
      zv_zone* zone = zv_zone_open(context_, c.zone, &options, error, sizeof error);
      ASSERT_NE(zone, nullptr) << error;
      double x, y, gamma, h, k;
      int forward, factors;
      zv_to_grid(zone, 1, &c.lat, &c.lon, &x, &y, &forward);
      zv_factors(zone, 1, &c.lat, &c.lon, &gamma, &h, &k, &factors);
      EXPECT_EQ(factors, method == ZV_METHOD_EXACT ? c.exact : c.legacy);
      if (forward != ZV_OK) {
        EXPECT_EQ(factors, forward);  // the forward's failure, carried
      }
      if (factors == ZV_OK) {
        EXPECT_EQ(forward, ZV_OK);
        EXPECT_TRUE(std::isfinite(gamma));
        EXPECT_GT(h, 0.1);
        EXPECT_LT(h, 10.0);
        EXPECT_GT(k, 0.1);
        EXPECT_LT(k, 10.0);
      } else {
        EXPECT_TRUE(std::isnan(gamma) && std::isnan(h) && std::isnan(k));
      }
      zv_zone_close(zone);
    }
  }
}

// The legacy Transverse Mercator inverse where its series fail: 1000 km
// from the meridian at 70 north (2 km off the projection) it gives no
// result; at 44 north (8 m) and nearer it gives the exports' values.
TEST_F(OpenTest, LegacyTransverseMercatorInverseHoldsWhereItsSeriesDo) {
  struct Case {
    double x, y;
    int legacy, exact;
  };
  const Case cases[] = {
      {1500000.0, 8000000.0, ZV_NO_RESULT, ZV_OK},
      {2500000.0, 5000000.0, ZV_NO_RESULT, ZV_OK},
      {1500000.0, 5000000.0, ZV_OK, ZV_OK},
      {1200000.0, 0.0, ZV_OK, ZV_OK},
  };
  for (const int method : {ZV_METHOD_LEGACY, ZV_METHOD_EXACT}) {
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.method = method;
    char error[512];
    zv_zone* zone = zv_zone_open(context_, "utm:wgs84:33N", &options, error, sizeof error);
    ASSERT_NE(zone, nullptr) << error;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
      double lat, lon;
      int status;
      zv_to_geo(zone, 1, &c.x, &c.y, &lat, &lon, &status);
      EXPECT_EQ(status, method == ZV_METHOD_EXACT ? c.exact : c.legacy);
    }
    zv_zone_close(zone);
  }
}

// ------------------------------------------------------------ catalogue search

TEST_F(OpenTest, SearchMatchesEveryWordInAnyOrder) {
  struct Case {
    const char* text;
    std::vector<const char*> keys;  // every row found, in catalogue order
  };
  const Case cases[] = {
      {"texas central 27", {"spcs27:4202", "spcs27:4203", "spcs27:4204"}},
      {"TX 4203", {"spcs83:4203", "spcs27:4203"}},
      {"4203 tx", {"spcs83:4203", "spcs27:4203"}},
      {"epsg:2229", {"spcs83:0405"}},
      {"2229", {"spcs83:0405"}},
      {"ca v", {"spcs83:0405", "spcs27:0405"}},
      {"California V nad27", {"spcs27:0405"}},
      {"va 27 north", {"spcs27:4501"}},
      {"wv 27 north", {"spcs27:4701"}},
      {"no such place", {}},
      // Names as EPSG writes them: zone numbers in arabic, "zone", 33N.
      // (and the EPSG rows of the other NAD 83 realizations' zone 5)
      {"California zone 5",
       {"spcs83:0405", "spcs27:0405", "epsg:2770", "epsg:2874", "epsg:3497", "epsg:3498",
        "epsg:6423", "epsg:6424"}},
      {"WGS 84 UTM zone 33N", {"utm:wgs84:33"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    size_t indices[16];
    const size_t n = zv_catalogue_search(context_, c.text, 0, indices, 16);
    std::vector<std::string> found;
    for (size_t i = 0; i < n && i < 16; ++i) {
      zv_catalogue_row row;
      ASSERT_EQ(zv_catalogue_row_at(context_, indices[i], &row), 1);
      found.emplace_back(row.key);
    }
    std::vector<std::string> expected(c.keys.begin(), c.keys.end());
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
}

}  // namespace

// EPSG rows of the catalogue (key epsg:N, no zone code): which row epsg:N
// names, the exact method only, units, south-orientated axes, prime
// meridians, and the datum step between two zones of one datum.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "zv.h"

namespace {

const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";

class EngineEpsg : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char error[256];
    context_ = zv_context_open(kDataDir.c_str(), error, sizeof error);
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() { zv_context_close(context_); }

  static zv_zone_options Options(int method, int unit = ZV_METRE) {
    zv_zone_options o;
    zv_zone_options_init(&o);
    o.method = method;
    o.grid_unit = unit;
    return o;
  }

  // The zone, or nullptr with *code and *message.
  static zv_zone* Open(const char* name, const zv_zone_options& o, int* code = nullptr,
                       std::string* message = nullptr) {
    char error[512];
    int ignored;
    zv_zone* z = zv_zone_open_ex(context_, name, &o, code ? code : &ignored, error, sizeof error);
    if (message) *message = error;
    return z;
  }

  static void Forward(const zv_zone* z, double lat, double lon, double* x, double* y) {
    int status = -1;
    ASSERT_EQ(zv_to_grid(z, 1, &lat, &lon, x, y, &status), 1u);
    ASSERT_EQ(status, ZV_OK);
  }

  static zv_context* context_;
};
zv_context* EngineEpsg::context_ = nullptr;

// Grid values at (lat, lon) of EPSG rows, to 1 mm, from PROJ 9.1 (pyproj)
// for the same codes, in the zone's unit; easting (or westing) first
// whatever the axis order.
TEST_F(EngineEpsg, RowsProjectAsEpsgDefinesThem) {
  struct Case {
    const char* name;
    double lat, lon, x, y;
    const char* family;
    const char* unit;
  } cases[] = {
      // EPSG's Rhode Island: k0 0.9999938 (the 1927 zone has 0.99999375).
      {"epsg:32030", 41.7, -71.5, 500000.00000, 224692.66799, "tmerc", "us-ft"},
      // CONUS Albers on NAD83.
      {"epsg:5070", 40.0, -100.0, -338390.58755, 1894100.14004, "aea", "m"},
      // South-orientated Transverse Mercator: westing, southing.
      {"epsg:2046", -26.0, 15.5, -50059.25132, 2876930.32529, "tmerc", "m"},
      // NTF (Paris) Lambert zone II: grads and the Paris meridian.
      {"epsg:27572", 47.0, 3.0, 650403.59000, 2222443.50561, "lcc", "m"},
      // Hotine variant B: Malaysia RSO (GDM2000).
      {"epsg:3375", 4.0, 102.0, 445072.33326, 442508.89862, "omerc", "m"},
      // LAEA Europe (northing first in EPSG's order); a polar aspect whose
      // axes EPSG names by meridians.
      {"epsg:3035", 50.0, 5.0, 3962799.45096, 2999718.85316, "laea", "m"},
      {"epsg:6931", 70.0, 30.0, 1110835.44375, -1924023.42742, "laea", "m"},
      // Brazil Polyconic; Guam Projection; Modified Azimuthal Equidistant
      // (PROJ's geodesic azimuthal equidistant, 0.1 mm from EPSG's
      // series at 40 km).
      {"epsg:5880", -20.0, -45.0, 5941370.77612, 7762340.37254, "poly", "m"},
      {"epsg:3993", 13.4, 144.7, 44719.82170, 41983.72382, "aeqd", "m"},
      {"epsg:3295", 9.6, 138.2, 43430.98857, 65894.12149, "aeqd", "m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int code = -1;
    std::string message;
    zv_zone* z = Open(c.name, Options(ZV_METHOD_EXACT, ZV_ZONE_UNIT), &code, &message);
    ASSERT_NE(z, nullptr) << message;
    zv_zone_info info;
    zv_zone_describe(z, &info);
    EXPECT_STREQ(info.family, c.family);
    EXPECT_STREQ(info.unit, c.unit);
    EXPECT_EQ(info.method, ZV_METHOD_EXACT);
    EXPECT_STRNE(info.datum_code, "");
    double x, y;
    Forward(z, c.lat, c.lon, &x, &y);
    const double toMetre = info.metres_per_unit;
    EXPECT_NEAR(x * toMetre, c.x * (std::string(c.unit) == "us-ft" ? 1200.0 / 3937.0 : 1.0), 1e-3);
    EXPECT_NEAR(y * toMetre, c.y * (std::string(c.unit) == "us-ft" ? 1200.0 / 3937.0 : 1.0), 1e-3);
    double lat, lon;
    int status;
    ASSERT_EQ(zv_to_geo(z, 1, &x, &y, &lat, &lon, &status), 1u);
    EXPECT_NEAR(lat, c.lat, 1e-9);
    EXPECT_NEAR(lon, c.lon, 1e-9);
    zv_zone_close(z);
  }
}

TEST_F(EngineEpsg, LegacyMethodIsRefusedForEpsgRowsOnly) {
  int code = -1;
  std::string message;
  EXPECT_EQ(Open("epsg:5070", Options(ZV_METHOD_LEGACY), &code, &message), nullptr);
  EXPECT_EQ(code, ZV_ERR_EXACT_ONLY);
  EXPECT_NE(message.find("exact method only"), std::string::npos) << message;
  // Codes the list's zones carry with EPSG's definition stay those zones,
  // with either method; the 1927 Rhode Island keeps its key and method.
  for (const char* name : {"epsg:26945", "epsg:2229", "spcs27:3800", "epsg:32633"}) {
    SCOPED_TRACE(name);
    zv_zone* z = Open(name, Options(ZV_METHOD_LEGACY), &code, &message);
    ASSERT_NE(z, nullptr) << message;
    zv_zone_info info;
    zv_zone_describe(z, &info);
    EXPECT_NE(info.code, 0);
    EXPECT_EQ(info.method, ZV_METHOD_LEGACY);
    zv_zone_close(z);
  }
  // A bare number that is a zone code and EPSG's code of a row reads two
  // ways and is refused naming both; zone:N is the zone code.
  EXPECT_EQ(Open("7005", Options(ZV_METHOD_LEGACY), &code, &message), nullptr);
  EXPECT_EQ(code, ZV_ERR_AMBIGUOUS_NAME);
  EXPECT_NE(message.find("zone:7005"), std::string::npos) << message;
  zv_zone* z = Open("zone:7005", Options(ZV_METHOD_LEGACY), &code, &message);
  ASSERT_NE(z, nullptr) << message;
  zv_zone_close(z);
}

// The UTM grid systems (EPSG:32600, 32700; Transverse Mercator Zoned Grid
// System, which PROJ cannot run): each point is its UTM zone's point of
// EPSG:326zz / 327zz with the zone number in front of the easting;
// boundaries go to the zone east of them, 180 degrees to zone 1; an
// easting whose zone number names no zone is no result.  The list's UTM
// zones are prepared from their parameter record (the ellipsoid's e^2, not
// its flattening), so they agree to nanometres, not to the bit; the
// kernel's test compares bits with the EPSG definition of the zone.
TEST_F(EngineEpsg, UtmGridSystemsAreTheirZonesPoints) {
  struct Case {
    const char* grid;
    const char* zone;
    int number;
    double lat, lon;
  } cases[] = {
      {"epsg:32600", "epsg:32631", 31, 52.0, 4.5},
      {"epsg:32600", "epsg:32632", 32, 56.0, 6.0},
      {"epsg:32600", "epsg:32601", 1, 10.0, 180.0},
      {"epsg:32600", "epsg:32601", 1, 10.0, -180.0},
      {"epsg:32600", "epsg:32660", 60, 70.0, 179.5},
      {"epsg:32700", "epsg:32756", 56, -33.86, 151.21},
      {"epsg:32700", "epsg:32719", 19, -54.8, -68.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.grid) + " at " + std::to_string(c.lat) + ", " + std::to_string(c.lon));
    std::string message;
    zv_zone* grid = Open(c.grid, Options(ZV_METHOD_EXACT), nullptr, &message);
    ASSERT_NE(grid, nullptr) << message;
    zv_zone* zone = Open(c.zone, Options(ZV_METHOD_EXACT), nullptr, &message);
    ASSERT_NE(zone, nullptr) << message;
    zv_zone_info info;
    zv_zone_describe(grid, &info);
    EXPECT_STREQ(info.family, "tmzoned");
    double x, y, zx, zy;
    Forward(grid, c.lat, c.lon, &x, &y);
    Forward(zone, c.lat, c.lon, &zx, &zy);
    constexpr double kMetres = 1e-8;
    constexpr double kDegrees = 1e-13;
    EXPECT_NEAR(y, zy, kMetres);
    EXPECT_NEAR(x - c.number * 1e6, zx, kMetres);
    double gamma, h, k, zgamma, zh, zk;
    int status;
    ASSERT_EQ(zv_factors(grid, 1, &c.lat, &c.lon, &gamma, &h, &k, &status), 1u);
    ASSERT_EQ(zv_factors(zone, 1, &c.lat, &c.lon, &zgamma, &zh, &zk, &status), 1u);
    EXPECT_NEAR(gamma, zgamma, kDegrees);
    EXPECT_NEAR(k, zk, 1e-15);
    double lat, lon, zlat, zlon, zoneX = x - c.number * 1e6;
    ASSERT_EQ(zv_to_geo(grid, 1, &x, &y, &lat, &lon, &status), 1u);
    ASSERT_EQ(zv_to_geo(zone, 1, &zoneX, &y, &zlat, &zlon, &status), 1u);
    EXPECT_NEAR(lat, zlat, kDegrees);
    EXPECT_NEAR(std::remainder(lon - zlon, 360.0), 0.0, kDegrees);  // 180 is -180
    EXPECT_NEAR(lat, c.lat, 1e-9);
    EXPECT_NEAR(std::remainder(lon - c.lon, 360.0), 0.0, 1e-9);
    zv_zone_close(zone);
    zv_zone_close(grid);
  }
  zv_zone* grid = Open("epsg:32600", Options(ZV_METHOD_EXACT));
  ASSERT_NE(grid, nullptr);
  const double xs[] = {500000.0, 0.0, -31500000.0, 61500000.0, 31500000.0};
  const double ys[] = {5e6, 5e6, 5e6, 5e6, 5e6};
  double lat[5], lon[5];
  int status[5];
  EXPECT_EQ(zv_to_geo(grid, 5, xs, ys, lat, lon, status), 1u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(status[i], ZV_NO_RESULT) << xs[i];
    EXPECT_TRUE(std::isnan(lat[i]) && std::isnan(lon[i]));
  }
  EXPECT_EQ(status[4], ZV_OK);
  zv_zone_close(grid);
}

// SPCS 83 zone 5400 (Guam), which EPSG does not define: a catalogue row of
// the list without a zone code or parameter record, opened by its key with
// the exact method.  Values from pyproj 3.4.1 / PROJ 9.1.1 with "+proj=poly
// +lat_0=13.4724663527778 +lon_0=144.748750705556 +x_0=50000 +y_0=50000
// +datum=NAD83" (the same as ESRI:65161) in +units=m and +units=us-ft.
TEST_F(EngineEpsg, GuamStatePlaneIsACatalogueRowOfItsOwn) {
  struct Case {
    double lat, lon, x, y, xFeet, yFeet;
  } cases[] = {
      {13.472466352777778, 144.74875070555556, 50000.0, 50000.0, 164041.666667, 164041.666667},
      {13.25, 144.65, 39297.878593, 25389.860714, 128929.790018, 83299.901358},
      {13.6, 144.95, 71778.840701, 64118.695921, 235494.413201, 210362.754867},
      {13.44, 144.79, 54466.905121, 46408.477344, 178696.837886, 152258.479421},
      {13.3, 144.7, 44717.716188, 30919.906215, 146711.373861, 101443.058973},
      {13.65, 144.85, 60954.716731, 69643.782187, 199982.266476, 228489.642059},
  };
  std::string message;
  zv_zone* metres = Open("spcs83:5400", Options(ZV_METHOD_EXACT, ZV_ZONE_UNIT), nullptr, &message);
  ASSERT_NE(metres, nullptr) << message;
  zv_zone* feet = Open("SPCS83:5400", Options(ZV_METHOD_EXACT, ZV_US_FOOT), nullptr, &message);
  ASSERT_NE(feet, nullptr) << message;
  zv_zone_info info;
  zv_zone_describe(metres, &info);
  EXPECT_STREQ(info.family, "poly");
  EXPECT_STREQ(info.unit, "m");
  EXPECT_EQ(info.code, 0);
  EXPECT_STREQ(info.datum_code, "6269");
  zv_crs_info crs;
  zv_zone_crs(metres, &crs);
  EXPECT_EQ(crs.epsg, 0);
  EXPECT_EQ(crs.named_by_epsg, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + ", " + std::to_string(c.lon));
    double x, y, fx, fy;
    Forward(metres, c.lat, c.lon, &x, &y);
    Forward(feet, c.lat, c.lon, &fx, &fy);
    EXPECT_NEAR(x, c.x, 1e-6);
    EXPECT_NEAR(y, c.y, 1e-6);
    EXPECT_NEAR(fx, c.xFeet, 1e-6);
    EXPECT_NEAR(fy, c.yFeet, 1e-6);
    double lat, lon;
    int status;
    ASSERT_EQ(zv_to_geo(metres, 1, &x, &y, &lat, &lon, &status), 1u);
    EXPECT_NEAR(lat, c.lat, 1e-11);
    EXPECT_NEAR(lon, c.lon, 1e-11);
  }
  zv_zone_close(feet);
  zv_zone_close(metres);
  // Like EPSG's rows it has no legacy parameter record.
  int code = -1;
  EXPECT_EQ(Open("spcs83:5400", Options(ZV_METHOD_LEGACY), &code, &message), nullptr);
  EXPECT_EQ(code, ZV_ERR_EXACT_ONLY);
  EXPECT_NE(message.find("no parameter record"), std::string::npos) << message;
}

TEST_F(EngineEpsg, StatePlaneRealizationsByAlias) {
  struct Case {
    const char* alias;
    const char* key;
  } cases[] = {
      {"spcs83harn:0405", "epsg:2770"},
      {"spcs83-2007:405", "epsg:3497"},
      {"SPCS83-2011:0405", "epsg:6423"},
      {"spcs83-2011:0203", "epsg:6408"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alias);
    std::string message;
    zv_zone* z = Open(c.alias, Options(ZV_METHOD_EXACT), nullptr, &message);
    ASSERT_NE(z, nullptr) << message;
    zv_zone_info info;
    zv_zone_describe(z, &info);
    EXPECT_STREQ(info.key, c.key);
    zv_zone_close(z);
    EXPECT_EQ(zv_catalogue_find(context_, c.alias), zv_catalogue_find(context_, c.key));
  }
}

TEST_F(EngineEpsg, RhodeIslandDiffersBetween1927AndEpsg) {
  zv_zone* epsg = Open("epsg:32030", Options(ZV_METHOD_EXACT));
  zv_zone* list = Open("spcs27:3800", Options(ZV_METHOD_EXACT));
  ASSERT_NE(epsg, nullptr);
  ASSERT_NE(list, nullptr);
  double xe, ye, xl, yl;
  Forward(epsg, 41.9, -71.3, &xe, &ye);
  Forward(list, 41.9, -71.3, &xl, &yl);
  // The scale factors differ by 5e-9: about a millimetre 300 km up the meridian.
  EXPECT_GT(std::fabs(ye - yl), 1e-4);
  EXPECT_LT(std::fabs(ye - yl), 1e-2);
  zv_zone_close(epsg);
  zv_zone_close(list);
}

TEST_F(EngineEpsg, UnitsOfTheirOwnComeWithTheirFactor) {
  // Sierra Leone 1924 / New Colony Grid: Gold Coast feet.
  zv_zone* z = Open("epsg:2159", Options(ZV_METHOD_EXACT, ZV_ZONE_UNIT));
  ASSERT_NE(z, nullptr);
  zv_zone_info info;
  zv_zone_describe(z, &info);
  EXPECT_EQ(info.grid_unit, ZV_DEFINED_UNIT);
  EXPECT_DOUBLE_EQ(info.metres_per_unit, 0.3047997101815088);
  zv_zone* m = Open("epsg:2159", Options(ZV_METHOD_EXACT, ZV_METRE));
  double xf, yf, xm, ym;
  Forward(z, 8.5, -13.2, &xf, &yf);
  Forward(m, 8.5, -13.2, &xm, &ym);
  EXPECT_NEAR(xf * 0.3047997101815088, xm, 1e-6);
  EXPECT_NEAR(yf * 0.3047997101815088, ym, 1e-6);
  zv_zone_close(z);
  zv_zone_close(m);
}

TEST_F(EngineEpsg, SameDatumNeedsNoStepOthersTakeTheRegistrysOperation) {
  zv_transformer_options o;
  zv_transformer_options_init(&o);
  o.from.method = ZV_METHOD_EXACT;
  o.to.method = ZV_METHOD_EXACT;
  struct Case {
    const char* from;
    const char* to;
    int step;  // -1: refused with ZV_ERR_DATUM
  } cases[] = {
      {"epsg:6423", "epsg:6424", ZV_DATUM_NONE},         // NAD83(2011) to NAD83(2011)
      {"epsg:5070", "spcs83:0405", ZV_DATUM_NONE},       // NAD83 Albers to NAD83 State Plane
      {"spcs27:0405", "epsg:5070", ZV_DATUM_OPERATION},  // NAD27 to NAD83: EPSG:1241 (NADCON)
      {"epsg:6423", "spcs83:0405", ZV_DATUM_OPERATION},  // NAD83(2011) to NAD83: EPSG:8971
      {"epsg:27572", "utm:wgs84:31", ZV_DATUM_OPERATION},  // NTF to WGS 84: EPSG:8094
      {"epsg:27572", "spcs27:0405", -1},                 // NTF to NAD27: areas apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    char error[512];
    int code = -1;
    zv_transformer* t = zv_transformer_open_ex(context_, c.from, c.to, &o, &code, error, sizeof error);
    if (c.step < 0) {
      EXPECT_EQ(t, nullptr);
      EXPECT_EQ(code, ZV_ERR_DATUM) << error;
      EXPECT_NE(std::string(error).find("no datum transformation"), std::string::npos) << error;
    } else {
      ASSERT_NE(t, nullptr) << error;
      EXPECT_EQ(zv_transformer_datum_step(t), c.step);
      zv_transformer_close(t);
    }
  }
}

}  // namespace

namespace {

// Every number that is both a zone code that opens and an EPSG code of the
// catalogue (EPSG's own row or a zone's code in some unit or hemisphere):
// bare, it reads two ways and is refused naming both; zone:N opens the
// zone code and epsg:N the EPSG reading, and the two are not the same zone.
TEST_F(EngineEpsg, NumbersThatAreZoneAndEpsgCodesAreRefusedBare) {
  std::set<std::string> epsgCodes;
  for (size_t row = 0; row < zv_catalogue_count(context_); ++row) {
    zv_catalogue_row entry;
    ASSERT_EQ(zv_catalogue_row_at(context_, row, &entry), 1);
    for (const char* code : {entry.epsg, entry.epsg_south, entry.epsg_us_ft, entry.epsg_ft}) {
      if (*code != '\0') epsgCodes.insert(code);
    }
  }
  const zv_zone_options exact = Options(ZV_METHOD_EXACT, ZV_ZONE_UNIT);
  size_t shared = 0;
  for (size_t row = 0; row < zv_catalogue_count(context_); ++row) {
    zv_catalogue_row entry;
    ASSERT_EQ(zv_catalogue_row_at(context_, row, &entry), 1);
    const std::string number = std::to_string(entry.code);
    if (!entry.has_code || epsgCodes.count(number) == 0) continue;
    zv_zone* byZone = Open(("zone:" + number).c_str(), exact);
    if (byZone == nullptr) continue;  // the zone code opens no zone: no second reading
    SCOPED_TRACE(number);
    ++shared;
    int code = 0;
    std::string message;
    EXPECT_EQ(Open(number.c_str(), exact, &code, &message), nullptr);
    EXPECT_EQ(code, ZV_ERR_AMBIGUOUS_NAME);
    EXPECT_NE(message.find("zone:" + number), std::string::npos) << message;
    EXPECT_NE(message.find("epsg:" + number), std::string::npos) << message;
    EXPECT_EQ(zv_catalogue_find(context_, number.c_str()), -1);
    EXPECT_EQ(zv_catalogue_find(context_, ("zone:" + number).c_str()), static_cast<long>(row));
    zv_zone* byEpsg = Open(("epsg:" + number).c_str(), exact, &code, &message);
    ASSERT_NE(byEpsg, nullptr) << message;
    zv_zone_info zoneInfo;
    zv_zone_info epsgInfo;
    zv_zone_describe(byZone, &zoneInfo);
    zv_zone_describe(byEpsg, &epsgInfo);
    EXPECT_EQ(zoneInfo.code, entry.code);
    EXPECT_STRNE(zoneInfo.key, epsgInfo.key);
    zv_zone_close(byEpsg);
    zv_zone_close(byZone);
  }
  EXPECT_GT(shared, 0u);
}

// Every catalogue row that opens carries the catalogue's area of use once
// opened, EPSG's own rows among them (--strict and the swapped-axes
// warning rest on it).
TEST_F(EngineEpsg, EveryOpenedZoneCarriesItsAreaOfUse) {
  const zv_zone_options exact = Options(ZV_METHOD_EXACT, ZV_ZONE_UNIT);
  size_t opened = 0;
  for (size_t row = 0; row < zv_catalogue_count(context_); ++row) {
    zv_catalogue_row entry;
    ASSERT_EQ(zv_catalogue_row_at(context_, row, &entry), 1);
    if (std::string(entry.family) == "geog" || !entry.has_area) continue;
    zv_zone* z = Open(entry.key, exact);
    if (z == nullptr) continue;  // a zone that needs values from the call
    ++opened;
    double south = NAN, west = NAN, north = NAN, east = NAN;
    EXPECT_EQ(zv_zone_area(z, &south, &west, &north, &east), ZV_OK) << entry.key;
    EXPECT_EQ(south, entry.south) << entry.key;
    EXPECT_EQ(west, entry.west) << entry.key;
    EXPECT_EQ(north, entry.north) << entry.key;
    EXPECT_EQ(east, entry.east) << entry.key;
    zv_zone_close(z);
  }
  EXPECT_GT(opened, 4000u);
}

}  // namespace

// Areas of use: the box each zone carries (EPSG's, from the shipped
// catalogue), the check of points against it with a margin, the check a
// transform makes on its way, and the loader's validation of the columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "zones/catalogue.h"
#include "zv.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";

class AreaTest : public ::testing::Test {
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
  static zv_zone* OpenZone(const char* name, int hemisphere = ZV_HEMISPHERE_AUTO,
                           double centralMeridian = kNaN, int method = ZV_METHOD_LEGACY) {
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.hemisphere = hemisphere;
    options.central_meridian = centralMeridian;
    options.method = method;
    char error[256];
    zv_zone* zone = zv_zone_open(context_, name, &options, error, sizeof error);
    EXPECT_NE(zone, nullptr) << name << ": " << error;
    return zone;
  }
  static zv_context* context_;
};
zv_context* AreaTest::context_ = nullptr;

// The area each zone reports is its EPSG system's bounding box (EPSG
// dataset 10.076): per unit variant, per UTM hemisphere (a hemisphere
// without an EPSG system gets the zone's strip), across 180 degrees with
// west > east; none for a zone whose parameters come from the call or a
// grid without an EPSG code.
TEST_F(AreaTest, ZonesReportTheirEpsgArea) {
  struct Case {
    const char* name;
    int hemisphere;
    bool known;
    double south, west, north, east;
  };
  const Case cases[] = {
      {"spcs83:0405", ZV_HEMISPHERE_AUTO, true, 32.76, -121.42, 35.81, -114.12},  // EPSG:26945
      {"epsg:2229", ZV_HEMISPHERE_AUTO, true, 32.76, -121.42, 35.81, -114.12},    // its US feet
      {"spcs27:0405", ZV_HEMISPHERE_AUTO, true, 32.76, -121.43, 35.81, -114.12},  // EPSG:26745
      {"utm:wgs84:33N", ZV_HEMISPHERE_AUTO, true, 0.0, 12.0, 84.0, 18.0},         // EPSG:32633
      {"epsg:32733", ZV_HEMISPHERE_AUTO, true, -80.0, 12.0, 0.0, 18.0},
      {"utm:wgs84:33", ZV_SOUTH, true, -80.0, 12.0, 0.0, 18.0},
      {"epsg:21095", ZV_HEMISPHERE_AUTO, true, 0.0, 29.71, 0.86, 30.0},  // Arc 1960 / UTM 35N
      {"epsg:21035", ZV_HEMISPHERE_AUTO, true, -6.81, 29.34, 0.0, 30.0},  // and 35S
      {"utm:grs80:40N", ZV_HEMISPHERE_AUTO, true, 0.0, 54.0, 84.0, 60.0},   // no EPSG code: the strip
      {"utm:grs80:40S", ZV_HEMISPHERE_AUTO, true, -80.0, 54.0, 0.0, 60.0},
      {"spcs83:5010", ZV_HEMISPHERE_AUTO, true, 51.3, 172.42, 54.34, -164.84},  // EPSG:26940
      {"bonne-portugal", ZV_HEMISPHERE_AUTO, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zv_zone* zone = OpenZone(c.name, c.hemisphere);
    ASSERT_NE(zone, nullptr);
    double s = kNaN, w = kNaN, n = kNaN, e = kNaN;
    const int status = zv_zone_area(zone, &s, &w, &n, &e);
    if (c.known) {
      ASSERT_EQ(status, ZV_OK);
      EXPECT_EQ(s, c.south);
      EXPECT_EQ(w, c.west);
      EXPECT_EQ(n, c.north);
      EXPECT_EQ(e, c.east);
    } else {
      EXPECT_EQ(status, ZV_NO_AREA);
      EXPECT_TRUE(std::isnan(s));  // nothing written
    }
    zv_zone_close(zone);
  }
  zv_zone* fromCall = OpenZone("1661", ZV_HEMISPHERE_AUTO, 15.0);
  EXPECT_EQ(zv_zone_area(fromCall, nullptr, nullptr, nullptr, nullptr), ZV_NO_AREA);
  EXPECT_EQ(zv_check_area(fromCall, 1, std::vector<double>{48.2}.data(),
                          std::vector<double>{160.0}.data(), 0.0, nullptr),
            0u);
  zv_zone_close(fromCall);
}

// zv_check_area on a box across 180 degrees (Alaska zone 10, 51.3 N to
// 54.34 N, 172.42 E to 164.84 W): longitudes by whole turns, the margin on
// every side, points that cannot be converted never flagged.
TEST_F(AreaTest, CheckAreaFlagsPointsOutsideWithTheMargin) {
  struct Case {
    double lat, lon, margin;
    int outside;
  };
  const Case cases[] = {
      {52.0, 179.9, 0.0, 0},   {52.0, -179.9, 0.0, 0},  {52.0, -170.0, 0.0, 0},
      {52.0, 190.0, 0.0, 0},   {52.0, -530.0, 0.0, 0},  {52.0, 172.42, 0.0, 0},
      {52.0, 0.0, 0.0, 1},     {52.0, 170.0, 0.0, 1},   {52.0, 170.0, 3.0, 0},
      {52.0, -164.0, 0.0, 1},  {52.0, -162.0, 3.0, 0},  {52.0, -161.0, 3.0, 1},
      {55.0, 180.0, 0.0, 1},   {55.0, 180.0, 1.0, 0},   {48.0, 180.0, 3.0, 1},
      {-179.9, 52.0, 3.0, 0},  // latitude beyond 90: the conversion's to report
      {kNaN, 180.0, 0.0, 0},   {52.0, 0.0, -1.0, 0},   {52.0, 0.0, kNaN, 0},
  };
  zv_zone* zone = OpenZone("spcs83:5010");
  ASSERT_NE(zone, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon) + " margin " +
                 std::to_string(c.margin));
    int flag = -1;
    EXPECT_EQ(zv_check_area(zone, 1, &c.lat, &c.lon, c.margin, &flag), static_cast<size_t>(c.outside));
    EXPECT_EQ(flag, c.outside);
  }
  // The same points as one array with the default margin of the tool.
  std::vector<double> lat, lon;
  for (const Case& c : cases) {
    lat.push_back(c.lat);
    lon.push_back(c.lon);
  }
  std::vector<int> flags(lat.size(), -1);
  const size_t count = zv_check_area(zone, lat.size(), lat.data(), lon.data(), ZV_AREA_MARGIN_DEG,
                                     flags.data());
  EXPECT_EQ(count, zv_check_area(zone, lat.size(), lat.data(), lon.data(), ZV_AREA_MARGIN_DEG, nullptr));
  EXPECT_EQ(flags[6], 1);  // 0 E is far outside
  EXPECT_EQ(flags[7], 0);  // 170 E within 3 degrees
  zv_zone_close(zone);

  // A zone in arc-seconds checks arc-seconds.
  zv_zone_options options;
  zv_zone_options_init(&options);
  options.angle_unit = ZV_ARC_SECOND;
  char error[256];
  zv_zone* seconds = zv_zone_open(context_, "utm:wgs84:33N", &options, error, sizeof error);
  ASSERT_NE(seconds, nullptr) << error;
  const double latSec[] = {48.2 * 3600.0, 16.37 * 3600.0};
  const double lonSec[] = {16.37 * 3600.0, 48.2 * 3600.0};
  int secFlags[2] = {-1, -1};
  EXPECT_EQ(zv_check_area(seconds, 2, latSec, lonSec, ZV_AREA_MARGIN_DEG, secFlags), 1u);
  EXPECT_EQ(secFlags[0], 0);
  EXPECT_EQ(secFlags[1], 1);
  zv_zone_close(seconds);
}

// Regression: latitude and longitude swapped (Vienna as 16.37, 48.2)
// converted with status 0 and nothing to tell.  The statuses stay as they
// were; zv_check_area and zv_transform_checked tell.
TEST_F(AreaTest, SwappedCoordinatesAreFlaggedAndStatusesKept) {
  // The exact method: the legacy series has no result 32 degrees from the
  // meridian.
  zv_zone* zone = OpenZone("utm:wgs84:33N", ZV_HEMISPHERE_AUTO, kNaN, ZV_METHOD_EXACT);
  ASSERT_NE(zone, nullptr);
  const double lat[] = {48.2, 16.37};
  const double lon[] = {16.37, 48.2};
  double x[2], y[2];
  int status[2] = {-1, -1};
  EXPECT_EQ(zv_to_grid(zone, 2, lat, lon, x, y, status), 2u);
  EXPECT_EQ(status[1], ZV_OK);
  int flags[2] = {-1, -1};
  EXPECT_EQ(zv_check_area(zone, 2, lat, lon, ZV_AREA_MARGIN_DEG, flags), 1u);
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 1);
  zv_zone_close(zone);

  // A transform flags by the source position, against either zone.
  char error[256];
  zv_transformer_options options;
  zv_transformer_options_init(&options);
  options.from.method = options.to.method = ZV_METHOD_EXACT;
  zv_transformer* t = zv_transformer_open(context_, "utm:wgs84:33N", "utm:wgs84:34N", &options,
                                          error, sizeof error);
  ASSERT_NE(t, nullptr) << error;
  struct Case {
    double e, n;
    int outside;
  };
  const Case cases[] = {
      {600000.0, 5339000.0, 0},   // 16.4 E: in 33, within 3 degrees of 34
      {300000.0, 5339000.0, 1},   // 12.3 E: in 33, more than 3 degrees west of 34
      {5339000.0, 600000.0, 1},   // easting and northing swapped
      {kNaN, 5339000.0, 0},       // fails: not flagged
  };
  const size_t count = sizeof cases / sizeof cases[0];
  std::vector<double> e, n, outE(count), outN(count), refE(count), refN(count);
  for (const Case& c : cases) {
    e.push_back(c.e);
    n.push_back(c.n);
  }
  std::vector<int> st(count), refSt(count), out(count, -1);
  zv_transform_checked(t, count, e.data(), n.data(), outE.data(), outN.data(), st.data(),
                       ZV_AREA_MARGIN_DEG, out.data());
  zv_transform(t, count, e.data(), n.data(), refE.data(), refN.data(), refSt.data());
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out[i], cases[i].outside);
    EXPECT_EQ(st[i], refSt[i]);
    if (refSt[i] == ZV_OK) {
      EXPECT_EQ(outE[i], refE[i]);
      EXPECT_EQ(outN[i], refN[i]);
    }
  }
  zv_transformer_close(t);
}

// Catalogue rows give their areas and how superseded their datum is.
TEST_F(AreaTest, CatalogueRowsCarryTheirAreas) {
  zv_catalogue_row row;
  long index = zv_catalogue_find(context_, "utm:wgs84:33");
  ASSERT_TRUE(zv_catalogue_row_at(context_, static_cast<size_t>(index), &row));
  EXPECT_EQ(row.has_area, 1);
  EXPECT_EQ(row.has_area_south, 1);
  EXPECT_EQ(row.south_s, -80.0);
  index = zv_catalogue_find(context_, "spcs27:0405");
  ASSERT_TRUE(zv_catalogue_row_at(context_, static_cast<size_t>(index), &row));
  const int nad27 = row.superseded;
  index = zv_catalogue_find(context_, "spcs83:0405");
  ASSERT_TRUE(zv_catalogue_row_at(context_, static_cast<size_t>(index), &row));
  EXPECT_LT(row.superseded, nad27);
  index = zv_catalogue_find(context_, "wgs84");
  ASSERT_TRUE(zv_catalogue_row_at(context_, static_cast<size_t>(index), &row));
  EXPECT_EQ(row.has_area, 1);
  EXPECT_EQ(row.south, -90.0);
  EXPECT_EQ(row.east, 180.0);
  EXPECT_EQ(row.superseded, 0);
}

// The loader reads the area columns when the header has them and refuses
// rows whose areas are not four numbers in range (or four empty fields).
TEST(AreaCatalogue, AreaColumnsAreChecked) {
  const std::string header =
      "code,key,family,name,ellipsoid,datum,unit,epsg,epsg_us_ft,epsg_ft,epsg_south,definition,"
      "south,west,north,east,south_s,west_s,north_s,east_s,superseded\n";
  const std::string start = "11,spcs83:0405,lcc,CA V,grs80,nad83,m,26945,,,,+proj=lcc,";
  struct Case {
    const char* what;
    std::string header, area;  // area: the fields after the definition
    const char* error;         // nullptr: read
  };
  const Case cases[] = {
      {"four numbers", header, "32.76,-121.42,35.81,-114.12,,,,,3", nullptr},
      {"across 180 degrees", header, "51.3,172.42,54.34,-164.84,,,,,0", nullptr},
      {"unknown", header, ",,,,,,,,", nullptr},
      {"no area columns",
       "code,key,family,name,ellipsoid,datum,unit,epsg,epsg_us_ft,epsg_ft,epsg_south,definition\n", "",
       nullptr},
      {"one bound missing", header, "32.76,,35.81,-114.12,,,,,0",
       "line 2: an area of use needs all four of south, west, north, east"},
      {"a word", header, "32.76,west,35.81,-114.12,,,,,0", "line 2: the area bound 'west' is not a number"},
      {"south above north", header, "35.81,-121.42,32.76,-114.12,,,,,0",
       "line 2: the area's latitudes are not south <= north within +-90"},
      {"latitude beyond 90", header, "32.76,-121.42,95,-114.12,,,,,0",
       "line 2: the area's latitudes are not south <= north within +-90"},
      {"longitude beyond 180", header, "32.76,-121.42,35.81,200,,,,,0",
       "line 2: the area's longitudes are not within +-180"},
      {"southern area damaged", header, "0,12,84,18,-80,12,,18,0",
       "line 2: an area of use needs all four of south, west, north, east"},
      {"superseded negative", header, "32.76,-121.42,35.81,-114.12,,,,,-1",
       "line 2: superseded '-1' is not a count"},
      {"some area columns only",
       "code,key,family,name,ellipsoid,datum,unit,epsg,epsg_us_ft,epsg_ft,epsg_south,definition,"
       "south,west\n",
       "1,2", "line 1: the header has some of the area columns south, west, north, east, not all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string row = start + c.area;
    if (c.area.empty()) row.pop_back();  // no area fields: no comma after the definition
    const std::string text = zv_test::Closed(c.header + row + "\n", 1);
    zonvert::Catalogue catalogue;
    std::string error;
    const bool read = zonvert::ReadCatalogue(text, &catalogue, &error);
    const std::vector<zonvert::CatalogueRow>& rows = catalogue.rows;
    if (c.error == nullptr) {
      ASSERT_TRUE(read) << error;
      ASSERT_EQ(rows.size(), 1u);
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, c.error);
      EXPECT_TRUE(rows.empty());
    }
  }
  zonvert::Catalogue catalogue;
  std::string error;
  ASSERT_TRUE(zonvert::ReadCatalogue(
      zv_test::Closed(header + start + "51.3,172.42,54.34,-164.84,,,,,2\n", 1), &catalogue, &error));
  const std::vector<zonvert::CatalogueRow>& rows = catalogue.rows;
  EXPECT_TRUE(rows[0].area.known);
  EXPECT_EQ(rows[0].area.west, 172.42);
  EXPECT_FALSE(rows[0].areaSouth.known);
  EXPECT_EQ(rows[0].superseded, 2);
}


// zv_zones_at on the shipped catalogue: the entries of the engine's
// ranking (tests/test_zones_at.cpp ranks a small catalogue), the count
// returned whatever max is, the hemisphere of a catalogue UTM row, a text
// filter, and points and arguments refused.
TEST_F(AreaTest, ZonesAtAPoint) {
  const double austin[2] = {30.2672, -97.7431};
  const size_t count = zv_zones_at(context_, nullptr, austin[0], austin[1], nullptr, 0);
  ASSERT_GT(count, 16u);
  std::vector<zv_zone_at> found(count + 1);
  ASSERT_EQ(zv_zones_at(context_, "", austin[0], austin[1], found.data(), found.size()), count);
  const zv_zone_at& first = found[0];
  EXPECT_STREQ(first.zone_name, "Texas Central");
  EXPECT_STREQ(first.system, "State Plane");
  EXPECT_EQ(first.state_plane, 4203);
  EXPECT_EQ(first.current, 1);
  EXPECT_EQ(first.overlaps, 1u);  // Texas South Central
  EXPECT_GT(first.centrality, 0.0);
  EXPECT_LT(first.centrality, 1.0);
  zv_catalogue_row row;
  ASSERT_TRUE(zv_catalogue_row_at(context_, first.row, &row));
  EXPECT_STREQ(row.key, "epsg:6577");  // NAD83(2011) / Texas Central, metres
  // Ranks rise one at a time; each zone's rows together.
  for (size_t i = 1; i < count; ++i) {
    EXPECT_TRUE(found[i].zone == found[i - 1].zone || found[i].zone == found[i - 1].zone + 1) << i;
  }
  // max below the count: that many written, the count returned.
  zv_zone_at two[3] = {};
  two[2].row = 12345;
  EXPECT_EQ(zv_zones_at(context_, nullptr, austin[0], austin[1], two, 2), count);
  EXPECT_EQ(two[1].row, found[1].row);
  EXPECT_EQ(two[2].row, 12345u);

  // Sydney: the WGS 84 UTM row by its southern area.
  zv_zone_at utm[8];
  const size_t n = zv_zones_at(context_, "utm:wgs84", -33.9, 151.2, utm, 8);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(utm[0].hemisphere, 'S');
  EXPECT_STREQ(utm[0].zone_name, "UTM zone 56S");
  EXPECT_EQ(utm[0].zone, 0u);

  for (const double lat : {kNaN, 90.5, -91.0}) {
    EXPECT_EQ(zv_zones_at(context_, nullptr, lat, 0.0, utm, 8), 0u) << lat;
  }
  EXPECT_EQ(zv_zones_at(context_, "spcs", 0.0, -30.0, utm, 8), 0u);  // the Atlantic
  EXPECT_EQ(zv_zones_at(nullptr, nullptr, austin[0], austin[1], utm, 8), 0u);
}

}  // namespace

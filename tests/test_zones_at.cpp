// The zones at a point: where a point lies in an area (centrality), and the
// ranking of a small catalogue's rows into zones and systems.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "zones/catalogue.h"
#include "zones/zones_at.h"

namespace zonvert {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

AreaOfUse Box(double south, double west, double north, double east) {
  return {true, south, west, north, east};
}

TEST(ZonesAt, CentralityIsTheNearestEdgeOverTheHalfExtent) {
  struct Case {
    const char* what;
    AreaOfUse area;
    double lat, lon;
    double want;
  };
  const Case cases[] = {
      {"middle", Box(0, 0, 10, 20), 5, 10, 1.0},
      {"nearest edge in latitude", Box(0, 0, 10, 20), 1, 10, 0.2},
      {"nearest edge in longitude", Box(0, 0, 10, 20), 5, 19, 0.1},
      {"on an edge", Box(0, 0, 10, 20), 10, 10, 0.0},
      {"outside", Box(0, 0, 10, 20), 11, 10, 0.0},
      {"across 180, east of it", Box(50, 170, 60, -170), 55, -175, 0.5},
      {"across 180, a turn away", Box(50, 170, 60, -170), 55, 185, 0.5},
      {"a full turn: latitude alone", Box(-80, -180, 84, 180), 43, 179, 0.5},
      {"no height", Box(5, 0, 5, 20), 5, 10, 0.0},
      {"unknown area", AreaOfUse{}, 5, 10, 0.0},
      {"not a number", Box(0, 0, 10, 20), kNaN, 10, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(AreaCentrality(c.area, c.lat, c.lon), c.want, 1e-12) << c.what;
  }
}

// A catalogue row from literals (the views stay valid: literals live on).
CatalogueRow Row(const char* key, const char* name, const char* datum, int superseded,
                 AreaOfUse area, const char* unit = "m", const char* aliases = "",
                 bool hasCode = false, const char* family = "lcc") {
  CatalogueRow row;
  row.hasCode = hasCode;
  row.code = hasCode ? 1 : 0;
  row.key = key;
  row.family = family;
  row.name = name;
  row.datum = datum;
  row.unit = unit;
  row.area = area;
  row.superseded = superseded;
  row.aliases = aliases;
  return row;
}

// The point (30, -100) lies near the north edge of the small box of Beta
// and in the middle of the larger box of Alpha: Alpha first, although its
// area is larger; Gamma's area is the smallest and holds the point most
// centrally, but Gamma has no row on a current realization.
class ZonesAtFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const AreaOfUse alpha = Box(28, -104, 33, -96);  // centrality 0.8, size 40
    const AreaOfUse beta = Box(27, -102, 30.5, -98);  // 0.29, size 14 < 32
    const AreaOfUse gamma = Box(29.5, -100.5, 30.5, -99.5);  // 1.0
    rows_ = {
        Row("spcs83:0002", "NAD83 Beta", "nad83", 0, beta, "m", "", true),
        Row("spcs83:0001", "NAD83 Alpha", "nad83", 1, alpha, "m", "", true),
        Row("epsg:9002", "NAD83(2011) / Alpha (ftUS)", "NAD83 (2011)", 0, alpha, "us-ft"),
        Row("epsg:9001", "NAD83(2011) / Alpha", "NAD83 (2011)", 0, alpha, "m", "spcs83-2011:0001"),
        Row("spcs27:0001", "NAD27 Alpha (internal code 9)", "nad27", 2, alpha, "us-ft", "", true),
        Row("spcs27:0003", "NAD27 Gamma (internal code 3)", "nad27", 2, gamma, "us-ft", "", true),
        Row("epsg:9100", "NAD83(2011) / Statewide Albers", "NAD83 (2011)", 0, Box(25, -106, 36, -93)),
        Row("utm:intl1924:14", "UTM zone 14, International 1924", "none", 0,
            Box(0, -102, 84, -96), "m", "", true, "tmerc"),
        Row("utm:wgs84:14", "UTM zone 14, WGS 84", "wgs84", 0, Box(0, -102, 84, -96), "m", "", true,
            "tmerc"),
        Row("epsg:9200", "NAD83(2011) / UTM zone 14N", "NAD83 (2011)", 0, Box(0, -102, 84, -96), "m",
            "", false, "tmerc"),
        Row("nad83", "NAD83", "nad83", 0, Box(0, -180, 84, 180), "deg", "", false, "geog"),
        Row("epsg:9300", "NAD83 / Elsewhere", "nad83", 0, Box(40, -100, 45, -95)),
    };
    // The catalogue's UTM rows carry the southern system's area too.
    for (const std::size_t utm : {7, 8}) rows_[utm].areaSouth = Box(-80, -102, 0, -96);
  }
  std::vector<CatalogueRow> rows_;
};

TEST_F(ZonesAtFixture, ZonesBySystemCentralityAndRealization) {
  struct Want {
    const char* key;
    std::size_t zone;
    const char* zoneName;
    ZoneSystem system;
    int statePlane;
    bool current;
    std::size_t overlaps;
  };
  constexpr ZoneSystem kSp = ZoneSystem::kStatePlane;
  const Want want[] = {
      // State Plane, the smallest current areas: Alpha (central), Beta, then
      // Gamma (NAD 27 only); within Alpha the current realization first,
      // metres before feet, the list's zone row before NAD 27.
      {"epsg:9001", 0, "Alpha", kSp, 1, true, 2},
      {"epsg:9002", 0, "Alpha", kSp, 1, true, 2},
      {"spcs83:0001", 0, "Alpha", kSp, 1, true, 2},
      {"spcs27:0001", 0, "Alpha", kSp, 1, true, 2},
      {"spcs83:0002", 1, "Beta", kSp, 2, true, 2},
      {"spcs27:0003", 2, "Gamma", kSp, 3, false, 2},
      // A zone of its own, smaller than the UTM zone.
      {"epsg:9100", 3, "Statewide Albers", ZoneSystem::kNone, 0, true, 0},
      // UTM: rows on a datum before the row on none.
      {"utm:wgs84:14", 4, "UTM zone 14N", ZoneSystem::kUtm, 0, true, 0},
      {"epsg:9200", 4, "UTM zone 14N", ZoneSystem::kUtm, 0, true, 0},
      {"utm:intl1924:14", 4, "UTM zone 14N", ZoneSystem::kUtm, 0, true, 0},
  };
  // The same answer a turn away in longitude.
  for (const double lon : {-100.0, 260.0}) {
    const std::vector<ZoneAtPoint> found = ZonesAtPoint(rows_, 30, lon, "");
    ASSERT_EQ(found.size(), std::size(want)) << lon;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const ZoneAtPoint& at = found[i];
      const Want& w = want[i];
      SCOPED_TRACE(std::to_string(i) + " " + w.key);
      EXPECT_EQ(rows_[at.row].key, w.key);
      EXPECT_EQ(at.zone, w.zone);
      EXPECT_EQ(at.zoneName, w.zoneName);
      EXPECT_EQ(at.system, w.system);
      EXPECT_EQ(at.statePlaneZone, w.statePlane);
      EXPECT_EQ(at.current, w.current);
      EXPECT_EQ(at.overlaps, w.overlaps);
      const bool utm = rows_[at.row].key.substr(0, 4) == "utm:";
      EXPECT_EQ(at.hemisphere, utm ? CatalogueHemisphere::kNorth : CatalogueHemisphere::kUnset);
    }
  }
}

// A search text keeps the rows it matches; ranks are renumbered, the
// overlap (a fact of the point) is kept.
TEST_F(ZonesAtFixture, TextKeepsMatchingRowsOnly) {
  const std::vector<ZoneAtPoint> found = ZonesAtPoint(rows_, 30, -100, "nad27");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(rows_[found[0].row].key, "spcs27:0001");
  EXPECT_EQ(found[0].zone, 0u);
  EXPECT_EQ(rows_[found[1].row].key, "spcs27:0003");
  EXPECT_EQ(found[1].zone, 1u);
  EXPECT_EQ(found[1].overlaps, 2u);
}

TEST_F(ZonesAtFixture, SouthernHemisphereAndPointsRefused) {
  const std::vector<ZoneAtPoint> south = ZonesAtPoint(rows_, -30, -100, "");
  ASSERT_EQ(south.size(), 2u);  // the two catalogue UTM rows, by their southern area
  EXPECT_EQ(south[0].hemisphere, CatalogueHemisphere::kSouth);
  EXPECT_EQ(south[0].zoneName, "UTM zone 14S");
  const std::pair<double, double> refused[] = {
      {kNaN, -100.0}, {30.0, kNaN}, {90.5, -100.0}, {-91.0, -100.0},
      {30.0, std::numeric_limits<double>::infinity()}};
  for (const auto& [lat, lon] : refused) {
    EXPECT_TRUE(ZonesAtPoint(rows_, lat, lon, "").empty()) << lat << " " << lon;
  }
  EXPECT_TRUE(ZonesAtPoint(rows_, 10, 50, "").empty());
}

}  // namespace
}  // namespace zonvert

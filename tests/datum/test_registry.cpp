// The datum registry: the shipped files load and hold EPSG's records; paths
// between CRSs (direct, concatenated, through one intermediate CRS); CRS
// names; damaged files are refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datum/registry.h"

namespace zonvert::datum {
namespace {

const std::string kTemplateDir = std::string(ZONVERT_SOURCE_DIR) + "/template";

const Registry& Shipped() {
  static const std::unique_ptr<const Registry> registry = [] {
    std::string why;
    auto loaded = Registry::Load(kTemplateDir, &why);
    EXPECT_NE(loaded, nullptr) << why;
    return loaded;
  }();
  return *registry;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// CRC-32 of zlib, bit by bit, to seal the fixtures below.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// `body` (header, dataset line, rows) with the closing line of file `name`.
std::string Seal(const std::string& name, const std::string& body) {
  long rows = -2;  // the header and the dataset line
  for (const char c : body) rows += c == '\n';
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(Crc32(body)));
  return body + "# " + name + ": " + std::to_string(rows) + " rows, CRC-32 " + hex + "\n";
}

// A small registry: A (1) and its lon-lat twin (4) on datum 11, B (2) the
// world, C (3), D (5) across 180 degrees, E (6) on a Paris meridian in grads.
const std::string kGeodeticBody =
    "code,name,datum_code,datum_name,a,f,pm,unit,axes,south,west,north,east\n"
    "# EPSG dataset test\n"
    "1,A,11,Datum A,6378206.4,0.0033,0,1,ne,0,-10,10,10\n"
    "2,B,12,Datum B,6378137,0.00335,0,1,ne,-90,-180,90,180\n"
    "3,C,13,Datum C,6378137,0.00335,0,1,ne,0,0,20,20\n"
    "4,A (lon-lat),11,Datum A,6378206.4,0.0033,0,1,en,0,-10,10,10\n"
    "5,D,14,Datum D,6378137,0.00335,0,1,ne,0,170,10,-170\n"
    "6,E (Paris),15,Datum E,6378249.2,0.0034,2.33722917,0.9,ne,0,-10,10,10\n"
    "7,E,15,Datum E,6378249.2,0.0034,0,1,ne,0,-10,10,10\n";
const std::string kOperationsBody =
    "code,name,kind,method,source,target,accuracy,south,west,north,east,area,"
    "tx,ty,tz,rx,ry,rz,ds,px,py,pz,dlat,dlon,grids,steps\n"
    "# EPSG dataset test\n"
    "101,A to B,helmert,9603,1,2,1,0,-10,10,10,\"Area, A\",-8,160,176,0,0,0,0,0,0,0,,,,\n"
    "102,B to C,grid,9615,2,3,,5,5,20,20,C part,,,,,,,,,,,,,x 1.gsb|y.tif:inverse,\n"
    "103,A to C,concatenated,,1,3,3,5,5,10,10,AC,,,,,,,,,,,,,,101 102\n"
    "104,D to B,offsets,9619,5,2,2,0,170,10,-170,D,,,,,,,,,,,-18,4.4,,\n"
    "108,B to C (2),helmert,9606,2,3,0.5,0,0,20,20,C,1,2,3,0.1,0.2,0.3,1.5,0,0,0,,,,\n"
    "109,B to C (3),null,9603,2,3,0,50,50,60,60,far,0,0,0,0,0,0,0,0,0,0,,,,\n"
    "110,A (lon-lat) to B,helmert,9603,4,2,5,-50,-50,-40,-40,south,1,1,1,0,0,0,0,0,0,0,,,,\n";

std::unique_ptr<const Registry> Fixture(std::string* why) {
  return Registry::Parse(Seal("geodetic.csv", kGeodeticBody), Seal("operations.csv", kOperationsBody), why);
}

// (code, reversed) of a list of steps or operations.
std::vector<std::pair<int, bool>> Codes(const std::vector<std::pair<const OperationRecord*, bool>>& list) {
  std::vector<std::pair<int, bool>> codes;
  for (const auto& [record, reversed] : list) codes.emplace_back(record->code, reversed);
  return codes;
}

using Steps = std::vector<std::pair<int, bool>>;

TEST(RegistryShipped, LoadsWithTheDatasetVersion) {
  const Registry& registry = Shipped();
  EXPECT_EQ(registry.DatasetVersion(), "EPSG dataset v10.076 (2022-08-31)");
  EXPECT_NE(registry.Crs(4326), nullptr);
  EXPECT_EQ(registry.Crs(2154), nullptr);  // projected: not in the registry
}

TEST(RegistryShipped, KnownGeographicCrss) {
  struct Case {
    int code;
    const char* name;
    int datum;
    double a, f, pmDeg, degreesPerUnit;
    bool lonFirst;
  };
  const double clarke1866F = (6378206.4 - 6356583.8) / 6378206.4;  // EPSG gives a and b
  const Case cases[] = {
      {4267, "NAD27", 6267, 6378206.4, clarke1866F, 0.0, 1.0, false},
      {4269, "NAD83", 6269, 6378137.0, 1.0 / 298.257222101, 0.0, 1.0, false},
      {4326, "WGS 84", 6326, 6378137.0, 1.0 / 298.257223563, 0.0, 1.0, false},
      // Paris meridian 2.5969213 grads, axes in grads.
      {4807, "NTF (Paris)", 6807, 6378249.2, 1.0 / 293.4660212936269, 2.5969213 * 0.9, 0.9, false},
      // Ferro -17 40 00 (sexagesimal DMS).
      {4805, "MGI (Ferro)", 6805, 6377397.155, 1.0 / 299.1528128, -(17.0 + 40.0 / 60.0), 1.0, false},
      {7084, "RGF93 v1 (lon-lat)", 6171, 6378137.0, 1.0 / 298.257222101, 0.0, 1.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const GeographicCrs* crs = Shipped().Crs(c.code);
    ASSERT_NE(crs, nullptr);
    EXPECT_EQ(crs->name, c.name);
    EXPECT_EQ(crs->datumCode, c.datum);
    EXPECT_EQ(crs->ellipsoid.a, c.a);
    EXPECT_NEAR(crs->ellipsoid.f, c.f, 1e-15);
    EXPECT_NEAR(crs->primeMeridianDeg, c.pmDeg, 1e-12);
    EXPECT_EQ(crs->degreesPerUnit, c.degreesPerUnit);
    EXPECT_EQ(crs->lonFirst, c.lonFirst);
  }
  const Extent world = Shipped().Crs(4326)->area;
  EXPECT_EQ(world.south, -90.0);
  EXPECT_EQ(world.west, -180.0);
  EXPECT_EQ(world.north, 90.0);
  EXPECT_EQ(world.east, 180.0);
}

TEST(RegistryShipped, KnownOperations) {
  const double arcSecondsPerMicroradian = 0.648 / std::numbers::pi;  // 1e-6 * 648000 / pi
  struct Case {
    int code;
    OperationKind kind;
    int method, source, target;
    double accuracy;
    HelmertParameters helmert;  // also zero for other kinds
    double dLatSec, dLonSec;
    std::vector<GridName> grids;
    Steps steps;
  };
  const Case cases[] = {
      {1241, OperationKind::kGrid, 9613, 4267, 4269, 0.15, {}, 0, 0,
       {{"conus.las", false}, {"us_noaa_conus.tif", false}, {"conus", false}}, {}},
      // RGF93 v1 to NTF (2), EPSG's file in the operation's direction, PROJ's
      // files (NTF to RGF93) the other way round.  (NTF to RGF93 (2), 15940,
      // with the same file, is deprecated and not in the registry.)
      {15958, OperationKind::kGrid, 9615, 4171, 4275, 1.0, {}, 0, 0,
       {{"rgf93_ntf.gsb", false}, {"fr_ign_ntf_r93.tif", true}, {"ntf_r93.gsb", true}}, {}},
      {1173, OperationKind::kHelmert, 9603, 4267, 4326, 10.0, {9603, -8, 160, 176, 0, 0, 0, 0, 0, 0, 0},
       0, 0, {}, {}},
      // Position vector, rotations in arc-seconds and scale in ppm as EPSG gives them.
      {1618, OperationKind::kHelmert, 9606, 4312, 4326, 1.5,
       {9606, 577.326, 90.129, 463.919, 5.137, 1.474, 5.297, 2.4232, 0, 0, 0}, 0, 0, {}, {}},
      // Coordinate frame, rotations given in microradians.
      {1672, OperationKind::kHelmert, 9607, 4289, 4326, 1.0,
       {9607, 565.04, 49.91, 465.84, 1.9848 * arcSecondsPerMicroradian, -1.7439 * arcSecondsPerMicroradian,
        9.0587 * arcSecondsPerMicroradian, 4.0772, 0, 0, 0},
       0, 0, {}, {}},
      // Molodensky-Badekas with its evaluation point.
      {1066, OperationKind::kHelmert, 9636, 4289, 4258, 0.5,
       {9636, 593.032, 26.0, 478.741, 1.9848 * arcSecondsPerMicroradian, -1.7439 * arcSecondsPerMicroradian,
        9.0587 * arcSecondsPerMicroradian, 4.0772, 3903453.148, 368135.313, 5012970.306},
       0, 0, {}, {}},
      // NAD83 to WGS 84 (1): all zero, run as no step; EPSG states 4 m.
      {1188, OperationKind::kNull, 9603, 4269, 4326, 4.0, {9603, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, {}, {}},
      // A rotation equal to the Paris meridian: nothing in Greenwich longitudes.
      {1763, OperationKind::kNull, 9601, 4807, 4275, 0.0, {9601, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, {}, {}},
      // 2 20 13.95 (DMS) against the 2.5969213 grad meridian: -0.075012" remain.
      {1764, OperationKind::kOffsets, 9601, 4807, 4275, 0.0, {9601, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0,
       13.95 - (2.5969213 * 0.9 * 3600.0 - 8400.0), {}, {}},
      // MGI (Ferro) to MGI 1901: -17 39 46.02 against Ferro's -17 40 00.
      {3913, OperationKind::kOffsets, 9601, 4805, 3906, 1.0, {9601, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 13.98,
       {}, {}},
      {1447, OperationKind::kOffsets, 9619, 4600, 4326, 10.0, {9619, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -18.0, 4.4,
       {}, {}},
      {8094, OperationKind::kConcatenated, 0, 4807, 4326, 2.0, {}, 0, 0, {}, {{1763, false}, {1193, false}}},
      // Amersfoort to ED50 runs ED50 to WGS 84 (1) backwards.
      {4837, OperationKind::kConcatenated, 0, 4289, 4230, 1.5, {}, 0, 0, {}, {{1672, false}, {1311, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const OperationRecord* op = Shipped().Operation(c.code);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->kind, c.kind);
    EXPECT_EQ(op->method, c.method);
    EXPECT_EQ(op->sourceCrs, c.source);
    EXPECT_EQ(op->targetCrs, c.target);
    EXPECT_EQ(op->accuracy, c.accuracy);
    if (c.kind == OperationKind::kHelmert || c.helmert.method != 0) {
      const HelmertParameters& h = op->helmert;
      EXPECT_EQ(h.method, c.helmert.method);
      const double got[] = {h.tx, h.ty, h.tz, h.rx, h.ry, h.rz, h.ds, h.px, h.py, h.pz};
      const double want[] = {c.helmert.tx, c.helmert.ty, c.helmert.tz, c.helmert.rx, c.helmert.ry,
                             c.helmert.rz, c.helmert.ds, c.helmert.px, c.helmert.py, c.helmert.pz};
      for (int k = 0; k < 10; ++k) EXPECT_NEAR(got[k], want[k], 1e-12 * (1.0 + std::fabs(want[k]))) << k;
    }
    EXPECT_NEAR(op->dLatSec, c.dLatSec, 1e-9);
    EXPECT_NEAR(op->dLonSec, c.dLonSec, 1e-9);
    ASSERT_EQ(op->grids.size(), c.grids.size());
    for (std::size_t k = 0; k < c.grids.size(); ++k) {
      EXPECT_EQ(op->grids[k].name, c.grids[k].name);
      EXPECT_EQ(op->grids[k].inverse, c.grids[k].inverse);
    }
    EXPECT_EQ(op->steps, c.steps);
  }
  EXPECT_EQ(Shipped().Operation(1241)->areaName, "USA - CONUS including EEZ");
  EXPECT_EQ(Shipped().Operation(1241)->name, "NAD27 to NAD83 (1)");
  EXPECT_EQ(Shipped().Operation(15940), nullptr);  // deprecated
  EXPECT_EQ(Shipped().Operation(4326), nullptr);
}

// Direct records, in either direction: a path each, named by the record.
TEST(RegistryShipped, DirectPaths) {
  struct Case {
    int from, to, code;
    bool reversed;
  };
  const Case cases[] = {
      {4267, 4326, 15851, false},  // NADCON conus, 5 m
      {4267, 4326, 1173, false},   // Helmert, 10 m
      {4326, 4267, 1173, true},
      {4326, 4267, 15851, true},
      {4267, 4269, 1241, false},
      // The lon-lat twin of RGF93 v1 takes the records of RGF93 v1.
      {7084, 4275, 15958, false},
  };
  for (const Case& c : cases) {
    bool found = false;
    for (const Registry::Path& path : Shipped().Paths(c.from, c.to)) {
      ASSERT_EQ(path.operations.size(), 1u);  // direct records exist: no paths through a third datum
      found = found || Codes(path.operations)[0] == std::pair{c.code, c.reversed};
    }
    EXPECT_TRUE(found) << c.from << " to " << c.to << ": EPSG:" << c.code;
  }
}

// DHDN to NTF: no record between them; through a third datum each path
// chains, sums the accuracies and keeps to both areas.
TEST(RegistryShipped, PathsThroughAThirdDatum) {
  const auto paths = Shipped().Paths(4314, 4275);
  ASSERT_FALSE(paths.empty());
  const auto datumOf = [](int crs) { return Shipped().Crs(crs)->datumCode; };
  for (const Registry::Path& path : paths) {
    ASSERT_EQ(path.operations.size(), 2u);
    const auto& [first, firstReversed] = path.operations[0];
    const auto& [second, secondReversed] = path.operations[1];
    SCOPED_TRACE(std::to_string(first->code) + " " + std::to_string(second->code));
    EXPECT_EQ(datumOf(firstReversed ? first->targetCrs : first->sourceCrs), 6314);
    EXPECT_EQ(datumOf(firstReversed ? first->sourceCrs : first->targetCrs),
              datumOf(secondReversed ? second->targetCrs : second->sourceCrs));
    EXPECT_EQ(datumOf(secondReversed ? second->sourceCrs : second->targetCrs), 6275);
    const double sum = first->accuracy + second->accuracy;
    EXPECT_TRUE(std::isnan(sum) ? std::isnan(path.accuracy) : path.accuracy == sum);
    EXPECT_GE(path.area.south, std::max(first->area.south, second->area.south));
    EXPECT_LE(path.area.north, std::min(first->area.north, second->area.north));
  }
}

TEST(RegistryShipped, ConcatenatedRecordsArePathsOfTheirSteps) {
  const auto find = [](int from, int to, int code) {
    for (const Registry::Path& path : Shipped().Paths(from, to)) {
      if (path.operations.size() == 1 && path.operations[0].first->code == code) return path;
    }
    ADD_FAILURE() << "no path of EPSG:" << code;
    return Registry::Path{};
  };
  const Registry::Path forward = find(4807, 4326, 8094);
  EXPECT_EQ(Codes(forward.steps), (Steps{{1763, false}, {1193, false}}));
  EXPECT_EQ(forward.accuracy, 2.0);
  const Registry::Path backward = find(4326, 4807, 8094);
  EXPECT_EQ(Codes(backward.steps), (Steps{{1193, true}, {1763, true}}));
  EXPECT_EQ(Codes(backward.operations), (Steps{{8094, true}}));
  EXPECT_EQ(Codes(find(4230, 4289, 4837).steps), (Steps{{1311, false}, {1672, true}}));
}

TEST(RegistryShipped, CrsOfDatum) {
  const std::pair<int, int> cases[] = {
      {6267, 4267}, {6269, 4269}, {6326, 4326},
      {6171, 4171},  // RGF93 v1: 4171 before its lon-lat twin 7084
      {6807, 4807},  // NTF (Paris) has only a CRS on the Paris meridian in grads
      {99999, 0},
  };
  for (const auto& [datum, crs] : cases) EXPECT_EQ(Shipped().CrsOfDatum(datum), crs) << datum;
}

// Every datum a zone of the catalogue is on has its geographic CRS, so a
// zone can be the side of a datum transformation.
TEST(RegistryShipped, EveryCatalogueDatumHasACrs) {
  std::istringstream zones(ReadText(kTemplateDir + "/zones.csv"));
  std::string line;
  ASSERT_TRUE(std::getline(zones, line));
  const auto split = [](const std::string& text) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char c : text) {
      if (c == '"') {
        quoted = !quoted;
      } else if (c == ',' && !quoted) {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    return fields;
  };
  const std::vector<std::string> header = split(line);
  const auto column = std::find(header.begin(), header.end(), "datum_code") - header.begin();
  ASSERT_LT(static_cast<std::size_t>(column), header.size());
  std::set<std::string> missing;
  std::size_t checked = 0;
  while (std::getline(zones, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::string datum = split(line).at(static_cast<std::size_t>(column));
    if (datum.empty()) continue;
    ++checked;
    if (Shipped().CrsOfDatum(std::stoi(datum)) == 0) missing.insert(datum);
  }
  EXPECT_GT(checked, 0u);
  EXPECT_TRUE(missing.empty()) << "first datum without a CRS: " << *missing.begin();
}

TEST(RegistryShipped, CrsOfName) {
  const std::pair<const char*, int> cases[] = {
      {"epsg:4314", 4314}, {"EPSG:4314", 4314}, {"EPSG::4314", 4314},
      {"urn:ogc:def:crs:EPSG::4314", 4314}, {"urn:ogc:def:crs:EPSG:10.076:4314", 4314},
      {"  epsg:4326 ", 4326},
      {"epsg:2154", 0},  // a projected CRS
      {"epsg:4978", 0},  // geocentric
      {"epsg:", 0}, {"epsg:43x4", 0}, {"epsg:-4326", 0}, {"epsg:99999999999", 0}, {"4326", 0},
      {"nad83", 0}, {"urn:ogc:def:crs:EPSG:4326", 0}, {"epsg:::4326", 0},
  };
  for (const auto& [name, code] : cases) EXPECT_EQ(Shipped().CrsOfName(name), code) << name;
}

TEST(RegistryPaths, DirectConcatenatedAndSameDatum) {
  std::string why;
  const auto registry = Fixture(&why);
  ASSERT_NE(registry, nullptr) << why;
  // Fields as written: a quoted comma, grid names with blanks, no accuracy.
  EXPECT_EQ(registry->Operation(101)->areaName, "Area, A");
  const OperationRecord& grid = *registry->Operation(102);
  ASSERT_EQ(grid.grids.size(), 2u);
  EXPECT_EQ(grid.grids[0].name, "x 1.gsb");
  EXPECT_FALSE(grid.grids[0].inverse);
  EXPECT_EQ(grid.grids[1].name, "y.tif");
  EXPECT_TRUE(grid.grids[1].inverse);
  EXPECT_TRUE(std::isnan(grid.accuracy));
  // A to C: the concatenated record only (a direct one exists).
  const auto ac = registry->Paths(1, 3);
  ASSERT_EQ(ac.size(), 1u);
  EXPECT_EQ(Codes(ac[0].steps), (Steps{{101, false}, {102, false}}));
  EXPECT_EQ(ac[0].accuracy, 3.0);
  const auto ca = registry->Paths(3, 1);
  ASSERT_EQ(ca.size(), 1u);
  EXPECT_EQ(Codes(ca[0].steps), (Steps{{102, true}, {101, true}}));
  // One datum, two CRSs (and a CRS with itself): no step, exact.
  for (const auto& [from, to] : {std::pair{1, 4}, std::pair{2, 2}, std::pair{6, 7}}) {
    const auto same = registry->Paths(from, to);
    ASSERT_EQ(same.size(), 1u) << from << " " << to;
    EXPECT_TRUE(same[0].steps.empty());
    EXPECT_EQ(same[0].accuracy, 0.0);
  }
  // The records of the CRSs themselves first, else those of other CRSs of
  // their datums (A and its lon-lat twin share datum 11).
  EXPECT_EQ(Codes(registry->Paths(1, 2).at(0).operations), (Steps{{101, false}}));
  EXPECT_EQ(registry->Paths(1, 2).size(), 1u);
  EXPECT_EQ(Codes(registry->Paths(2, 4).at(0).operations), (Steps{{110, true}}));
  EXPECT_EQ(registry->Paths(2, 4).size(), 1u);
  const auto twin = registry->Paths(4, 3);
  ASSERT_EQ(twin.size(), 1u);
  EXPECT_EQ(Codes(twin[0].steps), (Steps{{101, false}, {102, false}}));
  EXPECT_TRUE(registry->Paths(1, 99).empty());
  EXPECT_TRUE(registry->Paths(99, 1).empty());
  EXPECT_EQ(registry->CrsOfDatum(15), 7);  // Greenwich and degrees before the Paris CRS
}

TEST(RegistryPaths, ThroughOneIntermediateCrs) {
  std::string why;
  const auto registry = Fixture(&why);
  ASSERT_NE(registry, nullptr) << why;
  // A to C through B: 101 with 102 (accuracy unknown), 101 with 108; 101
  // with 109, and 110 (from A's twin) with any, are left out: their areas
  // do not meet.
  const auto paths = registry->IndirectPaths(1, 3);
  ASSERT_EQ(paths.size(), 2u);
  for (const Registry::Path& path : paths) {
    const Steps codes = Codes(path.steps);
    EXPECT_EQ(Codes(path.operations), codes);
    if (codes == Steps{{101, false}, {102, false}}) {
      EXPECT_TRUE(std::isnan(path.accuracy));
      EXPECT_EQ(path.area.south, 5.0);
      EXPECT_EQ(path.area.west, 5.0);
      EXPECT_EQ(path.area.north, 10.0);
      EXPECT_EQ(path.area.east, 10.0);
    } else {
      EXPECT_EQ(codes, (Steps{{101, false}, {108, false}}));
      EXPECT_EQ(path.accuracy, 1.5);
      EXPECT_EQ(path.area.west, 0.0);
      EXPECT_EQ(path.area.east, 10.0);
    }
  }
  // D to C through B: 104 with 102, 108 or 109; D's area across 180 meets
  // none of them.
  EXPECT_TRUE(registry->Paths(5, 3).empty());
  // D to A through B: 104 with 101 backwards, areas apart as well.
  EXPECT_TRUE(registry->Paths(5, 1).empty());
}

TEST(RegistryPaths, IntersectExtents) {
  struct Case {
    Extent a, b;
    bool meet;
    Extent want;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, true, {5, 5, 10, 10}},
      {{-90, -180, 90, 180}, {0, 170, 10, -170}, true, {0, 170, 10, -170}},
      {{0, 170, 10, -170}, {0, -175, 5, -160}, true, {0, -175, 5, -170}},
      {{0, 170, 10, -170}, {0, 175, 10, 179}, true, {0, 175, 10, 179}},
      {{0, 170, 10, -170}, {0, 160, 10, -175}, true, {0, 170, 10, -175}},
      {{0, 0, 10, 10}, {20, 0, 30, 10}, false, {}},
      {{0, 0, 10, 10}, {0, 20, 10, 30}, false, {}},
      {{0, 170, 10, -170}, {0, -10, 10, 10}, false, {}},
  };
  for (const Case& c : cases) {
    for (const bool swapped : {false, true}) {
      Extent got{};
      const bool meet = swapped ? IntersectExtents(c.b, c.a, &got) : IntersectExtents(c.a, c.b, &got);
      ASSERT_EQ(meet, c.meet) << c.a.west << " " << c.b.west << " " << swapped;
      if (!meet) continue;
      EXPECT_EQ(got.south, c.want.south);
      EXPECT_EQ(got.west, c.want.west);
      EXPECT_EQ(got.north, c.want.north);
      EXPECT_EQ(got.east, c.want.east);
    }
  }
}

// Each file refused with the reason, for a damage of its bytes (the
// checksum no longer matching) or a sealed file whose rows are wrong.
TEST(RegistryDamaged, RefusedWithAReason) {
  struct Case {
    bool geodetic;     // which file is changed
    const char* from;  // text replaced ...
    const char* to;    // ... by this
    bool reseal;       // closing line written for the changed text
    const char* why;   // in the reason
  };
  const Case cases[] = {
      {true, "6378206.4,0.0033,0,1,ne,0,-10", "6378206.5,0.0033,0,1,ne,0,-10", false,
       "geodetic.csv: line 10: the rows do not match the checksum"},
      {true, "6378206.4,0.0033,0,1,ne,0,-10", "6378abc,0.0033,0,1,ne,0,-10", true, "'6378abc' is not a number"},
      {true, "0,1,en,", "0,1,up,", true, "line 6: the axes 'up' are not ne or en"},
      {true, "3,C,13,Datum C,6378137,0.00335,0,1,ne,0,0,20", "3,C,13,Datum C,6378137,0.00335,0,1,ne,0,0,95",
       true, "latitudes"},
      {true, "unit,axes", "unit,axis", true, "the header has no column 'axes'"},
      {true, "7,E,15", "6,E,15", true, "EPSG:6 is given twice"},
      {false, "101,A to B,helmert,9603,1,2", "101,A to B,helmert,9603,1,99", true, "EPSG:101: its source or target"},
      {false, "101,A to B,helmert,9603", "101,A to B,helmert,9613", true, "9613 is not a Helmert method"},
      {false, "helmert,9603,1,2,1,", "helmert,9603,1,2,-1,", true, "the accuracy is negative"},
      {false, "101,A to B,helmert,9603", "101,A to B,helmert,1056", true,
       "a time-dependent transformation has no reference epoch"},
      {false, ",101 102\n", ",102 101\n", true, "EPSG:103: its step EPSG:102 does not start"},
      {false, ",101 102\n", ",101 999\n", true, "its step EPSG:999 is no single operation"},
      {false, ",101 102\n", ",101\n", true, "EPSG:103: its steps do not end at its target"},
      {false, "x 1.gsb|y.tif:inverse", "|", true, "a grid operation names no grid"},
      {false, "109,B to C (3),null", "109,B to C (3),nothing", true, "unknown kind 'nothing'"},
      {false, "109,B to C (3)", "108,B to C (3)", true, "EPSG:108 is given twice"},
      {false, "-8,160,176", "-8,160", true, "the row has 25 fields, the header 26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string body = c.geodetic ? kGeodeticBody : kOperationsBody;
    const std::size_t at = body.find(c.from);
    ASSERT_NE(at, std::string::npos);
    const std::string sealed = Seal(c.geodetic ? "geodetic.csv" : "operations.csv", body);
    std::string changed = body.replace(at, std::string(c.from).size(), c.to);
    changed = c.reseal ? Seal(c.geodetic ? "geodetic.csv" : "operations.csv", changed)
                       : changed + sealed.substr(sealed.rfind("# "));
    std::string why;
    const auto registry =
        c.geodetic ? Registry::Parse(changed, Seal("operations.csv", kOperationsBody), &why)
                   : Registry::Parse(Seal("geodetic.csv", kGeodeticBody), changed, &why);
    EXPECT_EQ(registry, nullptr);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// EPSG's supersession: the optional superseded_by column (files without it
// read as no supersession), replacements of replacements in the shipped
// file, and replacements that are no operation between the same CRSs
// refused.
TEST(RegistrySupersession, ReplacementsBetweenTheSameCrss) {
  EXPECT_EQ(Shipped().Operation(1112)->supersededBy, (std::vector<int>{1672, 15934}));
  EXPECT_EQ(Shipped().Operation(1672)->supersededBy, (std::vector<int>{15934}));
  EXPECT_TRUE(Shipped().Operation(4833)->supersededBy.empty());
  std::string why;
  EXPECT_TRUE(Fixture(&why)->Operation(102)->supersededBy.empty()) << why;
  // 102, 108 and 109 all run B to C.
  const auto withColumn = [](const std::string& replacements) {
    std::string body;
    std::istringstream lines(kOperationsBody);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("code,", 0) == 0) {
        line += ",superseded_by";
      } else if (line[0] != '#') {
        line += line.rfind("102,", 0) == 0 ? "," + replacements : ",";
      }
      body += line + "\n";
    }
    return Seal("operations.csv", body);
  };
  const auto good = Registry::Parse(Seal("geodetic.csv", kGeodeticBody), withColumn("108 109"), &why);
  ASSERT_NE(good, nullptr) << why;
  EXPECT_EQ(good->Operation(102)->supersededBy, (std::vector<int>{108, 109}));
  EXPECT_TRUE(good->Operation(108)->supersededBy.empty());
  const std::pair<const char*, const char*> bad[] = {
      {"999", "EPSG:102: its replacement EPSG:999 is no other operation of the file between the same CRSs"},
      {"101", "its replacement EPSG:101 is no other"},
      {"102", "its replacement EPSG:102 is no other"},
      {"108 x", "superseded_by: 'x' is not a code"},
  };
  for (const auto& [replacements, reason] : bad) {
    EXPECT_EQ(Registry::Parse(Seal("geodetic.csv", kGeodeticBody), withColumn(replacements), &why), nullptr);
    EXPECT_NE(why.find(reason), std::string::npos) << why;
  }
}

// Why a CRS code does not open: runs of codes, looked up by code; a damaged
// refusals.csv is refused with its line and leaves no refusal behind.
TEST(RegistryRefusals, RunsOfCodesAndDamage) {
  EXPECT_EQ(Shipped().Refusal(2036)->kind, CrsRefusal::Kind::kDeprecated);
  EXPECT_EQ(Shipped().Refusal(2036)->detail, "2953");
  EXPECT_EQ(Shipped().Refusal(4979)->kind, CrsRefusal::Kind::kGeographic3d);
  EXPECT_EQ(Shipped().Refusal(4326), nullptr);  // opens
  EXPECT_EQ(Shipped().Refusal(1), nullptr);     // no CRS
  const std::string body =
      "code,kind,detail\n# EPSG dataset test\n10,deprecated,12 13\n20-22,method,\"Krovak, North\"\n30,vertical,\n";
  std::string why;
  auto registry = Fixture(&why);
  ASSERT_NE(registry, nullptr) << why;
  Registry& writable = const_cast<Registry&>(*registry);
  ASSERT_TRUE(writable.ParseRefusals(Seal("refusals.csv", body), &why)) << why;
  struct Case {
    int code;
    bool listed;
    CrsRefusal::Kind kind;
    const char* detail;
  };
  const Case cases[] = {{9, false, {}, ""},
                        {10, true, CrsRefusal::Kind::kDeprecated, "12 13"},
                        {11, false, {}, ""},
                        {20, true, CrsRefusal::Kind::kMethod, "Krovak, North"},
                        {22, true, CrsRefusal::Kind::kMethod, "Krovak, North"},
                        {23, false, {}, ""},
                        {30, true, CrsRefusal::Kind::kVertical, ""},
                        {31, false, {}, ""}};
  for (const Case& c : cases) {
    const CrsRefusal* refusal = registry->Refusal(c.code);
    ASSERT_EQ(refusal != nullptr, c.listed) << c.code;
    if (refusal == nullptr) continue;
    EXPECT_EQ(refusal->kind, c.kind) << c.code;
    EXPECT_EQ(refusal->detail, c.detail) << c.code;
  }
  const std::pair<std::string, const char*> damaged[] = {
      {"30,vertical,", "30,flat,"},             // unknown kind
      {"20-22,method", "22-20,method"},         // a run backwards
      {"30,vertical,", "21,vertical,"},         // codes out of order
      {"10,deprecated", "1x,deprecated"},       // not a code
  };
  for (const auto& [from, to] : damaged) {
    std::string text = body;
    text.replace(text.find(from), from.size(), to);
    EXPECT_FALSE(writable.ParseRefusals(Seal("refusals.csv", text), &why)) << to;
    EXPECT_NE(why.find("refusals.csv: line"), std::string::npos) << why;
    EXPECT_EQ(registry->Refusal(10), nullptr);
  }
}

TEST(RegistryDamaged, ClosingLine) {
  const std::string good = Seal("geodetic.csv", kGeodeticBody);
  const std::string closing = good.substr(good.rfind("# "));
  const std::string operations = Seal("operations.csv", kOperationsBody);
  const std::pair<std::string, const char*> cases[] = {
      {kGeodeticBody, "closing line with the row count and CRC-32 is missing"},  // cut short
      {kGeodeticBody.substr(0, kGeodeticBody.rfind("7,E")) + closing, "counts 7 rows, the file has 6"},
      {good + "8,F,16\n", "text after the closing line"},
      {kGeodeticBody + "# geodetic.csv: 7 rows, CRC-32 1234\n", "the closing line is malformed"},
      {"", "the file is empty"},
  };
  for (const auto& [text, reason] : cases) {
    std::string why;
    EXPECT_EQ(Registry::Parse(text, operations, &why), nullptr) << reason;
    EXPECT_NE(why.find(reason), std::string::npos) << why;
  }
  // CR LF line ends check as well: the CR is not counted.
  std::string crlf;
  for (const char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string why;
  EXPECT_NE(Registry::Parse(crlf, operations, &why), nullptr) << why;
}

TEST(RegistryDamaged, LoadFromAFolder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zonvert-registry-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  std::string why;
  EXPECT_EQ(Registry::Load(dir.string(), &why), nullptr);
  EXPECT_NE(why.find("geodetic.csv: not found"), std::string::npos) << why;
  // The shipped operations file with one digit changed.
  fs::copy_file(kTemplateDir + "/geodetic.csv", dir / "geodetic.csv");
  std::string operations = ReadText(kTemplateDir + "/operations.csv");
  const std::size_t at = operations.find(",-8,160,176,");
  ASSERT_NE(at, std::string::npos);
  operations[at + 2] = '9';
  std::ofstream(dir / "operations.csv", std::ios::binary) << operations;
  EXPECT_EQ(Registry::Load(dir.string(), &why), nullptr);
  EXPECT_NE(why.find("operations.csv: line"), std::string::npos) << why;
  EXPECT_NE(why.find("checksum"), std::string::npos) << why;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zonvert::datum

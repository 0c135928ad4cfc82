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

// Tests the datum registry in two ways: against the files shipped under the template folder,
// loaded once through Shipped, and against small CSV fixtures that are sealed with a closing line
// of row count and CRC-32, so that Registry::Parse accepts them. The shipped checks pin known
// CRSs, operations, paths, name lookups, refusals and supersession. The fixture checks trace path
// search and extent intersection. They also edit one substring of a fixture, resealed or not, and
// check the reason each kind of damage gives. The heights half repeats this for 3D, vertical and
// compound CRSs and their operations, which ParseHeights adds to a parsed 2D registry. Folder
// tests work in a temporary directory and remove it.
const std::string kTemplateDir = std::string(ZONVERT_SOURCE_DIR) + "/template";

// Parses the template folder on the first call only, because the static is function-local, and
// hands every shipped test the same registry; Load's reason goes into the failure message.
const Registry& Shipped() {
  static const std::unique_ptr<const Registry> registry = [] {
    std::string why;
    auto loaded = Registry::Load(kTemplateDir, &why);
    EXPECT_NE(loaded, nullptr) << why;
    return loaded;
  }();
  return *registry;
}

// Reads the whole file as bytes, in binary mode so CR LF stays; a file that does not open gives an
// empty string rather than an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// CRC-32 of zlib, bit by bit, to seal the fixtures below.
std::uint32_t Crc32(const std::string& bytes) {
  // Starts from all ones and inverts at the end, the zlib convention that the registry's closing
  // lines are checked against.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char c : bytes) {
    crc ^= c;
    // 0u - (crc & 1u) is all ones when the low bit is 1 and zero otherwise, so the polynomial is
    // XORed in only after a 1 bit is shifted out, with no branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// `body` (header, dataset line, rows) with the closing line of file `name`.
std::string Seal(const std::string& name, const std::string& body) {
  // Each line of the body ends in a newline, so kGeodeticBody's 9 newlines seal as 7 rows.
  long rows = -2;  // the header and the dataset line
  for (const char c : body) rows += c == '\n';
  char hex[9];
  // Lowercase hex padded to eight digits; ClosingLine shows a shorter value such as 1234 refused
  // as malformed.
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(Crc32(body)));
  // The closing line starts with "# ", which the damage tests find with rfind to cut a seal off or
  // reuse it.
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
// Operations over the geodetic fixture: 101 a Helmert A to B; 102 a grid B to C with two names,
// the second read backwards; 103 concatenated from 101 and 102; 104 offsets from D across 180; 108
// a second Helmert B to C; 109 a null B to C with an area far from the rest; 110 from A's lon-lat
// twin with an area in the south. 102's empty accuracy reads as NaN.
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

// Parses both sealed fixtures; on failure it returns null and leaves the reason in *why.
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

// The dataset line under the header is what DatasetVersion returns.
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
  // degreesPerUnit 0.9 is grads, 400 to a turn, so the Paris meridian of 2.5969213 grads is
  // 2.33722917 degrees; Ferro's -17 40 00 is -17.6666… degrees.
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
    // The semi-major axis is compared exactly; the flattening within 1e-15, as for Clarke 1866 it
    // is worked out from a and b.
    EXPECT_EQ(crs->ellipsoid.a, c.a);
    EXPECT_NEAR(crs->ellipsoid.f, c.f, 1e-15);
    EXPECT_NEAR(crs->primeMeridianDeg, c.pmDeg, 1e-12);
    EXPECT_EQ(crs->degreesPerUnit, c.degreesPerUnit);
    EXPECT_EQ(crs->lonFirst, c.lonFirst);
  }
  // The world CRS must carry the full extent, not one shrunk or wrapped.
  const Extent world = Shipped().Crs(4326)->area;
  EXPECT_EQ(world.south, -90.0);
  EXPECT_EQ(world.west, -180.0);
  EXPECT_EQ(world.north, 90.0);
  EXPECT_EQ(world.east, 180.0);
}

TEST(RegistryShipped, KnownOperations) {
  // The registry holds rotations in arc-seconds, so rotations EPSG gives in microradians are
  // scaled by about 0.20626 before they are compared.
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
    // Parameters are compared for Helmert records and for any case that names a method, which
    // takes in the null and offsets records whose parameters must read back as zero.
    if (c.kind == OperationKind::kHelmert || c.helmert.method != 0) {
      const HelmertParameters& h = op->helmert;
      EXPECT_EQ(h.method, c.helmert.method);
      const double got[] = {h.tx, h.ty, h.tz, h.rx, h.ry, h.rz, h.ds, h.px, h.py, h.pz};
      const double want[] = {c.helmert.tx, c.helmert.ty, c.helmert.tz, c.helmert.rx, c.helmert.ry,
                             c.helmert.rz, c.helmert.ds, c.helmert.px, c.helmert.py, c.helmert.pz};
      // Tolerance 1e-12 relative plus 1e-12 absolute: the 3903453.148 evaluation point may differ
      // by about 4e-6, a zero by 1e-12.
      for (int k = 0; k < 10; ++k) EXPECT_NEAR(got[k], want[k], 1e-12 * (1.0 + std::fabs(want[k]))) << k;
    }
    EXPECT_NEAR(op->dLatSec, c.dLatSec, 1e-9);
    EXPECT_NEAR(op->dLonSec, c.dLonSec, 1e-9);
    ASSERT_EQ(op->grids.size(), c.grids.size());
    for (std::size_t k = 0; k < c.grids.size(); ++k) {
      EXPECT_EQ(op->grids[k].name, c.grids[k].name);
      EXPECT_EQ(op->grids[k].inverse, c.grids[k].inverse);
    }
    // Step codes with their reversed flags, in order; empty for every kind but concatenated.
    EXPECT_EQ(op->steps, c.steps);
  }
  EXPECT_EQ(Shipped().Operation(1241)->areaName, "USA - CONUS including EEZ");
  EXPECT_EQ(Shipped().Operation(1241)->name, "NAD27 to NAD83 (1)");
  EXPECT_EQ(Shipped().Operation(15940), nullptr);  // deprecated
  // 4326 is a CRS code, not an operation code, so the operation lookup misses it.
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
    // Several direct records may link one pair, e.g. 15851 and 1173 from 4267 to 4326, so the loop
    // looks for the case's record among all paths.
    for (const Registry::Path& path : Shipped().Paths(c.from, c.to)) {
      ASSERT_EQ(path.operations.size(), 1u);  // direct records exist: no paths through a third datum
      // Matches the code and the direction: 4326 to 4267 must use 1173 reversed, not a record of
      // its own.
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
    // The first step, taken in its direction, starts on DHDN's datum 6314; it ends on the datum
    // where the second starts, and the second ends on NTF's 6275.
    EXPECT_EQ(datumOf(firstReversed ? first->targetCrs : first->sourceCrs), 6314);
    EXPECT_EQ(datumOf(firstReversed ? first->sourceCrs : first->targetCrs),
              datumOf(secondReversed ? second->targetCrs : second->sourceCrs));
    EXPECT_EQ(datumOf(secondReversed ? second->sourceCrs : second->targetCrs), 6275);
    const double sum = first->accuracy + second->accuracy;
    // An unknown accuracy is NaN and makes the sum NaN; the path must then be NaN too, which ==
    // alone could never show.
    EXPECT_TRUE(std::isnan(sum) ? std::isnan(path.accuracy) : path.accuracy == sum);
    // The path's latitudes lie within both steps' areas; longitudes are not checked here.
    EXPECT_GE(path.area.south, std::max(first->area.south, second->area.south));
    EXPECT_LE(path.area.north, std::min(first->area.north, second->area.north));
  }
}

TEST(RegistryShipped, ConcatenatedRecordsArePathsOfTheirSteps) {
  // Finds the path made of one record with that code; on a miss the empty path makes the checks
  // below fail instead of dereferencing nothing.
  const auto find = [](int from, int to, int code) {
    for (const Registry::Path& path : Shipped().Paths(from, to)) {
      if (path.operations.size() == 1 && path.operations[0].first->code == code) return path;
    }
    ADD_FAILURE() << "no path of EPSG:" << code;
    return Registry::Path{};
  };
  const Registry::Path forward = find(4807, 4326, 8094);
  // A concatenated record is one operation that expands into its steps; taken backwards, the order
  // and each step's direction both flip, so 1193 reversed comes first.
  EXPECT_EQ(Codes(forward.steps), (Steps{{1763, false}, {1193, false}}));
  EXPECT_EQ(forward.accuracy, 2.0);
  const Registry::Path backward = find(4326, 4807, 8094);
  EXPECT_EQ(Codes(backward.steps), (Steps{{1193, true}, {1763, true}}));
  EXPECT_EQ(Codes(backward.operations), (Steps{{8094, true}}));
  // 4837 runs 1672 then 1311 backwards; from 4230 to 4289 that becomes 1311 forward and then 1672
  // backwards.
  EXPECT_EQ(Codes(find(4230, 4289, 4837).steps), (Steps{{1311, false}, {1672, true}}));
}

TEST(RegistryShipped, CrsOfDatum) {
  const std::pair<int, int> cases[] = {
      {6267, 4267}, {6269, 4269}, {6326, 4326},
      {6171, 4171},  // RGF93 v1: 4171 before its lon-lat twin 7084
      {6807, 4807},  // NTF (Paris) has only a CRS on the Paris meridian in grads
      {99999, 0},
  };
  // 0 stands for no CRS of that datum, as for 99999.
  for (const auto& [datum, crs] : cases) EXPECT_EQ(Shipped().CrsOfDatum(datum), crs) << datum;
}

// Every datum a zone of the catalogue is on has its geographic CRS, so a
// zone can be the side of a datum transformation.
TEST(RegistryShipped, EveryCatalogueDatumHasACrs) {
  std::istringstream zones(ReadText(kTemplateDir + "/zones.csv"));
  std::string line;
  // The first line is the header with the column names.
  ASSERT_TRUE(std::getline(zones, line));
  // Minimal CSV split: a quote flips quoting and is dropped, and a comma inside quotes stays in
  // the field; a doubled quote leaves no quote character behind.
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
  // Index of the datum_code column; equal to header.size() when the column is absent, which the
  // next line rejects.
  const auto column = std::find(header.begin(), header.end(), "datum_code") - header.begin();
  ASSERT_LT(static_cast<std::size_t>(column), header.size());
  std::set<std::string> missing;
  std::size_t checked = 0;
  while (std::getline(zones, line)) {
    // Blank lines and "#" lines, such as the dataset line and the closing line, hold no zone.
    if (line.empty() || line[0] == '#') continue;
    // at() throws on a row with too few fields rather than reading past it.
    const std::string datum = split(line).at(static_cast<std::size_t>(column));
    if (datum.empty()) continue;
    ++checked;
    // Every distinct datum without a CRS is collected; a set keeps each once, in string order.
    if (Shipped().CrsOfDatum(std::stoi(datum)) == 0) missing.insert(datum);
  }
  // Keeps an empty or misread catalogue from passing with nothing checked.
  EXPECT_GT(checked, 0u);
  // The streamed message is built only when the check fails, so *missing.begin() is read only when
  // the set has an element.
  EXPECT_TRUE(missing.empty()) << "first datum without a CRS: " << *missing.begin();
}

TEST(RegistryShipped, CrsOfName) {
  // Accepted: epsg in any case with one or two colons, the OGC URN with or without a version
  // between its colons, surrounding blanks. Refused: non-geographic codes, an empty or non-digit
  // code, a sign, an overlong code, a bare number, a plain name, the URN with one colon, three
  // colons.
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
  // "x 1.gsb|y.tif:inverse" splits on "|", keeps the blank inside the name, and turns a trailing
  // ":inverse" into the flag.
  const OperationRecord& grid = *registry->Operation(102);
  ASSERT_EQ(grid.grids.size(), 2u);
  EXPECT_EQ(grid.grids[0].name, "x 1.gsb");
  EXPECT_FALSE(grid.grids[0].inverse);
  EXPECT_EQ(grid.grids[1].name, "y.tif");
  EXPECT_TRUE(grid.grids[1].inverse);
  // An empty accuracy field reads as NaN, "unknown", not as zero.
  EXPECT_TRUE(std::isnan(grid.accuracy));
  // A to C: the concatenated record only (a direct one exists).
  const auto ac = registry->Paths(1, 3);
  ASSERT_EQ(ac.size(), 1u);
  EXPECT_EQ(Codes(ac[0].steps), (Steps{{101, false}, {102, false}}));
  // 103's own accuracy, 3, not a sum over its steps, one of which has no accuracy.
  EXPECT_EQ(ac[0].accuracy, 3.0);
  const auto ca = registry->Paths(3, 1);
  ASSERT_EQ(ca.size(), 1u);
  // Backwards: 102 reversed first, then 101 reversed.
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
  // 2 to 4: only 110, which starts at 4, taken backwards; 101 of the twin 1 is not offered.
  EXPECT_EQ(Codes(registry->Paths(2, 4).at(0).operations), (Steps{{110, true}}));
  EXPECT_EQ(registry->Paths(2, 4).size(), 1u);
  // 4 has no record towards C, so it takes its twin 1's concatenated 103, expanded into 101 and
  // 102.
  const auto twin = registry->Paths(4, 3);
  ASSERT_EQ(twin.size(), 1u);
  EXPECT_EQ(Codes(twin[0].steps), (Steps{{101, false}, {102, false}}));
  // An unknown CRS on either side gives no path, not an error.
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
    // No concatenated record here, so each operation is its own step and both lists hold the same
    // codes.
    EXPECT_EQ(Codes(path.operations), codes);
    if (codes == Steps{{101, false}, {102, false}}) {
      // 102's accuracy is unknown, so the sum of the two is NaN.
      EXPECT_TRUE(std::isnan(path.accuracy));
      // The intersection of 101's area (south 0, west -10, north 10, east 10) and 102's (5, 5, 20,
      // 20): 5, 5, 10, 10.
      EXPECT_EQ(path.area.south, 5.0);
      EXPECT_EQ(path.area.west, 5.0);
      EXPECT_EQ(path.area.north, 10.0);
      EXPECT_EQ(path.area.east, 10.0);
    } else {
      EXPECT_EQ(codes, (Steps{{101, false}, {108, false}}));
      // 101's 1 plus 108's 0.5.
      EXPECT_EQ(path.accuracy, 1.5);
      // 101 (west -10, east 10) meets 108 (0 to 20) from 0 to 10.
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
  // Extents as south, west, north, east, with west above east for an area across 180: e.g. 170 to
  // -170 against -175 to -160 meets from -175 to -170, and two areas that both cross 180 meet from
  // the larger west to the smaller east.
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
      // Each case runs both ways: the result must not depend on the argument order.
      const bool meet = swapped ? IntersectExtents(c.b, c.a, &got) : IntersectExtents(c.a, c.b, &got);
      ASSERT_EQ(meet, c.meet) << c.a.west << " " << c.b.west << " " << swapped;
      // got is left unchecked when the areas do not meet.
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
    // A seal of the untouched body, kept only for its closing line.
    const std::string sealed = Seal(c.geodetic ? "geodetic.csv" : "operations.csv", body);
    // replace edits body in place; changed is a copy of the result.
    std::string changed = body.replace(at, std::string(c.from).size(), c.to);
    changed = c.reseal ? Seal(c.geodetic ? "geodetic.csv" : "operations.csv", changed)
                       : changed + sealed.substr(sealed.rfind("# "));
    std::string why;
    // The other file is always passed good, so the reason can only come from the changed one.
    const auto registry =
        c.geodetic ? Registry::Parse(changed, Seal("operations.csv", kOperationsBody), &why)
                   : Registry::Parse(Seal("geodetic.csv", kGeodeticBody), changed, &why);
    EXPECT_EQ(registry, nullptr);
    // Only a substring of the reason is required, so file and line may surround it.
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

// EPSG's supersession: the optional superseded_by column (files without it
// read as no supersession), replacements of replacements in the shipped
// file, and replacements that are no operation between the same CRSs
// refused.
TEST(RegistrySupersession, ReplacementsBetweenTheSameCrss) {
  // 1112 lists both 1672 and 15934 while 1672 lists 15934: replacements are kept as the file gives
  // them, not followed to the last one.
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
  // 108 and 109 run B to C like 102, so both are taken as replacements, in the order given.
  const auto good = Registry::Parse(Seal("geodetic.csv", kGeodeticBody), withColumn("108 109"), &why);
  ASSERT_NE(good, nullptr) << why;
  EXPECT_EQ(good->Operation(102)->supersededBy, (std::vector<int>{108, 109}));
  EXPECT_TRUE(good->Operation(108)->supersededBy.empty());
  // Refused: a code of no operation, 101 between other CRSs, 102 itself, and a token that is not a
  // number.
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
  // Rows: a single code, the run 20-22, a quoted detail with a comma, an empty detail.
  const std::string body =
      "code,kind,detail\n# EPSG dataset test\n10,deprecated,12 13\n20-22,method,\"Krovak, North\"\n30,vertical,\n";
  std::string why;
  auto registry = Fixture(&why);
  ASSERT_NE(registry, nullptr) << why;
  // ParseRefusals is not const, so the registry Fixture returns as const is cast to call it.
  Registry& writable = const_cast<Registry&>(*registry);
  ASSERT_TRUE(writable.ParseRefusals(Seal("refusals.csv", body), &why)) << why;
  struct Case {
    int code;
    bool listed;
    CrsRefusal::Kind kind;
    const char* detail;
  };
  // The codes just outside each run (9, 11, 23, 31) show the runs end where written; 22 shows a
  // run includes its last code.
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
  // Each damage is one edit on the good body, resealed, so each is refused for its content and not
  // for the checksum.
  for (const auto& [from, to] : damaged) {
    std::string text = body;
    text.replace(text.find(from), from.size(), to);
    EXPECT_FALSE(writable.ParseRefusals(Seal("refusals.csv", text), &why)) << to;
    EXPECT_NE(why.find("refusals.csv: line"), std::string::npos) << why;
    // 10 was listed after the good parse above; after a failed parse it is gone, so a failure
    // clears the earlier refusals as well as its own.
    EXPECT_EQ(registry->Refusal(10), nullptr);
  }
}

TEST(RegistryDamaged, ClosingLine) {
  const std::string good = Seal("geodetic.csv", kGeodeticBody);
  const std::string closing = good.substr(good.rfind("# "));
  const std::string operations = Seal("operations.csv", kOperationsBody);
  // Refused: no closing line, a seal for 7 rows over 6, a row after the seal, a CRC too short, an
  // empty text.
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
  // Every line, the closing one included, gets a CR; the seal computed over LF text must still
  // match for the parse to pass.
  for (const char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string why;
  EXPECT_NE(Registry::Parse(crlf, operations, &why), nullptr) << why;
}

TEST(RegistryDamaged, LoadFromAFolder) {
  namespace fs = std::filesystem;
  // A folder name from the steady clock's tick count keeps runs apart.
  const fs::path dir = fs::temp_directory_path() / ("zonvert-registry-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  std::string why;
  // An empty folder: refused, naming the first file looked for.
  EXPECT_EQ(Registry::Load(dir.string(), &why), nullptr);
  EXPECT_NE(why.find("geodetic.csv: not found"), std::string::npos) << why;
  // The shipped operations file with one digit changed.
  fs::copy_file(kTemplateDir + "/geodetic.csv", dir / "geodetic.csv");
  std::string operations = ReadText(kTemplateDir + "/operations.csv");
  // ",-8,160,176," finds the first row with those translations; offset 2 is the digit 8 after the
  // minus sign, turned into 9.
  const std::size_t at = operations.find(",-8,160,176,");
  ASSERT_NE(at, std::string::npos);
  operations[at + 2] = '9';
  std::ofstream(dir / "operations.csv", std::ios::binary) << operations;
  EXPECT_EQ(Registry::Load(dir.string(), &why), nullptr);
  // The old closing line stays, so the checksum catches the edit and the reason names the file.
  EXPECT_NE(why.find("operations.csv: line"), std::string::npos) << why;
  EXPECT_NE(why.find("checksum"), std::string::npos) << why;
  fs::remove_all(dir);
}

// ---------------------------------------------------------------- heights

using VerticalRefs = std::vector<std::pair<int, bool>>;
// Codes for any record type with a code, used for vertical operations and 3D Helmerts.
template <class Record>
VerticalRefs RecordCodes(const std::vector<std::pair<const Record*, bool>>& list) {
  VerticalRefs codes;
  for (const auto& [record, reversed] : list) codes.emplace_back(record->code, reversed);
  return codes;
}

// Known EPSG objects of the shipped files of heights.
TEST(RegistryHeightsShipped, KnownCrss) {
  const Registry& registry = Shipped();
  // HeightsProblem says why heights are missing, if they are.
  ASSERT_TRUE(registry.HasHeights()) << registry.HeightsProblem();
  struct Crs3dCase {
    int code;
    bool geocentric;
    int datum, crs2d;
    double rf;
  };
  const Crs3dCase crss3d[] = {
      {4979, false, 6326, 4326, 298.257223563}, {4978, true, 6326, 4326, 298.257223563},
      {4937, false, 6258, 4258, 298.257222101}, {6319, false, 1116, 6318, 298.257222101},
      {7912, false, 1165, 9000, 298.257222101}, {7789, true, 1165, 9000, 298.257222101},
  };
  for (const Crs3dCase& c : crss3d) {
    SCOPED_TRACE(c.code);
    const Geodetic3dCrs* crs = registry.Crs3d(c.code);
    ASSERT_NE(crs, nullptr);
    EXPECT_EQ(crs->geocentric, c.geocentric);
    EXPECT_EQ(crs->datumCode, c.datum);
    EXPECT_EQ(crs->crs2d, c.crs2d);
    // The 2D CRS that a 3D CRS points to is on the same datum.
    EXPECT_EQ(registry.Crs(crs->crs2d)->datumCode, c.datum);
    EXPECT_EQ(crs->ellipsoid.a, 6378137.0);
    EXPECT_EQ(crs->ellipsoid.f, 1.0 / c.rf);
    // degreesPerUnit 0 marks a geocentric CRS, which has no angle unit.
    EXPECT_EQ(crs->degreesPerUnit, c.geocentric ? 0.0 : 1.0);
    EXPECT_FALSE(crs->lonFirst);
    EXPECT_EQ(crs->metresPerUnit, 1.0);
  }
  struct VerticalCase {
    int code;
    const char* name;
    int datum;
    double metresPerUnit;
    bool depth;
  };
  const VerticalCase verticals[] = {
      {5773, "EGM96 height", 5171, 1.0, false},
      {5703, "NAVD88 height", 5103, 1.0, false},
      {6360, "NAVD88 height (ftUS)", 5103, 1200.0 / 3937.0, false},
      {5715, "MSL depth", 5100, 1.0, true},
  };
  for (const VerticalCase& c : verticals) {
    SCOPED_TRACE(c.code);
    const VerticalCrs* crs = registry.Vertical(c.code);
    ASSERT_NE(crs, nullptr);
    EXPECT_EQ(crs->name, c.name);
    EXPECT_EQ(crs->datumCode, c.datum);
    // 1200/3937 m is the US survey foot.
    EXPECT_NEAR(crs->metresPerUnit, c.metresPerUnit, 1e-16);
    EXPECT_EQ(crs->depth, c.depth);
  }
  struct CompoundCase {
    int code, horizontal;
    bool projected;
    int vertical;
  };
  const CompoundCase compounds[] = {
      {5498, 4269, false, 5703}, {9705, 4326, false, 5714}, {6349, 6318, false, 5703}, {7405, 27700, true, 5701}};
  for (const CompoundCase& c : compounds) {
    SCOPED_TRACE(c.code);
    const CompoundCrs* crs = registry.Compound(c.code);
    ASSERT_NE(crs, nullptr);
    EXPECT_EQ(crs->horizontalCrs, c.horizontal);
    EXPECT_EQ(crs->horizontalProjected, c.projected);
    EXPECT_EQ(crs->verticalCrs, c.vertical);
  }
  // Each kind in its own file only.
  EXPECT_EQ(registry.Crs3d(4326), nullptr);
  EXPECT_EQ(registry.Vertical(4979), nullptr);
  EXPECT_EQ(registry.Compound(5703), nullptr);
  EXPECT_EQ(registry.Crs(4979), nullptr);
}

TEST(RegistryHeightsShipped, KnownOperations) {
  const Registry& registry = Shipped();
  // Geoid models, by EPSG's grid name then PROJ's new and old ones.
  struct GeoidCase {
    int code, method, source, target, targetVertical;
    double accuracy;
    std::vector<std::string> grids;
    int interpolation;
  };
  // targetVertical equals the target, except for 9595, whose target is the compound 6349 and whose
  // vertical part is 5703; that record also names 6318 as its interpolation CRS.
  const GeoidCase geoids[] = {
      {10084, 9661, 4979, 5773, 5773, 1.0, {"WW15MGH.GRD", "us_nga_egm96_15.tif", "egm96_15.gtx"}, 0},
      {3858, 1025, 4979, 3855, 3855, 1.0,
       {"Und_min2.5x2.5_egm2008_isw=82_WGS84_TideFree.gz", "us_nga_egm08_25.tif", "egm08_25.gtx"}, 0},
      {9229, 9665, 6319, 5703, 5703, 0.015, {"g2018u0.bin", "us_noaa_g2018u0.tif", "g2018u0.gtx"}, 0},
      // Geog3D to Geog2D+GravityRelatedHeight: the target a compound CRS.
      {9595, 1088, 6319, 6349, 5703, 0.015, {"g2018u0.bin", "us_noaa_g2018u0.tif", "g2018u0.gtx"}, 6318},
  };
  for (const GeoidCase& c : geoids) {
    SCOPED_TRACE(c.code);
    const VerticalOperationRecord* op = registry.VerticalOperation(c.code);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->kind, VerticalKind::kGeoid);
    EXPECT_EQ(op->method, c.method);
    EXPECT_EQ(op->sourceCrs, c.source);
    EXPECT_EQ(op->targetCrs, c.target);
    EXPECT_EQ(op->targetVertical, c.targetVertical);
    EXPECT_EQ(op->accuracy, c.accuracy);
    std::vector<std::string> grids;
    // Grid names are joined with ":inverse" when flagged, so each is compared as one string.
    for (const GridName& g : op->grids) grids.push_back(g.name + (g.inverse ? ":inverse" : ""));
    EXPECT_EQ(grids, c.grids);
    EXPECT_EQ(op->interpolationCrs, c.interpolation);
  }
  // Offsets: metres; the slope's inclinations in arc-seconds about its
  // evaluation point 54 35 N, 2 15 W (EPSG's sexagesimal 54.35, -2.15).
  const VerticalOperationRecord* offset = registry.VerticalOperation(4441);
  ASSERT_NE(offset, nullptr);
  EXPECT_EQ(offset->kind, VerticalKind::kOffset);
  EXPECT_EQ(offset->offsetM, 0.06);
  EXPECT_EQ(offset->sourceCrs, 4440);
  EXPECT_EQ(offset->targetCrs, 5767);
  const VerticalOperationRecord* slope = registry.VerticalOperation(4651);
  ASSERT_NE(slope, nullptr);
  EXPECT_EQ(slope->kind, VerticalKind::kOffsetSlope);
  EXPECT_EQ(slope->offsetM, 0.07);
  EXPECT_EQ(slope->slopeLatSec, 0.044);
  EXPECT_EQ(slope->slopeLonSec, 0.0);
  // Sexagesimal 54.35 is 54 degrees 35 minutes, 54 + 35/60 = 54.5833…; -2.15 is -2 15', -2.25.
  EXPECT_NEAR(slope->originLatDeg, 54.0 + 35.0 / 60.0, 1e-12);
  EXPECT_NEAR(slope->originLonDeg, -2.25, 1e-12);
  EXPECT_EQ(slope->interpolationCrs, 4258);
  const VerticalOperationRecord* vertcon = registry.VerticalOperation(7969);
  ASSERT_NE(vertcon, nullptr);
  EXPECT_EQ(vertcon->kind, VerticalKind::kGrid);
  EXPECT_EQ(vertcon->grids.size(), 3U);
  EXPECT_EQ(vertcon->grids[1].name, "us_noaa_vertconw.tif");

  // Helmerts between geocentric CRSs: a time-dependent one and one of 15
  // parameters fixed.
  const OperationRecord* itrf = registry.Operation3d(8970);  // ITRF2014 to NAD83(2011) (1)
  ASSERT_NE(itrf, nullptr);
  EXPECT_EQ(itrf->kind, OperationKind::kHelmert);
  EXPECT_EQ(itrf->method, 1056);
  EXPECT_EQ(itrf->sourceCrs, 7789);
  EXPECT_EQ(itrf->targetCrs, 6317);
  // A time-dependent record keeps the rate of each parameter and its reference epoch beside the
  // parameters.
  EXPECT_EQ(itrf->helmert.tx, 1.0053);
  EXPECT_EQ(itrf->rates.tx, 0.0008);
  EXPECT_EQ(itrf->rates.referenceEpoch, 2010.0);
  const OperationRecord* oman = registry.Operation3d(7377);  // ONGD14 to WGS 84 (1)
  ASSERT_NE(oman, nullptr);
  EXPECT_EQ(oman->method, 1032);
  EXPECT_EQ(oman->sourceCrs, 7371);
  EXPECT_EQ(oman->targetCrs, 4978);
  EXPECT_EQ(oman->helmert.ds, 0.0693);
  // Every 3D record is in operations.csv too, between the datums' 2D CRSs,
  // with the same parameters.
  for (const OperationRecord& op : registry.Operations3d()) {
    SCOPED_TRACE(op.code);
    const OperationRecord* twin = registry.Operation(op.code);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->sourceCrs, registry.Crs3d(op.sourceCrs)->crs2d);
    EXPECT_EQ(twin->targetCrs, registry.Crs3d(op.targetCrs)->crs2d);
    const auto values = [](const OperationRecord& r) {
      const HelmertParameters& p = r.helmert;
      const HelmertRates& d = r.rates;
      return std::vector<double>{p.tx, p.ty, p.tz, p.rx, p.ry, p.rz, p.ds, p.px, p.py, p.pz,
                                 d.tx, d.ty, d.tz, d.rx, d.ry, d.rz, d.ds, d.referenceEpoch};
    };
    EXPECT_EQ(values(*twin), values(op));
    EXPECT_EQ(twin->method, op.method);
    EXPECT_EQ(twin->kind, op.kind);
  }
}

TEST(RegistryHeightsShipped, OperationsBetweenTwoCrss) {
  const Registry& registry = Shipped();
  // True if the list holds that code in that direction.
  const auto has = [](const VerticalRefs& refs, int code, bool reversed) {
    return std::find(refs.begin(), refs.end(), std::make_pair(code, reversed)) != refs.end();
  };
  const VerticalRefs egm96 = RecordCodes(registry.VerticalOperations(4979, 5773));
  EXPECT_TRUE(has(egm96, 10084, false));
  EXPECT_TRUE(has(RecordCodes(registry.VerticalOperations(5773, 4979)), 10084, true));
  // GEOID18 both as a geoid to NAVD88 and to the compound NAD83(2011) + NAVD88.
  const VerticalRefs geoid18 = RecordCodes(registry.VerticalOperations(6319, 5703));
  EXPECT_TRUE(has(geoid18, 9229, false));
  EXPECT_TRUE(has(geoid18, 9595, false));
  // NGVD29 (m) to NAVD88 by VERTCON, and the way back.
  EXPECT_TRUE(has(RecordCodes(registry.VerticalOperations(7968, 5703)), 7969, false));
  EXPECT_TRUE(has(RecordCodes(registry.VerticalOperations(5703, 7968)), 7969, true));
  EXPECT_TRUE(registry.VerticalOperations(4978, 5773).empty());  // geocentric: no geoid
  EXPECT_TRUE(registry.VerticalOperations(4326, 5773).empty());  // 2D: no height to start from
  // ITRF2014 to NAD83(2011): geocentric as EPSG gives it, and through the
  // geographic 3D CRSs of the two datums, either way.
  EXPECT_EQ(RecordCodes(registry.Helmerts3d(7789, 6317)).front(), std::make_pair(8970, false));
  EXPECT_TRUE(has(RecordCodes(registry.Helmerts3d(7912, 6319)), 8970, false));
  EXPECT_TRUE(has(RecordCodes(registry.Helmerts3d(6319, 7912)), 8970, true));
  EXPECT_TRUE(has(RecordCodes(registry.Helmerts3d(5332, 7789)), 7790, false));  // ITRF2008 to ITRF2014
  EXPECT_TRUE(registry.Helmerts3d(4979, 4978).empty());                        // one datum
}

// A small registry of heights over the 2D fixture: A 3D (21) and its
// lon-lat twin (25) on A's datum, B geocentric (22) and 3D (23), C
// geocentric (24); heights H1 (31) and H2 in US feet (32) and a depth D1
// (33); B + H1 (51) and a projected grid + H2 (52).
const std::string kGeodetic3dBody =
    "code,name,type,datum_code,datum_name,crs2d,a,f,pm,unit,axes,length_unit,south,west,north,east,"
    "ensemble,ensemble_accuracy,ellipsoid_code,ellipsoid_name,rf,pm_name,b\n"
    "# EPSG dataset test\n"
    "21,A 3D,geographic-3d,11,Datum A,1,6378206.4,0.0033,0,1,neu,1,0,-10,10,10,,,,,,,\n"
    "22,B geocentric,geocentric,12,Datum B,2,6378137,0.00335,0,,xyz,1,-90,-180,90,180,,,,,,,\n"
    "23,B 3D,geographic-3d,12,Datum B,2,6378137,0.00335,0,1,enu,1,-90,-180,90,180,,,,,,,\n"
    "24,C geocentric,geocentric,13,Datum C,3,6378137,0.00335,0,,xyz,1,0,0,20,20,,,,,,,\n"
    "25,A 3D (lon-lat),geographic-3d,11,Datum A,,6378206.4,0.0033,0,1,enu,0.3048,0,-10,10,10,,,,,,,\n";
// The unit is metres per unit; direction up or down, and down marks a depth.
const std::string kVerticalBody =
    "code,name,datum_code,datum_name,unit,unit_name,direction,south,west,north,east\n"
    "# EPSG dataset test\n"
    "31,H1,41,Vd 1,1,metre,up,0,-10,10,10\n"
    "32,H2 (ftUS),42,Vd 2,0.30480060960121924,US survey foot,up,0,-10,10,10\n"
    "33,D1,41,Vd 1,1,metre,down,0,-10,10,10\n";
// 52's horizontal 32633 is in no fixture file; typed projected, it is not looked up in
// geodetic.csv, and the parse still succeeds.
const std::string kCompoundBody =
    "code,name,horizontal,horizontal_type,vertical,south,west,north,east\n"
    "# EPSG dataset test\n"
    "51,B + H1,2,geographic,31,0,-10,10,10\n"
    "52,Grid + H2,32633,projected,32,0,-10,10,10\n";
// 201 a fixed Helmert between the geocentric CRSs of B and C; 202 the same pair with one nonzero
// rate and a reference epoch.
const std::string kOperations3dBody =
    "code,name,kind,method,source,target,accuracy,south,west,north,east,area,"
    "tx,ty,tz,rx,ry,rz,ds,px,py,pz,dlat,dlon,grids,steps,dtx,dty,dtz,drx,dry,drz,dds,epoch,superseded_by\n"
    "# EPSG dataset test\n"
    "201,B to C,helmert,1033,22,24,1,0,0,20,20,C,1,2,3,0.1,0.2,0.3,1.5,0,0,0,,,,,,,,,,,,,\n"
    "202,B to C (t),helmert,1053,22,24,0.01,0,0,20,20,C,1,2,3,0,0,0,0,0,0,0,,,,,0.001,0,0,0,0,0,0,2010,\n";
// 301 superseded by 302, both A to H1; 303 from B 3D to the compound 51 with interpolation CRS 2;
// 304 an offset; 305 an offset with slopes running the other way; 306 a grid read backwards.
const std::string kVerticalOperationsBody =
    "code,name,kind,method,source,target,accuracy,south,west,north,east,area,"
    "offset,slope_lat,slope_lon,origin_lat,origin_lon,interpolation,grids,superseded_by\n"
    "# EPSG dataset test\n"
    "301,A to H1,geoid,9665,21,31,0.1,0,-10,10,10,A,,,,,,,g.gtx|g.tif,302\n"
    "302,A to H1 (2),geoid,9665,21,31,0.05,0,-10,10,10,A,,,,,,,g2.tif,\n"
    "303,B to B + H1,geoid,1088,23,51,1,0,-10,10,10,B,,,,,,2,gb.gtx,\n"
    "304,H1 to H2,offset,9616,31,32,0.2,0,-10,10,10,H,0.5,,,,,,,\n"
    "305,H2 to H1,offset-slope,1046,32,31,0.1,0,-10,10,10,H,-0.3,0.01,-0.02,5.5,1.25,1,,\n"
    "306,H1 to H2 (grid),grid,1084,31,32,0.02,0,-10,10,10,H,,,,,,1,v.gtx:inverse,\n";

// All five files of heights sealed good; a test replaces one member with damaged text and passes
// the rest unchanged.
struct HeightFiles {
  std::string geodetic3d = Seal("geodetic3d.csv", kGeodetic3dBody);
  std::string vertical = Seal("vertical.csv", kVerticalBody);
  std::string compound = Seal("compound.csv", kCompoundBody);
  std::string operations3d = Seal("operations3d.csv", kOperations3dBody);
  std::string verticalOperations = Seal("vertical_operations.csv", kVerticalOperationsBody);
  HeightTexts Texts() const { return {geodetic3d, vertical, compound, operations3d, verticalOperations}; }
};

TEST(RegistryHeights, FixtureLookupsAndOperations) {
  std::string why;
  auto registry = Fixture(&why);
  ASSERT_NE(registry, nullptr) << why;
  EXPECT_FALSE(registry->HasHeights());  // parsed from texts: no files of heights yet
  const HeightFiles files;
  Registry& writable = const_cast<Registry&>(*registry);
  ASSERT_TRUE(writable.ParseHeights(files.Texts(), &why)) << why;
  ASSERT_TRUE(registry->HasHeights());
  // 23's axes enu put longitude first.
  EXPECT_TRUE(registry->Crs3d(23)->lonFirst);
  // 25's empty crs2d reads as 0, and its length unit as 0.3048.
  EXPECT_EQ(registry->Crs3d(25)->crs2d, 0);
  EXPECT_EQ(registry->Crs3d(25)->metresPerUnit, 0.3048);
  EXPECT_TRUE(registry->Crs3d(22)->geocentric);
  EXPECT_TRUE(registry->Vertical(33)->depth);
  EXPECT_EQ(registry->Vertical(32)->unitName, "US survey foot");
  EXPECT_TRUE(registry->Compound(52)->horizontalProjected);
  const VerticalOperationRecord& slope = *registry->VerticalOperation(305);
  EXPECT_EQ(slope.offsetM, -0.3);
  EXPECT_EQ(slope.slopeLatSec, 0.01);
  EXPECT_EQ(slope.slopeLonSec, -0.02);
  EXPECT_EQ(slope.originLatDeg, 5.5);
  EXPECT_EQ(slope.originLonDeg, 1.25);
  EXPECT_EQ(slope.interpolationCrs, 1);
  EXPECT_TRUE(registry->VerticalOperation(306)->grids[0].inverse);
  EXPECT_EQ(registry->VerticalOperation(301)->supersededBy, (std::vector<int>{302}));
  EXPECT_EQ(registry->VerticalOperation(303)->targetVertical, 31);
  EXPECT_EQ(registry->Operation3d(202)->rates.tx, 0.001);
  struct Case {
    int from, to;
    VerticalRefs vertical;
    VerticalRefs helmerts;
  };
  // 31 to 32 takes 304 forward, 305 (H2 to H1) reversed and 306 forward; 32 to 31 flips each of
  // them. No record links 31 with the depth 33, so that case is empty.
  const Case cases[] = {
      {21, 31, {{301, false}, {302, false}}, {}},
      {31, 21, {{301, true}, {302, true}}, {}},
      {25, 31, {{301, false}, {302, false}}, {}},  // through its datum's other 3D CRS
      {23, 31, {{303, false}}, {}},                // the compound target's vertical part
      {22, 31, {}, {}},                            // geocentric: no geoid
      {31, 32, {{304, false}, {305, true}, {306, false}}, {}},
      {32, 31, {{304, true}, {305, false}, {306, true}}, {}},
      {31, 33, {}, {}},
      {22, 24, {}, {{201, false}, {202, false}}},
      {24, 23, {}, {{201, true}, {202, true}}},    // another 3D CRS of the datum
      {22, 23, {}, {}},                            // one datum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    EXPECT_EQ(RecordCodes(registry->VerticalOperations(c.from, c.to)), c.vertical);
    EXPECT_EQ(RecordCodes(registry->Helmerts3d(c.from, c.to)), c.helmerts);
  }
}

// A damaged file of heights: refused with its line or the record at fault;
// the registry keeps its 2D records and has no heights.
TEST(RegistryHeights, DamagedFilesRefusedWithAReason) {
  enum File { kG3d, kVert, kComp, kOps3d, kVops };
  struct Case {
    File file;
    const char* from;
    const char* to;
    bool reseal;
    const char* why;
  };
  const Case cases[] = {
      {kG3d, "geocentric,12", "geocentrik,12", true,
       "geodetic3d.csv: line 4: the type 'geocentrik' is not geographic-3d or geocentric"},
      {kG3d, ",,xyz,1,-90", ",,neu,1,-90", true, "line 4: the axes 'neu' are not xyz"},
      {kG3d, "0,,xyz,1,-90", "0,1,xyz,1,-90", true, "line 4: a geocentric CRS has an angle unit"},
      {kG3d, "0,1,enu,0.3048", "0,1,enu,0", true, "line 7: the length unit is not positive"},
      {kG3d, "Datum B,2,6378137,0.00335,0,,", "Datum B,3,6378137,0.00335,0,,", true,
       "geodetic3d.csv: EPSG:22: its crs2d EPSG:3 is no CRS of geodetic.csv of its datum"},
      {kG3d, "6378206.4,0.0033,0,1,neu", "6378206.5,0.0033,0,1,neu", false,
       "geodetic3d.csv: line 8: the rows do not match the checksum"},
      {kVert, "metre,up,0", "metre,sideways,0", true, "vertical.csv: line 3: the direction 'sideways' is not up"},
      {kVert, "0.30480060960121924", "-0.3048", true, "vertical.csv: line 4: the unit is not positive"},
      {kVert, "33,D1", "31,D1", true, "vertical.csv: EPSG:31 is given twice"},
      {kComp, "2,geographic,31", "2,geographic,39", true, "compound.csv: EPSG:51: its vertical EPSG:39 is no CRS"},
      {kComp, "2,geographic,31", "99,geographic,31", true, "EPSG:51: its horizontal EPSG:99 is no CRS of geodetic.csv"},
      {kComp, "32633,projected", "32633,flat", true, "compound.csv: line 4: the horizontal type 'flat'"},
      {kOps3d, "1033,22,24", "1033,2,24", true,
       "operations3d.csv: EPSG:201: its source or target is no CRS of geodetic3d.csv"},
      {kOps3d, "0,2010,", "0,,", true, "operations3d.csv: line 4: a time-dependent transformation has no reference epoch"},
      {kOps3d, "201,B to C,helmert,1033", "201,B to C,grid,9615", true, "line 3: a grid operation names no grid"},
      {kVops, "9665,21,31,0.1", "9665,22,31,0.1", true,
       "vertical_operations.csv: EPSG:301: its source is no geographic 3D CRS"},
      {kVops, "1088,23,51", "1088,23,53", true, "EPSG:303: its target is no vertical CRS"},
      {kVops, "9616,31,32", "9616,31,21", true, "EPSG:304: its source or target is no CRS of vertical.csv"},
      {kVops, ",H,0.5,", ",H,,", true, "vertical_operations.csv: line 6: '' is not a number"},
      {kVops, "-0.02,5.5,", "-0.02,95.5,", true, "line 7: the evaluation point is not a latitude and longitude"},
      {kVops, "0.01,-0.02", "x,-0.02", true, "line 7: 'x' is not a number"},
      {kVops, ",1,v.gtx:inverse,", ",1,,", true, "line 8: a grid operation names no grid"},
      {kVops, ",g.gtx|g.tif,302", ",g.gtx|g.tif,304", true, "EPSG:301: its replacement EPSG:304 is no other"},
      {kVops, "1,v.gtx", "99,v.gtx", true, "EPSG:306: its interpolation CRS EPSG:99 is no geographic CRS"},
      {kVops, "303,B to B + H1,geoid", "303,B to B + H1,geoids", true, "line 5: unknown kind 'geoids'"},
      {kVops, "0.2,0,-10,10,10,H,0.5", "0.2,0,-10,10,10,H", true, "line 6: the row has 19 fields, the header 20"},
  };
  // Indexed by File, in the same order as the enum.
  const char* const names[] = {"geodetic3d.csv", "vertical.csv", "compound.csv", "operations3d.csv",
                               "vertical_operations.csv"};
  const std::string bodies[] = {kGeodetic3dBody, kVerticalBody, kCompoundBody, kOperations3dBody,
                                kVerticalOperationsBody};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::string body = bodies[c.file];
    const std::size_t at = body.find(c.from);
    ASSERT_NE(at, std::string::npos);
    const std::string sealed = Seal(names[c.file], body);
    std::string changed = body.replace(at, std::string(c.from).size(), c.to);
    // Unresealed, the old closing line is kept so only the checksum can tell.
    changed = c.reseal ? Seal(names[c.file], changed) : changed + sealed.substr(sealed.rfind("# "));
    HeightFiles files;
    std::string* const texts[] = {&files.geodetic3d, &files.vertical, &files.compound, &files.operations3d,
                                  &files.verticalOperations};
    *texts[c.file] = changed;
    std::string why;
    auto registry = Fixture(&why);
    ASSERT_NE(registry, nullptr) << why;
    Registry& writable = const_cast<Registry&>(*registry);
    // A good ParseHeights first, so the failing one below must also drop what that one loaded.
    ASSERT_TRUE(writable.ParseHeights(HeightFiles().Texts(), &why)) << why;
    EXPECT_FALSE(writable.ParseHeights(files.Texts(), &why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_FALSE(registry->HasHeights());
    // The reason returned is the one HeightsProblem keeps.
    EXPECT_EQ(registry->HeightsProblem(), why);
    // What the good files had is gone; the 2D records stay.
    EXPECT_EQ(registry->Crs3d(21), nullptr);
    EXPECT_EQ(registry->Vertical(31), nullptr);
    EXPECT_TRUE(registry->VerticalOperations(21, 31).empty());
    EXPECT_NE(registry->Operation(101), nullptr);
  }
}

// From a folder: the 2D files alone load without heights, saying which file
// is missing; a damaged file of heights leaves the 2D registry loaded.
TEST(RegistryHeights, LoadFromAFolder) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zonvert-heights-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  // vertical_operations.csv is left out, so heights cannot load while the 2D files still do.
  for (const char* name : {"geodetic.csv", "operations.csv", "geodetic3d.csv", "vertical.csv", "compound.csv",
                           "operations3d.csv"}) {
    fs::copy_file(kTemplateDir + "/" + name, dir / name);
  }
  std::string why;
  auto registry = Registry::Load(dir.string(), &why);
  ASSERT_NE(registry, nullptr) << why;
  EXPECT_FALSE(registry->HasHeights());
  EXPECT_NE(registry->HeightsProblem().find("vertical_operations.csv: not found"), std::string::npos)
      << registry->HeightsProblem();
  std::string text = ReadText(kTemplateDir + "/vertical_operations.csv");
  const std::size_t at = text.find("10084,WGS 84 to EGM96 height (1),geoid,9661,4979,5773,1,");
  ASSERT_NE(at, std::string::npos);
  // at + 4 is the last digit of 10084; with the old closing line the changed text fails the
  // checksum.
  text[at + 4] = '5';  // 10085: the checksum no longer matches
  std::ofstream(dir / "vertical_operations.csv", std::ios::binary) << text;
  registry = Registry::Load(dir.string(), &why);
  ASSERT_NE(registry, nullptr) << why;
  EXPECT_FALSE(registry->HasHeights());
  EXPECT_NE(registry->HeightsProblem().find("vertical_operations.csv: line"), std::string::npos)
      << registry->HeightsProblem();
  // The 2D registry stays loaded despite the damaged file of heights.
  EXPECT_NE(registry->Crs(4326), nullptr);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zonvert::datum

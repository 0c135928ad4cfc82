// Horizontal grid shifts through HorizontalGrid: NADCON against the
// engine's NADCON shift (bit for bit), NTv2 and GeoTIFF fixtures written
// here (two subgrids, both byte orders, every TIFF layout), damaged files,
// round trips, and the NTv2 grids of proj-data against PROJ's hgridshift.
#include <gtest/gtest.h>
#include <proj.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "datum/grid.h"
#include "datum/grid_batch.h"
#include "grid_fixtures.h"
#include "nadcon/nadcon.h"
#include "zv.h"

namespace zonvert::datum {
namespace {

using testing::FixtureSubgrid;
using testing::TiffLayout;

constexpr double kSecondsPerDegree = 3600.0;
constexpr double kMetresPerDegree = 111320.0;  // of latitude, near enough for a tolerance

std::string Scratch(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("zonvert-grid-tests-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// Distance between two points a small angle apart, metres.
double Metres(double lon1, double lat1, double lon2, double lat2) {
  const double dLat = (lat1 - lat2) * kMetresPerDegree;
  const double dLon = (lon1 - lon2) * kMetresPerDegree * std::cos(lat1 * M_PI / 180.0);
  return std::hypot(dLat, dLon);
}

// ------------------------------------------------------------------ NTv2 fixture
// A parent of 5 x 4 degrees at 0.5 degree spacing (lon 10..15 E, lat
// 50..54 N) and a child of 1 x 1 degree at 0.125 degree (lon 12..13 E, lat
// 51..52 N).  The values are linear in longitude and latitude, so bilinear
// interpolation gives them exactly; the child's latitude shift is 0.5"
// larger, so which subgrid served a point shows in the result.
double ParentLat(double lon, double lat) { return 1.0 + 0.1 * (lon - 10) + 0.2 * (lat - 50); }
double ParentLonWest(double lon, double lat) { return 2.0 - 0.05 * (lon - 10) + 0.1 * (lat - 50); }
constexpr double kChildExtraLat = 0.5;

std::vector<FixtureSubgrid> TwoSubgrids() {
  auto parent = [](double lon, double lat, float* la, float* lo) {
    *la = static_cast<float>(ParentLat(lon, lat));
    *lo = static_cast<float>(ParentLonWest(lon, lat));
  };
  auto child = [](double lon, double lat, float* la, float* lo) {
    *la = static_cast<float>(ParentLat(lon, lat) + kChildExtraLat);
    *lo = static_cast<float>(ParentLonWest(lon, lat));
  };
  // Positive-west arc-seconds: 15 E is -54000, 10 E is -36000.
  return {{"PARENT", "NONE", 50 * 3600.0, 54 * 3600.0, -15 * 3600.0, -10 * 3600.0, 1800, 1800, parent},
          {"CHILD", "PARENT", 51 * 3600.0, 52 * 3600.0, -13 * 3600.0, -12 * 3600.0, 450, 450, child}};
}

std::shared_ptr<const HorizontalGrid> OpenOrFail(const std::string& path) {
  std::string why;
  auto grid = HorizontalGrid::Open(path, &why);
  EXPECT_NE(grid, nullptr) << path << ": " << why;
  return grid;
}

std::string Ntv2Fixture(bool bigEndian) {
  const std::string path = Scratch(bigEndian ? "two_be.gsb" : "two_le.gsb");
  testing::WriteBytes(path, testing::Ntv2Bytes(TwoSubgrids(), bigEndian));
  return path;
}

struct ShiftCase {
  const char* what;
  double lon, lat;
  StepStatus status;
  bool inChild;
  bool roundTrip;  // the image lies in the same subgrid, away from the edges
};
// Extents are held with a slack of 1e-5 of the sum of the spacings:
// 1e-5 degree for the parent, 2.5e-6 for the child.
const ShiftCase kFixtureCases[] = {
    {"parent only", 10.3, 50.2, StepStatus::kOk, false, true},
    {"parent, south-west corner node", 10.0, 50.0, StepStatus::kOk, false, false},
    {"parent, north-east corner node (last cell)", 15.0, 54.0, StepStatus::kOk, false, false},
    {"parent, east edge", 15.0, 52.77, StepStatus::kOk, false, false},
    {"parent, within the slack west of its edge", 10.0 - 5e-6, 52.2, StepStatus::kOk, false, false},
    {"child inside", 12.4, 51.6, StepStatus::kOk, true, true},
    {"child, west edge (closed)", 12.0, 51.3, StepStatus::kOk, true, false},
    {"child, north-east corner", 13.0, 52.0, StepStatus::kOk, true, false},
    {"child, within the slack east of its edge", 13.0 + 1e-6, 51.5, StepStatus::kOk, true, false},
    {"beyond the child's slack: the parent", 13.0 + 1e-4, 51.5, StepStatus::kOk, false, true},
    {"beyond the parent's slack", 10.0 - 2e-5, 52.0, StepStatus::kOutside, false, false},
    {"north of the parent", 12.0, 54.001, StepStatus::kOutside, false, false},
    {"a whole turn west of the parent", 12.5 - 360.0, 52.5, StepStatus::kOk, false, true},
    {"NaN", NAN, 52.0, StepStatus::kNoResult, false, false},
};

TEST(Ntv2Grid, ShiftsInTheDensestSubgridInEitherByteOrder) {
  for (const bool big : {false, true}) {
    const auto grid = OpenOrFail(Ntv2Fixture(big));
    ASSERT_NE(grid, nullptr);
    EXPECT_STREQ(grid->Format(), "NTv2");
    const Extent b = grid->Bounds();
    EXPECT_EQ(b.south, 50.0);
    EXPECT_EQ(b.north, 54.0);
    EXPECT_NEAR(b.west, 10.0, 1e-12);
    EXPECT_NEAR(b.east, 15.0, 1e-12);
    for (const ShiftCase& c : kFixtureCases) {
      SCOPED_TRACE(std::string(c.what) + (big ? " (big-endian)" : " (little-endian)"));
      double lon = 0.0, lat = 0.0;
      ASSERT_EQ(grid->Forward(c.lon, c.lat, &lon, &lat), c.status);
      if (c.status != StepStatus::kOk) continue;
      const double base = std::remainder(c.lon, 360.0);
      const double expLat = c.lat + (ParentLat(base, c.lat) + (c.inChild ? kChildExtraLat : 0.0)) /
                                        kSecondsPerDegree;
      const double expLon = c.lon - ParentLonWest(base, c.lat) / kSecondsPerDegree;
      // Float node values: 1e-6" is a few float steps of a 2" shift.
      EXPECT_NEAR(lat, expLat, 1e-6 / kSecondsPerDegree);
      EXPECT_NEAR(lon, expLon, 1e-6 / kSecondsPerDegree);
      // Round trip.
      double backLon = 0.0, backLat = 0.0;
      if (c.roundTrip) {
        ASSERT_EQ(grid->Inverse(lon, lat, &backLon, &backLat), StepStatus::kOk);
        EXPECT_NEAR(backLon, c.lon, 1e-9);
        EXPECT_NEAR(backLat, c.lat, 1e-9);
      }
    }
  }
}

// ------------------------------------------------------------------ damaged files
// Byte offsets in the fixture: overview 176 bytes, subgrid header 176.
constexpr std::size_t kOverview = 176;
constexpr std::size_t kSubHeader = 176;

struct Damage {
  const char* what;
  std::function<void(std::string*)> apply;
  const char* reason;  // a part of the message
};

void PutLe32(std::string* b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void PutLeDouble(std::string* b, std::size_t at, double d) {
  const std::uint64_t v = std::bit_cast<std::uint64_t>(d);
  for (int i = 0; i < 8; ++i) (*b)[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

TEST(Ntv2Grid, RefusesDamagedFilesWithAReason) {
  const std::string good = testing::Ntv2Bytes(TwoSubgrids(), false);
  const std::size_t firstNode = kOverview + kSubHeader;
  const Damage kDamages[] = {
      {"empty", [](std::string* b) { b->clear(); }, "not a grid of a known format"},
      {"cut in the overview", [](std::string* b) { b->resize(100); }, "shorter than its header"},
      {"cut in the first header", [](std::string* b) { b->resize(kOverview + 60); }, "NUM_FILE"},
      {"cut in the last nodes", [](std::string* b) { b->resize(b->size() - 40); }, "truncated in the nodes of subgrid 2"},
      {"NUM_FILE a billion", [](std::string* b) { PutLe32(b, 40, 1000000000u); }, "NUM_FILE"},
      {"NUM_FILE negative", [](std::string* b) { PutLe32(b, 40, 0xffffffffu); }, "NUM_FILE"},
      {"NUM_OREC not 11", [](std::string* b) { PutLe32(b, 8, 12); }, "overview header"},
      {"GS_TYPE unknown", [](std::string* b) { b->replace(56, 8, "RADIANS "); }, "GS_TYPE"},
      {"a key missing", [](std::string* b) { b->replace(kOverview + 160, 8, "XX_COUNT"); }, "subgrid header"},
      {"GS_COUNT off by one", [](std::string* b) { PutLe32(b, kOverview + 168, 11 * 9 + 1); }, "GS_COUNT"},
      {"LAT_INC zero", [](std::string* b) { PutLeDouble(b, kOverview + 136, 0.0); }, "not finite and positive"},
      {"N_LAT NaN", [](std::string* b) { PutLeDouble(b, kOverview + 88, NAN); }, "not finite and positive"},
      {"bounds not whole spacings", [](std::string* b) { PutLeDouble(b, kOverview + 88, 54 * 3600.0 + 7); }, "whole number"},
      {"rows beyond any grid", [](std::string* b) { PutLeDouble(b, kOverview + 136, 1e-9); }, "whole number"},
      {"a latitude shift NaN", [firstNode](std::string* b) { PutLe32(b, firstNode + 16 * 5, 0x7fc00000u); }, "latitude shift at row 1"},
      {"a longitude shift 1e6\"", [firstNode](std::string* b) { PutLe32(b, firstNode + 4, std::bit_cast<std::uint32_t>(1e6f)); }, "not a datum shift"},
      {"parent not found", [](std::string* b) {
         const std::size_t second = kOverview + kSubHeader + 16 * 11 * 9;
         b->replace(second + 24, 8, "NOBODY  ");
       }, "names parent 'NOBODY'"},
  };
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.what);
    std::string bytes = good;
    d.apply(&bytes);
    const std::string path = Scratch("damaged.gsb");
    testing::WriteBytes(path, bytes);
    std::string why;
    EXPECT_EQ(HorizontalGrid::Open(path, &why), nullptr);
    EXPECT_NE(why.find(d.reason), std::string::npos) << why;
  }
  std::string why;
  EXPECT_EQ(HorizontalGrid::Open(Scratch("no-such-grid.gsb"), &why), nullptr);
  EXPECT_NE(why.find("not found"), std::string::npos) << why;
}

int CompareWithProj(const HorizontalGrid& grid, const std::string& path,
                    const std::vector<std::pair<double, double>>& points);
std::vector<std::pair<double, double>> PointsOver(const Extent& b);

// ------------------------------------------------------------------ GeoTIFF
struct TiffCase {
  const char* what;
  TiffLayout layout;
  double tolerance;  // arc-seconds between the GeoTIFF and the NTv2 results
};

TEST(GeoTiffGrid, EqualsTheSameGridReadAsNtv2InEveryLayout) {
  const auto ntv2 = OpenOrFail(Ntv2Fixture(false));
  ASSERT_NE(ntv2, nullptr);
  auto with = [](auto change) {
    TiffLayout layout;
    change(layout);
    return layout;
  };
  const TiffCase kCases[] = {
      {"stripped, interleaved, pixel is area, west", TiffLayout{}, 1e-9},
      {"tiled", with([](TiffLayout& l) { l.tiled = true; }), 1e-9},
      {"tiled, planes", with([](TiffLayout& l) { l.tiled = true; l.planar = true; }), 1e-9},
      {"stripped, planes, accuracy bands", with([](TiffLayout& l) { l.planar = true; l.extraBands = 2; }), 1e-9},
      {"pixel is point", with([](TiffLayout& l) { l.pixelIsPoint = true; }), 1e-9},
      {"longitude offsets positive east", with([](TiffLayout& l) { l.lonPositiveWest = false; }), 1e-9},
      {"offsets in degrees", with([](TiffLayout& l) { l.degrees = true; }), 1e-6},
      {"bands by position", with([](TiffLayout& l) { l.describeBands = false; l.type.clear(); }), 1e-9},
      {"bands by position, typed", with([](TiffLayout& l) { l.describeBands = false; }), 1e-9},
      {"longitude band first", with([](TiffLayout& l) { l.swapBands = true; l.extraBands = 1; }), 1e-9},
      {"big-endian", with([](TiffLayout& l) { l.bigEndian = true; l.tiled = true; }), 1e-9},
  };
  const ShiftCase* const end = kFixtureCases + std::size(kFixtureCases);
  for (const TiffCase& t : kCases) {
    SCOPED_TRACE(t.what);
    const std::string path = Scratch(std::string("grid-") + std::to_string(&t - kCases) + ".tif");
    ASSERT_TRUE(testing::WriteGeoTiff(path, TwoSubgrids(), t.layout));
    const auto tiff = OpenOrFail(path);
    ASSERT_NE(tiff, nullptr);
    EXPECT_STREQ(tiff->Format(), "GeoTIFF");
    // PROJ reads the same file the same way.  (PROJ registers its own
    // definitions of the GeoTIFF tags as it reads the first file; the
    // files after it must read alike: they once lost their metadata.)
    EXPECT_GT(CompareWithProj(*tiff, path, PointsOver({51.0, 12.0, 52.0, 13.0})), 50);
    for (const ShiftCase* c = kFixtureCases; c != end; ++c) {
      SCOPED_TRACE(c->what);
      double lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
      const StepStatus s1 = ntv2->Forward(c->lon, c->lat, &lon1, &lat1);
      // Edge points: the GeoTIFF extent is computed from the tie point, so
      // a point exactly on an edge may fall a rounding either side.
      if (std::string(c->what).find("slack") != std::string::npos) continue;
      ASSERT_EQ(tiff->Forward(c->lon, c->lat, &lon2, &lat2), s1);
      if (s1 != StepStatus::kOk) continue;
      EXPECT_NEAR(lon2, lon1, t.tolerance / kSecondsPerDegree);
      EXPECT_NEAR(lat2, lat1, t.tolerance / kSecondsPerDegree);
      ASSERT_EQ(tiff->Inverse(lon1, lat1, &lon2, &lat2), ntv2->Inverse(lon1, lat1, &lon1, &lat1));
    }
  }
}

TEST(GeoTiffGrid, RefusesDamagedFilesWithAReason) {
  auto with = [](auto change) {
    TiffLayout layout;
    change(layout);
    return layout;
  };
  struct TiffDamage {
    const char* what;
    TiffLayout layout;
    std::function<void(std::string*)> apply;
    const char* reason;
  };
  const TiffDamage kDamages[] = {
      {"TYPE not a horizontal offset", with([](TiffLayout& l) { l.type = "VERTICAL_OFFSET"; }), nullptr, "HORIZONTAL_OFFSET"},
      {"unit unknown", with([](TiffLayout& l) { l.unitOverride = "metre"; }), nullptr, "UNITTYPE"},
      {"cut short", TiffLayout{}, [](std::string* b) { b->resize(b->size() / 2); }, "is damaged"},
      {"header only", TiffLayout{}, [](std::string* b) { b->resize(8); }, "is damaged"},
  };
  for (const TiffDamage& d : kDamages) {
    SCOPED_TRACE(d.what);
    const std::string path = Scratch("damaged.tif");
    ASSERT_TRUE(testing::WriteGeoTiff(path, TwoSubgrids(), d.layout));
    if (d.apply) {
      std::string bytes = testing::ReadBytes(path);
      d.apply(&bytes);
      testing::WriteBytes(path, bytes);
    }
    std::string why;
    EXPECT_EQ(HorizontalGrid::Open(path, &why), nullptr);
    EXPECT_NE(why.find(d.reason), std::string::npos) << why;
  }
  // A value that is no shift: a NaN node.
  std::vector<FixtureSubgrid> bad = TwoSubgrids();
  bad[1].shift = [](double lon, double lat, float* la, float* lo) {
    *la = lon == 12.5 && lat == 51.5 ? NAN : 1.0f;
    *lo = 1.0f;
  };
  const std::string path = Scratch("nan.tif");
  ASSERT_TRUE(testing::WriteGeoTiff(path, bad, TiffLayout{}));
  std::string why;
  EXPECT_EQ(HorizontalGrid::Open(path, &why), nullptr);
  EXPECT_NE(why.find("nan arc-seconds, not a datum shift"), std::string::npos) << why;
}

// ------------------------------------------------------------------ NADCON
// Each shipped area opened on its own gives the engine's NAD 27 / NAD 83
// shift to the bit, forward and inverse, at points spread over the area
// (Alaska's across 180 degrees among them); points the engine would shift
// in an area searched earlier (the islands inside Alaska's grid) are left
// out.
TEST(NadconGrid, MatchesTheEngineShiftBitForBit) {
  const std::string dir = std::string(ZONVERT_BINARY_DIR) + "/template";
  char error[256] = "";
  zv_context* context = zv_context_open(dir.c_str(), error, sizeof error);
  ASSERT_NE(context, nullptr) << error;
  const char* const kAreas[] = {"conus", "hawaii", "prvi", "stlrnc", "stgeorge", "stpaul", "alaska"};
  std::vector<Extent> earlier;
  std::mt19937_64 random(25);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (const char* area : kAreas) {
    SCOPED_TRACE(area);
    const auto grid = OpenOrFail(dir + "/" + area + ".las");
    ASSERT_NE(grid, nullptr);
    EXPECT_STREQ(grid->Format(), "NADCON");
    const Extent b = grid->Bounds();
    // A margin of 0.01 degree (more than any shift) keeps the inverse's
    // estimates inside the grid, where the engine's search of all areas
    // cannot take them into another.
    constexpr double kMargin = 0.01;
    const double width = (b.east > b.west ? b.east - b.west : b.east + 360.0 - b.west) - 2 * kMargin;
    std::vector<double> lat, lon;
    for (int i = 0; i < 400; ++i) {
      const double phi = b.south + kMargin + (b.north - b.south - 2 * kMargin) * unit(random);
      double lam = b.west + kMargin + width * unit(random);
      if (lam > 180.0) lam -= 360.0;
      bool inEarlier = false;
      for (const Extent& e : earlier) {
        inEarlier |= phi >= e.south && phi <= e.north && lam >= e.west && lam <= e.east;
      }
      if (inEarlier) continue;
      lat.push_back(phi);
      lon.push_back(lam);
    }
    earlier.push_back(b);
    const std::size_t n = lat.size();
    std::vector<double> outLat(n), outLon(n);
    std::vector<int> status(n);
    for (const bool forward : {true, false}) {
      zv_shift(context, forward ? ZV_NAD27_TO_NAD83 : ZV_NAD83_TO_NAD27, n, lat.data(), lon.data(),
               outLat.data(), outLon.data(), status.data());
      int compared = 0;
      for (std::size_t i = 0; i < n; ++i) {
        double x = 0, y = 0;
        const StepStatus s = forward ? grid->Forward(lon[i], lat[i], &x, &y)
                                     : grid->Inverse(lon[i], lat[i], &x, &y);
        SCOPED_TRACE(std::to_string(lon[i]) + " " + std::to_string(lat[i]));
        if (status[i] == ZV_OUTSIDE_GRID) {  // the grid's ragged edge: no node values
          EXPECT_NE(s, StepStatus::kOk);
          continue;
        }
        ASSERT_EQ(status[i], ZV_OK);
        ASSERT_EQ(s, StepStatus::kOk);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(outLon[i]));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(y), std::bit_cast<std::uint64_t>(outLat[i]));
        ++compared;
      }
      EXPECT_GT(compared, 100);
    }
  }
  zv_context_close(context);
}

// prvi.las/.los written as a GeoTIFF shifts as the NADCON pair does.
TEST(NadconGrid, EqualsTheSameGridWrittenAsGeoTiff) {
  const std::string dir = std::string(ZONVERT_BINARY_DIR) + "/template";
  std::string why;
  const std::shared_ptr<const NadconNodes> nodes = NadconReadPair(dir + "/prvi.las", &why);
  ASSERT_NE(nodes, nullptr) << why;
  const NadconGridHeader& header = nodes->header;
  const int cols = header.columnCount;
  const int rows = header.rowCount;
  const double x0 = header.xMin, y0 = header.yMin, dx = header.xSpacing, dy = header.ySpacing;
  // Node (row, col) from 0: [0] latitude, [1] longitude shift.
  auto value = [cols, &nodes](int axis, int row, int col) {
    return nodes->values[2 * (static_cast<std::size_t>(row) * cols + col) + axis];
  };
  FixtureSubgrid g{"PRVI", "NONE", y0 * 3600, (y0 + (rows - 1) * dy) * 3600,
                   -(x0 + (cols - 1) * dx) * 3600, -x0 * 3600, dy * 3600, dx * 3600,
                   [&](double lon, double lat, float* la, float* lo) {
                     const int col = static_cast<int>(std::lround((lon - x0) / dx));
                     const int row = static_cast<int>(std::lround((lat - y0) / dy));
                     *la = value(0, row, col);
                     *lo = value(1, row, col);
                   }};
  const std::string path = Scratch("prvi.tif");
  TiffLayout layout;
  layout.tiled = true;
  ASSERT_TRUE(testing::WriteGeoTiff(path, {g}, layout));
  const auto nadcon = OpenOrFail(dir + "/prvi.las");
  const auto tiff = OpenOrFail(path);
  ASSERT_TRUE(nadcon != nullptr && tiff != nullptr);
  for (int i = 1; i < 40; ++i) {
    for (int j = 1; j < 20; ++j) {
      const double lon = x0 + (cols - 1) * dx * i / 40.0, lat = y0 + (rows - 1) * dy * j / 20.0;
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      ASSERT_EQ(nadcon->Forward(lon, lat, &x1, &y1), StepStatus::kOk);
      ASSERT_EQ(tiff->Forward(lon, lat, &x2, &y2), StepStatus::kOk);
      EXPECT_NEAR(x2, x1, 1e-12);
      EXPECT_NEAR(y2, y1, 1e-12);
      ASSERT_EQ(nadcon->Inverse(x1, y1, &x1, &y1), StepStatus::kOk);
      ASSERT_EQ(tiff->Inverse(x2, y2, &x2, &y2), StepStatus::kOk);
      EXPECT_NEAR(x2, x1, 1e-9);
      EXPECT_NEAR(y2, y1, 1e-9);
    }
  }
}

TEST(NadconGrid, OpensByBaseNameAndRefusesAMissingPartner) {
  const std::string dir = std::string(ZONVERT_BINARY_DIR) + "/template";
  const auto grid = OpenOrFail(dir + "/prvi");
  ASSERT_NE(grid, nullptr);
  EXPECT_STREQ(grid->Format(), "NADCON");
  const std::string lonely = Scratch("lonely.las");
  std::filesystem::copy_file(dir + "/prvi.las", lonely,
                             std::filesystem::copy_options::overwrite_existing);
  std::string why;
  EXPECT_EQ(HorizontalGrid::Open(lonely, &why), nullptr);
  EXPECT_NE(why.find("lonely.los not found"), std::string::npos) << why;
}

// ------------------------------------------------------------------ against PROJ
// PROJ's hgridshift over the same file, radians in and out.
class ProjShift {
 public:
  explicit ProjShift(const std::string& path) {
    context_ = proj_context_create();
    proj_log_level(context_, PJ_LOG_NONE);
    pj_ = proj_create(context_, ("+proj=hgridshift +grids=" + path).c_str());
  }
  ~ProjShift() {
    if (pj_ != nullptr) proj_destroy(pj_);
    proj_context_destroy(context_);
  }
  bool ok() const { return pj_ != nullptr; }
  bool Apply(bool forward, double lon, double lat, double* outLon, double* outLat) const {
    PJ_COORD c = proj_coord(lon * M_PI / 180.0, lat * M_PI / 180.0, 0.0, 0.0);
    c = proj_trans(pj_, forward ? PJ_FWD : PJ_INV, c);
    if (!(std::isfinite(c.lp.lam) && std::isfinite(c.lp.phi)) || c.lp.lam == HUGE_VAL) return false;
    *outLon = c.lp.lam * 180.0 / M_PI;
    *outLat = c.lp.phi * 180.0 / M_PI;
    return true;
  }

 private:
  PJ_CONTEXT* context_ = nullptr;
  PJ* pj_ = nullptr;
};

// Points over a grid: a lattice of 9 x 9 over its extent, and points 1e-6
// degree (about 0.1 m) and 1e-3 degree inside each edge and corner.
std::vector<std::pair<double, double>> PointsOver(const Extent& b) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i <= 8; ++i) {
    for (int j = 0; j <= 8; ++j) {
      points.emplace_back(b.west + (b.east - b.west) * (i + 0.37) / 9.0,
                          b.south + (b.north - b.south) * (j + 0.61) / 9.0);
    }
  }
  for (const double in : {1e-6, 1e-3}) {
    const double midLon = (b.west + b.east) / 2, midLat = (b.south + b.north) / 2;
    for (const auto& p : {std::pair{b.west + in, midLat}, std::pair{b.east - in, midLat},
                          std::pair{midLon, b.south + in}, std::pair{midLon, b.north - in},
                          std::pair{b.west + in, b.south + in}, std::pair{b.east - in, b.north - in},
                          std::pair{b.west + in, b.north - in}, std::pair{b.east - in, b.south + in}}) {
      points.push_back(p);
    }
  }
  return points;
}

// Forward within 0.01 mm of PROJ's; inverse within 0.25 mm (the
// iteration stops at a residual of 1e-9 degree, 0.11 mm, PROJ's at 1e-12
// radian); a point PROJ leaves unshifted is outside for both.  Returns the
// number of points compared.
int CompareWithProj(const HorizontalGrid& grid, const std::string& path,
                    const std::vector<std::pair<double, double>>& points) {
  const ProjShift proj(path);
  EXPECT_TRUE(proj.ok()) << path;
  if (!proj.ok()) return 0;
  constexpr double kForwardMetres = 1e-5;
  constexpr double kInverseMetres = 2.5e-4;
  int compared = 0;
  for (const auto& [lon, lat] : points) {
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(std::to_string(lon) + " " + std::to_string(lat) + (forward ? " forward" : " inverse"));
      double x = 0, y = 0, px = 0, py = 0;
      const StepStatus s = forward ? grid.Forward(lon, lat, &x, &y) : grid.Inverse(lon, lat, &x, &y);
      const bool projOk = proj.Apply(forward, lon, lat, &px, &py);
      EXPECT_EQ(s == StepStatus::kOk, projOk);
      if (!projOk || s != StepStatus::kOk) continue;
      EXPECT_LT(Metres(x, y, px, py), forward ? kForwardMetres : kInverseMetres) << x << " " << y << " vs " << px << " " << py;
      ++compared;
    }
  }
  return compared;
}

TEST(Ntv2Grid, AgreesWithProjOnTheFixture) {
  for (const bool big : {false, true}) {
    const std::string path = Ntv2Fixture(big);
    const auto grid = OpenOrFail(path);
    ASSERT_NE(grid, nullptr);
    std::vector<std::pair<double, double>> points = PointsOver(grid->Bounds());
    const auto child = PointsOver({51.0, 12.0, 52.0, 13.0});
    points.insert(points.end(), child.begin(), child.end());
    // Just outside the child, where the parent serves again.
    for (const double out : {1e-6, 1e-3}) {
      points.push_back({12.0 - out, 51.5});
      points.push_back({13.0 + out, 51.5});
      points.push_back({12.5, 51.0 - out});
      points.push_back({12.5, 52.0 + out});
    }
    EXPECT_GT(CompareWithProj(*grid, path, points), 100);
  }
}

struct ProjDataGrid {
  const char* file;
};
const ProjDataGrid kProjDataGrids[] = {
    {"BETA2007.gsb"}, {"ntf_r93.gsb"}, {"nzgd2kgrid0005.gsb"}, {"CHENYX06.gsb"}};

TEST(Ntv2Grid, AgreesWithProjOnTheGridsOfProjData) {
  for (const ProjDataGrid& g : kProjDataGrids) {
    SCOPED_TRACE(g.file);
    const std::string path = std::string("/usr/share/proj/") + g.file;
    if (!std::filesystem::exists(path)) {
      if (ZONVERT_REQUIRE_ALL_TESTS) {
        ADD_FAILURE() << path << " is missing (Debian package proj-data)";
        continue;
      }
      GTEST_SKIP() << path << " is missing (Debian package proj-data)";
    }
    const auto grid = OpenOrFail(path);
    ASSERT_NE(grid, nullptr);
    EXPECT_GT(CompareWithProj(*grid, path, PointsOver(grid->Bounds())), 100);
  }
}

// ------------------------------------------------------------------ batch kernels
// ForwardN / InverseN and every instruction set of grid_batch against the
// scalar step, point by point: the same status and, where it is kOk, the
// same bits, for a batch, for one point at a time and for the batch
// shifted by one place.

// Points over and around a grid: a lattice over the extent widened by a
// tenth each way (points outside among them), its edges and corners and
// points 1e-9 and 1e-5 degree either side of them, a point a whole turn
// east and west, -0 and the values that are no coordinates.
void AddPointsAround(const Extent& b, std::vector<double>* lon, std::vector<double>* lat) {
  const double width = b.east > b.west ? b.east - b.west : b.east + 360.0 - b.west;
  const double height = b.north - b.south;
  auto add = [&](double x, double y) {
    lon->push_back(x > 180.0 ? x - 360.0 : x);
    lat->push_back(y);
  };
  for (int i = 0; i <= 22; ++i) {
    for (int j = 0; j <= 16; ++j) {
      add(b.west + width * (-0.1 + 1.2 * i / 22.0 + 0.0123), b.south + height * (-0.1 + 1.2 * j / 16.0 + 0.0071));
    }
  }
  const double midLon = b.west + width / 2, midLat = b.south + height / 2;
  const double east = b.east > b.west ? b.east : b.east + 360.0;
  for (const double off : {0.0, 1e-9, -1e-9, 1e-5, -1e-5}) {
    add(b.west + off, midLat);
    add(east + off, midLat);
    add(midLon, b.south + off);
    add(midLon, b.north + off);
    add(b.west + off, b.south + off);
    add(east + off, b.north + off);
  }
  // The last column and row to the bit, and a rounding either side.
  for (const double x : {std::nextafter(east, 0.0), east, std::nextafter(east, 400.0)}) {
    for (const double y : {std::nextafter(b.north, 0.0), b.north, std::nextafter(b.north, 100.0), midLat}) {
      add(x, y);
    }
    add(midLon, std::nextafter(b.north, 0.0));
  }
  add(midLon + 360.0, midLat);
  add(midLon - 360.0, midLat);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (const auto& [x, y] : {std::pair{kNaN, midLat}, std::pair{midLon, kNaN}, std::pair{kInf, midLat},
                             std::pair{midLon, -kInf}, std::pair{-0.0, midLat}, std::pair{midLon, -0.0}}) {
    add(x, y);
  }
}

::testing::AssertionResult SameAsScalar(const std::vector<StepStatus>& want,
                                        const std::vector<double>& wantLon,
                                        const std::vector<double>& wantLat, std::size_t first,
                                        std::size_t n, const StepStatus* status, const double* x,
                                        const double* y) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = first + i;
    if (status[i] != want[k]) {
      return ::testing::AssertionFailure() << "point " << k << ": status " << static_cast<int>(status[i])
                                           << ", the scalar step's " << static_cast<int>(want[k]);
    }
    if (want[k] == StepStatus::kOk &&
        (std::bit_cast<std::uint64_t>(x[i]) != std::bit_cast<std::uint64_t>(wantLon[k]) ||
         std::bit_cast<std::uint64_t>(y[i]) != std::bit_cast<std::uint64_t>(wantLat[k]))) {
      return ::testing::AssertionFailure() << "point " << k << ": " << x[i] << " " << y[i]
                                           << ", the scalar step's " << wantLon[k] << " " << wantLat[k];
    }
  }
  return ::testing::AssertionSuccess();
}

// Runs the comparison both ways; the inverse also over the forward images
// (points whose iteration converges inside the grid).  Returns the scalar
// statuses met, as bits of 1 << status.
unsigned ExpectBatchEqualsScalar(const HorizontalGrid& grid, std::vector<double> lon,
                                 std::vector<double> lat) {
  const grid_batch::Grid* view = grid.BatchView();
  EXPECT_NE(view, nullptr);
  if (view == nullptr) return 0;
  unsigned met = 0;
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "inverse");
    const std::size_t n = lon.size();
    std::vector<double> wantLon(n, 0.0), wantLat(n, 0.0);
    std::vector<StepStatus> want(n);
    for (std::size_t i = 0; i < n; ++i) {
      want[i] = forward ? grid.Forward(lon[i], lat[i], &wantLon[i], &wantLat[i])
                        : grid.Inverse(lon[i], lat[i], &wantLon[i], &wantLat[i]);
      met |= 1u << static_cast<int>(want[i]);
    }
    std::vector<double> x(n), y(n);
    std::vector<StepStatus> status(n);
    for (const grid_batch::Kernels& k : grid_batch::SupportedKernels()) {
      SCOPED_TRACE(k.target);
      const grid_batch::RunFn run = forward ? k.forward : k.inverse;
      run(*view, n, lon.data(), lat.data(), x.data(), y.data(), status.data());
      EXPECT_TRUE(SameAsScalar(want, wantLon, wantLat, 0, n, status.data(), x.data(), y.data()));
      run(*view, n - 1, lon.data() + 1, lat.data() + 1, x.data(), y.data(), status.data());
      EXPECT_TRUE(SameAsScalar(want, wantLon, wantLat, 1, n - 1, status.data(), x.data(), y.data()))
          << "shifted by one place";
      for (std::size_t i = 0; i < n; ++i) {
        run(*view, 1, &lon[i], &lat[i], &x[i], &y[i], &status[i]);
      }
      EXPECT_TRUE(SameAsScalar(want, wantLon, wantLat, 0, n, status.data(), x.data(), y.data()))
          << "one point at a time";
    }
    // The process's own choice, in place.
    x = lon;
    y = lat;
    if (forward) {
      grid.ForwardN(n, x.data(), y.data(), x.data(), y.data(), status.data());
    } else {
      grid.InverseN(n, x.data(), y.data(), x.data(), y.data(), status.data());
    }
    EXPECT_TRUE(SameAsScalar(want, wantLon, wantLat, 0, n, status.data(), x.data(), y.data()))
        << "ForwardN / InverseN in place";
    if (forward) {  // the inverse also at the forward images
      for (std::size_t i = 0; i < n; ++i) {
        if (want[i] != StepStatus::kOk) continue;
        lon.push_back(wantLon[i]);
        lat.push_back(wantLat[i]);
      }
    }
  }
  return met;
}

constexpr unsigned Met(StepStatus s) { return 1u << static_cast<int>(s); }

TEST(GridBatch, ShippedNadconGridsGiveTheScalarBitsOnEveryTarget) {
  const std::string dir = std::string(ZONVERT_BINARY_DIR) + "/template";
  for (const char* area : {"conus", "hawaii", "prvi", "stlrnc", "stgeorge", "stpaul", "alaska"}) {
    SCOPED_TRACE(area);
    const auto grid = OpenOrFail(dir + "/" + area + ".las");
    ASSERT_NE(grid, nullptr);
    std::vector<double> lon, lat;
    AddPointsAround(grid->Bounds(), &lon, &lat);
    const unsigned met = ExpectBatchEqualsScalar(*grid, lon, lat);
    EXPECT_EQ(met & (Met(StepStatus::kOk) | Met(StepStatus::kOutside) | Met(StepStatus::kNoResult)),
              Met(StepStatus::kOk) | Met(StepStatus::kOutside) | Met(StepStatus::kNoResult));
  }
}

// A grid whose shifts change by more than the spacing between two nodes:
// the inverse iteration diverges or leaves the grid at many points
// (kNoConvergence, and estimates kept off the grid).
FixtureSubgrid RoughSubgrid() {
  return {"ROUGH", "NONE", 50 * 3600.0, 50 * 3600.0 + 12, -(10 * 3600.0 + 12), -10 * 3600.0, 1, 1,
          [](double lon, double lat, float* la, float* lo) {
            const double u = (lon - 10.0) * 3600.0, v = (lat - 50.0) * 3600.0;
            *la = static_cast<float>(4.0 * std::sin(2.1 * u + 1.3 * v));
            *lo = static_cast<float>(4.0 * std::cos(1.7 * u - 2.9 * v));
          }};
}

struct BatchFixture {
  const char* what;
  std::vector<FixtureSubgrid> subgrids;
  bool tiff;
  unsigned mustMeet;  // the scalar statuses the points must reach
};

// TwoSubgrids with a second child (after the first, to the west) and a
// grandchild inside the first child: the choice goes two levels down.
std::vector<FixtureSubgrid> ThreeLevels() {
  std::vector<FixtureSubgrid> g = TwoSubgrids();
  FixtureSubgrid sibling = g[1];
  sibling.name = "SIBLING";
  sibling.sLat = 52 * 3600.0;
  sibling.nLat = 53.5 * 3600.0;
  sibling.eLong = -11.5 * 3600.0;
  sibling.wLong = -10.5 * 3600.0;
  sibling.latInc = sibling.longInc = 900;
  FixtureSubgrid grand = g[1];
  grand.name = "GRAND";
  grand.parent = "CHILD";
  grand.sLat = 51.25 * 3600.0;
  grand.nLat = 51.75 * 3600.0;
  grand.eLong = -12.75 * 3600.0;
  grand.wLong = -12.25 * 3600.0;
  grand.latInc = grand.longInc = 225;
  grand.shift = [](double lon, double lat, float* la, float* lo) {
    *la = static_cast<float>(ParentLat(lon, lat) + 2 * kChildExtraLat + 0.01 * lon * lat);
    *lo = static_cast<float>(ParentLonWest(lon, lat));
  };
  g.push_back(sibling);
  g.push_back(grand);
  return g;
}

TEST(GridBatch, Ntv2AndGeoTiffFixturesGiveTheScalarBitsOnEveryTarget) {
  const std::vector<FixtureSubgrid> two = TwoSubgrids();
  const unsigned usual = Met(StepStatus::kOk) | Met(StepStatus::kOutside) | Met(StepStatus::kNoResult);
  const BatchFixture kFixtures[] = {
      {"NTv2, parent and child", two, false, usual},
      {"NTv2, one subgrid", {two[0]}, false, usual},
      {"NTv2, two children and a grandchild", ThreeLevels(), false, usual},
      {"GeoTIFF, parent and child", two, true, usual},
      {"GeoTIFF, one subgrid", {two[0]}, true, usual},
      {"NTv2, shifts rougher than the spacing", {RoughSubgrid()}, false,
       usual | Met(StepStatus::kNoConvergence)},
  };
  for (const BatchFixture& f : kFixtures) {
    SCOPED_TRACE(f.what);
    const std::string path = Scratch(std::string("batch-") + std::to_string(&f - kFixtures) + (f.tiff ? ".tif" : ".gsb"));
    if (f.tiff) {
      ASSERT_TRUE(testing::WriteGeoTiff(path, f.subgrids, TiffLayout{}));
    } else {
      testing::WriteBytes(path, testing::Ntv2Bytes(f.subgrids, false));
    }
    const auto grid = OpenOrFail(path);
    ASSERT_NE(grid, nullptr);
    std::vector<double> lon, lat;
    AddPointsAround(grid->Bounds(), &lon, &lat);
    AddPointsAround({51.0, 12.0, 52.0, 13.0}, &lon, &lat);  // the child's edges
    AddPointsAround({51.25, 12.25, 51.75, 12.75}, &lon, &lat);  // the grandchild's
    for (const ShiftCase& c : kFixtureCases) {
      lon.push_back(c.lon);
      lat.push_back(c.lat);
    }
    // Nodes and node lines of the subgrids.
    for (const FixtureSubgrid& g : f.subgrids) {
      for (int col = 0; col < testing::Columns(g); col += 2) {
        for (int row = 0; row < testing::Rows(g); row += 3) {
          lon.push_back(testing::NodeLon(g, col));
          lat.push_back(testing::NodeLat(g, row) + (col % 4 == 0 ? 0.0 : 0.3 * g.latInc / 3600.0));
        }
      }
    }
    const unsigned met = ExpectBatchEqualsScalar(*grid, lon, lat);
    EXPECT_EQ(met & f.mustMeet, f.mustMeet);
  }
}

}  // namespace
}  // namespace zonvert::datum

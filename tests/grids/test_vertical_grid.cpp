// Vertical grids through VerticalGrid: GTX and GeoTIFF fixtures written
// here (the same values give the same heights in every layout), nodes,
// cells, edges, outside, nodes without value, wrapping, damaged files, the
// n-point form against the one-point form, and PROJ's vgridshift over the
// fixtures and over proj-data's egm96_15.gtx.
#include <gtest/gtest.h>
#include <proj.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "datum/vertical_grid.h"
#include "engine/context.h"
#include "grid_fixtures.h"

namespace zonvert::datum {
namespace {

using testing::VerticalFixture;
using testing::VerticalTiffLayout;

constexpr float kGtxNodata = -88.8888f;
constexpr double kDegToRad = M_PI / 180.0;  // as the grid takes degrees to radians

std::string Scratch(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("zonvert-vgrid-tests-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

std::shared_ptr<const VerticalGrid> OpenOrFail(const std::string& path) {
  std::string why;
  auto grid = VerticalGrid::Open(path, &why);
  EXPECT_NE(grid, nullptr) << path << ": " << why;
  return grid;
}

// 4 columns (20..23 E) by 3 rows (10, 10.5, 11 N); value 1 + 10 row +
// 0.25 col + 0.125 row col, so that each node, row and column differs.
VerticalFixture Plain() {
  VerticalFixture g{20.0, 10.0, 1.0, 0.5, 4, 3, {}};
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.cols; ++c) g.values.push_back(static_cast<float>(1 + 10 * r + 0.25 * c + 0.125 * r * c));
  }
  return g;
}

float& Node(VerticalFixture& g, int row, int col) {
  return g.values[static_cast<std::size_t>(row) * g.cols + col];
}

// The plain grid with nodes without value: (row 1, col 1) -88.8888,
// (1, 2) 5000 (beyond 1000: no value in a GTX), (2, 1) -88.8888 and
// (2, 2) -2147479936, so that the cell of (col 1, row 1) has none.
VerticalFixture WithNodata() {
  VerticalFixture g = Plain();
  Node(g, 1, 1) = kGtxNodata;
  Node(g, 1, 2) = 5000.0f;
  Node(g, 2, 1) = kGtxNodata;
  Node(g, 2, 2) = -2147479936.0f;
  return g;
}

std::string WriteGtx(const std::string& name, const VerticalFixture& g) {
  const std::string path = Scratch(name);
  testing::WriteBytes(path, testing::GtxBytes(g));
  return path;
}

// ------------------------------------------------------------------ heights
struct HeightCase {
  const char* what;
  bool nodata;  // the grid WithNodata, else Plain
  double lon, lat;
  StepStatus status;
  double value;  // when kOk: the height within 1e-12 m
};
const HeightCase kHeightCases[] = {
    {"south-west node", false, 20.0, 10.0, StepStatus::kOk, 1.0},
    {"north-east corner node (last cell)", false, 23.0, 11.0, StepStatus::kOk, 22.5},
    {"inner node", false, 21.0, 10.5, StepStatus::kOk, 11.375},
    {"cell interior", false, 21.3, 10.7, StepStatus::kOk, 15.5525},
    {"cell centre", false, 21.5, 10.25, StepStatus::kOk, 6.46875},
    {"east edge (closed)", false, 23.0, 10.25, StepStatus::kOk, 6.9375},
    {"north edge (closed)", false, 20.5, 11.0, StepStatus::kOk, 21.25},
    {"a rounding east of the grid", false, 23.0 + 1e-12, 10.5, StepStatus::kOutside, 0},
    {"east of the grid", false, 23.001, 10.5, StepStatus::kOutside, 0},
    {"south of the grid", false, 21.5, 9.99999, StepStatus::kOutside, 0},
    {"north of the grid", false, 21.5, 11.000001, StepStatus::kOutside, 0},
    {"a turn east", false, 380.5, 10.5, StepStatus::kOk, 11.1875},
    {"a turn west", false, -339.5, 10.5, StepStatus::kOk, 11.1875},
    {"two turns east", false, 740.5, 10.5, StepStatus::kOutside, 0},
    {"NaN longitude", false, NAN, 10.5, StepStatus::kNoResult, 0},
    {"infinite latitude", false, 21.0, INFINITY, StepStatus::kNoResult, 0},
    // Nodes without value left out, the others' weights renormalised.
    {"two of four without value", true, 21.5, 10.25, StepStatus::kOk, 1.375},
    {"one of four without value", true, 20.5, 10.25, StepStatus::kOk, 13.25 / 3},
    {"one without value (5000), one beyond -1000", true, 22.5, 10.75, StepStatus::kOk,
     (12.125 + 22.5) / 2},
    {"all four without value", true, 21.5, 10.75, StepStatus::kOutside, 0},
    {"a node with value beside nodes without", true, 20.0, 10.5, StepStatus::kOk, 11.0},
};

TEST(VerticalGrid, HeightsOverTheFixtureInEveryFormat) {
  const std::string plainGtx = WriteGtx("plain.gtx", Plain());
  const std::string nodataGtx = WriteGtx("nodata.gtx", WithNodata());
  const auto plain = OpenOrFail(plainGtx);
  const auto nodata = OpenOrFail(nodataGtx);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(nodata, nullptr);
  EXPECT_STREQ(plain->Format(), "GTX");
  EXPECT_FALSE(plain->Wraps());
  const Extent b = plain->Bounds();
  EXPECT_EQ(b.west, 20.0);
  EXPECT_EQ(b.east, 23.0);
  EXPECT_EQ(b.south, 10.0);
  EXPECT_EQ(b.north, 11.0);
  for (const HeightCase& c : kHeightCases) {
    SCOPED_TRACE(c.what);
    double value = 0.0;
    const StepStatus s = (c.nodata ? nodata : plain)->Height(c.lon, c.lat, &value);
    EXPECT_EQ(s, c.status);
    if (s == StepStatus::kOk && c.status == StepStatus::kOk) {
      EXPECT_NEAR(value, c.value, 1e-12);
    }
  }
}

// A GeoTIFF of the same values as a GTX gives the same heights, to the
// bit, in every layout; its nodes without value are those equal to its
// GDAL_NODATA (here -88.8888: the GTX rule beyond +-1000 is GTX's own).
TEST(VerticalGrid, GeoTiffEqualsTheSameGridAsGtx) {
  VerticalFixture g = Plain();
  Node(g, 1, 1) = kGtxNodata;
  const auto gtx = OpenOrFail(WriteGtx("same.gtx", g));
  ASSERT_NE(gtx, nullptr);
  struct Layout {
    const char* what;
    VerticalTiffLayout layout;
  };
  VerticalTiffLayout base;
  base.nodata = "-88.8888";
  std::vector<Layout> layouts = {{"strips, float32, PixelIsArea", base}};
  {
    VerticalTiffLayout l = base;
    l.tiled = true;
    l.float64 = true;
    l.bigEndian = true;
    layouts.push_back({"tiles, float64, big-endian", l});
  }
  {
    VerticalTiffLayout l = base;
    l.pixelIsPoint = true;
    l.secondBand = true;
    l.type = "";
    l.unit = "";
    layouts.push_back({"PixelIsPoint, second band, no TYPE or unit", l});
  }
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.what);
    const std::string path = Scratch("same.tif");
    ASSERT_TRUE(testing::WriteVerticalGeoTiff(path, g, l.layout));
    const auto tif = OpenOrFail(path);
    ASSERT_NE(tif, nullptr);
    EXPECT_STREQ(tif->Format(), "GeoTIFF");
    for (double lon = 19.75; lon <= 23.25; lon += 0.125) {
      for (double lat = 9.9375; lat <= 11.0625; lat += 0.0625) {
        double a = 0.0, t = 0.0;
        const StepStatus sa = gtx->Height(lon, lat, &a);
        const StepStatus st = tif->Height(lon, lat, &t);
        EXPECT_EQ(sa, st) << lon << " " << lat;
        if (sa == StepStatus::kOk && st == StepStatus::kOk) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(t)) << lon << " " << lat;
        }
      }
    }
  }
}

// A global grid of 90-degree spacing whose file gives longitudes 0..270:
// the column after the last (270) is the first (360 = 0), and every
// longitude is inside.  A grid starting at 190 is taken a turn west.
TEST(VerticalGrid, WrapsAGlobalGridAndTakesAGridOf0To360West) {
  VerticalFixture g{0.0, -90.0, 90.0, 90.0, 4, 3, {}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) g.values.push_back(static_cast<float>(10 * r + c));
  }
  const auto global = OpenOrFail(WriteGtx("global.gtx", g));
  ASSERT_NE(global, nullptr);
  EXPECT_TRUE(global->Wraps());
  EXPECT_EQ(global->Bounds().west, -180.0);
  EXPECT_EQ(global->Bounds().east, 180.0);
  struct Case {
    double lon, lat, value;
  };
  const Case cases[] = {
      {315.0, 0.0, (13.0 + 10.0) / 2},   // between column 3 and column 0
      {-45.0, 0.0, (13.0 + 10.0) / 2},   // the same place, west of the first column
      {-180.0, 0.0, 12.0},               // column 2 (180)
      {180.0, 90.0, 22.0},               // the north pole, on the last row
      {45.0, -90.0, 0.5},                // the south pole
      {-359.0 - 360.0, 0.0, 10.0 + 1.0 / 90.0},  // two turns west of 1 E
  };
  for (const Case& c : cases) {
    double value = 0.0;
    ASSERT_EQ(global->Height(c.lon, c.lat, &value), StepStatus::kOk) << c.lon << " " << c.lat;
    EXPECT_NEAR(value, c.value, 1e-12) << c.lon << " " << c.lat;
  }

  VerticalFixture east = Plain();
  east.west = 190.0;
  const auto shifted = OpenOrFail(WriteGtx("east.gtx", east));
  ASSERT_NE(shifted, nullptr);
  EXPECT_EQ(shifted->Bounds().west, -170.0);
  double a = 0.0, b = 0.0;
  ASSERT_EQ(shifted->Height(-169.5, 10.5, &a), StepStatus::kOk);
  ASSERT_EQ(shifted->Height(190.5, 10.5, &b), StepStatus::kOk);
  EXPECT_NEAR(a, 11.1875, 1e-12);
  EXPECT_NEAR(b, 11.1875, 1e-12);
}

// ------------------------------------------------------------------ damaged files
struct DamagedCase {
  const char* what;
  std::string bytes;
  const char* reason;  // a part of the reason given
};

// `bytes` with the big-endian `size` bytes of `v` at `at`.
std::string SetBytes(std::string bytes, std::size_t at, std::uint64_t v, int size) {
  std::string big;
  for (int i = size - 1; i >= 0; --i) big.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  return bytes.replace(at, big.size(), big);
}
std::string SetInt32(std::string bytes, std::size_t at, std::uint32_t v) {
  return SetBytes(std::move(bytes), at, v, 4);
}
std::string SetDouble(std::string bytes, std::size_t at, double d) {
  return SetBytes(std::move(bytes), at, std::bit_cast<std::uint64_t>(d), 8);
}
constexpr std::size_t kFirstValue = 40;

TEST(VerticalGrid, RefusesDamagedGtxFilesWithAReason) {
  const std::string good = testing::GtxBytes(Plain());
  const DamagedCase cases[] = {
      {"cut short", good.substr(0, good.size() - 2), "cut short"},
      {"trailing bytes", good + "xxxx", "but the file has"},
      {"shorter than a header", good.substr(0, 20), "shorter than a GTX header"},
      {"no rows", SetInt32(good, 32, 0), "not a grid this reader holds"},
      {"negative columns", SetInt32(good, 36, 0xfffffffcu), "not a grid this reader holds"},
      {"huge dimensions", SetInt32(SetInt32(good, 32, 1u << 30), 36, 1u << 30),
       "not a grid this reader holds"},
      {"a NaN value", SetInt32(good, kFirstValue + 4 * 5, 0x7fc00000u), "column 2 (from the west) is nan"},
      {"an infinite value", SetInt32(good, kFirstValue, 0xff800000u), "row 1 (from the south), column 1"},
      {"zero spacing", SetDouble(good, 24, 0.0), "extent or spacing"},
      {"NaN origin", SetDouble(good, 0, NAN), "extent or spacing"},
      {"a latitude beyond the pole", SetDouble(good, 0, 95.0), "extent or spacing"},
      {"an NTv2 file", "NUM_OREC" + good.substr(8), "horizontal grid (NTv2)"},
  };
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Scratch("damaged.gtx");
    testing::WriteBytes(path, c.bytes);
    std::string why;
    EXPECT_EQ(VerticalGrid::Open(path, &why), nullptr);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  std::string why;
  EXPECT_EQ(VerticalGrid::Open(Scratch("missing.gtx"), &why), nullptr);
  EXPECT_NE(why.find("not found"), std::string::npos) << why;
}

TEST(VerticalGrid, RefusesDamagedGeoTiffFilesWithAReason) {
  VerticalFixture nan = Plain();
  Node(nan, 2, 3) = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    VerticalFixture grid;
    VerticalTiffLayout layout;
    const char* reason;
  };
  VerticalTiffLayout horizontal, foot, badNodata;
  horizontal.type = "HORIZONTAL_OFFSET";
  foot.unit = "foot";
  badNodata.nodata = "none";
  const Case cases[] = {
      {"a NaN value without GDAL_NODATA", nan, {}, "row 3 (from the south), column 4 (from the west) is nan"},
      {"a horizontal grid", Plain(), horizontal, "not a vertical offset"},
      {"values in feet", Plain(), foot, "not metre"},
      {"a GDAL_NODATA that is no number", Plain(), badNodata, "is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Scratch("damaged.tif");
    ASSERT_TRUE(testing::WriteVerticalGeoTiff(path, c.grid, c.layout));
    std::string why;
    EXPECT_EQ(VerticalGrid::Open(path, &why), nullptr);
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  // NaN values are nodes without value when GDAL_NODATA says nan.
  VerticalTiffLayout nanNodata;
  nanNodata.nodata = "nan";
  const std::string path = Scratch("nan.tif");
  ASSERT_TRUE(testing::WriteVerticalGeoTiff(path, nan, nanNodata));
  const auto grid = OpenOrFail(path);
  ASSERT_NE(grid, nullptr);
  double value = 0.0;
  ASSERT_EQ(grid->Height(23.0, 10.75, &value), StepStatus::kOk);
  EXPECT_NEAR(value, Node(nan, 1, 3), 1e-12);  // the north node left out

  // A GeoTIFF cut short anywhere is refused, never read beyond its end.
  const std::string whole = Scratch("whole.tif");
  ASSERT_TRUE(testing::WriteVerticalGeoTiff(whole, Plain(), {}));
  const std::string bytes = testing::ReadBytes(whole);
  for (std::size_t keep = 8; keep < bytes.size(); keep += 7) {
    const std::string cut = Scratch("cut.tif");
    testing::WriteBytes(cut, bytes.substr(0, keep));
    std::string why;
    EXPECT_EQ(VerticalGrid::Open(cut, &why), nullptr) << keep;
    EXPECT_NE(why.find("is damaged"), std::string::npos) << keep << ": " << why;
  }
}

// ------------------------------------------------------------------ n points
// HeightN and every instruction set of vertical_batch against Height,
// point by point: the same status and, where it is kOk, the same bits,
// for the batch, for the batch into the longitude array itself, and for
// the batch shifted by one place (each point in another lane).
void ExpectOnePointBits(const VerticalGrid& grid, const std::vector<double>& lon,
                        const std::vector<double>& lat) {
  const std::size_t n = lon.size();
  for (const double multiplier : {1.0, -1.0, 0.001}) {
    SCOPED_TRACE(multiplier);
    std::vector<double> one(n);
    std::vector<StepStatus> oneStatus(n);
    for (std::size_t i = 0; i < n; ++i) oneStatus[i] = grid.Height(lon[i], lat[i], &one[i], multiplier);
    auto check = [&](const char* what, std::size_t from, const std::vector<double>& value,
                     const std::vector<StepStatus>& status) {
      for (std::size_t i = from; i < n; ++i) {
        const std::size_t k = i - from;
        ASSERT_EQ(status[k], oneStatus[i]) << what << " point " << i << ": " << lon[i] << " " << lat[i];
        if (status[k] == StepStatus::kOk) {
          ASSERT_EQ(std::bit_cast<std::uint64_t>(value[k]), std::bit_cast<std::uint64_t>(one[i]))
              << what << " point " << i << ": " << lon[i] << " " << lat[i];
        }
      }
    };
    std::vector<double> value(n);
    std::vector<StepStatus> status(n);
    grid.HeightN(n, lon.data(), lat.data(), value.data(), status.data(), multiplier);
    check("HeightN", 0, value, status);
    std::vector<double> inPlace = lon;
    grid.HeightN(n, inPlace.data(), lat.data(), inPlace.data(), status.data(), multiplier);
    check("HeightN in place", 0, inPlace, status);
    for (const vertical_batch::Kernels& k : vertical_batch::SupportedKernels()) {
      SCOPED_TRACE(k.target);
      for (const std::size_t from : {std::size_t{0}, std::size_t{1}}) {
        k.run(grid.BatchView(), n - from, lon.data() + from, lat.data() + from, multiplier, &grid,
              &VerticalGrid::OnePoint, value.data(), status.data());
        check(k.target, from, value, status);
      }
    }
  }
}

TEST(VerticalGrid, HeightNGivesTheOnePointBitsOnEveryTarget) {
  const auto grid = OpenOrFail(WriteGtx("nodata_n.gtx", WithNodata()));
  ASSERT_NE(grid, nullptr);
  std::vector<double> lon, lat;
  for (double x = 19.9; x <= 23.1; x += 0.05) {
    for (double y = 9.95; y <= 11.05; y += 0.05) {
      lon.push_back(x);
      lat.push_back(y);
    }
  }
  for (const HeightCase& c : kHeightCases) {
    lon.push_back(c.lon);
    lat.push_back(c.lat);
  }
  ExpectOnePointBits(*grid, lon, lat);

  // A wrapping grid with nodes without value, as a GeoTIFF (NaN marks them).
  VerticalFixture g{0.0, -90.0, 30.0, 30.0, 12, 7, {}};
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.cols; ++c) g.values.push_back(static_cast<float>(std::sin(r * 0.7 + c * 1.3) * 40.0));
  }
  Node(g, 3, 11) = std::numeric_limits<float>::quiet_NaN();
  Node(g, 5, 4) = std::numeric_limits<float>::quiet_NaN();
  VerticalTiffLayout layout;
  layout.nodata = "nan";
  const std::string path = Scratch("global_nan.tif");
  ASSERT_TRUE(testing::WriteVerticalGeoTiff(path, g, layout));
  const auto global = OpenOrFail(path);
  ASSERT_NE(global, nullptr);
  ASSERT_TRUE(global->Wraps());
  lon.clear();
  lat.clear();
  for (double x = -540.0; x <= 540.0; x += 7.3) {
    for (double y = -90.0; y <= 90.0; y += 4.9) {
      lon.push_back(x);
      lat.push_back(y);
    }
  }
  for (const double x : {-180.0, 0.0, 330.0, 345.0, 359.999, -15.0}) {
    for (const double y : {-90.0, 0.0, 30.0, 90.0, 90.0000001}) {
      lon.push_back(x);
      lat.push_back(y);
    }
  }
  ExpectOnePointBits(*global, lon, lat);
}

// ------------------------------------------------------------------ finding by name
// A context's folders are searched for vertical grids as for horizontal
// ones: names in order, folders in order, letters of any case; a damaged
// file is passed over for a later one and named when none serves; each
// path is opened once; a name without extension is no NADCON base name.
TEST(VerticalGrid, FoundByNameInTheContextsFolders) {
  const std::string first = Scratch("first");
  const std::string second = Scratch("second");
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(second);
  testing::WriteBytes(first + "/geoid.gtx", "damaged");
  testing::WriteBytes(second + "/geoid.gtx", testing::GtxBytes(Plain()));
  testing::WriteBytes(second + "/Other_Name.GTX", testing::GtxBytes(WithNodata()));
  testing::WriteBytes(first + "/broken.gtx", "damaged");
  testing::WriteBytes(first + "/conus.las", testing::GtxBytes(Plain()));
  const engine::DatumData data(first, {first, second});
  struct Case {
    const char* what;
    std::vector<GridName> names;
    std::string path;  // "" for none
    bool inverse;
    const char* why;   // a part of the reason when none serves
  };
  const Case cases[] = {
      {"a damaged file passed over for a later folder's", {{"geoid.gtx", false}}, second + "/geoid.gtx", false, ""},
      {"the second name, another case, inverse", {{"missing.gtx", false}, {"other_name.gtx", true}},
       second + "/Other_Name.GTX", true, ""},
      {"only a damaged file", {{"broken.gtx", false}}, "", false, "broken.gtx is damaged"},
      {"no NADCON base name", {{"conus", false}}, "", false, ""},
      {"none", {{"nowhere.tif", false}}, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FoundVerticalGrid found = data.FindVerticalGrid(c.names);
    EXPECT_EQ(found.path, c.path);
    EXPECT_EQ(found.grid != nullptr, !c.path.empty());
    if (found.grid != nullptr) {
      EXPECT_EQ(found.inverse, c.inverse);
    }
    EXPECT_NE(found.why.find(c.why), std::string::npos) << found.why;
  }
  EXPECT_EQ(data.FindVerticalGrid({{"geoid.gtx", false}}).grid,
            data.FindVerticalGrid({{"GEOID.gtx", false}}).grid);
}

// ------------------------------------------------------------------ against PROJ
// PROJ's vgridshift over a file: the value it adds to a height of 0 going
// forward, the grid's value times the multiplier.
class ProjVgrid {
 public:
  ProjVgrid(const std::string& path, double multiplier) {
    context_ = proj_context_create();
    proj_log_level(context_, PJ_LOG_NONE);
    pj_ = proj_create(context_, ("+proj=vgridshift +grids=" + path +
                                 " +multiplier=" + std::to_string(multiplier)).c_str());
  }
  ~ProjVgrid() {
    if (pj_ != nullptr) proj_destroy(pj_);
    proj_context_destroy(context_);
  }
  bool ok() const { return pj_ != nullptr; }
  bool Value(double lon, double lat, double* value) const {
    PJ_COORD c = proj_coord(lon * kDegToRad, lat * kDegToRad, 0.0, 0.0);
    c = proj_trans(pj_, PJ_FWD, c);
    if (!std::isfinite(c.xyz.z)) return false;
    *value = c.xyz.z;
    return true;
  }

 private:
  PJ_CONTEXT* context_ = nullptr;
  PJ* pj_ = nullptr;
};

// The same status (a height or none) and a height within `tolerance`
// metres at every point; the largest difference.
double CompareWithProj(const VerticalGrid& grid, const std::string& path, double multiplier,
                       const std::vector<std::pair<double, double>>& points, double tolerance) {
  const ProjVgrid proj(path, multiplier);
  EXPECT_TRUE(proj.ok()) << path;
  if (!proj.ok()) return 0.0;
  double largest = 0.0;
  for (const auto& [lon, lat] : points) {
    double mine = 0.0, theirs = 0.0;
    const StepStatus s = grid.Height(lon, lat, &mine, multiplier);
    const bool projOk = proj.Value(lon, lat, &theirs);
    EXPECT_EQ(s == StepStatus::kOk, projOk) << lon << " " << lat;
    if (s != StepStatus::kOk || !projOk) continue;
    EXPECT_NEAR(mine, theirs, tolerance) << lon << " " << lat;
    largest = std::fmax(largest, std::fabs(mine - theirs));
  }
  return largest;
}

TEST(VerticalGridProj, AgreesWithProjOnTheFixtures) {
  const std::string nodataGtx = WriteGtx("nodata_proj.gtx", WithNodata());
  const auto grid = OpenOrFail(nodataGtx);
  ASSERT_NE(grid, nullptr);
  std::vector<std::pair<double, double>> points;
  for (double lon = 19.875; lon <= 23.125; lon += 0.0625) {
    for (double lat = 9.9375; lat <= 11.0625; lat += 0.03125) points.emplace_back(lon, lat);
  }
  for (const HeightCase& c : kHeightCases) {
    if (std::isfinite(c.lon) && std::isfinite(c.lat)) points.emplace_back(c.lon, c.lat);
  }
  // The same rule and arithmetic in radians: the same heights to a
  // rounding of the grid coordinates (1e-12 m on values of 20 m).
  for (const double multiplier : {1.0, -1.0, 0.001}) {
    SCOPED_TRACE(multiplier);
    EXPECT_LE(CompareWithProj(*grid, nodataGtx, multiplier, points, 1e-12), 1e-12);
  }
  // A GeoTIFF (tiles, float64, PixelIsPoint) read as PROJ reads it.
  VerticalFixture g = Plain();
  Node(g, 1, 1) = kGtxNodata;
  VerticalTiffLayout layout;
  layout.nodata = "-88.8888";
  layout.tiled = true;
  layout.float64 = true;
  layout.pixelIsPoint = true;
  const std::string tif = Scratch("proj.tif");
  ASSERT_TRUE(testing::WriteVerticalGeoTiff(tif, g, layout));
  const auto tiff = OpenOrFail(tif);
  ASSERT_NE(tiff, nullptr);
  EXPECT_LE(CompareWithProj(*tiff, tif, 1.0, points, 1e-12), 1e-12);
}

// egm96_15.gtx of proj-data (EPSG:10084, WGS 84 to EGM96 height): the
// geoid height N at points over the globe, near 180 degrees and the
// poles, within 1e-6 m of PROJ's.
TEST(VerticalGridProj, AgreesWithProjOnEgm96) {
  const std::string path = "/usr/share/proj/egm96_15.gtx";
  if (!std::filesystem::exists(path)) {
    if (ZONVERT_REQUIRE_ALL_TESTS) FAIL() << path << " is missing (Debian package proj-data)";
    GTEST_SKIP() << path << " is missing (Debian package proj-data)";
  }
  const auto grid = OpenOrFail(path);
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(grid->Wraps());
  const std::vector<std::pair<double, double>> points = {
      {0.0, 0.0},          {-77.0365, 38.8977},  {2.2945, 48.8584},    {139.6917, 35.6895},
      {-43.1729, -22.9068}, {151.2093, -33.8688}, {37.6173, 55.7558},   {-122.4194, 37.7749},
      {77.209, 28.6139},   {18.4241, -33.9249},  {-70.6693, -33.4489}, {103.8198, 1.3521},
      {-58.3816, -34.6037}, {31.2357, 30.0444},  {-99.1332, 19.4326},  {174.7633, -36.8485},
      {179.99, -16.5},     {-179.99, -16.5},     {180.0, 65.0},        {-180.0, 65.0},
      {179.875, 10.1},     {179.9, 51.3},        {-179.8, -45.6},      {359.8, 12.0},
      {0.0, 90.0},         {123.4, 90.0},        {0.0, -90.0},         {-77.7, -90.0},
      {45.3, 89.9},        {-100.0, -89.95},     {10.1, 89.999},       {-150.2, -84.3},
      {86.925, 27.9881},   {-155.5828, 19.8968}, {-68.0, -54.8},       {44.5, -12.2},
      {-17.0, 64.5},       {116.4, 39.9},        {-8.6, 41.15},        {-45.0, 0.125},
  };
  const double largest = CompareWithProj(*grid, path, 1.0, points, 1e-6);
  RecordProperty("max_difference_m", std::to_string(largest));
  std::printf("egm96_15.gtx: %zu points, largest difference from PROJ %.3g m\n", points.size(),
              largest);
  // The sign: N is about +17 m at 0 N 0 E and about -31 m in Washington, DC
  // (H = h - N).
  double n = 0.0;
  ASSERT_EQ(grid->Height(0.0, 0.0, &n), StepStatus::kOk);
  EXPECT_NEAR(n, 17.16, 0.05);
  ASSERT_EQ(grid->Height(-77.0365, 38.8977, &n), StepStatus::kOk);
  EXPECT_NEAR(n, -32.8, 1.5);
}

}  // namespace
}  // namespace zonvert::datum

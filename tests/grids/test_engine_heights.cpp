// Heights through the engine (zv.h): geographic 3D, geocentric and
// compound sides against PROJ (EGM96 over proj-data's egm96_15.gtx,
// time-dependent 3D Helmerts at an epoch, geographic/geocentric), a
// geoid written by the test as GTX and as GeoTIFF (the same heights; a
// point outside the grid fails; heights in US survey feet), and the
// refusals (a geoid grid not installed, a vertical system alone).
#include <gtest/gtest.h>
#include <proj.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "grid_fixtures.h"
#include "zv.h"

namespace {

namespace fs = std::filesystem;
using zonvert::testing::GtxBytes;
using zonvert::testing::VerticalFixture;
using zonvert::testing::VerticalTiffLayout;
using zonvert::testing::WriteBytes;
using zonvert::testing::WriteVerticalGeoTiff;

const std::string kTemplateDir = std::string(ZONVERT_BINARY_DIR) + "/template";
constexpr char kEgm96[] = "/usr/share/proj/egm96_15.gtx";
constexpr double kMetresPerDegree = 111320.0;  // of latitude, near enough for a 1 mm bound
constexpr double kMillimetre = 1e-3;           // metres
constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
constexpr double kUsSurveyFoot = 1200.0 / 3937.0;  // metres

struct ContextDeleter {
  void operator()(zv_context* c) const { zv_context_close(c); }
};
struct TransformerDeleter {
  void operator()(zv_transformer* t) const { zv_transformer_close(t); }
};
using Context = std::unique_ptr<zv_context, ContextDeleter>;
using Transformer = std::unique_ptr<zv_transformer, TransformerDeleter>;

Context OpenContext(const std::string& dir) {
  char error[512] = "";
  Context c(zv_context_open(dir.c_str(), error, sizeof error));
  EXPECT_NE(c, nullptr) << error;
  return c;
}

Transformer Open(const zv_context* context, const char* from, const char* to, double epoch,
                 int* code = nullptr, std::string* message = nullptr) {
  zv_transformer_options options;
  zv_transformer_options_init(&options);
  options.from.method = ZV_METHOD_EXACT;  // zones by EPSG's formulas, as PROJ runs them
  options.to.method = ZV_METHOD_EXACT;
  options.epoch = epoch;
  char error[2048] = "";
  int ignored = 0;
  Transformer t(zv_transformer_open_ex(context, from, to, &options, code != nullptr ? code : &ignored, error,
                                       sizeof error));
  if (message != nullptr) *message = error;
  return t;
}

struct Point {
  double a, b, c;
};

// How far apart two results are in metres: the first two coordinates of
// a geographic side in degrees (longitude scaled by the latitude's
// cosine), else in metres; the third in metres.
struct Gap {
  double horizontal, vertical;
};
Gap Apart(bool geographic, const Point& x, const Point& y) {
  double da = x.a - y.a;
  double db = x.b - y.b;
  if (geographic) {
    da *= kMetresPerDegree;
    db *= kMetresPerDegree * std::cos(x.a * kDegToRad);
  }
  return {std::hypot(da, db), std::fabs(x.c - y.c)};
}

// The pairs against PROJ, each at points of its area, both ways (geoid
// models, time-dependent 3D Helmerts, geographic/geocentric, vertical
// offsets): every
// coordinate (authority axis order: latitude first, easting first) within
// 1 mm.
TEST(HeightsProj, AgreeWithProjWithinAMillimetreBothWays) {
  if (!fs::exists(kEgm96)) GTEST_SKIP() << kEgm96 << " is not installed (Debian proj-data)";
  struct Case {
    const char* from;
    const char* to;
    double epoch;            // 0: none
    bool geographicTarget;   // the target's first two coordinates are degrees
    bool geographicSource;
    std::vector<Point> points;
    bool bothWays = true;
  };
  const std::vector<Point> world = {{-33.0, 151.0, 100.0}, {50.0, 15.0, 250.0},  {0.0, 0.0, 0.0},
                                    {64.1, -21.9, 40.0},   {-77.8, 166.7, 10.0}, {35.7, 139.7, -30.0},
                                    {89.9, 45.0, 5.0},     {-60.0, -179.9, 1.0}};
  const std::vector<Point> zone33 = {{50.0, 15.0, 250.0}, {45.0, 12.5, 1200.0}, {60.0, 17.0, -10.0},
                                     {0.5, 14.0, 3.0}};
  const std::vector<Point> conus = {{40.0, -100.0, 100.0}, {34.0, -118.0, -20.0}, {47.6, -122.3, 50.0},
                                    {25.8, -80.2, 1.0}};
  const std::vector<Case> cases = {
      {"EPSG:4979", "EPSG:4326+5773", 0.0, true, true, world},
      {"EPSG:4979", "EPSG:32633+5773", 0.0, false, true, zone33},
      {"EPSG:4979", "EPSG:4978", 0.0, false, true, world},
      // A vertical system alone takes the other side's horizontal system
      // (one way: PROJ opens nothing from a vertical system alone).
      {"EPSG:4979", "EPSG:5773", 0.0, true, true, world, false},
      {"EPSG:7912", "EPSG:6319", 2020.5, true, true, conus},   // ITRF2014 to NAD83(2011), 3D
      {"EPSG:7911", "EPSG:7912", 2015.25, true, true, world},  // ITRF2008 to ITRF2014, 3D
      // Between vertical systems: an offset (EPSG 9616, NZVD2009 to
      // Auckland 1946) and offsets with slopes (1046: DHHN92 to EVRF2007,
      // ODN to EVRF2000).
      {"EPSG:4167+4440", "EPSG:4167+5759", 0.0, true, true, {{-36.85, 174.76, 10.0}, {-37.2, 175.0, 250.0}}},
      {"EPSG:4258+5783", "EPSG:4258+5621", 0.0, true, true, {{52.5, 13.4, 100.0}, {48.1, 11.6, 520.0}}},
      {"EPSG:4258+5701", "EPSG:4258+5730", 0.0, true, true, {{52.0, -1.0, 50.0}, {57.1, -2.1, 80.0}}},
      // GDA94 to GDA2020 3D one way: PROJ runs the reverse of EPSG:8048 by
      // another path (the parameters negated), millimetres from the
      // reversal zonvert applies to every Helmert (datum/helmert.h).
      {"EPSG:4939", "EPSG:7843", 0.0, true, true, {{-33.0, 151.0, 100.0}, {-20.0, 130.0, 500.0}}, false},
  };
  PJ_CONTEXT* pj = proj_context_create();
  Context context = OpenContext(kTemplateDir);
  for (const Case& k : cases) {
    for (const bool forward : {true, false}) {
      if (!forward && !k.bothWays) continue;
      const char* from = forward ? k.from : k.to;
      const char* to = forward ? k.to : k.from;
      SCOPED_TRACE(std::string(from) + " -> " + to);
      PJ* peer = proj_create_crs_to_crs(pj, from, to, nullptr);
      ASSERT_NE(peer, nullptr);
      std::string message;
      Transformer t = Open(context.get(), from, to, k.epoch, nullptr, &message);
      ASSERT_NE(t, nullptr) << message;
      EXPECT_EQ(zv_transformer_dimension(t.get()), 3);
      for (const Point& p : k.points) {
        // The point on the source side: forward as given, backward the
        // peer's forward image of it.
        Point in = p;
        if (!forward) {
          PJ* there = proj_create_crs_to_crs(pj, k.from, k.to, nullptr);
          const PJ_COORD c = proj_trans(there, PJ_FWD, proj_coord(p.a, p.b, p.c, k.epoch));
          proj_destroy(there);
          in = {c.v[0], c.v[1], c.v[2]};
        }
        const PJ_COORD want = proj_trans(peer, PJ_FWD, proj_coord(in.a, in.b, in.c, k.epoch));
        Point got{};
        int status = -1;
        zv_transform_extras extras{};
        extras.status = &status;
        zv_transform3d(t.get(), 1, &in.a, &in.b, &in.c, &got.a, &got.b, &got.c, &extras);
        SCOPED_TRACE(std::to_string(in.a) + " " + std::to_string(in.b) + " " + std::to_string(in.c));
        ASSERT_EQ(status, ZV_OK);
        const bool geographic = forward ? k.geographicTarget : k.geographicSource;
        const Gap gap = Apart(geographic, got, {want.v[0], want.v[1], want.v[2]});
        EXPECT_LT(gap.horizontal, kMillimetre);
        EXPECT_LT(gap.vertical, kMillimetre);
      }
      proj_destroy(peer);
    }
  }
  proj_context_destroy(pj);
}

// A data folder of its own: the template's files linked in, and grids
// written by the test beside them.
class HeightsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zonvert_heights_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const auto& entry : fs::directory_iterator(kTemplateDir)) {
      fs::create_symlink(entry.path(), dir_ / entry.path().filename());
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A geoid over part of the conterminous United States: N from -30 m at
  // the south-west node rising 0.25 m a column and 0.5 m a row.
  static VerticalFixture Geoid() {
    VerticalFixture g{-110.0, 30.0, 1.0, 1.0, 21, 16, {}};
    for (int row = 0; row < g.rows; ++row) {
      for (int col = 0; col < g.cols; ++col) g.values.push_back(static_cast<float>(-30.0 + 0.25 * col + 0.5 * row));
    }
    return g;
  }

  fs::path dir_;
};

// NAD83(2011) 3D to NAVD88 heights over GEOID18's names: the same
// heights from the GTX and the GeoTIFF form of one geoid; H = h - N at a
// node; a point of the operation's area outside the grid fails with its
// height NaN, never passed on; US survey feet by the ftUS system.
TEST_F(HeightsFolder, GtxAndGeoTiffGiveTheSameHeights) {
  const VerticalFixture g = Geoid();
  const fs::path gtxDir = dir_ / "gtx";
  const fs::path tifDir = dir_ / "tif";
  for (const fs::path& d : {gtxDir, tifDir}) {
    fs::create_directories(d);
    for (const auto& entry : fs::directory_iterator(kTemplateDir)) fs::create_symlink(entry.path(), d / entry.path().filename());
  }
  WriteBytes((gtxDir / "g2018u0.gtx").string(), GtxBytes(g));
  ASSERT_TRUE(WriteVerticalGeoTiff((tifDir / "us_noaa_g2018u0.tif").string(), g, VerticalTiffLayout{}));
  const std::vector<Point> points = {{40.0, -100.0, 100.0},  // a node: N = -30 + 2.5 + 5
                                     {35.3, -95.7, -12.0},
                                     {44.99, -90.01, 1500.0},
                                     {47.0, -120.0, 10.0}};  // in CONUS, west of the grid
  std::vector<std::vector<Point>> results;
  for (const fs::path& d : {gtxDir, tifDir}) {
    Context context = OpenContext(d.string());
    std::string message;
    Transformer t = Open(context.get(), "EPSG:6319", "EPSG:6318+5703", 0.0, nullptr, &message);
    ASSERT_NE(t, nullptr) << message;
    EXPECT_NE(std::strstr(zv_transformer_heights(t.get()), "EPSG:9229"), nullptr) << zv_transformer_heights(t.get());
    Transformer feet = Open(context.get(), "EPSG:6319", "EPSG:6318+6360", 0.0, nullptr, &message);
    ASSERT_NE(feet, nullptr) << message;
    std::vector<Point> out(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      int status = -1;
      zv_transform_extras extras{};
      extras.status = &status;
      zv_transform3d(t.get(), 1, &points[i].a, &points[i].b, &points[i].c, &out[i].a, &out[i].b, &out[i].c,
                     &extras);
      if (i + 1 == points.size()) {
        EXPECT_EQ(status, ZV_NO_OPERATION);
        EXPECT_TRUE(std::isnan(out[i].c));
        continue;
      }
      ASSERT_EQ(status, ZV_OK);
      Point inFeet{};
      zv_transform3d(feet.get(), 1, &points[i].a, &points[i].b, &points[i].c, &inFeet.a, &inFeet.b, &inFeet.c,
                     &extras);
      ASSERT_EQ(status, ZV_OK);
      EXPECT_NEAR(inFeet.c * kUsSurveyFoot, out[i].c, 1e-9);
    }
    EXPECT_NEAR(out[0].c, 100.0 - (-30.0 + 2.5 + 5.0), 1e-9);
    results.push_back(out);
  }
  for (size_t i = 0; i + 1 < points.size(); ++i) EXPECT_EQ(results[0][i].c, results[1][i].c) << i;
}

// A vertical offset grid (EPSG:7860, NZVD2016 to Auckland 1946 height,
// over a grid the test writes) against PROJ's vgridshift over the same
// file, both ways: H_target = H_source + the grid's value.
TEST_F(HeightsFolder, OffsetGridAgreesWithProj) {
  VerticalFixture g{174.0, -37.7, 0.25, 0.25, 10, 8, {}};
  for (int row = 0; row < g.rows; ++row) {
    for (int col = 0; col < g.cols; ++col) g.values.push_back(static_cast<float>(0.3 + 0.01 * col - 0.02 * row));
  }
  WriteBytes((dir_ / "auckht1946-nzvd2016.gtx").string(), GtxBytes(g));
  Context context = OpenContext(dir_.string());
  PJ_CONTEXT* pj = proj_context_create();
  const std::string folder = dir_.string();
  const char* paths[] = {folder.c_str()};
  proj_context_set_search_paths(pj, 1, paths);
  proj_context_set_enable_network(pj, 0);
  for (const bool forward : {true, false}) {
    const char* from = forward ? "EPSG:4167+7839" : "EPSG:4167+5759";
    const char* to = forward ? "EPSG:4167+5759" : "EPSG:4167+7839";
    SCOPED_TRACE(std::string(from) + " -> " + to);
    std::string message;
    Transformer t = Open(context.get(), from, to, 0.0, nullptr, &message);
    ASSERT_NE(t, nullptr) << message;
    PJ* peer = proj_create(pj, forward ? "+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert "
                                         "+xy_in=deg +xy_out=rad +step +proj=vgridshift "
                                         "+grids=auckht1946-nzvd2016.gtx +multiplier=1"
                                       : "+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert "
                                         "+xy_in=deg +xy_out=rad +step +inv +proj=vgridshift "
                                         "+grids=auckht1946-nzvd2016.gtx +multiplier=1");
    ASSERT_NE(peer, nullptr);
    for (const Point& p : std::vector<Point>{{-36.85, 174.76, 10.0}, {-37.1, 175.4, 120.0}, {-36.2, 174.1, 0.5}}) {
      Point got{};
      int status = -1;
      zv_transform_extras extras{};
      extras.status = &status;
      zv_transform3d(t.get(), 1, &p.a, &p.b, &p.c, &got.a, &got.b, &got.c, &extras);
      ASSERT_EQ(status, ZV_OK);
      const PJ_COORD want = proj_trans(peer, PJ_FWD, proj_coord(p.a, p.b, p.c, 0.0));
      EXPECT_NEAR(got.c, want.v[2], 1e-9) << p.a << " " << p.b;
      EXPECT_NE(got.c, p.c);
    }
    proj_destroy(peer);
  }
  proj_context_destroy(pj);
}

// A transformer of heights is refused when its geoid grid is not
// installed, naming the grid by EPSG's and the alternative names; two
// vertical systems alone have no horizontal system between them.
TEST_F(HeightsFolder, RefusalsNameWhatIsMissing) {
  Context context = OpenContext(dir_.string());
  struct Case {
    const char* from;
    const char* to;
    int code;
    std::vector<const char*> words;
  };
  const std::vector<Case> cases = {
      {"EPSG:6319", "EPSG:6318+5703", ZV_ERR_GRID_MISSING, {"g2018u0.bin", "us_noaa_g2018u0.tif", "EPSG:9229"}},
      {"EPSG:6318+5703", "EPSG:6319", ZV_ERR_GRID_MISSING, {"us_noaa_g2018u0.tif"}},
      {"EPSG:5773", "EPSG:5703", ZV_ERR_ARGUMENT, {"vertical systems alone", "EPSG:4326+5773"}},
      {"EPSG:4979", "EPSG:4326+999999", ZV_ERR_UNKNOWN_NAME, {"no vertical system"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.from) + " -> " + k.to);
    if (std::string(k.to).find("5703") != std::string::npos || std::string(k.from).find("5703") != std::string::npos) {
      bool installed = false;
      for (const char* name : {"g2018u0.gtx", "us_noaa_g2018u0.tif", "g2018u0.bin"}) {
        installed = installed || fs::exists(fs::path("/usr/share/proj") / name);
      }
      if (installed) continue;  // GEOID18 installed on this machine: nothing is missing
    }
    int code = 0;
    std::string message;
    EXPECT_EQ(Open(context.get(), k.from, k.to, 0.0, &code, &message), nullptr);
    EXPECT_EQ(code, k.code) << message;
    for (const char* word : k.words) EXPECT_NE(message.find(word), std::string::npos) << message;
  }
}

// The third coordinate where one side is 2D: passed as given; a 2D
// transformer copies it.
TEST_F(HeightsFolder, ATwoDimensionalSideLeavesTheThirdCoordinate) {
  Context context = OpenContext(dir_.string());
  struct Case {
    const char* from;
    const char* to;
    int dimension;
  };
  for (const Case& k : std::vector<Case>{{"EPSG:4326", "EPSG:4326+5773", 3},
                                         {"EPSG:4979", "EPSG:4326", 3},
                                         {"EPSG:4326", "EPSG:32633", 2}}) {
    SCOPED_TRACE(std::string(k.from) + " -> " + k.to);
    std::string message;
    Transformer t = Open(context.get(), k.from, k.to, 0.0, nullptr, &message);
    ASSERT_NE(t, nullptr) << message;
    EXPECT_EQ(zv_transformer_dimension(t.get()), k.dimension);
    const double a = 50.0, b = 15.0, c = 123.25;
    double x = 0, y = 0, z = 0;
    int status = -1;
    zv_transform_extras extras{};
    extras.status = &status;
    zv_transform3d(t.get(), 1, &a, &b, &c, &x, &y, &z, &extras);
    EXPECT_EQ(status, ZV_OK);
    EXPECT_EQ(z, c);
  }
}

// A third coordinate that is not finite fails the point (ZV_BAD_INPUT)
// wherever it is converted, never an infinite result with ZV_OK.
TEST_F(HeightsFolder, AHeightThatIsNotFiniteFailsThePoint) {
  Context context = OpenContext(dir_.string());
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* from;
    const char* to;
    Point in;
  };
  for (const Case& k : std::vector<Case>{{"EPSG:4979", "EPSG:4978", {34.0, -118.0, kInf}},
                                         {"EPSG:4979", "EPSG:7789", {34.0, -118.0, kNaN}},
                                         {"EPSG:4978", "EPSG:4979", {6378137.0, 0.0, kInf}},
                                         {"EPSG:4326+5773", "EPSG:4326+5773", {34.0, -118.0, -kInf}}}) {
    SCOPED_TRACE(std::string(k.from) + " -> " + k.to);
    std::string message;
    Transformer t = Open(context.get(), k.from, k.to, 2020.0, nullptr, &message);
    ASSERT_NE(t, nullptr) << message;
    Point out{};
    int status = -1;
    zv_transform_extras extras{};
    extras.status = &status;
    EXPECT_EQ(zv_transform3d(t.get(), 1, &k.in.a, &k.in.b, &k.in.c, &out.a, &out.b, &out.c, &extras), 0u);
    EXPECT_EQ(status, ZV_BAD_INPUT);
    EXPECT_TRUE(std::isnan(out.a) && std::isnan(out.b) && std::isnan(out.c));
  }
}

}  // namespace

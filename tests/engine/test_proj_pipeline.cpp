// Transformers opened from projection-string pipelines
// (zv_transformer_open_pipeline): results against PROJ's (pyproj 3, PROJ 9,
// the numbers written here), time-dependent Helmert steps at the points'
// epochs, grid shifts over proj-data's NTv2 grids, the text written again,
// and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zv.h"

namespace {

// Every test in the suite opens its one context from the template directory under the build tree;
// the context names grids and systems that the transformers below look up.
const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";
// Degrees to radians, for the inputs of single projections, which take radians because no
// unitconvert step comes before them.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// One context serves the whole suite: it is opened before the first test and closed after the
// last, while each test opens and closes its own transformers on it.
class PipelineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char error[256];
    // The error buffer carries the context's reason for refusing, which the assertion below
    // prints.
    context_ = zv_context_open(kDataDir.c_str(), error, sizeof error);
    ASSERT_NE(context_, nullptr) << error;
  }
  // Clearing the pointer keeps a later suite from seeing a closed context.
  static void TearDownTestSuite() {
    zv_context_close(context_);
    context_ = nullptr;
  }
  // Opens a transformer from pipeline text; message and code are optional, and when code is null
  // the call still gets a local to write into.
  static zv_transformer* Open(const std::string& text, std::string* message = nullptr,
                              int* code = nullptr) {
    // Starts empty, so *message is an empty string if the call writes no reason.
    char error[1024] = "";
    int ignored = 0;
    zv_transformer* t = zv_transformer_open_pipeline(context_, text.c_str(),
                                                     code != nullptr ? code : &ignored, error,
                                                     sizeof error);
    if (message != nullptr) *message = error;
    return t;
  }
  // Shared by every test of the fixture; it is null outside SetUpTestSuite and TearDownTestSuite.
  static zv_context* context_;
};
zv_context* PipelineTest::context_ = nullptr;

// kToRad ends in a space because more steps always follow it; kToDeg does not, because it ends a
// chain or a caller adds " +step" after it.
constexpr char kToRad[] = "+step +proj=unitconvert +xy_in=deg +xy_out=rad ";
constexpr char kToDeg[] = "+step +proj=unitconvert +xy_in=rad +xy_out=deg";

// Builds deg to rad, geodetic to cartesian on the first ellipsoid, the Helmert step, cartesian to
// geodetic on the second ellipsoid, rad to deg. For "GRS80 WGS84" space is 5, so the source is
// "GRS80" and the target "WGS84". Without a space both ends get the whole string, since npos + 1
// wraps to 0. The text always begins with "+proj=pipeline " (15 characters), which callers cut off
// with substr(15) to put +inv there.
std::string HelmertChain(const std::string& ellipsoids, const std::string& helmert) {
  const std::size_t space = ellipsoids.find(' ');
  return std::string("+proj=pipeline ") + kToRad + "+step +proj=cart +ellps=" +
         ellipsoids.substr(0, space) + " +step +proj=helmert " + helmert +
         " +step +inv +proj=cart +ellps=" + ellipsoids.substr(space + 1) + " " + kToDeg;
}

// Seven parameters with their yearly rates about the reference epoch 2010; the text ends in
// "+convention=" so that each caller appends the convention name.
const std::string kTimed =
    "+x=0.1 +y=0.2 +z=0.3 +rx=0.001 +ry=0.002 +rz=0.003 +s=0.01 +dx=0.01 +dy=0.02 +dz=-0.03 "
    "+drx=0.0001 +dry=0.0002 +drz=0.0003 +ds=0.001 +t_epoch=2010 +convention=";
// Rotations and scale large enough that the linearised and exact rotation matrices give different
// results; there are no rates, so no epoch applies.
const std::string kLarge = "+x=100 +y=-50 +z=20 +rx=5 +ry=-8 +rz=12 +s=3 +convention=";

// Each pipeline at one point, forward, against PROJ's result; then the
// result run backwards through the inverse pipeline (+inv before the
// first step) must give the point again where the pipeline keeps it.
TEST_F(PipelineTest, AgreesWithProj) {
  struct Case {
    const char* name;
    std::string text;
    double in[2];
    double out[2];
    double tolerance;  // of the output, in its unit
    // Zero skips the round trip, for pipelines that drop the height or whose inverse is not exact.
    double back;       // of the round trip, or 0 for none
  };
  // Expected outputs are PROJ's numbers; the inverse cases put +inv after "+proj=pipeline " in
  // place of the prefix that substr(15) removes.
  const Case cases[] = {
      {"intl -> WGS 84 by translations, latitude first",
       "+proj=pipeline +step +proj=axisswap +order=2,1 " + std::string(kToRad) +
           "+step +proj=cart +ellps=intl +step +proj=helmert +x=-87 +y=-98 +z=-121 +step +inv "
           "+proj=cart +ellps=WGS84 " + kToDeg + " +step +proj=axisswap +order=2,1",
       {52.0, 5.0}, {51.99920736562646, 4.998688920022783}, 1e-11, 0.0},
      // IOGP Guidance Note 7-2's WGS 72 -> WGS 84 example, 55N 4E:
      // 55d00'00.090"N 4d00'00.554"E published.
      {"WGS 72 -> WGS 84 by position vector",
       HelmertChain("WGS72 WGS84", "+z=4.5 +rz=0.554 +s=0.219 +convention=position_vector"),
       {4.0, 55.0}, {4.00015388888889, 55.000024884747944}, 1e-11, 0.0},
      {"fifteen parameters at the reference epoch", HelmertChain("GRS80 GRS80", kTimed + "position_vector"),
       {10.0, 50.0}, {10.000002900286239, 50.00000031605647}, 1e-11, 1e-9},
      // Large rotations do not come back exactly: the linearised matrix's
      // transpose is no exact inverse, and the height found is dropped.
      {"large rotations, linearised", HelmertChain("GRS80 GRS80", kLarge + "position_vector"),
       {10.0, 50.0}, {10.001242019812999, 50.00192336784202}, 1e-11, 0.0},
      {"large rotations, linearised, inverse",
       "+proj=pipeline +inv " + HelmertChain("GRS80 GRS80", kLarge + "position_vector").substr(15),
       {10.0, 50.0}, {9.998758121450482, 49.99807656968414}, 1e-11, 0.0},
      {"large rotations, exact", HelmertChain("GRS80 GRS80", kLarge + "position_vector +exact"),
       {10.0, 50.0}, {10.001241972060747, 50.001923435430925}, 1e-11, 0.0},
      {"large rotations, exact, inverse",
       "+proj=pipeline +inv " +
           HelmertChain("GRS80 GRS80", kLarge + "position_vector +exact").substr(15),
       {10.0, 50.0}, {9.99875796024281, 49.998076580213386}, 1e-11, 0.0},
      {"large rotations, exact, coordinate frame",
       HelmertChain("GRS80 GRS80", kLarge + "coordinate_frame +exact"), {10.0, 50.0},
       {9.99690008729692, 49.997069730591036}, 1e-11, 0.0},
      {"one UTM zone to the next",
       "+proj=pipeline +step +inv +proj=utm +zone=32 +ellps=GRS80 +step +proj=utm +zone=33 "
       "+ellps=GRS80",
       {500000.0, 5000000.0}, {28377.02620075416, 5017540.250615502}, 1e-6, 1e-6},
      {"UTM from radians", "+proj=utm +zone=33 +ellps=WGS84", {15.0 * kDeg, 52.0 * kDeg},
       {500000.0000000011, 5761038.212590415}, 1e-6, 1e-14},
      {"UTM in US survey feet", "+proj=utm +zone=33 +ellps=WGS84 +units=us-ft",
       {15.0 * kDeg, 52.0 * kDeg}, {1640416.6666666714, 18901006.202473734}, 1e-6, 1e-14},
      {"UTM on a southing, westing axis: the whole coordinate negated",
       "+proj=utm +zone=33 +ellps=WGS84 +axis=wsu", {15.0 * kDeg, 52.0 * kDeg},
       {-500000.0000000011, -5761038.212590415}, 1e-6, 1e-14},
      {"UTM on GRS 1980 when no ellipsoid is named, northing first",
       "+proj=pipeline " + std::string(kToRad) +
           "+step +proj=utm +zone=33 +step +proj=axisswap +order=2,1",
       {15.0, 52.0}, {5761038.212466577, 500000.0000000011}, 1e-6, 1e-9},
      {"transverse Mercator on Airy",
       "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy",
       {-1.0 * kDeg, 52.0 * kDeg}, {468643.1081436882, 234025.78993260738}, 1e-6, 1e-14},
      {"Lambert conformal conic",
       "+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=GRS80",
       {2.35 * kDeg, 48.85 * kDeg}, {652301.5648305281, 6861302.725899576}, 1e-6, 1e-14},
      {"cart alone: X and Y of a point at height 0", "+proj=cart +ellps=WGS84",
       {15.0 * kDeg, 52.0 * kDeg}, {3800879.9401882645, 1018442.7105010994}, 1e-6, 0.0},
      {"parameters before the first step apply to each",
       "+proj=pipeline +ellps=GRS80 +step +proj=cart +step +inv +proj=cart", {0.2, 0.9},
       {0.2, 0.9}, 1e-14, 1e-14},
      {"lengths", "+proj=unitconvert +xy_in=us-ft +xy_out=km", {15.0, 52.0},
       {0.004572009144018288, 0.0158496316992634}, 1e-15, 1e-12},
      {"grads", "+proj=unitconvert +xy_in=rad +xy_out=grad", {1.0, 0.5},
       {63.66197723675813, 31.830988618379067}, 1e-12, 1e-15},
      {"axes by letters", "+proj=axisswap +axis=wsu", {1.0, 2.0}, {-1.0, -2.0}, 0.0, 1e-15},
      {"axes by signed order", "+proj=axisswap +order=-2,1", {15.0, 52.0}, {-52.0, 15.0}, 0.0,
       1e-15},
      {"a coordinate saved and restored",
       "+proj=pipeline +step +proj=push +v_1 +step +proj=axisswap +order=-1,2 +step +proj=pop "
       "+v_1",
       {1.0, 2.0}, {1.0, 2.0}, 0.0, 1e-15},
      {"a step left out of the inverse",
       "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +omit_inv +step "
       "+proj=unitconvert +xy_in=rad +xy_out=grad",
       {10.0, 20.0}, {11.11111111111111, 22.22222222222222}, 1e-12, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    zv_transformer* t = Open(c.text, &why);
    ASSERT_NE(t, nullptr) << why;
    double x = 0.0;
    double y = 0.0;
    int status = -1;
    // The returned count is the number of points converted, so 1 means this single point
    // succeeded.
    EXPECT_EQ(zv_transform(t, 1, &c.in[0], &c.in[1], &x, &y, &status), 1u);
    EXPECT_EQ(status, ZV_OK);
    EXPECT_NEAR(x, c.out[0], c.tolerance);
    EXPECT_NEAR(y, c.out[1], c.tolerance);
    if (c.back > 0.0) {
      // A prefix test. A pipeline gets +inv right after its 15-character prefix; a single
      // operation is wrapped as a one-step inverted pipeline, so "+proj=utm +zone=33 +ellps=WGS84"
      // becomes "+proj=pipeline +inv +step +proj=utm +zone=33 +ellps=WGS84".
      const bool pipeline = c.text.rfind("+proj=pipeline ", 0) == 0;
      zv_transformer* inverse = Open(pipeline ? "+proj=pipeline +inv " + c.text.substr(15)
                                              : "+proj=pipeline +inv +step " + c.text,
                                     &why);
      ASSERT_NE(inverse, nullptr) << why;
      double a = 0.0;
      double b = 0.0;
      // The forward output goes back in, so the round trip checks the inverse against the original
      // point rather than against PROJ.
      EXPECT_EQ(zv_transform(inverse, 1, &x, &y, &a, &b, &status), 1u);
      EXPECT_NEAR(a, c.in[0], c.back);
      EXPECT_NEAR(b, c.in[1], c.back);
      zv_transformer_close(inverse);
    }
    zv_transformer_close(t);
  }
}

// The time-dependent step at each point's epoch (zv_transform_ex's
// epochs): 2020 moves the point as PROJ does at t = 2020; an epoch of 0 or
// none runs at +t_epoch.  Position vector and coordinate frame differ.
TEST_F(PipelineTest, TimeDependentHelmertAtThePointsEpochs) {
  struct Case {
    const char* convention;
    // at2020 is PROJ's result with the rates run ten years from the reference epoch; atEpoch is
    // the result with no rates applied.
    double at2020[2];
    double atEpoch[2];
  };
  const Case cases[] = {{"position_vector",
                         {10.00000580057218, 49.999997164740805},
                         {10.000002900286239, 50.00000031605647}},
                        {"coordinate_frame",
                         {10.000004219363895, 49.99999915795573},
                         {10.00000210968202, 50.00000131266389}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.convention);
    std::string why;
    zv_transformer* t = Open(HelmertChain("GRS80 GRS80", kTimed + c.convention), &why);
    ASSERT_NE(t, nullptr) << why;
    const double lon[3] = {10.0, 10.0, 10.0};
    const double lat[3] = {50.0, 50.0, 50.0};
    // An epoch of 0 and the reference epoch 2010 must both give atEpoch. For position vector that
    // matches the fifteen-parameter case of AgreesWithProj, which passes no epochs at all.
    const double epoch[3] = {2020.0, 0.0, 2010.0};
    double x[3];
    double y[3];
    int status[3];
    // Value-initialised, so every field left unset is null or zero; only the statuses and the
    // epochs are given.
    zv_transform_extras extras{};
    extras.status = status;
    extras.epoch = epoch;
    EXPECT_EQ(zv_transform_ex(t, 3, lon, lat, x, y, &extras), 3u);
    EXPECT_NEAR(x[0], c.at2020[0], 1e-11);
    EXPECT_NEAR(y[0], c.at2020[1], 1e-11);
    for (int i = 1; i < 3; ++i) {
      EXPECT_NEAR(x[i], c.atEpoch[0], 1e-11) << i;
      EXPECT_NEAR(y[i], c.atEpoch[1], 1e-11) << i;
    }
    zv_transformer_close(t);
  }
}

// hgridshift over proj-data's NTF -> RGF93 grid (skipped where it is not
// installed): by its file name and by its other name, forward and inverse;
// a point off the grid fails with ZV_OUTSIDE_GRID; an optional grid not
// installed is passed over.
TEST_F(PipelineTest, GridShiftAgreesWithProj) {
  std::string why;
  // Opening fails when the grid is not installed, and the test is then skipped with the library's
  // reason.
  zv_transformer* probe = Open("+proj=hgridshift +grids=ntf_r93.gsb", &why);
  if (probe == nullptr) GTEST_SKIP() << why;
  zv_transformer_close(probe);
  struct Case {
    const char* text;
    double in[2];
    double out[2];
    int status;
  };
  // The second case lists an optional missing grid (the leading @) before the same grid by its
  // other name, and must match the first case. The third shifts the other way through +inv. The
  // fourth, 30 E 10 N, lies far off the grid.
  const Case cases[] = {
      {"+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=hgridshift "
       "+grids=ntf_r93.gsb +step +proj=unitconvert +xy_in=rad +xy_out=deg",
       {2.35, 48.85}, {2.3492955936857833, 48.8499335625692}, ZV_OK},
      {"+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=hgridshift "
       "+grids=@missing.gsb,fr_ign_ntf_r93.tif +step +proj=unitconvert +xy_in=rad +xy_out=deg",
       {2.35, 48.85}, {2.3492955936857833, 48.8499335625692}, ZV_OK},
      {"+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +inv "
       "+proj=hgridshift +grids=ntf_r93.gsb +step +proj=unitconvert +xy_in=rad +xy_out=deg",
       {2.35, 48.85}, {2.35070437303324, 48.850066438017905}, ZV_OK},
      {"+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=hgridshift "
       "+grids=ntf_r93.gsb +step +proj=unitconvert +xy_in=rad +xy_out=deg",
       {30.0, 10.0}, {NAN, NAN}, ZV_OUTSIDE_GRID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    zv_transformer* t = Open(c.text, &why);
    ASSERT_NE(t, nullptr) << why;
    double x = 0.0;
    double y = 0.0;
    int status = -1;
    // The count is not checked here; the status says whether the point converted.
    zv_transform(t, 1, &c.in[0], &c.in[1], &x, &y, &status);
    EXPECT_EQ(status, c.status);
    if (c.status == ZV_OK) {
      // The inverse iterates to PROJ's tolerance: 1e-9 degrees (0.1 mm).
      EXPECT_NEAR(x, c.out[0], 1e-9);
      EXPECT_NEAR(y, c.out[1], 1e-9);
    } else {
      // A point that fails gets NaN in both outputs, not the zeros set above.
      EXPECT_TRUE(std::isnan(x) && std::isnan(y));
    }
    zv_transformer_close(t);
  }
}

// The text written again (zv_transformer_pipeline_text), the description
// and the units of the two ends.
TEST_F(PipelineTest, WritesItsTextAndUnits) {
  struct Case {
    const char* in;
    const char* out;
    // Unit codes the transformer reports for its input and output ends.
    int input, output;
  };
  // The written text is normalised: missing plus signs are added and extra spaces dropped. A
  // trailing +inv on a single operation becomes a one-step pipeline. A pipeline-wide +inv reverses
  // the step order, inverts each step and appends the global +ellps to every step. Forward cart
  // takes radians and gives other units, so its inverse swaps the two ends.
  const Case cases[] = {
      {"  proj=pipeline step  proj=cart ellps=GRS80   step +inv +proj=cart +ellps=WGS84",
       "+proj=pipeline +step +proj=cart +ellps=GRS80 +step +inv +proj=cart +ellps=WGS84",
       ZV_UNITS_RADIANS, ZV_UNITS_RADIANS},
      {"+proj=cart +ellps=WGS84", "+proj=cart +ellps=WGS84", ZV_UNITS_RADIANS, ZV_UNITS_OTHER},
      {"+proj=cart +ellps=WGS84 +inv", "+proj=pipeline +step +inv +proj=cart +ellps=WGS84",
       ZV_UNITS_OTHER, ZV_UNITS_RADIANS},
      {"+proj=pipeline +inv +ellps=intl +step +proj=cart +step +proj=axisswap +order=2,1",
       "+proj=pipeline +step +inv +proj=axisswap +order=2,1 +ellps=intl +step +inv +proj=cart "
       "+ellps=intl",
       ZV_UNITS_OTHER, ZV_UNITS_RADIANS},
      {"+proj=unitconvert +xy_in=deg +xy_out=rad", "+proj=unitconvert +xy_in=deg +xy_out=rad",
       ZV_UNITS_DEGREES, ZV_UNITS_RADIANS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string why;
    zv_transformer* t = Open(c.in, &why);
    ASSERT_NE(t, nullptr) << why;
    char text[512];
    // Returns the size needed, terminator included, so that a caller can size a buffer from it.
    const size_t size = zv_transformer_pipeline_text(t, text, sizeof text, nullptr, 0);
    EXPECT_EQ(std::string(text), c.out);
    EXPECT_EQ(size, std::string(c.out).size() + 1);
    char small[8];
    // A buffer too small still gets the full size back, with the text cut to seven characters plus
    // the terminator.
    EXPECT_EQ(zv_transformer_pipeline_text(t, small, sizeof small, nullptr, 0), size);
    EXPECT_EQ(std::string(small).size(), sizeof small - 1);
    int input = -1;
    int output = -1;
    EXPECT_EQ(zv_transformer_pipeline_units(t, &input, &output), 1);
    EXPECT_EQ(input, c.input);
    EXPECT_EQ(output, c.output);
    // A transformer opened from a pipeline describes itself as one operation named "pipeline "
    // plus its written text, with unknown accuracy (NaN) and no zone at either end.
    ASSERT_EQ(zv_transformer_operation_count(t), 1u);
    zv_operation_info info;
    ASSERT_EQ(zv_transformer_describe(t, 0, &info), 1);
    EXPECT_EQ(std::string(info.name), std::string("pipeline ") + c.out);
    EXPECT_TRUE(std::isnan(info.accuracy));
    EXPECT_EQ(zv_transformer_zone(t, ZV_SOURCE), nullptr);
    zv_transformer_close(t);
  }
}

// Points that fail: not finite, beyond a pole, at the earth's centre.
TEST_F(PipelineTest, FailedPoints) {
  std::string why;
  // A translation of one metre only, so any geodetic point converts; only bad input can fail.
  zv_transformer* t = Open(HelmertChain("GRS80 WGS84", "+x=1"), &why);
  ASSERT_NE(t, nullptr) << why;
  // A longitude that is NaN, a latitude beyond the pole, and one good point.
  const double lon[3] = {NAN, 10.0, 10.0};
  const double lat[3] = {50.0, 91.0, 50.0};
  double x[3];
  double y[3];
  int status[3];
  // Only the good point counts; each failed point has its own status, and NaN outputs are checked
  // for the point beyond the pole.
  EXPECT_EQ(zv_transform(t, 3, lon, lat, x, y, status), 1u);
  EXPECT_EQ(status[0], ZV_BAD_INPUT);
  EXPECT_EQ(status[1], ZV_BAD_INPUT);
  EXPECT_EQ(status[2], ZV_OK);
  EXPECT_TRUE(std::isnan(x[1]) && std::isnan(y[1]));
  zv_transformer_close(t);
  // Inverse cart reads X and Y as cartesian metres; X = Y = 0 is the earth's centre, which has no
  // geodetic position, so nothing converts.
  t = Open("+proj=cart +ellps=WGS84 +inv", &why);
  ASSERT_NE(t, nullptr) << why;
  const double zero = 0.0;
  EXPECT_EQ(zv_transform(t, 1, &zero, &zero, x, y, status), 0u);
  EXPECT_EQ(status[0], ZV_NO_RESULT);
  zv_transformer_close(t);
}

// Refusals name the step and what is wrong.
TEST_F(PipelineTest, Refusals) {
  struct Case {
    const char* text;
    // A substring that the refusal message must contain; many name the step number and its +proj.
    const char* says;
  };
  const Case cases[] = {
      {"", "empty"},
      {"   ", "empty"},
      {"+proj=pipeline", "no +step"},
      {"+proj=pipeline +step", "step 1 names no operation"},
      {"+proj=pipeline +step +proj=pipeline", "do not nest"},
      {"+proj=cart +step +proj=cart", "outside a pipeline"},
      {"+proj=pipeline +proj=cart +step +proj=noop", "before the first +step"},
      {"+proj=pipeline +omit_inv +step +proj=noop", "+omit_inv before the first +step"},
      {"+proj=pipeline +step +proj=cart +proj=noop", "two operations"},
      {"+proj=pipeline +step +proj=noop +step +proj=vgridshift +grids=egm96_15.gtx",
       "step 2 (+proj=vgridshift): the operation is not supported"},
      {"+proj=deformation +xy_grids=a.tif", "(+proj=deformation)"},
      {"+init=epsg:4326", "+init"},
      {"+proj=helmert +x=1 +rx=1", "(+proj=helmert): +convention"},
      {"+proj=helmert +x=1 +convention=sideways", "+convention must be"},
      {"+proj=helmert +x=one", "+x=one is not a number"},
      {"+proj=helmert +x=1 +theta=3", "+theta"},
      {"+proj=helmert +s=-1000000", "scale"},
      {"+proj=cart +ellps=nosuch", "+ellps=nosuch"},
      {"+proj=cart +a=-1", "+a must be"},
      {"+proj=cart +a=6378137 +rf=0.5", "+rf must be"},
      {"+proj=unitconvert +xy_in=deg +xy_out=m", "not both angles or both lengths"},
      {"+proj=unitconvert +xy_in=furlong", "+xy_in=furlong"},
      {"+proj=unitconvert +z_in=deg", "+z_in must be a unit of length"},
      {"+proj=unitconvert +t_in=mjd +t_out=decimalyear", "time units"},
      {"+proj=axisswap", "+order or +axis is missing"},
      {"+proj=axisswap +order=1", "two to four"},
      {"+proj=axisswap +order=1,1", "named twice"},
      {"+proj=axisswap +order=1,5", "axes 1 to 4"},
      {"+proj=axisswap +order=2,1,,", "axes 1 to 4"},
      {"+proj=axisswap +order=3,1", "permutation"},
      {"+proj=axisswap +order=4,1,2,3", "time axis"},
      {"+proj=axisswap +axis=nex", "letters"},
      {"+proj=push +v_4", "+v_4"},
      {"+proj=utm +zone=61", "(+proj=utm): +proj=utm needs +zone=1 to 60"},
      {"+proj=utm +zone=33 +axis=nnu", "+axis=nnu"},
      {"+proj=pipeline +step +proj=noop +step +proj=nosuchprojection", "step 2 (+proj=nosuchprojection)"},
      {"+proj=hgridshift", "+grids is missing"},
      {"+proj=hgridshift +grids=no_such_grid.gsb", "grid no_such_grid.gsb is not installed"},
      {"+proj=hgridshift +grids=@no_such_grid.gsb", "none of the optional grids"},
      {"+proj=hgridshift +grids=ntf_r93.gsb +t_epoch=2000", "+t_epoch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string why;
    int code = -1;
    // Every case must fail with an argument error and a reason in the message.
    zv_transformer* t = Open(c.text, &why, &code);
    EXPECT_EQ(t, nullptr);
    // Closed either way, so that a transformer opened by mistake is not leaked.
    zv_transformer_close(t);
    EXPECT_EQ(code, ZV_ERR_ARGUMENT);
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
  int code = -1;
  // A null text with no error buffer (null, size 0) is refused with the same code; with a null
  // context only the null result is checked.
  EXPECT_EQ(zv_transformer_open_pipeline(context_, nullptr, &code, nullptr, 0), nullptr);
  EXPECT_EQ(code, ZV_ERR_ARGUMENT);
  EXPECT_EQ(zv_transformer_open_pipeline(nullptr, "+proj=noop", &code, nullptr, 0), nullptr);
}

}  // namespace

namespace {

// A transformer between two systems written as a pipeline: the text (in
// the engine's order, latitude first on a geographic side) and, opened
// again from that text, the same results to a millimetre.
TEST_F(PipelineTest, WritesTransformersBetweenSystems) {
  struct Case {
    const char* from;
    const char* to;
    // All cases below pass nullptr and leave the choice of operation to the engine.
    const char* operation;  // pinned, or nullptr
    double in[2];
    const char* text;
  };
  // EPSG:4326 is latitude first, so geographic ends get an axisswap; 32733 adds +south; identical
  // systems write +proj=noop. The GDA94 to GDA2020 case brackets the Helmert chain with push and
  // pop of the third coordinate, so the height the chain computes is discarded and the input
  // height kept.
  const Case cases[] = {
      {"EPSG:4326", "EPSG:32633", nullptr, {52.0, 15.0},
       "+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg "
       "+xy_out=rad +step +proj=utm +zone=33 +a=6378137.0 +rf=298.257223563"},
      {"EPSG:32632", "EPSG:32633", nullptr, {500000.0, 5000000.0},
       "+proj=pipeline +step +inv +proj=utm +zone=32 +a=6378137.0 +rf=298.257223563 +step "
       "+proj=utm +zone=33 +a=6378137.0 +rf=298.257223563"},
      {"EPSG:4326", "EPSG:32733", nullptr, {-30.0, 15.0},
       "+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg "
       "+xy_out=rad +step +proj=utm +zone=33 +a=6378137.0 +rf=298.257223563 +south"},
      {"EPSG:4326", "EPSG:4326", nullptr, {52.0, 15.0}, "+proj=noop"},
      {"EPSG:2154", "EPSG:4171", nullptr, {652301.56, 6861302.73},
       "+proj=pipeline +step +inv +proj=lcc +lat_0=46.5 +lat_1=49 +lat_2=44 +lon_0=3 "
       "+x_0=700000.0 +y_0=6600000.0 +a=6378137.0 +rf=298.257222101 +step +proj=unitconvert "
       "+xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1"},
      {"EPSG:4283", "EPSG:7844", nullptr, {-35.0, 149.0},
       "+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg "
       "+xy_out=rad +step +proj=push +v_3 +step +proj=cart +a=6378137 +rf=298.257222101 +step "
       "+proj=helmert +x=0.06155 +y=-0.01087 +z=-0.04019 +rx=-0.0394924 +ry=-0.0327221 "
       "+rz=-0.0328979 +s=-0.009994 +convention=coordinate_frame +step +inv +proj=cart "
       "+a=6378137 +rf=298.257222101 +step +proj=pop +v_3 +step +proj=unitconvert +xy_in=rad "
       "+xy_out=deg +step +proj=axisswap +order=2,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    zv_transformer_options options;
    zv_transformer_options_init(&options);
    options.operation = c.operation;
    // The written projections are the exact ones.
    options.from.method = ZV_METHOD_EXACT;
    options.to.method = ZV_METHOD_EXACT;
    char error[1024] = "";
    zv_transformer* t = zv_transformer_open(context_, c.from, c.to, &options, error, sizeof error);
    ASSERT_NE(t, nullptr) << error;
    char text[2048] = "";
    // The error buffer is given so that a refusal to write prints its reason.
    const size_t size = zv_transformer_pipeline_text(t, text, sizeof text, error, sizeof error);
    EXPECT_EQ(std::string(text), c.text) << error;
    EXPECT_EQ(size, std::string(c.text).size() + 1);
    std::string why;
    // Reopened from its own text; the two must agree point for point.
    zv_transformer* again = Open(text, &why);
    ASSERT_NE(again, nullptr) << why;
    double expected[2];
    double got[2];
    int status[2];
    zv_transform(t, 1, &c.in[0], &c.in[1], &expected[0], &expected[1], &status[0]);
    zv_transform(again, 1, &c.in[0], &c.in[1], &got[0], &got[1], &status[1]);
    EXPECT_EQ(status[0], ZV_OK);
    EXPECT_EQ(status[1], ZV_OK);
    // Degrees or metres: a millimetre either way.
    const double tolerance = std::fabs(expected[0]) < 400.0 ? 1e-8 : 1e-3;
    EXPECT_NEAR(got[0], expected[0], tolerance);
    EXPECT_NEAR(got[1], expected[1], tolerance);
    zv_transformer_close(again);
    zv_transformer_close(t);
  }
}

// The steps no pipeline is written for are refused by name.
TEST_F(PipelineTest, RefusesToWriteOtherSteps) {
  struct Case {
    const char* from;
    const char* to;
    const char* says;
  };
  // These open and convert, but writing them is refused: one chooses among several candidate
  // operations, one uses a NADCON grid, one has a prime meridian other than Greenwich.
  const Case cases[] = {
      {"EPSG:4230", "EPSG:4326", "chooses among"},
      {"EPSG:4267", "EPSG:4269", "NADCON"},
      {"EPSG:4807", "EPSG:4326", "prime meridian"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    char error[1024] = "";
    zv_transformer* t = zv_transformer_open(context_, c.from, c.to, nullptr, error, sizeof error);
    ASSERT_NE(t, nullptr) << error;
    // Prefilled with "x" so the test sees the buffer emptied on refusal.
    char text[64] = "x";
    EXPECT_EQ(zv_transformer_pipeline_text(t, text, sizeof text, error, sizeof error), 0u);
    EXPECT_EQ(std::string(text), "");
    EXPECT_NE(std::string(error).find(c.says), std::string::npos) << error;
    zv_transformer_close(t);
  }
  // A null transformer with no buffers writes nothing and returns 0.
  EXPECT_EQ(zv_transformer_pipeline_text(nullptr, nullptr, 0, nullptr, 0), 0u);
}

}  // namespace

// The convenience exports lldrv, lldrv_dbl and lldrv_str: fixed settings,
// the trace line, the text form, and the mended NULL and length handling.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "legacy/conversion.h"
#include "legacy/zone_params.h"
#include "test_support.h"
#include "zonvert.h"

namespace zonvert {
namespace {

using testing::TempDir;

// Comparisons with stored central meridians use EXPECT_EQ, so this must be the very factor the
// library applies; FixedSettings, for example, expects p[5] to be exactly 100 times it.
constexpr double kDegToRad = 0.017453292520882225;

// Each test gets reset library state and its own parameter directory holding records 1600 and
// 8000. SetPath comes after the file is written, because the first conversion of a zone reads the
// file under that path.
class ConvenienceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetLibraryState();
    dir_.Write("template/con_dos.asc",
               "1600 6378137 0.0066943799901413165 0.08181919084262149 0.9996 0 0 500000 0 0 "
               "0 0 0 0 0 0 0 0 0 0 0\n"
               // A huge ellipsoid, so that grid values need hundreds of digits.
               "8000 1e300 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    SetPath(dir_.path().c_str());
  }
  // Resetting again keeps this test's path and cached record out of later tests.
  void TearDown() override { testing::ResetLibraryState(); }

  // The grid values of LLDRV_NEW in feet, for comparison.
  static void Reference(double lat, double lon, int32_t zone, double* x, double* y) {
    *x = 0.0;
    *y = 0.0;
    // These are the settings lldrv is expected to fix: geographic to grid, degrees in (1), feet
    // out (0), hemisphere 1 and central meridian 100. The zeros stand when no routine is selected,
    // because LLDRV_NEW then writes the values back unchanged.
    LLDRV_NEW(&lat, &lon, x, y, zone, kGeographicToGrid, 1, 0, 1, 100.0f, 0.0f, 0.0f);
  }
  TempDir dir_;
};

TEST_F(ConvenienceTest, TraceLineAndResult) {
  // Both start at -1, so the checks prove that lldrv stored into them.
  double x = -1, y = -1;
  ::testing::internal::CaptureStdout();
  // lldrv returns the length of the trace line it printed, newline included, as the last check
  // compares.
  const int32_t length = lldrv(45.0, 15.0, &x, &y, 1633);
  const std::string out = ::testing::internal::GetCapturedStdout();
  double refX, refY;
  Reference(45.0, 15.0, 1633, &refX, &refY);
  EXPECT_EQ(x, refX);
  EXPECT_EQ(y, refY);
  // Zone 1633 keeps its own 15-degree meridian despite the fixed 100. Lon 15 therefore lies on the
  // central meridian, and x is the false easting of 500000 m in lldrv's foot of 3.28083333.
  EXPECT_EQ(x, 500000.0 * 3.28083333);
  char expected[200];
  std::snprintf(expected, sizeof expected, "X=%f Y=%f LAT=%f LON=%f\n", refX, refY, 45.0, 15.0);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(length, static_cast<int32_t>(out.size()));
}

TEST_F(ConvenienceTest, ZoneThatSelectsNothingGivesZeros) {
  // 9000 and 5000 select no routine, so nothing is converted. lldrv still prints its trace and
  // stores the zeros its own grid values started from, not the caller's -1.
  for (int32_t zone : {9000, 5000}) {
    double x = -1, y = -1;
    ::testing::internal::CaptureStdout();
    lldrv(45.5, -93.25, &x, &y, zone);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "X=0.000000 Y=0.000000 LAT=45.500000 LON=-93.250000\n")
        << zone;
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
  }
}

TEST_F(ConvenienceTest, FixedSettings) {
  ::testing::internal::CaptureStdout();
  lldrv(45.0, 15.0, nullptr, nullptr, 1661);  // NULL: converts, skips the stores
  const std::string trace = ::testing::internal::GetCapturedStdout();
  // Zone 1661 takes the fixed meridian 100, so lon 15 lies 85 degrees west of it and x is large
  // and negative.
  EXPECT_EQ(trace.find("X=-17657993.285184 "), 0u) << "converted with meridian 100: " << trace;
  const ConversionState& s = gConversionState;
  EXPECT_EQ(s.direction, kGeographicToGrid);
  EXPECT_EQ(s.inputUnits, 1);
  EXPECT_EQ(s.outputUnits, 0);
  EXPECT_EQ(s.hemisphere, 1);
  EXPECT_EQ(s.userCentralMeridian, 100.0f);
  EXPECT_EQ(s.mercatorTrueScaleLat, 0.0f);
  EXPECT_EQ(s.mercatorCentralMeridian, 0.0f);
  EXPECT_EQ(gParamCache.activeParams.p[5], 100.0 * kDegToRad) << "suffix 61 read by this call";
}

TEST_F(ConvenienceTest, Suffix61KeepsTheMeridianItWasLoadedWith) {
  double lat = 45.0, lon = 10.0, x = 0, y = 0;
  LLDRV_NEW(&lat, &lon, &x, &y, 1661, kLoadOnly, 1, 1, 1, 10.0f, 0.0f, 0.0f);
  ::testing::internal::CaptureStdout();
  // The record cached for 1661 is used as it was loaded, so lldrv's fixed 100 does not reach it.
  // Lon 10 is on the meridian, and x is the false easting in feet.
  const double feetX = lldrv_dbl(45.0, 10.0, 1661, 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(feetX, 500000.0 * 3.28083333) << "central meridian 10, not 100";
}

TEST_F(ConvenienceTest, DoubleResultIsXOnlyForOne) {
  double refX, refY;
  Reference(47.0, 16.0, 1633, &refX, &refY);
  const struct {
    int32_t which;
    double expected;
  } cases[] = {{1, refX}, {0, refY}, {2, refY}, {-1, refY}};
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lldrv_dbl(47.0, 16.0, 1633, c.which), c.expected) << c.which;
    // Each call prints exactly one trace line, so the capture starts with X=.
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("X="), 0u) << "one trace line";
  }
}

TEST_F(ConvenienceTest, TextInputAndOutput) {
  double refX, refY;
  Reference(45.5, 15.0, 1633, &refX, &refY);
  char expected[200];
  std::snprintf(expected, sizeof expected, "%f;%f", refX, refY);
  const struct {
    const char* lat;
    const char* lon;
    double latValue;
  } cases[] = {
      {" 45.5abc", "15", 45.5},
      {"\t+45.5", "15.0e0xyz", 45.5},
      {"4.55E1", "15.", 45.5},
      {"abc", "15", 0.0},  // no number reads as 0.0
      {"", "15", 0.0},
      {nullptr, "15", 0.0},  // NULL reads as 0.0
      {".5e", "15", 0.5},    // an exponent without digits is not part of the number
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    // The leading number is read as strtod reads it: leading blanks and a sign are taken, and
    // reading stops at the first character that cannot continue the number. No number, or NULL,
    // reads as 0.0, and ".5e" reads as 0.5.
    const std::string text = lldrv_str(c.lat, c.lon, 1633);
    const std::string trace = ::testing::internal::GetCapturedStdout();
    double x, y;
    Reference(c.latValue, 15.0, 1633, &x, &y);
    char want[200];
    std::snprintf(want, sizeof want, "%f;%f", x, y);
    EXPECT_EQ(text, want) << (c.lat ? c.lat : "NULL");
    char wantTrace[200];
    // The trace shows the latitude as it was read, not the text that was given.
    std::snprintf(wantTrace, sizeof wantTrace, "X=%f Y=%f LAT=%f LON=%f\n", x, y, c.latValue, 15.0);
    EXPECT_EQ(trace, wantTrace);
  }
  ::testing::internal::CaptureStdout();
  EXPECT_STREQ(lldrv_str("45.5", "15", 1633), expected);
  ::testing::internal::GetCapturedStdout();
}

// Regression: long decimal text was read wrongly ("0." with 400 zeros and
// a 1 as an infinity, giving "-nan;-nan"): the leading number of any
// length reads as strtod reads it.
TEST_F(ConvenienceTest, LongDecimalTextReadsAsStrtod) {
  const std::string zeros400(400, '0');
  const std::string texts[] = {
      "0." + zeros400 + "1",
      "4" + zeros400 + "e-400",
      "45." + std::string(2000, '0') + "5 degrees",
      "-0." + zeros400 + "455e402x",
      "4" + zeros400 + "e-399junk",
  };
  for (const std::string& text : texts) {
    // The expected latitude is strtod of the same text. "4" with 400 zeros and "e-400" is 4e400
    // times 1e-400, exactly 4. "-0." with 400 zeros then "455e402" is -4.55e-401 times 1e402,
    // which is -45.5.
    const double lat = std::strtod(text.c_str(), nullptr);
    double x, y;
    Reference(lat, 15.0, 1633, &x, &y);
    char want[200];
    std::snprintf(want, sizeof want, "%f;%f", x, y);
    ::testing::internal::CaptureStdout();
    const std::string result = lldrv_str(text.c_str(), "15", 1633);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, want) << text.substr(0, 40);
  }
}

// Regression: the text was formatted into a 200-character buffer, which
// grid values near 1e91 feet and above overran.
TEST_F(ConvenienceTest, TextOfHugeValuesIsNeverCut) {
  double x, y;
  Reference(10.0, 10.0, 8000, &x, &y);
  // A semi-major axis of 1e300 pushes x past 1e299, so %f prints more than 300 integer digits for
  // it.
  ASSERT_GT(x, 1e299);
  std::string expected(700, '\0');
  // snprintf returns the length of the formatted text, which trims the 700-character buffer to
  // exactly that text.
  expected.resize(std::snprintf(expected.data(), expected.size(), "%f;%f", x, y));
  ::testing::internal::CaptureStdout();
  const std::string text = lldrv_str("10", "10", 8000);
  ::testing::internal::GetCapturedStdout();
  EXPECT_GT(text.size(), 600u);
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace zonvert

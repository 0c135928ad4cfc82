// zv_zone_wkt and the writers behind it: exact WKT2:2019 texts of
// representative zones of the catalogue and of definitions in the tokens of
// the EPSG rows (south-orientated axes, other units, a prime meridian, the
// oblique Mercator variants, Albers, Michigan), one PROJJSON text, and the
// buffer contract.  That PROJ reads every zone back as itself is checked by
// python/tests/test_wkt.py.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "projections/crs_text.h"
#include "zv.h"

namespace {

// Data directory beside the test binary. Each fixture opens its context from it once per suite,
// and the three-coordinate test skips when the registry of heights is not found there.
const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";

// The parts every text shares.
const std::string kDeg = "ANGLEUNIT[\"degree\",0.0174532925199433]";
// The metre as the WKT2 writer spells it. It appears in ellipsoids, in the linear parameters and
// in every axis of a metre grid, so any change to its spelling or factor fails every case that
// embeds it.
const std::string kMetre = "LENGTHUNIT[\"metre\",1]";
// Builds the expected PARAMETER element. The value is pasted in as given, so the tests fix the
// writer's number formatting digit for digit. For example, Param("False easting", "500000",
// kMetre, 8806) gives PARAMETER["False easting",500000,LENGTHUNIT["metre",1],ID["EPSG",8806]].
std::string Param(const std::string& name, const std::string& value, const std::string& unit,
                  int code) {
  return "PARAMETER[\"" + name + "\"," + value + "," + unit + ",ID[\"EPSG\"," +
         std::to_string(code) + "]]";
}
// Each argument carries an axis name, its closing quote and its direction in one string, such as
// "Easting (E)\",east", so only the opening quote is added here. The first argument gets ORDER[1],
// so a northing-first or westing-first grid is expected by passing the axes in that order. Both
// axes get the same unit element.
std::string Axes(const std::string& first, const std::string& second, const std::string& unit) {
  return "CS[Cartesian,2],AXIS[\"" + first + ",ORDER[1]," + unit + "],AXIS[\"" + second +
         ",ORDER[2]," + unit + "]";
}

// Holds one context for the whole suite in a static member: opened before the first test and
// closed after the last. CrsTextTest derives from this fixture, so it shares the context and the
// Text helper.
class WktTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char error[256];
    // On failure the reason is written into error, and the assertion below prints it.
    context_ = zv_context_open(kDataDir.c_str(), error, sizeof error);
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    // Runs once after the last test of the suite. The pointer is reset so the static no longer
    // refers to the closed context.
    zv_context_close(context_);
    context_ = nullptr;
  }
  // The text of `name` opened with `options`, "" when it does not open.
  static std::string Text(const char* name, const zv_zone_options& options, int format) {
    char error[256];
    zv_zone* zone = zv_zone_open(context_, name, &options, error, sizeof error);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void. The null check below ends the helper instead. Its empty result then fails
    // the caller's comparison with the expected text.
    EXPECT_NE(zone, nullptr) << name << ": " << error;
    if (zone == nullptr) return "";
    // Measuring call: with no buffer and size 0, zv_zone_wkt returns the whole length without the
    // terminator. The string is sized to exactly that many characters.
    std::string text(zv_zone_wkt(zone, format, nullptr, 0), '\0');
    // The size given is one more than the string's length, so the terminator lands on the string's
    // own terminating position and no character of the text is cut.
    zv_zone_wkt(zone, format, text.data(), text.size() + 1);
    zv_zone_close(zone);
    return text;
  }
  // Shared by every test of WktTest and CrsTextTest. It is valid only between SetUpTestSuite and
  // TearDownTestSuite.
  static zv_context* context_;
};
zv_context* WktTest::context_ = nullptr;

// Whole texts are compared, not parts. A change in a name, a number's formatting, the order of
// parameters or an ID therefore fails here.
TEST_F(WktTest, CatalogueZones) {
  // NAD83's base geographic system as both spcs83:0405 cases expect it, with EPSG IDs on the
  // ellipsoid, the datum and the system itself.
  const std::string nad83 =
      "BASEGEOGCRS[\"NAD83\",DATUM[\"North American Datum 1983\",ELLIPSOID[\"GRS 1980\",6378137,"
      "298.257222101," + kMetre + ",ID[\"EPSG\",7019]],ID[\"EPSG\",6269]],PRIMEM[\"Greenwich\",0," +
      kDeg +
      "],ID[\"EPSG\",4269]]";
  // Method and angular parameters of spcs83:0405, shared by the metre and the foot case because
  // the grid unit changes only the false origin, the axes, the name and the code. The standard
  // parallels are 35°28' and 34°02' as decimals: 35 + 28/60 = 35.46666666666667.
  const std::string lcc0405 =
      "METHOD[\"Lambert Conic Conformal (2SP)\",ID[\"EPSG\",9802]]," +
      Param("Latitude of false origin", "33.5", kDeg, 8821) + "," +
      Param("Longitude of false origin", "-118", kDeg, 8822) + "," +
      Param("Latitude of 1st standard parallel", "35.46666666666667", kDeg, 8823) + "," +
      Param("Latitude of 2nd standard parallel", "34.03333333333333", kDeg, 8824) + ",";
  // The US survey foot, 1200/3937 metre. Dividing the metre false origin by it gives the foot
  // case's values: 2000000 / 0.3048006096012192 = 6561666.666666667 and 500000 /
  // 0.3048006096012192 = 1640416.6666666667.
  const std::string usFoot = "LENGTHUNIT[\"US survey foot\",0.3048006096012192]";
  struct Case {
    const char* name;
    // Grid unit and hemisphere both go into the options. The same key therefore appears with
    // different expected names, parameters and codes.
    int gridUnit;
    int hemisphere;
    // The complete expected text, assembled from the shared pieces above.
    std::string wkt;
  };
  const Case cases[] = {
      // Lambert 2SP in its defining unit, with its EPSG code.
      {"spcs83:0405", ZV_METRE, ZV_HEMISPHERE_AUTO,
       "PROJCRS[\"NAD83 California V\"," + nad83 + ",CONVERSION[\"NAD83 California V\"," +
           lcc0405 + Param("Easting at false origin", "2000000", kMetre, 8826) + "," +
           Param("Northing at false origin", "500000", kMetre, 8827) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + ",ID[\"EPSG\",26945]]"},
      // The same zone in US survey feet: the false origin in feet, the
      // code of the feet variant, the unit in the name.
      {"spcs83:0405", ZV_US_FOOT, ZV_HEMISPHERE_AUTO,
       "PROJCRS[\"NAD83 California V (ftUS)\"," + nad83 +
           ",CONVERSION[\"NAD83 California V (ftUS)\"," + lcc0405 +
           Param("Easting at false origin", "6561666.666666667", usFoot, 8826) + "," +
           Param("Northing at false origin", "1640416.6666666667", usFoot, 8827) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", usFoot) + ",ID[\"EPSG\",2229]]"},
      // UTM south: the false northing and the southern code.  WGS 84's
      // datum is EPSG's ensemble of its realizations.
      {"utm:wgs84:33", ZV_METRE, ZV_SOUTH,
       "PROJCRS[\"UTM zone 33, WGS 84 (southern hemisphere)\",BASEGEOGCRS[\"WGS 84\","
       "ENSEMBLE[\"World Geodetic System 1984 ensemble\","
       "MEMBER[\"World Geodetic System 1984 (Transit)\"],"
       "MEMBER[\"World Geodetic System 1984 (G730)\"],"
       "MEMBER[\"World Geodetic System 1984 (G873)\"],"
       "MEMBER[\"World Geodetic System 1984 (G1150)\"],"
       "MEMBER[\"World Geodetic System 1984 (G1674)\"],"
       "MEMBER[\"World Geodetic System 1984 (G1762)\"],"
       "MEMBER[\"World Geodetic System 1984 (G2139)\"],"
       "ELLIPSOID[\"WGS 84\",6378137,298.257223563," +
           kMetre + ",ID[\"EPSG\",7030]],ENSEMBLEACCURACY[2],ID[\"EPSG\",6326]],PRIMEM[\"Greenwich\",0," +
           kDeg +
           "],ID[\"EPSG\",4326]],CONVERSION[\"UTM zone 33S\",METHOD[\"Transverse Mercator\","
           "ID[\"EPSG\",9807]]," +
           Param("Latitude of natural origin", "0", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "15", kDeg, 8802) + "," +
           Param("Scale factor at natural origin", "0.9996", "SCALEUNIT[\"unity\",1]", 8805) +
           "," + Param("False easting", "500000", kMetre, 8806) + "," +
           Param("False northing", "10000000", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + ",ID[\"EPSG\",32733]]"},
      // The Hungarian grid: Hotine variant B, azimuth and grid angle 90.
      {"eov", ZV_METRE, ZV_HEMISPHERE_AUTO,
       "PROJCRS[\"HD72 / EOV (Hungarian national grid)\",BASEGEOGCRS[\"HD72\",DATUM[\"Hungarian "
       "Datum 1972\",ELLIPSOID[\"GRS 1967\",6378160,298.247167427," +
           kMetre + ",ID[\"EPSG\",7036]],ID[\"EPSG\",6237]],PRIMEM[\"Greenwich\",0," + kDeg +
           "],ID[\"EPSG\",4237]],CONVERSION[\"HD72 / EOV (Hungarian national grid)\","
           "METHOD[\"Hotine Oblique Mercator (variant B)\",ID[\"EPSG\",9815]]," +
           Param("Latitude of projection centre", "47.14439372222222", kDeg, 8811) + "," +
           Param("Longitude of projection centre", "19.04857177777778", kDeg, 8812) + "," +
           Param("Azimuth of initial line", "90", kDeg, 8813) + "," +
           Param("Angle from Rectified to Skew Grid", "90", kDeg, 8814) + "," +
           Param("Scale factor on initial line", "0.99993", "SCALEUNIT[\"unity\",1]", 8815) +
           "," + Param("Easting at projection centre", "650000", kMetre, 8816) + "," +
           Param("Northing at projection centre", "200000", kMetre, 8817) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + ",ID[\"EPSG\",23700]]"},
  };
  // Each case is checked twice with one options struct, first with the default method and then
  // with the exact one.
  for (const Case& c : cases) {
    zv_zone_options options;
    zv_zone_options_init(&options);
    // Unit and hemisphere are set before the first call and kept for the exact call, so the two
    // calls differ only in the method.
    options.grid_unit = c.gridUnit;
    options.hemisphere = c.hemisphere;
    // Text returns "" when the zone does not open. That fails this comparison, with the full
    // expected text and the unit in the message.
    EXPECT_EQ(Text(c.name, options, ZV_WKT2_2019), c.wkt) << c.name << " unit " << c.gridUnit;
    options.method = ZV_METHOD_EXACT;  // the same definition whatever the method
    EXPECT_EQ(Text(c.name, options, ZV_WKT2_2019), c.wkt) << c.name << " exact";
  }
}

// Zones that take values from the call are written with them, and without
// the EPSG code of the row (which is not that zone).
TEST_F(WktTest, ValuesFromTheCall) {
  zv_zone_options options;
  zv_zone_options_init(&options);
  // merc:wgs84 takes its latitude of true scale and its meridian from the call and is refused
  // without them, so both are set before opening.
  options.merc_lat_ts = 30.5;
  options.merc_central_meridian = -60;
  const std::string merc = Text("merc:wgs84", options, ZV_WKT2_2019);
  // The call's values are written as Mercator variant B parameters right after the method: 30.5 as
  // the first standard parallel and -60 as the longitude of natural origin, in the form given.
  EXPECT_NE(merc.find("METHOD[\"Mercator (variant B)\",ID[\"EPSG\",9805]]," +
                      Param("Latitude of 1st standard parallel", "30.5", kDeg, 8823) + "," +
                      Param("Longitude of natural origin", "-60", kDeg, 8802)),
            std::string::npos)
      << merc;
  // The row's code EPSG:3395 has latitude of true scale and meridian 0. Written with other values,
  // the zone must not claim that code.
  EXPECT_EQ(merc.find("ID[\"EPSG\",3395]"), std::string::npos) << merc;
  // The central meridian is added to the same options, which still carry the Mercator values. The
  // text of utm:grs80:61 must show 10.25 as its longitude of natural origin.
  options.central_meridian = 10.25;
  const std::string tm = Text("utm:grs80:61", options, ZV_WKT2_2019);
  EXPECT_NE(tm.find(Param("Longitude of natural origin", "10.25", kDeg, 8802)), std::string::npos)
      << tm;
}

// Default options. The expected text gives metres and EPSG:26945, the metre code, so the zone's
// default unit is fixed here too. The whole document is compared, the schema reference and key
// order included.
TEST_F(WktTest, ProjJson) {
  zv_zone_options options;
  zv_zone_options_init(&options);
  EXPECT_EQ(
      Text("spcs83:0405", options, ZV_PROJJSON),
      "{\"$schema\":\"https://proj.org/schemas/v0.7/projjson.schema.json\",\"type\":\"ProjectedCRS\","
      "\"name\":\"NAD83 California V\",\"base_crs\":{\"name\":\"NAD83\",\"datum\":{\"type\":"
      "\"GeodeticReferenceFrame\",\"name\":\"North American Datum 1983\",\"ellipsoid\":{\"name\":"
      "\"GRS 1980\",\"semi_major_axis\":6378137,\"inverse_flattening\":298.257222101,"
      "\"id\":{\"authority\":\"EPSG\",\"code\":7019}},"
      "\"prime_meridian\":{\"name\":\"Greenwich\",\"longitude\":0},\"id\":{\"authority\":\"EPSG\","
      "\"code\":6269}},\"coordinate_system\":{\"subtype\":\"ellipsoidal\",\"axis\":[{\"name\":"
      "\"Geodetic latitude\",\"abbreviation\":\"Lat\",\"direction\":\"north\",\"unit\":\"degree\"},"
      "{\"name\":\"Geodetic longitude\",\"abbreviation\":\"Lon\",\"direction\":\"east\",\"unit\":"
      "\"degree\"}]},\"id\":{\"authority\":\"EPSG\",\"code\":4269}},\"conversion\":{\"name\":"
      "\"NAD83 California V\",\"method\":{\"name\":\"Lambert Conic Conformal (2SP)\",\"id\":{"
      "\"authority\":\"EPSG\",\"code\":9802}},\"parameters\":[{\"name\":\"Latitude of false "
      "origin\",\"value\":33.5,\"unit\":\"degree\",\"id\":{\"authority\":\"EPSG\",\"code\":8821}},"
      "{\"name\":\"Longitude of false origin\",\"value\":-118,\"unit\":\"degree\",\"id\":{"
      "\"authority\":\"EPSG\",\"code\":8822}},{\"name\":\"Latitude of 1st standard parallel\","
      "\"value\":35.46666666666667,\"unit\":\"degree\",\"id\":{\"authority\":\"EPSG\",\"code\":"
      "8823}},{\"name\":\"Latitude of 2nd standard parallel\",\"value\":34.03333333333333,"
      "\"unit\":\"degree\",\"id\":{\"authority\":\"EPSG\",\"code\":8824}},{\"name\":\"Easting at "
      "false origin\",\"value\":2000000,\"unit\":\"metre\",\"id\":{\"authority\":\"EPSG\",\"code\":"
      "8826}},{\"name\":\"Northing at false origin\",\"value\":500000,\"unit\":\"metre\",\"id\":{"
      "\"authority\":\"EPSG\",\"code\":8827}}]},\"coordinate_system\":{\"subtype\":\"Cartesian\","
      "\"axis\":[{\"name\":\"Easting\",\"abbreviation\":\"E\",\"direction\":\"east\",\"unit\":"
      "\"metre\"},{\"name\":\"Northing\",\"abbreviation\":\"N\",\"direction\":\"north\",\"unit\":"
      "\"metre\"}]},\"id\":{\"authority\":\"EPSG\",\"code\":26945}}");
}

// snprintf's contract: the whole length returned, the text cut to fit and
// terminated; 0 and "" for a zone without a row and for an unknown format.
TEST_F(WktTest, Buffer) {
  char error[256];
  zv_zone* zone = zv_zone_open(context_, "spcs83:0405", nullptr, error, sizeof error);
  ASSERT_NE(zone, nullptr) << error;
  // Null buffer and size 0 only measure. The result is the length without the terminator.
  const size_t length = zv_zone_wkt(zone, ZV_WKT2_2019, nullptr, 0);
  // A lower bound any real PROJCRS text passes, so the checks below do not run on an empty or
  // trivial result.
  ASSERT_GT(length, 100u);
  std::string whole(length, '\0');
  // With room for the length plus the terminator, the return equals the measured length, so
  // measuring and writing agree.
  EXPECT_EQ(zv_zone_wkt(zone, ZV_WKT2_2019, whole.data(), length + 1), length);
  // Eight x's and a terminator. A write that leaves bytes untouched or unterminated shows up in
  // the string checks below.
  char small[9] = "xxxxxxxx";
  // Size 8 leaves room for 7 characters and the terminator. "PROJCRS" is exactly the first 7, and
  // the return is still the whole length, as snprintf does, so a caller can learn the size it
  // needs.
  EXPECT_EQ(zv_zone_wkt(zone, ZV_WKT2_2019, small, 8), length);
  EXPECT_STREQ(small, "PROJCRS");
  // 7 is none of the formats, so the result is 0 and the buffer is emptied. The next line can tell
  // because small held "PROJCRS" before this call.
  EXPECT_EQ(zv_zone_wkt(zone, 7, small, sizeof small), 0u);
  EXPECT_STREQ(small, "");
  zv_zone_close(zone);

  // A zone code that opens without a catalogue row, so there is no definition to write.
  zone = zv_zone_open(context_, "5029", nullptr, error, sizeof error);  // a code without a row
  ASSERT_NE(zone, nullptr) << error;
  // Opening succeeded, yet the text is refused with 0.
  EXPECT_EQ(zv_zone_wkt(zone, ZV_WKT2_2019, small, sizeof small), 0u);
  zv_zone_close(zone);
  // A null zone is accepted and gives 0.
  EXPECT_EQ(zv_zone_wkt(nullptr, ZV_WKT2_2019, small, sizeof small), 0u);
}

// Definitions in the tokens of the EPSG rows, written with CrsNames of
// their own: the method, the parameters in the unit, the axes.
TEST(CrsText, TokensOfEpsgRows) {
  using zonvert::CrsDescription;
  // Clarke's foot in metres. The second case below converts the definition's metre false easting
  // with it: 121645.4 / 0.3047972654 = 399102.662028017.
  const std::string clarkeFoot = "LENGTHUNIT[\"Clarke's foot\",0.3047972654]";
  const std::string unity = "SCALEUNIT[\"unity\",1]";
  struct Case {
    const char* definition;
    // Passed in through CrsNames, this sets the unit the linear parameters and axes are written
    // in. It is 1.0 for metres and 0.3047972654 only for the Clarke's foot case.
    double metresPerUnit;
    std::string conversion;  // CONVERSION[...] up to the end
  };
  const Case cases[] = {
      // Transverse Mercator (South Orientated): westing, southing.
      {"+proj=tmerc +axis=wsu +lat_0=0 +lon_0=15 +k_0=1 +x_0=0 +y_0=0 +a=6378137 "
       "+rf=298.257223563",
       1.0,
       "METHOD[\"Transverse Mercator (South Orientated)\",ID[\"EPSG\",9808]]," +
           Param("Latitude of natural origin", "0", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "15", kDeg, 8802) + "," +
           Param("Scale factor at natural origin", "1", unity, 8805) + "," +
           Param("False easting", "0", kMetre, 8806) + "," +
           Param("False northing", "0", kMetre, 8807) + "]," +
           Axes("Westing (W)\",west", "Southing (S)\",south", kMetre) + "]"},
      // Clarke's foot: the false easting in feet.
      {"+proj=tmerc +lat_0=0 +lon_0=-62 +k_0=0.9995 +x_0=121645.4 +y_0=0 +to_meter=0.3047972654 "
       "+a=6378249.145 +rf=293.465",
       0.3047972654,
       "METHOD[\"Transverse Mercator\",ID[\"EPSG\",9807]]," +
           Param("Latitude of natural origin", "0", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "-62", kDeg, 8802) + "," +
           Param("Scale factor at natural origin", "0.9995", unity, 8805) + "," +
           Param("False easting", "399102.662028017", clarkeFoot, 8806) + "," +
           Param("False northing", "0", clarkeFoot, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", clarkeFoot) + "]"},
      // Hotine variant A: false easting and northing at the natural origin.
      {"+proj=omerc +no_uoff +lat_0=4 +lonc=102.25 +alpha=323.0257905 +gamma=323.1301023611111 "
       "+k_0=0.99984 +x_0=804670.24 +y_0=0 +a=6377304.063 +rf=300.8017",
       1.0,
       "METHOD[\"Hotine Oblique Mercator (variant A)\",ID[\"EPSG\",9812]]," +
           Param("Latitude of projection centre", "4", kDeg, 8811) + "," +
           Param("Longitude of projection centre", "102.25", kDeg, 8812) + "," +
           Param("Azimuth of initial line", "323.0257905", kDeg, 8813) + "," +
           Param("Angle from Rectified to Skew Grid", "323.1301023611111", kDeg, 8814) + "," +
           Param("Scale factor on initial line", "0.99984", unity, 8815) + "," +
           Param("False easting", "804670.24", kMetre, 8806) + "," +
           Param("False northing", "0", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // Albers.
      {"+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 +a=6378137 "
       "+rf=298.257222101",
       1.0,
       "METHOD[\"Albers Equal Area\",ID[\"EPSG\",9822]]," +
           Param("Latitude of false origin", "23", kDeg, 8821) + "," +
           Param("Longitude of false origin", "-96", kDeg, 8822) + "," +
           Param("Latitude of 1st standard parallel", "29.5", kDeg, 8823) + "," +
           Param("Latitude of 2nd standard parallel", "45.5", kDeg, 8824) + "," +
           Param("Easting at false origin", "0", kMetre, 8826) + "," +
           Param("Northing at false origin", "0", kMetre, 8827) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // Oblique Stereographic.
      {"+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k_0=0.9999079 "
       "+x_0=155000 +y_0=463000 +a=6377397.155 +rf=299.1528128",
       1.0,
       "METHOD[\"Oblique Stereographic\",ID[\"EPSG\",9809]]," +
           Param("Latitude of natural origin", "52.15616055555555", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "5.38763888888889", kDeg, 8802) + "," +
           Param("Scale factor at natural origin", "0.9999079", unity, 8805) + "," +
           Param("False easting", "155000", kMetre, 8806) + "," +
           Param("False northing", "463000", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // Polar Stereographic, variants A, B and C.
      {"+proj=stere +lat_0=90 +lon_0=0 +k_0=0.994 +x_0=2000000 +y_0=2000000 +a=6378137 "
       "+rf=298.257223563",
       1.0,
       "METHOD[\"Polar Stereographic (variant A)\",ID[\"EPSG\",9810]]," +
           Param("Latitude of natural origin", "90", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "0", kDeg, 8802) + "," +
           Param("Scale factor at natural origin", "0.994", unity, 8805) + "," +
           Param("False easting", "2000000", kMetre, 8806) + "," +
           Param("False northing", "2000000", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      {"+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563",
       1.0,
       "METHOD[\"Polar Stereographic (variant B)\",ID[\"EPSG\",9829]]," +
           Param("Latitude of standard parallel", "-71", kDeg, 8832) + "," +
           Param("Longitude of origin", "0", kDeg, 8833) + "," +
           Param("False easting", "0", kMetre, 8806) + "," +
           Param("False northing", "0", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      {"+proj=stere +lat_ts=-67 +lon_0=140 +x_0=300000 +y_0=200000 +variant_c +a=6378388 +rf=297",
       1.0,
       "METHOD[\"Polar Stereographic (variant C)\",ID[\"EPSG\",9830]]," +
           Param("Latitude of standard parallel", "-67", kDeg, 8832) + "," +
           Param("Longitude of origin", "140", kDeg, 8833) + "," +
           Param("Easting at false origin", "300000", kMetre, 8826) + "," +
           Param("Northing at false origin", "200000", kMetre, 8827) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // Lambert Azimuthal Equal Area (EPSG:3035's conversion).
      {"+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +a=6378137 +rf=298.257222101",
       1.0,
       "METHOD[\"Lambert Azimuthal Equal Area\",ID[\"EPSG\",9820]]," +
           Param("Latitude of natural origin", "52", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "10", kDeg, 8802) + "," +
           Param("False easting", "4321000", kMetre, 8806) + "," +
           Param("False northing", "3210000", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // American Polyconic (EPSG:5880's conversion).
      {"+proj=poly +lat_0=0 +lon_0=-54 +x_0=5000000 +y_0=10000000 +a=6378137 +rf=298.257222101",
       1.0,
       "METHOD[\"American Polyconic\",ID[\"EPSG\",9818]]," +
           Param("Latitude of natural origin", "0", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "-54", kDeg, 8802) + "," +
           Param("False easting", "5000000", kMetre, 8806) + "," +
           Param("False northing", "10000000", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // Guam Projection (EPSG:3993's conversion).
      {"+proj=aeqd +guam +lat_0=13.5 +lon_0=144.75 +x_0=50000 +y_0=50000 +a=6378206.4 "
       "+b=6356583.8",
       1.0,
       "METHOD[\"Guam Projection\",ID[\"EPSG\",9831]]," +
           Param("Latitude of natural origin", "13.5", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "144.75", kDeg, 8802) + "," +
           Param("False easting", "50000", kMetre, 8806) + "," +
           Param("False northing", "50000", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // Transverse Mercator Zoned Grid System (EPSG:32700's conversion):
      // +lon_0 is the initial longitude, +zone_width the zone width.
      {"+proj=tmzoned +lat_0=0 +lon_0=-180 +zone_width=6 +k_0=0.9996 +x_0=500000 +y_0=10000000 "
       "+a=6378137 +rf=298.257223563",
       1.0,
       "METHOD[\"Transverse Mercator Zoned Grid System\",ID[\"EPSG\",9824]]," +
           Param("Latitude of natural origin", "0", kDeg, 8801) + "," +
           Param("Initial longitude", "-180", kDeg, 8830) + "," +
           Param("Zone width", "6", kDeg, 8831) + "," +
           Param("Scale factor at natural origin", "0.9996", unity, 8805) + "," +
           Param("False easting", "500000", kMetre, 8806) + "," +
           Param("False northing", "10000000", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // New Zealand Map Grid (EPSG:27200's conversion).
      {"+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +a=6378388 +rf=297",
       1.0,
       "METHOD[\"New Zealand Map Grid\",ID[\"EPSG\",9811]]," +
           Param("Latitude of natural origin", "-41", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "173", kDeg, 8802) + "," +
           Param("False easting", "2510000", kMetre, 8806) + "," +
           Param("False northing", "6023150", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // Laborde Oblique Mercator (EPSG:8441's conversion).
      {"+proj=labrd +lat_0=-18.9 +lon_0=46.4372291666667 +azi=18.9 +k=0.9995 +x_0=400000 "
       "+y_0=800000 +a=6378388 +rf=297",
       1.0,
       "METHOD[\"Laborde Oblique Mercator\",ID[\"EPSG\",9813]]," +
           Param("Latitude of projection centre", "-18.9", kDeg, 8811) + "," +
           Param("Longitude of projection centre", "46.4372291666667", kDeg, 8812) + "," +
           Param("Azimuth of initial line", "18.9", kDeg, 8813) + "," +
           Param("Scale factor on initial line", "0.9995", unity, 8815) + "," +
           Param("False easting", "400000", kMetre, 8806) + "," +
           Param("False northing", "800000", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // Hyperbolic Cassini-Soldner (EPSG:3139's conversion, in metres); the
      // plain Cassini-Soldner without +hyperbolic.
      {"+proj=cass +hyperbolic +lat_0=-16.25 +lon_0=179.3333333333333 +x_0=251727.9155424 "
       "+y_0=334519.953768 +a=6378306.3696 +b=6356571.996",
       1.0,
       "METHOD[\"Hyperbolic Cassini-Soldner\",ID[\"EPSG\",9833]]," +
           Param("Latitude of natural origin", "-16.25", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "179.3333333333333", kDeg, 8802) + "," +
           Param("False easting", "251727.9155424", kMetre, 8806) + "," +
           Param("False northing", "334519.953768", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      {"+proj=cass +lat_0=-16.25 +lon_0=179.3333333333333 +a=6378306.3696 +b=6356571.996",
       1.0,
       "METHOD[\"Cassini-Soldner\",ID[\"EPSG\",9806]]," +
           Param("Latitude of natural origin", "-16.25", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "179.3333333333333", kDeg, 8802) + "," +
           Param("False easting", "0", kMetre, 8806) + "," +
           Param("False northing", "0", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // Michigan: the ellipsoid scaling as a parameter.
      {"+proj=lcc +lat_0=43.5 +lon_0=-84.5 +lat_1=44.5 +lat_2=45.5 +x_0=0 +y_0=0 "
       "+k_ellps=1.0000382 +a=6378206.4 +b=6356583.8",
       1.0,
       "METHOD[\"Lambert Conic Conformal (2SP Michigan)\",ID[\"EPSG\",1051]]," +
           Param("Latitude of false origin", "43.5", kDeg, 8821) + "," +
           Param("Longitude of false origin", "-84.5", kDeg, 8822) + "," +
           Param("Latitude of 1st standard parallel", "44.5", kDeg, 8823) + "," +
           Param("Latitude of 2nd standard parallel", "45.5", kDeg, 8824) + "," +
           Param("Easting at false origin", "0", kMetre, 8826) + "," +
           Param("Northing at false origin", "0", kMetre, 8827) + "," +
           Param("Ellipsoid scaling factor", "1.0000382", unity, 1038) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // Lambert 1SP; northing first.
      {"+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 "
       "+axis=neu +a=6378249.2 +rf=293.4660212936269",
       1.0,
       "METHOD[\"Lambert Conic Conformal (1SP)\",ID[\"EPSG\",9801]]," +
           Param("Latitude of natural origin", "46.8", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "0", kDeg, 8802) + "," +
           Param("Scale factor at natural origin", "0.99987742", unity, 8805) + "," +
           Param("False easting", "600000", kMetre, 8806) + "," +
           Param("False northing", "2200000", kMetre, 8807) + "]," +
           Axes("Northing (N)\",north", "Easting (E)\",east", kMetre) + "]"},
      // Pseudo Mercator (EPSG:3857's definition).
      {"+proj=webmerc +lon_0=0 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563 +units=m",
       1.0,
       "METHOD[\"Popular Visualisation Pseudo Mercator\",ID[\"EPSG\",1024]]," +
           Param("Latitude of natural origin", "0", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "0", kDeg, 8802) + "," +
           Param("False easting", "0", kMetre, 8806) + "," +
           Param("False northing", "0", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
      // Colombia Urban (EPSG:6247's definition): the plane's height.
      {"+proj=col_urban +lat_0=4.680486111111111 +lon_0=-74.14659166666667 +x_0=92334.879 "
       "+y_0=109320.965 +h_0=2550 +a=6378137 +rf=298.257222101 +units=m +axis=neu",
       1.0,
       "METHOD[\"Colombia Urban\",ID[\"EPSG\",1052]]," +
           Param("Latitude of natural origin", "4.680486111111111", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "-74.14659166666667", kDeg, 8802) + "," +
           Param("False easting", "92334.879", kMetre, 8806) + "," +
           Param("False northing", "109320.965", kMetre, 8807) + "," +
           Param("Projection plane origin height", "2550", kMetre, 1039) + "]," +
           Axes("Northing (N)\",north", "Easting (E)\",east", kMetre) + "]"},
      // Transverse Mercator 3D (EPSG:9895's definition): EPSG's method kept.
      {"+proj=tmerc +lat_0=49.833333333333336 +lon_0=6.166666666666667 +k_0=1 +x_0=80000 "
       "+y_0=100000 +tm3d +a=6378388 +rf=297 +units=m",
       1.0,
       "METHOD[\"Transverse Mercator 3D\",ID[\"EPSG\",1111]]," +
           Param("Latitude of natural origin", "49.833333333333336", kDeg, 8801) + "," +
           Param("Longitude of natural origin", "6.166666666666667", kDeg, 8802) + "," +
           Param("Scale factor at natural origin", "1", unity, 8805) + "," +
           Param("False easting", "80000", kMetre, 8806) + "," +
           Param("False northing", "100000", kMetre, 8807) + "]," +
           Axes("Easting (E)\",east", "Northing (N)\",north", kMetre) + "]"},
  };
  for (const Case& c : cases) {
    // The system and its conversion are both named "z", so the conversion can be found by that
    // name. Only the text from the conversion on is compared, so the datum and ellipsoid names
    // never reach an expected string.
    zonvert::CrsNames names;
    names.name = "z";
    names.datum = "none";
    names.ellipsoid = "grs80";
    // Carries the case's unit into the description, so the false easting and northing are
    // converted and the axes written in it.
    names.metresPerUnit = c.metresPerUnit;
    CrsDescription crs;
    std::string why;
    // A definition that cannot be described stops this test, with the definition and the reason in
    // the message.
    ASSERT_TRUE(zonvert::DescribeCrs(c.definition, {}, names, &crs, &why)) << c.definition << why;
    const std::string wkt = zonvert::WriteWkt2(crs);
    // Finds where the conversion named "z" starts. npos means the text has no such element, and
    // the assertion stops the test.
    const size_t conversion = wkt.find(",CONVERSION[\"z\",");
    ASSERT_NE(conversion, std::string::npos) << wkt;
    // The prefix ",CONVERSION[\"z\"," is 16 characters, so the comparison starts at METHOD[ and
    // runs to the end of the text. Each expected conversion therefore ends with the axes and the
    // bracket closing PROJCRS, which also checks that no ID is written for these definitions.
    EXPECT_EQ(wkt.substr(conversion + 16), c.conversion) << c.definition;
  }
}

// A prime meridian other than Greenwich is named and given in degrees.
TEST(CrsText, PrimeMeridianAndUnknownDatum) {
  zonvert::CrsNames names;
  // Datum "none" and the ellipsoid key give the base system and its datum the name "Unknown based
  // on Clarke 1880 (IGN) ellipsoid" expected below.
  names.name = "z";
  names.datum = "none";
  names.ellipsoid = "clarke1880ign";
  zonvert::CrsDescription crs;
  std::string why;
  // The ellipsoid comes as +a and +b and is written as an inverse flattening: 6378249.2 /
  // (6378249.2 - 6356515) = 293.4660212936269. The +pm value is kept in degrees and named Paris.
  ASSERT_TRUE(zonvert::DescribeCrs(
      "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +pm=2.33722917 +a=6378249.2 "
      "+b=6356515", {}, names, &crs, &why)) << why;
  const std::string wkt = zonvert::WriteWkt2(crs);
  // Only the text before the conversion is compared. If ",CONVERSION" were missing, find would
  // give npos, substr would take the whole text, and the comparison would fail.
  EXPECT_EQ(wkt.substr(0, wkt.find(",CONVERSION")),
            "PROJCRS[\"z\",BASEGEOGCRS[\"Unknown based on Clarke 1880 (IGN) ellipsoid\",DATUM["
            "\"Unknown based on Clarke 1880 (IGN) ellipsoid\",ELLIPSOID[\"Clarke 1880 (IGN)\","
            "6378249.2,293.4660212936269,LENGTHUNIT[\"metre\",1],ID[\"EPSG\",7011]]],"
            "PRIMEM[\"Paris\",2.33722917,"
            "ANGLEUNIT[\"degree\",0.0174532925199433]]]");
}

// Definitions the writers cannot express are refused with a reason.
TEST(CrsText, Refusals) {
  // Each definition lacks something the writers need, as its note says. All must be refused.
  const char* const definitions[] = {
      "+proj=longlat +a=6378137 +rf=298.257223563",     // not a projection
      "+proj=tmerc +lon_0=3",                           // no ellipsoid
      "+proj=tmerc +axis=enn +a=6378137 +rf=298.25",    // not a grid's axes
      "+proj=utm +zone=61 +a=6378137 +rf=298.25",       // no such UTM zone
      "+proj=omerc +lat_0=4 +lonc=115 +a=6378137 +rf=298.25",  // no azimuth
  };
  for (const char* definition : definitions) {
    zonvert::CrsDescription crs;
    std::string why;
    // The names are empty. The call must return false and leave a reason in why.
    EXPECT_FALSE(zonvert::DescribeCrs(definition, {}, {}, &crs, &why)) << definition;
    // A refusal with an empty reason fails even when the result is false.
    EXPECT_FALSE(why.empty()) << definition;
  }
}

}  // namespace

// zv_crs_text: any side a transformer opens, in the three formats.  Each
// case names the parts of the text that carry what the case is about:
// EPSG's axis order (northing first for 3006, southing first for 8044),
// a system in grads from the Paris meridian, a datum ensemble, a zone in
// US survey feet, a south-orientated zone, the datum of a projection
// string, and the southern hemisphere.
class CrsTextTest : public WktTest {
 protected:
  // Same measure-then-write pattern as Text, but by name through the context, so systems that are
  // not zones (geographic, geocentric, compound) can be written too. For a name that fails, the
  // first call gives 0, the string stays empty, and the second call has room only for the
  // terminator.
  static std::string CrsText(const char* name, const zv_zone_options* options, int format) {
    std::string text(zv_crs_text(context_, name, options, format, nullptr, 0), '\0');
    zv_crs_text(context_, name, options, format, text.data(), text.size() + 1);
    return text;
  }
};

// Partial checks. Each case lists the pieces of text it is about, in the order they must appear. A
// projection string is compared whole.
TEST_F(CrsTextTest, SystemsAndFormats) {
  // The grad, π/200 radian, in which the Paris-based system gives its prime meridian and both
  // axes.
  const std::string grad = "ANGLEUNIT[\"grad\",0.015707963267949]";
  // The same US survey foot as in the catalogue test, for the EPSG:2264 parameters and axes.
  const std::string usFoot = "LENGTHUNIT[\"US survey foot\",0.3048006096012192]";
  struct Case {
    const char* name;
    int gridUnit;    // ZV_ZONE_UNIT: the zone's own (an EPSG foot code in feet)
    // Passed to the options. Only the southern UTM projection string sets ZV_SOUTH; the others
    // leave the hemisphere automatic.
    int hemisphere;
    // Picks the writer: WKT2:2019, PROJJSON or a projection string.
    int format;
    std::vector<std::string> parts;  // in this order; a projection string is whole
  };
  const Case cases[] = {
      {"epsg:3006", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_WKT2_2019,
       {"PROJCRS[\"SWEREF99 TM\",BASEGEOGCRS[\"SWEREF99\"",
        "CS[Cartesian,2],AXIS[\"Northing (N)\",north,ORDER[1]," + kMetre +
            "],AXIS[\"Easting (E)\",east,ORDER[2]," + kMetre + "],ID[\"EPSG\",3006]]"}},
      {"epsg:3006", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_PROJJSON,
       {"\"coordinate_system\":{\"subtype\":\"Cartesian\",\"axis\":[{\"name\":\"Northing\","
        "\"abbreviation\":\"N\",\"direction\":\"north\"",
        "{\"name\":\"Easting\",\"abbreviation\":\"E\",\"direction\":\"east\""}},
      {"epsg:8044", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_WKT2_2019,
       {"PRIMEM[\"Ferro\",-17.666666666666668,",
        "AXIS[\"Southing (S)\",south,ORDER[1]," + kMetre + "],AXIS[\"Westing (W)\",west,ORDER[2]"}},
      {"epsg:4807", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_WKT2_2019,
       {"GEOGCRS[\"NTF (Paris)\",DATUM[\"Nouvelle Triangulation Francaise (Paris)\","
        "ELLIPSOID[\"Clarke 1880 (IGN)\",6378249.2,293.4660212936269," + kMetre +
            ",ID[\"EPSG\",7011]],ID[\"EPSG\",6807]],PRIMEM[\"Paris\",2.5969213," + grad +
            "],CS[ellipsoidal,2],AXIS[\"geodetic latitude (Lat)\",north,ORDER[1]," + grad +
            "],AXIS[\"geodetic longitude (Lon)\",east,ORDER[2]," + grad +
            "],USAGE[SCOPE[\"unknown\"],BBOX[41.31,-4.87,51.14,9.63]],ID[\"EPSG\",4807]]"}},
      {"epsg:4807", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_PROJJSON,
       {"\"type\":\"GeographicCRS\",\"name\":\"NTF (Paris)\"",
        "\"semi_major_axis\":6378249.2,\"semi_minor_axis\":6356515,",
        "\"prime_meridian\":{\"name\":\"Paris\",\"longitude\":{\"value\":2.5969213,\"unit\":{"
        "\"type\":\"AngularUnit\",\"name\":\"grad\",\"conversion_factor\":0.015707963267949}}}",
        "\"id\":{\"authority\":\"EPSG\",\"code\":4807}}"}},
      {"epsg:4807", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_PROJ_STRING,
       {"+proj=longlat +ellps=clrk80ign +pm=paris +no_defs +type=crs"}},
      // A catalogue geographic system; WGS 84's datum is an ensemble.
      {"wgs84", ZV_METRE, ZV_HEMISPHERE_AUTO, ZV_WKT2_2019,
       {"GEOGCRS[\"WGS 84\",ENSEMBLE[\"World Geodetic System 1984 ensemble\","
        "MEMBER[\"World Geodetic System 1984 (Transit)\"],",
        "ELLIPSOID[\"WGS 84\",6378137,298.257223563," + kMetre +
            ",ID[\"EPSG\",7030]],ENSEMBLEACCURACY[2],ID[\"EPSG\",6326]]",
        "ID[\"EPSG\",4326]]"}},
      {"wgs84", ZV_METRE, ZV_HEMISPHERE_AUTO, ZV_PROJ_STRING,
       {"+proj=longlat +datum=WGS84 +no_defs +type=crs"}},
      {"nad27", ZV_METRE, ZV_HEMISPHERE_AUTO, ZV_PROJ_STRING,
       {"+proj=longlat +datum=NAD27 +no_defs +type=crs"}},
      {"epsg:4230", ZV_METRE, ZV_HEMISPHERE_AUTO, ZV_PROJ_STRING,
       {"+proj=longlat +ellps=intl +no_defs +type=crs"}},
      // A longitude-first system of the registry.
      {"epsg:7035", ZV_METRE, ZV_HEMISPHERE_AUTO, ZV_WKT2_2019,
       {"CS[ellipsoidal,2],AXIS[\"geodetic longitude (Lon)\",east,ORDER[1],",
        "AXIS[\"geodetic latitude (Lat)\",north,ORDER[2],"}},
      {"epsg:2264", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_WKT2_2019,
       {"PARAMETER[\"Easting at false origin\",2000000.0026166667," + usFoot,
        "AXIS[\"Easting (E)\",east,ORDER[1]," + usFoot + "]", "ID[\"EPSG\",2264]]"}},
      {"epsg:2264", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_PROJ_STRING,
       {"+proj=lcc +lat_0=33d45 +lat_1=36d10 +lat_2=34d20 +lon_0=-79 +x_0=609601.22 +y_0=0.0 "
        "+datum=NAD83 +units=us-ft +no_defs +type=crs"}},
      {"epsg:2053", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_WKT2_2019,
       {"METHOD[\"Transverse Mercator (South Orientated)\",ID[\"EPSG\",9808]]",
        "AXIS[\"Westing (W)\",west,ORDER[1]," + kMetre + "],AXIS[\"Southing (S)\",south,ORDER[2]"}},
      {"epsg:2053", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_PROJ_STRING,
       {"+proj=tmerc +lat_0=0 +lon_0=29 +k_0=1 +x_0=0 +y_0=0 +ellps=WGS84 +axis=wsu +units=m "
        "+no_defs +type=crs"}},
      // Strings as PROJ reads them: the polar stereographic's pole named, a
      // westing's false easting negated with the axis, EPSG's Madrid
      // meridian (not the string's madrid) by its number.
      {"epsg:3031", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_PROJ_STRING,
       {"+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +x_0=0 +y_0=0 +datum=WGS84 +units=m "
        "+no_defs +type=crs"}},
      {"epsg:3053", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_PROJ_STRING,
       {"+proj=lcc +lat_0=65 +lat_1=65 +lon_0=-18 +k_0=1 +x_0=-500000 +y_0=500000 +ellps=intl "
        "+axis=wnu +units=m +no_defs +type=crs"}},
      {"epsg:2062", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_PROJ_STRING,
       {"+proj=lcc +lat_0=40 +lat_1=40 +lon_0=0 +k_0=0.9988085293 +x_0=600000 +y_0=600000 "
        "+a=6378298.3 +rf=294.73 +pm=-3.687375 +units=m +no_defs +type=crs"}},
      // Polar stereographic variant C has no string PROJ reads as it.
      {"epsg:2985", ZV_ZONE_UNIT, ZV_HEMISPHERE_AUTO, ZV_PROJ_STRING, {""}},
      {"utm:wgs84:33", ZV_METRE, ZV_SOUTH, ZV_PROJ_STRING,
       {"+proj=utm +zone=33 +south +datum=WGS84 +units=m +no_defs +type=crs"}},
      {"utm:wgs84:33", ZV_US_FOOT, ZV_HEMISPHERE_AUTO, ZV_PROJ_STRING,
       {"+proj=utm +zone=33 +datum=WGS84 +units=us-ft +no_defs +type=crs"}},
  };
  for (const Case& c : cases) {
    zv_zone_options options;
    zv_zone_options_init(&options);
    // Each case starts from fresh defaults plus its unit and hemisphere, so no setting carries
    // over between cases.
    options.grid_unit = c.gridUnit;
    options.hemisphere = c.hemisphere;
    const std::string text = CrsText(c.name, &options, c.format);
    // A projection string is compared whole with parts[0]. An expected "" means the system has no
    // string PROJ reads as it, and CrsText then returns the empty string.
    if (c.format == ZV_PROJ_STRING) {
      EXPECT_EQ(text, c.parts[0]) << c.name;
      continue;
    }
    // at moves past each part found, so parts must appear in the listed order without overlapping.
    // A missing part leaves at unchanged, so the remaining parts are still searched and each
    // missing one is reported.
    size_t at = 0;
    for (const std::string& part : c.parts) {
      const size_t found = text.find(part, at);
      // The whole text goes into the message, to show where the missing part should have been.
      EXPECT_NE(found, std::string::npos) << c.name << " format " << c.format << ": " << part
                                          << "\n in " << text;
      if (found != std::string::npos) at = found + part.size();
    }
  }
}

// A zone is written by zv_crs_text as zv_zone_wkt writes it; names that do
// not open, unknown formats and missing arguments give 0 and "".
TEST_F(CrsTextTest, SameAsTheZoneAndRefusals) {
  zv_zone_options options;
  zv_zone_options_init(&options);
  // Each format is produced two ways with the same default options: by name through zv_crs_text,
  // and by an opened zone through zv_zone_wkt. The two must match exactly.
  for (const int format : {ZV_WKT2_2019, ZV_PROJJSON, ZV_PROJ_STRING}) {
    EXPECT_EQ(CrsText("spcs83:0405", &options, format), Text("spcs83:0405", options, format));
  }
  // EPSG's rows open with the exact method only; the text does not depend
  // on the method.
  EXPECT_NE(CrsText("epsg:2053", nullptr, ZV_WKT2_2019), "");
  // Seven x's and a terminator. Writing "" or a cut text changes it.
  char buffer[8] = "xxxxxxx";
  // A name that does not open gives 0 and empties the buffer.
  EXPECT_EQ(zv_crs_text(context_, "no such system", nullptr, ZV_WKT2_2019, buffer, sizeof buffer),
            0u);
  EXPECT_STREQ(buffer, "");
  // Format 9 is none of the three, so the result is 0.
  EXPECT_EQ(zv_crs_text(context_, "epsg:4326", nullptr, 9, buffer, sizeof buffer), 0u);
  // A missing context here and a missing name on the next line both give 0.
  EXPECT_EQ(zv_crs_text(nullptr, "epsg:4326", nullptr, ZV_WKT2_2019, buffer, sizeof buffer), 0u);
  EXPECT_EQ(zv_crs_text(context_, nullptr, nullptr, ZV_WKT2_2019, buffer, sizeof buffer), 0u);
  // Measured length of EPSG:4326's WKT. The buffer below holds only 7 characters of it.
  const size_t length = zv_crs_text(context_, "epsg:4326", nullptr, ZV_WKT2_2019, nullptr, 0);
  // Cut to 8 bytes, the text is "GEOGCRS" plus the terminator, and the return is still the whole
  // length.
  EXPECT_EQ(zv_crs_text(context_, "epsg:4326", nullptr, ZV_WKT2_2019, buffer, sizeof buffer),
            length);
  EXPECT_STREQ(buffer, "GEOGCRS");
}

// zv_crs_info.axes: EPSG's letters of the system as opened.
TEST_F(CrsTextTest, AxisLetters) {
  struct Case {
    const char* name;
    int gridUnit;
    // One letter per axis, in axis order: n, e, s and w for northing, easting, southing and
    // westing. For example, 2053's westing-then-southing axes give "ws".
    const char* axes;
  };
  const Case cases[] = {
      {"epsg:3006", ZV_ZONE_UNIT, "ne"}, {"epsg:2053", ZV_ZONE_UNIT, "ws"},
      {"epsg:8044", ZV_ZONE_UNIT, "sw"}, {"epsg:32633", ZV_ZONE_UNIT, "en"},
      {"epsg:4326", ZV_METRE, "ne"},     {"nad83", ZV_METRE, "ne"},
      {"epsg:7035", ZV_METRE, "en"},
      // In another unit than its code's, 3006 has no EPSG code: the
      // definition's order.
      {"epsg:3006", ZV_US_FOOT, "en"},
  };
  for (const Case& c : cases) {
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.grid_unit = c.gridUnit;
    // Set for every case, since EPSG rows open with the exact method only.
    options.method = ZV_METHOD_EXACT;
    zv_crs_info info;
    char error[256];
    // 1 means described. On failure the reason is printed and the test stops, because info would
    // hold nothing to compare.
    ASSERT_EQ(zv_crs_describe(context_, c.name, &options, &info, nullptr, error, sizeof error), 1)
        << c.name << ": " << error;
    // The letters agree with the axis order the texts in SystemsAndFormats show: 3006 northing
    // first, 8044 southing then westing.
    EXPECT_STREQ(info.axes, c.axes) << c.name << " unit " << c.gridUnit;
  }
}

// Systems of three coordinates from the registry of heights: a geographic
// 3D system (latitude first, and longitude first), a geocentric one, EPSG
// compound codes (a geographic horizontal part, a depth, a vertical unit in
// US survey feet that the registry gives to its last digit) and compounds
// written "H+V" (no ID of their own, the parts' names joined).  A compound
// whose horizontal part has no text in the format has none.
TEST_F(CrsTextTest, SystemsOfThreeCoordinates) {
  zv_zone_options probe;
  zv_zone_options_init(&probe);
  // An empty text for EPSG:4979 is taken to mean the registry of heights is missing from the data
  // directory. The test is then skipped instead of failing every case.
  if (CrsText("epsg:4979", &probe, ZV_WKT2_2019).empty()) {
    GTEST_SKIP() << "the registry of heights is not in " << kDataDir;
  }
  // Start of a vertical axis. A one-axis vertical system writes no ORDER, so the unit follows the
  // direction at once.
  const std::string height = "AXIS[\"gravity-related height (H)\",up,";
  // NAVD88 height as a whole VERTCRS. It is expected both inside EPSG:5498 and inside the "H+V"
  // compound built on EPSG:2229.
  const std::string navd88 =
      "VERTCRS[\"NAVD88 height\",VDATUM[\"North American Vertical Datum 1988\",ID[\"EPSG\",5103]],"
      "CS[vertical,1]," + height + kMetre + "],ID[\"EPSG\",5703]]";
  struct Case {
    const char* name;
    int format;
    std::vector<std::string> parts;  // in this order; a projection string is whole
  };
  // In the "H+V" cases the expected text closes right after the vertical part's own ID, so the
  // compound carries no ID. Its name is the two parts' names joined with " + ".
  const Case cases[] = {
      {"epsg:4979", ZV_WKT2_2019,
       {"GEOGCRS[\"WGS 84\",ENSEMBLE[\"World Geodetic System 1984 ensemble\",",
        "PRIMEM[\"Greenwich\",0," + kDeg + "],CS[ellipsoidal,3],AXIS[\"geodetic latitude (Lat)\","
            "north,ORDER[1]," + kDeg + "],AXIS[\"geodetic longitude (Lon)\",east,ORDER[2]," + kDeg +
            "],AXIS[\"ellipsoidal height (h)\",up,ORDER[3]," + kMetre + "]",
        "ID[\"EPSG\",4979]]"}},
      {"epsg:4979", ZV_PROJJSON,
       {"\"type\":\"GeographicCRS\",\"name\":\"WGS 84\"",
        "{\"name\":\"Geodetic longitude\",\"abbreviation\":\"Lon\",\"direction\":\"east\","
        "\"unit\":\"degree\"},{\"name\":\"Ellipsoidal height\",\"abbreviation\":\"h\","
        "\"direction\":\"up\",\"unit\":\"metre\"}]}",
        "\"id\":{\"authority\":\"EPSG\",\"code\":4979}}"}},
      {"epsg:4979", ZV_PROJ_STRING, {"+proj=longlat +datum=WGS84 +no_defs +type=crs"}},
      {"epsg:7040", ZV_WKT2_2019,
       {"CS[ellipsoidal,3],AXIS[\"geodetic longitude (Lon)\",east,ORDER[1],",
        "AXIS[\"geodetic latitude (Lat)\",north,ORDER[2],",
        "AXIS[\"ellipsoidal height (h)\",up,ORDER[3],", "ID[\"EPSG\",7040]]"}},
      {"epsg:4978", ZV_WKT2_2019,
       {"GEODCRS[\"WGS 84\",ENSEMBLE[",
        "PRIMEM[\"Greenwich\",0," + kDeg + "],CS[Cartesian,3],AXIS[\"(X)\",geocentricX,ORDER[1]," +
            kMetre + "],AXIS[\"(Y)\",geocentricY,ORDER[2]," + kMetre +
            "],AXIS[\"(Z)\",geocentricZ,ORDER[3]," + kMetre + "]",
        "ID[\"EPSG\",4978]]"}},
      {"epsg:4978", ZV_PROJJSON,
       {"\"type\":\"GeodeticCRS\",\"name\":\"WGS 84\"",
        "\"coordinate_system\":{\"subtype\":\"Cartesian\",\"axis\":[{\"name\":\"Geocentric X\","
        "\"abbreviation\":\"X\",\"direction\":\"geocentricX\",\"unit\":\"metre\"},",
        "{\"name\":\"Geocentric Z\",\"abbreviation\":\"Z\",\"direction\":\"geocentricZ\","
        "\"unit\":\"metre\"}]}"}},
      {"epsg:4978", ZV_PROJ_STRING, {"+proj=geocent +datum=WGS84 +units=m +no_defs +type=crs"}},
      {"epsg:5498", ZV_WKT2_2019,
       {"COMPOUNDCRS[\"NAD83 + NAVD88 height\",GEOGCRS[\"NAD83\",",
        "CS[ellipsoidal,2],", "ID[\"EPSG\",4269]]," + navd88 +
            ",USAGE[SCOPE[\"unknown\"],BBOX[24.41,-168.26,71.4,-66.91]],ID[\"EPSG\",5498]]"}},
      // The horizontal component without "$schema".
      {"epsg:5498", ZV_PROJJSON,
       {"{\"$schema\":\"https://proj.org/schemas/v0.7/projjson.schema.json\",\"type\":"
        "\"CompoundCRS\",\"name\":\"NAD83 + NAVD88 height\",\"components\":[{\"type\":"
        "\"GeographicCRS\",\"name\":\"NAD83\"",
        "{\"type\":\"VerticalCRS\",\"name\":\"NAVD88 height\",\"datum\":{\"type\":"
        "\"VerticalReferenceFrame\",\"name\":\"North American Vertical Datum 1988\"",
        "\"coordinate_system\":{\"subtype\":\"vertical\",\"axis\":[{\"name\":"
        "\"Gravity-related height\",\"abbreviation\":\"H\",\"direction\":\"up\",\"unit\":"
        "\"metre\"}]},\"id\":{\"authority\":\"EPSG\",\"code\":5703}}],\"bbox\":{"
        "\"south_latitude\":24.41,\"west_longitude\":-168.26,\"north_latitude\":71.4,"
        "\"east_longitude\":-66.91},\"id\":{\"authority\":\"EPSG\",\"code\":5498}}"}},
      {"epsg:5498", ZV_PROJ_STRING, {"+proj=longlat +datum=NAD83 +vunits=m +no_defs +type=crs"}},
      {"epsg:9289", ZV_WKT2_2019,
       {"COMPOUNDCRS[\"ETRS89 + LAT NL depth\",GEOGCRS[\"ETRS89\",",
        "VERTCRS[\"LAT NL depth\",", "CS[vertical,1],AXIS[\"depth (D)\",down," + kMetre + "]",
        "ID[\"EPSG\",9289]]"}},
      {"epsg:9289", ZV_PROJJSON,
       {"{\"name\":\"Depth\",\"abbreviation\":\"D\",\"direction\":\"down\",\"unit\":\"metre\"}"}},
      {"epsg:8724", ZV_PROJ_STRING,
       {"+proj=tmerc +lat_0=38 +lon_0=-75d25 +k_0=.999995 +x_0=200000.0 +y_0=0.0 +datum=NAD83 "
        "+units=us-ft +vunits=us-ft +no_defs +type=crs"}},
      {"EPSG:32633+5773", ZV_WKT2_2019,
       {"COMPOUNDCRS[\"UTM zone 33, WGS 84 + EGM96 height\",PROJCRS[\"UTM zone 33, WGS 84\",",
        "ID[\"EPSG\",32633]],VERTCRS[\"EGM96 height\",VDATUM[\"EGM96 geoid\",ID[\"EPSG\",5171]],"
        "CS[vertical,1]," + height + kMetre + "],ID[\"EPSG\",5773]]]"}},
      {"EPSG:32633+5773", ZV_PROJ_STRING,
       {"+proj=utm +zone=33 +datum=WGS84 +units=m +vunits=m +no_defs +type=crs"}},
      {"EPSG:2229+5703", ZV_WKT2_2019,
       {"COMPOUNDCRS[\"NAD83 California V (ftUS) + NAVD88 height\",PROJCRS[",
        "ID[\"EPSG\",2229]]," + navd88 + "]"}},
      {"EPSG:2229+5703", ZV_PROJ_STRING,
       {"+proj=lcc +lat_0=33d30 +lat_1=35d28 +lat_2=34d2 +lon_0=-118 +x_0=2000000.0 "
        "+y_0=500000.0 +datum=NAD83 +units=us-ft +vunits=m +no_defs +type=crs"}},
      // Polar stereographic variant C has no projection string.
      {"epsg:2985+5773", ZV_PROJ_STRING, {""}},
  };
  for (const Case& c : cases) {
    zv_zone_options options;
    zv_zone_options_init(&options);
    // Every case is opened in its zone's own unit, so EPSG:2229 stays in US survey feet and keeps
    // its code inside the compound.
    options.grid_unit = ZV_ZONE_UNIT;
    // Same matching as in SystemsAndFormats: a projection string whole, other formats part by part
    // in order.
    const std::string text = CrsText(c.name, &options, c.format);
    if (c.format == ZV_PROJ_STRING) {
      EXPECT_EQ(text, c.parts[0]) << c.name;
      continue;
    }
    // at advances past each part found, so the parts must appear in order.
    size_t at = 0;
    for (const std::string& part : c.parts) {
      const size_t found = text.find(part, at);
      EXPECT_NE(found, std::string::npos) << c.name << " format " << c.format << ": " << part
                                          << "\n in " << text;
      if (found != std::string::npos) at = found + part.size();
    }
  }
}

// The name of an "H+V" compound comes from its horizontal WKT's first
// quoted text, WKT's doubled quotes read as one.
TEST(CrsText, WktName) {
  // Each case pairs a horizontal WKT with the name expected from its first quoted text.
  const struct {
    const char* wkt;
    const char* name;
  } cases[] = {
      {"PROJCRS[\"UTM zone 33, WGS 84\",BASEGEOGCRS[\"WGS 84\"]]", "UTM zone 33, WGS 84"},
      {"GEOGCRS[\"a \"\"b\"\"\",DATUM[\"c\"]]", "a \"b\""},
      {"GEOGCRS[\"\"]", ""},
      {"GEOGCRS[\"no end", ""},
      {"", ""},
  };
  // Doubled quotes become one. An empty name stays empty, and a text with no closing quote or no
  // text at all both give the empty name.
  for (const auto& c : cases) EXPECT_EQ(zonvert::WktName(c.wkt), c.name) << c.wkt;
}

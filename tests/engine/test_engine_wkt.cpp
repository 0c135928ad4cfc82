// zv_zone_wkt and the writers behind it: exact WKT2:2019 texts of
// representative zones of the catalogue and of definitions in the tokens of
// the EPSG rows (south-orientated axes, other units, a prime meridian, the
// oblique Mercator variants, Albers, Michigan), one PROJJSON text, and the
// buffer contract.  That PROJ reads every zone back as itself is checked by
// python/tests/test_wkt.py.
#include <gtest/gtest.h>

#include <string>

#include "projections/crs_text.h"
#include "zv.h"

namespace {

const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";

// The parts every text shares.
const std::string kDeg = "ANGLEUNIT[\"degree\",0.0174532925199433]";
const std::string kMetre = "LENGTHUNIT[\"metre\",1]";
std::string Param(const std::string& name, const std::string& value, const std::string& unit,
                  int code) {
  return "PARAMETER[\"" + name + "\"," + value + "," + unit + ",ID[\"EPSG\"," +
         std::to_string(code) + "]]";
}
std::string Axes(const std::string& first, const std::string& second, const std::string& unit) {
  return "CS[Cartesian,2],AXIS[\"" + first + ",ORDER[1]," + unit + "],AXIS[\"" + second +
         ",ORDER[2]," + unit + "]";
}

class WktTest : public ::testing::Test {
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
  // The text of `name` opened with `options`, "" when it does not open.
  static std::string Text(const char* name, const zv_zone_options& options, int format) {
    char error[256];
    zv_zone* zone = zv_zone_open(context_, name, &options, error, sizeof error);
    EXPECT_NE(zone, nullptr) << name << ": " << error;
    if (zone == nullptr) return "";
    std::string text(zv_zone_wkt(zone, format, nullptr, 0), '\0');
    zv_zone_wkt(zone, format, text.data(), text.size() + 1);
    zv_zone_close(zone);
    return text;
  }
  static zv_context* context_;
};
zv_context* WktTest::context_ = nullptr;

TEST_F(WktTest, CatalogueZones) {
  const std::string nad83 =
      "BASEGEOGCRS[\"NAD83\",DATUM[\"North American Datum 1983\",ELLIPSOID[\"GRS 1980\",6378137,"
      "298.257222101," + kMetre + "],ID[\"EPSG\",6269]],PRIMEM[\"Greenwich\",0," + kDeg +
      "],ID[\"EPSG\",4269]]";
  const std::string lcc0405 =
      "METHOD[\"Lambert Conic Conformal (2SP)\",ID[\"EPSG\",9802]]," +
      Param("Latitude of false origin", "33.5", kDeg, 8821) + "," +
      Param("Longitude of false origin", "-118", kDeg, 8822) + "," +
      Param("Latitude of 1st standard parallel", "35.46666666666667", kDeg, 8823) + "," +
      Param("Latitude of 2nd standard parallel", "34.03333333333333", kDeg, 8824) + ",";
  const std::string usFoot = "LENGTHUNIT[\"US survey foot\",0.3048006096012192]";
  struct Case {
    const char* name;
    int gridUnit;
    int hemisphere;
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
      // UTM south: the false northing and the southern code.
      {"utm:wgs84:33", ZV_METRE, ZV_SOUTH,
       "PROJCRS[\"UTM zone 33, WGS 84 (southern hemisphere)\",BASEGEOGCRS[\"WGS 84\","
       "DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563," +
           kMetre + "],ID[\"EPSG\",6326]],PRIMEM[\"Greenwich\",0," + kDeg +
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
           kMetre + "],ID[\"EPSG\",6237]],PRIMEM[\"Greenwich\",0," + kDeg +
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
  for (const Case& c : cases) {
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.grid_unit = c.gridUnit;
    options.hemisphere = c.hemisphere;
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
  options.merc_lat_ts = 30.5;
  options.merc_central_meridian = -60;
  const std::string merc = Text("merc:wgs84", options, ZV_WKT2_2019);
  EXPECT_NE(merc.find("METHOD[\"Mercator (variant B)\",ID[\"EPSG\",9805]]," +
                      Param("Latitude of 1st standard parallel", "30.5", kDeg, 8823) + "," +
                      Param("Longitude of natural origin", "-60", kDeg, 8802)),
            std::string::npos)
      << merc;
  EXPECT_EQ(merc.find("ID[\"EPSG\",3395]"), std::string::npos) << merc;
  options.central_meridian = 10.25;
  const std::string tm = Text("utm:grs80:61", options, ZV_WKT2_2019);
  EXPECT_NE(tm.find(Param("Longitude of natural origin", "10.25", kDeg, 8802)), std::string::npos)
      << tm;
}

TEST_F(WktTest, ProjJson) {
  zv_zone_options options;
  zv_zone_options_init(&options);
  EXPECT_EQ(
      Text("spcs83:0405", options, ZV_PROJJSON),
      "{\"$schema\":\"https://proj.org/schemas/v0.7/projjson.schema.json\",\"type\":\"ProjectedCRS\","
      "\"name\":\"NAD83 California V\",\"base_crs\":{\"name\":\"NAD83\",\"datum\":{\"type\":"
      "\"GeodeticReferenceFrame\",\"name\":\"North American Datum 1983\",\"ellipsoid\":{\"name\":"
      "\"GRS 1980\",\"semi_major_axis\":6378137,\"inverse_flattening\":298.257222101},"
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
  const size_t length = zv_zone_wkt(zone, ZV_WKT2_2019, nullptr, 0);
  ASSERT_GT(length, 100u);
  std::string whole(length, '\0');
  EXPECT_EQ(zv_zone_wkt(zone, ZV_WKT2_2019, whole.data(), length + 1), length);
  char small[9] = "xxxxxxxx";
  EXPECT_EQ(zv_zone_wkt(zone, ZV_WKT2_2019, small, 8), length);
  EXPECT_STREQ(small, "PROJCRS");
  EXPECT_EQ(zv_zone_wkt(zone, 7, small, sizeof small), 0u);
  EXPECT_STREQ(small, "");
  zv_zone_close(zone);

  zone = zv_zone_open(context_, "5029", nullptr, error, sizeof error);  // a code without a row
  ASSERT_NE(zone, nullptr) << error;
  EXPECT_EQ(zv_zone_wkt(zone, ZV_WKT2_2019, small, sizeof small), 0u);
  zv_zone_close(zone);
  EXPECT_EQ(zv_zone_wkt(nullptr, ZV_WKT2_2019, small, sizeof small), 0u);
}

// Definitions in the tokens of the EPSG rows, written with CrsNames of
// their own: the method, the parameters in the unit, the axes.
TEST(CrsText, TokensOfEpsgRows) {
  using zonvert::CrsDescription;
  const std::string clarkeFoot = "LENGTHUNIT[\"Clarke's foot\",0.3047972654]";
  const std::string unity = "SCALEUNIT[\"unity\",1]";
  struct Case {
    const char* definition;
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
  };
  for (const Case& c : cases) {
    zonvert::CrsNames names;
    names.name = "z";
    names.datum = "none";
    names.ellipsoid = "grs80";
    names.metresPerUnit = c.metresPerUnit;
    CrsDescription crs;
    std::string why;
    ASSERT_TRUE(zonvert::DescribeCrs(c.definition, {}, names, &crs, &why)) << c.definition << why;
    const std::string wkt = zonvert::WriteWkt2(crs);
    const size_t conversion = wkt.find(",CONVERSION[\"z\",");
    ASSERT_NE(conversion, std::string::npos) << wkt;
    EXPECT_EQ(wkt.substr(conversion + 16), c.conversion) << c.definition;
  }
}

// A prime meridian other than Greenwich is named and given in degrees.
TEST(CrsText, PrimeMeridianAndUnknownDatum) {
  zonvert::CrsNames names;
  names.name = "z";
  names.datum = "none";
  names.ellipsoid = "clarke1880ign";
  zonvert::CrsDescription crs;
  std::string why;
  ASSERT_TRUE(zonvert::DescribeCrs(
      "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +pm=2.33722917 +a=6378249.2 "
      "+b=6356515", {}, names, &crs, &why)) << why;
  const std::string wkt = zonvert::WriteWkt2(crs);
  EXPECT_EQ(wkt.substr(0, wkt.find(",CONVERSION")),
            "PROJCRS[\"z\",BASEGEOGCRS[\"Unknown based on Clarke 1880 (IGN) ellipsoid\",DATUM["
            "\"Unknown based on Clarke 1880 (IGN) ellipsoid\",ELLIPSOID[\"Clarke 1880 (IGN)\","
            "6378249.2,293.4660212936269,LENGTHUNIT[\"metre\",1]]],PRIMEM[\"Paris\",2.33722917,"
            "ANGLEUNIT[\"degree\",0.0174532925199433]]]");
}

// Definitions the writers cannot express are refused with a reason.
TEST(CrsText, Refusals) {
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
    EXPECT_FALSE(zonvert::DescribeCrs(definition, {}, {}, &crs, &why)) << definition;
    EXPECT_FALSE(why.empty()) << definition;
  }
}

}  // namespace

// CRS definitions read from projection strings, WKT and PROJJSON into the
// catalogue's terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "projections/crs_text.h"
#include "projections/definition_text.h"
#include "zones/catalogue.h"
#include "zones/crs_definition.h"

namespace zonvert {
namespace {

// Traced through the cases: IsCrsDefinitionText accepts projection strings with or without a
// leading plus, even +init. It accepts WKT keywords in either case and after leading blanks, with
// a newline or a parenthesis before the bracket, and JSON objects after blanks. It rejects
// authority codes, colon keys, a keyword with no bracket after it, an unknown keyword and the
// empty text.
TEST(CrsDefinition, RecognisesDefinitionText) {
  struct Case {
    const char* text;
    // True when the text is to be taken as a definition rather than as a name or code.
    bool definition;
  };
  const Case cases[] = {
      {"+proj=utm +zone=33 +datum=WGS84", true},
      {"proj=longlat ellps=GRS80", true},
      {"+init=epsg:4326", true},
      {" PROJCS[\"x\",GEOGCS[]]", true},
      {"geogcrs (\"x\")", true},
      {"PROJCRS\n[", true},
      {"BOUNDCRS[", true},
      {"COMPD_CS[", true},
      {"  {\"type\": \"GeographicCRS\"}", true},
      {"EPSG:4326", false},
      {"utm:wgs84:33", false},
      {"PROJCS", false},
      {"NOTACRS[1]", false},
      {"", false},
  };
  // Streaming the text names the failing case, since the loop runs every case even after one
  // fails.
  for (const Case& c : cases) EXPECT_EQ(IsCrsDefinitionText(c.text), c.definition) << c.text;
}

// Projection strings as pyproj's to_proj4() writes them, and shorter ones,
// read to the tokens an EPSG row of the catalogue would carry.
TEST(CrsDefinition, ProjectionStrings) {
  // datumEpsg is nonzero only where the string has a +datum (6326, 6277, 6269 here); +ellps or +a
  // alone leaves it 0. definition is the normalised token string the parser writes.
  struct Case {
    const char* text;
    const char* family;
    int methodEpsg;
    int datumEpsg;
    const char* definition;
  };
  // The expected strings show the normalisation: +proj=utm becomes tmerc with lon_0 = 6 * zone -
  // 183 (zone 33 gives 15), k_0 0.9996, x_0 500000, and y_0 10000000 with +south. Ellipsoid and
  // datum names become +a with +rf or +b, +k becomes +k_0, and +units=m is added. +no_defs,
  // +type=crs and +towgs84 are dropped, and tokens take a fixed order, so lcc's lat_1 and lat_2
  // come before lon_0.
  const Case cases[] = {
      {"+proj=utm +zone=33 +ellps=WGS84", "tmerc", 9807, 0,
       "+proj=tmerc +lat_0=0 +lon_0=15 +k_0=0.9996 +x_0=500000 +y_0=0 +a=6378137 +rf=298.257223563 "
       "+units=m"},
      {"proj=utm zone=33 south datum=WGS84 units=m no_defs type=crs", "tmerc", 9807, 6326,
       "+proj=tmerc +lat_0=0 +lon_0=15 +k_0=0.9996 +x_0=500000 +y_0=10000000 +a=6378137 "
       "+rf=298.257223563 +units=m"},
      {"+proj=lcc +lat_0=33.5 +lon_0=-118 +lat_1=35.4666666666667 +lat_2=34.0333333333333 "
       "+x_0=2000000.0001016 "
       "+y_0=500000.0001016 +ellps=GRS80 +towgs84=0,0,0,0,0,0,0 +units=us-ft +no_defs +type=crs",
       "lcc", 9802, 0,
       "+proj=lcc +lat_0=33.5 +lat_1=35.4666666666667 +lat_2=34.0333333333333 +lon_0=-118 "
       "+x_0=2000000.0001016 "
       "+y_0=500000.0001016 +a=6378137 +rf=298.257222101 +units=us-ft"},
      // One standard parallel at the origin with a scale: the 1SP.
      {"+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 "
       "+ellps=clrk80ign "
       "+pm=paris +units=m",
       "lcc", 9801, 0,
       "+proj=lcc +lat_0=46.8 +lat_1=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 +y_0=2200000 "
       "+a=6378249.2 "
       "+rf=293.4660212936269 +pm=2.337229166666667 +units=m"},
      // One standard parallel off the origin: a tangent cone, the 2SP with lat_2 = lat_1.
      {"+proj=lcc +lat_1=40 +lon_0=10 +a=6378137 +b=6378137", "lcc", 9802, 0,
       "+proj=lcc +lat_0=0 +lat_1=40 +lat_2=40 +lon_0=10 +x_0=0 +y_0=0 +a=6378137 +b=6378137 "
       "+units=m"},
      // Two parallels and a scale: the Michigan form.
      {"+proj=lcc +lat_0=43.3 +lat_1=44.2 +lat_2=45.7 +lon_0=-84.4 +k_0=1.0000382 +ellps=clrk66",
       "lcc", 1051, 0,
       "+proj=lcc +lat_0=43.3 +lat_1=44.2 +lat_2=45.7 +lon_0=-84.4 +k_0=1.0000382 +x_0=0 +y_0=0 "
       "+a=6378206.4 "
       "+b=6356583.8 +units=m"},
      {"+proj=tmerc +axis=wsu +lat_0=0 +lon_0=15 +k=1 +x_0=0 +y_0=0 +ellps=WGS84 +units=m", "tmerc",
       9808, 0,
       "+proj=tmerc +lat_0=0 +lon_0=15 +k_0=1 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563 +units=m "
       "+axis=wsu"},
      // +axis turns the false origin with the coordinate: x_0 on a westing
      // axis is the negated false easting (EPSG:3053's is 500000 m).
      {"+proj=lcc +lat_1=65 +lat_0=65 +lon_0=-18 +k=1 +x_0=-500000 +y_0=500000 +ellps=intl "
       "+axis=wnu",
       "lcc", 9826, 0,
       "+proj=lcc +lat_0=65 +lat_1=65 +lon_0=-18 +k_0=1 +x_0=500000 +y_0=500000 +a=6378388 "
       "+rf=297 +units=m +axis=wnu"},
      {"+proj=utm +zone=33 +south +axis=wsu +ellps=WGS84", "tmerc", 9807, 0,
       "+proj=tmerc +lat_0=0 +lon_0=15 +k_0=0.9996 +x_0=-500000 +y_0=-10000000 +a=6378137 "
       "+rf=298.257223563 +units=m +axis=wsu"},
      // Mercator has no latitude of origin in a projection string: +lat_0
      // is read as nothing, as PROJ reads it.
      {"+proj=merc +lat_0=30 +lon_0=10 +ellps=WGS84", "merc", 9804, 0,
       "+proj=merc +lon_0=10 +k_0=1 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563 +units=m"},
      // +pm=madrid is the string's Madrid, 3 41 16.58 W, not EPSG's.
      {"+proj=tmerc +lon_0=1 +ellps=intl +pm=madrid", "tmerc", 9807, 0,
       "+proj=tmerc +lat_0=0 +lon_0=1 +k_0=1 +x_0=0 +y_0=0 +a=6378388 +rf=297 "
       "+pm=-3.687938888888889 +units=m"},
      {"+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +datum=OSGB36 "
       "+units=m",
       "tmerc", 9807, 6277,
       "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +a=6377563.396 "
       "+rf=299.3249646 +units=m"},
      {"+proj=tmerc +lon_0=12d30'W +axis=neu +R=6371000 +to_meter=0.201166195164", "tmerc", 9807, 0,
       "+proj=tmerc +lat_0=0 +lon_0=-12.5 +k_0=1 +x_0=0 +y_0=0 +a=6371000 +b=6371000 "
       "+to_meter=0.201166195164 "
       "+axis=neu"},
      {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.3158204722222 +gamma=53.1301023611111 +k=0.99984 "
       "+x_0=590476.87 +y_0=442857.65 +ellps=evrstSS +units=m +no_defs +type=crs",
       "omerc", 9815, 0,
       "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.3158204722222 +gamma=53.1301023611111 "
       "+k_0=0.99984 "
       "+x_0=590476.87 +y_0=442857.65 +a=6377298.556 +rf=300.8017 +units=m"},
      // Variant A by +no_uoff; without +gamma the grid follows the initial line.
      {"+proj=omerc +no_uoff +lat_0=45.3 +lonc=-86 +alpha=337.25556 +k=0.9996 +x_0=2546731.496 "
       "+y_0=-4354009.816 +datum=NAD83 +units=m",
       "omerc", 9812, 6269,
       "+proj=omerc +lat_0=45.3 +lonc=-86 +alpha=337.25556 +gamma=337.25556 +k_0=0.9996 "
       "+x_0=2546731.496 "
       "+y_0=-4354009.816 +no_uoff +a=6378137 +rf=298.257222101 +units=m"},
      {"+proj=somerc +lat_0=46.9524055555556 +lon_0=7.43958333333333 +k_0=1 +x_0=2600000 "
       "+y_0=1200000 "
       "+ellps=bessel +towgs84=674.374,15.056,405.346,0,0,0,0 +units=m +no_defs +type=crs",
       "omerc", 9815, 0,
       "+proj=omerc +lat_0=46.9524055555556 +lonc=7.43958333333333 +alpha=90 +gamma=90 +k_0=1 "
       "+x_0=2600000 "
       "+y_0=1200000 +a=6377397.155 +rf=299.1528128 +units=m"},
      {"+proj=merc +lon_0=0 +k=1 +x_0=0 +y_0=0 +datum=WGS84 +units=m +no_defs +type=crs", "merc",
       9804, 6326,
       "+proj=merc +lon_0=0 +k_0=1 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563 +units=m"},
      {"+proj=merc +lat_ts=41 +lon_0=100 +ellps=krass +units=ft", "merc", 9805, 0,
       "+proj=merc +lat_ts=41 +lon_0=100 +x_0=0 +y_0=0 +a=6378245 +rf=298.3 +units=ft"},
      {"+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 +datum=NAD83 +units=m",
       "aea", 9822, 6269,
       "+proj=aea +lat_0=23 +lat_1=29.5 +lat_2=45.5 +lon_0=-96 +x_0=0 +y_0=0 +a=6378137 "
       "+rf=298.257222101 "
       "+units=m"},
      {"+proj=cass +lat_0=10.4416666666667 +lon_0=-61.3333333333333 +x_0=86501.46392052 "
       "+y_0=65379.0134283 "
       "+a=6378293.645208759 +b=6356617.987679838 +to_meter=0.201166195164",
       "cass", 9806, 0,
       "+proj=cass +lat_0=10.4416666666667 +lon_0=-61.3333333333333 +x_0=86501.46392052 "
       "+y_0=65379.0134283 "
       "+a=6378293.645208759 +b=6356617.987679838 +to_meter=0.201166195164"},
      // Polar stereographic: the pole with a standard parallel is variant B,
      // the pole with a scale variant A; +proj=ups is variant A.
      {"+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=70 +x_0=6000000 +y_0=6000000 +datum=WGS84",
       "stere", 9829, 6326,
       "+proj=stere +lat_ts=-71 +lon_0=70 +x_0=6000000 +y_0=6000000 +a=6378137 +rf=298.257223563 "
       "+units=m"},
      {"+proj=stere +lat_0=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 +ellps=WGS84", "stere",
       9810, 0,
       "+proj=stere +lat_0=90 +lon_0=0 +k_0=0.994 +x_0=2000000 +y_0=2000000 +a=6378137 "
       "+rf=298.257223563 +units=m"},
      {"+proj=ups +south +ellps=WGS84", "stere", 9810, 0,
       "+proj=stere +lat_0=-90 +lon_0=0 +k_0=0.994 +x_0=2000000 +y_0=2000000 +a=6378137 "
       "+rf=298.257223563 +units=m"},
      // The pseudo Mercator as strings write it: on WGS 84.
      {"+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m "
       "+nadgrids=@null +wktext +no_defs +type=crs",
       "webmerc", 1024, 6326,
       "+proj=webmerc +lon_0=0 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563 +units=m"},
      // +lat_0=0, which no template of eqc names, is its default.
      {"+proj=eqc +lat_ts=0 +lat_0=0 +lon_0=0 +x_0=0 +y_0=0 +datum=WGS84", "eqc", 1028, 6326,
       "+proj=eqc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563 +units=m"},
  };
  // ASSERT_TRUE ends the whole test at the first string that fails to parse; the checks below
  // would only compare an empty result.
  for (const Case& c : cases) {
    CrsDefinition d;
    std::string why;
    ASSERT_TRUE(ParseCrsDefinition(c.text, &d, &why)) << c.text << ": " << why;
    // Every string in this table is a projected system, even those with +axis or polar aspects.
    EXPECT_EQ(d.kind, CrsDefinitionKind::kProjected) << c.text;
    EXPECT_EQ(d.family, c.family) << c.text;
    EXPECT_EQ(d.methodEpsg, c.methodEpsg) << c.text;
    EXPECT_EQ(d.datumEpsg, c.datumEpsg) << c.text;
    EXPECT_EQ(d.definition, c.definition) << c.text;
    // Even the cases with +axis=wsu or wnu keep "en" here: +axis turns only the grid axes, not the
    // geographic ones.
    EXPECT_EQ(d.geographicAxes, "en") << c.text;
  }
}

// longlat, latlong and lonlat are all read as geographic systems.
TEST(CrsDefinition, ProjectionStringsOfGeographicSystems) {
  struct Case {
    const char* text;
    // a in metres, f the flattening (not its inverse), pm in degrees from Greenwich with east
    // positive.
    double a, f, pm;
    int datumEpsg;
    const char* axes;
    // Only whether this is above zero is checked, not the count or values of the parameters.
    int towgs84Count;
  };
  // Worked values: +pm=paris is 2 + 20/60 + 14.025/3600, about 2.33722917 degrees. NAD27's
  // flattening comes from a and b, (6378206.4 - 6356583.8) / 6378206.4. +axis=neu turns the
  // geographic axes into "ne".
  const Case cases[] = {
      {"+proj=longlat +datum=WGS84 +no_defs +type=crs", 6378137.0, 1 / 298.257223563, 0.0, 6326,
       "en", 0},
      {"+proj=latlong +ellps=clrk80ign +pm=paris", 6378249.2, 1 / 293.4660212936269,
       2.0 + 20.0 / 60 + 14.025 / 3600, 0, "en", 0},
      {"+proj=lonlat +a=6378137 +rf=298.257222101 +pm=-3.5 +axis=neu", 6378137.0, 1 / 298.257222101,
       -3.5, 0, "ne", 0},
      // +datum names EPSG's datum, which the registry transforms: no
      // Helmert parameters of the definition's own.
      {"+proj=longlat +datum=potsdam", 6377397.155, 1 / 299.1528128, 0.0, 6314, "en", 0},
      {"+proj=longlat +datum=OSGB36", 6377563.396, 1 / 299.3249646, 0.0, 6277, "en", 0},
      {"+proj=longlat +datum=NAD27", 6378206.4, (6378206.4 - 6356583.8) / 6378206.4, 0.0, 6267,
       "en", 0},
      {"+proj=longlat +ellps=intl +towgs84=-87,-98,-121", 6378388.0, 1 / 297.0, 0.0, 0, "en", 3},
  };
  for (const Case& c : cases) {
    CrsDefinition d;
    std::string why;
    ASSERT_TRUE(ParseCrsDefinition(c.text, &d, &why)) << c.text << ": " << why;
    EXPECT_EQ(d.kind, CrsDefinitionKind::kGeographic) << c.text;
    EXPECT_DOUBLE_EQ(d.a, c.a) << c.text;
    // An absolute 1e-15 on f: the expected value is itself a quotient, so exact equality could
    // fail by a rounding.
    EXPECT_NEAR(d.f, c.f, 1e-15) << c.text;
    // 1e-12 degrees leaves room for the sexagesimal sum of a named meridian to round differently.
    EXPECT_NEAR(d.primeMeridianDeg, c.pm, 1e-12) << c.text;
    EXPECT_EQ(d.datumEpsg, c.datumEpsg) << c.text;
    EXPECT_EQ(d.geographicAxes, c.axes) << c.text;
    // The three-value +towgs84 is accepted and sets hasTowgs84; the datum-named systems set it
    // false.
    EXPECT_EQ(d.hasTowgs84, c.towgs84Count > 0) << c.text;
  }
}

// Each refusal names what was not understood.
TEST(CrsDefinition, RefusedProjectionStrings) {
  struct Case {
    const char* text;
    const char* reason;  // a part of the reason
  };
  // Besides unknown names, the refusals cover a +lat_ts on the other pole, UTM zone 61 or no zone,
  // a key given twice, a +x_0 overflowing to infinity, a +towgs84 of two values, a semi-minor axis
  // larger than the semi-major or far smaller, and an inverse flattening of 0.5.
  const Case cases[] = {
      {"+init=epsg:4326", "+init="},
      {"+proj=robin +ellps=WGS84", "+proj=robin is not a method zonvert converts yet"},
      {"+proj=stere +lat_0=90 +lat_ts=-71 +ellps=WGS84", "+lat_ts=-71 does not lie"},
      {"+proj=stere +lat_ts=70 +ellps=WGS84", "the polar aspect needs +lat_0=90 or -90"},
      {"+proj=eqc +lat_0=10 +ellps=WGS84", "+lat_0"},
      {"+proj=ups +lon_0=3 +ellps=WGS84", "+lon_0"},
      {"+proj=merc +a=6378137 +b=6378137 +lat_ts=10 +nadgrids=@null", "+lat_ts other than 0"},
      {"+proj=merc +a=6371000 +b=6371000 +nadgrids=@null", "+nadgrids"},
      {"+proj=utm +zone=33 +ellps=WGS84 +over", "+over"},
      {"+proj=utm +zone=33 +ellps=WGS84 +nadgrids=@null", "+nadgrids"},
      {"+proj=tmerc +lat_ts=3 +ellps=WGS84", "+lat_ts"},
      {"+proj=utm +zone=61 +ellps=WGS84", "+zone"},
      {"+proj=utm +ellps=WGS84", "+zone"},
      {"+proj=utm +zone=33 +lon_0=3 +ellps=WGS84", "+lon_0"},
      {"+proj=tmerc +zone=33 +ellps=WGS84", "+zone"},
      {"+proj=utm +zone=33", "no ellipsoid"},
      {"+proj=utm +zone=33 +ellps=nonsense", "+ellps=nonsense"},
      {"+proj=utm +zone=33 +datum=nonsense", "+datum=nonsense"},
      {"+proj=utm +zone=33 +ellps=WGS84 +units=furlong", "+units=furlong"},
      {"+proj=utm +zone=33 +ellps=WGS84 +to_meter=-1", "+to_meter"},
      {"+proj=utm +zone=33 +ellps=WGS84 +zone=34", "twice"},
      {"+proj=tmerc +lat_0=abc +ellps=WGS84", "+lat_0=abc"},
      {"+proj=tmerc +x_0=1e999 +ellps=WGS84", "+x_0"},
      {"+proj=utm +zone=33 +ellps=WGS84 +towgs84=1,2", "+towgs84"},
      {"+proj=utm +zone=33 +ellps=WGS84 +axis=enn", "+axis"},
      {"+proj=longlat +ellps=WGS84 +pm=atlantis", "+pm=atlantis"},
      {"+proj=longlat +ellps=WGS84 +lon_0=3", "+lon_0"},
      {"+proj=geocent +ellps=WGS84", "geocentric"},
      {"+proj=pipeline +step +proj=utm +zone=33", "pipeline"},
      {"+proj=lcc +lat_1=40 +lat_2=42 +lat_0=40 +k_0=1 +alpha=3 +ellps=WGS84", "+alpha"},
      {"+proj=omerc +lat_0=4 +lonc=115 +ellps=WGS84", "+alpha"},
      {"+proj=omerc +lat_0=4 +lonc=115 +alpha=3 +gamma=2 +lat_1=3 +ellps=WGS84", "+lat_1"},
      {"+proj=longlat +a=6378137 +rf=0.5", "inverse flattening"},
      {"+proj=longlat +a=6378137 +b=6400000", "semi-minor"},
      {"+proj=longlat +a=6.4e46 +b=6356617.987679838", "semi-minor"},
      {"+proj=utm +zone=33 +ellps=WGS84 +type=coordinateMetadata", "+type"},
  };
  for (const Case& c : cases) {
    CrsDefinition d;
    std::string why;
    // EXPECT rather than ASSERT, so every refused string is reported in one run.
    EXPECT_FALSE(ParseCrsDefinition(c.text, &d, &why)) << c.text;
    // Only a part of the reason is matched, so the rest of the wording can change without breaking
    // these cases.
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << ": " << why;
    // A refused string leaves the definition empty, so no half-read result can be passed on.
    EXPECT_TRUE(d.definition.empty()) << c.text;
  }
}

std::string ReadFile(const std::string& path);

// Reads in binary mode, so the bytes come back as stored. A file that cannot be opened gives the
// empty text, and callers then find no lines, or fail on the catalogue read.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits a definition on blanks into name and value pairs, dropping the first character of each
// word (the plus) and cutting at the first '='. "+proj=tmerc" gives ("proj", "tmerc"); "+no_uoff"
// gives ("no_uoff", "").
std::vector<std::pair<std::string, std::string>> Tokens(const std::string& definition) {
  std::vector<std::pair<std::string, std::string>> tokens;
  std::istringstream in(definition);
  std::string word;
  while (in >> word) {
    const size_t eq = word.find('=');
    // The name's length is eq - 1 because the plus at index 0 is skipped: for "+a=6378137", eq is
    // 2 and the name is "a".
    tokens.emplace_back(word.substr(1, eq == std::string::npos ? std::string::npos : eq - 1),
                        eq == std::string::npos ? "" : word.substr(eq + 1));
  }
  return tokens;
}

// Semi-major axis and flattening of +a with +rf or +b.
void EllipsoidOf(const std::vector<std::pair<std::string, std::string>>& tokens, double* a,
                 double* f) {
  // b and rf stay 0 unless given, and +rf wins over +b when both appear. +a=6378137
  // +rf=298.257223563 gives f = 1/298.257223563; +a=+b=6378137 gives f = 0. With neither +rf nor
  // +b, f comes out as 1.
  double b = 0.0, rf = 0.0;
  for (const auto& [k, v] : tokens) {
    if (k == "a") *a = std::stod(v);
    if (k == "b") b = std::stod(v);
    if (k == "rf") rf = std::stod(v);
  }
  *f = rf > 0.0 ? 1.0 / rf : (*a - b) / *a;
}

// Given per form: the PROJ strings print fewer digits and get looser bounds than WKT and PROJJSON.
struct Tolerance {
  double relative;     // numbers of the tokens
  double pmDeg;        // the prime meridian
  bool axisOrderFree;  // the form does not give the order of the axes
};

// The definition read agrees with the expected one: the same tokens in
// the same order, numbers within the tolerance (the forms print 15 or
// fewer digits), the ellipsoid as a and f; an azimuth equal modulo 360.
void ExpectSameDefinition(const std::string& mine, const std::string& expected,
                          const Tolerance& tol, const std::string& where) {
  // Normalises a token list for comparison. The ellipsoid tokens are taken out and compared below
  // as a and f, because one form may write +rf where another writes +b. When axis order is free,
  // +axis=neu and enu are dropped as equal to no axis token. The other axes have their first two
  // letters sorted, so wsu and swu compare alike.
  auto normal = [&](const std::string& d) {
    auto t = Tokens(d);
    std::vector<std::pair<std::string, std::string>> kept;
    for (auto& [k, v] : t) {
      if (k == "a" || k == "b" || k == "rf") continue;
      if (tol.axisOrderFree && k == "axis") {
        if (v == "neu" || v == "enu") continue;
        std::sort(v.begin(), v.begin() + 2);
      }
      kept.emplace_back(k, v);
    }
    return kept;
  };
  // Here a and b are the two normalised token lists, not ellipsoid axes.
  const auto a = normal(mine), b = normal(expected);
  // The sizes must agree before the pairwise loop, so that indexing stays inside both lists.
  ASSERT_EQ(a.size(), b.size()) << where << "\n  read:     " << mine
                                << "\n  expected: " << expected;
  for (size_t i = 0; i < a.size(); ++i) {
    // The names must match position by position; the same tokens in another order fail.
    ASSERT_EQ(a[i].first, b[i].first)
        << where << "\n  read:     " << mine << "\n  expected: " << expected;
    // Equal texts pass with no parsing, so values that are not numbers, such as "tmerc", pass only
    // when identical.
    if (a[i].second == b[i].second) continue;
    char* end = nullptr;
    const double x = std::strtod(a[i].second.c_str(), &end),
                 y = std::strtod(b[i].second.c_str(), nullptr);
    // The read value must parse to its end; a differing value that is not a number fails here.
    ASSERT_TRUE(end != nullptr && *end == 0) << where << ": +" << a[i].first << "=" << a[i].second;
    double d = std::fabs(x - y);
    // remainder brings the difference into [-180, 180]. 337.25556 against -22.74444 differs by 360
    // and gives 0.
    if (a[i].first == "alpha" || a[i].first == "gamma") d = std::fabs(std::remainder(x - y, 360.0));
    // The prime meridian has an absolute bound in degrees. The other values have a relative bound
    // scaled by at least 1: x_0 = 2000000.0001 at 1e-9 allows 0.002, while a value under 1 gets an
    // absolute 1e-9.
    const double allowed =
        a[i].first == "pm" ? tol.pmDeg : tol.relative * std::max(1.0, std::fabs(y));
    EXPECT_LE(d, allowed) << where << ": +" << a[i].first << "=" << a[i].second << " expected "
                          << b[i].second;
  }
  // The ellipsoid is held to 1e-12 relative whatever the form. For a sphere fb is 0, so the bound
  // is 0 and the read flattening must be exactly 0.
  double ea, fa, eb, fb;
  EllipsoidOf(Tokens(mine), &ea, &fa);
  EllipsoidOf(Tokens(expected), &eb, &fb);
  EXPECT_NEAR(ea, eb, 1e-12 * eb) << where;
  EXPECT_NEAR(fa, fb, 1e-12 * fb) << where;
}

// Systems as pyproj writes them (tests/data/crs_definitions/EPSG_N.txt:
// one line per form, "FORM text"), each read to the catalogue's row of
// that EPSG code, or, for systems whose row is not an EPSG row (UTM, state
// plane, national grids, geographic systems), to the tokens such a row
// would carry.
TEST(CrsDefinition, SystemsInEveryForm) {
  // With catalogueKey set, the expected definition and family come from that row of the catalogue
  // and definition is nullptr. Otherwise definition holds the expected tokens and the family goes
  // unchecked.
  struct System {
    int code;
    const char* catalogueKey;  // an EPSG row of template/zones.csv, or nullptr
    const char* definition;    // else the tokens expected
    CrsDefinitionKind kind;
    int methodEpsg;
    int datumEpsg;  // as WKT 1 (GDAL) names it
    double metresPerUnit;
    const char* axes;  // as WKT 2 gives them
    double pmDeg;      // Greenwich longitude of the prime meridian
    double degreesPerAngleUnit;
  };
  constexpr auto kGeo = CrsDefinitionKind::kGeographic;
  constexpr auto kProj = CrsDefinitionKind::kProjected;
  // 2229's expected +units=us-ft goes with metresPerUnit 1200/3937, about 0.3048006. 2046's "ws"
  // and 2963's "sw" are checked in order only for the forms that give the axis order.
  const System systems[] = {
      {4326, "wgs84", nullptr, kGeo, 0, 6326, 1.0, "en", 0.0, 1.0},
      {4807, nullptr, "+proj=longlat +a=6378249.2 +b=6356515 +pm=2.33722917", kGeo, 0, 6807, 1.0,
       "en", 2.33722917, 0.9},
      {32633, nullptr,
       "+proj=tmerc +lat_0=0 +lon_0=15 +k_0=0.9996 +x_0=500000 +y_0=0 +a=6378137 +rf=298.257223563 "
       "+units=m",
       kProj, 9807, 6326, 1.0, "en", 0.0, 1.0},
      {2229, nullptr,
       "+proj=lcc +lat_0=33.5 +lat_1=35.46666666666667 +lat_2=34.03333333333333 +lon_0=-118 "
       "+x_0=2000000.0001016003 +y_0=500000.0001016002 +a=6378137 +rf=298.257222101 +units=us-ft",
       kProj, 9802, 6269, 1200.0 / 3937.0, "en", 0.0, 1.0},
      {27700, nullptr,
       "+proj=tmerc +lat_0=49 +lon_0=-2 +k_0=0.9996012717 +x_0=400000 +y_0=-100000 +a=6377563.396 "
       "+rf=299.3249646 +units=m",
       kProj, 9807, 6277, 1.0, "en", 0.0, 1.0},
      {3006, nullptr,
       "+proj=tmerc +lat_0=0 +lon_0=15 +k_0=0.9996 +x_0=500000 +y_0=0 +a=6378137 +rf=298.257222101 "
       "+units=m "
       "+axis=neu",
       kProj, 9807, 6619, 1.0, "ne", 0.0, 1.0},
      {2046, "epsg:2046", nullptr, kProj, 9808, 6148, 1.0, "ws", 0.0, 1.0},
      {2963, "epsg:2963", nullptr, kProj, 9828, 6904, 1.0, "sw", -9.131906111111111, 1.0},
      {29873, "epsg:29873", nullptr, kProj, 9815, 6298, 1.0, "en", 0.0, 1.0},
      {3078, "epsg:3078", nullptr, kProj, 9812, 6269, 1.0, "en", 0.0, 1.0},
      {5070, "epsg:5070", nullptr, kProj, 9822, 6269, 1.0, "en", 0.0, 1.0},
      {30200, "epsg:30200", nullptr, kProj, 9806, 6302, 0.201166195164, "en", 0.0, 1.0},
      {27572, "epsg:27572", nullptr, kProj, 9801, 6807, 1.0, "en", 2.33722917, 0.9},
      // Polar grids: WKT 2 and PROJJSON give axes along meridians (3413's
      // about origin longitude -45), WKT 1 Polar_Stereographic is variant B
      // without a scale factor and A with one, the string +lat_0=90 +lat_ts.
      {3413, "epsg:3413", nullptr, kProj, 9829, 6326, 1.0, "en", 0.0, 1.0},
      {32661, "epsg:32661", nullptr, kProj, 9810, 6326, 1.0, "ne", 0.0, 1.0},
      {3571, "epsg:3571", nullptr, kProj, 9820, 6326, 1.0, "en", 0.0, 1.0},
      // Written as Mercator_1SP with EXTENSION, Mercator_Auxiliary_Sphere and
      // +proj=merc +a=+b +nadgrids=@null.
      {3857, "epsg:3857", nullptr, kProj, 1024, 6326, 1.0, "en", 0.0, 1.0},
      {28992, "epsg:28992", nullptr, kProj, 9809, 6289, 1.0, "en", 0.0, 1.0},
      {4087, "epsg:4087", nullptr, kProj, 1028, 6326, 1.0, "en", 0.0, 1.0},  // +lat_0=0
      {6933, "epsg:6933", nullptr, kProj, 9835, 6326, 1.0, "en", 0.0, 1.0},  // ESRI Behrmann
      {3295, "epsg:3295", nullptr, kProj, 9832, 6675, 1.0, "en", 0.0, 1.0},
      {8857, "epsg:8857", nullptr, kProj, 1078, 6326, 1.0, "en", 0.0, 1.0},
      {5880, "epsg:5880", nullptr, kProj, 9818, 6674, 1.0, "en", 0.0, 1.0},
  };
  // Build-time path of the source tree; the catalogue and the definition files are read from it.
  const std::string source = ZONVERT_SOURCE_DIR;
  Catalogue catalogue;
  std::string error;
  ASSERT_TRUE(ReadCatalogue(ReadFile(source + "/template/zones.csv"), &catalogue, &error)) << error;
  std::map<std::string, const CatalogueRow*> rows;
  // The pointers point into catalogue.rows, which is not changed afterwards, so they stay valid
  // through the loop.
  for (const CatalogueRow& row : catalogue.rows) rows[std::string(row.key)] = &row;

  for (const System& s : systems) {
    std::string expected = s.definition != nullptr ? s.definition : "";
    std::string family;
    if (s.catalogueKey != nullptr) {
      // Checked before rows[...] is used, since operator[] would insert a null pointer for a
      // missing key and the next line would dereference it.
      ASSERT_TRUE(rows.count(s.catalogueKey)) << s.catalogueKey;
      expected = std::string(rows[s.catalogueKey]->definition);
      family = std::string(rows[s.catalogueKey]->family);
    }
    const std::string path =
        source + "/tests/data/crs_definitions/EPSG_" + std::to_string(s.code) + ".txt";
    std::istringstream lines(ReadFile(path));
    std::string line;
    int forms = 0;
    while (std::getline(lines, line)) {
      // The form name is the text before the first blank and the definition everything after it,
      // so each line must have a blank after its form name.
      const std::string form = line.substr(0, line.find(' '));
      const std::string text = line.substr(form.size() + 1);
      const std::string where = "EPSG:" + std::to_string(s.code) + " " + form;
      ++forms;
      // These forms give axis order explicitly and put the geographic axes north first.
      const bool wkt2 = form == "WKT2_2019" || form == "WKT2_2015" || form == "PROJJSON";
      // PROJ strings print fewer digits, so their tolerances below are looser.
      const bool proj = form == "PROJ";
      CrsDefinition d;
      std::string why;
      ASSERT_TRUE(ParseCrsDefinition(text, &d, &why)) << where << ": " << why;
      EXPECT_TRUE(IsCrsDefinitionText(text)) << where;
      EXPECT_EQ(d.kind, s.kind) << where;
      EXPECT_EQ(d.methodEpsg, s.methodEpsg) << where;
      if (!family.empty() && s.kind == kProj) {
        EXPECT_EQ(d.family, family) << where;
      }
      // Identifiers where the form carries them.
      EXPECT_EQ(d.epsg, wkt2 || form == "WKT1_GDAL" ? s.code : 0) << where;
      // WKT1_GDAL must always name the datum's code.
      if (form == "WKT1_GDAL") {
        EXPECT_EQ(d.datumEpsg, s.datumEpsg) << where;
      }
      // Other forms may give no datum code, but one they do give must agree.
      if (d.datumEpsg != 0) {
        EXPECT_EQ(d.datumEpsg, s.datumEpsg) << where;
      }
      // Exact equality: the unit factors are expected to be read, not computed.
      EXPECT_EQ(d.metresPerUnit, s.metresPerUnit) << where;
      // 1e-8 for PROJ strings, which write 4807's meridian as 2.33722917.
      EXPECT_NEAR(d.primeMeridianDeg, s.pmDeg, proj ? 1e-8 : 1e-12) << where;
      if (s.kind == kGeo) {
        // A PROJ string is always in degrees, so it gives 1.0 even where the other forms give 0.9.
        EXPECT_EQ(d.degreesPerAngleUnit, proj ? 1.0 : s.degreesPerAngleUnit) << where;
        EXPECT_EQ(d.geographicAxes, wkt2 ? "ne" : "en") << where;
      }
      // Forms without an explicit order are compared as sets of letters: "ws" and "sw" both sort
      // to "sw".
      if (wkt2) {
        EXPECT_EQ(d.axes, s.axes) << where;
      } else {
        std::string have = d.axes, want = s.axes;
        std::sort(have.begin(), have.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(have, want) << where;
      }
      // Relative and prime meridian bounds of 1e-9 and 1e-8 for PROJ strings, 1e-12 otherwise;
      // axis order is free except for WKT 2 and PROJJSON.
      ExpectSameDefinition(d.definition, expected,
                           {proj ? 1e-9 : 1e-12, proj ? 1e-8 : 1e-12, !wkt2}, where);
    }
    // Each definition file is expected to hold at least five forms.
    EXPECT_GE(forms, 5) << path;
  }
}

// Every EPSG row of the catalogue, written as a projection string and read
// back, gives its own tokens and family: the method found from the string
// writes them as the template that wrote the row.  Only the methods no
// string expresses (Mercator and polar stereographic variant C) write none;
// a prime meridian written by its name is read as the name's longitude.
TEST(CrsDefinition, CatalogueDefinitionsReadBack) {
  Catalogue catalogue;
  std::string error;
  ASSERT_TRUE(ReadCatalogue(ReadFile(std::string(ZONVERT_SOURCE_DIR) + "/template/zones.csv"),
                            &catalogue, &error))
      << error;
  int rows = 0;
  for (const CatalogueRow& row : catalogue.rows) {
    // Only EPSG rows are written out and read back; rows keyed otherwise are skipped and not
    // counted.
    if (!IsEpsgRow(row)) continue;
    ++rows;
    const std::string definition(row.definition);
    zonvert::CrsNames names;
    const zonvert::DefinitionText tokens(definition);
    // The unit comes from +to_meter when the row has one, else from its +units; a row with neither
    // fails here.
    ASSERT_TRUE(tokens.Number("to_meter", &names.metresPerUnit) ||
                tokens.MetresPerUnit(&names.metresPerUnit))
        << row.key;
    zonvert::CrsDescription crs;
    std::string why;
    ASSERT_TRUE(zonvert::DescribeCrs(definition, {}, names, &crs, &why)) << row.key << ": " << why;
    // An empty string means the method has no projection string form; the row then has nothing to
    // read back.
    const std::string text = zonvert::WriteProjString(definition, {}, names, crs);
    if (text.empty()) {
      // An empty string is accepted only for these two method codes.
      EXPECT_TRUE(crs.methodCode == 1044 || crs.methodCode == 9830) << row.key;
      continue;
    }
    CrsDefinition d;
    ASSERT_TRUE(ParseCrsDefinition(text, &d, &why)) << row.key << ": " << text << ": " << why;
    EXPECT_EQ(d.family, std::string(row.family)) << row.key;
    // Relative 1e-15 because the string was printed from the row's own numbers. 1e-8 on the
    // meridian allows a name read back as its longitude. Axis order is free because a string does
    // not fix it.
    ExpectSameDefinition(d.definition, definition, {1e-15, 1e-8, true},
                         std::string(row.key) + ": " + text);
  }
  // Guards against the loop passing vacuously when the catalogue holds no EPSG rows.
  EXPECT_GT(rows, 0);
}

// Without identifiers (as other software may write them), the method and
// parameters are found by name and the definition is the same.
TEST(CrsDefinition, NamesInsteadOfIdentifiers) {
  const std::string dir = std::string(ZONVERT_SOURCE_DIR) + "/tests/data/crs_definitions/";
  for (int code : {2229, 2046, 2963, 29873, 3078, 5070, 30200, 27572}) {
    std::istringstream lines(ReadFile(dir + "EPSG_" + std::to_string(code) + ".txt"));
    std::string line;
    while (std::getline(lines, line)) {
      const std::string form = line.substr(0, line.find(' '));
      // Only these two forms carry identifiers of the kinds removed below.
      if (form != "WKT2_2019" && form != "PROJJSON") continue;
      std::string text = line.substr(form.size() + 1), bare;
      // Drop ,ID["EPSG",N] and ,"id":{"authority":"EPSG","code":N}.
      for (size_t i = 0; i < text.size();) {
        // 11 and 6 are the lengths of the two literals matched.
        const bool wktId = text.compare(i, 11, ",ID[\"EPSG\",") == 0;
        const bool jsonId = text.compare(i, 6, ",\"id\":") == 0;
        if (wktId || jsonId) {
          i = text.find(wktId ? ']' : '}', i) + 1;
          continue;
        }
        bare += text[i++];
      }
      CrsDefinition withIds, withoutIds;
      std::string why;
      ASSERT_TRUE(ParseCrsDefinition(text, &withIds, &why)) << code << form << why;
      ASSERT_TRUE(ParseCrsDefinition(bare, &withoutIds, &why))
          << code << " " << form << ": " << why;
      // Without identifiers no EPSG code is reported, yet the method must still be found, by name.
      EXPECT_EQ(withoutIds.epsg, 0) << code << form;
      EXPECT_EQ(withoutIds.methodEpsg, withIds.methodEpsg) << code << form;
      EXPECT_EQ(withoutIds.definition, withIds.definition) << code << form;
    }
  }
}

// Helmert parameters to WGS 84: BOUNDCRS (translations only, position
// vector, coordinate frame with its rotations turned) and TOWGS84.
TEST(CrsDefinition, HelmertParametersToWgs84) {
  const double kPositionVector[7] = {598.1, 73.7, 418.2, 0.202, 0.045, -2.455, 6.7};
  const double kTranslations[7] = {-87, -98, -121, 0, 0, 0, 0};
  std::istringstream lines(
      ReadFile(std::string(ZONVERT_SOURCE_DIR) + "/tests/data/crs_definitions/bound.txt"));
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    const std::string form = line.substr(0, line.find(' '));
    CrsDefinition d;
    std::string why;
    ASSERT_TRUE(ParseCrsDefinition(line.substr(form.size() + 1), &d, &why)) << n << ": " << why;
    ASSERT_TRUE(d.hasTowgs84) << n;
    // n selects the expected set: translations for the first line, the position vector for all
    // others.
    const double* expected = n == 0 ? kTranslations : kPositionVector;
    for (int i = 0; i < 7; ++i)
      EXPECT_NEAR(d.towgs84[i], expected[i], 1e-9) << "line " << n << " value " << i;
    // The first line is a projected system on a = 6378388, the rest geographic on a = 6377397.155.
    EXPECT_EQ(d.kind, n == 0 ? CrsDefinitionKind::kProjected : CrsDefinitionKind::kGeographic) << n;
    EXPECT_EQ(d.a, n == 0 ? 6378388.0 : 6377397.155) << n;
    ++n;
  }
  // The data file is expected to hold exactly five lines, so a lost or extra line fails.
  EXPECT_EQ(n, 5);
}

// Each refusal names what was not understood; nothing is left in *out.
TEST(CrsDefinition, RefusedWktAndJson) {
  // geog ends without the bracket closing GEOGCS, so the fragments built from it can add their own
  // close.
  const std::string geog =
      "GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
      "UNIT[\"degree\",0.0174532925199433]";
  // tm closes GEOGCS and leaves PROJCS open; tmParameters ends with "]]", closing UNIT and PROJCS.
  // Where substr drops the last character, PROJCS stays open for more elements.
  const std::string tm = "PROJCS[\"p\"," + geog + "],PROJECTION[\"Transverse_Mercator\"],";
  const std::string tmParameters =
      "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",9],PARAMETER[\"scale_"
      "factor\",0.9996],"
      "PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";
  const std::string ellipsoid =
      "DATUM[\"d\",ELLIPSOID[\"e\",6378137,298.257223563,LENGTHUNIT[\"metre\",1]]]";
  const std::string jsonDatum =
      "\"datum\":{\"name\":\"d\",\"ellipsoid\":{\"name\":\"e\",\"semi_major_axis\":6378137,"
      "\"inverse_flattening\":298.257223563}}";
  // The GEOGCRS opening plus 100 nested A[ elements make 101 levels, closed by 101 brackets. The
  // text is balanced, so only the depth over 64 is refused.
  std::string deep = "GEOGCRS[\"x\"";
  for (int i = 0; i < 100; ++i) deep += ",A[1";
  deep.append(101, ']');
  // 100 nested objects, balanced, past the same limit of 64 levels.
  std::string deepJson;
  for (int i = 0; i < 100; ++i) deepJson += "{\"a\":";
  deepJson += '1';
  deepJson.append(100, '}');
  // 2 << 20 is 2,097,152 blanks, twice 1 MB of 1,048,576 bytes.
  std::string huge = "GEOGCS[";
  huge.append(2 << 20, ' ');
  huge += ']';
  struct Case {
    std::string text;
    const char* reason;
  };
  // The reasons cover syntax, size and depth limits, systems of other kinds or dimensions, unknown
  // methods and parameters, disagreeing parameters, axes that fit no grid axis, and Helmert
  // transformations that are incomplete, of another kind or not to WGS 84.
  const Case cases[] = {
      {"PROJCS[\"x\"", "unbalanced brackets"},
      {"GEOGCS[\"x\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.2.5]]]", "'298.2.5' is not a number"},
      {"GEOGCS[\"x\"]]", "text after the end"},
      {"GEOGCS[\"x\"", "unbalanced brackets"},
      {"GEOGCS[\"x\",DATUM(\"d\"]]", "',' or ')' expected"},
      {"GEOGCS[\"unterminated]", "unterminated string"},
      {deep, "nesting deeper than 64"},
      {huge, "longer than 1 MB"},
      {"TIMECRS[\"t\"]", "TIMECRS is not a geographic 2D or projected system"},
      {"GEOGCRS[\"g\"," + ellipsoid +
           ",CS[ellipsoidal,3],AXIS[\"lat\",north],AXIS[\"lon\",east],AXIS[\"h\",up]]",
       "3D"},
      {"GEODCRS[\"g\"," + ellipsoid + ",CS[Cartesian,3]]", "geocentric"},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257223563]],AXIS[\"Lat\",NORTH],AXIS["
       "\"Lon\",EAST],"
       "AXIS[\"h\",UP]]",
       "3D"},
      {"PROJCRS[\"p\",BASEGEOGCRS[\"g\"," + ellipsoid +
           "],CONVERSION[\"c\",METHOD[\"m\",ID[\"EPSG\",9807]]],"
           "CS[Cartesian,3]]",
       "3D"},
      {"PROJCRS[\"p\",BASEGEOGCRS[\"g\"," + ellipsoid +
           "],CONVERSION[\"c\",METHOD[\"m\",ID[\"EPSG\",9840]]]]",
       "Orthographic is not a method zonvert converts yet"},
      {"PROJCS[\"p\"," + geog + "],PROJECTION[\"Bonne\"]]", "Bonne is not a method zonvert converts yet"},
      // A polar grid's axis along a meridian 45 degrees off the grid's axes.
      {"PROJCRS[\"p\",BASEGEOGCRS[\"g\"," + ellipsoid +
           "],CONVERSION[\"c\",METHOD[\"m\",ID[\"EPSG\",9829]],"
           "PARAMETER[\"s\",-71,ID[\"EPSG\",8832]],PARAMETER[\"o\",0,ID[\"EPSG\",8833]],"
           "PARAMETER[\"e\",0,ID[\"EPSG\",8806]],PARAMETER[\"n\",0,ID[\"EPSG\",8807]]],"
           "CS[Cartesian,2],AXIS[\"E\",north,MERIDIAN[45,ANGLEUNIT[\"degree\",0.0174532925199433]]],"
           "AXIS[\"N\",north,MERIDIAN[0,ANGLEUNIT[\"degree\",0.0174532925199433]]],"
           "LENGTHUNIT[\"metre\",1]]",
       "points along no grid axis"},
      {"PROJCS[\"p\"," + geog +
           "],PROJECTION[\"Mercator_Auxiliary_Sphere\"],PARAMETER[\"Central_Meridian\",0],"
           "PARAMETER[\"Standard_Parallel_1\",0],PARAMETER[\"Auxiliary_Sphere_Type\",2],"
           "UNIT[\"Meter\",1]]",
       "Auxiliary_Sphere_Type other than 0"},
      {"PROJCS[\"p\"," + geog + "],PROJECTION[\"Sinusoidal\"]]",
       "Sinusoidal is not a method zonvert converts yet"},
      {tm + "PARAMETER[\"latitude_of_origin\",0],UNIT[\"metre\",1]]", "is missing"},
      {tm + "PARAMETER[\"foo\",1]," + tmParameters,
       "parameter 'foo' of Transverse_Mercator is not known"},
      {tm + "PARAMETER[\"standard_parallel_2\",40]," + tmParameters,
       "does not take EPSG parameter 8824"},
      {tm + tmParameters.substr(0, tmParameters.size() - 1) +
           ",EXTENSION[\"PROJ4\",\"+proj=merc\"]]",
       "EXTENSION"},
      {"PROJCS[\"p\"," + geog +
           "],PROJECTION[\"Lambert_Conformal_Conic\"],PARAMETER[\"Standard_Parallel_1\",46],"
           "PARAMETER[\"Latitude_Of_Origin\",47],PARAMETER[\"Central_Meridian\",3],PARAMETER["
           "\"Scale_Factor\",1],"
           "PARAMETER[\"False_Easting\",0],PARAMETER[\"False_Northing\",0],UNIT[\"Meter\",1]]",
       "disagrees"},
      {"PROJCS[\"p\"," + geog +
           "],PROJECTION[\"Mercator_1SP\"],PARAMETER[\"latitude_of_origin\",10],"
           "PARAMETER[\"central_meridian\",0],PARAMETER[\"scale_factor\",1],PARAMETER[\"false_"
           "easting\",0],"
           "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]",
       "latitude of origin off the equator"},
      {"PROJCS[\"p\"," + geog + "],PROJECTION[\"Transverse_Mercator_South_Orientated\"]," +
           tmParameters.substr(0, tmParameters.size() - 1) + ",AXIS[\"E\",EAST],AXIS[\"N\",NORTH]]",
       "with axes 'en'"},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,0.5]]]", "inverse flattening"},
      {"GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257223563],TOWGS84[1,2]]]", "TOWGS84"},
      {"BOUNDCRS[SOURCECRS[GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257223563]]]],"
       "TARGETCRS[GEOGCRS[\"ETRS89\",ID[\"EPSG\",4258]]],ABRIDGEDTRANSFORMATION[\"t\",METHOD[\"m\","
       "ID[\"EPSG\",9603]]]]",
       "other than WGS 84"},
      {"BOUNDCRS[SOURCECRS[GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257223563]]]],"
       "TARGETCRS[GEOGCRS[\"WGS "
       "84\",ID[\"EPSG\",4326]]],ABRIDGEDTRANSFORMATION[\"t\",METHOD[\"NTv2\",ID[\"EPSG\",9615]]]]",
       "not a Helmert transformation"},
      {"BOUNDCRS[SOURCECRS[GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257223563]]]],"
       "TARGETCRS[GEOGCRS[\"WGS "
       "84\",ID[\"EPSG\",4326]]],ABRIDGEDTRANSFORMATION[\"t\",METHOD[\"m\",ID[\"EPSG\",9603]],"
       "PARAMETER[\"X-axis translation\",1]]]",
       "lacks EPSG parameter 8606"},
      // PROJJSON.
      {"{\"type\":\"GeographicCRS\",", "PROJJSON"},
      {"{\"type\":\"Geographic\\xCRS\"}", "a bad escape"},
      {"{\"type\":\"\\ud800\"}", "a lone surrogate"},
      {"{\"type\":\"GeographicCRS\"} x", "text after the end"},
      {"{\"a\":[1,]}", "PROJJSON"},
      {"{\"a\":1e}", "not a number"},
      {deepJson, "nesting deeper than 64"},
      {"{}", "without \"type\""},
      {"{\"type\":\"CompoundCRS\"}", "compound system"},
      {"{\"type\":\"GeographicCRS\"," + jsonDatum +
           ",\"coordinate_system\":{\"subtype\":\"ellipsoidal\",\"axis\":[{\"direction\":\"north\"}"
           ","
           "{\"direction\":\"east\"},{\"direction\":\"up\"}]}}",
       "3D"},
      {"{\"type\":\"GeodeticCRS\"," + jsonDatum +
           ",\"coordinate_system\":{\"subtype\":\"Cartesian\"}}",
       "geocentric"},
      {"{\"type\":\"ProjectedCRS\",\"base_crs\":{\"type\":\"GeographicCRS\"," + jsonDatum +
           "},\"conversion\":{\"method\":{\"name\":\"Tunisia Mining Grid\"}}}",
       "Tunisia Mining Grid is not a method zonvert converts yet"},
      {"{\"type\":\"GeographicCRS\",\"datum\":{\"name\":\"d\",\"ellipsoid\":{\"semi_major_axis\":"
       "\"x\"}}}",
       "semi-major axis"},
      {"{\"type\":\"ProjectedCRS\",\"base_crs\":{\"type\":\"GeographicCRS\"," + jsonDatum +
           "},\"conversion\":{\"method\":{\"name\":\"Polar Stereographic (variant B)\"}},"
           "\"coordinate_system\":{\"subtype\":\"Cartesian\",\"axis\":[{\"direction\":\"north\","
           "\"meridian\":{\"longitude\":\"x\"}},{\"direction\":\"north\"}]}}",
       "meridian takes a longitude"},
  };
  for (const Case& c : cases) {
    CrsDefinition d;
    std::string why;
    // Messages show only the first 200 characters, so the 2 MB case does not flood the output.
    EXPECT_FALSE(ParseCrsDefinition(c.text, &d, &why)) << c.text.substr(0, 200);
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text.substr(0, 200) << "\n  " << why;
    // After a refusal the definition, family and semi-major axis are all left empty or zero.
    EXPECT_TRUE(d.definition.empty() && d.family.empty() && d.a == 0.0) << c.text.substr(0, 200);
  }
}

// WKT 1 as GDAL and ESRI write it: TOWGS84, no axes (longitude first),
// angles of the parameters in the geographic unit.
TEST(CrsDefinition, Wkt1Details) {
  CrsDefinition d;
  std::string why;
  ASSERT_TRUE(ParseCrsDefinition(
      "GEOGCS[\"OSGB 1936\",DATUM[\"OSGB_1936\",SPHEROID[\"Airy 1830\",6377563.396,299.3249646],"
      "TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489]],PRIMEM[\"Greenwich\",0],"
      "UNIT[\"degree\",0.0174532925199433]]",
      &d, &why))
      << why;
  // A WKT 1 system with no AXIS elements gives longitude first.
  EXPECT_EQ(d.geographicAxes, "en");
  // The datum keeps its WKT name as written, underscore included.
  EXPECT_EQ(d.datumName, "OSGB_1936");
  ASSERT_TRUE(d.hasTowgs84);
  // Exact equality: the TOWGS84 values are read as written, with nothing computed from them.
  EXPECT_EQ(d.towgs84[0], 446.448);
  EXPECT_EQ(d.towgs84[6], -20.489);
  // The definition holds only +proj, +a and +rf: TOWGS84 stays out of it, and the Greenwich
  // meridian and degree unit add no tokens.
  EXPECT_EQ(d.definition, "+proj=longlat +a=6377563.396 +rf=299.3249646");
}

}  // namespace
}  // namespace zonvert

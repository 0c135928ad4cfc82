// Lines of survey files: line ends, layout detection and the conversion of
// a block, on a converter that shifts every point by a known amount.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "records.h"
#include "writer.h"
#include "text.h"

namespace zonvert_cli {
namespace {

LayoutRequest Ask(Order order = Order::kDefault, int header = -1, const char* a = "",
                  const char* b = "", bool decimal_comma = false) {
  LayoutRequest request;
  request.order = order;
  request.header = header;
  request.columns[0] = a;
  request.columns[1] = b;
  request.decimal_comma = decimal_comma;
  return request;
}

// Adds 1000 to the first value and 2000 to the second; a first value of 13
// fails with status 7.  Factors: convergence 0.5, scale 0.9996, elevation
// factor 1 - h / 1e6.  Heights (Batch::out_height): h - 30.5, a point
// without one taken at 0; a height of 999 fails with status 8 (as a point
// outside a geoid grid does), its position converted all the same.
class ShiftConverter : public Converter {
 public:
  void Convert(Batch* batch) const override {
    for (std::size_t i = 0; i < batch->n; ++i) {
      if (batch->a[i] == 13.0) {
        batch->status[i] = 7;
        continue;
      }
      batch->a[i] += 1000.0;
      batch->b[i] += 2000.0;
      if (batch->out_height != nullptr) {
        const double h = std::isnan(batch->height[i]) ? 0.0 : batch->height[i];
        batch->out_height[i] = h - 30.5;
        if (h == 999.0) {
          batch->status[i] = 8;
          batch->out_height[i] = NAN;
        }
      }
      if (batch->convergence != nullptr) {
        batch->convergence[i] = 0.5;
        batch->scale[i] = 0.9996;
        batch->elevation_factor[i] = 1.0 - batch->height[i] / 1e6;
        batch->combined_factor[i] = 0.9996 * batch->elevation_factor[i];
      }
    }
  }
  std::string StatusText(int status) const override { return "status " + std::to_string(status); }
};

TEST(Lines, KeepEveryKindOfLineEnd) {
  const std::string text = "a\nb\r\nc\rd";
  std::size_t pos = 0, content_end = 0;
  std::string seen;
  while (pos < text.size()) {
    const std::size_t end = NextLine(text, pos, &content_end);
    seen.append(1, '[').append(text, pos, content_end - pos).append(1, '|');
    seen.append(std::to_string(end - content_end)).append(1, ']');
    pos = end;
  }
  EXPECT_EQ(seen, "[a|1][b|2][c|1][d|0]");
  EXPECT_EQ(CountLines(text), 4u);
  EXPECT_EQ(CountLines("a\nb\n"), 2u);
  EXPECT_EQ(CountLines(""), 0u);
  // A block is cut after its last finished line; a final CR may get its LF.
  EXPECT_EQ(UnfinishedTail("a\nbc"), 2u);
  EXPECT_EQ(UnfinishedTail("a\nb\r"), 2u);
  EXPECT_EQ(UnfinishedTail("a\rb\n"), 0u);
  EXPECT_EQ(UnfinishedTail("a\rbc"), 2u);
}

TEST(DetectLayout, FindsDelimiterHeaderAndColumns) {
  const struct {
    const char* text;
    LayoutRequest request;
    bool geographic;
    char delimiter;
    long header_line;
    std::size_t a, b;
    bool north_first;
    long elevation;
  } cases[] = {
      {"id,easting,northing,elev,desc\n1,2,3,4,x\n", {}, false, ',', 1, 1, 2, false, 3},
      {"# survey\nP;N;E;Z;D\n", {}, false, ';', 2, 1, 2, true, 3},
      {"Point\tLat\tLon\n", {}, true, '\t', 1, 1, 2, true, -1},
      {"1,500.0,600.0,10.5,IP\n", Ask(Order::kPnezd, -1, "", "", false), false, ',', 0, 1, 2, true, 3},
      {"1 500.0 600.0 10.5 IP\n", Ask(Order::kPenzd, -1, "", "", false), false, ' ', 0, 1, 2, false, 3},
      {"34,05;-118,24\n", Ask(Order::kDefault, -1, "", "", true), true, ';', 0, 0, 1, true, -1},
      {"48.2082, 16.3738, Vienna\n", {}, true, ',', 0, 0, 1, true, -1},
      {"\"a\",\"north\",\"east\"\n", {}, false, ',', 1, 1, 2, true, -1},
      {"x y z\n1 2 3\n", Ask(Order::kDefault, -1, "3", "1", false), false, ' ', 1, 2, 0, false, -1},
      {"1 2 3\n", Ask(Order::kDefault, 0, "3", "1", false), false, ' ', 0, 2, 0, false, -1},
      {"id,E,N\n", Ask(Order::kDefault, -1, "E", "N", false), false, ',', 1, 1, 2, false, -1},
      {"", {}, false, ' ', 0, 0, 1, false, -1},
  };
  for (const auto& c : cases) {
    Layout layout;
    layout.in.geographic = c.geographic;
    std::string error;
    ASSERT_TRUE(DetectLayout(c.request, c.text, &layout, &error)) << c.text << " -- " << error;
    EXPECT_EQ(layout.delimiter, c.delimiter) << c.text;
    EXPECT_EQ(layout.header_line, c.header_line) << c.text;
    EXPECT_EQ(layout.field_a, c.a) << c.text;
    EXPECT_EQ(layout.field_b, c.b) << c.text;
    EXPECT_EQ(layout.north_first_in, c.north_first) << c.text;
    EXPECT_EQ(layout.elevation_field, c.elevation) << c.text;
  }
}

TEST(DetectLayout, RefusesColumnsItCannotFind) {
  const struct {
    const char* text;
    LayoutRequest request;
    const char* message;
  } cases[] = {
      {"1,2,3\n", Ask(Order::kDefault, 0, "east", "north", false), "no header line"},
      {"id,E,N\n", Ask(Order::kDefault, -1, "E", "up", false), "no column 'up'"},
      {"id,E,N\n", Ask(Order::kDefault, -1, "2", "2", false), "different columns"},
  };
  for (const auto& c : cases) {
    Layout layout;
    std::string error;
    EXPECT_FALSE(DetectLayout(c.request, c.text, &layout, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// Runs a whole text as one block through the shifting converter.
std::string Convert(const std::string& text, Layout layout, const LayoutRequest& request,
                    std::string* errors = nullptr, std::size_t* bad = nullptr) {
  std::string error;
  layout.source = "in";
  EXPECT_TRUE(DetectLayout(request, text, &layout, &error)) << text << " -- " << error;
  BlockConverter converter;
  BlockResult result;
  converter.Run(layout, ShiftConverter(), text, 1, &result);
  if (errors != nullptr) *errors = result.errors;
  if (bad != nullptr) *bad = result.bad;
  return result.output;
}

// Which fields are the coordinates: given (--columns, --order), named by
// the header (units, datum tags, abbreviations, German, French and Spanish
// names), or the only two fields of numbers (three with an elevation for
// the factors).  Anything else is refused with the fields shown.
TEST(DetectLayout, TakesCoordinateFieldsOnlyWhenTheyAreKnown) {
  const struct {
    const char* text;
    bool geographic;
    LayoutRequest request;
    bool factors;
    std::size_t a, b;
    bool north_first;
    long elevation;
    const char* refusal;  // part of the message, or null when converted
  } cases[] = {
      // The headerless PNEZD line: a point number is no easting.
      {"2001,13683068.83,2174476.13,200.00,\"MON 0\"\n", false, {}, false, 0, 0, false, -1,
       "4 fields of numbers (1, 2, 3, 4)"},
      {"2001,13683068.83,2174476.13,200.00,\"MON 0\"\n", false, Ask(Order::kPnezd), false, 1, 2,
       true, 3, nullptr},
      {"2001 2174476.13 13683068.83 200.00 MON 0\n", false, Ask(Order::kPenzd), false, 1, 2, false,
       3, nullptr},
      {"2001,13683068.83,2174476.13\n", false, Ask(Order::kDefault, -1, "3", "2"), false, 2, 1,
       false, -1, nullptr},
      // Exactly two fields of numbers; three with --factors (the elevation).
      {"1926482.91 201590.81 Los Angeles City Hall\n1909075.21 225182.80 Pier 7\n", false, {},
       false, 0, 1, false, -1, nullptr},
      // A point field before a grid's two numbers: PNEZD or PENZD.
      {"A;602065.2;5340353.6\n", false, {}, false, 0, 0, false, -1, "point field comes before"},
      {"1A,1842022.08,6487889.45\n101.1,1865613.73,6470481.60\n", false, {}, false, 0, 0, false,
       -1, "point field comes before the two fields of numbers (2, 3)"},
      {"A;48.2;16.4\n", true, {}, false, 1, 2, true, -1, nullptr},
      {"34.05 -118.24\n", true, {}, false, 0, 1, true, -1, nullptr},
      {"100 200 12.5\n", false, {}, false, 0, 0, false, -1, "3 fields of numbers"},
      {"100 200 12.5\n", false, {}, true, 0, 1, false, 2, nullptr},
      {"1 1926482.91 201590.81\n2 1909075.21 225182.80\n", false, {}, true, 0, 0, false, -1,
       "whole numbers only"},
      // Numbers hidden in a field before the coordinates: not blank-separated.
      {"1,201590.81,1926482.91,BM 5 6\n2,225182.80,1909075.21,BM 7 8\n", false, {}, false, 0, 0,
       false, -1, "3 fields of numbers (1, 2, 3)"},
      {"1 100 200\n100 200\n", false, {}, false, 0, 0, false, -1, "3 fields of numbers"},
      {"CP1 100 200\nCP2 101 201\nCP3 102 x\n", false, {}, false, 0, 0, false, -1,
       "point field comes before"},
      {"CP1 100 200\nCP2 101 201\nCP3 102 x\n", false, Ask(Order::kPnezd), false, 1, 2, true, 3,
       nullptr},
      // Header names with units, datum tags, abbreviations and languages.
      {"Pt,Northing (US ft),Easting (US ft),Elev,Desc\n1,2,3,4,x\n", false, {}, false, 1, 2, true,
       3, nullptr},
      {"N_27,E_27\n1,2\n", false, {}, false, 0, 1, true, -1, nullptr},
      {"id,Easting_m,Northing_m\n1,2,3\n", false, {}, false, 1, 2, false, -1, nullptr},
      {"Northing_ft Easting_ft\n1 2\n", false, {}, false, 0, 1, true, -1, nullptr},
      {"OBJECTID,POINT_X,POINT_Y\n1,2,3\n", false, {}, false, 1, 2, false, -1, nullptr},
      {"FID,X_NAD83,Y_NAD83\n1,2,3\n", false, {}, false, 1, 2, false, -1, nullptr},
      {"YCOORD,XCOORD\n1,2\n", true, {}, false, 0, 1, true, -1, nullptr},
      {"LONGDD LATDD\n1 2\n", true, {}, false, 0, 1, false, -1, nullptr},
      {"id;Lat_NAD27;Long\n1;34;-118\n", true, {}, false, 1, 2, true, -1, nullptr},
      {"name,lng,lat\nA,-118,34\n", true, {}, false, 1, 2, false, -1, nullptr},
      {"X,Y,Lat,Lon\n1,2,34,-118\n", true, {}, false, 2, 3, true, -1, nullptr},
      {"X,Y,Lat,Lon\n1,2,34,-118\n", false, {}, false, 0, 1, false, -1, nullptr},
      {"Punkt;Rechtswert;Hochwert;H\xC3\xB6he\nA;1;2;3\n", false, {}, false, 1, 2, false, 3, nullptr},
      {"Nr;Ostwert;Nordwert\nA;1;2\n", false, {}, false, 1, 2, false, -1, nullptr},
      {"HW RW\n1 2\n", false, {}, false, 0, 1, true, -1, nullptr},
      {"X_L93;Y_L93\n1;2\n", false, {}, false, 0, 1, false, -1, nullptr},
      {"Name;Breite;L\xC3\xA4nge\nA;48;16\n", true, {}, false, 1, 2, true, -1, nullptr},
      {"LAENGE,BREITE\n16,48\n", true, {}, false, 0, 1, false, -1, nullptr},
      {"Point;Est;Nord;Altitude\nA;1;2;3\n", false, {}, false, 1, 2, false, 3, nullptr},
      {"Nom,Coordonn\xC3\xA9" "e X,Coordonn\xC3\xA9" "e Y\nA,1,2\n", false, {}, false, 1, 2, false,
       -1, nullptr},
      {"Punto,Norte,Este,Cota\nA,1,2,3\n", false, {}, false, 1, 2, true, 3, nullptr},
      {"Latitud,Longitud\n48,16\n", true, {}, false, 0, 1, true, -1, nullptr},
      {"Shape_X,Shape_Y,OBJECTID\n1,2,3\n", false, {}, false, 0, 1, false, -1, nullptr},
      {"id,N (sFt),E (sFt)\n1,2,3\n", false, {}, false, 1, 2, true, -1, nullptr},
      {"E (iFt);N (iFt)\n1;2\n", false, {}, false, 0, 1, false, -1, nullptr},
      {"Map X,Map Y\n1,2\n", false, {}, false, 0, 1, false, -1, nullptr},
      {"Long_X,Lat_Y,id\n-118,34,1\n", true, {}, false, 0, 1, false, -1, nullptr},
      {"id,Northing_Y,Easting_X\n1,2,3\n", false, {}, false, 1, 2, true, -1, nullptr},
      // Headers that do not settle it.
      {"Pt,Northing (US ft),Col3\n1,2,3\n", false, {}, false, 0, 0, false, -1,
       "names the northing (field 2 'Northing (US ft)') but no easting"},
      {"id,N_27,E_27,N_83,E_83\n1,2,3,4,5\n", false, {}, false, 0, 0, false, -1,
       "more than one northing (fields 2 'N_27', 4 'N_83')"},
      {"name,lat,lon\nA,34,-118\n", false, {}, false, 0, 0, false, -1,
       "names a latitude and a longitude, but the input is grid"},
      {"Northing error,Easting error\n1,2\n", false, {}, false, 0, 1, false, -1, nullptr},
      {"Nr;Y;X\nA;1;2\n", false, {}, false, 0, 0, false, -1, "Y and X"},
      {"Punkt,X,Y\nA,1,2\n", false, {}, false, 0, 0, false, -1, "Y and X"},
      {"X-Koordinate;Y-Koordinate\n1;2\n", false, {}, false, 0, 0, false, -1, "Y and X"},
      // A header with fewer fields than the data lines: its names are some
      // fields off.  Empty fields after the last name are no fields.
      {"P,N,E\n2001,1842022.08,6487889.45,200.00,MON 0\n", false, {}, false, 0, 0, false, -1,
       "the header names 3 fields and line 2 has 5"},
      {"OBJECTID,POINT_X,POINT_Y\n7,6487889.45,1842022.08,200.00\n", false, {}, false, 0, 0,
       false, -1, "names 3 fields and line 2 has 4"},
      {"P,N,E\n2001,1842022.08,6487889.45,,\n", false, {}, false, 1, 2, true, -1, nullptr},
      // A first line that names coordinates in other fields than the data's.
      {"Point 1 Northing Easting\n1842022.08 6487889.45\n1865613.73 6470481.60\n", false, {},
       false, 0, 0, false, -1, "line 1 names coordinates, but its fields do not line up"},
  };
  for (const auto& c : cases) {
    Layout layout;
    layout.in.geographic = c.geographic;
    layout.factors = c.factors;
    std::string error;
    const bool found = DetectLayout(c.request, c.text, &layout, &error);
    if (c.refusal != nullptr) {
      EXPECT_FALSE(found) << c.text;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.text << error;
      continue;
    }
    ASSERT_TRUE(found) << c.text << error;
    EXPECT_EQ(layout.field_a, c.a) << c.text;
    EXPECT_EQ(layout.field_b, c.b) << c.text;
    EXPECT_EQ(layout.north_first_in, c.north_first) << c.text;
    EXPECT_EQ(layout.elevation_field, c.elevation) << c.text;
  }
}

// A header that gives the grid values' unit must give the unit they are
// read in (metres read as US survey feet are some hundred kilometres off);
// the header written names the unit written (a symbol, whatever the case
// of the name).
TEST(DetectLayout, HeaderUnitsAreTheSidesUnits) {
  const struct {
    const char* text;
    GridUnit in, out;
    const char* header_out;  // null: refused, naming `option`
    const char* option;
  } cases[] = {
      {"P,Northing (m),Easting (m)\n1,2,3\n", GridUnit::kUsFoot, GridUnit::kMetre, nullptr,
       "give --from-units m (or -u)"},
      {"P,N (sFt),E (sFt)\n1,2,3\n", GridUnit::kMetre, GridUnit::kMetre, nullptr,
       "give --from-units us-ft (or -u)"},
      {"P;Hochwert [m];Rechtswert [m]\n1;2;3\n", GridUnit::kFoot, GridUnit::kFoot, nullptr,
       "give --from-units m (or -u)"},
      {"P,N (iFt),E (iFt)\n1,2,3\n", GridUnit::kUsFoot, GridUnit::kUsFoot, nullptr,
       "give --from-units ft (or -u)"},
      // Feet without saying which fit either foot.
      {"P,N (ft),E (ft)\n1,2,3\n", GridUnit::kUsFoot, GridUnit::kFoot, "P,N (ft),E (ft)", nullptr},
      {"P,Northing (US ft),Easting (US ft)\n1,2,3\n", GridUnit::kUsFoot, GridUnit::kMetre,
       "P,Northing (m),Easting (m)", nullptr},
      {"P,NORTHING_USFT,EASTING_USFT\n1,2,3\n", GridUnit::kUsFoot, GridUnit::kMetre,
       "P,NORTHING (m),EASTING (m)", nullptr},
      {"P,Northing (m),Easting (m)\n1,2,3\n", GridUnit::kMetre, GridUnit::kMetre,
       "P,Northing (m),Easting (m)", nullptr},
      {"P,Northing,Easting\n1,2,3\n", GridUnit::kUsFoot, GridUnit::kMetre,
       "P,Northing (m),Easting (m)", nullptr},
  };
  for (const auto& c : cases) {
    Layout layout;
    layout.in.unit = c.in;
    layout.out.unit = c.out;
    std::string error;
    const bool found = DetectLayout({}, c.text, &layout, &error);
    if (c.header_out == nullptr) {
      EXPECT_FALSE(found) << c.text;
      EXPECT_NE(error.find(c.option), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(found) << c.text << error;
    EXPECT_EQ(layout.header_out, c.header_out) << c.text;
  }
  // Latitudes and longitudes: radians and gons are refused, degrees are no
  // arc-seconds.
  const struct {
    const char* text;
    AngleStyle angles;
    const char* refusal;  // null: read
  } geographic[] = {
      {"lat_rad,lon_rad\n0.5943,-2.0637\n", AngleStyle::kDegrees, "in radians ('lat_rad')"},
      {"Lat (gon),Lon (gon)\n37.8,-131.4\n", AngleStyle::kDegrees, "in gons"},
      {"Latitude (deg),Longitude (deg)\n34,-118\n", AngleStyle::kSeconds, "--angles sec reads"},
      {"Latitude (deg),Longitude (deg)\n34,-118\n", AngleStyle::kDegrees, nullptr},
      {"Lat,Lon\n122400,-425664\n", AngleStyle::kSeconds, nullptr},
  };
  for (const auto& c : geographic) {
    Layout layout;
    layout.in.geographic = true;
    layout.in.angles = c.angles;
    std::string error;
    const bool found = DetectLayout({}, c.text, &layout, &error);
    EXPECT_EQ(found, c.refusal == nullptr) << c.text << error;
    if (c.refusal != nullptr) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
  }
}

// A refusal shows the first data line's fields numbered (with the header's
// names) and names the options to give.
TEST(DetectLayout, ShowsTheFieldsItCouldNotChooseFrom) {
  Layout layout;
  std::string error;
  ASSERT_FALSE(DetectLayout({}, "P,N (m),Col\n7,1.5,2.5,\"MON 0\"\n", &layout, &error));
  EXPECT_EQ(error,
            "which fields hold the coordinates? the header names the northing (field 2 'N (m)') "
            "but no easting\n"
            "  line 2, comma-separated:\n"
            "   1  '7'  ('P')\n"
            "   2  '1.5'  ('N (m)')\n"
            "   3  '2.5'  ('Col')\n"
            "   4  '\"MON 0\"'\n"
            "  give --columns A,B (the easting and the northing: field numbers or header names) "
            "or --order pnezd|penzd");
}

// The delimiter: the reading under which the lines have their numbers in
// the same fields, over the lines of the block, not the first line alone.
TEST(DetectLayout, ReadsTheDelimiterFromEveryLine) {
  const struct {
    const char* text;
    bool decimal_comma;
    char delimiter;  // 0: refused
    const char* refusal;
  } cases[] = {
      // Blank-separated with commas in the descriptions: not CSV.
      {"3151620.92 718551.04 HOUSTON, TX\n3151720.92 718651.04 KATY, TX\n", false, ' ', nullptr},
      // CSV with blanks in the descriptions: not blank-separated.
      {"1926482.91,201590.81,CITY HALL MON\n1909075.21,225182.80,\"OBS, DISK\"\n", false, ',',
       nullptr},
      {"1\t2\tCITY HALL\n3\t4\tPIER, 7\n", false, '\t', nullptr},
      {"1;2;A\n3;4;B\n", false, ';', nullptr},
      {"1,5;2,5;A\n3;4;B\n", true, ';', nullptr},
      // Comma-separated but for one stray line, which is a bad line.
      {"1,2,a\n3,4,b\nbad line 5\n6,7,c\n", false, ',', nullptr},
      // Decimal commas between blanks: refused, never two numbers each.
      {"34,05 -118,24\n34,10 -118,30\n", false, 0, "give --decimal-comma"},
      {"1,5 2,5\n", false, 0, "give --decimal-comma"},
      {"1,5;2,5;A\n", false, 0, "give --decimal-comma"},
      // Semicolons and decimal commas read with commas: the field between
      // the numbers holds two of them, never easting 1 and northing 08.
      {"6487889,45;1842022,08\n6470481,60;1865613,73\n", false, 0, "give --decimal-comma"},
      {"Rechtswert;Hochwert\n6487889,45;1842022,08\n", false, 0, "give --decimal-comma"},
      // No reading with two fields of numbers.
      {"one two\nthree four\n", false, 0, "no field holds numbers"},
      {"1 2,3 4\n", false, 0, "several numbers ('2,3')"},
      {"1,2 3,4\n", false, 0, "give --decimal-comma"},
  };
  for (const auto& c : cases) {
    Layout layout;
    std::string error;
    const bool found =
        DetectLayout(Ask(Order::kDefault, -1, "", "", c.decimal_comma), c.text, &layout, &error);
    if (c.delimiter == 0) {
      EXPECT_FALSE(found) << c.text;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.text << error;
      continue;
    }
    ASSERT_TRUE(found) << c.text << error;
    EXPECT_EQ(layout.delimiter, c.delimiter) << c.text;
    EXPECT_EQ(layout.header_line, 0) << c.text;
    EXPECT_EQ(layout.field_b, layout.field_a + 1) << c.text;
  }
}

// A first line is a header only when its coordinate fields hold words, not
// numbers, and not the marks of missing values.
TEST(DetectLayout, TakesAFirstLineForAHeaderOnlyWhenItNamesTheFields) {
  const struct {
    const char* text;
    LayoutRequest request;
    long header_line;
  } cases[] = {
      {"NULL NULL\n1 2\n3 4\n", {}, 0},
      {"N/A,N/A,desc\n1,2,a\n", {}, 0},
      {"NaN;NaN\n1;2\n", {}, 0},
      {"-,-,x\n1,2,y\n", {}, 0},
      {"Coord1,Coord2\n1,2\n", {}, 1},
      {"# made today\n\nEasting Northing\n1 2\n", {}, 3},
      {"a b\n1 2\n", Ask(Order::kDefault, 0), 0},
      {"1 2\n3 4\n", Ask(Order::kDefault, 1), 1},
      {"1 2\n3 4\n", {}, 0},
      // A number elsewhere in a header whose coordinate names stand over
      // the data's numbers.
      {"Pt,Northing,Easting,Elev,2024\n1,1842022.08,6487889.45,5,x\n", {}, 1},
      {"Northing Easting 5\n1 2 x\n3 4 y\n", {}, 1},
  };
  for (const auto& c : cases) {
    Layout layout;
    std::string error;
    ASSERT_TRUE(DetectLayout(c.request, c.text, &layout, &error)) << c.text << " -- " << error;
    EXPECT_EQ(layout.header_line, c.header_line) << c.text;
  }
  // A line alone whose fields hold digits is no header: nothing to tell it
  // by, and taking it for one would drop a point with nothing reported.
  {
    Layout alone;
    std::string error;
    EXPECT_FALSE(DetectLayout({}, "6487889.45ft 1842022.08ft\n", &alone, &error));
    ASSERT_TRUE(DetectLayout({}, "Easting Northing\n", &alone, &error)) << error;
    EXPECT_EQ(alone.header_line, 1);
  }
  // "NULL NULL" is a bad line, marked and reported like any other.
  Layout layout;
  layout.decimals = 0;
  std::string errors;
  EXPECT_EQ(Convert("NULL NULL\n1 2\n", layout, {}, &errors), "* *\n1001 2002\n");
  EXPECT_EQ(errors, "in:1: not a number: 'NULL'\n");
}

// A first block of a header alone (a pipe that wrote one line) cannot tell
// the coordinates: the lines after it are waited for.  A line of numbers
// is answered at once.
TEST(NeedsMoreLines, WaitsOnlyForTheDataUnderAHeader) {
  const struct {
    const char* text;
    bool more;
  } cases[] = {
      {"", true},           {"# comment\n\n", true},        {"A B\n", true},
      {"Point,N,E\n", true}, {"N_27;E_27\n", true},          {"34 -117\n", false},
      {"34,05 -118,24\n", false}, {"34d03'N 118d14'W\n", false}, {"A B\n1 2\n", false},
      {"CP1 100 MON\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NeedsMoreLines(c.text), c.more) << c.text;
}

TEST(BlockConverter, ReplacesOnlyTheCoordinatesOfSurveyFiles) {
  Layout grid;
  grid.decimals = 2;
  // PNEZD with a header, a quoted description holding the delimiter, CR LF
  // line ends and a comment: northing and easting keep their columns.
  const std::string pnezd =
      "P,N,E,Z,D\r\n# control\r\n1,200.5,100.25,12.5,\"IRON PIN, FOUND\"\r\n2,\"201\",101,,TBM";
  EXPECT_EQ(Convert(pnezd, grid, Ask(Order::kPnezd, -1, "", "", false)),
            "P,N,E,Z,D\r\n# control\r\n1,2200.50,1100.25,12.5,\"IRON PIN, FOUND\"\r\n"
            "2,2201.00,1101.00,,TBM");

  // Blank-separated with extra blanks and a tab kept; a bare CR line end.
  EXPECT_EQ(Convert("  1  2 name x\r3\t4", grid, {}), "  1001.00  2002.00 name x\r1003.00\t2004.00");

  // Grid to geographic: the header names what the columns now hold.
  Layout to_geo;
  to_geo.out.geographic = true;
  to_geo.decimals = 1;
  EXPECT_EQ(Convert("id,Easting,Northing,desc\n7,1,2,a\n", to_geo, {}),
            "id,Longitude,Latitude,desc\n7,2002.0,1001.0,a\n");

  // Without any position given, the output follows its own side's order.
  EXPECT_EQ(Convert("1 2\n", to_geo, {}), "1001.0 2002.0\n");

  // A CR ending the text ends its line; the LF that may follow is not there.
  EXPECT_EQ(Convert("1 2\r", grid, {}), "1001.00 2002.00\r");
}

TEST(BlockConverter, KeepsLineEndsWhereACrComesLateInTheBlock) {
  // Lines of two numbers and their LF need not know whether the block holds
  // a CR; the first line that does looks from there on.  Random mixes of
  // such lines with trailing fields, bad lines and comments, each kind of
  // line end anywhere: the block converted whole writes what its lines
  // converted one by one write.
  const char* const lines[] = {"1 2", "3 4 x", "5\t6", "a b", "# c", "7 8 ", "", "9 10 \"y z\""};
  const char* const ends[] = {"\n", "\r\n", "\r"};
  Layout layout;
  layout.decimals = 1;
  LayoutRequest request = Ask(Order::kXy, 0);
  request.delimiter = ' ';
  std::mt19937 random(9);
  for (int round = 0; round < 500; ++round) {
    std::string text, one_by_one;
    const int count = 1 + static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      std::string line = lines[random() % 8];
      // Mostly LF, so that a CR comes after lines read the quick way.
      line += random() % 4 != 0 ? "\n" : ends[random() % 3];
      text += line;
    }
    std::size_t pos = 0, content_end = 0;
    while (pos < text.size()) {
      const std::size_t end = std::min(NextLine(text, pos, &content_end), text.size());
      one_by_one += Convert(text.substr(pos, end - pos), layout, request);
      pos = end;
    }
    ASSERT_EQ(Convert(text, layout, request), one_by_one) << Quote(text, 400);
  }
}

// Every line of `text` after a field "x".
std::string PrefixLines(const std::string& text, char delimiter) {
  std::string out;
  std::size_t pos = 0, content_end = 0;
  while (pos < text.size()) {
    const std::size_t end = NextLine(text, pos, &content_end);
    out.append(1, 'x').append(1, delimiter).append(text, pos, end - pos);
    pos = end;
  }
  return out;
}

// Lines of two plain numbers are read without splitting them into fields;
// every line must come out as it does when the coordinates are further
// along the line, where it is split (the same line after a column "x").
TEST(BlockConverter, ReadsPlainNumbersAsSplittingDoes) {
  const struct {
    char delimiter;
    const char* line;
  } cases[] = {
      {' ', "1.5 2.25"},        {' ', "  -3 +4  rest of line"}, {' ', "1\t2\t"},
      {' ', "5. .5"},           {' ', "1e3 2"},                 {' ', "1 2e1"},
      {' ', "1 2x"},            {' ', "12345678901234567 1"},   {' ', "0.00000000000000000000001 1"},
      {' ', "1,5 2"},           {' ', "1"},                     {' ', "abc 2"},
      {' ', "\"1\" 2"},         {' ', "- 2"},                   {' ', "1.2.3 4"},
      {' ', "13 1"},            {' ', "95 1"},                  {' ', "45 400"},
      {' ', "-45.123456789012 359.99999999"},
      {',', "1, 2"},            {',', " 1 ,2 ,x"},              {',', "1,,2"},
      {',', "1,2,"},            {',', "1 2,3"},                 {',', "1,2 3"},
      {',', "1\t,\t2"},         {'\t', "1\t 2 \tx"},            {'\t', "1 \t2"},
      {';', "1,5;2,25"},
  };
  for (const auto& c : cases) {
    for (const char* ending : {"\n", "", "\r\n", "\r"}) {
      for (const bool geographic : {false, true}) {
        Layout layout;
        layout.in.geographic = layout.out.geographic = geographic;
        layout.decimals = 4;
        const bool comma = c.delimiter == ';';
        // The positions given: lines that are bad on purpose are no data
        // to find them from.
        LayoutRequest request =
            Ask(geographic ? Order::kLatLon : Order::kXy, 0, "", "", comma);
        request.delimiter = c.delimiter;
        LayoutRequest split_request = request;
        split_request.columns[0].push_back('2');
        split_request.columns[1].push_back('3');
        std::string line = c.line;
        line.append(ending).append("2 3").append(ending);
        std::string quick_errors, split_errors;
        const std::string quick = Convert(line, layout, request, &quick_errors);
        const std::string split = Convert(PrefixLines(line, c.delimiter), layout, split_request,
                                          &split_errors);
        EXPECT_EQ(PrefixLines(quick, c.delimiter), split) << c.line << " geographic " << geographic;
        EXPECT_EQ(quick_errors, split_errors) << c.line << " geographic " << geographic;
      }
    }
  }
}

TEST(BlockConverter, MarksAndReportsBadLinesInPlace) {
  Layout geo;
  geo.in.geographic = true;
  geo.decimals = 0;
  std::string errors;
  std::size_t bad = 0;
  const std::string out = Convert(
      "10 20 a\nabc 15 b\n45\n95 15\n45 400\n13 1\n34,05 -118,24\n34d03'N 118d14'W\n\x1b[31m 1\n",
      geo, {}, &errors, &bad);
  EXPECT_EQ(out, "1010 2020 a\n* * b\n* *\n* *\n* *\n* *\n* *\n1034 1882\n* *\n");
  EXPECT_EQ(bad, 7u);
  EXPECT_EQ(errors,
            "in:2: not a number: 'abc'\n"
            "in:3: second coordinate missing\n"
            "in:4: latitude outside -90..90 degrees\n"
            "in:5: longitude outside -360..360 degrees\n"
            "in:6: status 7\n"
            "in:7: not a number: '34,05' (decimal commas need --decimal-comma)\n"
            "in:9: not a number: '\\x1b[31m'\n");
}

TEST(BlockConverter, RenumbersReportsOfABlockReadBeforeItsPlaceWasKnown) {
  // A source name with digits and colons of its own.
  Layout layout;
  layout.source = "survey:12:a";
  std::string error;
  const std::string text = "1 2\nbad\n3 4\n13 0\n";
  ASSERT_TRUE(DetectLayout({}, text, &layout, &error));
  BlockConverter converter;
  for (const long offset : {0L, 7L, 99999L}) {
    BlockResult numbered, renumbered;
    converter.Run(layout, ShiftConverter(), text, 1 + offset, &numbered);
    converter.Run(layout, ShiftConverter(), text, 1, &renumbered);
    Renumber(&renumbered, offset);
    EXPECT_EQ(renumbered.errors, numbered.errors) << offset;
    EXPECT_EQ(renumbered.lines, 4u);
  }
  BlockResult twice;
  converter.Run(layout, ShiftConverter(), text, 1, &twice);
  Renumber(&twice, 9);
  Renumber(&twice, 90);
  EXPECT_EQ(twice.errors, "survey:12:a:101: not a number: 'bad'\nsurvey:12:a:103: status 7\n");
}

TEST(BlockConverter, AppendsFactorsAndWritesGeoJson) {
  Layout grid;
  grid.decimals = 1;
  grid.factors = true;
  EXPECT_EQ(Convert("P,N,E,Z,D\n1,2,3,100,x\n2,1,13,100,y\n", grid, Ask(Order::kPnezd, -1, "", "", false)),
            "P,N,E,Z,D,convergence,scale_factor,elevation_factor,combined_factor\n"
            "1,2002.0,1003.0,100,x,0.50000000,0.9996000000,0.9999000000,0.9995000400\n"
            "2,*,*,100,y,*,*,*,*\n");

  Layout json;
  json.out.geographic = true;
  json.in.geographic = true;
  json.decimals = 1;
  json.format = OutputFormat::kGeoJson;
  EXPECT_EQ(Convert("name;lat;lon;code\n# c\n\"Hill \"\"A\"\"\";1;2;007\nB;13;2;5\n", json, {}),
            ",\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[2002.0,1001.0]},"
            "\"properties\":{\"name\":\"Hill \\\"A\\\"\",\"code\":\"007\"}}");
}

// Heights converted (a side with a third coordinate): the elevation of a
// PNEZD line, the third number of a plain line, replaced in its place; a
// line without one gets none; a point whose height fails is a bad point
// with no value of its own left in its coordinate and elevation fields.
TEST(BlockConverter, ReplacesElevationsWhereHeightsAreConverted) {
  Layout grid;
  grid.decimals = 2;
  grid.heights = true;
  grid.height_decimals = 3;
  Layout geo = grid;
  geo.in.geographic = geo.out.geographic = true;
  geo.decimals = 4;
  const struct {
    const char* text;
    Layout layout;
    LayoutRequest request;
    const char* output;
    const char* errors;
  } cases[] = {
      // PNEZD: the elevation (metres or feet) to 0.001, an empty one left
      // empty, the description kept.
      {"P,N,E,Z,D\n1,200.5,100.25,12.5,\"PIN, FOUND\"\n2,201,101,,TBM\n", grid,
       Ask(Order::kPnezd), "P,N,E,Z,D\n1,2200.50,1100.25,-18.000,\"PIN, FOUND\"\n2,2201.00,1101.00,,TBM\n",
       ""},
      // Plain lines of three numbers: the third is the height; a line of
      // two keeps two.
      {"45 15 100\n46 16 0.25\n47 17\n", geo, {},
       "1045.0000 2015.0000 69.500\n1046.0000 2016.0000 -30.250\n1047.0000 2017.0000\n", ""},
      // The elevation before the coordinates, named by the header.
      {"h,lat,lon\n10,45,15\n", geo, {}, "h,lat,lon\n-20.500,1045.0000,2015.0000\n", ""},
      // Bad points: the height step fails, the position fails, the
      // elevation is no number.
      {"1,5,6,999,A\n2,5,13,10,B\n3,5,6,x,C\n", grid, Ask(Order::kPnezd),
       "1,*,*,*,A\n2,*,*,*,B\n3,*,*,*,C\n",
       "in:1: status 8\nin:2: status 7\nin:3: elevation not a number: 'x'\n"},
  };
  for (const auto& c : cases) {
    std::string errors;
    EXPECT_EQ(Convert(c.text, c.layout, c.request, &errors), c.output) << c.text;
    EXPECT_EQ(errors, c.errors) << c.text;
  }
  // Without heights the elevation passes as read.
  Layout plain;
  plain.decimals = 1;
  EXPECT_EQ(Convert("1,2,3,7.25,x\n", plain, Ask(Order::kPnezd)), "1,2002.0,1003.0,7.25,x\n");

  // GeoJSON: the height is the position's third member, not a property.
  Layout json = geo;
  json.decimals = 1;
  json.format = OutputFormat::kGeoJson;
  EXPECT_EQ(Convert("name;lat;lon;h\nA;1;2;40\nB;1;2;\n", json, {}),
            ",\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":"
            "[2002.0,1001.0,9.500]},\"properties\":{\"name\":\"A\"}}"
            ",\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":"
            "[2002.0,1001.0]},\"properties\":{\"name\":\"B\"}}");
}

// A number written to GeoJSON waits for its column's type (DeferredOutput).
std::string Deferred(int field, const std::string& text) {
  return kDeferredMark + std::to_string(field) + kDeferredEnd + text;
}

// JSON numbers: a decimal point whatever the text output uses, properties
// as written (numbers when their columns hold numbers only), and the
// coordinate system named.
TEST(BlockConverter, WritesJsonNumbersAsJson) {
  Layout json;
  json.out.geographic = true;
  json.in.geographic = true;
  json.decimals = 2;
  json.factors = true;
  json.format = OutputFormat::kGeoJson;
  EXPECT_EQ(Convert("P;Lat;Lon;Z;Code;Id\nA;1,5;2,25;1,50;1E5;101\n", json,
                    Ask(Order::kDefault, -1, "", "", true)),
            ",\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[2002.25,1001.50]},"
            "\"properties\":{\"P\":\"A\",\"Z\":\"1,50\",\"Code\":" +
                Deferred(4, "1E5") + ",\"Id\":" + Deferred(5, "101") + ","
            "\"convergence\":0.50000000,\"scale_factor\":0.9996000000,"
            "\"elevation_factor\":0.9999985000,\"combined_factor\":0.9995985006}}");
  EXPECT_EQ(FeatureCollectionStart(""), "{\"type\":\"FeatureCollection\",\"features\":[");
  EXPECT_EQ(FeatureCollectionStart("urn:ogc:def:crs:EPSG::2229"),
            "{\"type\":\"FeatureCollection\",\"crs\":{\"type\":\"name\",\"properties\":"
            "{\"name\":\"urn:ogc:def:crs:EPSG::2229\"}},\"features\":[");
}

// Each --format name gives its writer, and the writer the start and end of
// its document around the lines: nothing for text, the FeatureCollection
// (naming its coordinate system) for GeoJSON.
TEST(RecordWriter, EachFormatFramesItsDocument) {
  struct Case {
    const char* name;
    bool known;
    OutputFormat format;
    bool names_crs;
    const char* document;  // Start("urn:x") + End()
  } cases[] = {
      {"text", true, OutputFormat::kText, false, ""},
      {"geojson", true, OutputFormat::kGeoJson, true,
       "{\"type\":\"FeatureCollection\",\"crs\":{\"type\":\"name\",\"properties\":"
       "{\"name\":\"urn:x\"}},\"features\":[\n]}\n"},
      {"GeoJSON", false, OutputFormat::kText, false, ""},
      {"json", false, OutputFormat::kText, false, ""},
      {"", false, OutputFormat::kText, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputFormat format = OutputFormat::kText;
    ASSERT_EQ(ParseOutputFormat(c.name, &format), c.known);
    if (!c.known) continue;
    EXPECT_EQ(format, c.format);
    const std::unique_ptr<RecordWriter> writer = MakeRecordWriter(format);
    EXPECT_EQ(writer->NamesCrs(), c.names_crs);
    EXPECT_EQ(writer->Start("urn:x") + writer->End(), c.document);
  }
}

}  // namespace
}  // namespace zonvert_cli

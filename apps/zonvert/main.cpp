// zonvert: the command-line tool.  Converts the points of survey files and
// of standard input between zones and geographic systems through the
// engine (zv.h), keeping every line in its place.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "describe.h"
#include "operations.h"
#include "output.h"
#include "pipeline.h"
#include "records.h"
#include "text.h"
#include "threads.h"
#include "zv.h"

#ifndef ZONVERT_VERSION
#define ZONVERT_VERSION "unknown"
#endif

namespace {

using namespace zonvert_cli;

constexpr int kExitOk = 0;
constexpr int kExitBadPoints = 1;
constexpr int kExitUsage = 2;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;  // pi/180

const char kUsage[] =
    "usage: zonvert COMMAND [OPTIONS] [INPUT...]\n"
    "\n"
    "Commands:\n"
    "  convert FROM TO       points of FROM to TO; each a zone (catalogue key,\n"
    "                        EPSG code, zone code) or a geographic system (nad27,\n"
    "                        nad83, wgs84, epsg:4267, ...); the datum step follows\n"
    "                        from the two datums\n"
    "  to-grid ZONE          latitude longitude to easting northing of ZONE\n"
    "  to-geo ZONE           easting northing of ZONE to latitude longitude\n"
    "  grid-to-grid FROM TO  easting northing of FROM to TO (datum step as convert)\n"
    "  shift 27to83|83to27   NADCON datum shift of latitude longitude\n"
    "  operations FROM TO    the EPSG datum operations between the two sides'\n"
    "                        datums, the one a point takes first: code, accuracy,\n"
    "                        name, area of use, grids found or missing\n"
    "  zones [TEXT]          the zone catalogue, or the zones matching TEXT;\n"
    "                        --at LAT LON: the zones whose area of use holds\n"
    "                        the point, the most specific first\n"
    "  describe ZONE [--wkt|--projjson]   the zone's catalogue row, every\n"
    "                        column, and the zone as opened; or the zone as\n"
    "                        WKT2:2019 or PROJJSON (in its unit, or -u's)\n"
    "  describe FROM TO      the transformer from FROM to TO: its sides and\n"
    "                        datum step, every candidate operation\n"
    "\n"
    "INPUT: files, '-' for standard input, or points as numbers (two per point).\n"
    "Without INPUT, standard input is read.\n"
    "\n"
    "Units and angles:\n"
    "  -u, --units m|us-ft|ft   grid unit of both zones (us-ft 1200/3937 m,\n"
    "                           ft 0.3048 m); default: each zone's own unit\n"
    "  --from-units U, --to-units U   the same for one side\n"
    "  -a, --angles deg|sec|dms geographic values in decimal degrees (default;\n"
    "                           34d03'13.3\"N and the like are read too),\n"
    "                           arc-seconds, or written as 34°03'13.30000\"N\n"
    "  --hemisphere north|south UTM-style zones\n"
    "  --cm DEG                 central meridian of zone codes nn61 (required\n"
    "                           there, ignored elsewhere)\n"
    "  --merc-lat-ts DEG, --merc-cm DEG   latitude of true scale and central\n"
    "                           meridian of Mercator zones nn99 (required there)\n"
    "  --datum auto|none|27to83|83to27    datum step of convert, grid-to-grid\n"
    "  --operation EPSG:NNNN    the datum step is that EPSG operation (run in\n"
    "                           the direction needed), not the best one at\n"
    "                           each point\n"
    "  -v, --verbose            the datum operation(s) applied and their\n"
    "                           accuracy, on standard error\n"
    "  --method exact|legacy    the published projections, exact to the last\n"
    "                           digit (default), or the maths of the DLL's\n"
    "                           exports; they differ by up to 0.4 m in\n"
    "                           Transverse Mercator 6-10 degrees from the\n"
    "                           meridian (12 mm within 6), 0.69 m in the\n"
    "                           Hungarian grid, 0.94 m in Mercator (0.3 % with\n"
    "                           a latitude of true scale), 6 mm or less in\n"
    "                           Lambert, Cassini-Soldner and Bonne zones\n"
    "                           (docs/methods.md)\n"
    "\n"
    "Files:\n"
    "  --delimiter comma|tab|semicolon|blank|auto   (default: detected)\n"
    "  --header, --no-header    the first line is (not) a header (detected)\n"
    "  --columns A,B            fields of the two coordinates, by number (from 1)\n"
    "                           or header name, in the order of --order\n"
    "  --order pnezd|penzd|xy|yx|latlon|lonlat   layout of the points (pnezd:\n"
    "                           point, northing, easting, elevation, description)\n"
    "  --elevation-column C     field of the elevation (pnezd, penzd: 4)\n"
    "  --decimal-comma          numbers written 34,05 (fields then separated by\n"
    "                           tabs, semicolons or blanks)\n"
    "  -d, --decimals N         decimals written (default 3 grid, 9 degrees,\n"
    "                           5 seconds)\n"
    "  --format text|geojson    the input's lines, or a GeoJSON FeatureCollection\n"
    "  -o, --output FILE        write to FILE (never one of the inputs), put in\n"
  "                           place when the run succeeds; a device or FIFO\n"
  "                           is written to as it is\n"
  "  --max-line-length N      longer lines are bad lines (default 1048576 bytes)\n"
    "\n"
    "Area of use:\n"
    "  --strict                 points more than 3 degrees outside a zone's area\n"
    "                           of use are bad points (by default they are\n"
    "                           converted and counted on standard error)\n"
    "\n"
    "Surveyor's factors:\n"
    "  --factors                append the meridian convergence (degrees) and the\n"
    "                           scale factor in the grid zone; with an elevation,\n"
    "                           the elevation and combined factors too\n"
    "  --height H               elevation of every point (in the input's grid\n"
    "                           unit, else the output's)\n"
    "\n"
    "Other:\n"
    "  -j, --jobs N             worker threads (default: all cores)\n"
    "  --data DIR               data directory (con_dos.asc, zones.csv, grids);\n"
    "                           default: $ZONVERT_DATA, else the data installed\n"
    "                           with zonvert (PREFIX/share/zonvert)\n"
    "  --root DIR               the same as --data DIR/template\n"
    "  --version, -h, --help\n"
    "\n"
    "Examples:\n"
    "  zonvert convert spcs27:0405 spcs83:0405 --to-units ft survey.csv\n"
    "      a PNEZD CSV export (header Point,Northing,Easting,...) from NAD 27 to\n"
    "      NAD 83 State Plane California V in international feet\n"
    "  zonvert convert epsg:26745 epsg:26945 --order pnezd --factors job.txt\n"
    "      a blank-separated PNEZD file without header, metres, with factors\n"
    "  zonvert to-geo utm:wgs84:33N --angles dms points.csv\n"
    "  zonvert convert spcs83:0405 nad83 --format geojson -o pts.geojson pts.csv\n"
    "\n"
    "Exit status: 0 every point converted, 1 some line not converted,\n"
    "2 usage or file error.  Manual: man zonvert, and the full manual\n"
    "PREFIX/share/doc/zonvert/zonvert.md (docs/zonvert.md in the source).\n";

const char* CommandUsage(std::string_view command) {
  if (command == "convert") return "usage: zonvert convert FROM TO [OPTIONS] [INPUT...]\n";
  if (command == "to-grid") return "usage: zonvert to-grid ZONE [OPTIONS] [INPUT...]\n";
  if (command == "to-geo") return "usage: zonvert to-geo ZONE [OPTIONS] [INPUT...]\n";
  if (command == "grid-to-grid") return "usage: zonvert grid-to-grid FROM TO [OPTIONS] [INPUT...]\n";
  if (command == "shift") return "usage: zonvert shift 27to83|83to27 [OPTIONS] [INPUT...]\n";
  if (command == "zones") return "usage: zonvert zones [TEXT] [--at LAT LON] [--data DIR]\n";
  if (command == "describe") {
    return "usage: zonvert describe ZONE [--wkt|--projjson] [OPTIONS]\n"
           "       zonvert describe FROM TO [--operation EPSG:NNNN] [OPTIONS]\n";
  }
  if (command == "operations") return "usage: zonvert operations FROM TO [OPTIONS]\n";
  return nullptr;
}

// Prints a message on standard error, every byte that could move the
// terminal escaped (names given by the user or found in files).
void Complain(const std::string& message) {
  std::fprintf(stderr, "zonvert: %s\n", Printable(message).c_str());
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "zonvert: %s\nTry 'zonvert --help'.\n", Printable(message).c_str());
  return kExitUsage;
}

// Everything the command line says.
struct Options {
  std::string command;
  std::vector<std::string> positional;
  std::string units, from_units, to_units;
  std::string angles = "deg";
  std::string hemisphere;
  double cm = NAN, merc_lat_ts = NAN, merc_cm = NAN;  // NaN: not given
  std::string datum;
  std::string operation;  // --operation EPSG:NNNN, or ""
  bool verbose = false;
  int method = ZV_METHOD_EXACT;
  LayoutRequest request;
  int decimals = -1;
  std::string format = "text";
  std::string output;
  bool factors = false;
  bool strict = false;
  bool at = false;  // zones --at LAT LON
  double at_lat = NAN, at_lon = NAN;
  double height = NAN;
  unsigned jobs = 0;
  std::size_t max_line_length = kMaxLineBytes;
  std::string data;
  bool help = false;
  DescribeFormat describe = DescribeFormat::kRow;  // --wkt, --projjson
};

bool ParseUnit(std::string_view text, int* unit) {
  if (text == "m" || text == "metre" || text == "meter") *unit = ZV_METRE;
  else if (text == "us-ft" || text == "usft" || text == "us-foot") *unit = ZV_US_FOOT;
  else if (text == "ft" || text == "foot" || text == "int-ft") *unit = ZV_FOOT;
  else return false;
  return true;
}

const char* UnitName(int unit) {
  return unit == ZV_US_FOOT ? "us-ft" : unit == ZV_FOOT ? "ft" : "m";
}

bool ParseInteger(std::string_view text, long low, long high, long* value) {
  double v = 0.0;
  if (!ParseNumber(text, false, &v) || v != std::floor(v) || v < low || v > high) return false;
  *value = static_cast<long>(v);
  return true;
}

// Reads the command line; returns -1 when it is fine, else an exit status.
int ParseCommandLine(int argc, char** argv, Options* o) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    const bool looks_number = arg.size() >= 2 && arg[0] == '-' &&
                              ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-' || looks_number) {
      if (o->command.empty()) o->command = arg;
      else o->positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string name, value;
    bool has_value = false;
    if (arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      name = arg.substr(0, eq);
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        has_value = true;
      }
    } else {
      name = arg.substr(0, 2);
      if (arg.size() > 2) {
        value = arg.substr(2);
        has_value = true;
      }
    }
    const auto take = [&](std::string* out) {
      if (has_value) {
        *out = value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    const auto flag = [&] { return !has_value; };
    std::string v;
    if (name == "-h" || name == "--help") {
      o->help = true;
    } else if (name == "--version") {
      std::printf("zonvert %s\n", ZONVERT_VERSION);
      return kExitOk;
    } else if (name == "-u" || name == "--units" || name == "--grid-units") {
      if (!take(&o->units)) return Usage(name + " needs a value");
    } else if (name == "--from-units") {
      if (!take(&o->from_units)) return Usage(name + " needs a value");
    } else if (name == "--to-units") {
      if (!take(&o->to_units)) return Usage(name + " needs a value");
    } else if (name == "-a" || name == "--angles" || name == "--angle-units") {
      if (!take(&o->angles)) return Usage(name + " needs a value");
      if (o->angles != "deg" && o->angles != "sec" && o->angles != "dms") {
        return Usage("angles must be deg, sec or dms, not " + Quote(o->angles));
      }
    } else if (name == "--hemisphere") {
      if (!take(&o->hemisphere)) return Usage(name + " needs a value");
      if (o->hemisphere != "north" && o->hemisphere != "south") {
        return Usage("--hemisphere must be north or south");
      }
    } else if (name == "--cm" || name == "--merc-lat-ts" || name == "--merc-cm") {
      double* target = name == "--cm" ? &o->cm : name == "--merc-cm" ? &o->merc_cm : &o->merc_lat_ts;
      if (!take(&v) || !ParseNumber(v, false, target)) return Usage(name + " needs a number");
    } else if (name == "--method") {
      std::string v;
      if (!take(&v)) return Usage(name + " needs a value");
      if (v == "exact") {
        o->method = ZV_METHOD_EXACT;
      } else if (v == "legacy") {
        o->method = ZV_METHOD_LEGACY;
      } else {
        return Usage("--method must be exact or legacy");
      }
    } else if (name == "--datum") {
      if (!take(&o->datum)) return Usage(name + " needs a value");
      if (o->datum != "auto" && o->datum != "none" && o->datum != "27to83" && o->datum != "83to27") {
        return Usage("--datum must be auto, none, 27to83 or 83to27");
      }
    } else if (name == "--operation") {
      if (!take(&o->operation) || o->operation.empty()) {
        return Usage(name + " needs an EPSG operation code (EPSG:NNNN)");
      }
    } else if ((name == "-v" || name == "--verbose") && flag()) {
      o->verbose = true;
    } else if (name == "--delimiter") {
      if (!take(&v)) return Usage(name + " needs a value");
      if (v == "comma" || v == ",") o->request.delimiter = ',';
      else if (v == "tab" || v == "\t") o->request.delimiter = '\t';
      else if (v == "semicolon" || v == ";") o->request.delimiter = ';';
      else if (v == "blank" || v == "space" || v == " ") o->request.delimiter = ' ';
      else if (v == "auto") o->request.delimiter = 0;
      else return Usage("--delimiter must be comma, tab, semicolon, blank or auto");
    } else if (name == "--header" && flag()) {
      o->request.header = 1;
    } else if (name == "--no-header" && flag()) {
      o->request.header = 0;
    } else if (name == "--columns") {
      if (!take(&v)) return Usage(name + " needs a value");
      const std::size_t comma = v.find(',');
      if (comma == std::string::npos || comma == 0 || comma + 1 == v.size() ||
          v.find(',', comma + 1) != std::string::npos) {
        return Usage("--columns takes two fields: A,B");
      }
      o->request.columns[0] = v.substr(0, comma);
      o->request.columns[1] = v.substr(comma + 1);
      for (const std::string& c : o->request.columns) {
        long n = 0;
        if (!c.empty() && c.find_first_not_of("0123456789") == std::string::npos &&
            !ParseInteger(c, 1, 100000, &n)) {
          return Usage("column numbers start at 1: " + Quote(c));
        }
      }
    } else if (name == "--order") {
      if (!take(&v) || !ParseOrder(v, &o->request.order)) {
        return Usage("--order must be pnezd, penzd, xy, yx, latlon or lonlat");
      }
    } else if (name == "--elevation-column") {
      if (!take(&o->request.elevation_column)) return Usage(name + " needs a value");
      if (o->request.elevation_column == "0") return Usage("column numbers start at 1");
    } else if (name == "--decimal-comma" && flag()) {
      o->request.decimal_comma = true;
    } else if (name == "-d" || name == "--decimals") {
      long n = 0;
      if (!take(&v) || !ParseInteger(v, 0, kMaxDecimals, &n)) {
        return Usage("--decimals must be 0 to 17");
      }
      o->decimals = static_cast<int>(n);
    } else if (name == "--format") {
      if (!take(&o->format) || (o->format != "text" && o->format != "geojson")) {
        return Usage("--format must be text or geojson");
      }
    } else if (name == "-o" || name == "--output") {
      if (!take(&o->output) || o->output.empty()) return Usage(name + " needs a file name");
    } else if ((name == "--wkt" || name == "--projjson") && flag()) {
      o->describe = name == "--wkt" ? DescribeFormat::kWkt : DescribeFormat::kProjJson;
    } else if (name == "--factors" && flag()) {
      o->factors = true;
    } else if (name == "--strict" && flag()) {
      o->strict = true;
    } else if (name == "--at") {
      std::string lon;
      if (!take(&v) || i + 1 >= args.size()) return Usage("--at needs a latitude and a longitude");
      lon = args[++i];
      if (!ParseAngle(v, Axis::kLatitude, false, &o->at_lat) ||
          !ParseAngle(lon, Axis::kLongitude, false, &o->at_lon) || std::fabs(o->at_lat) > 90.0) {
        return Usage("--at needs a latitude and a longitude in degrees, not " + Quote(v) + " " +
                     Quote(lon));
      }
      o->at = true;
    } else if (name == "--height") {
      if (!take(&v) || !ParseNumber(v, false, &o->height)) return Usage("--height needs a number");
    } else if (name == "--max-line-length") {
      long n = 0;
      if (!take(&v) || !ParseInteger(v, 1, 1L << 30, &n)) {
        return Usage("--max-line-length must be 1 to 1073741824 bytes");
      }
      o->max_line_length = static_cast<std::size_t>(n);
    } else if (name == "-j" || name == "--jobs") {
      long n = 0;
      if (!take(&v) || !ParseInteger(v, 0, 1024, &n)) return Usage("--jobs must be 0 to 1024");
      o->jobs = static_cast<unsigned>(n);
    } else if (name == "--data") {
      if (!take(&o->data)) return Usage(name + " needs a directory");
    } else if (name == "--root") {
      if (!take(&v)) return Usage(name + " needs a directory");
      o->data = v + "/template";
    } else {
      return Usage("unknown option " + Quote(arg));
    }
  }
  return -1;
}

// One side of a conversion as opened.
struct Side {
  std::string name;
  bool geographic = false;
  int grid_unit = ZV_METRE;  // the unit applied to a zone side
  std::string key;           // a zone side's catalogue key, or ""
  bool south = false;        // a zone side's false northing is 10000000 m
  std::string datum;         // nad27, nad83, wgs84, another datum, or ""
  std::string datum_code;    // a zone side's EPSG datum code ("6314"), or ""
};

// The datum of a geographic system named by the user (its catalogue row).
std::string GeographicDatum(const zv_context* context, const std::string& name) {
  const long index = zv_catalogue_find(context, name.c_str());
  zv_catalogue_row row{};
  if (index < 0 || !zv_catalogue_row_at(context, static_cast<std::size_t>(index), &row)) return "";
  return row.datum;
}

// The options of a zone side as the command line gives them: the unit
// asked for, else the zone's own (ZV_ZONE_UNIT); the values from the call
// (NaN when not given).
zv_zone_options SideOptions(const Options& o, const std::string& unit) {
  zv_zone_options options;
  zv_zone_options_init(&options);
  options.grid_unit = ZV_ZONE_UNIT;
  if (!unit.empty()) ParseUnit(unit, &options.grid_unit);
  if (!o.hemisphere.empty()) options.hemisphere = o.hemisphere == "south" ? ZV_SOUTH : ZV_NORTH;
  options.central_meridian = o.cm;
  options.merc_lat_ts = o.merc_lat_ts;
  options.merc_central_meridian = o.merc_cm;
  options.method = o.method;
  return options;
}

// A zone or transformer that did not open: the engine's message, then the
// option that supplies what was missing.  Exit status 2.
int OpenFailure(int code, const char* message, const Options& o) {
  Complain(message);
  if (code == ZV_ERR_MISSING_CENTRAL_MERIDIAN) {
    std::fprintf(stderr, "zonvert: give its central meridian with --cm DEG\n");
  } else if (code == ZV_ERR_MISSING_MERCATOR) {
    std::string missing;
    if (std::isnan(o.merc_lat_ts)) missing = "--merc-lat-ts DEG (latitude of true scale)";
    if (std::isnan(o.merc_cm)) {
      missing += std::string(missing.empty() ? "" : " and ") + "--merc-cm DEG (central meridian)";
    }
    std::fprintf(stderr, "zonvert: give %s\n", missing.c_str());
  } else if (code == ZV_ERR_DATUM) {
    std::fprintf(stderr, "zonvert: see \"The datum step\" in docs/zonvert.md\n");
  } else if (code == ZV_ERR_GRID_MISSING) {
    std::fprintf(stderr,
                 "zonvert: 'zonvert operations FROM TO' lists the operations and the grids each "
                 "reads; see \"The datum step\" in docs/zonvert.md\n");
  }
  return kExitUsage;
}

// Describes an opened zone side.  An EPSG code names the zone in one
// unit: another unit given contradicts it (a catalogue key or a zone code
// names the zone; a unit given wins).  False with a message.
bool DescribeZoneSide(const zv_zone* zone, const std::string& name, const std::string& unit,
                      Side* side, std::string* error) {
  side->name = name;
  side->geographic = false;
  zv_zone_info info;
  zv_zone_describe(zone, &info);
  side->grid_unit = info.grid_unit;
  side->key = info.key;
  side->south = info.south != 0;
  side->datum = info.datum;
  side->datum_code = info.datum_code;
  std::string lower = name;
  for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  const bool epsg_name = lower.find("epsg") != std::string::npos;  // epsg:N, EPSG::N, epsg N
  if (!unit.empty() && epsg_name && info.named_unit >= 0 && info.grid_unit != info.named_unit) {
    *error = name + " is the zone in " + UnitName(info.named_unit) + "; unit " + unit +
             " contradicts it (name the zone by key or by the EPSG code of that unit)";
    return false;
  }
  return true;
}

// The EPSG code a side's name gives (epsg:N, EPSG::N,
// urn:ogc:def:crs:EPSG::N, any case), or "".
std::string EpsgCode(const std::string& name) {
  std::string lower = name;
  for (char& ch : lower) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  for (const char* prefix : {"urn:ogc:def:crs:epsg::", "epsg::", "epsg:"}) {
    const std::size_t length = std::strlen(prefix);
    if (lower.compare(0, length, prefix) != 0) continue;
    const std::string digits = lower.substr(length);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return "";
    }
    return digits;
  }
  return "";
}

// EPSG datum 6NNN and its geographic 2D CRS 4NNN.
constexpr long kDatumToGeographicCrs = 2000;

// The coordinate reference system a GeoJSON output names, as an URN.
// Latitude and longitude on NAD 83 or WGS 84 are what RFC 7946 has (no
// name needed: ""); latitude and longitude on another datum name its
// geographic system; grid coordinates the EPSG code of the zone in the unit
// written (the catalogue's code per unit, the southern code for a southern
// UTM zone).  False with a message when there is no such code.
bool GeoJsonCrs(const zv_context* context, const Side& out, const std::string& geographic_datum,
                const Side* zone, const zv_transformer_options& options, std::string* crs,
                std::string* error) {
  crs->clear();
  const auto urn = [](const std::string& code) { return "urn:ogc:def:crs:EPSG::" + code; };
  if (out.geographic) {
    if (geographic_datum == "nad83" || geographic_datum == "wgs84") return true;
    // A geographic CRS of the EPSG registry named by its code.
    const std::string epsg = EpsgCode(out.name);
    if (geographic_datum.empty() && !epsg.empty()) {
      *crs = urn(epsg);
      return true;
    }
    zv_catalogue_row row{};
    for (std::size_t i = 0; zv_catalogue_row_at(context, i, &row); ++i) {
      // A geographic row (an EPSG projected row has no zone code either).
      if (std::strcmp(row.family, "geog") == 0 && geographic_datum == row.datum && *row.epsg) {
        *crs = urn(row.epsg);
        return true;
      }
    }
    // The geographic CRS of a zone's datum in the registry: EPSG numbers
    // most geographic 2D CRSs of datum 6NNN as 4NNN; the engine confirms
    // it (no datum step between the zone and that CRS).
    long datum_code = 0;
    if (zone != nullptr && ParseInteger(zone->datum_code, 6001, 6999, &datum_code)) {
      const std::string code = std::to_string(datum_code - kDatumToGeographicCrs);
      zv_transformer* t = zv_transformer_open(context, zone->name.c_str(), ("epsg:" + code).c_str(),
                                              &options, nullptr, 0);
      const bool same = t != nullptr && zv_transformer_datum_step(t) == ZV_DATUM_NONE &&
                        zv_transformer_zone(t, ZV_TARGET) == nullptr;
      zv_transformer_close(t);
      if (same) {
        *crs = urn(code);
        return true;
      }
    }
    *error = "GeoJSON output of latitude and longitude on the " +
             (geographic_datum.empty() ? std::string("unknown") : geographic_datum) +
             " datum needs its EPSG code, which the catalogue does not have; write text "
             "(--format text)";
    return false;
  }
  const long index = out.key.empty() ? -1 : zv_catalogue_find(context, out.key.c_str());
  zv_catalogue_row row{};
  std::string code;
  const bool found = index >= 0 && zv_catalogue_row_at(context, static_cast<std::size_t>(index), &row);
  // A zone whose parameters come from the call is not the zone of its code.
  const bool from_call = found && std::strstr(row.name, "from the call") != nullptr;
  if (found && !from_call) {
    const std::string unit = UnitName(out.grid_unit);
    if (out.south) {
      if (unit == row.unit) code = row.epsg_south;
    } else if (unit == row.unit) {
      code = row.epsg;
    } else if (out.grid_unit == ZV_US_FOOT) {
      code = row.epsg_us_ft;
    } else if (out.grid_unit == ZV_FOOT) {
      code = row.epsg_ft;
    }
  }
  if (code.empty()) {
    *error = "GeoJSON output names its coordinate system by EPSG code, and " + out.name +
             (from_call ? std::string(" with parameters from the call")
                        : std::string(" in ") + UnitName(out.grid_unit)) +
             " has none; write text (--format text), or to a zone or unit that has one "
             "(zonvert zones lists the codes)";
    return false;
  }
  *crs = urn(code);
  return true;
}

double MetresPerUnit(int unit) {
  return unit == ZV_US_FOOT ? 1200.0 / 3937.0 : unit == ZV_FOOT ? 0.3048 : 1.0;
}

// Degrees as short text: 3, 0.5.
std::string FormatDegrees(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// An area of use as zv_catalogue_row gives it: degrees, west greater than
// east across 180 degrees.
struct Box {
  double south, west, north, east;
};

constexpr double kFullTurnDeg = 360.0;

double BoxWidth(const Box& box) {
  const double width = box.east - box.west;
  return width < 0.0 ? width + kFullTurnDeg : width;
}

// True when the box holds the point (its edges included).
bool BoxHolds(const Box& box, double lat, double lon) {
  if (!(lat >= box.south && lat <= box.north)) return false;
  double east_of_west = std::fmod(lon - box.west, kFullTurnDeg);
  if (east_of_west < 0.0) east_of_west += kFullTurnDeg;
  return east_of_west <= BoxWidth(box) || BoxWidth(box) >= kFullTurnDeg;
}

// --verbose: which candidate operation of the datum step each converted
// point took, as the engine reports it (zv_transform_operations: a grid
// that does not cover a point passes it on to a later candidate, and that
// later one is counted).
struct OperationTally {
  std::vector<zv_operation_info> candidates;
  std::unique_ptr<std::atomic<std::size_t>[]> counts;  // one per candidate

  // Counts the points of a batch whose status is ZV_OK by the candidate
  // each took (operation: an index of candidates, or -1).
  void Count(std::size_t n, const int* operation, const int* status) {
    for (std::size_t i = 0; i < n; ++i) {
      if (status[i] != ZV_OK || operation[i] < 0) continue;
      const auto k = static_cast<std::size_t>(operation[i]);
      if (k < candidates.size()) counts[k].fetch_add(1, std::memory_order_relaxed);
    }
  }
};

// The engine behind the lines.
class EngineConverter : public Converter {
 public:
  enum class Mode { kTransform, kToGrid, kToGeo, kShift };

  ~EngineConverter() override {
    zv_transformer_close(transformer_);
    zv_zone_close(zone_);
  }

  Mode mode = Mode::kTransform;
  zv_transformer* transformer_ = nullptr;
  zv_zone* zone_ = nullptr;
  const zv_context* context_ = nullptr;
  int direction_ = 0;
  // Factors: the grid zone they are of (the converting zone itself, not
  // owned here), and whether its coordinates are the output (else the
  // input) of the conversion.
  const zv_zone* factor_zone_ = nullptr;
  bool factor_on_output_ = true;
  double metres_per_unit_ = 1.0;
  double a_ = 0.0, e2_ = 0.0;
  // Areas of use: the zone of to-grid and to-geo whose area the points
  // are checked against (a transformer checks both its zones, a shift
  // nothing), what --strict asks, and the zone names for messages.
  const zv_zone* area_from_ = nullptr;  // to-geo's zone
  const zv_zone* area_to_ = nullptr;    // to-grid's zone
  bool strict_ = false;
  std::string area_names_;
  OperationTally* tally_ = nullptr;  // --verbose of a transform, else null

  // Flags the points outside the area of use in batch->outside: a
  // transform from the source's geographic position, to-grid before the
  // conversion (its input is overwritten), to-geo after it.
  void CheckBefore(Batch* batch) const {
    if (mode == Mode::kToGrid) {
      zv_check_area(area_to_, batch->n, batch->a, batch->b, ZV_AREA_MARGIN_DEG, batch->outside);
    }
  }
  void CheckAfter(Batch* batch) const {
    const std::size_t n = batch->n;
    if (mode == Mode::kToGeo) {
      zv_check_area(area_from_, n, batch->a, batch->b, ZV_AREA_MARGIN_DEG, batch->outside);
    }
    if (!strict_ || batch->outside == nullptr) return;
    for (std::size_t i = 0; i < n; ++i) {
      if (batch->outside[i] != 0 && batch->status[i] == ZV_OK) {
        batch->status[i] = ZV_OUTSIDE_AREA;
        batch->a[i] = batch->b[i] = NAN;
      }
    }
  }

  void Convert(Batch* batch) const override {
    const std::size_t n = batch->n;
    thread_local std::vector<double> lat, lon;
    thread_local std::vector<int> status;
    if (batch->outside != nullptr) CheckBefore(batch);
    if (factor_zone_ != nullptr) {
      lat.resize(n);
      lon.resize(n);
      status.resize(n);
      if (!factor_on_output_) {
        zv_to_geo(factor_zone_, n, batch->a, batch->b, lat.data(), lon.data(), nullptr);
      } else if (mode == Mode::kToGrid) {
        // The factors at the point given, not at the inverse of its grid
        // values: at a pole that inverse has lost the meridian, and with
        // it the convergence.
        std::copy(batch->a, batch->a + n, lat.begin());
        std::copy(batch->b, batch->b + n, lon.begin());
      }
    }
    // --verbose: the candidate each point takes, from the transformer
    // itself (before the conversion below overwrites the input).
    thread_local std::vector<double> taken_a, taken_b;
    thread_local std::vector<int> taken_status, taken;
    if (tally_ != nullptr && mode == Mode::kTransform) {
      taken_a.resize(n);
      taken_b.resize(n);
      taken_status.resize(n);
      taken.resize(n);
      zv_transform_operations(transformer_, n, batch->a, batch->b, taken_a.data(), taken_b.data(),
                              taken_status.data(), taken.data());
    }
    switch (mode) {
      case Mode::kTransform:
        zv_transform_checked(transformer_, n, batch->a, batch->b, batch->a, batch->b, batch->status,
                             ZV_AREA_MARGIN_DEG, batch->outside);
        break;
      case Mode::kToGrid:
        zv_to_grid(zone_, n, batch->a, batch->b, batch->a, batch->b, batch->status);
        break;
      case Mode::kToGeo:
        zv_to_geo(zone_, n, batch->a, batch->b, batch->a, batch->b, batch->status);
        break;
      case Mode::kShift:
        zv_shift(context_, direction_, n, batch->a, batch->b, batch->a, batch->b, batch->status);
        break;
    }
    if (batch->outside != nullptr) CheckAfter(batch);
    if (tally_ != nullptr && mode == Mode::kTransform) {
      tally_->Count(n, taken.data(), batch->status);
    }
    if (factor_zone_ == nullptr) return;
    if (factor_on_output_ && mode != Mode::kToGrid) {
      zv_to_geo(factor_zone_, n, batch->a, batch->b, lat.data(), lon.data(), nullptr);
    }
    zv_factors(factor_zone_, n, lat.data(), lon.data(), batch->convergence, nullptr, batch->scale,
               status.data());
    for (std::size_t i = 0; i < n; ++i) {
      // A point without factors (a Lambert cone's apex, a pole, a point
      // whose factors have no finite value) is not converted: its line
      // must not pass for a whole one with '*' in the factor columns.
      // The point itself was sound (the conversion took it): a factor
      // zone's inverse that gave no point back is the projection's fault.
      if (batch->status[i] == ZV_OK && status[i] != ZV_OK) {
        batch->status[i] = status[i] == ZV_BAD_INPUT ? ZV_NO_RESULT : status[i];
      }
      const double h = batch->height[i] * metres_per_unit_;
      if (status[i] != ZV_OK || batch->status[i] != ZV_OK || !std::isfinite(h)) {
        batch->elevation_factor[i] = NAN;
        batch->combined_factor[i] = NAN;
        if (status[i] != ZV_OK) batch->convergence[i] = batch->scale[i] = NAN;
        continue;
      }
      // Elevation factor R / (R + h), R the geometric mean radius of
      // curvature of the ellipsoid at the point.
      const double s = std::sin(lat[i] * kDegToRad);
      const double w = 1.0 - e2_ * s * s;
      const double radius = a_ * std::sqrt(1.0 - e2_) / w;
      batch->elevation_factor[i] = radius / (radius + h);
      batch->combined_factor[i] = batch->scale[i] * batch->elevation_factor[i];
    }
  }
  std::string StatusText(int status) const override {
    if (status == ZV_OUTSIDE_AREA) {
      return "outside the area of use of " + area_names_ + " (by more than " +
             FormatDegrees(ZV_AREA_MARGIN_DEG) + " degrees; latitude and longitude, or easting "
             "and northing, swapped?)";
    }
    return zv_status_text(status);
  }
};

// The zone list's header and one row of it (a UTM row with the hemisphere
// letter `hemisphere` when given, and that hemisphere's EPSG code).
void PrintZoneHeader() {
  std::printf("%6s  %-22s %-6s %-6s %-6s %-17s %s\n", "code", "key", "family", "datum", "unit",
              "epsg", "name");
}

void PrintZoneRow(const zv_catalogue_row& row, char hemisphere) {
  std::string key = row.key;
  std::string epsg = row.epsg;
  if (hemisphere != 0) {
    key += hemisphere;
    if (hemisphere == 'S') epsg = row.epsg_south;
  } else if (*row.epsg_south) {
    epsg += std::string("/") + row.epsg_south;
  }
  for (const char* other : {row.epsg_us_ft, row.epsg_ft}) {
    if (*other && epsg.find(other) == std::string::npos) epsg += std::string(",") + other;
  }
  const std::string code = row.has_code ? std::to_string(row.code) : "";
  std::printf("%6s  %-22s %-6s %-6s %-6s %-17s %s\n", code.c_str(), key.c_str(), row.family,
              row.datum, row.unit, epsg.c_str(), row.name);
}

// Areas whose sizes differ by less than this ratio count as alike when the
// zones at a point are ordered: between them, the current realization of
// a datum comes first (NAD 83 before NAD 27 for the same State Plane zone).
constexpr double kAlikeAreaRatio = 1.5;

// The zones whose area of use holds the point (a UTM row once per
// hemisphere whose area holds it), the most specific first: by size of
// area (square degrees, alike sizes together), then zones with an EPSG
// code before those defined by an ellipsoid only, current realizations
// before superseded ones, then by size and key.  Geographic systems are
// not listed.
struct ZoneAt {
  std::size_t row;
  char hemisphere;  // 'N', 'S' for a UTM row, else 0
  double size;      // square degrees
  bool epsg;        // the row has an EPSG code (the zone of a datum, not of an ellipsoid)
  int superseded;
  std::string key;
};

std::vector<ZoneAt> ZonesAt(const zv_context* context, const std::vector<std::size_t>& rows,
                            double lat, double lon) {
  std::vector<ZoneAt> found;
  for (const std::size_t index : rows) {
    zv_catalogue_row row;
    if (!zv_catalogue_row_at(context, index, &row) || std::strcmp(row.family, "geog") == 0) continue;
    const bool utm = row.has_area_south != 0;
    const Box boxes[2] = {{row.south, row.west, row.north, row.east},
                          {row.south_s, row.west_s, row.north_s, row.east_s}};
    const bool known[2] = {row.has_area != 0, row.has_area_south != 0};
    for (int k = 0; k < 2; ++k) {
      if (!known[k] || !BoxHolds(boxes[k], lat, lon)) continue;
      const char hemisphere = !utm ? 0 : k == 0 ? 'N' : 'S';
      const double size = BoxWidth(boxes[k]) * (boxes[k].north - boxes[k].south);
      const bool epsg = *row.epsg || *row.epsg_south || *row.epsg_us_ft || *row.epsg_ft;
      found.push_back({index, hemisphere, size, epsg, row.superseded, row.key});
    }
  }
  const auto alike = [](double size) {
    return std::floor(std::log(std::max(size, 1e-9)) / std::log(kAlikeAreaRatio));
  };
  std::stable_sort(found.begin(), found.end(), [&](const ZoneAt& a, const ZoneAt& b) {
    const double ca = alike(a.size), cb = alike(b.size);
    if (ca != cb) return ca < cb;
    if (a.epsg != b.epsg) return a.epsg;
    if (a.superseded != b.superseded) return a.superseded < b.superseded;
    if (a.size != b.size) return a.size < b.size;
    return a.key < b.key;
  });
  return found;
}

// The catalogue rows matching every word of the search text (and with
// --at, whose area of use holds the point), under a header line; none: a
// message on standard error and exit status 1.
int ListZones(const zv_context* context, const std::vector<std::string>& words, const Options& o) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  std::vector<std::size_t> rows(zv_catalogue_count(context) + 1);
  const std::size_t count = zv_catalogue_search(context, text.c_str(), 0, rows.data(), rows.size());
  rows.resize(std::min(count, rows.size()));
  if (o.at) {
    const std::vector<ZoneAt> found = ZonesAt(context, rows, o.at_lat, o.at_lon);
    if (found.empty()) {
      std::fprintf(stderr, "zonvert: no zone%s has an area of use that holds %s %s\n",
                   text.empty() ? "" : (" matching " + Quote(text)).c_str(),
                   FormatDegrees(o.at_lat).c_str(), FormatDegrees(o.at_lon).c_str());
      return kExitBadPoints;
    }
    PrintZoneHeader();
    for (const ZoneAt& zone : found) {
      zv_catalogue_row row;
      if (zv_catalogue_row_at(context, zone.row, &row)) PrintZoneRow(row, zone.hemisphere);
    }
    return kExitOk;
  }
  if (count == 0) {
    std::fprintf(stderr, "zonvert: no zone matches %s\n", Quote(text).c_str());
    return kExitBadPoints;
  }
  PrintZoneHeader();
  for (const std::size_t index : rows) {
    zv_catalogue_row row;
    if (zv_catalogue_row_at(context, index, &row)) PrintZoneRow(row, 0);
  }
  return kExitOk;
}

// A number in full: the shortest text that reads back to it.
std::string FullNumber(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The whole catalogue row of a zone or geographic system, every column
// labelled, then what the zone opened with the command line's options is.
int DescribeZone(const zv_context* context, const std::string& name, const Options& o) {
  const long index = zv_catalogue_find(context, name.c_str());
  zv_catalogue_row row{};
  const bool found = index >= 0 && zv_catalogue_row_at(context, static_cast<std::size_t>(index), &row);
  const auto line = [](const char* label, const std::string& value) {
    std::printf("%-16s %s\n", label, Printable(value).c_str());
  };
  const auto bound = [](int known, double value) { return known ? FullNumber(value) : std::string(); };
  if (found) {
    std::printf("catalogue row\n");
    line("code", row.has_code ? std::to_string(row.code) : "");
    line("key", row.key);
    line("family", row.family);
    line("name", row.name);
    line("ellipsoid", row.ellipsoid);
    line("datum", row.datum);
    line("unit", row.unit);
    line("epsg", row.epsg);
    line("epsg_us_ft", row.epsg_us_ft);
    line("epsg_ft", row.epsg_ft);
    line("epsg_south", row.epsg_south);
    line("definition", row.definition);
    line("south", bound(row.has_area, row.south));
    line("west", bound(row.has_area, row.west));
    line("north", bound(row.has_area, row.north));
    line("east", bound(row.has_area, row.east));
    line("south_s", bound(row.has_area_south, row.south_s));
    line("west_s", bound(row.has_area_south, row.west_s));
    line("north_s", bound(row.has_area_south, row.north_s));
    line("east_s", bound(row.has_area_south, row.east_s));
    line("superseded", std::to_string(row.superseded));
  }
  if (found && std::strcmp(row.family, "geog") == 0) return kExitOk;  // nothing to open
  const std::string unit = o.units.empty() ? o.to_units : o.units;
  const zv_zone_options options = SideOptions(o, unit);
  char message[512];
  int code = ZV_ERR_NONE;
  zv_zone* zone = zv_zone_open_ex(context, name.c_str(), &options, &code, message, sizeof message);
  if (zone == nullptr) {
    if (!found) {
      // A geographic CRS of the EPSG registry has no catalogue row: a
      // transformer from it opens with a geographic source.
      zv_transformer_options geographic;
      zv_transformer_options_init(&geographic);
      geographic.datum = ZV_DATUM_NONE;
      zv_transformer* t =
          zv_transformer_open(context, name.c_str(), "wgs84", &geographic, nullptr, 0);
      const bool is_geographic = t != nullptr && zv_transformer_zone(t, ZV_SOURCE) == nullptr;
      zv_transformer_close(t);
      if (!is_geographic) return OpenFailure(code, message, o);
      std::printf("%s: a geographic CRS of the EPSG registry (latitude and longitude in its own "
                  "angle unit, from its prime meridian); 'zonvert operations %s TO' lists its "
                  "datum operations\n",
                  Printable(name).c_str(), Printable(name).c_str());
      return kExitOk;
    }
    std::printf("\nzone not opened: %s\n", Printable(message).c_str());
    return kExitOk;
  }
  std::unique_ptr<zv_zone, void (*)(zv_zone*)> zone_owner(zone, zv_zone_close);
  zv_zone_info info;
  zv_zone_describe(zone, &info);
  std::printf("%szone as opened\n", found ? "\n" : "");
  line("zone code", std::to_string(info.code));
  line("family", info.family);
  line("method", info.method == ZV_METHOD_EXACT ? "exact" : "legacy");
  line("grid unit", UnitName(info.grid_unit));
  line("hemisphere", info.south ? "south (false northing 10000000 m)" : "north");
  line("central meridian", FullNumber(info.central_meridian));
  line("semi-major axis", FullNumber(info.semi_major_axis) + " m");
  line("e^2", FullNumber(info.eccentricity_squared));
  double south = 0.0, west = 0.0, north = 0.0, east = 0.0;
  if (zv_zone_area(zone, &south, &west, &north, &east) == ZV_OK) {
    line("area of use", "south " + FullNumber(south) + ", west " + FullNumber(west) + ", north " +
                            FullNumber(north) + ", east " + FullNumber(east) + " (degrees)");
  } else {
    line("area of use", "unknown");
  }
  return kExitOk;
}

// An input file that exists, is no directory and can be read.  Checked
// before anything is written, so that a run does not stop halfway.
bool CheckInput(const std::string& path, std::string* error) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *error = path + ": is a directory";
    return false;
  }
#if defined(_WIN32)
  const bool readable = _access(path.c_str(), 4) == 0;
#else
  // A regular file is opened to find out; a FIFO or device is only looked
  // at (opening it would take the data of whoever writes it).
  bool readable = false;
  if (S_ISREG(info.st_mode)) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    readable = fd >= 0;
    if (fd >= 0) ::close(fd);
  } else {
    readable = ::access(path.c_str(), R_OK) == 0;
  }
#endif
  if (!readable) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// --verbose: the datum step of the conversion and its accuracy, on
// standard error.  With several candidate operations, returns the tally
// that counts which each point takes (reported by ReportTally at the end).
std::unique_ptr<OperationTally> PrintDatumStep(const std::string& command, const Options& o,
                                               const zv_transformer* transformer);

// The transformer options of the command line: each side's unit and
// settings, the datum step and the pinned operation (its text lives in `o`).
zv_transformer_options TransformerOptions(const Options& o) {
  zv_transformer_options options;
  zv_transformer_options_init(&options);
  options.from = SideOptions(o, o.from_units.empty() ? o.units : o.from_units);
  options.to = SideOptions(o, o.to_units.empty() ? o.units : o.to_units);
  options.datum = o.datum == "none"     ? ZV_DATUM_NONE
                  : o.datum == "27to83" ? ZV_DATUM_27TO83
                  : o.datum == "83to27" ? ZV_DATUM_83TO27
                                        : ZV_DATUM_AUTO;
  options.operation = o.operation.empty() ? nullptr : o.operation.c_str();
  return options;
}

std::unique_ptr<OperationTally> PrintDatumStep(const std::string& command, const Options& o,
                                               const zv_transformer* transformer) {
  const int step = command == "shift" ? (o.positional[0] == "27to83" ? ZV_DATUM_27TO83
                                                                      : ZV_DATUM_83TO27)
                   : transformer != nullptr ? zv_transformer_datum_step(transformer)
                                            : ZV_DATUM_NONE;
  if (step == ZV_DATUM_27TO83 || step == ZV_DATUM_83TO27) {
    std::fprintf(stderr,
                 "zonvert: datum step NADCON NAD %s over the grids of the data directory "
                 "(conterminous US, Alaska, Hawaii, Puerto Rico and the Virgin Islands, St. "
                 "George, St. Lawrence and St. Paul Islands), accuracy not stated (EPSG gives "
                 "0.15 m for the conterminous US grid)\n",
                 step == ZV_DATUM_27TO83 ? "27 to NAD 83" : "83 to NAD 27");
    return nullptr;
  }
  std::vector<zv_operation_info> candidates =
      transformer != nullptr ? Candidates(transformer) : std::vector<zv_operation_info>();
  if (candidates.empty() || *candidates[0].code == '\0') {
    std::fprintf(stderr, "zonvert: no datum step (%s)\n",
                 transformer == nullptr  ? "latitude and longitude on the zone's own datum"
                 : candidates.empty()    ? "--datum none"
                                         : "both sides on one datum");
    return nullptr;
  }
  if (candidates.size() == 1) {
    std::fprintf(stderr, "zonvert: datum step %s\n",
                 Printable(DescribeOperation(candidates[0])).c_str());
    return nullptr;
  }
  std::fprintf(stderr,
               "zonvert: datum step: %zu candidate operations, the most accurate first; each "
               "point takes the first whose area of use holds it ('zonvert describe %s %s' "
               "lists them); the ones taken are counted after the conversion\n",
               candidates.size(), Printable(o.positional[0]).c_str(),
               Printable(o.positional[1]).c_str());
  auto tally = std::make_unique<OperationTally>();
  tally->candidates = std::move(candidates);
  tally->counts = std::make_unique<std::atomic<std::size_t>[]>(tally->candidates.size());
  return tally;
}

// After a run with --verbose: each candidate operation that points took,
// with their number.
void ReportTally(const OperationTally& tally) {
  for (std::size_t k = 0; k < tally.candidates.size(); ++k) {
    const std::size_t count = tally.counts[k].load();
    if (count == 0) continue;
    std::fprintf(stderr, "zonvert: %zu point%s by datum step %s\n", count, count == 1 ? "" : "s",
                 Printable(DescribeOperation(tally.candidates[k])).c_str());
  }
}

// zonvert operations FROM TO: every registry operation between the two
// sides' datums, ranked, available or not.  Exit 0 with the table; 0 with
// a line on standard error when both sides share a datum (no step); 1
// when the registry knows no operation between the datums; 2 when a side
// cannot be opened.
int ListOperations(const zv_context* context, const Options& o) {
  const zv_transformer_options options = TransformerOptions(o);
  const std::string& from = o.positional[0];
  const std::string& to = o.positional[1];
  char message[16384];
  int code = ZV_ERR_NONE;
  std::unique_ptr<zv_operation_list, void (*)(zv_operation_list*)> list(
      zv_operations_open(context, from.c_str(), to.c_str(), &options, &code, message,
                         sizeof message),
      zv_operations_close);
  if (list == nullptr) return OpenFailure(code, message, o);
  std::vector<zv_operation_info> operations;
  for (std::size_t i = 0; i < zv_operations_count(list.get()); ++i) {
    zv_operation_info info;
    // "no datum step" (one datum on both sides) is said below, not listed.
    if (zv_operations_get(list.get(), i, &info) && *info.code != '\0') operations.push_back(info);
  }
  if (!operations.empty()) {
    PrintOperationTable(operations);
    return kExitOk;
  }
  // None listed: the same datum on both sides, or none known between them;
  // a transformer tells which.
  std::unique_ptr<zv_transformer, void (*)(zv_transformer*)> transformer(
      zv_transformer_open_ex(context, from.c_str(), to.c_str(), &options, &code, message,
                             sizeof message),
      zv_transformer_close);
  if (transformer != nullptr && zv_transformer_datum_step(transformer.get()) == ZV_DATUM_NONE) {
    std::fprintf(stderr, "zonvert: %s and %s share a datum: no datum step is needed\n",
                 Printable(from).c_str(), Printable(to).c_str());
    return kExitOk;
  }
  if (transformer == nullptr && code != ZV_ERR_DATUM) return OpenFailure(code, message, o);
  std::fprintf(stderr, "zonvert: no EPSG operation is known between the datums of %s and %s\n",
               Printable(from).c_str(), Printable(to).c_str());
  return kExitBadPoints;
}

// zonvert describe FROM TO: the transformer as opened with the command
// line's options.
int DescribeTransformer(const zv_context* context, const Options& o) {
  const zv_transformer_options options = TransformerOptions(o);
  char message[16384];
  int code = ZV_ERR_NONE;
  std::unique_ptr<zv_transformer, void (*)(zv_transformer*)> transformer(
      zv_transformer_open_ex(context, o.positional[0].c_str(), o.positional[1].c_str(), &options,
                             &code, message, sizeof message),
      zv_transformer_close);
  if (transformer == nullptr) return OpenFailure(code, message, o);
  PrintTransformerDescription(transformer.get(), o.positional[0], o.positional[1]);
  return kExitOk;
}

int Main(int argc, char** argv) {
  Options o;
  const int parsed = ParseCommandLine(argc, argv, &o);
  if (parsed >= 0) return parsed;
  if (o.command.empty() || o.command == "help") {
    if (o.help || o.command == "help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    return Usage("no command");
  }
  const char* command_usage = CommandUsage(o.command);
  if (command_usage == nullptr) return Usage("unknown command " + Quote(o.command));
  if (o.help) {
    std::fputs(command_usage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kUsage, stdout);
    return kExitOk;
  }

  // Sides of the command.
  std::string from, to;
  std::size_t names = 0;
  const std::string& c = o.command;
  if (c == "convert" || c == "grid-to-grid" || c == "operations") names = 2;
  else if (c == "to-grid" || c == "to-geo" || c == "shift" || c == "describe") names = 1;
  if (o.positional.size() < names) return Usage(std::string(command_usage).substr(7));
  // describe FROM TO: the transformer between two sides.
  const bool describe_pair = c == "describe" && o.positional.size() >= 2;
  if (describe_pair && o.describe != DescribeFormat::kRow) {
    return Usage("--wkt and --projjson describe one zone, not a pair");
  }
  const bool transformer_command =
      c == "convert" || c == "grid-to-grid" || c == "operations" || describe_pair;
  if (!transformer_command && !o.operation.empty()) {
    return Usage("--operation belongs to convert, grid-to-grid, operations and describe FROM TO");
  }
  if (o.verbose && c != "convert" && c != "grid-to-grid" && c != "to-grid" && c != "to-geo" &&
      c != "shift") {
    return Usage("--verbose belongs to convert, grid-to-grid, to-grid, to-geo and shift");
  }
  if (c != "describe" && o.describe != DescribeFormat::kRow) {
    return Usage("--wkt and --projjson belong to describe");
  }
  if (c != "convert" && c != "grid-to-grid" && !describe_pair && !o.datum.empty()) {
    return Usage("--datum belongs to convert, grid-to-grid and describe FROM TO");
  }
  if (c == "shift" && o.positional[0] != "27to83" && o.positional[0] != "83to27") {
    return Usage("shift takes 27to83 or 83to27, not " + Quote(o.positional[0]));
  }
  int unit_check = 0;
  for (const std::string* u : {&o.units, &o.from_units, &o.to_units}) {
    if (!u->empty() && !ParseUnit(*u, &unit_check)) {
      return Usage("unknown unit " + Quote(*u) + " (m, us-ft or ft)");
    }
  }
  if (o.format == "geojson" && o.angles != "deg") {
    return Usage("GeoJSON coordinates are decimal degrees: --angles " + o.angles + " does not fit");
  }
  if (o.request.decimal_comma && o.request.delimiter == ',') {
    return Usage("--decimal-comma cannot go with comma-separated fields");
  }
  if (!std::isnan(o.height) && !o.factors) return Usage("--height goes with --factors");

  char message[16384];  // room for a refusal that names missing grids
  zv_context* context = zv_context_open(o.data.empty() ? nullptr : o.data.c_str(), message,
                                        sizeof message);
  if (context == nullptr) {
    // Where the data were looked for, and the three ways to give them.
    const char* env = std::getenv("ZONVERT_DATA");
    const char* source = !o.data.empty()                    ? "the folder --data names"
                         : env != nullptr && *env != '\0' ? "the folder ZONVERT_DATA names"
                                                            : "the data installed with zonvert";
    std::fprintf(stderr,
                 "zonvert: no data: %s (%s)\n"
                 "zonvert: give the data folder (con_dos.asc, zones.csv, the NADCON grids) with\n"
                 "  --data DIR, or in the environment variable ZONVERT_DATA, or install zonvert\n"
                 "  with its data in PREFIX/share/zonvert beside PREFIX/bin/zonvert\n",
                 Printable(message).c_str(), source);
    return kExitUsage;
  }
  std::unique_ptr<zv_context, void (*)(zv_context*)> context_owner(context, zv_context_close);
  if (c == "zones") return ListZones(context, o.positional, o);
  if (c == "operations") return ListOperations(context, o);
  if (describe_pair) return DescribeTransformer(context, o);
  if (c == "describe" && o.describe == DescribeFormat::kRow) {
    return DescribeZone(context, o.positional[0], o);
  }
  if (c == "describe") {
    const zv_zone_options options = SideOptions(o, o.units);
    int code = ZV_ERR_NONE;
    std::unique_ptr<zv_zone, void (*)(zv_zone*)> zone(
        zv_zone_open_ex(context, o.positional[0].c_str(), &options, &code, message, sizeof message),
        zv_zone_close);
    if (zone == nullptr) return OpenFailure(code, message, o);
    return PrintZoneDescription(zone.get(), o.positional[0].c_str(), o.describe);
  }

  std::vector<std::string> inputs(o.positional.begin() + static_cast<long>(names), o.positional.end());
  auto converter = std::make_unique<EngineConverter>();
  converter->context_ = context;
  Side in_side, out_side;
  std::string error;
  const std::string from_unit = o.from_units.empty() ? o.units : o.from_units;
  const std::string to_unit = o.to_units.empty() ? o.units : o.to_units;
  bool datum_step = false;
  if (c == "shift") {
    converter->mode = EngineConverter::Mode::kShift;
    converter->direction_ = o.positional[0] == "27to83" ? ZV_NAD27_TO_NAD83 : ZV_NAD83_TO_NAD27;
    in_side.geographic = out_side.geographic = true;
    datum_step = true;
  } else if (c == "to-grid" || c == "to-geo") {
    // The zone is opened once: it converts, and gives its factors.
    const std::string& unit = c == "to-grid" ? to_unit : from_unit;
    const zv_zone_options options = SideOptions(o, unit);
    int code = ZV_ERR_NONE;
    converter->zone_ = zv_zone_open_ex(context, o.positional[0].c_str(), &options, &code, message,
                                       sizeof message);
    if (converter->zone_ == nullptr) {
      if (code == ZV_ERR_NOT_A_ZONE) {
        return Usage(o.positional[0] + " is a geographic system, not a zone (use convert)");
      }
      return OpenFailure(code, message, o);
    }
    Side zone;
    if (!DescribeZoneSide(converter->zone_, o.positional[0], unit, &zone, &error)) {
      Complain(error);
      return kExitUsage;
    }
    converter->mode = c == "to-grid" ? EngineConverter::Mode::kToGrid : EngineConverter::Mode::kToGeo;
    (c == "to-grid" ? out_side : in_side) = zone;
    (c == "to-grid" ? in_side : out_side).geographic = true;
  } else {
    // The transformer opens each side once; its zones are described and
    // give the factors.
    const zv_transformer_options options = TransformerOptions(o);
    int code = ZV_ERR_NONE;
    converter->transformer_ = zv_transformer_open_ex(context, o.positional[0].c_str(),
                                                     o.positional[1].c_str(), &options, &code,
                                                     message, sizeof message);
    if (converter->transformer_ == nullptr) return OpenFailure(code, message, o);
    const zv_zone* from_zone = zv_transformer_zone(converter->transformer_, ZV_SOURCE);
    const zv_zone* to_zone = zv_transformer_zone(converter->transformer_, ZV_TARGET);
    in_side.name = o.positional[0];
    out_side.name = o.positional[1];
    in_side.geographic = from_zone == nullptr;
    out_side.geographic = to_zone == nullptr;
    if (in_side.geographic) in_side.datum = GeographicDatum(context, in_side.name);
    if (out_side.geographic) out_side.datum = GeographicDatum(context, out_side.name);
    if ((from_zone != nullptr &&
         !DescribeZoneSide(from_zone, o.positional[0], from_unit, &in_side, &error)) ||
        (to_zone != nullptr && !DescribeZoneSide(to_zone, o.positional[1], to_unit, &out_side, &error))) {
      Complain(error);
      return kExitUsage;
    }
    if (c == "grid-to-grid" && (in_side.geographic || out_side.geographic)) {
      return Usage("grid-to-grid converts between zones; use convert for geographic systems");
    }
    converter->factor_on_output_ = to_zone != nullptr;
    converter->factor_zone_ = to_zone != nullptr ? to_zone : from_zone;
    datum_step = zv_transformer_datum_step(converter->transformer_) != ZV_DATUM_NONE;
  }
  if (in_side.geographic && !from_unit.empty() && !o.from_units.empty()) {
    return Usage(in_side.name + " is geographic: --from-units does not apply (see --angles)");
  }
  if (out_side.geographic && !o.to_units.empty()) {
    return Usage(out_side.name + " is geographic: --to-units does not apply (see --angles)");
  }
  // Areas of use the points are checked against: each zone side's (a
  // transformer checks its own).
  if (c == "to-grid") converter->area_to_ = converter->zone_;
  if (c == "to-geo") converter->area_from_ = converter->zone_;
  for (const Side* side : {&in_side, &out_side}) {
    if (side->geographic) continue;
    converter->area_names_ += (converter->area_names_.empty() ? "" : " and ") + side->name;
  }
  converter->strict_ = o.strict;
  if (datum_step && *zv_context_report(context)) {
    std::fprintf(stderr, "zonvert: %s", zv_context_report(context));
  }
  std::unique_ptr<OperationTally> tally;
  if (o.verbose) tally = PrintDatumStep(c, o, converter->transformer_);
  converter->tally_ = tally.get();

  // Factors of the grid zone: the output's when it is a grid, else the
  // input's; the zone that converts gives them.
  if (o.factors) {
    if (converter->zone_ != nullptr) {
      converter->factor_zone_ = converter->zone_;
      converter->factor_on_output_ = !out_side.geographic;
    }
    if (converter->factor_zone_ == nullptr) return Usage("--factors needs a grid zone on one side");
    const Side* grid = converter->factor_on_output_ ? &out_side : &in_side;
    // Elevations are in the unit of the input's grid values, else the output's.
    const Side* elevation_side = !in_side.geographic ? &in_side : grid;
    converter->metres_per_unit_ = MetresPerUnit(elevation_side->grid_unit);
    zv_zone_info info;
    zv_zone_describe(converter->factor_zone_, &info);
    converter->a_ = info.semi_major_axis;
    converter->e2_ = info.eccentricity_squared;
  } else {
    converter->factor_zone_ = nullptr;
  }

  Layout layout;
  const AngleStyle angles = o.angles == "sec"   ? AngleStyle::kSeconds
                            : o.angles == "dms" ? AngleStyle::kDms
                                                : AngleStyle::kDegrees;
  layout.in.geographic = in_side.geographic;
  layout.out.geographic = out_side.geographic;
  const auto grid_unit = [](const Side& side) {
    if (side.geographic) return GridUnit::kUnknown;
    return side.grid_unit == ZV_US_FOOT ? GridUnit::kUsFoot
           : side.grid_unit == ZV_FOOT  ? GridUnit::kFoot
                                        : GridUnit::kMetre;
  };
  layout.in.unit = grid_unit(in_side);
  layout.out.unit = grid_unit(out_side);
  layout.in.angles = layout.out.angles = angles;
  layout.decimals = o.decimals >= 0            ? o.decimals
                    : !out_side.geographic     ? 3
                    : angles == AngleStyle::kDegrees ? 9
                                               : 5;
  layout.factors = o.factors;
  layout.height = o.height;
  // An elevation column, when the layout finds one, adds the elevation factors too.
  layout.elevation_factors = o.factors && !std::isnan(o.height);
  layout.format = o.format == "geojson" ? OutputFormat::kGeoJson : OutputFormat::kText;
  std::string crs;
  if (layout.format == OutputFormat::kGeoJson) {
    // Latitude and longitude written are on the output's datum: to-geo
    // gives the zone's, shift the target of the shift.
    const std::string geographic_datum =
        c == "shift" ? (o.positional[0] == "27to83" ? "nad83" : "nad27")
        : c == "to-geo" ? in_side.datum
                        : out_side.datum;
    if (!GeoJsonCrs(context, out_side, geographic_datum, c == "to-geo" ? &in_side : nullptr,
                    TransformerOptions(o), &crs, &error)) {
      Complain(error);
      return kExitUsage;
    }
  }

  // Points on the command line, or input files.
  bool points_given = false;
  if (!inputs.empty()) {
    double v = 0.0;
    points_given = inputs[0] != "-" && (ParseNumber(inputs[0], false, &v) ||
                                        ParseAngle(inputs[0], Axis::kLatitude, false, &v) ||
                                        ParseAngle(inputs[0], Axis::kLongitude, false, &v));
  }
  if (points_given && inputs.size() % 2 != 0) {
    return Usage("points on the command line come in pairs; " + std::to_string(inputs.size()) +
                 " numbers given");
  }
  // The output's file, found before anything is read; no input is that
  // file (under any name, standard input included), and every input file
  // can be read before anything is written.
  Output output;
  if (!o.output.empty() && !output.Resolve(o.output, &error)) {
    Complain(error);
    return kExitUsage;
  }
  const bool reads_stdin =
      !points_given && (inputs.empty() || std::find(inputs.begin(), inputs.end(), "-") != inputs.end());
  if (reads_stdin && output.ReplacesDescriptor(0)) {
    return Usage("the output " + Quote(o.output) + " is standard input; write to another file");
  }
  if (!points_given) {
    for (const std::string& input : inputs) {
      if (input == "-") continue;
      if (!CheckInput(input, &error)) {
        Complain(error);
        return kExitUsage;
      }
      if (output.Replaces(input)) {
        return Usage("the output " + Quote(o.output) + " is an input; write to another file");
      }
    }
  }

  // Output: a file is written beside its place and put there at the end.
  int out_fd = 1;
  if (!o.output.empty()) {
    if (!output.Open(&error)) {
      Complain(error);
      return kExitUsage;
    }
    out_fd = output.fd();
  }
#if defined(_WIN32)
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
#endif
  Sink out(out_fd), err(2);
  if (!o.output.empty()) out.StartWritebackAsItGoes();  // flushed before it is put in place
  const unsigned jobs = o.jobs > 0 ? o.jobs : HardwareThreads();
  RunTotals totals;
  int status = kExitOk;
  // The collection starts when the first input's layout is found: a
  // refused input writes nothing.
  if (layout.format == OutputFormat::kGeoJson) totals.prologue = FeatureCollectionStart(crs);
  const auto run = [&](Source* source, const std::string& name) {
    Layout this_layout = layout;
    this_layout.source = Printable(name);
    if (!RunInput(source, o.request, this_layout, *converter, jobs, o.max_line_length, &out, &err,
                  &totals)) {
      // The name is escaped; the reason is the tool's own text, lines of
      // it with the input's fields quoted.
      std::fprintf(stderr, "zonvert: %s: %s\n", Printable(name).c_str(), totals.error.c_str());
      status = kExitUsage;
      totals.read_failed = false;
    }
  };
  if (points_given) {
    std::string text;
    for (std::size_t i = 0; i < inputs.size(); i += 2) text += inputs[i] + " " + inputs[i + 1] + "\n";
    Source source(std::move(text));
    run(&source, "<arguments>");
  } else if (inputs.empty()) {
    Source source(0);
    run(&source, "<stdin>");
  } else {
    for (const std::string& input : inputs) {
      if (input == "-") {
        Source source(0);
        run(&source, "<stdin>");
        continue;
      }
#if defined(_WIN32)
      const int fd = _open(input.c_str(), _O_RDONLY | _O_BINARY);
#else
      const int fd = ::open(input.c_str(), O_RDONLY);
#endif
      if (fd < 0 || output.ReplacesDescriptor(fd)) {
        Complain(input + ": " + (fd < 0 ? std::strerror(errno) : "is the output"));
#if defined(_WIN32)
        if (fd >= 0) _close(fd);
#else
        if (fd >= 0) ::close(fd);
#endif
        status = kExitUsage;
        continue;
      }
      Source source(fd);
      run(&source, input);
#if defined(_WIN32)
      _close(fd);
#else
      ::close(fd);
#endif
    }
  }
  if (layout.format == OutputFormat::kGeoJson && totals.prologue.empty()) out.Write("\n]}\n");
  if (tally != nullptr) ReportTally(*tally);
  if (totals.outside > 0) {
    // Converted all the same (exit status 0); --strict makes them bad points.
    std::string lines;
    for (const std::string& line : totals.outside_lines) lines += (lines.empty() ? "" : ", ") + line;
    if (totals.outside > totals.outside_lines.size()) lines += ", ...";
    Complain(std::to_string(totals.outside) + (totals.outside == 1 ? " point lies" : " points lie") +
             " outside the area of use of " + converter->area_names_ + " by more than " +
             FormatDegrees(ZV_AREA_MARGIN_DEG) + " degrees (latitude and longitude, or easting "
             "and northing, swapped?): " + lines + "; converted all the same (--strict refuses "
             "them)");
  }
  if (status == kExitOk && totals.bad > 0) status = kExitBadPoints;
  if (out.failed()) {
    Complain((o.output.empty() ? std::string("standard output") : o.output) + ": " +
             std::strerror(out.error()));
    status = kExitUsage;
  }
  // A file is put in place only when the run went to its end: an input
  // that could not be read or a write that failed leaves the earlier file.
  if (!o.output.empty()) {
    if (status == kExitUsage) return status;  // the temporary goes with `output`
    if (!output.Commit(&error)) {
      Complain(error);
      status = kExitUsage;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  zonvert_cli::OpenStandardDescriptors();
  int status = kExitUsage;
  try {
    status = Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("zonvert: out of memory\n", stderr);
    status = kExitUsage;
  } catch (const std::exception& e) {
    try {
      Complain(e.what());
    } catch (...) {
      std::fputs("zonvert: out of memory\n", stderr);
    }
    status = kExitUsage;
  } catch (...) {
    std::fputs("zonvert: internal error\n", stderr);
    status = kExitUsage;
  }
  // Everything written through the C library (help, version, the zone
  // list) reaches standard output, or the run fails.
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (!flushed || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "zonvert: standard output: %s\n",
                 flushed ? "write error" : std::strerror(error));
    status = kExitUsage;
  }
  return status;
}

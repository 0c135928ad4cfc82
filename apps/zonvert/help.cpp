// zonvert help: the tool's usage text.
#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"

// Where the data installed with the program are, as the help says it.
#if defined(_WIN32)
#define ZONVERT_INSTALLED_DATA "in the folder data beside zonvert.exe"
#else
// Spliced into kUsage by literal concatenation, in the help for --data.
#define ZONVERT_INSTALLED_DATA "with zonvert (PREFIX/share/zonvert)"
#endif

namespace zonvert_cli {
namespace {

// RunCommandHelp parses the "Commands:" block of this text, so its layout is a rule. Each entry
// starts with two spaces, the command name and a space. Continuation lines start with at least
// four spaces. The block ends at its first empty line. Changing that indentation, or dropping the
// blank line after the list, changes what "zonvert help COMMAND" prints.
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
    "                        datums that can run, the one a point takes first:\n"
    "                        code, accuracy, name, area of use, grids; those\n"
    "                        that cannot (grids missing) counted (-v lists them)\n"
    "  zones [TEXT]          the zone catalogue, or the zones matching TEXT;\n"
    "                        --at LAT LON: the zones whose area of use holds\n"
    "                        the point, the zone it lies in first, with each\n"
    "                        realization and unit; overlapping areas said\n"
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
    "  --epoch YEAR             the coordinate epoch of the points, a decimal\n"
    "                           year (2020.5): time-dependent operations (ITRF,\n"
    "                           WGS 84 (Gnnnn), NAD83(2011)...) run at it; they\n"
    "                           are refused without it\n"
    "  --force-area             a point outside every datum operation's area\n"
    "                           of use takes a grid shift whose grid has data\n"
    "                           there; a pinned operation runs outside its area\n"
    "  -v, --verbose            the datum operation(s) applied and their\n"
    "                           accuracy, on standard error; operations: the\n"
    "                           ones that cannot run listed too\n"
    "  -q, --quiet              no progress, summary (on a terminal) or notices\n"
    "                           (an operation worse than 1 m, feet) on standard\n"
    "                           error; bad lines are still reported\n"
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
    "  --elevation-column C     field of the elevation (pnezd, penzd: 4); where\n"
    "                           both sides of convert carry heights (EPSG:4979,\n"
    "                           EPSG:32633+5773) it is converted, as is the third\n"
    "                           number of a plain line\n"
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
    "                           converted and counted on standard error);\n"
    "                           a longitude without W or a sign (97.7431), or\n"
    "                           grid values in the wrong unit, that land outside\n"
    "                           where the likely meant point lies inside are bad\n"
    "                           points, the fix named\n"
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
    "                           " ZONVERT_INSTALLED_DATA "\n"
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

}  // namespace

// The whole usage text goes to the given stream.
void WriteUsage(std::FILE* stream) { std::fputs(kUsage, stream); }

// The options are not used; this prints the full text to standard output and exits with kExitOk.
int RunHelp(const Options&) {
  WriteUsage(stdout);
  return kExitOk;
}

// Prints the command's own usage line, then its entries from kUsage's command list with their
// continuation lines, then a pointer to the full help. Nothing is written to standard error, and
// the exit status is always kExitOk.
int RunCommandHelp(const Command& command) {
  std::fputs(command.usage, stdout);
  std::fputs("\n", stdout);
  // The command's lines of the list of commands: those that start with
  // "  NAME " and the continuation lines under them.
  const std::string_view text = kUsage;
  // The trailing space keeps a name from matching a longer one that starts with it. A name with
  // several entries matches them all: "describe" prints both "  describe ZONE ..." and "  describe
  // FROM TO ...".
  const std::string head = std::string("  ") + command.name + " ";
  bool inside = false;
  // The scan starts on the "Commands:" line itself. That line neither starts with four spaces nor
  // matches the head, so it only resets inside to false. If that heading is not found, find gives
  // npos and the loop does not run.
  for (std::size_t at = text.find("Commands:\n"); at < text.size();) {
    const std::size_t end = text.find('\n', at);
    const std::string_view line = text.substr(at, end - at);
    if (line.empty()) break;  // the end of the list
    // A line indented fewer than four spaces starts a new entry and decides whether the following
    // lines are printed. A continuation line keeps the decision of the entry above it.
    if (line.substr(0, 4) != "    ") inside = line.substr(0, head.size()) == head;
    // The line is a string_view with no terminating NUL, so its length is passed to %.*s.
    if (inside) std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    at = end + 1;
  }
  std::fputs("\nEvery option: zonvert --help.  Manual: man zonvert, or docs/zonvert.md.\n", stdout);
  return kExitOk;
}

// Writes the complaint, the command's usage and a hint to standard error, and returns kExitUsage.
// The usage text is printed as it stands, directly before "Try".
int MissingNames(const Command& command) {
  std::fprintf(stderr, "zonvert: %s needs more arguments\n%sTry 'zonvert help %s'.\n",
               command.name, command.usage, command.name);
  return kExitUsage;
}

}  // namespace zonvert_cli

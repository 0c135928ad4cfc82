// The command line of the zonvert tool (see options.h).
#include "options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "projections/units.h"
#include "zones/catalogue.h"
#include "text.h"
#include "writer.h"

#ifndef ZONVERT_VERSION
// A build that defines no ZONVERT_VERSION still compiles, and --version then prints "zonvert
// unknown".
#define ZONVERT_VERSION "unknown"
#endif

namespace zonvert_cli {

void Complain(const std::string& message) {
  // The message goes in as a %s argument, never as the format, so a % in a user's file or zone
  // name prints as it stands.
  std::fprintf(stderr, "zonvert: %s\n", Printable(message).c_str());
}

int Usage(const std::string& message) {
  std::fprintf(stderr, "zonvert: %s\nTry 'zonvert --help'.\n", Printable(message).c_str());
  // Returning kExitUsage lets every check in ParseCommandLine and CheckOptionsOfCommand end the
  // run in one statement, `return Usage(...)`.
  return kExitUsage;
}

// Matching is exact and case-sensitive ("M" or "Metre" is refused); on false *unit is left as it
// was.
bool ParseUnit(std::string_view text, int* unit) {
  if (text == "m" || text == "metre" || text == "meter") *unit = ZV_METRE;
  else if (text == "us-ft" || text == "usft" || text == "us-foot") *unit = ZV_US_FOOT;
  else if (text == "ft" || text == "foot" || text == "int-ft") *unit = ZV_FOOT;
  else return false;
  return true;
}

const char* UnitName(int unit) {
  // Any other value, ZV_METRE or an unknown one, is named "m", the same fallback MetresPerUnit
  // gives 1.0.
  return unit == ZV_US_FOOT ? "us-ft" : unit == ZV_FOOT ? "ft" : "m";
}

double MetresPerUnit(int unit) {
  // A length in the unit times this is metres: 100 in ZV_FOOT is 100 international feet, and
  // ZV_METRE or any other value multiplies by 1.0.
  return unit == ZV_US_FOOT ? zonvert::units::kExactUsFootMetres
         : unit == ZV_FOOT  ? zonvert::units::kInternationalFootMetres
                            : 1.0;
}

namespace {

bool ParseInteger(std::string_view text, long low, long high, long* value) {
  double v = 0.0;
  // The range is checked while the value is still a double, so the cast below never overflows;
  // "2.5" fails the whole-number test and both bounds are inclusive.
  if (!ParseNumber(text, false, &v) || v != std::floor(v) || v < low || v > high) return false;
  *value = static_cast<long>(v);
  return true;
}

// Every option the command line reads, long and short, for the one an
// unknown option is nearest to.  An option added to ParseCommandLine is
// added here.
constexpr const char* kOptionNames[] = {
    "--help", "--version", "--units", "--grid-units", "--from-units", "--to-units",
    "--angles", "--angle-units", "--hemisphere", "--cm", "--merc-lat-ts", "--merc-cm",
    "--method", "--datum", "--operation", "--epoch", "--force-area", "--verbose", "--quiet",
    "--delimiter", "--header", "--no-header", "--columns", "--order", "--elevation-column",
    "--decimal-comma", "--decimals", "--format", "--output", "--wkt", "--projjson",
    "--factors", "--strict", "--at", "--height", "--max-line-length", "--jobs", "--data",
    "--root", "-h", "-u", "-a", "-v", "-d", "-o", "-j", "-q"};

}  // namespace

std::string NearestOption(std::string_view name) {
  // The closest long option within a few edits (a third of the name's
  // length, at most 3), a single dash for two ("-to-units"), or the one
  // option the name starts ("--from" for --from-units).
  std::string best;
  // The bound is the allowed distance plus one, so the strict < below accepts up to it: a 6-byte
  // name allows 2 edits, 12 bytes or more allow 3, under 6 allow 1.
  std::size_t best_distance =
      std::min<std::size_t>(3, std::max<std::size_t>(1, name.size() / 3)) + 1;
  std::size_t starts = 0;
  std::string started;
  for (std::string_view option : kOptionNames) {
    // The two-byte spellings (-h, -u, ...) are never suggested; a mistyped option gets a long name
    // instead.
    if (option.size() <= 2) continue;
    const std::size_t d = zonvert::EditDistance(name, option);
    // Strictly less: of two options at the same distance, the earlier one in kOptionNames stays.
    if (d < best_distance) {
      best_distance = d;
      best = option;
    }
    // A prefix counts only from 4 bytes: "--fo" starts both --force-area and --format, so starts
    // reaches 2 and no prefix suggestion is made.
    if (name.size() >= 4 && option.substr(0, name.size()) == name) {
      ++starts;
      started = option;
    }
  }
  // The prefix match is the fallback, used only when no option lies within the edit bound.
  if (best.empty() && starts == 1) best = started;
  return best;
}

int ParseCommandLine(int argc, char** argv, Options* o) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // No arguments at all prints the full usage on standard error and exits with kExitUsage.
  if (args.empty()) {
    WriteUsage(stderr);
    return kExitUsage;
  }
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    // "-12.5" or "-.5" is a negative coordinate, not an option, and goes to the command or the
    // positionals like any other word.
    const bool looks_number = arg.size() >= 2 && arg[0] == '-' &&
                              ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
    // The first word that is not an option becomes the command wherever it appears, so options may
    // come before or after it; "-" and "" count as words.
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-' || looks_number) {
      if (o->command.empty()) o->command = arg;
      else o->positional.push_back(arg);
      continue;
    }
    // After "--" every argument is a word, even one starting with '-'.
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string name, value;
    bool has_value = false;
    // A long option splits at its first '=': "--units=us-ft" gives name "--units" and value
    // "us-ft".
    if (arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      name = arg.substr(0, eq);
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        has_value = true;
      }
    } else {
      // A short option is its first two bytes and the rest is its value: "-uft" gives "-u" with
      // "ft"; "-vq" is "-v" with a value, which fails flag() and is reported as unknown.
      name = arg.substr(0, 2);
      if (arg.size() > 2) {
        value = arg.substr(2);
        has_value = true;
      }
    }
    // An attached value wins; otherwise the next argument is taken whatever it is, so "--units
    // --verbose" sets units to "--verbose", later refused by the unit check. It fails only when
    // the option is last.
    const auto take = [&](std::string* out) {
      if (has_value) {
        *out = value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    // A flag given a value ("--verbose=yes") fails here and falls through to the unknown-option
    // branch.
    const auto flag = [&] { return !has_value; };
    std::string v;
    if (name == "-h" || name == "--help") {
      o->help = true;
    } else if (name == "--version") {
      std::printf("zonvert %s\n", ZONVERT_VERSION);
      // --version exits at once, so arguments after it are never read; --help only sets a flag and
      // parsing goes on.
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
    } else if (name == "--epoch") {
      // The !(> 0) form also refuses a NaN, and an epoch must be positive because 0.0 stands for
      // none given.
      if (!take(&v) || !ParseNumber(v, false, &o->epoch) || !(o->epoch > 0.0) ||
          !std::isfinite(o->epoch)) {
        return Usage(name + " needs a coordinate epoch, a decimal year (2020.5)");
      }
    } else if (name == "--force-area" && flag()) {
      o->force_area = true;
    } else if ((name == "-v" || name == "--verbose") && flag()) {
      o->verbose = true;
    } else if ((name == "-q" || name == "--quiet") && flag()) {
      o->quiet = true;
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
      // Exactly one comma with text on both sides: "2,3" passes; ",3", "2," and "1,2,3" are
      // refused.
      if (comma == std::string::npos || comma == 0 || comma + 1 == v.size() ||
          v.find(',', comma + 1) != std::string::npos) {
        return Usage("--columns takes two fields: A,B");
      }
      o->request.columns[0] = v.substr(0, comma);
      o->request.columns[1] = v.substr(comma + 1);
      for (const std::string& c : o->request.columns) {
        long n = 0;
        // A side made only of digits is a column number and must be 1 to 100000; any other text
        // ("1e3", "east") is kept as given.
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
      if (!take(&v) || !ParseOutputFormat(v, &o->format)) {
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
      // --at takes two arguments: the latitude (attached or next) and always the one after it as
      // longitude, so "--at=52.5 13.4" and "--at 52.5 13.4" both work.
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
      // 1L << 30 is 1073741824, the bound the message names.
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
      // --data and --root both set o->data, so the later of the two wins; --root DIR gives
      // "DIR/template".
      o->data = v + "/template";
    } else {
      // Only the part before '=' is matched, so "--to-unit=ft" still suggests --to-units.
      const std::string nearest = NearestOption(std::string_view(arg).substr(0, arg.find('=')));
      return Usage("unknown option " + Quote(arg) +
                   (nearest.empty() ? std::string() : "; did you mean " + nearest + "?"));
    }
  }
  // -1 means go on: help may be set and the command may still be empty, both left to the caller.
  return -1;
}

// The checks run in order and the first that fails is the only message written.
int CheckOptionsOfCommand(const Options& o) {
  const std::string& c = o.command;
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
  // Parsing keeps any given epoch above 0, so 0.0 here means --epoch was absent.
  if (!transformer_command && o.epoch != 0.0) {
    return Usage("--epoch belongs to convert, grid-to-grid, operations and describe FROM TO");
  }
  if (o.force_area && c != "convert" && c != "grid-to-grid") {
    return Usage("--force-area belongs to convert and grid-to-grid");
  }
  if (o.verbose && c != "convert" && c != "grid-to-grid" && c != "to-grid" && c != "to-geo" &&
      c != "shift" && c != "operations") {
    return Usage("--verbose belongs to convert, grid-to-grid, to-grid, to-geo, shift and operations");
  }
  if (o.quiet && c != "convert" && c != "grid-to-grid" && c != "to-grid" && c != "to-geo" &&
      c != "shift") {
    return Usage("--quiet belongs to convert, grid-to-grid, to-grid, to-geo and shift");
  }
  // Reached only when the command accepts both options (convert, to-grid and the rest), since
  // either alone has passed its own check.
  if (o.quiet && o.verbose) return Usage("--quiet and --verbose contradict each other");
  if (c != "describe" && o.describe != DescribeFormat::kRow) {
    return Usage("--wkt and --projjson belong to describe");
  }
  // An empty datum means --datum was not given; parsing already limited a given one to four
  // values.
  if (c != "convert" && c != "grid-to-grid" && !describe_pair && !o.datum.empty()) {
    return Usage("--datum belongs to convert, grid-to-grid and describe FROM TO");
  }
  if (c == "shift" && o.positional[0] != "27to83" && o.positional[0] != "83to27") {
    return Usage("shift takes 27to83 or 83to27, not " + Quote(o.positional[0]));
  }
  int unit_check = 0;
  // Each given unit is only tested for validity here; unit_check is discarded, so a bad unit stops
  // the run before any command starts.
  for (const std::string* u : {&o.units, &o.from_units, &o.to_units}) {
    if (!u->empty() && !ParseUnit(*u, &unit_check)) {
      return Usage("unknown unit " + Quote(*u) + " (m, us-ft or ft)");
    }
  }
  if (o.format == OutputFormat::kGeoJson && o.angles != "deg") {
    return Usage("GeoJSON coordinates are decimal degrees: --angles " + o.angles + " does not fit");
  }
  // Only an explicit comma is refused; the automatic delimiter (0) passes this check.
  if (o.request.decimal_comma && o.request.delimiter == ',') {
    return Usage("--decimal-comma cannot go with comma-separated fields");
  }
  // NaN is the height's "not given" value, so any number given needs --factors.
  if (!std::isnan(o.height) && !o.factors) return Usage("--height goes with --factors");
  return -1;
}

}  // namespace zonvert_cli

// The command line of the zonvert tool: what it says, read once, and the
// messages and exit statuses every command shares.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "describe.h"
#include "pipeline.h"
#include "records.h"
#include "zv.h"

namespace zonvert_cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitBadPoints = 1;
inline constexpr int kExitUsage = 2;

// Prints a message on standard error, every byte that could move the
// terminal escaped (names given by the user or found in files).
void Complain(const std::string& message);

// A usage error: the message and a pointer to --help; returns kExitUsage.
int Usage(const std::string& message);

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
  double epoch = 0.0;     // --epoch YEAR, the coordinate epoch; 0: none
  bool force_area = false;  // --force-area: datum operations outside their areas of use
  bool verbose = false;
  // --quiet: no progress, summary or hints on standard error (bad lines
  // and refusals are still reported).
  bool quiet = false;
  int method = ZV_METHOD_EXACT;
  LayoutRequest request;
  int decimals = -1;
  OutputFormat format = OutputFormat::kText;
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

  // The unit asked for one side: --from-units / --to-units, else -u.
  const std::string& FromUnit() const { return from_units.empty() ? units : from_units; }
  const std::string& ToUnit() const { return to_units.empty() ? units : to_units; }
};

// Reads the command line into *o; returns -1 when it is fine, else the exit
// status (--version printed, or a usage error reported).
int ParseCommandLine(int argc, char** argv, Options* o);

// The option nearest to an unknown one ("--to-unit": "--to-units"), or
// "" when none is near.
std::string NearestOption(std::string_view name);

// The checks between options and the command once it is known (which
// options belong to it, which go together); returns -1 when they pass,
// else kExitUsage with the message written.
int CheckOptionsOfCommand(const Options& o);

// A grid unit's name (m, us-ft, ft and their other spellings) as ZV_METRE,
// ZV_US_FOOT or ZV_FOOT; false when unknown.
bool ParseUnit(std::string_view text, int* unit);
// "m", "us-ft" or "ft".
const char* UnitName(int unit);
double MetresPerUnit(int unit);

}  // namespace zonvert_cli

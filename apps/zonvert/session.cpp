// What every command asks of the engine (see session.h).
#include "session.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "text.h"

namespace zonvert_cli {

namespace {

// Where an installation keeps the data, for the message that none was found.
#if defined(_WIN32)
constexpr char kInstalledData[] =
    "keep the folder\n  \"data\" beside zonvert.exe (as the package has it)";
#else
// The text that follows "or" in OpenContext's message, so it must read as the third way of giving
// the data.
constexpr char kInstalledData[] =
    "install zonvert\n  with its data in PREFIX/share/zonvert beside PREFIX/bin/zonvert";
#endif

}  // namespace

// The context is opened once and kept in a static, so later calls return it whatever `o` holds. A
// failed open leaves it null, so the next call tries again.
const zv_context* OpenContext(const Options& o) {
  // Kept here until the process ends; a sanitizer's leak check sees it
  // reachable.
  static zv_context* context = nullptr;
  if (context != nullptr) return context;
  // zv_context_open gets this buffer and its size; on failure its text is printed through
  // Printable.
  char message[16384];
  context = zv_context_open(o.data.empty() ? nullptr : o.data.c_str(), message, sizeof message);
  if (context != nullptr) return context;
  // Where the data were looked for, and the three ways to give them.
  const char* env = std::getenv("ZONVERT_DATA");
  // --data takes precedence over ZONVERT_DATA, and an empty ZONVERT_DATA counts as unset.
  const char* source = !o.data.empty()                  ? "the folder --data names"
                       : env != nullptr && *env != '\0' ? "the folder ZONVERT_DATA names"
                                                        : "the data installed with zonvert";
  std::fprintf(stderr,
               "zonvert: no data: %s (%s)\n"
               "zonvert: give the data folder (con_dos.asc, zones.csv, the NADCON grids) with\n"
               "  --data DIR, or in the environment variable ZONVERT_DATA, or %s\n",
               Printable(message).c_str(), source, kInstalledData);
  return nullptr;
}

// Both sides share the hemisphere, central meridian, Mercator and method options; only `unit`
// differs between them. Any hemisphere text other than "south" gives north, and an empty one keeps
// the initialised value.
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

zv_transformer_options TransformerOptions(const Options& o) {
  zv_transformer_options options;
  zv_transformer_options_init(&options);
  options.from = SideOptions(o, o.FromUnit());
  options.to = SideOptions(o, o.ToUnit());
  // Any datum text not listed here, including an empty one, gives ZV_DATUM_AUTO.
  options.datum = o.datum == "none"     ? ZV_DATUM_NONE
                  : o.datum == "27to83" ? ZV_DATUM_27TO83
                  : o.datum == "83to27" ? ZV_DATUM_83TO27
                                        : ZV_DATUM_AUTO;
  // The pointer is into `o.operation`, so `o` must outlive any use of these options.
  options.operation = o.operation.empty() ? nullptr : o.operation.c_str();
  options.epoch = o.epoch;
  options.area_fallback = o.force_area ? 1 : 0;
  return options;
}

// Always returns kExitUsage after the engine's message, adding one hint line for the codes that
// have one.
int OpenFailure(int code, const char* message, const Options& o) {
  Complain(message);
  if (code == ZV_ERR_MISSING_CENTRAL_MERIDIAN) {
    std::fprintf(stderr, "zonvert: give its central meridian with --cm DEG\n");
  } else if (code == ZV_ERR_MISSING_MERCATOR) {
    // Names each Mercator option still NaN; with both missing it reads "give --merc-lat-ts DEG
    // (...) and --merc-cm DEG (...)".
    std::string missing;
    if (std::isnan(o.merc_lat_ts)) missing = "--merc-lat-ts DEG (latitude of true scale)";
    if (std::isnan(o.merc_cm)) {
      missing += std::string(missing.empty() ? "" : " and ") + "--merc-cm DEG (central meridian)";
    }
    std::fprintf(stderr, "zonvert: give %s\n", missing.c_str());
  } else if (code == ZV_ERR_DATUM || code == ZV_ERR_EPOCH_NEEDED) {
    std::fprintf(stderr, "zonvert: see \"The datum step\" in docs/zonvert.md\n");
  } else if (code == ZV_ERR_GRID_MISSING) {
    std::fprintf(stderr,
                 "zonvert: 'zonvert operations FROM TO' lists the operations and the grids each "
                 "reads; see \"The datum step\" and \"Heights\" in docs/zonvert.md\n");
  }
  return kExitUsage;
}

// %g keeps six significant digits and drops trailing zeros, so 0.1234567 gives "0.123457".
std::string FormatDegrees(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// std::to_chars writes the shortest text that reads back as the same double, so 0.1 gives "0.1".
std::string FullNumber(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace zonvert_cli

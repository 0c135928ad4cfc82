// zonvert describe: a zone's catalogue row and the zone as opened, the
// zone as WKT2:2019 or PROJJSON, or the transformer between two sides.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "commands.h"
#include "describe.h"
#include "operations.h"
#include "session.h"
#include "text.h"

namespace zonvert_cli {
namespace {

// Prints the opened `zone` (named `name` on the command line) as WKT2:2019
// or PROJJSON; exit status 0, or 2 with a message when the zone has no
// catalogue definition to write.
int PrintZoneDescription(const zv_zone* zone, const char* name, DescribeFormat format) {
  const int wanted = format == DescribeFormat::kWkt ? ZV_WKT2_2019 : ZV_PROJJSON;
  std::string text(zv_zone_wkt(zone, wanted, nullptr, 0), '\0');
  if (text.empty()) {
    std::fprintf(stderr, "zonvert: %s has no catalogue definition to write as %s\n",
                 Printable(name).c_str(), wanted == ZV_WKT2_2019 ? "WKT" : "PROJJSON");
    return kExitUsage;
  }
  zv_zone_wkt(zone, wanted, text.data(), text.size() + 1);
  std::printf("%s\n", text.c_str());
  return kExitOk;
}

// The whole catalogue row of a zone or geographic system, every column
// labelled, then what the zone opened with the command line's options is.
int DescribeZone(const zv_context* context, const std::string& name, const Options& o) {
  // The zone is opened first: a name the engine reads two ways (a bare
  // number that is a zone code and an EPSG code) is refused before any row
  // of one reading is shown.
  const std::string unit = o.units.empty() ? o.to_units : o.units;
  const zv_zone_options options = SideOptions(o, unit);
  char message[512];
  int code = ZV_ERR_NONE;
  zv_zone* zone = zv_zone_open_ex(context, name.c_str(), &options, &code, message, sizeof message);
  std::unique_ptr<zv_zone, void (*)(zv_zone*)> zone_owner(zone, zv_zone_close);
  if (code == ZV_ERR_AMBIGUOUS_NAME) return OpenFailure(code, message, o);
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
}  // namespace

int RunDescribe(const Options& o) {
  const zv_context* context = OpenContext(o);
  if (context == nullptr) return kExitUsage;
  if (o.positional.size() >= 2) return DescribeTransformer(context, o);
  if (o.describe == DescribeFormat::kRow) return DescribeZone(context, o.positional[0], o);
  const zv_zone_options options = SideOptions(o, o.units);
  char message[16384];
  int code = ZV_ERR_NONE;
  std::unique_ptr<zv_zone, void (*)(zv_zone*)> zone(
      zv_zone_open_ex(context, o.positional[0].c_str(), &options, &code, message, sizeof message),
      zv_zone_close);
  if (zone == nullptr) return OpenFailure(code, message, o);
  return PrintZoneDescription(zone.get(), o.positional[0].c_str(), o.describe);
}

}  // namespace zonvert_cli

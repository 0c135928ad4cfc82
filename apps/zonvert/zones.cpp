// zonvert zones [TEXT] [--at LAT LON]: the zone catalogue, or the rows
// matching a text, or the zones whose area of use holds a point.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "session.h"
#include "text.h"

namespace zonvert_cli {
namespace {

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

}  // namespace

// The catalogue rows matching every word of the search text (and with
// --at, whose area of use holds the point), under a header line; none: a
// message on standard error and exit status 1.
int RunZones(const Options& o) {
  const zv_context* context = OpenContext(o);
  if (context == nullptr) return kExitUsage;
  std::string text;
  for (const std::string& w : o.positional) text += (text.empty() ? "" : " ") + w;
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

}  // namespace zonvert_cli

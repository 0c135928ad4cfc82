// zonvert zones [TEXT] [--at LAT LON]: the zone catalogue, or the rows
// matching a text, or the zones whose area of use holds a point, the zone
// the point lies in first (ranked by the engine, zv_zones_at).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "session.h"
#include "text.h"

namespace zonvert_cli {
namespace {

// Notes are wrapped to this many columns.
constexpr std::size_t kNoteWidth = 78;

// The datum as the table shows it: an EPSG row's geographic system as its
// name gives it ("NAD83(2011)" of "NAD83(2011) / Texas Central"), short
// where the EPSG datum name is long; the catalogue's datum key (nad83,
// nad27, wgs84, none) for the zones of the list.
std::string ShortDatum(const zv_catalogue_row& row) {
  const bool epsgRow = row.has_code == 0 && std::strcmp(row.family, "geog") != 0;
  if (epsgRow) {
    const char* slash = std::strstr(row.name, " / ");
    if (slash != nullptr) return std::string(row.name, slash);
  }
  return row.datum;
}

// One line of the table: its cells in column order, the name last.
struct TableLine {
  std::string heading;  // a zone's heading line instead of cells, when not empty
  std::vector<std::string> cells;
};

std::vector<std::string> Cells(const zv_catalogue_row& row, char hemisphere) {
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
  return {code, key, row.family, ShortDatum(row), row.unit, epsg, row.name};
}

// The table under a header line, each column as wide as its widest cell
// (the code right-aligned, the name last and unpadded).
void PrintTable(const std::vector<TableLine>& lines) {
  const std::vector<std::string> header = {"code", "key", "family", "datum", "unit", "epsg", "name"};
  std::vector<std::size_t> width(header.size());
  for (std::size_t c = 0; c < header.size(); ++c) width[c] = header[c].size();
  for (const TableLine& line : lines) {
    for (std::size_t c = 0; c < line.cells.size() && c < width.size(); ++c) {
      width[c] = std::max(width[c], line.cells[c].size());
    }
  }
  const auto print = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const std::size_t pad = c + 1 < cells.size() ? width[c] - cells[c].size() : 0;
      if (c == 0) {
        out += std::string(pad, ' ') + cells[c];
      } else {
        out += "  " + cells[c] + std::string(pad, ' ');
      }
    }
    std::printf("%s\n", out.c_str());
  };
  print(header);
  for (const TableLine& line : lines) {
    if (!line.heading.empty()) {
      std::printf("%s\n", line.heading.c_str());
    } else {
      print(line.cells);
    }
  }
}

// A note wrapped at word boundaries to kNoteWidth columns.
void PrintNote(const std::string& text) {
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(i, end - i);
    if (!line.empty() && line.size() + 1 + word.size() > kNoteWidth) {
      std::printf("%s\n", line.c_str());
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    i = end + 1;
  }
  if (!line.empty()) std::printf("%s\n", line.c_str());
}

// The zones at a point as the engine ranks them, only rows matching
// `text` kept ("" for all).
std::vector<zv_zone_at> ZonesAt(const zv_context* context, const std::string& text, double lat,
                                double lon) {
  std::vector<zv_zone_at> found(zv_zones_at(context, text.c_str(), lat, lon, nullptr, 0));
  found.resize(zv_zones_at(context, text.c_str(), lat, lon, found.data(), found.size()));
  return found;
}

// "Texas Central (State Plane 4203)", "UTM zone 14N", a zone's name.
std::string ZoneTitle(const zv_zone_at& at) {
  std::string title = at.zone_name;
  if (at.state_plane != 0) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", at.state_plane);
    title += std::string(" (State Plane ") + number + ")";
  }
  return title;
}

// The zone named in an overlap note: "Texas South Central (4204)", with
// "superseded datums only" for a zone no current realization has.
std::string OverlapName(const zv_zone_at& at) {
  std::string name = at.zone_name;
  std::string extra;
  if (at.state_plane != 0) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", at.state_plane);
    extra = number;
  }
  if (at.current == 0) extra += std::string(extra.empty() ? "" : ", ") + "superseded datums only";
  return extra.empty() ? name : name + " (" + extra + ")";
}

// The lines above the table: the zone listed first and, where areas of
// several zones of its system hold the point, that they overlap and what
// decides.  `all` is every row at the point, `first` the first listed.
void PrintZoneNotes(const std::vector<zv_zone_at>& all, const zv_zone_at& first,
                    const std::string& where) {
  PrintNote("Zone at " + where + ": " + ZoneTitle(first) + ".");
  if (first.overlaps == 0 || first.system[0] == '\0') return;
  std::vector<std::string> names;
  std::size_t last = static_cast<std::size_t>(-1);
  for (const zv_zone_at& at : all) {
    if (std::strcmp(at.system, first.system) != 0 || at.zone == last) continue;
    last = at.zone;
    names.push_back(OverlapName(at));
  }
  std::string note = "Overlap: the areas of use of " + std::to_string(names.size()) + " " +
                     first.system + " zones hold the point: ";
  for (std::size_t i = 0; i < names.size(); ++i) note += (i == 0 ? "" : ", ") + names[i];
  note += ". The areas are boxes and overlap; ";
  if (first.state_plane != 0) {
    note += "State Plane zones follow county lines, so the county the point lies in decides. ";
  } else {
    note += "the zone's own boundary decides. ";
  }
  note += "Listed first is the zone whose area the point lies nearest the middle of.";
  PrintNote(note);
}

}  // namespace

// The catalogue rows matching every word of the search text under a
// header line; with --at, those whose area of use holds the point, by
// zone, the zone the point lies in first, after a line naming it (and
// saying when areas of several zones hold the point).  None: a message on
// standard error and exit status 1.
int RunZones(const Options& o) {
  const zv_context* context = OpenContext(o);
  if (context == nullptr) return kExitUsage;
  std::string text;
  for (const std::string& w : o.positional) text += (text.empty() ? "" : " ") + w;
  if (o.at) {
    const std::vector<zv_zone_at> found = ZonesAt(context, text, o.at_lat, o.at_lon);
    const std::string where = FullNumber(o.at_lat) + " " + FullNumber(o.at_lon);
    if (found.empty()) {
      std::fprintf(stderr, "zonvert: no zone%s has an area of use that holds %s\n",
                   text.empty() ? "" : (" matching " + Quote(text)).c_str(), where.c_str());
      return kExitBadPoints;
    }
    PrintZoneNotes(text.empty() ? found : ZonesAt(context, "", o.at_lat, o.at_lon), found.front(),
                   where);
    std::printf("\n");
    std::vector<TableLine> lines;
    std::size_t zone = static_cast<std::size_t>(-1);
    for (const zv_zone_at& at : found) {
      zv_catalogue_row row;
      if (!zv_catalogue_row_at(context, at.row, &row)) continue;
      if (at.zone != zone) {
        zone = at.zone;
        lines.push_back({ZoneTitle(at), {}});
      }
      lines.push_back({"", Cells(row, static_cast<char>(at.hemisphere))});
    }
    PrintTable(lines);
    return kExitOk;
  }
  std::vector<std::size_t> rows(zv_catalogue_count(context) + 1);
  const std::size_t count = zv_catalogue_search(context, text.c_str(), 0, rows.data(), rows.size());
  rows.resize(std::min(count, rows.size()));
  if (count == 0) {
    std::fprintf(stderr, "zonvert: no zone matches %s\n", Quote(text).c_str());
    return kExitBadPoints;
  }
  std::vector<TableLine> lines;
  for (const std::size_t index : rows) {
    zv_catalogue_row row;
    if (zv_catalogue_row_at(context, index, &row)) lines.push_back({"", Cells(row, 0)});
  }
  PrintTable(lines);
  return kExitOk;
}

}  // namespace zonvert_cli

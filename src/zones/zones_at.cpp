// The zones at a point, ranked (see zones_at.h).
#include "zones/zones_at.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace zonvert {
namespace {

constexpr double kFullTurnDeg = 360.0;
constexpr double kQuarterTurnDeg = 90.0;

// Unit suffixes EPSG puts after the name of a zone's foot (or metre)
// variant: "NAD83(2011) / Texas Central (ftUS)".
constexpr std::string_view kUnitSuffixes[] = {" (ftUS)", " (ft)", " (m)"};

bool StartsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string_view WithoutUnitSuffix(std::string_view name) {
  for (const std::string_view suffix : kUnitSuffixes) {
    if (EndsWith(name, suffix)) return name.substr(0, name.size() - suffix.size());
  }
  return name;
}

// The zone part of an EPSG name: after "DATUM / ", without a unit suffix.
std::string_view EpsgZonePart(std::string_view name) {
  const std::size_t slash = name.find(" / ");
  if (slash != std::string_view::npos) name = name.substr(slash + 3);
  return WithoutUnitSuffix(name);
}

// The State Plane zone number of "spcs27:0405", "spcs83-2011:0405", ...
// (the text after the colon, all digits), else 0.
int StatePlaneNumber(std::string_view key) {
  if (!StartsWith(key, "spcs27:") && !StartsWith(key, "spcs83")) return 0;
  const std::size_t colon = key.find(':');
  const std::string_view digits = key.substr(colon + 1);
  if (digits.empty() || digits.size() > 4) return 0;
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

// The State Plane number a row names by its key or one of its aliases.
int StatePlaneNumberOf(const CatalogueRow& row) {
  if (const int number = StatePlaneNumber(row.key); number != 0) return number;
  std::string_view aliases = row.aliases;
  while (!aliases.empty()) {
    const std::size_t blank = aliases.find(' ');
    if (const int number = StatePlaneNumber(aliases.substr(0, blank)); number != 0) return number;
    if (blank == std::string_view::npos) break;
    aliases.remove_prefix(blank + 1);
  }
  return 0;
}

// The zone name of a State Plane row of the catalogue: "NAD83 Texas
// Central" and "NAD27 Texas Central (internal code 60)" both name
// "Texas Central".
std::string_view CatalogueStatePlaneName(std::string_view name) {
  const std::size_t blank = name.find(' ');
  if (blank != std::string_view::npos) name.remove_prefix(blank + 1);
  const std::size_t internal = name.find(" (internal code");
  return name.substr(0, internal);
}

// The UTM zone number of a catalogue key "utm:ELLIPSOID:NN", else 0.
int UtmNumberOfKey(std::string_view key) {
  if (!StartsWith(key, "utm:")) return 0;
  const std::size_t colon = key.rfind(':');
  const std::string_view digits = key.substr(colon + 1);
  if (digits.empty() || digits.size() > 2) return 0;
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

bool IsCurrent(const CatalogueRow& row) {
  return row.superseded == 0 && !row.datum.empty() && row.datum != "none";
}

// Rows of one zone in order: metres, US survey feet, international feet,
// other units.
int UnitOrder(std::string_view unit) {
  if (unit == "m") return 0;
  if (unit == "us-ft") return 1;
  if (unit == "ft") return 2;
  return 3;
}

// One row at the point before ranking.
struct Candidate {
  std::size_t row;
  CatalogueHemisphere hemisphere;
  double centrality;
  double size;  // square degrees
  bool current;
  std::string zoneKey;  // rows with the same key are one zone
  std::string zoneName;
  int zoneNamePriority;  // lower: a better source of the zone's name
  ZoneSystem system;
  int statePlane;
};

// A zone: its rows at the point and what ranks it.
struct Zone {
  std::vector<std::size_t> members;  // indices into the candidates
  bool current = false;
  double centrality = 0.0;  // of its current rows when it has one, else of all
  double size = std::numeric_limits<double>::infinity();
  std::string name;
  int namePriority = std::numeric_limits<int>::max();
  ZoneSystem system = ZoneSystem::kNone;
  int statePlane = 0;
  std::size_t systemIndex = 0;
};

// A system: its zones at the point.
struct System {
  std::vector<std::size_t> zones;
  bool current = false;
  double size = std::numeric_limits<double>::infinity();  // smallest of its (current) zones
  std::string name;  // of its first zone, to order alike systems
};

}  // namespace

double AreaCentrality(const AreaOfUse& area, double latDeg, double lonDeg) {
  if (!AreaHolds(area, latDeg, lonDeg, 0.0)) return 0.0;
  const double halfHeight = (area.north - area.south) / 2.0;
  double centrality =
      halfHeight > 0.0 ? std::min(latDeg - area.south, area.north - latDeg) / halfHeight : 0.0;
  double width = area.east - area.west;
  if (width < 0.0) width += kFullTurnDeg;  // across 180 degrees
  if (width < kFullTurnDeg) {
    double eastOfWest = std::fmod(lonDeg - area.west, kFullTurnDeg);
    if (eastOfWest < 0.0) eastOfWest += kFullTurnDeg;
    const double halfWidth = width / 2.0;
    centrality = std::min(centrality, halfWidth > 0.0
                                          ? std::min(eastOfWest, width - eastOfWest) / halfWidth
                                          : 0.0);
  }
  return std::clamp(centrality, 0.0, 1.0);
}

const char* ZoneSystemName(ZoneSystem system) {
  switch (system) {
    case ZoneSystem::kStatePlane: return "State Plane";
    case ZoneSystem::kUtm: return "UTM";
    case ZoneSystem::kNone: break;
  }
  return "";
}

std::vector<ZoneAtPoint> ZonesAtPoint(const std::vector<CatalogueRow>& rows, double latDeg,
                                      double lonDeg, std::string_view text) {
  std::vector<ZoneAtPoint> out;
  if (!std::isfinite(latDeg) || !std::isfinite(lonDeg) || std::fabs(latDeg) > kQuarterTurnDeg) {
    return out;
  }

  // Every row at the point, with its zone's key and name.
  std::vector<Candidate> found;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CatalogueRow& row = rows[i];
    if (row.family == "geog") continue;
    const int utm = row.areaSouth.known ? UtmNumberOfKey(row.key) : 0;
    const AreaOfUse* areas[2] = {&row.area, &row.areaSouth};
    for (int k = 0; k < 2; ++k) {
      if (!AreaHolds(*areas[k], latDeg, lonDeg, 0.0)) continue;
      Candidate c{i, CatalogueHemisphere::kUnset, AreaCentrality(*areas[k], latDeg, lonDeg),
                  AreaSize(*areas[k]), IsCurrent(row), {}, {}, 3, ZoneSystem::kNone, 0};
      if (row.areaSouth.known) {
        c.hemisphere = k == 0 ? CatalogueHemisphere::kNorth : CatalogueHemisphere::kSouth;
      }
      if (const int number = StatePlaneNumberOf(row); number != 0) {
        c.system = ZoneSystem::kStatePlane;
        c.statePlane = number;
        const bool own = StartsWith(row.key, "spcs");
        c.zoneName = own ? CatalogueStatePlaneName(row.name) : EpsgZonePart(row.name);
        c.zoneNamePriority = StartsWith(row.key, "spcs83:") ? 0 : own ? 1 : 2;
      } else if (utm != 0) {
        c.system = ZoneSystem::kUtm;
        c.zoneName = "UTM zone " + std::to_string(utm) + (k == 0 ? "N" : "S");
      } else {
        c.zoneName = EpsgZonePart(row.name);
        if (StartsWith(c.zoneName, "UTM zone ")) c.system = ZoneSystem::kUtm;
      }
      found.push_back(std::move(c));
    }
  }

  // An EPSG row that names no State Plane zone itself (a foot variant,
  // which EPSG gives no alias) belongs to the State Plane zone of its
  // metre row, or of a row whose zone name it shares.
  std::unordered_map<std::string, int> statePlaneByName;
  std::unordered_map<std::string_view, int> statePlaneByRowName;
  for (const Candidate& c : found) {
    if (c.statePlane == 0) continue;
    statePlaneByName.emplace(c.zoneName, c.statePlane);
    statePlaneByRowName.emplace(std::string_view(rows[c.row].name), c.statePlane);
  }
  for (Candidate& c : found) {
    if (c.statePlane != 0 || c.system == ZoneSystem::kUtm) continue;
    auto byRow = statePlaneByRowName.find(WithoutUnitSuffix(rows[c.row].name));
    int number = byRow != statePlaneByRowName.end() ? byRow->second : 0;
    if (number == 0) {
      auto byName = statePlaneByName.find(c.zoneName);
      if (byName != statePlaneByName.end()) number = byName->second;
    }
    if (number != 0) {
      c.system = ZoneSystem::kStatePlane;
      c.statePlane = number;
      c.zoneNamePriority = 2;
    }
  }
  for (Candidate& c : found) {
    c.zoneKey = c.statePlane != 0 ? "spcs:" + std::to_string(c.statePlane) : c.zoneName;
  }

  // Zones.
  std::vector<Zone> zones;
  std::map<std::string, std::size_t> zoneOfKey;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto [it, added] = zoneOfKey.emplace(found[i].zoneKey, zones.size());
    if (added) zones.emplace_back();
    zones[it->second].members.push_back(i);
  }
  for (Zone& zone : zones) {
    for (const std::size_t m : zone.members) zone.current = zone.current || found[m].current;
    for (const std::size_t m : zone.members) {
      const Candidate& c = found[m];
      if (c.zoneNamePriority < zone.namePriority) {
        zone.namePriority = c.zoneNamePriority;
        zone.name = c.zoneName;
      }
      zone.system = c.system;
      zone.statePlane = c.statePlane;
      if (zone.current && !c.current) continue;
      zone.centrality = std::max(zone.centrality, c.centrality);
      zone.size = std::min(zone.size, c.size);
    }
  }

  // Systems: the zones of State Plane, of UTM; any other zone on its own.
  std::vector<System> systems;
  std::map<ZoneSystem, std::size_t> systemOf;
  for (std::size_t z = 0; z < zones.size(); ++z) {
    std::size_t index = systems.size();
    if (zones[z].system != ZoneSystem::kNone) {
      index = systemOf.emplace(zones[z].system, systems.size()).first->second;
    }
    if (index == systems.size()) systems.emplace_back();
    systems[index].zones.push_back(z);
    zones[z].systemIndex = index;
  }
  for (System& system : systems) {
    for (const std::size_t z : system.zones) system.current = system.current || zones[z].current;
    for (const std::size_t z : system.zones) {
      if (system.current && !zones[z].current) continue;
      system.size = std::min(system.size, zones[z].size);
    }
  }

  // Zones within a system: current first, then the most central.
  const auto zoneBefore = [&](std::size_t a, std::size_t b) {
    const Zone& x = zones[a];
    const Zone& y = zones[b];
    if (x.current != y.current) return x.current;
    if (x.centrality != y.centrality) return x.centrality > y.centrality;
    if (x.size != y.size) return x.size < y.size;
    return x.name < y.name;
  };
  for (System& system : systems) {
    std::sort(system.zones.begin(), system.zones.end(), zoneBefore);
    system.name = zones[system.zones.front()].name;
  }
  // Systems: current first, then the most specific.
  std::sort(systems.begin(), systems.end(), [](const System& a, const System& b) {
    if (a.current != b.current) return a.current;
    if (a.size != b.size) return a.size < b.size;
    return a.name < b.name;
  });

  // Rows within a zone: current realization first.
  const auto rowBefore = [&](std::size_t a, std::size_t b) {
    const CatalogueRow& x = rows[found[a].row];
    const CatalogueRow& y = rows[found[b].row];
    const bool xNone = x.datum.empty() || x.datum == "none";
    const bool yNone = y.datum.empty() || y.datum == "none";
    if (xNone != yNone) return yNone;
    if (x.superseded != y.superseded) return x.superseded < y.superseded;
    if (x.hasCode != y.hasCode) return x.hasCode;
    if (UnitOrder(x.unit) != UnitOrder(y.unit)) return UnitOrder(x.unit) < UnitOrder(y.unit);
    if (x.key != y.key) return x.key < y.key;
    return found[a].hemisphere < found[b].hemisphere;
  };

  std::size_t rank = 0;
  for (const System& system : systems) {
    for (const std::size_t z : system.zones) {
      Zone& zone = zones[z];
      std::sort(zone.members.begin(), zone.members.end(), rowBefore);
      bool listed = false;
      for (const std::size_t m : zone.members) {
        const Candidate& c = found[m];
        if (!MatchesSearch(rows[c.row], text)) continue;
        ZoneAtPoint at;
        at.row = c.row;
        at.hemisphere = c.hemisphere;
        at.zone = rank;
        at.centrality = c.centrality;
        at.zoneName = zone.name;
        at.system = zone.system;
        at.statePlaneZone = zone.statePlane;
        at.current = zone.current;
        at.overlaps = zone.system != ZoneSystem::kNone ? system.zones.size() - 1 : 0;
        out.push_back(std::move(at));
        listed = true;
      }
      if (listed) ++rank;
    }
  }
  return out;
}

}  // namespace zonvert

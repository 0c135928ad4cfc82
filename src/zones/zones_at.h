// The zones at a point: the catalogue rows whose area of use holds a
// latitude and longitude, gathered into zones (one zone in every
// realization of its datum and every unit) and ranked so that the zone the
// point lies in comes first.
//
// Ranking, from the outside in:
//  1. Systems.  The zones of one zoned system (State Plane, UTM) are ranked
//     together; any other zone is a system of its own.  Systems with a
//     current zone come first, then the system whose zones at the point
//     have the smallest area (the most specific system: State Plane before
//     UTM before a state-wide or national grid).
//  2. Zones within a system.  Current zones first (a zone with a row on the
//     current realization of its datum: superseded 0, a datum that is not
//     "none"), then by centrality, the point nearest the middle of the
//     zone's area first.  Centrality is the distance of the point to the
//     nearest edge of the area's box, each side's distance divided by the
//     box's half-extent across it: 0 on an edge, 1 at the middle.  The
//     areas are boxes: State Plane zones follow county lines, and boxes of
//     neighbouring zones overlap, so where a point lies in several zones'
//     areas of one system the county decides, not the ranking.
//  3. Rows within a zone.  The current realization first (superseded
//     ascending: NAD83(2011), NSRS2007, HARN, NAD 83, NAD 27), rows on no
//     datum last; the catalogue's zone row before EPSG rows; metres before
//     US survey feet before international feet; then by key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "zones/catalogue.h"

namespace zonvert {

// The zoned systems whose zones are ranked together.
enum class ZoneSystem { kNone, kStatePlane, kUtm };

// One catalogue row at the point, as ranked.
struct ZoneAtPoint {
  std::size_t row = 0;
  CatalogueHemisphere hemisphere = CatalogueHemisphere::kUnset;  // a UTM row of the catalogue
  std::size_t zone = 0;        // rank of the row's zone: 0 for the zone listed first
  double centrality = 0.0;     // 0 on an edge of the row's area .. 1 at its middle
  std::string zoneName;        // "Texas Central", "UTM zone 14N", "Texas Centric Albers Equal Area"
  ZoneSystem system = ZoneSystem::kNone;
  int statePlaneZone = 0;      // the State Plane zone number (4203), else 0
  bool current = false;        // the zone has a row on a current realization
  std::size_t overlaps = 0;    // other zones of the same system whose areas hold the point
};

// Where (lat, lon) lies in `area`: the smaller of the two sides' distances
// to the nearest edge, each divided by the box's half-extent across that
// side (a box of a full turn in longitude counts by latitude alone).  0 on
// an edge or outside, 1 at the middle; 0 for an unknown area.
double AreaCentrality(const AreaOfUse& area, double latDeg, double lonDeg);

// The rows of `rows` whose area of use holds the point (degrees; a UTM
// row of the catalogue once per hemisphere whose area holds it), ranked as
// above, geographic systems left out.  Zones, their ranks and overlaps are
// those of every row at the point; then only rows matching `text` (as
// MatchesSearch; "" for all) are kept, zone ranks renumbered from 0.
// Empty for a point that is not finite or beyond +-90 degrees latitude.
std::vector<ZoneAtPoint> ZonesAtPoint(const std::vector<CatalogueRow>& rows, double latDeg,
                                      double lonDeg, std::string_view text);

// The system's name as the tool and Python say it: "State Plane", "UTM", "".
const char* ZoneSystemName(ZoneSystem system);

}  // namespace zonvert

// The zone catalogue zones.csv: one row a zone (or a geographic system),
// and the names it resolves (catalogue keys, EPSG codes).
//
// The file is comma-separated text with a header row naming its columns;
// columns are found by name, so columns may be added.  It ends with a
// closing line that counts its rows and sums its bytes (CRC-32).  A field may be
// quoted with double quotes ("" inside stands for one quote).  Rows with an
// empty code are geographic systems (nad27, nad83, wgs84).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zonvert {

// Grid units a name can carry.
// kOther: a unit of an EPSG row given by +to_meter in its definition.
enum class CatalogueUnit { kUnset, kMetre, kUsFoot, kFoot, kDegree, kOther };

// Hemisphere a name can carry.
enum class CatalogueHemisphere { kUnset, kNorth, kSouth };

// An area of use: a box in degrees, west greater than east when it
// crosses 180 degrees.  known is false when the catalogue gives none.
struct AreaOfUse {
  bool known = false;
  double south = 0.0;  // degrees, -90..90, at most north
  double west = 0.0;   // degrees, -180..180
  double north = 0.0;
  double east = 0.0;
};

// True when the point (degrees) lies in `area` widened by `marginDeg` on
// every side (latitudes kept within +-90); the longitude is taken by whole
// turns, so 190 lies in a box around -170.  False for an unknown area or a
// non-finite point.
// Inline: the engine calls it for every point it checks.
inline bool AreaHolds(const AreaOfUse& area, double latDeg, double lonDeg, double marginDeg) {
  constexpr double kFullTurnDeg = 360.0;
  if (!area.known || !std::isfinite(latDeg) || !std::isfinite(lonDeg)) return false;
  if (latDeg < area.south - marginDeg || latDeg > area.north + marginDeg) return false;
  // Degrees east of the widened west edge, reduced to [0, 360): one turn
  // added covers every longitude within +-180 degrees.
  const double west = area.west - marginDeg;
  double width = area.east - area.west;
  if (width < 0.0) width += kFullTurnDeg;  // across 180 degrees
  width += 2.0 * marginDeg;
  if (width >= kFullTurnDeg) return true;
  double eastOfWest = lonDeg - west;
  if (eastOfWest < 0.0) eastOfWest += kFullTurnDeg;
  if (eastOfWest < 0.0 || eastOfWest >= kFullTurnDeg) {
    eastOfWest = std::fmod(eastOfWest, kFullTurnDeg);
    if (eastOfWest < 0.0) eastOfWest += kFullTurnDeg;
  }
  return eastOfWest <= width;
}


// The size of an area in square degrees of longitude times latitude (for
// ordering areas from the most specific); infinite for an unknown area.
double AreaSize(const AreaOfUse& area);

// A text of a catalogue row: a view into the catalogue text it was read
// from, where a NUL follows it, so that it is a C string as well.
struct RowText : std::string_view {
  using std::string_view::string_view;
  const char* c_str() const { return empty() ? "" : data(); }
};

// One row of a catalogue.  Its texts view into the catalogue text
// ParseCatalogue read them from, which lives as long as the rows (a
// context holds both).
struct CatalogueRow {
  bool hasCode = false;         // false for geographic systems
  int32_t code = 0;             // zone code as the exports take it
  RowText key;         // spcs27:0405, utm:wgs84:33, nad83, ...
  RowText family;      // tmerc, lcc, merc, cass, bonne, eov, geog
  RowText name;        // readable name
  RowText ellipsoid;
  RowText datum;       // nad27, nad83, wgs84, another datum, none; may be empty
  RowText unit;        // m, us-ft, ft, deg; may be empty
  RowText epsg;        // EPSG code in the row's unit (UTM: northern)
  RowText epsgSouth;   // EPSG code of the southern UTM system
  RowText epsgUsFoot;  // EPSG code of the zone in US survey feet
  RowText epsgFoot;    // EPSG code of the zone in international feet
  RowText definition;  // parameter text
  AreaOfUse area;               // EPSG's area of use (UTM: of the northern system)
  AreaOfUse areaSouth;          // a UTM row's southern system's area
  int superseded = 0;           // later realizations of the row's datum (0: current)
  RowText datumCode;   // EPSG datum code; may be empty
  RowText datumName;   // EPSG datum name; may be empty
  RowText aliases;     // further keys, blank-separated (spcs83-2011:0405); may be empty
};

// A row without a zone code and a projection family: no parameter record,
// it opens with the exact method only, everything from its definition.
// Either EPSG's own (IsEpsgRow) or a catalogue-only zone of the list,
// named by its key (spcs83:5400, a zone EPSG does not define).
inline bool IsDefinedRow(const CatalogueRow& row) { return !row.hasCode && row.family != "geog"; }

// A row of EPSG's own: a defined row with key epsg:N, named by its code.
inline bool IsEpsgRow(const CatalogueRow& row) {
  return IsDefinedRow(row) && row.key.size() > 5 &&
         (row.key.substr(0, 5) == "epsg:" || row.key.substr(0, 5) == "EPSG:");
}

// Parses and checks catalogue text: a header naming the twelve columns
// (datum_code, datum_name and aliases are read when present; and
// optionally the area columns south, west, north, east and south_s,
// west_s, north_s, east_s: four numbers or four empty fields, latitudes
// within +-90 with south at most north, longitudes within +-180; and
// superseded, a count from 0),
// rows with as many fields as the header, each a complete definition (a
// key, a known family and unit, a name, ellipsoid and datum, EPSG codes
// that are numbers, a definition; a zone code for every family but geog,
// none for geog, whose unit is deg), and last the generator's closing line
// "# zones.csv: N rows, CRC-32 XXXXXXXX" (count of rows, CRC-32 of every
// line before it, each ended by LF).  Blank lines and lines starting with
// '#' are skipped.  False with "line N: what is wrong" and no row added
// when the text is damaged, cut short or changed by hand.
// The rows' texts view into *text, where their quoted fields are written
// out and a NUL put after each: keep it, unchanged and where it is, while
// the rows live.
bool ParseCatalogue(std::string* text, std::vector<CatalogueRow>* rows, std::string* error);

// A catalogue read from a text of the caller's: the text, kept where it is
// while the object lives and moves, and the rows that view into it.
struct Catalogue {
  std::unique_ptr<std::string> text;
  std::vector<CatalogueRow> rows;
};
// ParseCatalogue of `text`, kept in out->text; the same messages.
bool ReadCatalogue(std::string text, Catalogue* out, std::string* error);

// What a name resolves to.
struct ResolvedName {
  int row = -1;         // index of the catalogue row, or -1 for a bare zone code
  bool hasCode = false;
  int32_t code = 0;     // zone code (a negated State Plane 1927 number stays negative)
  CatalogueHemisphere hemisphere = CatalogueHemisphere::kUnset;
  CatalogueUnit unit = CatalogueUnit::kUnset;  // set by an EPSG code of a foot variant or the row
  bool byEpsg = false;  // named by its EPSG code
};

// Why a name did not resolve.
enum class NameFailure { kNone, kUnknown, kAmbiguous };

// Resolves a zone code, a catalogue key (epsg:N names the EPSG row of N
// when the catalogue has one, else the row that carries N as one of its
// EPSG codes) (letters without case, numbers by
// value: spcs27:405 finds spcs27:0405), a UTM key with N or S
// (utm:wgs84:33S), epsg:N, or a UTM alias: the zone named with a datum
// instead of the key's ellipsoid (utm:nad83:17N, "NAD83 / UTM zone 17N"),
// or with none, which is WGS 84 ("UTM 17N", "utm17").  Blanks around the
// name are ignored.  False with a reason (and *failure, when given) when
// nothing matches -- the reason then suggests up to three near names -- or
// when an alias picks more than one row (the candidates listed).
struct CatalogueIndex;
bool ResolveName(std::string_view text, const std::vector<CatalogueRow>& rows, ResolvedName* out,
                 std::string* error, NameFailure* failure = nullptr,
                 const CatalogueIndex* index = nullptr);

// Hash indexes of a catalogue's keys and EPSG rows, built once beside the
// rows (a context holds one) so that ResolveName finds a key or epsg:N
// without a scan of the whole catalogue; the answers are those of the scan.
// An EPSG row's key (epsg:N) is left out of `keys`: every name of that
// form is an EPSG spelling (ParseCrsName), resolved through `epsgRows`.
struct CatalogueIndex {
  std::unordered_map<std::string, std::size_t> keys;      // normalised key -> first row
  std::unordered_map<std::string, std::size_t> epsgRows;  // EPSG code -> its EPSG row
};
CatalogueIndex BuildCatalogueIndex(const std::vector<CatalogueRow>& rows);

// The zone rows (those with a zone code, and the geographic systems) whose
// EPSG codes (any unit or hemisphere) include `code`; EPSG rows are left
// out, so a bare zone code is read as before they came.
std::vector<std::size_t> RowsWithEpsg(const std::vector<CatalogueRow>& rows, std::string_view code);

// The unit named by a catalogue unit text (m, us-ft, ft, deg).
CatalogueUnit UnitOfText(std::string_view unit);

// True when `row` matches a search text: every blank-separated word of it
// matches, in any order, without case.  A word of digits (epsg: before it
// allowed) matches the row's code, an EPSG code or a number of its key or
// name by value; a word of one or two letters a whole word of its key or
// name, or the postal abbreviation of a state its name names; a longer
// word part of its key, name, family, ellipsoid or datum.
bool MatchesSearch(const CatalogueRow& row, std::string_view text);

// The edits (insertions, deletions, substitutions; letters compared
// without case) that turn a into b: how near an unknown name is a known one.
std::size_t EditDistance(std::string_view a, std::string_view b);

}  // namespace zonvert

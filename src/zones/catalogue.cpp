// The zone catalogue: parsing and name resolution.
#include "zones/catalogue.h"

#include "zones/crs_name.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <limits>
#include <cstddef>
#include <set>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "projections/projection.h"
#include "zones/table_file.h"

namespace zonvert {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    if (EqualNoCase(haystack.substr(i, needle.size()), needle)) return true;
  }
  return false;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole text as a 32-bit integer: optional sign, then digits only.
bool ParseInt(std::string_view text, int32_t* value) {
  if (text.empty()) return false;
  std::size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (start == text.size()) return false;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  if (text[0] == '+') text.remove_prefix(1);
  int32_t parsed = 0;
  auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (value != nullptr) *value = parsed;
  return ec == std::errc() && next == text.data() + text.size();
}

// A key made of a text part and a trailing number after the last colon:
// "spcs27:0405" is ("spcs27:", 405).  Keys without such a number compare as
// text.
struct KeyParts {
  std::string_view prefix;
  long number = -1;
};

KeyParts SplitKey(std::string_view key) {
  KeyParts parts{key, -1};
  const std::size_t colon = key.rfind(':');
  if (colon == std::string_view::npos || colon + 1 == key.size()) return parts;
  const std::string_view digits = key.substr(colon + 1);
  for (char c : digits) {
    if (!IsDigit(c)) return parts;
  }
  long value = 0;
  auto [next, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || next != digits.data() + digits.size()) return parts;
  parts.prefix = key.substr(0, colon + 1);
  parts.number = value;
  return parts;
}

bool KeysMatch(std::string_view asked, std::string_view key) {
  const KeyParts a = SplitKey(asked);
  const KeyParts b = SplitKey(key);
  if (a.number >= 0 && b.number >= 0) return a.number == b.number && EqualNoCase(a.prefix, b.prefix);
  return EqualNoCase(asked, key);
}

ResolvedName ResolvedRow(const std::vector<CatalogueRow>& rows, std::size_t index) {
  ResolvedName out;
  out.row = static_cast<int>(index);
  out.hasCode = rows[index].hasCode;
  out.code = rows[index].code;
  out.unit = UnitOfText(rows[index].unit);
  return out;
}

}  // namespace

CatalogueUnit UnitOfText(std::string_view unit) {
  if (unit == "m") return CatalogueUnit::kMetre;
  if (unit == "us-ft") return CatalogueUnit::kUsFoot;
  if (unit == "ft") return CatalogueUnit::kFoot;
  if (unit == "deg") return CatalogueUnit::kDegree;
  return unit.empty() ? CatalogueUnit::kUnset : CatalogueUnit::kOther;
}

namespace {

bool IsKnownFamily(std::string_view family) {
  return family == "geog" || FamilyOfName(family) != Family::kNone;
}

// A family with legacy routines: each zone of it in the list has a zone
// code (and a parameter record).
bool HasLegacyRoutines(std::string_view family) {
#define ZONVERT_LEGACY_FAMILY_NAME(id, name, ...) \
  if (family == name) return true;
  ZONVERT_LEGACY_FAMILIES(ZONVERT_LEGACY_FAMILY_NAME)
#undef ZONVERT_LEGACY_FAMILY_NAME
  return false;
}

bool IsEpsgText(std::string_view text) {
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// An area from its four fields: all empty (unknown) or four numbers in
// range.  "" or what is wrong.
std::string ParseArea(const std::string_view fields[4], AreaOfUse* area) {
  bool anyEmpty = false;
  bool allEmpty = true;
  for (int i = 0; i < 4; ++i) {
    anyEmpty = anyEmpty || fields[i].empty();
    allEmpty = allEmpty && fields[i].empty();
  }
  if (allEmpty) return "";
  if (anyEmpty) return "an area of use needs all four of south, west, north, east";
  double v[4];
  for (int i = 0; i < 4; ++i) {
    if (!table_file::ReadDouble(fields[i], &v[i]) || !std::isfinite(v[i])) {
      return "the area bound '" + std::string(fields[i]) + "' is not a number";
    }
  }
  constexpr double kMaxLatDeg = 90.0;
  constexpr double kMaxLonDeg = 180.0;
  if (std::fabs(v[0]) > kMaxLatDeg || std::fabs(v[2]) > kMaxLatDeg || v[0] > v[2]) {
    return "the area's latitudes are not south <= north within +-90";
  }
  if (std::fabs(v[1]) > kMaxLonDeg || std::fabs(v[3]) > kMaxLonDeg) {
    return "the area's longitudes are not within +-180";
  }
  *area = AreaOfUse{true, v[0], v[1], v[2], v[3]};
  return "";
}

// What is wrong with a row, or "" when it is a complete definition.
std::string RowProblem(const CatalogueRow& row, std::string_view code) {
  if (row.hasCode && !ParseInt(code, nullptr)) return "the code '" + std::string(code) + "' is not a zone code";
  if (row.key.empty()) return "the key is empty";
  if (!IsKnownFamily(row.family)) return "unknown family '" + std::string(row.family) + "'";
  const CatalogueUnit unit = UnitOfText(row.unit);
  const bool geographic = row.family == "geog";
  const bool epsgRow = IsEpsgRow(row);
  if (unit == CatalogueUnit::kUnset || (unit == CatalogueUnit::kOther && !epsgRow)) {
    return "unknown unit '" + std::string(row.unit) + "'";
  }
  if (geographic && row.hasCode) return "a geographic system has no zone code";
  if (epsgRow && (row.epsg.empty() || !EqualNoCase(row.key, "epsg:" + std::string(row.epsg)))) {
    return "an EPSG row's key is epsg: and its EPSG code";
  }
  // A catalogue-only zone (no code, a key of the list's) is of a family
  // without legacy routines, whose zones have codes; EPSG has no system of
  // it, so no EPSG code names it.
  if (IsDefinedRow(row) && !epsgRow && HasLegacyRoutines(row.family)) {
    return "the zone code is missing";
  }
  if (IsDefinedRow(row) && !epsgRow &&
      !(row.epsg.empty() && row.epsgSouth.empty() && row.epsgUsFoot.empty() && row.epsgFoot.empty())) {
    return "a zone without a zone code carries no EPSG code unless it is EPSG's row (key epsg:N)";
  }
  if (epsgRow && unit == CatalogueUnit::kOther &&
      row.definition.find("+to_meter=") == std::string::npos) {
    return "an EPSG row in '" + std::string(row.unit) + "' needs +to_meter in its definition";
  }
  if (geographic != (unit == CatalogueUnit::kDegree)) {
    return geographic ? "a geographic system is in degrees" : "a zone's unit is m, us-ft or ft";
  }
  if (row.name.empty() || row.ellipsoid.empty() || row.datum.empty()) {
    return "the name, ellipsoid or datum is empty";
  }
  for (const std::string_view epsg : {row.epsg, row.epsgSouth, row.epsgUsFoot, row.epsgFoot}) {
    if (!IsEpsgText(epsg)) return "the EPSG code '" + std::string(epsg) + "' is not a number";
  }
  if (row.definition.rfind("+proj=", 0) != 0) return "the definition does not start with +proj=";
  return "";
}

}  // namespace

double AreaSize(const AreaOfUse& area) {
  constexpr double kFullTurnDeg = 360.0;
  if (!area.known) return std::numeric_limits<double>::infinity();
  double width = area.east - area.west;
  if (width < 0.0) width += kFullTurnDeg;
  return width * (area.north - area.south);
}

// The columns every catalogue has, in the order of kColumnNames.
enum CatalogueColumn { kCode, kKey, kFamily, kName, kEllipsoid, kDatum, kUnit, kEpsg, kEpsgSouth,
                       kEpsgUsFoot, kEpsgFoot, kDefinition, kColumnCount };

struct CatalogueReader {
  std::vector<CatalogueRow> read;
  std::string error;
  bool failed = false;
  bool closed = false;
  long lineNumber = 0;      // of the line last taken
  std::uint32_t crc = 0;    // of the lines before the closing line
  std::size_t headerFields = 0;
  int column[kColumnCount] = {};
  int areaColumn[8] = {};   // -1: absent
  int supersededColumn = -1;
  int datumCodeColumn = -1;
  int datumNameColumn = -1;
  int aliasesColumn = -1;
  std::vector<std::string_view> fields;  // of the row being read, reused

  bool Fail(const std::string& why) {
    error = "line " + std::to_string(lineNumber) + ": " + why;
    failed = true;
    return false;
  }
  void AddToChecksum(std::string_view line) {
    crc = table_file::Crc32(crc, line);
    crc = table_file::Crc32(crc, "\n");
  }
  bool Header(std::string_view line);
  bool Row(char* line, std::size_t size);
  // One line without its LF; its quoted fields are written out in place.
  bool Line(char* line, std::size_t size) {
    if (size != 0 && line[size - 1] == '\r') --size;
    ++lineNumber;
    return lineNumber == 1 ? Header(std::string_view(line, size)) : Row(line, size);
  }
};

bool CatalogueReader::Header(std::string_view line) {
  AddToChecksum(line);
  const std::vector<std::string> header = table_file::SplitCsv(line);
  headerFields = header.size();
  static const char* const kNames[kColumnCount] = {
      "code", "key", "family", "name", "ellipsoid", "datum", "unit", "epsg", "epsg_south",
      "epsg_us_ft", "epsg_ft", "definition"};
  // The area columns, which older catalogues lack.
  static const char* const kAreaNames[8] = {"south", "west", "north", "east",
                                            "south_s", "west_s", "north_s", "east_s"};
  for (int k = 0; k < 8; ++k) {
    areaColumn[k] = -1;
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (EqualNoCase(header[i], kAreaNames[k])) areaColumn[k] = static_cast<int>(i);
    }
  }
  for (int k = 0; k < 8; k += 4) {
    const int present = (areaColumn[k] >= 0) + (areaColumn[k + 1] >= 0) + (areaColumn[k + 2] >= 0) +
                        (areaColumn[k + 3] >= 0);
    if (present != 0 && present != 4) {
      return Fail(std::string("the header has some of the area columns ") + kAreaNames[k] + ", " +
                  kAreaNames[k + 1] + ", " + kAreaNames[k + 2] + ", " + kAreaNames[k + 3] +
                  ", not all");
    }
  }
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (EqualNoCase(header[i], "superseded")) supersededColumn = static_cast<int>(i);
  }
  // Optional columns: -1 when the header lacks them.
  const auto optionalColumn = [&](const char* name) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (EqualNoCase(header[i], name)) return static_cast<int>(i);
    }
    return -1;
  };
  datumCodeColumn = optionalColumn("datum_code");
  datumNameColumn = optionalColumn("datum_name");
  aliasesColumn = optionalColumn("aliases");
  for (int k = 0; k < kColumnCount; ++k) {
    column[k] = -1;
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (EqualNoCase(header[i], kNames[k])) column[k] = static_cast<int>(i);
    }
    if (column[k] < 0) return Fail(std::string("the header has no column '") + kNames[k] + "'");
  }
  return true;
}

bool CatalogueReader::Row(char* text, std::size_t size) {
  const std::string_view line(text, size);
  constexpr std::string_view kClosingStart = "# zones.csv: ";
  if (closed) return line.empty() || Fail("text after the closing line");
  // A line that starts like the closing line but is not one is a comment.
  table_file::Closing closing;
  if (line.substr(0, kClosingStart.size()) == kClosingStart &&
      table_file::ParseClosing(line.substr(kClosingStart.size()), &closing)) {
    const std::string problem = table_file::ClosingProblem(closing, read.size(), crc);
    if (!problem.empty()) return Fail(problem);
    closed = true;
    return true;
  }
  AddToChecksum(line);
  if (line.empty() || line[0] == '#') return true;
  std::vector<std::string_view>& f = fields;
  table_file::SplitCsvInPlace(text, size, &f);
  if (f.size() != headerFields) {
    return Fail("the row has " + std::to_string(f.size()) + " fields, the header " +
                std::to_string(headerFields));
  }
  // Fields as C strings too: text[size] is the line's CR or LF, or the
  // text's own NUL.
  const auto text_of = [&](int index) {
    const std::string_view v = f[static_cast<std::size_t>(index)];
    return RowText(v.data(), v.size());
  };
  auto field = [&](int k) { return text_of(column[k]); };
  // Filled in place: a damaged row fails the whole text, which drops `read`.
  CatalogueRow& row = read.emplace_back();
  const std::string_view code = field(kCode);
  row.hasCode = !code.empty();
  if (row.hasCode) ParseInt(code, &row.code);
  row.key = field(kKey);
  row.family = field(kFamily);
  row.name = field(kName);
  row.ellipsoid = field(kEllipsoid);
  row.datum = field(kDatum);
  row.unit = field(kUnit);
  row.epsg = field(kEpsg);
  row.epsgSouth = field(kEpsgSouth);
  row.epsgUsFoot = field(kEpsgUsFoot);
  row.epsgFoot = field(kEpsgFoot);
  row.definition = field(kDefinition);
  if (datumCodeColumn >= 0) row.datumCode = text_of(datumCodeColumn);
  if (datumNameColumn >= 0) row.datumName = text_of(datumNameColumn);
  if (aliasesColumn >= 0) row.aliases = text_of(aliasesColumn);
  if (!IsEpsgText(row.datumCode)) return Fail("the datum code '" + std::string(row.datumCode) + "' is not a number");
  std::string problem = RowProblem(row, code);
  for (int k = 0; k < 8 && problem.empty(); k += 4) {
    if (areaColumn[k] < 0) continue;
    std::string_view bounds[4];
    for (int i = 0; i < 4; ++i) bounds[i] = f[static_cast<std::size_t>(areaColumn[k + i])];
    problem = ParseArea(bounds, k == 0 ? &row.area : &row.areaSouth);
  }
  if (problem.empty() && supersededColumn >= 0) {
    const std::string_view count = f[static_cast<std::size_t>(supersededColumn)];
    if (!count.empty() && (!ParseInt(count, &row.superseded) || row.superseded < 0 || count[0] == '+')) {
      problem = "superseded '" + std::string(count) + "' is not a count";
    }
  }
  return problem.empty() || Fail(problem);
}

bool ParseCatalogue(std::string* text, std::vector<CatalogueRow>* rows, std::string* error) {
  CatalogueReader s;
  s.read.reserve(table_file::CountLineFeeds(*text));
  char* line = text->data();
  char* const end = line + text->size();
  bool good = true;
  while (good && line != end) {
    char* const lf = static_cast<char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
    if (lf == nullptr) break;
    good = s.Line(line, static_cast<std::size_t>(lf - line));
    line = lf + 1;
  }
  // A last line without its LF.
  const bool cut = good && line != end;
  if (cut) good = s.Line(line, static_cast<std::size_t>(end - line));
  if (good && s.lineNumber == 0) {
    s.error = "the zone catalogue is empty";
    good = false;
  } else if (good && !s.closed) {
    // A last line without its LF was cut inside.
    if (!cut) ++s.lineNumber;
    good = s.Fail(cut ? "the file ends inside this line: cut short"
                      : "the closing line with the row count and checksum is missing (a file cut short?)");
  }
  if (!good) {
    *error = s.error;
    return false;
  }
  if (rows->empty()) {
    *rows = std::move(s.read);
  } else {
    for (CatalogueRow& row : s.read) rows->push_back(row);
  }
  return true;
}

bool ReadCatalogue(std::string text, Catalogue* out, std::string* error) {
  auto kept = std::make_unique<std::string>(std::move(text));
  std::vector<CatalogueRow> rows;
  if (!ParseCatalogue(kept.get(), &rows, error)) return false;
  out->text = std::move(kept);
  out->rows = std::move(rows);
  return true;
}

namespace {

// Blanks (spaces, tabs, line ends) around a name are no part of it.

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The words of a text: runs of letters and runs of digits, lower case;
// everything else separates ("NAD83 / UTM zone 17N" -> nad 83 utm zone 17 n).
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < text.size();) {
    const bool letters = IsLetter(text[i]);
    if (!letters && !IsDigit(text[i])) {
      ++i;
      continue;
    }
    std::string word;
    while (i < text.size() && (letters ? IsLetter(text[i]) : IsDigit(text[i]))) word += Lower(text[i++]);
    words.push_back(std::move(word));
  }
  return words;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// A text of digits by value; -1 when it is not one or too long.
long DigitsValue(std::string_view digits) {
  if (!AllDigits(digits) || digits.size() > 9) return -1;
  long value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

// Datum words written in full: NAD 1983 is nad83.
std::string ShortDatum(const std::string& word) {
  if (word == "nad1983") return "nad83";
  if (word == "nad1927") return "nad27";
  if (word == "wgs1984") return "wgs84";
  if (word == "wgs1972") return "wgs72";
  return word;
}

constexpr long kFirstUtmZone = 1;
constexpr long kLastUtmZone = 60;
constexpr char kDefaultUtmDatum[] = "wgs84";  // the UTM of a name without a datum

// A UTM name as users write it: the word utm, a zone 1-60, and optionally
// "zone", a hemisphere (n, s, north, south) and one datum or ellipsoid
// word (a datum of the catalogue's UTM rows, or the ellipsoid of a key).
struct UtmAlias {
  std::string datum;  // "" when the name gives none
  long zone = -1;
  CatalogueHemisphere hemisphere = CatalogueHemisphere::kUnset;
};

bool ParseUtmAlias(std::string_view text, const std::set<std::string>& datums, UtmAlias* alias) {
  const std::vector<std::string> w = Words(text);
  bool utm = false;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const std::string& t = w[i];
    if (t == "utm" && !utm) {
      utm = true;
    } else if (t == "zone" && utm && alias->zone < 0) {
      continue;
    } else if (AllDigits(t) && utm && alias->zone < 0) {
      alias->zone = DigitsValue(t);
    } else if ((t == "n" || t == "north" || t == "s" || t == "south") && alias->zone >= 0 &&
               alias->hemisphere == CatalogueHemisphere::kUnset) {
      alias->hemisphere = t[0] == 'n' ? CatalogueHemisphere::kNorth : CatalogueHemisphere::kSouth;
    } else if (alias->datum.empty() && IsLetter(t[0]) && i + 1 < w.size() && AllDigits(w[i + 1]) &&
               datums.count(ShortDatum(t + w[i + 1])) > 0) {
      alias->datum = ShortDatum(t + w[i + 1]);
      ++i;
    } else if (alias->datum.empty() && datums.count(t) > 0) {
      alias->datum = t;
    } else {
      return false;
    }
  }
  return utm && alias->zone >= kFirstUtmZone && alias->zone <= kLastUtmZone;
}

bool IsUtmRow(const CatalogueRow& row) { return row.hasCode && StartsWithNoCase(row.key, "utm:"); }

// A name with the word utm in it.
bool IsUtmName(std::string_view text) {
  const std::vector<std::string> w = Words(text);
  return std::find(w.begin(), w.end(), "utm") != w.end();
}

// Datum and ellipsoid words of the catalogue's UTM rows.
std::set<std::string> UtmDatumWords(const std::vector<CatalogueRow>& rows) {
  std::set<std::string> words;
  for (const CatalogueRow& row : rows) {
    if (!IsUtmRow(row)) continue;
    for (const std::string_view* field : {&row.datum, &row.ellipsoid}) {
      std::string word;
      for (char c : *field) word += Lower(c);
      if (!word.empty() && word != "none") words.insert(word);
    }
  }
  return words;
}

// The UTM rows an alias picks.
std::vector<std::size_t> RowsOfAlias(const std::vector<CatalogueRow>& rows, const UtmAlias& alias) {
  const std::string datum = alias.datum.empty() ? kDefaultUtmDatum : alias.datum;
  std::vector<std::size_t> picked;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CatalogueRow& row = rows[i];
    if (!IsUtmRow(row) || SplitKey(row.key).number != alias.zone) continue;
    // A name without a datum means WGS 84 itself, not every zone on its ellipsoid.
    const bool fits = EqualNoCase(row.datum, datum) ||
                      (!alias.datum.empty() && EqualNoCase(row.ellipsoid, datum));
    if (fits) picked.push_back(i);
  }
  return picked;
}

// A row as a suggestion: its key (with the hemisphere letter the name
// gave a UTM zone), its EPSG code and its name, "spcs83:4203 (epsg:32139,
// NAD83 Texas Central)".
std::string RowLabel(const CatalogueRow& row, CatalogueHemisphere hemisphere) {
  std::string label(row.key);
  std::string_view epsg = row.epsg;
  if (IsUtmRow(row) && hemisphere != CatalogueHemisphere::kUnset) {
    label += hemisphere == CatalogueHemisphere::kSouth ? "S" : "N";
    if (hemisphere == CatalogueHemisphere::kSouth) epsg = row.epsgSouth;
  }
  std::string about;
  // An EPSG row's key is its code already.
  if (!epsg.empty() && !IsEpsgRow(row)) about = "epsg:" + std::string(epsg);
  std::string_view name = row.name;
  // The legacy table's code a name may carry is no help to the user.
  if (const std::size_t at = name.find(" (internal code "); at != std::string_view::npos) {
    name = name.substr(0, at);
  }
  if (!name.empty()) about += (about.empty() ? "" : ", ") + std::string(name);
  if (!about.empty()) label += " (" + about + ")";
  return label;
}

constexpr std::size_t kSuggestions = 3;

// Up to three rows near an unknown name: keys a few edits away first,
// then rows that a search for the name's words finds.
std::vector<std::size_t> Suggest(std::string_view text, const std::vector<CatalogueRow>& rows) {
  std::vector<std::pair<std::size_t, std::size_t>> near;  // (distance, row)
  const std::size_t allowed = std::max<std::size_t>(2, text.size() / 4);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::size_t d = EditDistance(text, rows[i].key);
    if (IsUtmRow(rows[i])) d = std::min(d, EditDistance(text, std::string(rows[i].key) + "n"));
    if (d <= allowed) near.emplace_back(d, i);
  }
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::size_t> picked;
  for (const auto& candidate : near) {
    if (picked.size() == kSuggestions) break;
    picked.push_back(candidate.second);
  }
  // A UTM zone whose datum word is unknown: that zone on WGS 84, GRS 80
  // (NAD 83) and Clarke 1866 (NAD 27).
  const std::vector<std::string> w = Words(text);
  if (std::find(w.begin(), w.end(), "utm") != w.end()) {
    long zone = -1;
    for (const std::string& word : w) {
      if (AllDigits(word)) zone = DigitsValue(word);
    }
    for (const char* ellipsoid : {"wgs84", "grs80", "clarke1866"}) {
      for (std::size_t i = 0; i < rows.size() && picked.size() < kSuggestions; ++i) {
        if (IsUtmRow(rows[i]) && SplitKey(rows[i].key).number == zone &&
            EqualNoCase(rows[i].ellipsoid, ellipsoid) &&
            std::find(picked.begin(), picked.end(), i) == picked.end()) {
          picked.push_back(i);
        }
      }
    }
  }
  // The name's words without units ("NAD83 / California zone 5 (ftUS)").
  std::string words;
  for (const std::string& word : w) {
    if (word == "ftus" || word == "usft" || word == "ft" || word == "us" || word == "m") continue;
    words += (words.empty() ? "" : " ") + word;
  }
  if (words.empty()) return picked;
  for (std::size_t i = 0; i < rows.size() && picked.size() < kSuggestions; ++i) {
    if (std::find(picked.begin(), picked.end(), i) == picked.end() && MatchesSearch(rows[i], words)) {
      picked.push_back(i);
    }
  }
  return picked;
}

std::string ListOfRows(const std::vector<CatalogueRow>& rows, const std::vector<std::size_t>& picked,
                       CatalogueHemisphere hemisphere, const char* last) {
  std::string list;
  for (std::size_t k = 0; k < picked.size(); ++k) {
    if (k > 0) list += k + 1 == picked.size() ? last : ", ";
    list += RowLabel(rows[picked[k]], hemisphere);
  }
  return list;
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t substitution = previous[j - 1] + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1);
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
    }
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::vector<std::size_t> RowsWithEpsg(const std::vector<CatalogueRow>& rows, std::string_view code) {
  std::vector<std::size_t> found;
  if (code.empty()) return found;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CatalogueRow& r = rows[i];
    if (IsEpsgRow(r)) continue;
    if (r.epsg == code || r.epsgSouth == code || r.epsgUsFoot == code || r.epsgFoot == code) {
      found.push_back(i);
    }
  }
  return found;
}

namespace {

// Calls f(alias) for each blank-separated alias of `row`.
template <typename F>
void ForEachAlias(const CatalogueRow& row, F&& f) {
  std::string_view rest = row.aliases;
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    const std::string_view alias = rest.substr(0, blank);
    if (!alias.empty()) f(alias);
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
}

// A key as KeysMatch compares it: lower case, a trailing number by value.
std::string NormalisedKey(std::string_view key) {
  const KeyParts parts = SplitKey(key);
  std::string out;
  for (const char c : parts.number >= 0 ? parts.prefix : key) out += Lower(c);
  if (parts.number >= 0) out += std::to_string(parts.number);
  return out;
}

}  // namespace

CatalogueIndex BuildCatalogueIndex(const std::vector<CatalogueRow>& rows) {
  CatalogueIndex index;
  // Sized once: every key and alias but those of EPSG rows, every EPSG row.
  std::size_t aliases = 0;
  std::size_t epsgRows = 0;
  for (const CatalogueRow& row : rows) {
    ForEachAlias(row, [&](std::string_view) { ++aliases; });
    epsgRows += IsEpsgRow(row) ? 1 : 0;
  }
  index.keys.reserve(rows.size() - epsgRows + aliases);
  index.epsgRows.reserve(epsgRows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // An EPSG row's key, epsg:N, is an EPSG spelling: such names resolve by
    // their code (epsgRows), never by key, so the key is left out.
    if (IsEpsgRow(rows[i])) {
      index.epsgRows.emplace(rows[i].epsg, i);
    } else {
      index.keys.emplace(NormalisedKey(rows[i].key), i);
    }
  }
  // Aliases after every key: a key wins over an alias of the same text.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ForEachAlias(rows[i], [&](std::string_view alias) { index.keys.emplace(NormalisedKey(alias), i); });
  }
  return index;
}

bool ResolveName(std::string_view text, const std::vector<CatalogueRow>& rows, ResolvedName* out,
                 std::string* error, NameFailure* failure, const CatalogueIndex* index) {
  text = TrimNameBlanks(text);
  if (failure != nullptr) *failure = NameFailure::kNone;
  const NumberedName numbered = ParseCrsName(text);
  if (numbered.form == NameForm::kZoneCode && !numbered.valid) {
    *error = "'" + std::string(text) + "': a zone code is a whole number (zone:1633, zone:-405)";
    if (failure != nullptr) *failure = NameFailure::kUnknown;
    return false;
  }
  if (numbered.form == NameForm::kBareNumber || numbered.form == NameForm::kZoneCode) {
    const int32_t code = numbered.code;
    *out = ResolvedName{};
    out->hasCode = true;
    out->code = code;
    // The catalogue row of the code, when it has one, for its unit and datum.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].hasCode && rows[i].code == code) {
        out->row = static_cast<int>(i);
        break;
      }
    }
    return true;
  }
  if (numbered.form == NameForm::kEpsg) {
    const std::string_view number = numbered.digits;
    // EPSG's own row of the code first: where a zone of the list carries
    // the code with another definition, epsg:N is EPSG's.
    if (index != nullptr) {
      const auto found = index->epsgRows.find(std::string(number));
      if (found != index->epsgRows.end()) {
        *out = ResolvedRow(rows, found->second);
        out->byEpsg = true;
        return true;
      }
    } else {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (IsEpsgRow(rows[i]) && rows[i].epsg == number) {
          *out = ResolvedRow(rows, i);
          out->byEpsg = true;
          return true;
        }
      }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const CatalogueRow& row = rows[i];
      if (IsEpsgRow(row)) continue;  // looked at above
      ResolvedName found = ResolvedRow(rows, i);
      if (!row.epsg.empty() && row.epsg == number) {
        if (StartsWithNoCase(row.key, "utm:")) found.hemisphere = CatalogueHemisphere::kNorth;
      } else if (!row.epsgSouth.empty() && row.epsgSouth == number) {
        found.hemisphere = CatalogueHemisphere::kSouth;
      } else if (!row.epsgUsFoot.empty() && row.epsgUsFoot == number) {
        found.unit = CatalogueUnit::kUsFoot;
      } else if (!row.epsgFoot.empty() && row.epsgFoot == number) {
        found.unit = CatalogueUnit::kFoot;
      } else {
        continue;
      }
      found.byEpsg = true;
      *out = found;
      return true;
    }
    *error = "no zone with EPSG code " + std::string(number) + " in the zone catalogue";
    if (failure != nullptr) *failure = NameFailure::kUnknown;
    return false;
  }
  if (index != nullptr) {
    const auto found = index->keys.find(NormalisedKey(text));
    if (found != index->keys.end()) {
      *out = ResolvedRow(rows, found->second);
      return true;
    }
  } else {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (KeysMatch(text, rows[i].key)) {
        *out = ResolvedRow(rows, i);
        return true;
      }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      bool match = false;
      ForEachAlias(rows[i], [&](std::string_view alias) { match = match || KeysMatch(text, alias); });
      if (match) {
        *out = ResolvedRow(rows, i);
        return true;
      }
    }
  }
  // A UTM zone number with a sign (utm:wgs84:-17, "UTM zone -17"): some
  // programs write the southern hemisphere so, others read the number
  // alone; neither is guessed.  A hyphen after a letter ("utm-17n")
  // separates.
  if (IsUtmName(text)) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if ((text[i] == '-' || text[i] == '+') && IsDigit(text[i + 1]) &&
          (i == 0 || !IsLetter(text[i - 1]))) {
        *error = std::string(1, '\'').append(text).append(
            "': a UTM zone number has no sign; write the hemisphere as a letter (17N, 17S)");
        if (failure != nullptr) *failure = NameFailure::kUnknown;
        return false;
      }
    }
  }
  // A UTM key with its hemisphere letter: utm:wgs84:33N, utm:wgs84:33s.
  if (StartsWithNoCase(text, "utm:") && text.size() > 4) {
    const char letter = Lower(text.back());
    if (letter == 'n' || letter == 's') {
      const std::string_view bare = text.substr(0, text.size() - 1);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (KeysMatch(bare, rows[i].key)) {
          *out = ResolvedRow(rows, i);
          out->hemisphere = letter == 'n' ? CatalogueHemisphere::kNorth : CatalogueHemisphere::kSouth;
          return true;
        }
      }
    }
  }
  // A UTM zone named with a datum, or with none.
  UtmAlias alias;
  if (ParseUtmAlias(text, UtmDatumWords(rows), &alias)) {
    const std::vector<std::size_t> picked = RowsOfAlias(rows, alias);
    if (picked.size() == 1) {
      *out = ResolvedRow(rows, picked[0]);
      out->hemisphere = alias.hemisphere;
      return true;
    }
    if (picked.size() > 1) {
      *error = std::string(1, '\'').append(text).append("' fits several zones: ") +
               ListOfRows(rows, picked, alias.hemisphere, ", ") + "; name one by its key";
      if (failure != nullptr) *failure = NameFailure::kAmbiguous;
      return false;
    }
  }
  *error = "unknown zone '" + std::string(text) + "'";
  const std::vector<std::size_t> near = Suggest(text, rows);
  if (!near.empty()) {
    CatalogueHemisphere hemisphere = CatalogueHemisphere::kUnset;
    if (!text.empty() && (Lower(text.back()) == 'n' || Lower(text.back()) == 's') &&
        text.size() > 1 && IsDigit(text[text.size() - 2])) {
      hemisphere = Lower(text.back()) == 'n' ? CatalogueHemisphere::kNorth : CatalogueHemisphere::kSouth;
    }
    *error += "; did you mean " + ListOfRows(rows, near, hemisphere, " or ") + "?";
  }
  if (failure != nullptr) *failure = NameFailure::kUnknown;
  return false;
}

namespace {

// The states and territories of the State Plane zones and their postal
// abbreviations, for searches such as "TX central".
struct State {
  const char* postal;
  const char* name;
};
constexpr State kStates[] = {
    {"al", "alabama"}, {"ak", "alaska"}, {"az", "arizona"}, {"ar", "arkansas"},
    {"ca", "california"}, {"co", "colorado"}, {"ct", "connecticut"}, {"de", "delaware"},
    {"dc", "district of columbia"}, {"fl", "florida"}, {"ga", "georgia"}, {"hi", "hawaii"},
    {"id", "idaho"}, {"il", "illinois"}, {"in", "indiana"}, {"ia", "iowa"}, {"ks", "kansas"},
    {"ky", "kentucky"}, {"la", "louisiana"}, {"me", "maine"}, {"md", "maryland"},
    {"ma", "massachusetts"}, {"mi", "michigan"}, {"mn", "minnesota"}, {"ms", "mississippi"},
    {"mo", "missouri"}, {"mt", "montana"}, {"ne", "nebraska"}, {"nv", "nevada"},
    {"nh", "new hampshire"}, {"nj", "new jersey"}, {"nm", "new mexico"}, {"ny", "new york"},
    {"nc", "north carolina"}, {"nd", "north dakota"}, {"oh", "ohio"}, {"ok", "oklahoma"},
    {"or", "oregon"}, {"pa", "pennsylvania"}, {"ri", "rhode island"}, {"sc", "south carolina"},
    {"sd", "south dakota"}, {"tn", "tennessee"}, {"tx", "texas"}, {"ut", "utah"},
    {"vt", "vermont"}, {"va", "virginia"}, {"wa", "washington"}, {"wv", "west virginia"},
    {"wi", "wisconsin"}, {"wy", "wyoming"}, {"pr", "puerto rico"}, {"vi", "virgin islands"},
    {"gu", "guam"}, {"as", "american samoa"},
};

// True when `phrase` (lower case words) stands in `text` as whole words.
// A state's name inside a longer state's name does not count (virginia in
// "West Virginia", kansas is no word of "Arkansas" anyway).
bool NamesState(std::string_view text, std::string_view phrase) {
  std::string lower;
  for (char c : text) lower += Lower(c);
  for (std::size_t at = lower.find(phrase); at != std::string::npos; at = lower.find(phrase, at + 1)) {
    const std::size_t end = at + phrase.size();
    const bool starts = at == 0 || !IsLetter(lower[at - 1]);
    const bool ends = end == lower.size() || !IsLetter(lower[end]);
    const bool inside_west = phrase == "virginia" && at >= 5 && lower.compare(at - 5, 5, "west ") == 0;
    if (starts && ends && !inside_west) return true;
  }
  return false;
}

// Roman numerals of the State Plane zone names (California V), by value.
constexpr const char* kRoman[] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x"};

bool MatchesWord(const CatalogueRow& row, std::string_view word) {
  if (StartsWithNoCase(word, "epsg:")) word.remove_prefix(5);
  if (word.empty()) return true;
  // "zone" as in "California zone 5", "UTM zone 33N": a filler word.
  if (EqualNoCase(word, "zone")) return true;
  // A UTM zone with its hemisphere letter (33N, 33s): the zone number.
  if (word.size() > 1 && AllDigits(word.substr(0, word.size() - 1)) &&
      (Lower(word.back()) == 'n' || Lower(word.back()) == 's')) {
    word.remove_suffix(1);
  }
  if (AllDigits(word)) {
    const long value = DigitsValue(word);
    if (value < 0) return false;
    // "California 5" is California V.
    if (value >= 1 && value < static_cast<long>(std::size(kRoman))) {
      for (const std::string& w : Words(row.name)) {
        if (w == kRoman[value]) return true;
      }
    }
    // The code as written (0405 is a key number, not zone code 405).
    if (row.hasCode && std::to_string(row.code) == word) return true;
    for (const std::string_view* epsg : {&row.epsg, &row.epsgSouth, &row.epsgUsFoot, &row.epsgFoot}) {
      if (DigitsValue(*epsg) == value) return true;
    }
    for (const std::string_view* field : {&row.key, &row.name}) {
      for (const std::string& w : Words(*field)) {
        if (DigitsValue(w) == value) return true;
      }
    }
    return false;
  }
  bool letters = true;
  for (char c : word) letters = letters && IsLetter(c);
  if (letters && word.size() <= 2) {
    for (const std::string_view* field : {&row.key, &row.name}) {
      for (const std::string& w : Words(*field)) {
        if (EqualNoCase(w, word)) return true;
      }
    }
    for (const State& state : kStates) {
      if (EqualNoCase(word, state.postal) && NamesState(row.name, state.name)) return true;
    }
    return false;
  }
  return ContainsNoCase(row.key, word) || KeysMatch(word, row.key) || ContainsNoCase(row.name, word) ||
         ContainsNoCase(row.family, word) || ContainsNoCase(row.ellipsoid, word) ||
         ContainsNoCase(row.datum, word);
}

}  // namespace

bool MatchesSearch(const CatalogueRow& row, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',') ++end;
    if (end > i && !MatchesWord(row, text.substr(i, end - i))) return false;
    i = end;
  }
  return true;
}

}  // namespace zonvert

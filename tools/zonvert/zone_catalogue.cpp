/*
 * Reads the zone catalogue CSV into CatalogueEntry rows and turns zone text from the command line
 * into a ZoneName. LoadCatalogue maps header names to column indexes once, then splits each later
 * row with SplitCsv and keeps only rows whose code field parses as an integer. ResolveZone tries a
 * plain integer code, then an epsg: number checked against the four EPSG columns, then a key match
 * that compares trailing numbers by value, and last a utm: key with a trailing N or S. The first
 * hit wins. MatchesSearch filters entries for listing. All case folding here is ASCII only.
 */
#include "zone_catalogue.h"

#include <charconv>
#include <fstream>

#include "text_io.h"

namespace zonvert_tool {
namespace {

// Only A–Z are folded, so bytes outside that range compare exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Lower(c);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
  return ToLower(haystack).find(ToLower(needle)) != std::string::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits one CSV record into fields; a quoted field may hold commas and
// doubled quotes.  Records do not span lines.
std::vector<std::string> SplitCsv(std::string_view line) {
  // The list starts with one empty field, so an empty line gives one empty field and a trailing
  // comma gives an empty last field.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes, "" adds one quote and skips its second character, while a lone quote ends
      // quoting. A quote in the middle of an unquoted field starts quoting and is not kept.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

// A key made of a text part and a trailing number after the last colon:
// "spcs27:0405" is ("spcs27:", 405).  Keys without such a number compare as
// text.
struct KeyParts {
  std::string_view prefix;
  // -1 means no numeric suffix; parsing digits only can never produce a negative value.
  long number = -1;
};

KeyParts SplitKey(std::string_view key) {
  KeyParts parts{key, -1};
  const std::size_t colon = key.rfind(':');
  // A key with no colon, or one ending in a colon, stays a whole-text key.
  if (colon == std::string_view::npos || colon + 1 == key.size()) return parts;
  const std::string_view digits = key.substr(colon + 1);
  for (char c : digits) {
    if (!IsDigit(c)) return parts;
  }
  long value = 0;
  auto [next, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digit runs too long for long make from_chars fail, and the key then compares as text.
  if (ec != std::errc() || next != digits.data() + digits.size()) return parts;
  parts.prefix = key.substr(0, colon + 1);
  parts.number = value;
  return parts;
}

bool KeysMatch(std::string_view asked, std::string_view key) {
  const KeyParts a = SplitKey(asked);
  const KeyParts b = SplitKey(key);
  // "SPCS27:405" gives ("SPCS27:", 405) and "spcs27:0405" gives ("spcs27:", 405), so they match.
  // If only one side has a number, the full strings must be equal apart from case.
  if (a.number >= 0 && b.number >= 0) return a.number == b.number && EqualNoCase(a.prefix, b.prefix);
  return EqualNoCase(asked, key);
}

ZoneName NameOf(const CatalogueEntry& entry, std::string_view asked) {
  ZoneName zone;
  zone.code = entry.code;
  // substr clips keys shorter than seven characters, so those are never feet by default.
  zone.feetByDefault = EqualNoCase(entry.key.substr(0, 7), "spcs27:");
  zone.gridUnit = entry.unit;
  // The label keeps the text as the user typed it, for example "spcs27:405 (zone code 405)".
  zone.label = std::string(asked) + " (zone code " + std::to_string(entry.code) + ")";
  return zone;
}

}  // namespace

bool LoadCatalogue(const std::string& path, std::vector<CatalogueEntry>* entries,
                   std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read the zone catalogue " + path;
    return false;
  }
  std::string line;
  if (!std::getline(file, line)) {
    *error = "the zone catalogue " + path + " is empty";
    return false;
  }
  const std::vector<std::string> header = SplitCsv(line);
  // The order of this table fixes the index k used by field() below. Only the first two columns
  // are required.
  static const char* const kColumns[] = {"code",       "key",    "family",  "name",
                                         "ellipsoid",  "datum",  "unit",    "epsg",
                                         "epsg_us_ft", "epsg_ft", "epsg_south", "definition"};
  constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];
  int column[kColumnCount];
  for (int k = 0; k < kColumnCount; ++k) {
    column[k] = -1;
    for (std::size_t i = 0; i < header.size(); ++i) {
      // The loop does not stop at the first hit, so with duplicate header names the last matching
      // column is used.
      if (EqualNoCase(header[i], kColumns[k])) column[k] = static_cast<int>(i);
    }
    if (column[k] < 0 && k < 2) {
      *error = "the zone catalogue " + path + " has no column '" + kColumns[k] + "'";
      return false;
    }
  }
  // A missing column or a short row yields an empty string rather than an error.
  auto field = [&](const std::vector<std::string>& f, int k) -> std::string {
    return (column[k] >= 0 && static_cast<std::size_t>(column[k]) < f.size()) ? f[column[k]] : "";
  };
  while (std::getline(file, line)) {
    if (IsPassThroughLine(line)) continue;
    const std::vector<std::string> f = SplitCsv(line);
    CatalogueEntry entry;
    // Geographic systems have no code: they name no zone.
    if (!ParseInt(field(f, 0), &entry.code)) continue;
    entry.key = field(f, 1);
    entry.family = field(f, 2);
    entry.name = field(f, 3);
    entry.ellipsoid = field(f, 4);
    entry.datum = field(f, 5);
    entry.unit = field(f, 6);
    entry.epsg = field(f, 7);
    entry.epsgUsFt = field(f, 8);
    entry.epsgFt = field(f, 9);
    entry.epsgSouth = field(f, 10);
    entry.definition = field(f, 11);
    entries->push_back(std::move(entry));
  }
  // The result is true even when no rows were kept. Entries are appended, so existing contents of
  // *entries remain.
  return true;
}

bool IsZoneCode(std::string_view text) {
  int32_t code;
  return ParseInt(text, &code);
}

bool ResolveZone(std::string_view text, const std::vector<CatalogueEntry>& catalogue,
                 ZoneName* zone, std::string* error) {
  // A plain integer is accepted without checking it against the catalogue.
  if (ParseInt(text, &zone->code)) {
    zone->hemisphere = kHemisphereUnset;
    zone->feetByDefault = zone->code < 0;  // a negated State Plane 1927 zone number
    zone->label = "zone code " + std::to_string(zone->code);
    return true;
  }
  // Requiring more than five characters sends a bare "epsg:" on to the key lookup. Numbers compare
  // as exact text, so "epsg:04326" does not match 4326. Entries are scanned in file order, and the
  // first entry with any matching EPSG column wins.
  if (text.size() > 5 && EqualNoCase(text.substr(0, 5), "epsg:")) {
    const std::string_view number = text.substr(5);
    for (const CatalogueEntry& entry : catalogue) {
      if (!entry.epsg.empty() && entry.epsg == number) {
        *zone = NameOf(entry, text);
        // Only UTM entries get a hemisphere from their main EPSG code; other zones stay unset.
        if (EqualNoCase(entry.key.substr(0, 4), "utm:")) zone->hemisphere = kHemisphereNorth;
        return true;
      }
      if (!entry.epsgSouth.empty() && entry.epsgSouth == number) {
        *zone = NameOf(entry, text);
        zone->hemisphere = kHemisphereSouth;
        return true;
      }
      // The same zone with grid values in US survey or international feet.
      if ((!entry.epsgUsFt.empty() && entry.epsgUsFt == number) ||
          (!entry.epsgFt.empty() && entry.epsgFt == number)) {
        *zone = NameOf(entry, text);
        // When the number equals both foot columns, us-ft is chosen.
        zone->gridUnit = entry.epsgUsFt == number ? "us-ft" : "ft";
        return true;
      }
    }
    *error = "no zone with EPSG code " + std::string(number) + " in the zone catalogue";
    return false;
  }
  for (const CatalogueEntry& entry : catalogue) {
    if (KeysMatch(text, entry.key)) {
      *zone = NameOf(entry, text);
      return true;
    }
  }
  // A UTM key with its hemisphere letter: utm:wgs84:33N, utm:wgs84:33s.
  if (text.size() > 4 && EqualNoCase(text.substr(0, 4), "utm:")) {
    // The hemisphere form is tried only after every full-key match fails. For example,
    // "utm:wgs84:33s" strips to "utm:wgs84:33", matches that key, and is set to south.
    const char letter = Lower(text.back());
    if (letter == 'n' || letter == 's') {
      const std::string_view bare = text.substr(0, text.size() - 1);
      for (const CatalogueEntry& entry : catalogue) {
        if (KeysMatch(bare, entry.key)) {
          *zone = NameOf(entry, text);
          zone->hemisphere = letter == 'n' ? kHemisphereNorth : kHemisphereSouth;
          return true;
        }
      }
    }
  }
  *error = "unknown zone '" + std::string(text) + "' (see 'zonvert zones')";
  return false;
}

bool MatchesSearch(const CatalogueEntry& entry, std::string_view text) {
  // An empty search matches every entry.
  if (text.empty()) return true;
  // The code compares as decimal text, so "0405" does not match code 405, although the substring
  // test on key below may still match.
  if (std::to_string(entry.code) == text || entry.epsg == text || entry.epsgSouth == text ||
      entry.epsgUsFt == text || entry.epsgFt == text) {
    return true;
  }
  return ContainsNoCase(entry.key, text) || ContainsNoCase(entry.name, text) ||
         ContainsNoCase(entry.family, text) || ContainsNoCase(entry.ellipsoid, text);
}

}  // namespace zonvert_tool

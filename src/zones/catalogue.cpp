// The zone catalogue: parsing and name resolution.
#include "zones/catalogue.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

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

// Splits one CSV record into fields; a quoted field may hold commas and
// doubled quotes.  Records do not span lines.
std::vector<std::string> SplitCsv(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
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
  return CatalogueUnit::kUnset;
}

namespace {

// CRC-32 with the polynomial of zlib and PNG (reflected 0xEDB88320), the
// checksum the generator writes with Python's zlib.crc32.
constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320u;

std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes) {
  crc = ~crc;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kCrc32Polynomial & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The closing line "# zones.csv: N rows, CRC-32 XXXXXXXX" (8 lower-case
// hex digits); false when `line` is not one.
bool ParseClosingLine(std::string_view line, long* rows, std::uint32_t* crc) {
  constexpr std::string_view kStart = "# zones.csv: ";
  constexpr std::string_view kMiddle = " rows, CRC-32 ";
  constexpr std::size_t kHexDigits = 8;
  if (line.substr(0, kStart.size()) != kStart) return false;
  line.remove_prefix(kStart.size());
  const std::size_t middle = line.find(kMiddle);
  if (middle == std::string_view::npos || middle == 0) return false;
  const std::string_view count = line.substr(0, middle);
  const std::string_view hex = line.substr(middle + kMiddle.size());
  for (const char c : count) {
    if (!IsDigit(c)) return false;
  }
  if (hex.size() != kHexDigits) return false;
  for (const char c : hex) {
    if (!IsDigit(c) && !(c >= 'a' && c <= 'f')) return false;
  }
  const auto counted = std::from_chars(count.data(), count.data() + count.size(), *rows);
  const auto summed = std::from_chars(hex.data(), hex.data() + hex.size(), *crc, 16);
  return counted.ec == std::errc() && summed.ec == std::errc();
}

bool IsKnownFamily(std::string_view family) {
  for (const char* known : {"tmerc", "lcc", "merc", "cass", "bonne", "eov", "geog"}) {
    if (family == known) return true;
  }
  return false;
}

bool IsEpsgText(std::string_view text) {
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// What is wrong with a row, or "" when it is a complete definition.
std::string RowProblem(const CatalogueRow& row, std::string_view code) {
  if (row.hasCode && !ParseInt(code, nullptr)) return "the code '" + std::string(code) + "' is not a zone code";
  if (row.key.empty()) return "the key is empty";
  if (!IsKnownFamily(row.family)) return "unknown family '" + row.family + "'";
  const CatalogueUnit unit = UnitOfText(row.unit);
  if (unit == CatalogueUnit::kUnset) return "unknown unit '" + row.unit + "'";
  const bool geographic = row.family == "geog";
  if (geographic != !row.hasCode) {
    return geographic ? "a geographic system has no zone code" : "the zone code is missing";
  }
  if (geographic != (unit == CatalogueUnit::kDegree)) {
    return geographic ? "a geographic system is in degrees" : "a zone's unit is m, us-ft or ft";
  }
  if (row.name.empty() || row.ellipsoid.empty() || row.datum.empty()) {
    return "the name, ellipsoid or datum is empty";
  }
  for (const std::string* epsg : {&row.epsg, &row.epsgSouth, &row.epsgUsFoot, &row.epsgFoot}) {
    if (!IsEpsgText(*epsg)) return "the EPSG code '" + *epsg + "' is not a number";
  }
  if (row.definition.rfind("+proj=", 0) != 0) return "the definition does not start with +proj=";
  return "";
}

}  // namespace

bool ParseCatalogue(std::string_view text, std::vector<CatalogueRow>* rows, std::string* error) {
  std::size_t pos = 0;
  std::size_t lineStart = 0;  // offset of the line last taken
  long lineNumber = 0;
  auto nextLine = [&](std::string_view* line) {
    if (pos >= text.size()) return false;
    lineStart = pos;
    const std::size_t end = text.find('\n', pos);
    *line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    ++lineNumber;
    return true;
  };
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  // The checksum covers every line before the closing one, each ending in
  // LF (a CR before it is not counted, so a copy with CR LF line ends
  // checks as well).
  std::uint32_t crc = 0;
  auto addToChecksum = [&](std::string_view line) {
    crc = Crc32(crc, line);
    crc = Crc32(crc, "\n");
  };

  std::string_view line;
  if (!nextLine(&line)) {
    *error = "the zone catalogue is empty";
    return false;
  }
  addToChecksum(line);
  const std::vector<std::string> header = SplitCsv(line);
  enum Column { kCode, kKey, kFamily, kName, kEllipsoid, kDatum, kUnit, kEpsg, kEpsgSouth,
                kEpsgUsFoot, kEpsgFoot, kDefinition, kColumnCount };
  static const char* const kNames[kColumnCount] = {
      "code", "key", "family", "name", "ellipsoid", "datum", "unit", "epsg", "epsg_south",
      "epsg_us_ft", "epsg_ft", "definition"};
  int column[kColumnCount];
  for (int k = 0; k < kColumnCount; ++k) {
    column[k] = -1;
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (EqualNoCase(header[i], kNames[k])) column[k] = static_cast<int>(i);
    }
    if (column[k] < 0) return fail(std::string("the header has no column '") + kNames[k] + "'");
  }

  std::vector<CatalogueRow> read;
  bool closed = false;
  while (nextLine(&line)) {
    long closingRows = 0;
    std::uint32_t closingCrc = 0;
    if (closed) {
      if (!line.empty()) return fail("text after the closing line");
      continue;
    }
    if (ParseClosingLine(line, &closingRows, &closingCrc)) {
      if (closingRows != static_cast<long>(read.size())) {
        return fail("the closing line counts " + std::to_string(closingRows) + " rows, the file has " +
                    std::to_string(read.size()));
      }
      if (closingCrc != crc) return fail("the rows do not match the checksum of the closing line");
      closed = true;
      continue;
    }
    addToChecksum(line);
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitCsv(line);
    if (f.size() != header.size()) {
      return fail("the row has " + std::to_string(f.size()) + " fields, the header " +
                  std::to_string(header.size()));
    }
    auto field = [&](int k) -> const std::string& { return f[static_cast<std::size_t>(column[k])]; };
    CatalogueRow row;
    const std::string& code = field(kCode);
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
    const std::string problem = RowProblem(row, code);
    if (!problem.empty()) return fail(problem);
    read.push_back(std::move(row));
  }
  if (!closed) {
    // A last line without its LF was cut inside.
    if (!text.empty() && text.back() != '\n') return fail("the file ends inside this line: cut short");
    ++lineNumber;
    return fail("the closing line with the row count and checksum is missing (a file cut short?)");
  }
  for (CatalogueRow& row : read) rows->push_back(std::move(row));
  return true;
}

bool ResolveName(std::string_view text, const std::vector<CatalogueRow>& rows, ResolvedName* out,
                 std::string* error) {
  int32_t code = 0;
  if (ParseInt(text, &code)) {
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
  if (StartsWithNoCase(text, "epsg:") && text.size() > 5) {
    const std::string_view number = text.substr(5);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const CatalogueRow& row = rows[i];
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
      *out = found;
      return true;
    }
    *error = "no zone with EPSG code " + std::string(number) + " in the zone catalogue";
    return false;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (KeysMatch(text, rows[i].key)) {
      *out = ResolvedRow(rows, i);
      return true;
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
  *error = "unknown zone '" + std::string(text) + "'";
  return false;
}

bool MatchesSearch(const CatalogueRow& row, std::string_view text) {
  if (text.empty()) return true;
  if ((row.hasCode && std::to_string(row.code) == text) || row.epsg == text ||
      row.epsgSouth == text || row.epsgUsFoot == text || row.epsgFoot == text) {
    return true;
  }
  return ContainsNoCase(row.key, text) || ContainsNoCase(row.name, text) ||
         ContainsNoCase(row.family, text) || ContainsNoCase(row.ellipsoid, text) ||
         ContainsNoCase(row.datum, text);
}

}  // namespace zonvert

#include "records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "projections/units.h"
#include "text.h"
#include "writer.h"

namespace zonvert_cli {
namespace {

constexpr std::size_t kMissing = kMissingField;
constexpr int kPass = RecordLine::kPass;
constexpr int kHeader = RecordLine::kHeader;
constexpr int kPoint = RecordLine::kPoint;
constexpr int kBad = RecordLine::kBad;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A blank line, a comment, or a row of empty fields (",,,,", ";;;" as a
// spreadsheet writes the empty rows below its data): written as read.
bool IsPassThrough(std::string_view line) {
  bool delimiter = false;
  for (char c : line) {
    if (IsBlank(c)) continue;
    if (c == ',' || c == ';') {
      delimiter = true;
      continue;
    }
    return c == '#' && !delimiter;
  }
  return true;
}

}  // namespace

// Fields of a line: trimmed byte ranges.  Blank-separated fields are runs
// of other bytes (a quoted field may hold blanks); other delimiters split
// outside quotes.
void SplitFields(std::string_view line, char delimiter, std::vector<std::size_t>* begins,
                 std::vector<std::size_t>* ends, std::size_t wanted) {
  begins->clear();
  ends->clear();
  const std::size_t n = line.size();
  const auto skip_quoted = [&](std::size_t i) {  // i at the opening quote
    ++i;
    while (i < n) {
      if (line[i] == '"') {
        if (i + 1 < n && line[i + 1] == '"') {
          i += 2;
          continue;
        }
        return i + 1;
      }
      ++i;
    }
    return n;
  };
  if (delimiter == ' ') {
    std::size_t i = 0;
    while (true) {
      while (i < n && IsBlank(line[i])) ++i;
      if (i == n) break;
      const std::size_t start = i;
      if (line[i] == '"') i = skip_quoted(i);
      while (i < n && !IsBlank(line[i])) ++i;
      begins->push_back(start);
      ends->push_back(i);
      if (begins->size() == wanted) return;
    }
    return;
  }
  std::size_t start = 0;
  while (true) {
    std::size_t i = start;
    while (i < n && IsBlank(line[i]) && line[i] != delimiter) ++i;
    std::size_t first = i;
    while (i < n && line[i] != delimiter) {
      if (line[i] == '"' && i == first) {
        i = skip_quoted(i);
      } else {
        ++i;
      }
    }
    std::size_t last = i;
    while (last > first && IsBlank(line[last - 1]) && line[last - 1] != delimiter) --last;
    begins->push_back(first);
    ends->push_back(last);
    if (i >= n || begins->size() == wanted) break;
    start = i + 1;
  }
}

// The value of a field: its text, or the text inside its quotes.
std::string_view FieldValue(std::string_view raw, std::string* scratch) {
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    scratch->clear();
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
      scratch->push_back(raw[i]);
      if (raw[i] == '"' && i + 2 < raw.size() && raw[i + 1] == '"') ++i;
    }
    std::string_view value = *scratch;
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
    while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
    return value;
  }
  return raw;
}

namespace {

// ASCII letters and the capitals of UTF-8 Latin-1 (Ä, É, Ñ, ...) in lower case.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    char& c = out[i];
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < out.size()) {
      const auto next = static_cast<unsigned char>(out[i + 1]);
      if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
      ++i;
    }
  }
  return out;
}

enum class NameKind { kNone, kNorth, kEast, kLatitude, kLongitude, kX, kY, kElevation };

// The words of a header name: runs of letters or of digits; a capital
// after a small letter starts a word too ("NorthingFt", "POINT_X", "N27").
// Bytes of UTF-8 sequences count as letters.
std::vector<std::string> NameWords(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  int kind = 0;  // of the current word: 1 letters, 2 digits
  bool last_small = false;
  for (char c : name) {
    const bool digit = c >= '0' && c <= '9';
    const bool capital = c >= 'A' && c <= 'Z';
    const bool letter = capital || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    const int this_kind = digit ? 2 : letter ? 1 : 0;
    if (this_kind != kind || (capital && last_small)) {
      if (!word.empty()) words.push_back(Lower(word));
      word.clear();
    }
    kind = this_kind;
    last_small = letter && !capital && static_cast<unsigned char>(c) < 0x80;
    if (this_kind != 0) word.push_back(c);
  }
  if (!word.empty()) words.push_back(Lower(word));
  return words;
}

// What a header name says its column holds.  The name's words without
// units, datum tags, numbers and filler words ("Northing (US ft)", "N_27",
// "X_NAD83", "POINT_X", "Coordonnée X") must all say the same thing; a name
// with any other word ("Northing error", "dN") says nothing.  English,
// German, French and Spanish names.
NameKind Recognize(std::string_view name) {
  static const struct {
    const char* word;
    NameKind kind;
  } kWords[] = {
      {"n", NameKind::kNorth},         {"north", NameKind::kNorth},
      {"northing", NameKind::kNorth},  {"northings", NameKind::kNorth},
      {"nord", NameKind::kNorth},      {"nordwert", NameKind::kNorth},
      {"hw", NameKind::kNorth},        {"rw", NameKind::kEast},
      {"latitudine", NameKind::kLatitude}, {"longitudine", NameKind::kLongitude},
      {"hochwert", NameKind::kNorth},  {"hoch", NameKind::kNorth},
      {"norte", NameKind::kNorth},     {"noord", NameKind::kNorth},
      {"e", NameKind::kEast},          {"east", NameKind::kEast},
      {"easting", NameKind::kEast},    {"eastings", NameKind::kEast},
      {"est", NameKind::kEast},        {"ost", NameKind::kEast},
      {"ostwert", NameKind::kEast},    {"rechtswert", NameKind::kEast},
      {"rechts", NameKind::kEast},     {"este", NameKind::kEast},
      {"oost", NameKind::kEast},       {"lat", NameKind::kLatitude},
      {"latitude", NameKind::kLatitude}, {"latitud", NameKind::kLatitude},
      {"phi", NameKind::kLatitude},    {"breite", NameKind::kLatitude},
      {"lon", NameKind::kLongitude},   {"long", NameKind::kLongitude},
      {"lng", NameKind::kLongitude},   {"longitude", NameKind::kLongitude},
      {"longitud", NameKind::kLongitude}, {"lambda", NameKind::kLongitude},
      {"l\xC3\xA4nge", NameKind::kLongitude}, {"laenge", NameKind::kLongitude},
      {"x", NameKind::kX},             {"y", NameKind::kY},
      {"xcoord", NameKind::kX},        {"ycoord", NameKind::kY},
      {"latdd", NameKind::kLatitude},  {"londd", NameKind::kLongitude},
      {"longdd", NameKind::kLongitude},
      {"z", NameKind::kElevation},     {"elev", NameKind::kElevation},
      {"elevation", NameKind::kElevation}, {"ele", NameKind::kElevation},
      {"h", NameKind::kElevation},     {"height", NameKind::kElevation},
      {"ht", NameKind::kElevation},    {"alt", NameKind::kElevation},
      {"altitude", NameKind::kElevation}, {"h\xC3\xB6he", NameKind::kElevation},
      {"hoehe", NameKind::kElevation}, {"cota", NameKind::kElevation},
      {"altura", NameKind::kElevation}, {"elevaci\xC3\xB3n", NameKind::kElevation},
      {"elevacion", NameKind::kElevation},
  };
  // Units, datums and filler that a name may carry beside what it names.
  static const char* const kTags[] = {
      "m", "meter", "meters", "metre", "metres", "ft", "feet", "foot", "us", "usft", "sft",
      "ift", "usf", "survey", "intl", "international", "int", "deg", "degree", "degrees", "dec",
      "decimal", "dd", "km", "gon", "grad", "rad", "nad", "wgs", "etrs", "grs", "itrf", "harn",
      "csrs", "nsrs", "hpgn", "utm", "spc", "spcs", "gk", "osgb", "gda", "nzgd", "datum", "zone",
      "epsg", "navd", "ngvd", "rgf", "lambert", "l", "cc", "dhdn", "mgi", "sweref", "jgd", "point", "pt",
      "coord", "coords", "coordinate", "coordinates", "coordonn\303\251e", "coordonnee",
      "coordenada", "koordinate", "wert", "value", "grid", "geo", "geogr", "geographic",
      "geodetic", "projected", "proj", "local", "de", "la", "du", "of", "the", "shape",
      "map"};
  NameKind kind = NameKind::kNone;
  const std::vector<std::string> words = NameWords(name);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word[0] >= '0' && word[0] <= '9') continue;
    // Survey and international feet written "sFt", "iFt" (split as s ft).
    if ((word == "s" || word == "i") && i + 1 < words.size() && words[i + 1] == "ft") continue;
    if (std::find_if(std::begin(kTags), std::end(kTags),
                     [&](const char* tag) { return word == tag; }) != std::end(kTags)) {
      continue;
    }
    NameKind this_kind = NameKind::kNone;
    for (const auto& w : kWords) {
      if (word == w.word) this_kind = w.kind;
    }
    // X beside a longitude or easting word, Y beside a latitude or
    // northing word, repeats it ("Long_X", "Lat_Y", "Easting_X").
    const auto same_axis = [](NameKind p, NameKind q) {
      const auto east = [](NameKind k) {
        return k == NameKind::kEast || k == NameKind::kLongitude;
      };
      const auto north = [](NameKind k) {
        return k == NameKind::kNorth || k == NameKind::kLatitude;
      };
      return (p == NameKind::kX && east(q)) || (p == NameKind::kY && north(q));
    };
    if (kind != NameKind::kNone && same_axis(this_kind, kind)) continue;
    if (kind != NameKind::kNone && same_axis(kind, this_kind)) {
      kind = this_kind;
      continue;
    }
    if (this_kind == NameKind::kNone || (kind != NameKind::kNone && kind != this_kind)) {
      return NameKind::kNone;
    }
    kind = this_kind;
  }
  return kind;
}

// The unit a header name gives its values: "Northing (m)", "E (sFt)",
// "Easting_USft", "N (ift)"; kFeet for feet without saying which.
enum class NameUnit { kNone, kMetre, kUsFoot, kIntFoot, kFeet };

NameUnit UnitOfName(std::string_view name) {
  bool metre = false, feet = false, us = false, international = false;
  const std::vector<std::string> words = NameWords(name);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    const bool before_ft = i + 1 < words.size() &&
                           (words[i + 1] == "ft" || words[i + 1] == "feet" || words[i + 1] == "foot");
    if (w == "m" || w == "meter" || w == "meters" || w == "metre" || w == "metres") metre = true;
    if (w == "ft" || w == "feet" || w == "foot") feet = true;
    if (w == "usft" || w == "usf" || w == "sft") us = feet = true;
    if (w == "ift") international = feet = true;
    if ((w == "us" || w == "survey" || w == "s") && before_ft) us = true;
    if ((w == "intl" || w == "international" || w == "int" || w == "i") && before_ft) {
      international = true;
    }
  }
  if (metre == feet) return NameUnit::kNone;  // none, or both: no unit said
  if (metre) return NameUnit::kMetre;
  if (us != international) return us ? NameUnit::kUsFoot : NameUnit::kIntFoot;
  return NameUnit::kFeet;
}

// The angle unit a header name gives its values: "lat_rad", "Lon (gon)",
// "Latitude (deg)".
enum class NameAngle { kNone, kDegree, kRadian, kGon };

NameAngle AngleOfName(std::string_view name) {
  for (const std::string& w : NameWords(name)) {
    if (w == "rad" || w == "rads" || w == "radian" || w == "radians") return NameAngle::kRadian;
    if (w == "gon" || w == "gons" || w == "grad" || w == "grads") return NameAngle::kGon;
    if (w == "deg" || w == "degree" || w == "degrees" || w == "dd") return NameAngle::kDegree;
  }
  return NameAngle::kNone;
}

// Whether values of a name's unit are in `unit` (feet without saying which
// fit either foot).
bool UnitFits(NameUnit named, GridUnit unit) {
  switch (named) {
    case NameUnit::kNone: return true;
    case NameUnit::kMetre: return unit == GridUnit::kMetre || unit == GridUnit::kUnknown;
    case NameUnit::kUsFoot: return unit == GridUnit::kUsFoot || unit == GridUnit::kUnknown;
    case NameUnit::kIntFoot: return unit == GridUnit::kFoot || unit == GridUnit::kUnknown;
    case NameUnit::kFeet: return unit != GridUnit::kMetre;
  }
  return true;
}

const char* UnitText(GridUnit unit) {
  switch (unit) {
    case GridUnit::kMetre: return "m";
    case GridUnit::kUsFoot: return "US ft";
    case GridUnit::kFoot: return "ft";
    case GridUnit::kUnknown: break;
  }
  return "";
}

// Words of a German header, where X and Y may be the surveyors' X (the
// northing) and Y (the easting).
bool IsGermanWord(std::string_view name) {
  for (const std::string& word : NameWords(name)) {
    for (const char* w : {"punkt", "punktnr", "punktnummer", "pkt", "pktnr", "nr", "h\xC3\xB6he",
                          "hoehe", "bemerkung", "beschreibung", "kennung", "rechtswert",
                          "hochwert", "lage", "bezeichnung", "koordinate", "wert"}) {
      if (word == w) return true;
    }
  }
  return false;
}

// The tag of a side's datum in header names ("North_27", "X_NAD83"): "27"
// for NAD 27, "83" for NAD 83 and its realizations, "" for another datum.
std::string_view DatumTag(const std::string& datum) {
  if (datum == "nad27") return "27";
  if (datum.rfind("nad83", 0) == 0) return "83";
  return "";
}

// Where `name` carries the datum tag `tag` as a number of its own ("27" in
// "North_27", "N27", "X_NAD27"; the last two digits of "1927"), or npos.
std::size_t FindDatumTag(std::string_view name, std::string_view tag) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < name.size();) {
    if (!digit(name[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < name.size() && digit(name[j])) ++j;
    const std::string_view run = name.substr(i, j - i);
    if (run == tag) return i;
    if (run.size() == 4 && run.substr(0, 2) == "19" && run.substr(2) == tag) return i + 2;
    i = j;
  }
  return std::string_view::npos;
}

bool AllCapitals(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return !(c >= 'a' && c <= 'z'); });
}

// The grid name of a column that gets another name: "N", "E" for a short
// name (three letters or fewer: "lat", "X"), else "Northing", "Easting" (in
// capitals when the old name is), with the unit written: "N (m)",
// "Northing (US ft)".
std::string GridColumn(std::string_view old_name, bool north, GridUnit unit) {
  const bool short_name = !old_name.empty() && old_name.size() <= 3;
  std::string name = short_name ? (north ? "N" : "E") : (north ? "Northing" : "Easting");
  if (old_name.size() > 1 && AllCapitals(old_name)) {
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  const std::string_view text = UnitText(unit);
  return text.empty() ? name : name + " (" + std::string(text) + ")";
}

// The geographic name of a column that gets another name: "lat", "lon" for
// a short name, else "latitude", "longitude", in the case style of the old one.
std::string GeographicColumn(std::string_view old_name, bool north) {
  const bool short_name = old_name.size() <= 3;
  std::string name = north ? (short_name ? "lat" : "latitude") : (short_name ? "lon" : "longitude");
  if (AllCapitals(old_name) && old_name.size() > 1) {
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  } else if (!old_name.empty() && old_name.front() >= 'A' && old_name.front() <= 'Z') {
    name.front() = static_cast<char>(name.front() - 'a' + 'A');
  }
  return name;
}

// The name a converted coordinate column gets.  A name that does not say
// what its column holds is kept.  Grid values are named with their unit:
// the name kept where it names a grid axis and no unit ("Northing" ->
// "Northing (US ft)"; one that names the unit written stays as it is),
// else "N (m)", "Northing (m)" and the like (from "lat", "latitude", or a
// name in another unit).  Latitudes and longitudes carry no unit: a
// geographic name is kept, a grid name becomes "lat", "latitude" and the
// like.  A datum tag of the source's datum becomes the target's ("North_27"
// -> "North_83 (US ft)"); where the target's datum has no tag, the name
// is replaced.
std::string RenamedColumn(std::string_view old_name, bool north, const SideText& in,
                          const SideText& out) {
  const NameKind kind = Recognize(old_name);
  const bool says_north =
      kind == NameKind::kNorth || kind == NameKind::kLatitude || kind == NameKind::kY;
  const bool says_east =
      kind == NameKind::kEast || kind == NameKind::kLongitude || kind == NameKind::kX;
  if (!(north ? says_north : says_east)) return std::string(old_name);
  std::string name(old_name);
  const std::string_view in_tag = DatumTag(in.datum), out_tag = DatumTag(out.datum);
  bool tag_lost = false;  // the name's datum tag has no counterpart on the target
  if (!in_tag.empty() && in_tag != out_tag) {
    const std::size_t at = FindDatumTag(name, in_tag);
    if (at != std::string_view::npos) {
      if (out_tag.empty()) {
        tag_lost = true;
      } else {
        name.replace(at, in_tag.size(), out_tag);
      }
    }
  }
  if (out.geographic) {
    return in.geographic && !tag_lost ? name : GeographicColumn(old_name, north);
  }
  const NameUnit named = UnitOfName(old_name);
  if (in.geographic || tag_lost || !UnitFits(named, out.unit)) {
    return GridColumn(old_name, north, out.unit);
  }
  // A name that gives a unit gives the one written.
  if (named != NameUnit::kNone) return name;
  const std::string_view unit = UnitText(out.unit);
  return unit.empty() ? name : name + " (" + std::string(unit) + ")";
}

// Reads a coordinate field of a side.
bool ParseCoordinate(std::string_view text, const SideText& side, bool north, bool decimal_comma,
                     double* value) {
  if (!side.geographic) return ParseNumber(text, decimal_comma, value);
  if (side.angles == AngleStyle::kSeconds) {
    if (!ParseNumber(text, decimal_comma, value)) return false;
    *value /= 3600.0;
    return true;
  }
  return ParseAngle(text, north ? Axis::kLatitude : Axis::kLongitude, decimal_comma, value);
}

// A longitude written without a sign or a hemisphere letter (E, W) before
// or after it: "97.7431", "97d44m35s", not "+97.7431" or "97.7431E".
bool IsBare(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  const auto signed_by = [](char c) { return c != '\0' && std::strchr("+-EeWw", c) != nullptr; };
  return !signed_by(text.front()) && !signed_by(text.back());
}

bool HasLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// A column given by number (from 1) or by header name; -1 when neither.
long FindColumn(std::string_view wanted, const std::vector<std::string>& names) {
  if (!wanted.empty() && std::all_of(wanted.begin(), wanted.end(),
                                     [](char c) { return c >= '0' && c <= '9'; })) {
    if (wanted.size() > 6) return -1;
    const long number = std::stol(std::string(wanted));
    return number >= 1 ? number - 1 : -1;
  }
  const std::string w = Lower(wanted);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (Lower(names[i]) == w) return static_cast<long>(i);
  }
  return -1;
}

bool IsNumberName(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool ParseOrder(std::string_view text, Order* order) {
  static const struct {
    const char* name;
    Order order;
  } kOrders[] = {{"pnezd", Order::kPnezd}, {"penzd", Order::kPenzd}, {"xy", Order::kXy},
                 {"en", Order::kXy},       {"yx", Order::kYx},       {"ne", Order::kYx},
                 {"latlon", Order::kLatLon}, {"lonlat", Order::kLonLat}};
  const std::string lower = Lower(text);
  for (const auto& o : kOrders) {
    if (lower == o.name) {
      *order = o.order;
      return true;
    }
  }
  return false;
}

const char* FindLineEnd(const char* begin, const char* end) {
  // Eight bytes at a time.
  const char* p = begin;
  while (end - p >= 8 && !HoldsLineEnd(p)) p += 8;
  for (; p != end; ++p) {
    if (*p == '\n' || *p == '\r') return p;
  }
  return end;
}

std::size_t NextLine(std::string_view text, std::size_t begin, std::size_t* content_end) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  const std::size_t at = static_cast<std::size_t>(FindLineEnd(data + begin, data + size) - data);
  *content_end = at;
  if (at == size) return size;
  // CR LF is one line end; a CR that ends the text is counted with the LF
  // that may follow it (the caller bounds the result by the size).
  if (data[at] == '\r' && (at + 1 == size || data[at + 1] == '\n')) return at + 2;
  return at + 1;
}

std::size_t CountLines(std::string_view text) {
  std::size_t count = 0, pos = 0, content_end = 0;
  while (pos < text.size()) {
    pos = NextLine(text, pos, &content_end);
    ++count;
  }
  return count;
}

std::size_t UnfinishedTail(std::string_view text) {
  // Only the last line is looked at: back to the line end before it.
  std::size_t end = text.size();
  if (end > 0 && text[end - 1] == '\r') --end;  // a final CR may still get its LF
  std::size_t start = end;
  while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
  return text.size() - start;
}

namespace {

// Lines of the first block looked at to find the layout.
constexpr std::size_t kSampleLines = 1000;

// Fields of a sample line shown in a message.
constexpr std::size_t kShownFields = 20;

enum class FieldClass : unsigned char { kEmpty, kNumber, kText };

// A value that marks a missing number ("NULL", "N/A"): an empty field, not
// a name of a header.
bool IsNullToken(std::string_view value) {
  const std::string v = Lower(value);
  for (const char* t : {"null", "<null>", "(null)", "n/a", "#n/a", "na", "nan", "none", "nil", "-",
                        "--", "?", "missing", "void", "nodata", "no data", "#value!"}) {
    if (v == t) return true;
  }
  return false;
}

// A value the side reads as a coordinate: a number, or on a geographic side
// an angle (34°03'13.3"N).
bool IsCoordinateText(std::string_view value, const SideText& side, bool decimal_comma) {
  double v = 0.0;
  if (ParseNumber(value, decimal_comma, &v)) return true;
  return side.geographic && side.angles != AngleStyle::kSeconds &&
         (ParseAngle(value, Axis::kLatitude, decimal_comma, &v) ||
          ParseAngle(value, Axis::kLongitude, decimal_comma, &v));
}

const char* DelimiterName(char delimiter) {
  switch (delimiter) {
    case ',': return "comma";
    case '\t': return "tab";
    case ';': return "semicolon";
    default: return "blank";
  }
}

struct SampleLine {
  long number = 0;  // in the input, from 1
  std::string_view content;
  std::vector<std::size_t> begins, ends;  // of the fields as written
  std::vector<std::string> values;        // without their quotes
  std::vector<FieldClass> classes;
  FieldClass At(std::size_t f) const { return f < classes.size() ? classes[f] : FieldClass::kEmpty; }
};

// What the fields of a header name, for one side.
struct HeaderNames {
  bool any = false;        // some field names a coordinate (of either side)
  long north = -1, east = -1, elevation = -1;
  std::string problem;     // names that do not give the pair
};

HeaderNames ScanHeader(const std::vector<std::string>& names, bool geographic) {
  HeaderNames h;
  std::vector<long> of[8];
  for (std::size_t i = 0; i < names.size(); ++i) {
    of[static_cast<int>(Recognize(names[i]))].push_back(static_cast<long>(i));
  }
  const auto list = [&](const std::vector<long>& fields) {
    std::string text;
    for (long f : fields) {
      text += (text.empty() ? "" : ", ") + std::to_string(f + 1) + " " + Quote(names[f], 30);
    }
    return text;
  };
  const auto& own_north = of[static_cast<int>(geographic ? NameKind::kLatitude : NameKind::kNorth)];
  const auto& own_east = of[static_cast<int>(geographic ? NameKind::kLongitude : NameKind::kEast)];
  const auto& other_north = of[static_cast<int>(geographic ? NameKind::kNorth : NameKind::kLatitude)];
  const auto& other_east = of[static_cast<int>(geographic ? NameKind::kEast : NameKind::kLongitude)];
  const auto& xs = of[static_cast<int>(NameKind::kX)];
  const auto& ys = of[static_cast<int>(NameKind::kY)];
  h.any = !own_north.empty() || !own_east.empty() || !other_north.empty() || !other_east.empty() ||
          !xs.empty() || !ys.empty();
  if (of[static_cast<int>(NameKind::kElevation)].size() == 1) {
    h.elevation = of[static_cast<int>(NameKind::kElevation)][0];
  }
  if (!h.any) return h;
  const char* north_word = geographic ? "latitude" : "northing";
  const char* east_word = geographic ? "longitude" : "easting";
  // A name that says what it is wins over X and Y.
  const bool by_words = !own_north.empty() || !own_east.empty();
  const auto& norths = by_words ? own_north : ys;
  const auto& easts = by_words ? own_east : xs;
  if (norths.size() > 1 || easts.size() > 1) {
    const bool two_north = norths.size() > 1;
    h.problem = std::string("the header names more than one ") + (two_north ? north_word : east_word) +
                " (fields " + list(two_north ? norths : easts) + ")";
    return h;
  }
  if (norths.size() == 1 && easts.size() == 1) {
    h.north = norths[0];
    h.east = easts[0];
    if (!by_words && !geographic &&
        (h.north < h.east || std::any_of(names.begin(), names.end(), IsGermanWord))) {
      // Y before X, or a German header: the surveyors' axes (X the
      // northing) as likely as the mapping ones.
      h.problem = "the header names the columns Y and X, which surveyors' files use for the "
                  "easting and the northing and maps the other way round";
      h.north = h.east = -1;
    }
    return h;
  }
  if (norths.size() + easts.size() == 1) {
    const bool north = norths.size() == 1;
    h.problem = std::string("the header names the ") + (north ? north_word : east_word) +
                " (field " + list(north ? norths : easts) + ") but no " +
                (north ? east_word : north_word);
    return h;
  }
  if (!other_north.empty() || !other_east.empty()) {
    h.problem = geographic ? "the header names grid coordinates (easting, northing), but the input "
                             "is latitude and longitude"
                           : "the header names a latitude and a longitude, but the input is grid "
                             "coordinates (easting, northing)";
  } else {
    h.problem = "the header does not name the coordinates";
  }
  return h;
}

// One reading of the sample lines: a delimiter, and where it puts the
// coordinates.
struct Reading {
  char delimiter = ' ';
  std::vector<SampleLine> lines;
  bool ok = false;
  // Not ok: the fields split, but which of them are the coordinates was
  // not found (a message then shows them).
  bool field_problem = false;
  std::string problem;
  std::size_t numeric_columns = 0;
  std::size_t good = 0;  // data lines with a number in both coordinate fields
  bool header = false;
  std::size_t a = 0, b = 1;
  bool north_first = false;
  long elevation = -1;
  bool explicit_positions = false;
  bool names_header = false;  // the positions come from the header's names
  std::size_t data_from = 0;  // the first data line (1 after a header or a line of words)
};

bool HeaderLike(const SampleLine& line, std::size_t a, std::size_t b) {
  for (std::size_t f : {a, b}) {
    if (line.At(f) != FieldClass::kText || !HasLetter(line.values[f])) return false;
  }
  return true;
}

void Evaluate(const LayoutRequest& request, const Layout& layout,
              const std::vector<std::pair<long, std::string_view>>& sample, char delimiter,
              Reading* r) {
  const bool dc = request.decimal_comma;
  r->delimiter = delimiter;
  r->lines.resize(sample.size());
  std::string scratch;
  for (std::size_t i = 0; i < sample.size(); ++i) {
    SampleLine& line = r->lines[i];
    line.number = sample[i].first;
    line.content = sample[i].second;
    SplitFields(line.content, delimiter, &line.begins, &line.ends);
    for (std::size_t f = 0; f < line.begins.size(); ++f) {
      line.values.emplace_back(
          FieldValue(line.content.substr(line.begins[f], line.ends[f] - line.begins[f]), &scratch));
      const std::string& v = line.values.back();
      line.classes.push_back(v.empty() || IsNullToken(v)               ? FieldClass::kEmpty
                             : IsCoordinateText(v, layout.in, dc) ? FieldClass::kNumber
                                                                  : FieldClass::kText);
    }
  }
  r->north_first = layout.in.geographic;
  if (sample.empty()) {
    r->ok = true;
    return;
  }
  const SampleLine& first = r->lines[0];
  const bool names_wanted = (!request.columns[0].empty() && !IsNumberName(request.columns[0])) ||
                            (!request.columns[1].empty() && !IsNumberName(request.columns[1])) ||
                            (!request.elevation_column.empty() &&
                             !IsNumberName(request.elevation_column));
  if (names_wanted && request.header == 0) {
    r->problem = "--columns names a column by name, but the input has no header line";
    return;
  }
  const bool first_has_number =
      std::any_of(first.classes.begin(), first.classes.end(),
                  [](FieldClass c) { return c == FieldClass::kNumber; });
  const bool first_has_letter = std::any_of(first.values.begin(), first.values.end(),
                                            [](const std::string& v) { return HasLetter(v); });
  const bool first_has_null =
      std::any_of(first.values.begin(), first.values.end(),
                  [](const std::string& v) { return !v.empty() && IsNullToken(v); });
  // A first line that may be a header: the one said to be, a line of words
  // without a number, or a line with a number elsewhere ("Northing,Easting,
  // 2024") whose names of the coordinates stand over fields that hold
  // numbers on the lines below.
  bool header_candidate = request.header == 1 || names_wanted ||
                          (request.header == -1 && !first_has_number && first_has_letter &&
                           !first_has_null);
  if (!header_candidate && request.header == -1 && first_has_number && r->lines.size() > 1) {
    std::vector<std::string> values = first.values;
    for (std::string& v : values) {
      if (delimiter == ' ' && v.find_first_of(",;") != std::string::npos) v.clear();
    }
    const HeaderNames named = ScanHeader(values, layout.in.geographic);
    if (named.north >= 0 && named.east >= 0) {
      std::size_t under = 0;
      for (std::size_t i = 1; i < r->lines.size(); ++i) {
        const SampleLine& line = r->lines[i];
        under += line.At(static_cast<std::size_t>(named.north)) == FieldClass::kNumber &&
                 line.At(static_cast<std::size_t>(named.east)) == FieldClass::kNumber;
      }
      header_candidate = under * 2 > r->lines.size() - 1;
    }
  }

  r->explicit_positions = request.order != Order::kDefault || !request.columns[0].empty() ||
                          !request.columns[1].empty();
  if (r->explicit_positions) {
    switch (request.order) {
      case Order::kDefault: break;
      case Order::kPnezd: r->a = 1, r->b = 2, r->north_first = true, r->elevation = 3; break;
      case Order::kPenzd: r->a = 1, r->b = 2, r->north_first = false, r->elevation = 3; break;
      case Order::kXy: case Order::kLonLat: r->north_first = false; break;
      case Order::kYx: case Order::kLatLon: r->north_first = true; break;
    }
    for (int k = 0; k < 2; ++k) {
      if (request.columns[k].empty()) continue;
      const long column =
          FindColumn(request.columns[k], names_wanted ? first.values : std::vector<std::string>{});
      if (column < 0) {
        r->problem = "no column " + Quote(request.columns[k]) + " in the header";
        return;
      }
      (k == 0 ? r->a : r->b) = static_cast<std::size_t>(column);
    }
    r->header = request.header == 1 || names_wanted ||
                (request.header == -1 && HeaderLike(first, r->a, r->b));
  } else {
    HeaderNames names;
    if (header_candidate && request.header != 0) {
      // Read with blanks between the fields, a header of another delimiter
      // holds its names together ("Pt,Northing"): no name of this reading.
      std::vector<std::string> values = first.values;
      for (std::string& v : values) {
        if (delimiter == ' ' && v.find_first_of(",;") != std::string::npos) v.clear();
      }
      names = ScanHeader(values, layout.in.geographic);
    }
    if (names.any) {
      r->header = true;
      r->data_from = 1;
      r->names_header = true;
      if (names.north < 0) {
        r->field_problem = true;
        r->problem = names.problem;
        return;
      }
      // The names say which fields they are only where the data lines have
      // no more fields than the header: "P,N,E" over "2001,1842022.08,
      // 6487889.45,200,MON" puts the names one field off, or more.  Empty
      // fields after the last name (trailing delimiters) are no fields.
      for (std::size_t i = 1; i < r->lines.size(); ++i) {
        const SampleLine& line = r->lines[i];
        std::size_t used = line.values.size();
        while (used > 0 && line.values[used - 1].empty()) --used;
        if (used > first.values.size()) {
          r->field_problem = true;
          r->problem = "the header names " + std::to_string(first.values.size()) +
                       " fields and line " + std::to_string(line.number) + " has " +
                       std::to_string(used) + ": the names do not say which fields they are";
          return;
        }
      }
      r->a = static_cast<std::size_t>(std::min(names.north, names.east));
      r->b = static_cast<std::size_t>(std::max(names.north, names.east));
      r->north_first = names.north < names.east;
      r->elevation = names.elevation;
      r->explicit_positions = true;
    } else {
      // The data decide: the fields that hold numbers, on the lines that
      // have a value there (a bad line among them, "NULL", "abc", is a bad
      // point, reported; text on as many lines as numbers is no field of
      // numbers).  A first line that may be a header is left out.
      std::size_t width = 0;
      for (const SampleLine& line : r->lines) width = std::max(width, line.classes.size());
      std::vector<std::size_t> numeric;
      // A first line of words only is left out even where it is data.
      const std::size_t from =
          header_candidate || (!first_has_number && first_has_letter) ? 1 : 0;
      for (std::size_t f = 0; f < width; ++f) {
        std::size_t numbers = 0, texts = 0;
        for (std::size_t i = from; i < r->lines.size(); ++i) {
          const FieldClass c = r->lines[i].At(f);
          numbers += c == FieldClass::kNumber;
          texts += c == FieldClass::kText;
        }
        if (numbers > texts) numeric.push_back(f);
      }
      r->numeric_columns = numeric.size();
      r->data_from = from;
      // An elevation is read with factors (unless --height gives it) and
      // wherever heights are converted.
      const bool with_elevation = (layout.factors && std::isnan(layout.height)) || layout.heights;
      if (from < r->lines.size() &&
          !(numeric.size() == 2 || (numeric.size() == 3 && with_elevation))) {
        r->field_problem = true;
        if (numeric.empty()) {
          r->problem = "no field holds numbers";
        } else {
          std::string list;
          for (std::size_t f : numeric) list += (list.empty() ? "" : ", ") + std::to_string(f + 1);
          r->problem = "the lines have " + std::to_string(numeric.size()) + " field" +
                       (numeric.size() == 1 ? "" : "s") + " of numbers (" + list + "), not the " +
                       (with_elevation ? "two or three (with the elevation)" : "two") +
                       " of a point";
        }
        return;
      }
      if (numeric.size() == 3) {
        // Point, easting, northing is as likely as easting, northing,
        // elevation where the first field holds whole numbers only and
        // the second does not.
        const auto whole = [&](std::size_t f) {
          for (std::size_t i = from; i < r->lines.size(); ++i) {
            const SampleLine& line = r->lines[i];
            if (line.At(f) == FieldClass::kNumber &&
                line.values[f].find_first_not_of("0123456789") != std::string::npos) {
              return false;
            }
          }
          return true;
        };
        if (whole(numeric[0]) && !whole(numeric[1])) {
          r->field_problem = true;
          r->problem = "the first of the three fields of numbers (" +
                       std::to_string(numeric[0] + 1) +
                       ") holds whole numbers only, as point numbers do";
          return;
        }
      }
      if (!layout.in.geographic && numeric.size() == 2 && numeric[0] > 0) {
        // Point names before a grid's two numbers ("1A,1842022.08,
        // 6487889.45") are the point field of a survey file, which puts the
        // northing first (PNEZD) as often as the easting (PENZD).
        std::size_t named = 0, data = 0;
        for (std::size_t i = from; i < r->lines.size(); ++i) {
          const SampleLine& line = r->lines[i];
          if (line.At(numeric[0]) != FieldClass::kNumber) continue;
          ++data;
          for (std::size_t f = 0; f < numeric[0]; ++f) {
            if (line.At(f) != FieldClass::kEmpty) {
              ++named;
              break;
            }
          }
        }
        if (named * 2 > data) {
          r->field_problem = true;
          r->problem = "a point field comes before the two fields of numbers (" +
                       std::to_string(numeric[0] + 1) + ", " + std::to_string(numeric[1] + 1) +
                       "), as in survey files that put the northing first (PNEZD) as well as in "
                       "those that put the easting first (PENZD)";
          return;
        }
      }
      if (numeric.size() >= 2) {
        r->a = numeric[0];
        r->b = numeric[1];
        if (numeric.size() == 3) r->elevation = static_cast<long>(numeric[2]);
      }
      r->header = header_candidate && (request.header == 1 || HeaderLike(first, r->a, r->b));
      // A line alone, without data under it to tell, is a header only when
      // its coordinate fields hold words without digits: "6487889.45ft
      // 1842022.08ft" is a point, written wrong, not the names of columns.
      if (r->header && request.header != 1 && r->lines.size() == 1) {
        for (std::size_t f : {r->a, r->b}) {
          if (f < first.values.size() &&
              first.values[f].find_first_of("0123456789") != std::string::npos) {
            r->header = false;
          }
        }
      }
      // A first line that is no point here but names coordinates ("Point 1
      // Northing Easting" over lines of two numbers) is a header whose
      // fields do not line up with the data: its names may say the other
      // order than the data's reading.
      const bool first_has_words =
          first.At(r->a) == FieldClass::kText || first.At(r->b) == FieldClass::kText;
      if (!r->header && first_has_words && request.header != 0 && r->lines.size() > 1) {
        std::vector<std::string> values = first.values;
        for (std::string& v : values) {
          if (delimiter == ' ' && v.find_first_of(",;") != std::string::npos) v.clear();
        }
        const HeaderNames named = ScanHeader(values, layout.in.geographic);
        if (named.any) {
          r->field_problem = true;
          r->problem = "line " + std::to_string(first.number) +
                       " names coordinates, but its fields do not line up with the data lines' "
                       "(--header says it is a header)";
          return;
        }
      }
    }
  }

  // Fields that hold several numbers ("34,05 -118,24" read as
  // comma-separated): another delimiter separates the values.
  const std::size_t last = std::max(r->a, r->b);
  const std::size_t data_from = r->header ? 1 : 0;
  std::size_t data_lines = 0;
  for (std::size_t i = data_from; i < r->lines.size(); ++i) {
    const SampleLine& line = r->lines[i];
    ++data_lines;
    if (line.At(r->a) == FieldClass::kNumber && line.At(r->b) == FieldClass::kNumber) ++r->good;
    if (request.delimiter != 0) continue;
    for (std::size_t f = 0; f < last && f < line.values.size(); ++f) {
      // A coordinate field of such text is a bad point ("34,05" without
      // --decimal-comma); a field before or between them moves them.
      if (line.classes[f] != FieldClass::kText || f == r->a || f == r->b) continue;
      // Numbers held together by any other delimiter: blanks, a semicolon
      // or a tab under commas ("6487889,45;1842022,08" read with commas
      // leaves '45;1842022' between the numbers), a comma or semicolon
      // under blanks ("1 2,3 4").
      std::size_t numbers = 0;
      for (char other : {' ', ';', '\t', ','}) {
        const bool present = other == ' ' || line.values[f].find(other) != std::string::npos;
        if (other == delimiter || !present) continue;
        std::vector<std::size_t> begins, ends;
        SplitFields(line.values[f], other, &begins, &ends);
        double v = 0.0;
        std::size_t here = 0;
        for (std::size_t k = 0; k < begins.size(); ++k) {
          const std::string_view token =
              std::string_view(line.values[f]).substr(begins[k], ends[k] - begins[k]);
          here += ParseNumber(token, false, &v) || ParseNumber(token, true, &v);
        }
        numbers = std::max(numbers, here);
      }
      if (numbers >= 2) {
        r->problem = "line " + std::to_string(line.number) + " has a field of several numbers (" +
                     Quote(line.values[f], 40) + ")";
        return;
      }
    }
  }
  // Positions and delimiter given leave nothing to decide: lines without
  // numbers there are bad lines.
  const bool all_given = request.delimiter != 0 &&
                         (request.order != Order::kDefault || !request.columns[0].empty() ||
                          !request.columns[1].empty());
  if (data_lines > 0 && r->good == 0 && !all_given) {
    r->problem = "no line has numbers in fields " + std::to_string(r->a + 1) + " and " +
                 std::to_string(r->b + 1);
    return;
  }
  r->ok = true;
}

// The fields of the first data line of a reading, numbered, for a message.
std::string ShowFields(const Reading& r) {
  if (r.lines.empty()) return "";
  const std::size_t data = (r.header || r.data_from == 1) && r.lines.size() > 1 ? 1 : 0;
  const SampleLine& line = r.lines[data];
  std::string text = "  line " + std::to_string(line.number) + ", " + DelimiterName(r.delimiter) +
                     "-separated:\n";
  for (std::size_t f = 0; f < line.values.size() && f < kShownFields; ++f) {
    std::string number = std::to_string(f + 1);
    text += std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number + "  " +
            Quote(line.content.substr(line.begins[f], line.ends[f] - line.begins[f]), 40);
    if (data == 1 && f < r.lines[0].values.size()) {
      text += "  (" + Quote(r.lines[0].values[f], 30) + ")";
    }
    text += '\n';
  }
  if (line.values.size() > kShownFields) {
    text += "  ... " + std::to_string(line.values.size()) + " fields\n";
  }
  return text;
}

// Whether two readings find the same coordinates on every line.
bool SameCoordinates(const Reading& x, const Reading& y) {
  if (x.header != y.header || x.north_first != y.north_first || x.lines.size() != y.lines.size()) {
    return false;
  }
  for (std::size_t i = x.header ? 1 : 0; i < x.lines.size(); ++i) {
    const SampleLine& p = x.lines[i];
    const SampleLine& q = y.lines[i];
    const auto value = [](const SampleLine& l, std::size_t f) {
      return f < l.values.size() ? std::string_view(l.values[f]) : std::string_view();
    };
    if (value(p, x.a) != value(q, y.a) || value(p, x.b) != value(q, y.b)) return false;
  }
  return true;
}

}  // namespace

bool NeedsMoreLines(std::string_view text) {
  std::size_t pos = 0, content_end = 0;
  std::string_view only;
  std::size_t count = 0;
  while (pos < text.size() && count < 2) {
    const std::size_t end = NextLine(text, pos, &content_end);
    const std::string_view line = text.substr(pos, content_end - pos);
    pos = end;
    if (IsPassThrough(line)) continue;
    only = line;
    ++count;
  }
  if (count != 1) return count == 0;
  std::size_t i = 0;
  while (i < only.size()) {
    const std::size_t start = i;
    while (i < only.size() && std::strchr(" \t,;\"", only[i]) == nullptr) ++i;
    const std::string_view token = only.substr(start, i - start);
    double v = 0.0;
    for (const bool comma : {false, true}) {
      if (!token.empty() && (ParseNumber(token, comma, &v) ||
                             ParseAngle(token, Axis::kLatitude, comma, &v) ||
                             ParseAngle(token, Axis::kLongitude, comma, &v))) {
        return false;
      }
    }
    ++i;
  }
  return true;
}

bool DetectLayout(const LayoutRequest& request, std::string_view text, Layout* layout,
                  std::string* error) {
  // A spreadsheet's file read as text (standard input, a pipe): a ZIP
  // archive (xlsx, ods) or an OLE compound file (xls).
  if (text.substr(0, 4) == std::string_view("PK\x03\x04", 4) ||
      text.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
    *error = std::string("the input is a spreadsheet (") +
             (text[0] == 'P' ? "xlsx or ods" : "xls") + "); save it as CSV and convert that";
    return false;
  }
  layout->decimal_comma = request.decimal_comma;
  // The lines that are neither blank nor comments, up to kSampleLines.
  std::vector<std::pair<long, std::string_view>> sample;
  std::size_t pos = 0, content_end = 0;
  long number = 0;
  while (pos < text.size() && sample.size() < kSampleLines) {
    const std::size_t end = NextLine(text, pos, &content_end);
    ++number;
    const std::string_view line = text.substr(pos, content_end - pos);
    pos = end;
    if (!IsPassThrough(line)) sample.emplace_back(number, line);
  }

  // Each delimiter that may be meant, read over the sample.
  std::vector<char> candidates;
  if (request.delimiter != 0) {
    candidates.push_back(request.delimiter);
  } else {
    for (char d : {'\t', ';', ',', ' '}) {
      if (d == ',' && request.decimal_comma) continue;
      // A delimiter that is on no line splits nothing: the blank reading
      // holds what it would find.
      const bool present =
          d == ' ' || std::any_of(sample.begin(), sample.end(), [d](const auto& line) {
            return line.second.find(d) != std::string_view::npos;
          });
      if (present) candidates.push_back(d);
    }
  }
  std::vector<Reading> readings(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Evaluate(request, *layout, sample, candidates[i], &readings[i]);
  }

  const Reading* chosen = nullptr;
  for (const Reading& r : readings) {
    if (!r.ok) continue;
    if (chosen == nullptr || r.good > chosen->good) {
      chosen = &r;
    }
  }
  if (chosen != nullptr) {
    for (const Reading& r : readings) {
      if (!r.ok || &r == chosen || r.good != chosen->good || SameCoordinates(r, *chosen)) continue;
      std::string names;
      for (const Reading& s : readings) {
        if (!s.ok || s.good != chosen->good) continue;
        names += (names.empty() ? "" : "; ") + std::string(DelimiterName(s.delimiter)) +
                 "-separated, fields " + std::to_string(s.a + 1) + " and " + std::to_string(s.b + 1);
      }
      *error = "the fields can be read more than one way (" + names +
               "); give --delimiter comma|tab|semicolon|blank";
      return false;
    }
  }
  if (chosen == nullptr) {
    // Decimal commas not asked for make numbers of no reading.
    const bool comma_between_digits = std::any_of(sample.begin(), sample.end(), [](const auto& l) {
      const std::string_view t = l.second;
      for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] == ',' && t[i - 1] >= '0' && t[i - 1] <= '9' && t[i + 1] >= '0' && t[i + 1] <= '9') {
          return true;
        }
      }
      return false;
    });
    if (!request.decimal_comma && request.delimiter != ',' && comma_between_digits) {
      LayoutRequest with_commas = request;
      with_commas.decimal_comma = true;
      Layout trial = *layout;
      std::string ignored;
      if (DetectLayout(with_commas, text, &trial, &ignored)) {
        *error = "the numbers are written with decimal commas (34,05): give --decimal-comma";
        return false;
      }
    }
    const std::string columns_hint =
        layout->in.geographic
            ? "give --columns A,B (the latitude and the longitude: field numbers or header "
              "names)"
            : "give --columns A,B (the easting and the northing: field numbers or header names) "
              "or --order pnezd|penzd";
    // A reading that split the lines into fields of numbers, or whose
    // header names coordinates, but did not find which are the point's.
    std::vector<const Reading*> near;
    for (const Reading& r : readings) {
      if (r.field_problem && (r.numeric_columns > 0 || r.names_header)) near.push_back(&r);
    }
    // Readings that split every line alike are one.
    bool one = !near.empty();
    for (std::size_t k = 1; one && k < near.size(); ++k) {
      one = near[k]->lines.size() == near[0]->lines.size() &&
            std::equal(near[k]->lines.begin(), near[k]->lines.end(), near[0]->lines.begin(),
                       [](const SampleLine& p, const SampleLine& q) { return p.values == q.values; });
    }
    if (one) {
      *error = "which fields hold the coordinates? " + near[0]->problem + "\n" +
               ShowFields(*near[0]) + "  " + columns_hint;
      return false;
    }
    if (readings.size() == 1) {
      *error = readings[0].problem;
      if (readings[0].field_problem) *error += "\n" + ShowFields(readings[0]) + "  " + columns_hint;
      return false;
    }
    std::string tried;
    for (const Reading& r : readings) {
      tried += std::string("\n  ") + DelimiterName(r.delimiter) + "-separated: " + r.problem;
    }
    *error = "no reading of the fields fits every line:" + tried +
             "\n  give --delimiter comma|tab|semicolon|blank, and --columns A,B or --order";
    return false;
  }

  const Reading& r = *chosen;
  // A header that gives the grid values' unit ("Northing (m)") must give
  // the unit they are read in: metres read as US survey feet are a point
  // some hundred kilometres away.
  if (r.header && !r.lines.empty() && !layout->in.geographic &&
      layout->in.unit != GridUnit::kUnknown) {
    for (std::size_t f : {r.a, r.b}) {
      if (f >= r.lines[0].values.size()) continue;
      const std::string& name = r.lines[0].values[f];
      const NameUnit named = UnitOfName(name);
      if (!UnitFits(named, layout->in.unit)) {
        // The option that reads the values as the header says, where it
        // says which unit.
        const char* option = named == NameUnit::kMetre    ? "--from-units m"
                             : named == NameUnit::kUsFoot  ? "--from-units us-ft"
                             : named == NameUnit::kIntFoot ? "--from-units ft"
                                                           : "--from-units us-ft|ft";
        *error = "the header gives the coordinates' unit (" + Quote(name, 40) +
                 "), and the input is read in " + UnitText(layout->in.unit) + ": give " + option +
                 " (or -u) to read the values in the header's unit";
        return false;
      }
    }
  }
  // Latitudes and longitudes in radians or gons are no degrees, and
  // degrees no arc-seconds.
  if (r.header && !r.lines.empty() && layout->in.geographic) {
    for (std::size_t f : {r.a, r.b}) {
      if (f >= r.lines[0].values.size()) continue;
      const std::string& name = r.lines[0].values[f];
      const NameAngle angle = AngleOfName(name);
      const bool seconds = layout->in.angles == AngleStyle::kSeconds;
      if (angle == NameAngle::kRadian || angle == NameAngle::kGon) {
        *error = "the header gives the coordinates in " +
                 std::string(angle == NameAngle::kRadian ? "radians" : "gons") + " (" +
                 Quote(name, 40) +
                 "); zonvert reads degrees (--angles deg, dms) or arc-seconds (--angles sec)";
        return false;
      }
      if (angle == NameAngle::kDegree && seconds) {
        *error = "the header gives the coordinates in degrees (" + Quote(name, 40) +
                 "), and --angles sec reads arc-seconds";
        return false;
      }
    }
  }
  layout->delimiter = r.delimiter;
  layout->field_a = r.a;
  layout->field_b = r.b;
  layout->north_first_in = r.north_first;
  layout->elevation_field = r.elevation;
  const bool header = r.header && !r.lines.empty();
  std::string_view first;
  std::vector<std::size_t> begins, ends;
  std::vector<std::string> fields;
  if (header) {
    first = r.lines[0].content;
    begins = r.lines[0].begins;
    ends = r.lines[0].ends;
    fields = r.lines[0].values;
    layout->names = fields;
    layout->header_line = r.lines[0].number;
  } else {
    layout->names.clear();
    layout->header_line = 0;
  }
  const char delimiter = r.delimiter;
  const bool explicit_positions = r.explicit_positions;
  if (!request.elevation_column.empty()) {
    layout->elevation_field = FindColumn(request.elevation_column, layout->names);
    if (layout->elevation_field < 0) {
      *error = "no column " + Quote(request.elevation_column) + " in the header";
      return false;
    }
  }
  if (layout->field_a == layout->field_b ||
      static_cast<std::size_t>(layout->elevation_field) == layout->field_a ||
      static_cast<std::size_t>(layout->elevation_field) == layout->field_b) {
    *error = "the coordinate and elevation columns must be different columns";
    return false;
  }
  if (layout->factors && layout->elevation_field >= 0) layout->elevation_factors = true;
  // An elevation column named in a unit ("Elev (m)" beside US survey feet)
  // is read in that unit.  Converted heights are read in the source's
  // height unit, which the conversion takes them in.
  layout->elevation_scale = 1.0;
  if (header && !layout->heights && layout->elevation_field >= 0 &&
      static_cast<std::size_t>(layout->elevation_field) < fields.size()) {
    const GridUnit unit = layout->in.geographic ? layout->out.unit : layout->in.unit;
    const auto metres = [](GridUnit u) {
      return u == GridUnit::kUsFoot ? zonvert::units::kExactUsFootMetres
             : u == GridUnit::kFoot  ? zonvert::units::kInternationalFootMetres
                                     : 1.0;
    };
    const NameUnit name_unit = UnitOfName(fields[static_cast<std::size_t>(layout->elevation_field)]);
    double named = 0.0;  // metres per unit of the name, 0 when it names none
    switch (name_unit) {
      case NameUnit::kNone: break;
      case NameUnit::kMetre: named = 1.0; break;
      case NameUnit::kUsFoot: named = metres(GridUnit::kUsFoot); break;
      // Feet that do not say which: the two differ by 2e-6 of the height.
      case NameUnit::kIntFoot: case NameUnit::kFeet: named = metres(GridUnit::kFoot); break;
    }
    if (named > 0.0 && unit != GridUnit::kUnknown && !UnitFits(name_unit, unit)) {
      layout->elevation_scale = named / metres(unit);
    }
  }
  layout->north_first_out = explicit_positions ? layout->north_first_in : layout->out.geographic;

  // The header as written.
  layout->header_out.clear();
  if (header) {
    std::string renamed[2];
    for (int k = 0; k < 2; ++k) {
      const std::size_t f = k == 0 ? layout->field_a : layout->field_b;
      const bool north_in = (k == 0) == layout->north_first_in;
      const bool north_out = (k == 0) == layout->north_first_out;
      if (f < fields.size()) {
        // The column keeps its meaning when the order is kept, else it is
        // named for what it now holds.
        renamed[k] = north_in == north_out ? RenamedColumn(fields[f], north_in, layout->in, layout->out)
                                           : layout->out.geographic ? (north_out ? "latitude" : "longitude")
                                           : GridColumn("", north_out, layout->out.unit);
      }
    }
    std::size_t cursor = 0;
    std::vector<std::pair<std::size_t, int>> spots;
    if (layout->field_a < begins.size()) spots.emplace_back(layout->field_a, 0);
    if (layout->field_b < begins.size()) spots.emplace_back(layout->field_b, 1);
    std::sort(spots.begin(), spots.end());
    for (const auto& [f, k] : spots) {
      if (renamed[k] == fields[f]) continue;
      layout->header_out.append(first.substr(cursor, begins[f] - cursor));
      const bool quote = first[begins[f]] == '"';
      if (quote) layout->header_out += '"';
      layout->header_out += renamed[k];
      if (quote) layout->header_out += '"';
      cursor = ends[f];
    }
    layout->header_out.append(first.substr(cursor));
    if (layout->factors) {
      const std::string s(1, delimiter);
      layout->header_out += s + "convergence" + s + "scale_factor";
      if (layout->elevation_factors) layout->header_out += s + "elevation_factor" + s + "combined_factor";
    }
  }
  return true;
}

namespace {

// Lines read, converted and written at a time: their points, records and
// output stay in the cache between the three steps.
constexpr std::size_t kChunkLines = 2048;

}  // namespace

BlockConverter::BlockConverter() = default;
BlockConverter::~BlockConverter() = default;

void Renumber(BlockResult* result, long offset) {
  for (long& line : result->outside_lines) line += offset;
  if (offset == 0 || result->number_at.empty()) return;
  const std::string& errors = result->errors;
  std::string renumbered;
  renumbered.reserve(errors.size() + 8 * result->number_at.size());
  std::size_t cursor = 0;
  for (std::size_t& at : result->number_at) {
    std::size_t end = at;
    long number = 0;
    for (; end < errors.size() && errors[end] >= '0' && errors[end] <= '9'; ++end) {
      number = number * 10 + (errors[end] - '0');
    }
    renumbered.append(errors, cursor, at - cursor);
    at = renumbered.size();
    renumbered.append(std::to_string(number + offset));
    cursor = end;
  }
  renumbered.append(errors, cursor, std::string::npos);
  result->errors = std::move(renumbered);
}

void BlockConverter::ReadLine(const Layout& layout, std::string_view content, std::size_t wanted,
                              Line* line) {
  const bool dc = layout.decimal_comma;
  if (IsPassThrough(content)) {
    line->kind = kPass;
    return;
  }
  SplitFields(content, layout.delimiter, &field_begin_, &field_end_, wanted);
  const std::size_t count = field_begin_.size();
  line->a_begin = layout.field_a < count ? field_begin_[layout.field_a] : kMissing;
  line->a_end = layout.field_a < count ? field_end_[layout.field_a] : kMissing;
  line->b_begin = layout.field_b < count ? field_begin_[layout.field_b] : kMissing;
  line->b_end = layout.field_b < count ? field_end_[layout.field_b] : kMissing;

  std::string reason;
  double values[2] = {0.0, 0.0};
  std::string_view east_text;  // the longitude as written
  for (int k = 0; k < 2 && reason.empty(); ++k) {
    const std::size_t b = k == 0 ? line->a_begin : line->b_begin;
    const std::size_t e = k == 0 ? line->a_end : line->b_end;
    const bool north = (k == 0) == layout.north_first_in;
    if (b == kMissing) {
      reason = k == 0 ? "no coordinates" : "second coordinate missing";
      break;
    }
    const std::string_view raw = content.substr(b, e - b);
    const std::string_view value = FieldValue(raw, &unquoted_);
    if (!ParseCoordinate(value, layout.in, north, dc, &values[k])) {
      const bool angle = layout.in.geographic && layout.in.angles != AngleStyle::kSeconds &&
                         LooksLikeAngle(value);
      if (angle) {
        // A mistyped angle: which coordinate, and what is wrong with it.
        const std::size_t field = (k == 0 ? layout.field_a : layout.field_b) + 1;
        reason = std::string(north ? "latitude " : "longitude ") + Quote(value) + " (field " +
                 std::to_string(field) + "): " +
                 AngleProblem(value, north ? Axis::kLatitude : Axis::kLongitude, dc);
      } else {
        reason = value.empty() ? (k == 0 ? "first coordinate empty" : "second coordinate empty")
                               : "not a number: " + Quote(value);
      }
      if (!dc && !angle && value.find(',') != std::string_view::npos) {
        reason += " (decimal commas need --decimal-comma)";
      }
    }
    if (reason.empty() && layout.in.geographic && !north) {
      east_text = value;
    }
  }
  const double north = layout.north_first_in ? values[0] : values[1];
  const double east = layout.north_first_in ? values[1] : values[0];
  if (reason.empty() && layout.in.geographic) {
    if (!(std::fabs(north) <= 90.0)) reason = "latitude outside -90..90 degrees";
    else if (!(std::fabs(east) <= 360.0)) reason = "longitude outside -360..360 degrees";
  }
  double height = layout.height;
  // With heights converted, the elevation field is where the converted
  // height goes, or the mark of a line not converted: its value as read
  // is never written (a line without one gets none).
  line->e_begin = line->e_end = kMissing;
  if ((layout.elevation_factors || layout.heights) && layout.elevation_field >= 0 &&
      static_cast<std::size_t>(layout.elevation_field) < count) {
    const std::size_t f = static_cast<std::size_t>(layout.elevation_field);
    const std::string_view value =
        FieldValue(content.substr(field_begin_[f], field_end_[f] - field_begin_[f]), &unquoted_);
    if (reason.empty() && !value.empty() && !ParseNumber(value, dc, &height)) {
      reason = "elevation not a number: " + Quote(value);
    }
    height *= layout.elevation_scale;
    if (!value.empty()) {
      line->e_begin = field_begin_[f];
      line->e_end = field_end_[f];
    }
  }
  if (!reason.empty()) {
    line->kind = kBad;
    line->point = reasons_.size();
    reasons_.push_back(std::move(reason));
  } else {
    line->kind = kPoint;
    line->point = a_.size();
    a_.push_back(layout.in.geographic ? north : east);
    b_.push_back(layout.in.geographic ? east : north);
    height_.push_back(height);
    bare_.push_back(layout.in.geographic && IsBare(east_text));
  }
}

std::size_t BlockConverter::ReadLines(const Layout& layout, std::string_view text, std::size_t pos,
                                      long first_number, CrState* cr) {
  lines_.clear();
  reasons_.clear();
  a_.clear();
  b_.clear();
  height_.clear();
  bare_.clear();
  // Fields a data line needs split: up to the last one read.
  std::size_t wanted = std::max(layout.field_a, layout.field_b) + 1;
  if (layout.elevation_field >= 0) {
    wanted = std::max(wanted, static_cast<std::size_t>(layout.elevation_field) + 1);
  }
  // The quick way reads lines whose first two fields are plain decimal
  // numbers (ReadPlainDecimal) and are the coordinates, without splitting
  // the line or copying the fields; it gives up on anything else (quotes,
  // exponents, angles, a missing field, a latitude out of range), and the
  // line is read the general way.  Where it reads a line it finds the
  // fields SplitFields finds and the values ParseCoordinate gives.
  const char delimiter = layout.delimiter;
  const char separator = layout.decimal_comma ? ',' : '.';
  const bool quick = layout.field_a == 0 && layout.field_b == 1 && separator != delimiter &&
                     !((layout.elevation_factors || layout.heights) && layout.elevation_field >= 0);
  const bool blank_delimited = delimiter == ' ';
  // Blanks around a field: spaces and tabs, but not the delimiter.
  const char not_blank = blank_delimited ? '\0' : delimiter;
  const auto blank = [not_blank](char c) { return (c == ' ' || c == '\t') && c != not_blank; };
  const bool seconds = layout.in.geographic && layout.in.angles == AngleStyle::kSeconds;
  const char* const data = text.data();
  const char* const text_end = data + text.size();

  // Whether the rest of the block holds a CR is found out when a line
  // first needs it: a line of two numbers and its LF (or the end of the
  // text) read the quick way has none in it, whatever the rest holds.
  // True, the block's lines from there on are found CR and all; the line
  // that asked is read again that way.
  bool has_cr = cr->known && cr->found;
  const auto cr_from_here = [&](std::size_t at) {
    if (cr->known) return false;
    cr->known = true;
    cr->found = std::memchr(data + at, '\r', text.size() - at) != nullptr;
    has_cr = cr->found;
    return cr->found;
  };

  long number = first_number;
  while (pos < text.size() && lines_.size() < kChunkLines) {
    // Filled in place: a Line built aside and copied in stalls on its stores.
    Line& line = lines_.emplace_back();
    line.begin = pos;
    const long this_number = number++;
    if (next_long_ < long_lines_.count && long_lines_.at[next_long_] == pos) {
      // Too long: a bad line whose content is not written.
      ++next_long_;
      line.end = std::min(NextLine(text, pos, &line.content_end), text.size());
      line.begin = line.content_end;
      line.a_begin = line.a_end = line.b_begin = line.b_end = kMissing;
      line.e_begin = line.e_end = kMissing;
      line.kind = kBad;
      line.point = reasons_.size();
      reasons_.push_back("line longer than " + std::to_string(long_lines_.limit) + " bytes");
      pos = line.end;
      continue;
    }
    // Without a CR in the text a line ends at its LF, which the quick way
    // finds as it reads; with one the line's end is found first.
    const char* bound = text_end;
    if (has_cr) {
      // A CR that ends the text is a line end whose LF may follow: NextLine
      // counts that LF, which is not in the text.
      line.end = std::min(NextLine(text, pos, &line.content_end), text.size());
      bound = data + line.content_end;
    }
    if (quick && this_number != layout.header_line) {
      const char* p = data + pos;
      while (p != bound && blank(*p)) ++p;
      const char* const a_begin = p;
      double first = 0.0, second = 0.0;
      const char* const a_end = ReadPlainDecimal(p, bound, separator, &first);
      bool read = a_end != nullptr;
      const char* b_begin = nullptr;
      const char* b_end = nullptr;
      if (read) {
        p = a_end;
        if (blank_delimited) {
          read = p != bound && blank(*p);
          while (p != bound && blank(*p)) ++p;
        } else {
          while (p != bound && blank(*p)) ++p;
          read = p != bound && *p == delimiter;
          if (read) ++p;
          while (p != bound && blank(*p)) ++p;
        }
      }
      if (read) {
        b_begin = p;
        b_end = ReadPlainDecimal(p, bound, separator, &second);
        read = b_end != nullptr;
      }
      if (read) {
        p = b_end;
        if (!blank_delimited) {
          while (p != bound && blank(*p)) ++p;
        }
        read = p == bound || (blank_delimited ? blank(*p) : *p == delimiter) ||
               (!has_cr && *p == '\n');
      }
      if (read && seconds) {
        first /= 3600.0;
        second /= 3600.0;
      }
      const double north = layout.north_first_in ? first : second;
      const double east = layout.north_first_in ? second : first;
      if (read && layout.in.geographic) read = std::fabs(north) <= 90.0 && std::fabs(east) <= 360.0;
      if (read) {
        if (!has_cr) {
          if (p == text_end) {
            line.content_end = line.end = text.size();
          } else if (*p == '\n') {
            line.content_end = static_cast<std::size_t>(p - data);
            line.end = line.content_end + 1;
          } else {
            if (cr_from_here(pos)) {
              lines_.pop_back();
              --number;
              continue;
            }
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(text_end - p));
            line.content_end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data)
                                  : text.size();
            line.end = lf ? line.content_end + 1 : text.size();
          }
        }
        line.a_begin = static_cast<std::size_t>(a_begin - data) - pos;
        line.a_end = static_cast<std::size_t>(a_end - data) - pos;
        line.b_begin = static_cast<std::size_t>(b_begin - data) - pos;
        line.b_end = static_cast<std::size_t>(b_end - data) - pos;
        line.kind = kPoint;
        line.point = a_.size();
        a_.push_back(layout.in.geographic ? north : east);
        b_.push_back(layout.in.geographic ? east : north);
        height_.push_back(layout.height);
        // A plain decimal is bare unless it has a sign.
        const char east_first = *(layout.north_first_in ? b_begin : a_begin);
        bare_.push_back(layout.in.geographic && east_first != '-' && east_first != '+');
        pos = line.end;
        continue;
      }
    }
    if (!has_cr) {
      if (cr_from_here(pos)) {
        lines_.pop_back();
        --number;
        continue;
      }
      const void* lf = std::memchr(data + pos, '\n', text.size() - pos);
      line.content_end =
          lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : text.size();
      line.end = lf ? line.content_end + 1 : text.size();
    }
    pos = line.end;
    if (this_number == layout.header_line) {
      line.kind = kHeader;
      continue;
    }
    ReadLine(layout, text.substr(line.begin, line.content_end - line.begin), wanted, &line);
  }
  return pos;
}

void BlockConverter::Run(const Layout& layout, const Converter& converter, std::string_view text,
                         long first_line, BlockResult* result, const LongLines& long_lines) {
  long_lines_ = long_lines;
  next_long_ = 0;
  if (writer_ == nullptr || writer_format_ != layout.format) {
    writer_ = MakeRecordWriter(layout.format);
    writer_format_ = layout.format;
  }
  writer_->Reserve(text.size(), &result->output);
  // Most files have no CR at all, and most lines need not know.
  CrState cr;
  std::size_t pos = 0;
  long number = first_line;
  while (pos < text.size()) {
    pos = ReadLines(layout, text, pos, number, &cr);
    ConvertPoints(layout, converter);
    ExplainLikelyMistakes(layout, converter, text);
    RecordChunk chunk;
    chunk.layout = &layout;
    chunk.converter = &converter;
    chunk.text = text;
    chunk.first_number = number;
    chunk.lines = &lines_;
    chunk.a = a_.data();
    chunk.b = b_.data();
    chunk.status = status_.data();
    chunk.outside = outside_.data();
    chunk.convergence = convergence_.data();
    chunk.scale = scale_.data();
    chunk.elevation_factor = elevation_.data();
    chunk.combined_factor = combined_.data();
    if (layout.heights) chunk.height = out_height_.data();
    chunk.reasons = &reasons_;
    writer_->Write(chunk, result);
    number += static_cast<long>(lines_.size());
    result->lines += lines_.size();
  }
}

void BlockConverter::ConvertPoints(const Layout& layout, const Converter& converter) {
  const std::size_t n = a_.size();
  status_.assign(n, 0);
  Batch batch;
  batch.n = n;
  batch.a = a_.data();
  batch.b = b_.data();
  batch.height = height_.data();
  batch.status = status_.data();
  outside_.assign(n, 0);
  batch.outside = outside_.data();
  if (layout.in.geographic) batch.bare_longitude = bare_.data();
  if (layout.heights) {
    out_height_.resize(n);
    batch.out_height = out_height_.data();
  }
  if (layout.factors) {
    convergence_.resize(n);
    scale_.resize(n);
    elevation_.resize(n);
    combined_.resize(n);
    batch.convergence = convergence_.data();
    batch.scale = scale_.data();
    batch.elevation_factor = elevation_.data();
    batch.combined_factor = combined_.data();
  }
  if (n > 0) converter.Convert(&batch);
}

void BlockConverter::ExplainLikelyMistakes(const Layout& layout, const Converter& converter,
                                           std::string_view text) {
  for (Line& line : lines_) {
    if (line.kind != kPoint) continue;
    const int status = status_[line.point];
    if (status != kStatusNoHemisphere && status != kStatusOtherUnit) continue;
    std::string reason = converter.StatusText(status);
    if (status == kStatusNoHemisphere) {
      // The longitude as written, and as it was likely meant.
      const bool east_first = !layout.north_first_in;
      const std::size_t b = east_first ? line.a_begin : line.b_begin;
      const std::size_t e = east_first ? line.a_end : line.b_end;
      const std::string written =
          Printable(FieldValue(text.substr(line.begin + b, e - b), &unquoted_));
      double v = 0.0;
      const std::string meant = ParseNumber(written, layout.decimal_comma, &v)
                                    ? "-" + written + " (W)"
                                    : written + "W";
      reason = "longitude " + written + " has no hemisphere letter and " + reason +
               "; did you mean " + meant + "? (" + written + "E converts it as written)";
    }
    line.kind = kBad;
    line.point = reasons_.size();
    reasons_.push_back(std::move(reason));
  }
}

}  // namespace zonvert_cli

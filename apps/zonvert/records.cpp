#include "records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "text.h"

namespace zonvert_cli {
namespace {

constexpr std::size_t kMissing = static_cast<std::size_t>(-1);

enum LineKind { kPass = 0, kHeader = 1, kPoint = 2, kBad = 3 };

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsPassThrough(std::string_view line) {
  for (char c : line) {
    if (IsBlank(c)) continue;
    return c == '#';
  }
  return true;
}

// Fields of a line: trimmed byte ranges.  Blank-separated fields are runs
// of other bytes (a quoted field may hold blanks); other delimiters split
// outside quotes.
void SplitFields(std::string_view line, char delimiter, std::vector<std::size_t>* begins,
                 std::vector<std::size_t>* ends,
                 std::size_t wanted = static_cast<std::size_t>(-1)) {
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

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

enum class NameKind { kNone, kNorth, kEast, kLatitude, kLongitude, kElevation };

NameKind Recognize(std::string_view name) {
  const std::string n = Lower(name);
  for (const char* s : {"n", "north", "northing", "northings", "y", "nord"}) {
    if (n == s) return NameKind::kNorth;
  }
  for (const char* s : {"e", "east", "easting", "eastings", "x", "est"}) {
    if (n == s) return NameKind::kEast;
  }
  for (const char* s : {"lat", "latitude", "phi"}) {
    if (n == s) return NameKind::kLatitude;
  }
  for (const char* s : {"lon", "long", "longitude", "lng", "lambda"}) {
    if (n == s) return NameKind::kLongitude;
  }
  for (const char* s : {"z", "elev", "elevation", "ele", "h", "height", "alt", "altitude"}) {
    if (n == s) return NameKind::kElevation;
  }
  return NameKind::kNone;
}

// The name a converted coordinate column gets, in the case style of the old one.
std::string RenamedColumn(std::string_view old_name, bool north, const SideText& in,
                          const SideText& out) {
  const NameKind kind = Recognize(old_name);
  const bool says_north = kind == NameKind::kNorth || kind == NameKind::kLatitude;
  const bool says_east = kind == NameKind::kEast || kind == NameKind::kLongitude;
  if (!(north ? says_north : says_east) || in.geographic == out.geographic) {
    return std::string(old_name);
  }
  const bool short_name = old_name.size() <= 3;
  std::string name;
  if (out.geographic) {
    name = north ? (short_name ? "lat" : "latitude") : (short_name ? "lon" : "longitude");
  } else {
    name = north ? (short_name ? "n" : "northing") : (short_name ? "e" : "easting");
  }
  const bool upper = std::all_of(old_name.begin(), old_name.end(),
                                 [](char c) { return !(c >= 'a' && c <= 'z'); });
  if (upper && (old_name.size() > 1 || name.size() == 1)) {
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  } else if (!old_name.empty() && old_name.front() >= 'A' && old_name.front() <= 'Z') {
    name.front() = static_cast<char>(name.front() - 'a' + 'A');
  }
  return name;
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

// A plain JSON number (no leading zeros, no '+'), which may be written as is.
bool IsJsonNumber(std::string_view t) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i - start;
  };
  if (i < t.size() && t[i] == '-') ++i;
  if (i >= t.size()) return false;
  if (t[i] == '0') {
    ++i;
  } else if (digits() == 0) {
    return false;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == t.size() && t.size() <= 32;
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
  // Eight bytes at a time: a byte of the word equals CR or LF when the word
  // XOR that byte repeated has a zero byte, which (x - 0x01..) & ~x & 0x80..
  // shows (exactly, as a whole; the byte is then found one by one).
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const char* p = begin;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t lf = word ^ (kOnes * '\n');
    const std::uint64_t cr = word ^ (kOnes * '\r');
    if ((((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighs) break;
    p += 8;
  }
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

bool DetectLayout(const LayoutRequest& request, std::string_view text, Layout* layout,
                  std::string* error) {
  layout->decimal_comma = request.decimal_comma;
  // The first line that is neither blank nor a comment.
  std::size_t pos = 0, content_end = 0;
  long number = 0;
  std::string_view first;
  bool found = false;
  while (pos < text.size()) {
    const std::size_t end = NextLine(text, pos, &content_end);
    ++number;
    const std::string_view line = text.substr(pos, content_end - pos);
    pos = end;
    if (!IsPassThrough(line)) {
      first = line;
      found = true;
      break;
    }
  }

  char delimiter = request.delimiter;
  if (delimiter == 0) {
    delimiter = ' ';
    if (found) {
      std::size_t tabs = 0, semicolons = 0, commas = 0;
      bool quoted = false;
      bool decimal_like = true;  // every comma between two digits, none after a blank
      for (std::size_t i = 0; i < first.size(); ++i) {
        const char c = first[i];
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\t') ++tabs;
        if (c == ';') ++semicolons;
        if (c == ',') {
          ++commas;
          const bool digits = i > 0 && i + 1 < first.size() && first[i - 1] >= '0' &&
                              first[i - 1] <= '9' && first[i + 1] >= '0' && first[i + 1] <= '9';
          decimal_like = decimal_like && digits;
        }
      }
      const bool blank_separated =
          first.find(' ') != std::string_view::npos || first.find('\t') != std::string_view::npos;
      if (tabs > 0) {
        delimiter = '\t';
      } else if (semicolons > 0) {
        delimiter = ';';
      } else if (commas > 0 && !request.decimal_comma && !(decimal_like && blank_separated)) {
        // "34,05 -118,24": decimal commas between blanks are not a CSV
        // line; read blank-separated, the fields are refused as numbers.
        delimiter = ',';
      }
    }
  }
  layout->delimiter = delimiter;

  std::vector<std::size_t> begins, ends;
  std::vector<std::string> fields;
  if (found) {
    SplitFields(first, delimiter, &begins, &ends);
    std::string scratch;
    for (std::size_t i = 0; i < begins.size(); ++i) {
      fields.emplace_back(FieldValue(first.substr(begins[i], ends[i] - begins[i]), &scratch));
    }
  }

  // Positions from the order preset.
  layout->field_a = 0;
  layout->field_b = 1;
  layout->north_first_in = layout->in.geographic;
  layout->elevation_field = -1;
  bool explicit_positions = true;
  switch (request.order) {
    case Order::kDefault: explicit_positions = false; break;
    case Order::kPnezd:
      layout->field_a = 1, layout->field_b = 2, layout->north_first_in = true;
      layout->elevation_field = 3;
      break;
    case Order::kPenzd:
      layout->field_a = 1, layout->field_b = 2, layout->north_first_in = false;
      layout->elevation_field = 3;
      break;
    case Order::kXy: case Order::kLonLat: layout->north_first_in = false; break;
    case Order::kYx: case Order::kLatLon: layout->north_first_in = true; break;
  }
  const bool names_wanted = (!request.columns[0].empty() && !IsNumberName(request.columns[0])) ||
                            (!request.columns[1].empty() && !IsNumberName(request.columns[1])) ||
                            (!request.elevation_column.empty() &&
                             !IsNumberName(request.elevation_column));

  // The header.
  bool header = false;
  if (found) {
    if (request.header == 1 || (request.header == -1 && names_wanted)) {
      header = true;
    } else if (request.header == -1) {
      const std::size_t fa =
          !request.columns[0].empty() ? static_cast<std::size_t>(FindColumn(request.columns[0], {}))
                                      : layout->field_a;
      const std::size_t fb =
          !request.columns[1].empty() ? static_cast<std::size_t>(FindColumn(request.columns[1], {}))
                                      : layout->field_b;
      if (fa < fields.size() && fb < fields.size()) {
        double v = 0.0;
        const bool a_number = ParseNumber(fields[fa], request.decimal_comma, &v) ||
                              ParseAngle(fields[fa], Axis::kLatitude, request.decimal_comma, &v) ||
                              ParseAngle(fields[fa], Axis::kLongitude, request.decimal_comma, &v);
        const bool b_number = ParseNumber(fields[fb], request.decimal_comma, &v) ||
                              ParseAngle(fields[fb], Axis::kLatitude, request.decimal_comma, &v) ||
                              ParseAngle(fields[fb], Axis::kLongitude, request.decimal_comma, &v);
        header = !a_number && !b_number && HasLetter(fields[fa]) && HasLetter(fields[fb]);
      }
    }
  }
  if (names_wanted && !header) {
    *error = "--columns names a column by name, but the input has no header line";
    return false;
  }
  if (header) {
    layout->names = fields;
    layout->header_line = number;
  } else {
    layout->names.clear();
    layout->header_line = 0;
  }

  // Columns by number or name.
  for (int k = 0; k < 2; ++k) {
    if (request.columns[k].empty()) continue;
    const long column = FindColumn(request.columns[k], layout->names);
    if (column < 0) {
      *error = "no column " + Quote(request.columns[k]) + " in the header";
      return false;
    }
    (k == 0 ? layout->field_a : layout->field_b) = static_cast<std::size_t>(column);
    explicit_positions = true;
  }
  // Columns a header names (easting, northing, lat, lon), when nothing else says.
  if (header && !explicit_positions) {
    long north = -1, east = -1, elevation = -1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const NameKind kind = Recognize(fields[i]);
      const bool n = layout->in.geographic ? kind == NameKind::kLatitude
                                           : kind == NameKind::kNorth;
      const bool e = layout->in.geographic ? kind == NameKind::kLongitude
                                           : kind == NameKind::kEast;
      if (n && north < 0) north = static_cast<long>(i);
      if (e && east < 0) east = static_cast<long>(i);
      if (kind == NameKind::kElevation && elevation < 0) elevation = static_cast<long>(i);
    }
    if (north >= 0 && east >= 0) {
      layout->field_a = static_cast<std::size_t>(std::min(north, east));
      layout->field_b = static_cast<std::size_t>(std::max(north, east));
      layout->north_first_in = north < east;
      explicit_positions = true;
      if (request.elevation_column.empty() && elevation >= 0) layout->elevation_field = elevation;
    }
  }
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
                                           : (layout->out.geographic ? (north_out ? "latitude" : "longitude")
                                                                     : (north_out ? "northing" : "easting"));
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

void AppendJsonString(std::string_view text, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  out->push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      out->append("\\u00");
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
      ++i;
    } else if (c < 0x80) {
      out->push_back(static_cast<char>(c));
      ++i;
    } else {
      // Quote() keeps exactly the valid UTF-8 sequences; use it to judge one.
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      const std::string_view sequence = text.substr(i, length);
      const std::string quoted = Quote(sequence, 8);
      if (sequence.size() == length && quoted.size() == length + 2) {
        out->append(sequence);
        i += length;
      } else {
        out->append("\xEF\xBF\xBD");
        ++i;
      }
    }
  }
  out->push_back('"');
}

namespace {

// Lines read, converted and written at a time: their points, records and
// output stay in the cache between the three steps.
constexpr std::size_t kChunkLines = 2048;

// Copies n bytes of the input at `from` to `to` and returns the end.  Short
// pieces are copied sixteen bytes at a time when the input has them (the
// output has room): a call to memcpy costs more than the bytes.
inline char* CopyPiece(char* to, const char* from, std::size_t n, const char* input_end) {
  if (n <= 16 && input_end - from >= 16) {
    std::memcpy(to, from, 16);
  } else {
    std::memcpy(to, from, n);
  }
  return to + n;
}

}  // namespace

void Renumber(BlockResult* result, long offset) {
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
      reason = value.empty() ? (k == 0 ? "first coordinate empty" : "second coordinate empty")
                             : "not a number: " + Quote(value);
      if (!dc && value.find(',') != std::string_view::npos) {
        reason += " (decimal commas need --decimal-comma)";
      }
    }
  }
  const double north = layout.north_first_in ? values[0] : values[1];
  const double east = layout.north_first_in ? values[1] : values[0];
  if (reason.empty() && layout.in.geographic) {
    if (!(std::fabs(north) <= 90.0)) reason = "latitude outside -90..90 degrees";
    else if (!(std::fabs(east) <= 360.0)) reason = "longitude outside -360..360 degrees";
  }
  double height = layout.height;
  if (reason.empty() && layout.elevation_factors && layout.elevation_field >= 0 &&
      static_cast<std::size_t>(layout.elevation_field) < count) {
    const std::size_t f = static_cast<std::size_t>(layout.elevation_field);
    const std::string_view value =
        FieldValue(content.substr(field_begin_[f], field_end_[f] - field_begin_[f]), &unquoted_);
    if (!value.empty() && !ParseNumber(value, dc, &height)) {
      reason = "elevation not a number: " + Quote(value);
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
  }
}

std::size_t BlockConverter::ReadLines(const Layout& layout, std::string_view text, std::size_t pos,
                                      long first_number, bool has_cr) {
  lines_.clear();
  reasons_.clear();
  a_.clear();
  b_.clear();
  height_.clear();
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
                     !(layout.elevation_factors && layout.elevation_field >= 0);
  const bool blank_delimited = delimiter == ' ';
  // Blanks around a field: spaces and tabs, but not the delimiter.
  const char not_blank = blank_delimited ? '\0' : delimiter;
  const auto blank = [not_blank](char c) { return (c == ' ' || c == '\t') && c != not_blank; };
  const bool seconds = layout.in.geographic && layout.in.angles == AngleStyle::kSeconds;
  const char* const data = text.data();
  const char* const text_end = data + text.size();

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
        pos = line.end;
        continue;
      }
    }
    if (!has_cr) {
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
  if (layout.format == OutputFormat::kText) {
    result->output.reserve(result->output.size() + text.size() + text.size() / 2 + 256);
  }
  // Most files have no CR at all.
  const bool has_cr = std::memchr(text.data(), '\r', text.size()) != nullptr;
  std::size_t pos = 0;
  long number = first_line;
  while (pos < text.size()) {
    pos = ReadLines(layout, text, pos, number, has_cr);
    ConvertPoints(layout, converter);
    WriteLines(layout, converter, text, number, result);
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

void BlockConverter::AppendError(const Layout& layout, const Converter& converter, const Line& line,
                                 long number, BlockResult* result) const {
  ++result->bad;
  result->errors.append(layout.source);
  result->errors.push_back(':');
  result->number_at.push_back(result->errors.size());
  result->errors.append(std::to_string(number));
  result->errors.append(": ");
  if (line.kind == kBad) {
    result->errors.append(reasons_[line.point]);
  } else {
    result->errors.append(converter.StatusText(status_[line.point]));
  }
  result->errors.push_back('\n');
}

char* BlockConverter::WriteCoordinate(const Layout& layout, char* out, double value,
                                      bool north) const {
  const bool dc = layout.decimal_comma;
  if (!layout.out.geographic) return FormatFixed(out, value, layout.decimals, dc);
  if (layout.out.angles == AngleStyle::kSeconds) {
    return FormatFixed(out, value * 3600.0, layout.decimals, dc);
  }
  if (layout.out.angles == AngleStyle::kDms && layout.format != OutputFormat::kGeoJson) {
    const bool quote_dms = layout.delimiter != ' ';
    char* p = out;
    if (quote_dms) *p++ = '"';
    char* start = p;
    p = FormatDms(p, value, north ? Axis::kLatitude : Axis::kLongitude, layout.decimals);
    if (quote_dms) {
      // The seconds mark doubled inside the quotes.
      char* mark = std::find(start, p, '"');
      if (mark != p) {
        std::memmove(mark + 1, mark, static_cast<std::size_t>(p - mark));
        ++p;
      }
      *p++ = '"';
    }
    return p;
  }
  return FormatFixed(out, value, layout.decimals, dc);
}

void BlockConverter::WriteLines(const Layout& layout, const Converter& converter,
                                std::string_view text, long first_number, BlockResult* result) {
  if (layout.format == OutputFormat::kGeoJson) {
    WriteFeatures(layout, converter, text, first_number, result);
    return;
  }
  // Text: every line in its place, the two fields replaced and everything
  // else as read.  Written here, then added to the output at once.
  const char delimiter = layout.delimiter;
  const bool dc = layout.decimal_comma;
  const int factor_columns = !layout.factors ? 0 : layout.elevation_factors ? 4 : 2;
  // Room a line needs beyond its own bytes: two coordinates, two marks of
  // missing fields, the factors, the header, and what CopyPiece writes past
  // the end of a piece.
  const std::size_t extra = 2 * (kMaxFixedWidth + kMaxDmsWidth + 4) + 4 +
                            static_cast<std::size_t>(factor_columns) * (kMaxFixedWidth + 1) +
                            layout.header_out.size() + 64;
  const char* const data = text.data();
  const char* const text_end = data + text.size();
  std::string& out = result->output;
  if (!staging_) {
    staging_size_ = std::size_t{1} << 16;
    staging_.reset(new char[staging_size_]);
  }
  char* w = staging_.get();
  char* limit = w + staging_size_;

  long number = first_number;
  for (const Line& line : lines_) {
    const long this_number = number++;
    const std::size_t room = line.end - line.begin + extra;
    if (static_cast<std::size_t>(limit - w) < room) {
      out.append(staging_.get(), static_cast<std::size_t>(w - staging_.get()));
      if (staging_size_ < room) {
        staging_size_ = room;
        staging_.reset(new char[staging_size_]);
      }
      w = staging_.get();
      limit = w + staging_size_;
    }
    const char* const begin = data + line.begin;
    if (line.kind == kPass) {
      w = CopyPiece(w, begin, line.end - line.begin, text_end);
      continue;
    }
    if (line.kind == kHeader) {
      std::memcpy(w, layout.header_out.data(), layout.header_out.size());
      w += layout.header_out.size();
      w = CopyPiece(w, data + line.content_end, line.end - line.content_end, text_end);
      continue;
    }
    const bool ok = line.kind == kPoint && status_[line.point] == 0;
    if (!ok) AppendError(layout, converter, line, this_number, result);
    const std::size_t p = line.point;
    double north = 0.0, east = 0.0;
    if (ok) {
      north = layout.out.geographic ? a_[p] : b_[p];
      east = layout.out.geographic ? b_[p] : a_[p];
    }
    struct Spot {
      std::size_t begin, end;
      int k;
    } spots[2] = {{line.a_begin, line.a_end, 0}, {line.b_begin, line.b_end, 1}};
    if (spots[1].begin < spots[0].begin) std::swap(spots[0], spots[1]);
    std::size_t cursor = 0;
    int missing = 0;
    for (const Spot& spot : spots) {
      if (spot.begin == kMissing) {
        ++missing;
        continue;
      }
      w = CopyPiece(w, begin + cursor, spot.begin - cursor, text_end);
      if (ok) {
        const bool north_here = (spot.k == 0) == layout.north_first_out;
        w = WriteCoordinate(layout, w, north_here ? north : east, north_here);
      } else {
        *w++ = '*';
      }
      cursor = spot.end;
    }
    if (missing == 0 && factor_columns == 0) {
      // The rest of the line and its end, as read.
      w = CopyPiece(w, begin + cursor, line.end - line.begin - cursor, text_end);
      continue;
    }
    w = CopyPiece(w, begin + cursor, line.content_end - line.begin - cursor, text_end);
    for (int k = 0; k < missing; ++k) {
      *w++ = delimiter;
      *w++ = '*';
    }
    if (factor_columns > 0) {
      const double values[] = {ok ? convergence_[p] : NAN, ok ? scale_[p] : NAN,
                               ok ? elevation_[p] : NAN, ok ? combined_[p] : NAN};
      const int decimals[] = {8, 10, 10, 10};
      for (int k = 0; k < factor_columns; ++k) {
        *w++ = delimiter;
        if (std::isfinite(values[k])) {
          w = FormatFixed(w, values[k], decimals[k], dc);
        } else {
          *w++ = '*';
        }
      }
    }
    w = CopyPiece(w, data + line.content_end, line.end - line.content_end, text_end);
  }
  out.append(staging_.get(), static_cast<std::size_t>(w - staging_.get()));
}

void BlockConverter::WriteFeatures(const Layout& layout, const Converter& converter,
                                   std::string_view text, long first_number, BlockResult* result) {
  std::string& out = result->output;
  const char delimiter = layout.delimiter;
  char number_text[kMaxFixedWidth + kMaxDmsWidth + 4];
  const auto coordinate = [&](double value, bool north) {
    const char* end = WriteCoordinate(layout, number_text, value, north);
    return std::string_view(number_text, static_cast<std::size_t>(end - number_text));
  };
  long number = first_number;
  for (const Line& line : lines_) {
    const long this_number = number++;
    if (line.kind == kPass || line.kind == kHeader) continue;
    const std::string_view content = text.substr(line.begin, line.content_end - line.begin);
    const bool ok = line.kind == kPoint && status_[line.point] == 0;
    if (!ok) {
      AppendError(layout, converter, line, this_number, result);
      continue;
    }
    const std::size_t p = line.point;
    const double north = layout.out.geographic ? a_[p] : b_[p];
    const double east = layout.out.geographic ? b_[p] : a_[p];
    out.append(",\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[");
    out.append(coordinate(east, false));
    out.push_back(',');
    out.append(coordinate(north, true));
    out.append("]},\"properties\":{");
    SplitFields(content, delimiter, &field_begin_, &field_end_);
    bool comma = false;
    for (std::size_t f = 0; f < field_begin_.size(); ++f) {
      if (f == layout.field_a || f == layout.field_b) continue;
      if (comma) out.push_back(',');
      comma = true;
      if (f < layout.names.size() && !layout.names[f].empty()) {
        AppendJsonString(layout.names[f], &out);
      } else {
        AppendJsonString("field" + std::to_string(f + 1), &out);
      }
      out.push_back(':');
      const std::string_view raw = content.substr(field_begin_[f], field_end_[f] - field_begin_[f]);
      const bool was_quoted = !raw.empty() && raw.front() == '"';
      const std::string_view value = FieldValue(raw, &unquoted_);
      if (!was_quoted && IsJsonNumber(value)) {
        out.append(value);
      } else {
        AppendJsonString(value, &out);
      }
    }
    if (layout.factors) {
      const char* names[] = {"convergence", "scale_factor", "elevation_factor", "combined_factor"};
      const double values[] = {convergence_[p], scale_[p], elevation_[p], combined_[p]};
      const int decimals[] = {8, 10, 10, 10};
      for (int k = 0; k < (layout.elevation_factors ? 4 : 2); ++k) {
        if (comma) out.push_back(',');
        comma = true;
        out.push_back('"');
        out.append(names[k]);
        out.append("\":");
        if (std::isfinite(values[k])) {
          const char* end = FormatFixed(number_text, values[k], decimals[k], layout.decimal_comma);
          out.append(number_text, static_cast<std::size_t>(end - number_text));
        } else {
          out.append("null");
        }
      }
    }
    out.append("}}");
    ++result->features;
  }
}

}  // namespace zonvert_cli

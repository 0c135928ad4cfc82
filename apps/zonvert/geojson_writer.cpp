// The GeoJSON output: a FeatureCollection of the converted points, one
// Feature a line, the line's other fields as its properties (named by the
// header, else field1, field2, ...), and the factors.  Each property column
// has one JSON type over the whole output: numbers where every value of
// the column is a number (empty values null), else strings; the features
// are held until every input is read (DeferredOutput).
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "text.h"
#include "writer.h"

namespace zonvert_cli {
namespace {

// Writes each converted point of a chunk as one GeoJSON Feature line. Bad lines are reported
// instead of written. A property value that is a number, or is empty, cannot be typed yet: it goes
// out behind a marker, and DeferredOutput::Replay settles it once every chunk has recorded its
// columns' kinds.
class GeoJsonWriter : public RecordWriter {
 public:
  bool NamesCrs() const override { return true; }
  // The collection is closed by End's "\n]}\n" (the features' array, then the object). Every
  // feature opens with its own ",\n" separator.
  std::string Start(std::string_view crs) const override { return FeatureCollectionStart(crs); }
  std::string End() const override { return "\n]}\n"; }
  void Write(const RecordChunk& chunk, BlockResult* result) override;

 private:
  // Field bounds of the current line, filled by SplitFields. The scratch for FieldValue's unquoted
  // text. All are kept as members so their capacity carries over from line to line.
  std::vector<std::size_t> field_begin_, field_end_;
  std::string unquoted_;
};

// Lines are numbered from chunk.first_number. Pass and header lines take a number too, because
// number++ runs before they are skipped: with first_number 10, a header takes 10 and the first
// point 11.
void GeoJsonWriter::Write(const RecordChunk& chunk, BlockResult* result) {
  const Layout& layout = *chunk.layout;
  const std::string_view text = chunk.text;
  std::string& out = result->output;
  const char delimiter = layout.delimiter;
  // One buffer holds the widest fixed or DMS coordinate plus four bytes. It is reused for the
  // height and for the factors.
  char number_text[kMaxFixedWidth + kMaxDmsWidth + 4];
  const auto coordinate = [&](double value, bool north) {
    const char* end = WriteCoordinate(layout, number_text, value, north, true);
    return std::string_view(number_text, static_cast<std::size_t>(end - number_text));
  };
  long number = chunk.first_number;
  for (const RecordLine& line : *chunk.lines) {
    const long this_number = number++;
    if (line.kind == RecordLine::kPass || line.kind == RecordLine::kHeader) continue;
    const std::string_view content = text.substr(line.begin, line.content_end - line.begin);
    // Only a point line whose conversion status is 0 becomes a Feature. Every other line kind, and
    // any point whose status is not 0, goes to ReportBadLine and counts as not converted.
    const bool ok = line.kind == RecordLine::kPoint && chunk.status[line.point] == 0;
    if (!ok) {
      ReportBadLine(chunk, line, this_number, result);
      continue;
    }
    // A point outside the area of use is still written; it is only noted.
    if (chunk.outside[line.point] != 0) NoteOutside(this_number, result);
    ++result->converted;
    const std::size_t p = line.point;
    // GeoJSON positions put the east value (longitude) first. A geographic output holds latitude
    // in a and longitude in b, while a grid output holds easting in a and northing in b, so the
    // pair is picked by the output's kind.
    const double north = layout.out.geographic ? chunk.a[p] : chunk.b[p];
    const double east = layout.out.geographic ? chunk.b[p] : chunk.a[p];
    out.append(",\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[");
    out.append(coordinate(east, false));
    out.push_back(',');
    out.append(coordinate(north, true));
    // A converted height is the position's third member, and the column
    // no property (an empty one gives a position of two).
    const bool height_column = layout.heights && layout.elevation_field >= 0;
    const bool height = height_column && line.e_begin != kMissingField;
    if (height) {
      out.push_back(',');
      const char* end = FormatFixed(number_text, chunk.height[p], layout.height_decimals, false);
      out.append(number_text, static_cast<std::size_t>(end - number_text));
    }
    out.append("]},\"properties\":{");
    SplitFields(content, delimiter, &field_begin_, &field_end_);
    bool comma = false;
    for (std::size_t f = 0; f < field_begin_.size(); ++f) {
      // The two coordinate fields, and a converted elevation field, are already in the geometry,
      // so they are left out of the properties.
      if (f == layout.field_a || f == layout.field_b) continue;
      if (height_column && static_cast<long>(f) == layout.elevation_field) continue;
      if (comma) out.push_back(',');
      comma = true;
      // A header name is used where there is one. An unnamed field is numbered from 1, so the
      // third field becomes "field3".
      if (f < layout.names.size() && !layout.names[f].empty()) {
        AppendJsonString(layout.names[f], &out);
      } else {
        AppendJsonString("field" + std::to_string(f + 1), &out);
      }
      out.push_back(':');
      const std::string_view raw = content.substr(field_begin_[f], field_end_[f] - field_begin_[f]);
      // A quoted value stays a string even if it reads as a number, so "\"12\"" is written as "12"
      // with its quotes.
      const bool was_quoted = !raw.empty() && raw.front() == '"';
      const std::string_view value = FieldValue(raw, &unquoted_);
      // A number, or an empty value, waits for its column's type; text is
      // text whatever the column holds.
      const bool number = !was_quoted && IsJsonNumber(value);
      // Empty values add no kind, so a column that is only ever empty keeps kind 0. Kinds are
      // or'ed over all lines: Replay treats a column as numeric only while its kind is exactly
      // kColumnNumber.
      if (!value.empty()) {
        if (result->column_kinds.size() <= f) result->column_kinds.resize(f + 1, 0);
        result->column_kinds[f] |= number ? kColumnNumber : kColumnText;
      }
      if (value.empty() || number) {
        // The deferred form is the mark, the field index in decimal, the end byte, then the raw
        // value. The value holds only number bytes, so the first other byte (',' or '}') ends it;
        // an empty value leaves nothing between the end byte and that delimiter.
        out.push_back(kDeferredMark);
        out.append(std::to_string(f));
        out.push_back(kDeferredEnd);
        out.append(value);
      } else {
        AppendJsonString(value, &out);
      }
    }
    // The factors follow the fields. Convergence gets 8 decimals and the factors 10. The elevation
    // and combined factors appear only with layout.elevation_factors, and a non-finite factor is
    // written as null.
    if (layout.factors) {
      const char* names[] = {"convergence", "scale_factor", "elevation_factor", "combined_factor"};
      const double values[] = {chunk.convergence[p], chunk.scale[p], chunk.elevation_factor[p],
                               chunk.combined_factor[p]};
      const int decimals[] = {8, 10, 10, 10};
      for (int k = 0; k < (layout.elevation_factors ? 4 : 2); ++k) {
        if (comma) out.push_back(',');
        comma = true;
        out.push_back('"');
        out.append(names[k]);
        out.append("\":");
        if (std::isfinite(values[k])) {
          const char* end = FormatFixed(number_text, values[k], decimals[k], false);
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

// Significant digits a double holds and gives back as written.
constexpr std::size_t kJsonNumberDigits = 15;

// These are the bytes a number accepted by IsJsonNumber can contain. Replay reads a deferred value
// until the first byte outside this set.
bool IsNumberByte(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

}  // namespace

// Follows the JSON number grammar: an optional '-', an integer with no leading zero unless it is
// "0", a fraction of at least one digit, and an exponent of at most three digits. It also rejects
// more than 15 significant digits, so a value that would not read back as written stays text.
// Examples: "-0012" is rejected; "0.000123" gives the digits "0000123", which count 3; "1e400"
// passes the grammar but fails from_chars.
bool IsJsonNumber(std::string_view text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t integer = i;
  while (i < text.size() && digit(text[i])) ++i;
  if (i == integer || (text[integer] == '0' && i - integer > 1)) return false;
  std::string digits(text.substr(integer, i - integer));
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && digit(text[i])) ++i;
    if (i == fraction) return false;
    std::string_view fraction_digits = text.substr(fraction, i - fraction);
    while (fraction_digits.back() == '0') fraction_digits.remove_suffix(1);
    digits.append(fraction_digits);
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent = i;
    while (i < text.size() && digit(text[i])) ++i;
    if (i == exponent || i - exponent > 3) return false;
  }
  if (i != text.size()) return false;
  // Significant digits: from the first one other than 0, the fraction's
  // trailing zeros left out (the integer part's count).
  const std::size_t first = digits.find_first_not_of('0');
  // The digits start at the first non-zero one, so zeros leading the integer or a fraction like
  // 0.000123 are not counted.
  if (first != std::string::npos && digits.size() - first > kJsonNumberDigits) return false;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

DeferredOutput::~DeferredOutput() {
  if (file_ != nullptr) std::fclose(file_);
}

// Keeps output in memory until the next append would pass memory_bytes_, then moves everything to
// a temporary file and frees the memory. If no file can be made, memory keeps growing, and each
// later append that passes the limit tries again. The first write error is kept in error_, and
// later writes are skipped.
void DeferredOutput::Append(std::string_view text) {
  if (file_ == nullptr && memory_.size() + text.size() > memory_bytes_) {
    // Too much for memory: the rest goes to a temporary file (removed when
    // closed); where none can be made, memory holds it all.
    file_ = std::tmpfile();
    if (file_ != nullptr && !memory_.empty() &&
        std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size()) {
      // fwrite need not set errno, so EIO stands in when errno is 0.
      error_ = errno != 0 ? errno : EIO;
    }
    if (file_ != nullptr) std::string().swap(memory_);
  }
  if (file_ == nullptr) {
    memory_.append(text);
  } else if (error_ == 0 && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    error_ = errno != 0 ? errno : EIO;
  }
}

// Copies the held output through write, replacing each deferred value once its column's kind is
// known. Pieces are fed one at a time and each one's result is written before the next; a false
// from write stops the replay.
bool DeferredOutput::Replay(const std::vector<unsigned char>& kinds,
                            const std::function<bool(std::string_view)>& write,
                            std::string* error) {
  const auto numbers = [&](std::size_t f) { return f < kinds.size() && kinds[f] == kColumnNumber; };
  // A deferred value may span two pieces of a file: its field number and
  // text are gathered across them.
  enum { kCopy, kField, kValue } state = kCopy;
  std::size_t field = 0;
  std::string value, out;
  // A value in a numeric column is written bare, or as null when empty. Otherwise it is quoted
  // without escaping, which is enough because it holds only number bytes. Example: "12.5" becomes
  // 12.5 in a numeric column, or "12.5" in a mixed one.
  const auto resolve = [&] {
    if (numbers(field)) {
      out.append(value.empty() ? std::string_view("null") : std::string_view(value));
    } else {
      out.push_back('"');
      out.append(value);
      out.push_back('"');
    }
    value.clear();
  };
  const auto feed = [&](std::string_view piece) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const char c = piece[i];
      if (state == kField) {
        if (c == kDeferredEnd) {
          state = kValue;
        } else {
          // The field index is built one digit at a time, so it survives being split between two
          // pieces.
          field = field * 10 + static_cast<std::size_t>(c - '0');
        }
        continue;
      }
      if (state == kValue) {
        if (IsNumberByte(c)) {
          value.push_back(c);
          continue;
        }
        resolve();
        state = kCopy;
      }
      if (c == kDeferredMark) {
        state = kField;
        field = 0;
        continue;
      }
      // Plain bytes up to the next mark at once.
      const std::size_t mark = piece.find(kDeferredMark, i);
      const std::size_t end = mark == std::string_view::npos ? piece.size() : mark;
      out.append(piece.substr(i, end - i));
      // This is end - 1 because the loop's ++i then lands on the mark, or ends the piece.
      i = end - 1;
    }
    // The final empty piece settles a value that runs to the very end of the data, where no
    // following byte would end it.
    if (state == kValue && piece.empty()) resolve();
    const bool ok = write(out);
    out.clear();
    return ok;
  };
  if (file_ == nullptr) {
    const bool ok = feed(memory_) && feed({});
    std::string().swap(memory_);
    return ok;
  }
  std::vector<char> buffer(piece_bytes_);
  // The file is flushed and rewound before it is read. An earlier write error skips the reading
  // and is reported below.
  if (error_ == 0 && (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)) {
    error_ = errno != 0 ? errno : EIO;
  }
  while (error_ == 0) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file_);
    if (n == 0) {
      if (std::ferror(file_)) error_ = errno != 0 ? errno : EIO;
      break;
    }
    if (!feed(std::string_view(buffer.data(), n))) return false;
  }
  if (error_ != 0) {
    *error = std::string("the temporary file of the GeoJSON features: ") + std::strerror(error_);
    return false;
  }
  // The empty piece settles a value still open after the last byte read.
  return feed({});
}

// The caller owns the new writer.
std::unique_ptr<RecordWriter> MakeGeoJsonWriter() { return std::make_unique<GeoJsonWriter>(); }

}  // namespace zonvert_cli

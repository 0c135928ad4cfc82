// What the output formats share (see writer.h).
#include "writer.h"

#include <algorithm>
#include <cstring>

#include "text.h"

namespace zonvert_cli {

// Names must match exactly, case included; *format is left untouched on false.
bool ParseOutputFormat(std::string_view name, OutputFormat* format) {
  if (name == "text") {
    *format = OutputFormat::kText;
  } else if (name == "geojson") {
    *format = OutputFormat::kGeoJson;
  } else {
    return false;
  }
  return true;
}

// kText, and any value outside the enumeration, reaches the text writer.
std::unique_ptr<RecordWriter> MakeRecordWriter(OutputFormat format) {
  switch (format) {
    case OutputFormat::kGeoJson:
      return MakeGeoJsonWriter();
    case OutputFormat::kText:
      break;
  }
  return MakeTextWriter();
}

// By default a document has no start, no end and no reserved room.
std::string RecordWriter::Start(std::string_view) const { return {}; }
std::string RecordWriter::End() const { return {}; }
void RecordWriter::Reserve(std::size_t, std::string*) const {}

void NoteOutside(long number, BlockResult* result) {
  // Every outside point is counted, but the old count is compared, so only the first
  // kOutsideLinesKept line numbers are kept.
  if (result->outside++ < kOutsideLinesKept) result->outside_lines.push_back(number);
}

void ReportBadLine(const RecordChunk& chunk, const RecordLine& line, long number,
                   BlockResult* result) {
  ++result->bad;
  result->errors.append(chunk.layout->source);
  result->errors.push_back(':');
  // Where the line number's digits start in errors, kept for each reported line.
  result->number_at.push_back(result->errors.size());
  result->errors.append(std::to_string(number));
  result->errors.append(": ");
  // Lines that are no point take their reason from reasons by line.point; a failed point takes the
  // converter's text for its status.
  if (line.kind == RecordLine::kBad) {
    result->errors.append((*chunk.reasons)[line.point]);
  } else {
    result->errors.append(chunk.converter->StatusText(chunk.status[line.point]));
  }
  result->errors.push_back('\n');
}

char* WriteCoordinate(const Layout& layout, char* out, double value, bool north, bool json) {
  // JSON numbers have a decimal point whatever the text output uses.
  const bool dc = layout.decimal_comma && !json;
  if (!layout.out.geographic) return FormatFixed(out, value, layout.decimals, dc);
  // Seconds scale degrees by 3600: 1.5° is written as 5400 with the layout's decimals.
  if (layout.out.angles == AngleStyle::kSeconds) {
    return FormatFixed(out, value * 3600.0, layout.decimals, dc);
  }
  // GeoJSON never gets DMS; it falls through to decimal degrees below.
  if (layout.out.angles == AngleStyle::kDms && !json) {
    const bool quote_dms = layout.delimiter != ' ';
    char* p = out;
    if (quote_dms) *p++ = '"';
    char* start = p;
    p = FormatDms(p, value, north ? Axis::kLatitude : Axis::kLongitude, layout.decimals);
    if (quote_dms) {
      // The seconds mark doubled inside the quotes.
      char* mark = std::find(start, p, '"');
      if (mark != p) {
        // The bytes from the seconds mark on move up one, so the mark appears twice: 34°03'13.30"N
        // becomes "34°03'13.30""N".
        std::memmove(mark + 1, mark, static_cast<std::size_t>(p - mark));
        ++p;
      }
      *p++ = '"';
    }
    return p;
  }
  return FormatFixed(out, value, layout.decimals, dc);
}

std::string FeatureCollectionStart(std::string_view crs) {
  std::string start = "{\"type\":\"FeatureCollection\",";
  if (!crs.empty()) {
    start += "\"crs\":{\"type\":\"name\",\"properties\":{\"name\":";
    AppendJsonString(crs, &start);
    start += "}},";
  }
  start += "\"features\":[";
  return start;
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
      // Quote gives back a valid sequence unchanged between its two quotes, length + 2 bytes; a
      // sequence cut short by the end of text is also refused.
      if (sequence.size() == length && quoted.size() == length + 2) {
        out->append(sequence);
        i += length;
      } else {
        // U+FFFD, advancing one byte, so each bad byte becomes one replacement.
        out->append("\xEF\xBF\xBD");
        ++i;
      }
    }
  }
  out->push_back('"');
}

}  // namespace zonvert_cli

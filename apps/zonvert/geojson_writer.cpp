// The GeoJSON output: a FeatureCollection of the converted points, one
// Feature a line, the line's other fields as its properties (named by the
// header, else field1, field2, ...), and the factors.
#include <cmath>
#include <memory>
#include <string>

#include "text.h"
#include "writer.h"

namespace zonvert_cli {
namespace {

class GeoJsonWriter : public RecordWriter {
 public:
  bool NamesCrs() const override { return true; }
  std::string Start(std::string_view crs) const override { return FeatureCollectionStart(crs); }
  std::string End() const override { return "\n]}\n"; }
  void Write(const RecordChunk& chunk, BlockResult* result) override;

 private:
  std::vector<std::size_t> field_begin_, field_end_;
  std::string unquoted_;
};

void GeoJsonWriter::Write(const RecordChunk& chunk, BlockResult* result) {
  const Layout& layout = *chunk.layout;
  const std::string_view text = chunk.text;
  std::string& out = result->output;
  const char delimiter = layout.delimiter;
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
    const bool ok = line.kind == RecordLine::kPoint && chunk.status[line.point] == 0;
    if (!ok) {
      ReportBadLine(chunk, line, this_number, result);
      continue;
    }
    if (chunk.outside[line.point] != 0) NoteOutside(this_number, result);
    ++result->converted;
    const std::size_t p = line.point;
    const double north = layout.out.geographic ? chunk.a[p] : chunk.b[p];
    const double east = layout.out.geographic ? chunk.b[p] : chunk.a[p];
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
      if (!was_quoted && IsNumberAsWritten(value)) {
        out.append(value);
      } else {
        AppendJsonString(value, &out);
      }
    }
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

}  // namespace

std::unique_ptr<RecordWriter> MakeGeoJsonWriter() { return std::make_unique<GeoJsonWriter>(); }

}  // namespace zonvert_cli

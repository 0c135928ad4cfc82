// The text output: every line of the input in its place, the two
// coordinate fields (and a converted elevation) replaced and everything
// else as read.
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "text.h"
#include "writer.h"

namespace zonvert_cli {
namespace {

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

class TextWriter : public RecordWriter {
 public:
  void Reserve(std::size_t block_bytes, std::string* output) const override {
    output->reserve(output->size() + block_bytes + block_bytes / 2 + 256);
  }
  void Write(const RecordChunk& chunk, BlockResult* result) override;

 private:
  // The output of a chunk, written in place before it goes to the result:
  // no bounds check or fill per byte.
  std::unique_ptr<char[]> staging_;
  std::size_t staging_size_ = 0;
};

void TextWriter::Write(const RecordChunk& chunk, BlockResult* result) {
  const Layout& layout = *chunk.layout;
  const std::string_view text = chunk.text;
  const long first_number = chunk.first_number;
  // Text: every line in its place, the two fields replaced and everything
  // else as read.  Written here, then added to the output at once.
  const char delimiter = layout.delimiter;
  const bool dc = layout.decimal_comma;
  const int factor_columns = !layout.factors ? 0 : layout.elevation_factors ? 4 : 2;
  // Whether the lines' elevations are replaced by the converted heights.
  const bool heights = layout.heights && layout.elevation_field >= 0;
  // Room a line needs beyond its own bytes: two coordinates and a height,
  // two marks of missing fields, the factors, the header, and what
  // CopyPiece writes past the end of a piece.
  const std::size_t extra = 3 * (kMaxFixedWidth + kMaxDmsWidth + 4) + 4 +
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
  for (const RecordLine& line : *chunk.lines) {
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
    if (line.kind == RecordLine::kPass) {
      w = CopyPiece(w, begin, line.end - line.begin, text_end);
      continue;
    }
    if (line.kind == RecordLine::kHeader) {
      std::memcpy(w, layout.header_out.data(), layout.header_out.size());
      w += layout.header_out.size();
      w = CopyPiece(w, data + line.content_end, line.end - line.content_end, text_end);
      continue;
    }
    const bool ok = line.kind == RecordLine::kPoint && chunk.status[line.point] == 0;
    if (!ok) ReportBadLine(chunk, line, this_number, result);
    if (ok && chunk.outside[line.point] != 0) NoteOutside(this_number, result);
    if (ok) ++result->converted;
    const std::size_t p = line.point;
    double north = 0.0, east = 0.0;
    if (ok) {
      north = layout.out.geographic ? chunk.a[p] : chunk.b[p];
      east = layout.out.geographic ? chunk.b[p] : chunk.a[p];
    }
    // The fields replaced, in the order of the line: the two coordinates
    // (k 0, 1) and the elevation (k 2, where heights are converted and
    // the line has one; a line without one is not given one).
    struct Spot {
      std::size_t begin, end;
      int k;
    } spots[3] = {{line.a_begin, line.a_end, 0}, {line.b_begin, line.b_end, 1},
                  {heights ? line.e_begin : kMissingField, heights ? line.e_end : 0, 2}};
    const int spot_count = heights && line.e_begin != kMissingField ? 3 : 2;
    // In the line's order (a missing field, kMissingField, last).
    if (spots[1].begin < spots[0].begin) std::swap(spots[0], spots[1]);
    if (spot_count == 3) {
      if (spots[2].begin < spots[1].begin) std::swap(spots[1], spots[2]);
      if (spots[1].begin < spots[0].begin) std::swap(spots[0], spots[1]);
    }
    std::size_t cursor = 0;
    int missing = 0;
    for (int s = 0; s < spot_count; ++s) {
      const Spot& spot = spots[s];
      if (spot.begin == kMissingField) {
        ++missing;
        continue;
      }
      w = CopyPiece(w, begin + cursor, spot.begin - cursor, text_end);
      if (!ok || (spot.k == 2 && !std::isfinite(chunk.height[p]))) {
        *w++ = '*';
      } else if (spot.k == 2) {
        w = FormatFixed(w, chunk.height[p], layout.height_decimals, dc);
      } else {
        const bool north_here = (spot.k == 0) == layout.north_first_out;
        w = WriteCoordinate(layout, w, north_here ? north : east, north_here, false);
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
      const double values[] = {ok ? chunk.convergence[p] : NAN, ok ? chunk.scale[p] : NAN,
                               ok ? chunk.elevation_factor[p] : NAN,
                               ok ? chunk.combined_factor[p] : NAN};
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

}  // namespace

std::unique_ptr<RecordWriter> MakeTextWriter() { return std::make_unique<TextWriter>(); }

}  // namespace zonvert_cli

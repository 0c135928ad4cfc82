// The tool's line reader with arbitrary input text and arbitrary options:
// delimiter detection, quoting, header detection, columns, numbers, DMS,
// decimal commas, every output style.  Checks: in text output every input
// line gives exactly one output line with its own line end; the block cut
// anywhere between lines gives the same output and reports as one block;
// GeoJSON writes one feature per converted point; read through the block
// reader in small reads with a small bound on a line, the blocks give the
// same output and reports as the whole text with its long lines marked.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "pipeline.h"
#include "records.h"
#include "text.h"

namespace {

using namespace zonvert_cli;

// Keeps every point; points far out fail, so both kinds of lines occur.
class Identity : public Converter {
 public:
  void Convert(Batch* batch) const override {
    for (std::size_t i = 0; i < batch->n; ++i) {
      if (batch->a[i] > 1e7 || batch->b[i] > 1e7) {
        batch->status[i] = 2;
        continue;
      }
      if (batch->convergence != nullptr) {
        batch->convergence[i] = batch->a[i];
        batch->scale[i] = 1.0;
        batch->elevation_factor[i] = batch->height[i];
        batch->combined_factor[i] = batch->b[i];
      }
    }
  }
  std::string StatusText(int) const override { return "far out"; }
};

const char* const kColumns[] = {"", "1", "2", "3", "5", "north", "E", "lat", "Lon", "x"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  LayoutRequest request;
  const char delimiters[] = {0, ',', '\t', ';', ' '};
  request.delimiter = delimiters[in.ConsumeIntegralInRange<int>(0, 4)];
  request.header = in.ConsumeIntegralInRange<int>(-1, 1);
  request.order = static_cast<Order>(in.ConsumeIntegralInRange<int>(0, 6));
  request.decimal_comma = in.ConsumeBool();
  if (in.ConsumeBool()) {
    request.columns[0] = kColumns[in.ConsumeIntegralInRange<int>(0, 9)];
    request.columns[1] = kColumns[in.ConsumeIntegralInRange<int>(0, 9)];
    if (request.columns[0].empty() != request.columns[1].empty()) request.columns[1] = "2";
  }
  if (in.ConsumeBool()) request.elevation_column = kColumns[in.ConsumeIntegralInRange<int>(1, 9)];
  Layout layout;
  layout.in.geographic = in.ConsumeBool();
  layout.out.geographic = in.ConsumeBool();
  layout.in.angles = layout.out.angles = static_cast<AngleStyle>(in.ConsumeIntegralInRange<int>(0, 2));
  layout.decimals = in.ConsumeIntegralInRange<int>(0, kMaxDecimals);
  layout.factors = in.ConsumeBool();
  if (layout.factors && in.ConsumeBool()) {
    layout.height = 10.0;
    layout.elevation_factors = true;
  }
  const bool json = in.ConsumeBool();
  layout.format = json ? OutputFormat::kGeoJson : OutputFormat::kText;
  if (json) layout.out.angles = AngleStyle::kDegrees;
  const std::size_t cut_at = in.ConsumeIntegral<uint16_t>();
  layout.source = "fuzz";
  std::string text = in.ConsumeRemainingBytesAsString();
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

  std::string error;
  if (!DetectLayout(request, text, &layout, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const Identity identity;
  BlockConverter converter;
  BlockResult whole;
  converter.Run(layout, identity, text, 1, &whole);

  const std::size_t lines = CountLines(text);
  if (!json) {
    if (CountLines(whole.output) != lines) std::abort();
    // Line ends as read, in the same order.
    std::size_t a = 0, b = 0, ea = 0, eb = 0;
    while (a < text.size()) {
      const std::size_t na = NextLine(text, a, &ea);
      const std::size_t nb = NextLine(whole.output, b, &eb);
      if (text.compare(ea, na - ea, whole.output, eb, nb - eb) != 0) std::abort();
      a = na;
      b = nb;
    }
  } else if (whole.features + whole.bad > lines) {
    std::abort();
  }
  if (static_cast<std::size_t>(std::count(whole.errors.begin(), whole.errors.end(), '\n')) !=
      whole.bad) {
    std::abort();
  }

  // Two blocks, cut after a whole line, give the same as one.
  std::string_view head = std::string_view(text).substr(0, std::min(cut_at, text.size()));
  head.remove_suffix(UnfinishedTail(head));
  const std::string_view tail = std::string_view(text).substr(head.size());
  BlockResult first, second;
  converter.Run(layout, identity, head, 1, &first);
  converter.Run(layout, identity, tail, 1 + static_cast<long>(CountLines(head)), &second);
  if (first.output + second.output != whole.output || first.errors + second.errors != whole.errors ||
      first.bad + second.bad != whole.bad) {
    std::abort();
  }

  // Through the block reader, in small reads, with a small bound on a line:
  // the same as the whole text with its long lines marked (a long last
  // line without a line end gets one).
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) return 0;  // the reader drops a mark
  const std::size_t read_bytes = 1 + cut_at % 13;
  const std::size_t max_line = 1 + (cut_at / 13) % 40;
  std::string bounded = text;
  std::vector<std::size_t> long_at;
  for (std::size_t pos = 0, content_end = 0; pos < text.size();) {
    const std::size_t end = std::min(NextLine(text, pos, &content_end), text.size());
    if (content_end - pos > max_line) {
      long_at.push_back(pos);
      if (end == text.size() && content_end == end) bounded.push_back('\n');
    }
    pos = end;
  }
  LongLines marked;
  marked.at = long_at.data();
  marked.count = long_at.size();
  marked.limit = max_line;
  BlockResult expected;
  converter.Run(layout, identity, bounded, 1, &expected, marked);
  Source source{std::string(text)};
  BlockReader reader(&source, max_line, 16, read_bytes);
  Block block;
  std::string output, errors;
  long line = 1;
  while (reader.Next(&block)) {
    BlockResult part;
    LongLines in_block;
    in_block.at = block.long_lines.data();
    in_block.count = block.long_lines.size();
    in_block.limit = max_line;
    converter.Run(layout, identity, block.text.view(), line, &part, in_block);
    output += part.output;
    errors += part.errors;
    line += static_cast<long>(part.lines);
    if (reader.done()) break;
  }
  if (!reader.done() || output != expected.output || errors != expected.errors) std::abort();
  return 0;
}

// The tool's stages, each alone, on lines like those of a file of random
// latitudes and longitudes with eight decimals:
//   - the line reader over 100,000 short lines with each kind of line end
//     (LF, CR LF and CR read at the same speed) and over one long line;
//   - reading a plain decimal number, and writing one with the fixed
//     decimals of grid coordinates (3) and of degrees (9);
//   - a block converted with a converter that does next to nothing: the
//     splitting, reading, layout and writing of its lines, per line;
//   - the whole pipeline (reader, workers, writer) on the same converter,
//     writing to /dev/null: the thread hand-off and the writes on top.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pipeline.h"
#include "records.h"
#include "text.h"

namespace {

using zonvert_cli::Block;
using zonvert_cli::BlockReader;
using zonvert_cli::kMaxLineBytes;
using zonvert_cli::Source;

constexpr int kLines = 100000;

std::string Lines(const char* line_end) {
  std::string text;
  for (int i = 0; i < kLines; ++i) {
    text += std::to_string(40 + (i % 997) / 100.0) + " " + std::to_string(12 + (i % 601) / 100.0);
    text += line_end;
  }
  return text;
}

// Lines as scripts/bench-tool.sh writes them: "%.8f %.8f", latitudes 40 to
// 50 and longitudes 12 to 18.
std::string PointLines(int n) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::string text;
  char line[64];
  for (int i = 0; i < n; ++i) {
    const int length = std::snprintf(line, sizeof line, "%.8f %.8f\n", 40 + 10 * unit(random),
                                     12 + 6 * unit(random));
    text.append(line, static_cast<std::size_t>(length));
  }
  return text;
}

// Reads `text` through a BlockReader to its end.
void ReadAll(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    Source source(text);
    BlockReader reader(&source, kMaxLineBytes);
    Block block;
    std::size_t bytes = 0;
    while (reader.Next(&block) && !(block.text.size() == 0 && reader.done())) {
      bytes += block.text.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}

void BM_ReadLf(benchmark::State& state) { ReadAll(state, Lines("\n")); }
void BM_ReadCrLf(benchmark::State& state) { ReadAll(state, Lines("\r\n")); }
void BM_ReadCr(benchmark::State& state) { ReadAll(state, Lines("\r")); }
// One line of 50 MB, then a short one: the long line is cut and skipped.
void BM_ReadLongLine(benchmark::State& state) {
  ReadAll(state, std::string(50000000, '7') + "\n45 15\n");
}

BENCHMARK(BM_ReadLf);
BENCHMARK(BM_ReadCrLf);
BENCHMARK(BM_ReadCr);
BENCHMARK(BM_ReadLongLine)->Unit(benchmark::kMillisecond);

// One number read, per iteration: the fields of the point lines in turn.
void BM_ParseNumber(benchmark::State& state) {
  const std::string text = PointLines(4096);
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find_first_of(" \n", at);
    fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::size_t k = 0;
  for (auto _ : state) {
    double value = 0.0;
    benchmark::DoNotOptimize(zonvert_cli::ParseNumber(fields[k], false, &value));
    benchmark::DoNotOptimize(value);
    if (++k == fields.size()) k = 0;
  }
}
BENCHMARK(BM_ParseNumber);

// One number written with state.range(0) decimals: UTM eastings and
// northings for 3, degrees for 9.
void BM_FormatFixed(benchmark::State& state) {
  const int decimals = static_cast<int>(state.range(0));
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> grid(160000.0, 5600000.0), degrees(-180.0, 180.0);
  std::vector<double> values(4096);
  for (double& v : values) v = decimals <= 3 ? grid(random) : degrees(random);
  char out[zonvert_cli::kMaxFixedWidth];
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zonvert_cli::FormatFixed(out, values[k], decimals));
    benchmark::ClobberMemory();
    k = (k + 1) & (values.size() - 1);  // a power of two
  }
}
BENCHMARK(BM_FormatFixed)->Arg(3)->Arg(9);

// Turns degrees into numbers of the size of UTM coordinates, with almost
// no work: what is measured is everything around the conversion.
class ScaleConverter : public zonvert_cli::Converter {
 public:
  void Convert(zonvert_cli::Batch* batch) const override {
    for (std::size_t i = 0; i < batch->n; ++i) {
      const double lat = batch->a[i], lon = batch->b[i];
      batch->a[i] = 500000.0 + (lon - 15.0) * 78000.0;
      batch->b[i] = lat * 111000.0;
    }
  }
  std::string StatusText(int) const override { return "failed"; }
};

zonvert_cli::Layout PointLayout() {
  zonvert_cli::Layout layout;
  layout.in.geographic = true;
  layout.north_first_in = true;
  layout.decimals = 3;
  layout.source = "points.txt";
  return layout;
}

// A block of 1 MB converted, per line.
void BM_ConvertBlock(benchmark::State& state) {
  const std::string text = PointLines(43000);
  const zonvert_cli::Layout layout = PointLayout();
  const ScaleConverter converter;
  zonvert_cli::BlockConverter block_converter;
  zonvert_cli::BlockResult result;
  for (auto _ : state) {
    result.output.clear();
    result.lines = 0;
    block_converter.Run(layout, converter, text, 1, &result);
    benchmark::DoNotOptimize(result.output.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 43000);
}
BENCHMARK(BM_ConvertBlock)->Unit(benchmark::kMillisecond);

// 1,000,000 lines through RunInput with state.range(0) workers, written to
// /dev/null, per line.
void BM_Pipeline(benchmark::State& state) {
  const std::string text = PointLines(1000000);
  const ScaleConverter converter;
  const int null_fd = ::open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    Source source(text);
    zonvert_cli::Sink out(null_fd), err(2);
    zonvert_cli::RunTotals totals;
    zonvert_cli::LayoutRequest request;
    request.delimiter = ' ';
    request.header = 0;
    zonvert_cli::RunInput(&source, request, PointLayout(), converter,
                          static_cast<unsigned>(state.range(0)), kMaxLineBytes, &out, &err,
                          &totals);
  }
  ::close(null_fd);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
}
BENCHMARK(BM_Pipeline)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

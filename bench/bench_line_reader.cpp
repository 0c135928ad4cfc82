// The tool's line reader over one input of 100,000 short lines with each
// kind of line end: LF, CR LF and CR read at the same speed (each byte is
// looked at once), and a long line costs its length once.
#include <benchmark/benchmark.h>

#include <string>

#include "pipeline.h"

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

}  // namespace

BENCHMARK_MAIN();

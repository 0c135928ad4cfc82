// One input through the tool: read in blocks of whole lines, converted by
// worker threads, written in input order.  At most a fixed number of
// blocks is in flight, so memory does not grow with the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "records.h"

namespace zonvert_cli {

// Where bytes come from: a file descriptor, or text held in memory (the
// points given on the command line).
class Source {
 public:
  explicit Source(int fd) : fd_(fd) {}
  explicit Source(std::string text) : fd_(-1), text_(std::move(text)) {}
  // Bytes read (0 at the end), or -1 on a read error.  Returns what is
  // there now: a terminal or a pipe gives what has been typed or written.
  long Read(char* buffer, std::size_t size);

 private:
  int fd_;
  std::string text_;
  std::size_t offset_ = 0;
};

// Writes to a file descriptor; remembers a failure.
class Sink {
 public:
  explicit Sink(int fd) : fd_(fd) {}
  bool Write(std::string_view data);
  bool failed() const { return failed_; }

 private:
  int fd_;
  bool failed_ = false;
};

struct RunTotals {
  std::size_t bad = 0;        // lines not converted
  std::size_t features = 0;   // GeoJSON features written so far (over all inputs)
  bool read_failed = false;
  std::string error;          // a layout that cannot be met
  // Written to the output once, when the first input's layout is found
  // (the start of a GeoJSON collection): an input refused before it
  // leaves the output empty.
  std::string prologue;
};

// Bytes of a block of input (a longer line makes a longer block).
constexpr std::size_t kBlockBytes = 1 << 20;

// Converts one input.  `layout` holds the sides, decimals, factors, format
// and source name; the rest is found from the input's first block.  With
// `jobs` above 1 that many workers convert blocks while this thread reads
// and another writes.  False when the input could not be read or its
// layout not found (totals says which).
bool RunInput(Source* source, const LayoutRequest& request, Layout layout,
              const Converter& converter, unsigned jobs, Sink* out, Sink* err, RunTotals* totals);

}  // namespace zonvert_cli

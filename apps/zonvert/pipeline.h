// One input through the tool: read in blocks of whole lines, converted by
// worker threads, written in input order.  At most a fixed number of
// blocks is in flight and a line is bounded, so memory does not grow with
// the input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"
#include "writer.h"

namespace zonvert_cli {

// Where bytes come from: a file descriptor, or text held in memory (the
// points given on the command line).
class Source {
 public:
  explicit Source(int fd) : fd_(fd) {}
  explicit Source(std::string text) : fd_(-1), text_(std::move(text)) {}
  // Bytes read (0 at the end), or -1 on a read error (errno set).  Returns
  // what is there now: a terminal or a pipe gives what has been typed or
  // written.
  long Read(char* buffer, std::size_t size);

 private:
  int fd_;
  std::string text_;
  std::size_t offset_ = 0;
};

// Writes to a file descriptor; remembers a failure and its errno.
class Sink {
 public:
  explicit Sink(int fd) : fd_(fd) {}
  bool Write(std::string_view data);
  bool failed() const { return failed_; }
  int error() const { return error_; }
  // For a file that is flushed to its disk at the end (-o): the disk is
  // asked to start writing what has been written every kWritebackBytes,
  // while the rest is converted, so that the final flush has little left
  // to wait for.  Only a request (Linux); nothing where it is refused.
  void StartWritebackAsItGoes() { writeback_ = true; }

 private:
  int fd_;
  bool failed_ = false;
  int error_ = 0;
  bool writeback_ = false;
  std::size_t unflushed_ = 0;  // bytes written since writeback was last asked for
};

// Bytes written between two requests to start writing them to the disk.
constexpr std::size_t kWritebackBytes = std::size_t{16} << 20;

// Bytes: grows without filling what it adds, as read() fills it.
class Buffer {
 public:
  const char* data() const { return data_.get(); }
  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_.get(), size_}; }
  void clear() { size_ = 0; }
  // Room for `more` bytes after the end; returns where they go.
  char* Extend(std::size_t more) {
    if (capacity_ - size_ < more) {
      const std::size_t capacity = std::max(size_ + more, 2 * capacity_);
      std::unique_ptr<char[]> data(new char[capacity]);
      if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
      data_ = std::move(data);
      capacity_ = capacity;
    }
    return data_.get() + size_;
  }
  void Resize(std::size_t size) { size_ = size; }  // not beyond what Extend made room for
  void Append(std::string_view text) {
    if (!text.empty()) std::memcpy(Extend(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  void EraseFront(std::size_t n) { EraseRange(0, n); }
  void EraseRange(std::size_t at, std::size_t n) {
    std::memmove(data_.get() + at, data_.get() + at + n, size_ - at - n);
    size_ -= n;
  }
  void swap(Buffer& other) {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

// Bytes of a block of input: whole lines up to at least this many, unless
// the input pauses or ends.
constexpr std::size_t kBlockBytes = 1 << 20;
// Bytes asked of the input at a time.
constexpr std::size_t kReadBytes = 1 << 20;
// The default bound of a line (--max-line-length), its line end not counted.
constexpr std::size_t kMaxLineBytes = 1 << 20;
// A line cut at the bound is read on to its end, but no further than this:
// an input without a line end in so many bytes is not text and is not read on.
constexpr std::size_t kMaxSkipBytes = std::size_t{1} << 30;

// A block of whole lines and the lines in it that were too long (where
// they begin, in order; see LongLines).
struct Block {
  Buffer text;
  std::vector<std::size_t> long_lines;
};

// Reads an input in blocks of whole lines (LF, CR LF or CR), each byte
// looked at once.  A line longer than `max_line` bytes is noted in its
// block; one that reaches the bound before its line end is cut: the rest
// of it is read and dropped, and the block holds its first byte and its
// line end in its place (a long last line without one gets an LF).  A UTF-8 byte-order mark that starts the input is
// dropped.
class BlockReader {
 public:
  BlockReader(Source* source, std::size_t max_line, std::size_t block_bytes = kBlockBytes,
              std::size_t read_bytes = kReadBytes)
      : source_(source), max_line_(max_line), block_bytes_(block_bytes), read_bytes_(read_bytes) {}
  // The next block: whole lines, at least one unless the input has ended.
  // Less than the block size when the input has nothing more for now but a
  // whole line is there (interactive input is answered line by line).
  // False on a read error or an input that is not text (error() says).
  bool Next(Block* block);
  // The last block has been handed out.
  bool done() const { return eof_ && pending_.empty(); }
  const std::string& error() const { return error_; }

 private:
  // Reads once (or drops the next bytes of a line cut); *paused when the
  // input gave less than was asked.
  bool Fill(bool* paused);
  // Finds the line ends from scanned_ on: the last one within the bound
  // of a line at a time, the lines before it all shorter than the bound.
  void Scan();
  // Cuts the unfinished line when it has grown beyond the bound.
  void CutLongLine();

  Source* source_;
  std::size_t max_line_, block_bytes_, read_bytes_;
  Buffer pending_;              // read, not yet handed out
  std::size_t complete_ = 0;    // pending_[0, complete_) are whole lines
  std::size_t scanned_ = 0;     // pending_[complete_, scanned_) hold no line end
  std::vector<std::size_t> long_lines_;  // in pending_
  std::size_t skipped_ = 0;     // bytes of the cut line dropped
  bool skipping_ = false;       // dropping the rest of a cut line
  bool bom_checked_ = false;
  bool eof_ = false;
  std::string error_;
};

// The progress of a long run, on a terminal: once the run has taken
// kProgressDelay, the lines done and their rate on one line of standard
// error, rewritten in place at most every kProgressInterval; cleared before
// anything else is written there.  Updated by the thread that writes the
// output, the only one that writes to standard error during a run.
class Progress {
 public:
  explicit Progress(Sink* err);
  // `lines` read so far, over every input.
  void Update(std::size_t lines);
  // Erases the line, when one is shown.
  void Clear();

 private:
  Sink* err_;
  double start_;          // seconds, of a steady clock
  double next_ = 0.0;     // when the line may be written next
  std::size_t shown_ = 0; // bytes of the line shown, 0 when none
};

// Seconds of a run before its progress shows, and between two updates.
inline constexpr double kProgressDelay = 1.0;
inline constexpr double kProgressInterval = 0.25;

struct RunTotals {
  std::size_t lines = 0;      // lines read (over all inputs)
  std::size_t converted = 0;  // points converted
  std::size_t bad = 0;        // lines not converted
  std::size_t features = 0;   // GeoJSON features written so far (over all inputs)
  bool read_failed = false;   // the input could not be read to its end (error says why)
  std::string error;          // a layout that cannot be met, or why reading stopped
  // Written to the output once, when the first input's layout is found
  // (the start of a GeoJSON collection): an input refused before it
  // leaves the output empty.
  std::string prologue;
  // Converted points outside the zone's area of use: how many, and
  // "SOURCE:LINE" of the first kOutsideLinesKept.
  std::size_t outside = 0;
  std::vector<std::string> outside_lines;
  Progress* progress = nullptr;  // shown on a terminal, else null
  // GeoJSON: the features are held here, not written, until every input
  // is read (the type of each property column is known then), and the
  // kinds of values seen in each column (by field).
  DeferredOutput* deferred = nullptr;
  std::vector<unsigned char> column_kinds;
};

// Converts one input.  `layout` holds the sides, decimals, factors, format
// and source name; the rest is found from the input's first block.  Lines
// longer than `max_line` bytes are reported bad.  With `jobs` above 1 that
// many workers convert blocks while this thread reads and another writes.
// False when the input could not be read or its layout not found (totals
// says which).  Stops reading when `out` fails.  An exception of a worker
// (out of memory) comes out of RunInput after every thread has stopped.
bool RunInput(Source* source, const LayoutRequest& request, Layout layout,
              const Converter& converter, unsigned jobs, std::size_t max_line, Sink* out,
              Sink* err, RunTotals* totals);

}  // namespace zonvert_cli

#include "pipeline.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "platform/threads.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zonvert_cli {

using zonvert::platform::Condition;
using zonvert::platform::Mutex;
using zonvert::platform::Thread;
namespace {

void WriteResult(const BlockResult& result, const std::string& source, Sink* out, Sink* err,
                 RunTotals* totals) {
  std::string_view output = result.output;
  // The first feature of the collection has no comma before it.
  if (totals->features == 0 && result.features > 0 && !output.empty() && output.front() == ',') {
    output.remove_prefix(1);
  }
  if (!output.empty()) {
    // Features are held from the first value whose type waits for its
    // column; those before it are written at once.
    if (totals->deferred != nullptr &&
        (!totals->deferred->empty() || output.find(kDeferredMark) != std::string_view::npos)) {
      totals->deferred->Append(output);
    } else {
      out->Write(output);
    }
  }
  if (totals->column_kinds.size() < result.column_kinds.size()) {
    totals->column_kinds.resize(result.column_kinds.size(), 0);
  }
  for (std::size_t f = 0; f < result.column_kinds.size(); ++f) {
    totals->column_kinds[f] |= result.column_kinds[f];
  }
  if (!result.errors.empty()) {
    if (totals->progress != nullptr) totals->progress->Clear();
    err->Write(result.errors);
  }
  totals->lines += result.lines;
  totals->converted += result.converted;
  if (totals->progress != nullptr) totals->progress->Update(totals->lines);
  totals->bad += result.bad;
  totals->features += result.features;
  totals->outside += result.outside;
  for (const long line : result.outside_lines) {
    if (totals->outside_lines.size() == kOutsideLinesKept) break;
    totals->outside_lines.push_back(source + ":" + std::to_string(line));
  }
}

void Clear(BlockResult* result) {
  result->output.clear();
  result->errors.clear();
  result->number_at.clear();
  result->outside_lines.clear();
  result->column_kinds.clear();
  result->bad = result->features = result->lines = result->outside = result->converted = 0;
}

LongLines LongLinesOf(const Block& block, std::size_t max_line) {
  LongLines long_lines;
  long_lines.at = block.long_lines.data();
  long_lines.count = block.long_lines.size();
  long_lines.limit = max_line;
  return long_lines;
}

}  // namespace

long Source::Read(char* buffer, std::size_t size) {
  if (fd_ < 0) {
    const std::size_t n = std::min(size, text_.size() - offset_);
    if (n > 0) std::memcpy(buffer, text_.data() + offset_, n);
    offset_ += n;
    return static_cast<long>(n);
  }
  while (true) {
#if defined(_WIN32)
    const int n = _read(fd_, buffer, static_cast<unsigned>(size > (1u << 30) ? (1u << 30) : size));
#else
    const ssize_t n = ::read(fd_, buffer, size);
#endif
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

namespace {

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Progress::Progress(Sink* err) : err_(err), start_(SteadySeconds()) { next_ = start_ + kProgressDelay; }

void Progress::Update(std::size_t lines) {
  const double now = SteadySeconds();
  if (now < next_) return;
  next_ = now + kProgressInterval;
  char text[128];
  const double rate = static_cast<double>(lines) / (now - start_);
  const int n = std::snprintf(text, sizeof text, "\rzonvert: %zu lines, %.0f lines/s", lines, rate);
  if (n <= 0) return;
  std::string line(text, static_cast<std::size_t>(n));
  const std::size_t length = line.size() - 1;  // without the \r
  // Blanks over what is left of a longer line before it.
  if (shown_ > length) line.append(shown_ - length, ' ');
  shown_ = std::max(shown_, length);
  err_->Write(line);
}

void Progress::Clear() {
  if (shown_ == 0) return;
  std::string blank = "\r";
  blank.append(shown_, ' ');
  blank += '\r';
  err_->Write(blank);
  shown_ = 0;
}

bool Sink::Write(std::string_view data) {
  while (!failed_ && !data.empty()) {
#if defined(_WIN32)
    const int n = _write(fd_, data.data(),
                         static_cast<unsigned>(data.size() > (1u << 30) ? (1u << 30) : data.size()));
#else
    const ssize_t n = ::write(fd_, data.data(), data.size());
#endif
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      error_ = n < 0 ? errno : ENOSPC;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    unflushed_ += static_cast<std::size_t>(n);
  }
#if defined(__linux__)
  if (writeback_ && unflushed_ >= kWritebackBytes) {
    // Every dirty page of the file not yet being written; nothing waits.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    unflushed_ = 0;
  }
#endif
  return !failed_;
}

bool BlockReader::Next(Block* block) {
  block->text.clear();
  block->long_lines.clear();
  while (!eof_ && complete_ < block_bytes_) {
    bool paused = false;
    if (!Fill(&paused)) return false;
    if (paused && complete_ > 0) break;
  }
  if (eof_) {
    // The last line is whole without its line end; a final CR ends it.
    if (!skipping_) {
      Scan();
      CutLongLine();
    }
    if (skipping_) {
      pending_.Append("\n");  // the cut line gets a line end of its own
      skipping_ = false;
    }
    complete_ = scanned_ = pending_.size();
  }
  // The whole lines go; the unfinished one stays.
  block->text.swap(pending_);
  pending_.clear();
  pending_.Append(block->text.view().substr(complete_));
  block->text.Resize(complete_);
  std::size_t k = 0;
  for (; k < long_lines_.size() && long_lines_[k] < complete_; ++k) {
    block->long_lines.push_back(long_lines_[k]);
  }
  long_lines_.erase(long_lines_.begin(), long_lines_.begin() + static_cast<long>(k));
  for (std::size_t& at : long_lines_) at -= complete_;
  scanned_ -= complete_;
  complete_ = 0;
  return true;
}

bool BlockReader::Fill(bool* paused) {
  const std::size_t size = pending_.size();
  char* const room = pending_.Extend(read_bytes_);
  const long n = source_->Read(room, read_bytes_);
  if (n < 0) {
    error_ = std::string("read error: ") + std::strerror(errno);
    return false;
  }
  if (n == 0) {
    eof_ = true;
    return true;
  }
  const std::size_t got = static_cast<std::size_t>(n);
  *paused = got < read_bytes_;
  if (skipping_) {
    // The rest of a cut line is dropped up to its line end.
    const char* const end = FindLineEnd(room, room + got);
    if (end == room + got) {
      skipped_ += got;
      if (skipped_ > kMaxSkipBytes) {
        error_ = "no line end in " + std::to_string(skipped_ + max_line_) +
                 " bytes: not a text input";
        return false;
      }
      return true;
    }
    const std::size_t keep = static_cast<std::size_t>(room + got - end);
    std::memmove(room, end, keep);
    pending_.Resize(size + keep);
    skipping_ = false;
  } else {
    pending_.Resize(size + got);
  }
  if (!bom_checked_) {
    // Nothing has been scanned or handed out yet: the input starts here.
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    const std::string_view start = pending_.view().substr(0, kBom.size());
    if (start == kBom.substr(0, start.size())) {
      if (start.size() < kBom.size()) return true;  // the rest of it may follow
      pending_.EraseFront(kBom.size());
    }
    bom_checked_ = true;
  }
  Scan();
  CutLongLine();
  return true;
}

namespace {

// The last CR or LF in [begin, end), or nullptr.  Eight bytes at a time
// from the end, as FindLineEnd looks from the start: lines are short, so
// it is usually found in the last word.
const char* FindLastLineEnd(const char* begin, const char* end) {
  const char* p = end;
  while (p - begin >= 8 && !HoldsLineEnd(p - 8)) p -= 8;
  while (p != begin) {
    --p;
    if (*p == '\n' || *p == '\r') return p;
  }
  return nullptr;
}

}  // namespace

void BlockReader::Scan() {
  const char* const data = pending_.data();
  const std::size_t size = pending_.size();
  while (scanned_ < size) {
    // The quick way, from the end of a window: a line end within max_line_
    // bytes of the start of the line at complete_ bounds that line and
    // every line after it up to the last line end of the window, so the
    // lines between are not looked at one by one (they are short: the
    // window is no longer than the bound).
    const std::size_t window = size - complete_ > max_line_ ? complete_ + max_line_ + 1 : size;
    const char* last =
        scanned_ < window ? FindLastLineEnd(data + scanned_, data + window) : nullptr;
    if (last != nullptr && *last == '\r' && last + 1 == data + size && !eof_) {
      // Its LF may come with the next read: the lines before it are whole.
      const char* const cr = last;
      last = FindLastLineEnd(data + scanned_, cr);
      if (last == nullptr) {
        scanned_ = static_cast<std::size_t>(cr - data);
        return;
      }
    }
    if (last != nullptr) {
      std::size_t next = static_cast<std::size_t>(last - data) + 1;
      if (*last == '\r' && next < size && data[next] == '\n') ++next;
      complete_ = scanned_ = next;
      continue;
    }
    if (window == size) {
      scanned_ = size;  // an unfinished line, not beyond the bound
      return;
    }
    // No line end within the bound: a long line, found the plain way.
    const std::size_t at = static_cast<std::size_t>(FindLineEnd(data + scanned_, data + size) - data);
    if (at == size) {
      scanned_ = size;
      return;
    }
    std::size_t next = at + 1;
    if (data[at] == '\r') {
      if (at + 1 < size) {
        if (data[at + 1] == '\n') next = at + 2;
      } else if (!eof_) {
        scanned_ = at;  // its LF may come with the next read
        return;
      }
    }
    if (at - complete_ > max_line_) long_lines_.push_back(complete_);
    complete_ = scanned_ = next;
  }
}

void BlockReader::CutLongLine() {
  if (scanned_ - complete_ <= max_line_) return;
  // The line keeps one byte of its content in the block: an empty line
  // after a CR would join its LF to that CR.
  long_lines_.push_back(complete_);
  if (scanned_ < pending_.size()) {
    // The line has ended, at a CR whose LF may follow: only its content goes.
    pending_.EraseRange(complete_ + 1, scanned_ - complete_ - 1);
    scanned_ = complete_ + 1;
    return;
  }
  pending_.Resize(complete_ + 1);
  scanned_ = complete_ + 1;
  skipped_ = 0;
  skipping_ = true;
}

bool RunInput(Source* source, const LayoutRequest& request, Layout layout,
              const Converter& converter, unsigned jobs, std::size_t max_line, Sink* out,
              Sink* err, RunTotals* totals) {
  BlockReader reader(source, max_line);
  const auto read_failed = [&] {
    totals->read_failed = true;
    totals->error = reader.error();
    return false;
  };
  Block first;
  if (!reader.Next(&first)) return read_failed();
  // The layout is found from data lines: lines cut for their length are
  // blanked for it (they are bad lines whatever the layout), and a first
  // block of a header alone (a pipe that has written one line) or of cut
  // lines alone waits for the lines after it.
  std::string sample(first.text.view());
  const auto blank_long_lines = [&](std::size_t from) {
    for (std::size_t k = from; k < first.long_lines.size(); ++k) {
      const std::size_t at = first.long_lines[k];
      std::size_t content_end = at;
      NextLine(sample, at, &content_end);
      sample.replace(at, content_end - at, content_end - at, ' ');
    }
  };
  blank_long_lines(0);
  while (!reader.done() && NeedsMoreLines(sample)) {
    Block more;
    if (!reader.Next(&more)) return read_failed();
    const std::size_t offset = first.text.size();
    const std::size_t known = first.long_lines.size();
    for (const std::size_t at : more.long_lines) first.long_lines.push_back(offset + at);
    first.text.Append(more.text.view());
    sample.append(more.text.view());
    blank_long_lines(known);
  }
  if (!DetectLayout(request, sample, &layout, &totals->error)) return false;
  if (!totals->prologue.empty()) {
    out->Write(totals->prologue);
    totals->prologue.clear();
  }

  // The first block on this thread: an input of one block (a point typed
  // or piped, a short file) is converted without starting a thread, and
  // the threads start only when there is more.
  BlockConverter block_converter;
  BlockResult result;
  long line = 1;
  Block block;
  block.text.swap(first.text);
  block.long_lines.swap(first.long_lines);
  // Converts and writes `block` and the blocks after it on this thread, to
  // the end of the input (1), until a read fails (0), or, unless
  // `to_the_end`, until the next block has been read (-1).
  const auto convert_here = [&](bool to_the_end) {
    while (true) {
      if (!block.text.empty()) {
        Clear(&result);
        block_converter.Run(layout, converter, block.text.view(), line, &result,
                            LongLinesOf(block, max_line));
        WriteResult(result, layout.source, out, err, totals);
        line += static_cast<long>(result.lines);
      }
      if (reader.done() || out->failed()) return 1;
      if (!reader.Next(&block)) {
        read_failed();
        return 0;
      }
      if (!to_the_end && !block.text.empty()) return -1;
    }
  };
  const int here = convert_here(jobs <= 1);
  if (here >= 0) return here == 1;

  // Threads for the rest, when more than one is asked for and they can be
  // had; without them (a process limit), this thread does it all.  The
  // header line was in the first block, so the blocks after it are
  // converted without one.
  Layout later_layout = layout;
  later_layout.header_line = 0;
  struct Slot {
    Block input;
    BlockResult result;
    bool done = false;
  };
  const std::size_t slot_count = 2 * static_cast<std::size_t>(jobs) + 2;
  std::vector<Slot> slots(jobs > 1 ? slot_count : 0);
  Mutex mutex;
  Condition changed;
  std::size_t produced = 0;  // blocks handed out
  std::size_t taken = 0;     // blocks a worker has taken
  std::size_t written = 0;   // blocks written
  bool finished = false;     // no more blocks
  bool out_failed = false;   // the writer could not write: nothing more is read
  std::exception_ptr failure;  // the first exception of a thread; every thread then stops

  // Blocks in flight: enough for every worker to hold one while the reader
  // fills another and the writer writes one.  A worker numbers the lines
  // of its block from 1 and the writer, which takes the blocks in order,
  // adds the lines before it: the reader does not count them.  The header
  // line is in the first block (the layout was found there), so the other
  // blocks are converted without one.
  const auto fail = [&] {  // in a catch block, `mutex` not held
    mutex.lock();
    if (!failure) failure = std::current_exception();
    changed.notify_all();
    mutex.unlock();
  };
  const auto worker = [&] {
    try {
      BlockConverter block_converter;
      mutex.lock();
      while (true) {
        while (taken == produced && !finished && !failure) changed.wait(mutex);
        if (taken == produced || failure) break;
        Slot& slot = slots[taken % slot_count];
        ++taken;
        mutex.unlock();
        block_converter.Run(later_layout, converter,
                            slot.input.text.view(), 1, &slot.result,
                            LongLinesOf(slot.input, max_line));
        mutex.lock();
        slot.done = true;
        changed.notify_all();
      }
      mutex.unlock();
    } catch (...) {
      fail();
    }
  };
  const auto writer = [&] {
    try {
      long lines_before = line - 1;
      mutex.lock();
      while (true) {
        while (!(written < produced && slots[written % slot_count].done) &&
               !(written == produced && finished) && !failure) {
          changed.wait(mutex);
        }
        if (written == produced || failure) break;
        Slot& slot = slots[written % slot_count];
        mutex.unlock();
        Renumber(&slot.result, lines_before);
        lines_before += static_cast<long>(slot.result.lines);
        WriteResult(slot.result, layout.source, out, err, totals);
        mutex.lock();
        out_failed = out->failed();
        slot.done = false;
        ++written;
        changed.notify_all();
      }
      mutex.unlock();
    } catch (...) {
      fail();
    }
  };
  std::vector<std::unique_ptr<Thread>> threads;
  if (jobs > 1) {
    const auto stop = [&] {
      mutex.lock();
      finished = true;
      changed.notify_all();
      mutex.unlock();
      for (auto& thread : threads) thread->join();
      threads.clear();
      finished = false;
    };
    try {
      for (unsigned i = 0; i <= jobs; ++i) {
        threads.push_back(std::make_unique<Thread>(i < jobs ? std::function<void()>(worker)
                                                            : std::function<void()>(writer)));
        if (!threads.back()->started()) throw std::bad_alloc();
      }
    } catch (const std::exception&) {
      stop();  // nothing handed out yet: the single thread takes over
    }
  }

  if (threads.empty()) return convert_here(true) == 1;

  bool ok = true;
  try {
    while (true) {
      if (!block.text.empty()) {
        mutex.lock();
        while (produced - written >= slot_count && !failure) changed.wait(mutex);
        const bool stopped = failure || out_failed;
        mutex.unlock();
        if (stopped) break;
        // The slot is free: no worker or writer looks at it until produced moves.
        Slot& slot = slots[produced % slot_count];
        slot.input.text.swap(block.text);
        slot.input.long_lines.swap(block.long_lines);
        Clear(&slot.result);
        mutex.lock();
        ++produced;
        changed.notify_all();
        mutex.unlock();
      }
      if (reader.done()) break;
      if (!reader.Next(&block)) {
        ok = read_failed();
        break;
      }
    }
  } catch (...) {
    fail();
  }
  mutex.lock();
  finished = true;
  changed.notify_all();
  mutex.unlock();
  for (auto& thread : threads) thread->join();
  if (failure) std::rethrow_exception(failure);
  return ok;
}

}  // namespace zonvert_cli

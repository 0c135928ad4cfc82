#include "pipeline.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "threads.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zonvert_cli {
namespace {

constexpr std::size_t kReadBytes = 1 << 20;

// Bytes of input: grows without filling what it adds, as read() fills it.
class Buffer {
 public:
  const char* data() const { return data_.get(); }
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
  void EraseFront(std::size_t n) {
    std::memmove(data_.get(), data_.get() + n, size_ - n);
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

bool HasWholeLine(std::string_view text) { return UnfinishedTail(text) < text.size(); }

// Reads the next block: the carried start of a line, then input up to
// kBlockBytes, or less when the input has nothing more for now but a whole
// line is there (interactive input is answered line by line).  The
// unfinished last line is carried to the next block.
bool ReadBlock(Source* source, std::string* carry, Buffer* block, bool* eof) {
  block->clear();
  block->Append(*carry);
  carry->clear();
  while (!*eof) {
    if (block->size() >= kBlockBytes && HasWholeLine(block->view())) break;
    const long n = source->Read(block->Extend(kReadBytes), kReadBytes);
    if (n < 0) return false;
    block->Resize(block->size() + static_cast<std::size_t>(n));
    if (n == 0) {
      *eof = true;
      break;
    }
    if (static_cast<std::size_t>(n) < kReadBytes && HasWholeLine(block->view())) break;
  }
  if (!*eof) {
    const std::size_t tail = UnfinishedTail(block->view());
    carry->assign(block->view().substr(block->size() - tail));
    block->Resize(block->size() - tail);
  }
  return true;
}

void WriteResult(const BlockResult& result, Sink* out, Sink* err, RunTotals* totals) {
  std::string_view output = result.output;
  // The first feature of the collection has no comma before it.
  if (totals->features == 0 && result.features > 0 && !output.empty() && output.front() == ',') {
    output.remove_prefix(1);
  }
  if (!output.empty()) out->Write(output);
  if (!result.errors.empty()) err->Write(result.errors);
  totals->bad += result.bad;
  totals->features += result.features;
}

}  // namespace

long Source::Read(char* buffer, std::size_t size) {
  if (fd_ < 0) {
    const std::size_t n = std::min(size, text_.size() - offset_);
    std::memcpy(buffer, text_.data() + offset_, n);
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
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return !failed_;
}

bool RunInput(Source* source, const LayoutRequest& request, Layout layout,
              const Converter& converter, unsigned jobs, Sink* out, Sink* err, RunTotals* totals) {
  std::string carry;
  Buffer first;
  bool eof = false;
  if (!ReadBlock(source, &carry, &first, &eof)) {
    totals->read_failed = true;
    return false;
  }
  // The layout is found from data lines: a first block of a header alone
  // waits for the lines after it.
  while (!eof && NeedsMoreLines(first.view())) {
    Buffer more;
    if (!ReadBlock(source, &carry, &more, &eof)) {
      totals->read_failed = true;
      return false;
    }
    first.Append(more.view());
  }
  // A UTF-8 byte-order mark is no part of the first line.
  if (first.view().substr(0, 3) == "\xEF\xBB\xBF") first.EraseFront(3);
  if (!DetectLayout(request, first.view(), &layout, &totals->error)) return false;
  if (!totals->prologue.empty()) {
    out->Write(totals->prologue);
    totals->prologue.clear();
  }

  if (jobs <= 1) {
    BlockConverter block_converter;
    BlockResult result;
    long line = 1;
    Buffer block;
    block.swap(first);
    while (true) {
      if (!block.empty()) {
        result.output.clear();
        result.errors.clear();
        result.number_at.clear();
        result.bad = result.features = result.lines = 0;
        block_converter.Run(layout, converter, block.view(), line, &result);
        WriteResult(result, out, err, totals);
        line += static_cast<long>(result.lines);
      }
      if (eof) break;
      if (!ReadBlock(source, &carry, &block, &eof)) {
        totals->read_failed = true;
        return false;
      }
    }
    return true;
  }

  // Blocks in flight: enough for every worker to hold one while the reader
  // fills another and the writer writes one.  A worker numbers the lines
  // of its block from 1 and the writer, which takes the blocks in order,
  // adds the lines before it: the reader does not count them.  The header
  // line is in the first block (the layout was found there), so the other
  // blocks are converted without one.
  Layout later_layout = layout;
  later_layout.header_line = 0;
  struct Slot {
    Buffer input;
    bool first_block = false;
    BlockResult result;
    bool done = false;
  };
  const std::size_t slot_count = 2 * static_cast<std::size_t>(jobs) + 2;
  std::vector<Slot> slots(slot_count);
  Mutex mutex;
  Condition changed;
  std::size_t produced = 0;  // blocks handed out
  std::size_t taken = 0;     // blocks a worker has taken
  std::size_t written = 0;   // blocks written
  bool finished = false;     // no more blocks

  const auto worker = [&] {
    BlockConverter block_converter;
    mutex.lock();
    while (true) {
      while (taken == produced && !finished) changed.wait(mutex);
      if (taken == produced) break;
      Slot& slot = slots[taken % slot_count];
      ++taken;
      mutex.unlock();
      block_converter.Run(slot.first_block ? layout : later_layout, converter, slot.input.view(), 1,
                          &slot.result);
      mutex.lock();
      slot.done = true;
      changed.notify_all();
    }
    mutex.unlock();
  };
  const auto writer = [&] {
    long lines_before = 0;
    mutex.lock();
    while (true) {
      while (!(written < produced && slots[written % slot_count].done) &&
             !(written == produced && finished)) {
        changed.wait(mutex);
      }
      if (written == produced) break;
      Slot& slot = slots[written % slot_count];
      mutex.unlock();
      Renumber(&slot.result, lines_before);
      lines_before += static_cast<long>(slot.result.lines);
      WriteResult(slot.result, out, err, totals);
      mutex.lock();
      slot.done = false;
      ++written;
      changed.notify_all();
    }
    mutex.unlock();
  };

  std::vector<std::unique_ptr<Thread>> threads;
  for (unsigned i = 0; i < jobs; ++i) threads.push_back(std::make_unique<Thread>(worker));
  threads.push_back(std::make_unique<Thread>(writer));

  bool ok = true;
  bool first_block = true;
  Buffer block;
  block.swap(first);
  while (true) {
    if (!block.empty()) {
      mutex.lock();
      while (produced - written >= slot_count) changed.wait(mutex);
      Slot& slot = slots[produced % slot_count];
      mutex.unlock();
      // The slot is free: no worker or writer looks at it until produced moves.
      slot.input.swap(block);
      slot.first_block = first_block;
      first_block = false;
      slot.result.output.clear();
      slot.result.errors.clear();
      slot.result.number_at.clear();
      slot.result.bad = slot.result.features = slot.result.lines = 0;
      mutex.lock();
      ++produced;
      changed.notify_all();
      mutex.unlock();
    }
    if (eof) break;
    if (!ReadBlock(source, &carry, &block, &eof)) {
      totals->read_failed = true;
      ok = false;
      break;
    }
  }
  mutex.lock();
  finished = true;
  changed.notify_all();
  mutex.unlock();
  for (auto& thread : threads) thread->join();
  return ok;
}

}  // namespace zonvert_cli

// Threads, a lock and a condition for the front ends' workers (the tool's
// pipeline of blocks, a Python call split over threads), and the one way
// a batch of points is split over threads.  The standard primitives where
// the C++ library has them; Win32 primitives on Windows, where MinGW tool
// chains of the win32 thread model lack std::thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace zonvert::platform {

#if defined(_WIN32)

class Mutex {
 public:
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }
  SRWLOCK* native() { return &lock_; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class Condition {
 public:
  // `mutex` is held by the caller.
  void wait(Mutex& mutex) { SleepConditionVariableSRW(&condition_, mutex.native(), INFINITE, 0); }
  void notify_all() { WakeAllConditionVariable(&condition_); }

 private:
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

class Thread {
 public:
  explicit Thread(std::function<void()> body) : body_(std::move(body)) {
    handle_ = CreateThread(nullptr, 0, &Thread::Start, this, 0, nullptr);
  }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { join(); }
  bool started() const { return handle_ != nullptr; }
  void join() {
    if (handle_ != nullptr) {
      WaitForSingleObject(handle_, INFINITE);
      CloseHandle(handle_);
      handle_ = nullptr;
    }
  }

 private:
  static DWORD WINAPI Start(LPVOID self) {
    static_cast<Thread*>(self)->body_();
    return 0;
  }
  std::function<void()> body_;
  HANDLE handle_ = nullptr;
};

inline unsigned HardwareThreads() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

#else

using Mutex = std::mutex;

class Condition {
 public:
  void wait(Mutex& mutex) {
    std::unique_lock<std::mutex> lock(mutex, std::adopt_lock);
    condition_.wait(lock);
    lock.release();
  }
  void notify_all() { condition_.notify_all(); }

 private:
  std::condition_variable condition_;
};

class Thread {
 public:
  explicit Thread(std::function<void()> body) : thread_(std::move(body)) {}
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread() { join(); }
  bool started() const { return true; }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

inline unsigned HardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

#endif

// Runs piece(lo, hi) over the points [0, n) in `parts` contiguous pieces at
// once, the calling thread taking the first; the bounds between pieces are
// multiples of `align` points (so that two threads never write into one
// cache line).  A piece whose thread cannot be started runs on the calling
// thread.  Returns when every piece is done.
template <typename Piece>
void RunInPieces(std::size_t n, std::size_t parts, std::size_t align, const Piece& piece) {
  if (parts <= 1 || n == 0) {
    piece(std::size_t{0}, n);
    return;
  }
  std::vector<std::size_t> bounds(parts + 1);
  for (std::size_t p = 0; p <= parts; ++p) {
    bounds[p] = p == parts ? n : std::min(n, (n * p / parts) / align * align);
  }
  std::vector<std::unique_ptr<Thread>> workers;
  workers.reserve(parts - 1);
  for (std::size_t p = 1; p < parts; ++p) {
    const std::size_t lo = bounds[p];
    const std::size_t hi = bounds[p + 1];
    std::unique_ptr<Thread> worker;
    try {
      worker = std::make_unique<Thread>([&piece, lo, hi] { piece(lo, hi); });
    } catch (const std::system_error&) {
      worker.reset();
    }
    if (worker != nullptr && worker->started()) {
      workers.push_back(std::move(worker));
    } else {
      piece(lo, hi);  // no thread to be had: this one does it
    }
  }
  piece(bounds[0], bounds[1]);
  for (auto& worker : workers) worker->join();
}

}  // namespace zonvert::platform

// Threads, a lock and a condition for the tool's workers.  The standard
// ones where the C++ library has them; Win32 primitives on Windows, where
// MinGW tool chains of the win32 thread model lack std::thread.
#pragma once

#include <functional>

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

namespace zonvert_cli {

#if defined(_WIN32)

// Win32 SRW lock held exclusively; lock and unlock carry the std::mutex names, so std::lock_guard
// and std::unique_lock work with it as with the standard mutex used elsewhere.
class Mutex {
 public:
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }
  SRWLOCK* native() { return &lock_; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

// wait needs the mutex held and holds it again on return; like the standard condition it may wake
// without a notify, so callers recheck their condition in a loop.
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
  // The new thread is handed `this`, which is why copying is deleted; a failed CreateThread leaves
  // handle_ null, started() false and the body never run.
  explicit Thread(std::function<void()> body) : body_(std::move(body)) {
    handle_ = CreateThread(nullptr, 0, &Thread::Start, this, 0, nullptr);
  }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Joining here keeps body_ alive until the thread has finished with it.
  ~Thread() { join(); }
  bool started() const { return handle_ != nullptr; }
  // handle_ is cleared after closing, so a second join, or the destructor after join, does
  // nothing.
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
  // Zero reported processors still gives one worker.
  return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

#else

using Mutex = std::mutex;

class Condition {
 public:
  // adopt_lock takes over the mutex the caller already holds; release() after the wait gives it
  // back without unlocking, so the caller still holds it, as with the Win32 wait.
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
  // std::thread throws when it cannot start a thread instead of leaving one unstarted.
  bool started() const { return true; }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

inline unsigned HardwareThreads() {
  // hardware_concurrency gives 0 when the count is unknown.
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

#endif

}  // namespace zonvert_cli

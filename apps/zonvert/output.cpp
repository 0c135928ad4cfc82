#include "output.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include "platform/platform.h"

#include <io.h>
#include <process.h>
#else
#include <csignal>
#include <climits>
#include <unistd.h>
#endif

namespace zonvert_cli {
namespace {

// Links followed before a name is taken for a loop.
constexpr int kMaxLinks = 40;
// Names tried for the temporary file before giving up.
constexpr int kTemporaryAttempts = 100;
// Bytes of the output's name kept in the temporary's name (which must stay
// within the system's bound on a file name).
constexpr std::size_t kNameKept = 160;

std::string Message(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Splits a path into its directory ("." when none) and its last name.
void Split(const std::string& path, std::string* directory, std::string* base) {
#if defined(_WIN32)
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.rfind('/');
#endif
  if (slash == std::string::npos) {
    directory->assign(1, '.');
    base->assign(path);
  } else {
    directory->assign(path, 0, slash == 0 ? 1 : slash);
    base->assign(path, slash + 1, std::string::npos);
  }
}

// Eight letters and digits, different in every call and every process.
std::string UniqueSuffix() {
  static std::uint64_t counter = 0;
  std::uint64_t x = static_cast<std::uint64_t>(
                        std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<std::uint64_t>(
#if defined(_WIN32)
                         _getpid()
#else
                         getpid()
#endif
                             ) << 32) ^
                    (++counter * 0x9E3779B97F4A7C15u) ^
                    static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&x));
  // splitmix64's finalizer spreads every input bit over the result.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  x ^= x >> 31;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string suffix;
  for (int i = 0; i < 8; ++i) {
    suffix += kDigits[x % 62];
    x /= 62;
  }
  return suffix;
}

#if !defined(_WIN32)
// The temporary file being written, for a signal that ends the run: it is
// removed, and the signal then does what it would have done.
char pending_temporary[PATH_MAX + 1];

extern "C" void RemoveTemporaryAndStop(int signal_number) {
  if (pending_temporary[0] != '\0') ::unlink(pending_temporary);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void RemoveTemporaryOnSignals(const std::string& path) {
  if (path.size() > PATH_MAX) return;
  std::memcpy(pending_temporary, path.c_str(), path.size() + 1);
  for (const int signal_number : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) {
    struct sigaction action {};
    if (::sigaction(signal_number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) {
      continue;  // a signal ignored from the start stays ignored
    }
    action.sa_handler = RemoveTemporaryAndStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(signal_number, &action, nullptr);
  }
}

void ForgetTemporary() { pending_temporary[0] = '\0'; }
#endif

int CloseDescriptor(int fd) {
#if defined(_WIN32)
  return _close(fd);
#else
  return ::close(fd);
#endif
}

}  // namespace

Output::~Output() { Discard(); }

void Output::Discard() {
  if (fd_ >= 0) CloseDescriptor(fd_);
  fd_ = -1;
  if (!temporary_.empty()) {
#if defined(_WIN32)
    _unlink(temporary_.c_str());
#else
    ::unlink(temporary_.c_str());
    ForgetTemporary();
#endif
    temporary_.clear();
  }
}

bool Output::Commit(std::string* error) {
  const auto failed = [&](std::string message) {
    *error = std::move(message);
    Discard();
    return false;
  };
#if !defined(_WIN32)
  // On its disk before it replaces the earlier file.
  if (!direct_ && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    return failed(Message(name_, errno));
  }
#endif
  const int fd = fd_;
  fd_ = -1;
  if (CloseDescriptor(fd) != 0) return failed(Message(name_, errno));
  if (direct_) return true;
#if defined(_WIN32)
  std::error_code ec;
  std::filesystem::rename(zonvert::platform::FileSystemPath(temporary_),
                          zonvert::platform::FileSystemPath(target_), ec);
  if (ec) return failed(name_ + ": " + ec.message());
#else
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return failed(Message(name_, errno));
  ForgetTemporary();
#endif
  temporary_.clear();
  return true;
}

#if defined(_WIN32)

bool Output::Resolve(const std::string& name, std::string* error) {
  name_ = target_ = name;
  std::error_code ec;
  const std::filesystem::file_status status =
      std::filesystem::status(zonvert::platform::FileSystemPath(name), ec);
  exists_ = std::filesystem::exists(status);
  if (std::filesystem::is_directory(status)) {
    *error = name + ": is a directory";
    return false;
  }
  direct_ = exists_ && !std::filesystem::is_regular_file(status);
  return true;
}

bool Output::Replaces(const std::string& path) const {
  std::error_code ec;
  return exists_ && !direct_ &&
         std::filesystem::equivalent(zonvert::platform::FileSystemPath(path),
                                     zonvert::platform::FileSystemPath(target_), ec) &&
         !ec;
}

bool Output::ReplacesDescriptor(int) const { return false; }

bool Output::Open(std::string* error) {
  if (direct_) {
    fd_ = _open(target_.c_str(), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) *error = Message(name_, errno);
    return fd_ >= 0;
  }
  std::string directory, base;
  Split(target_, &directory, &base);
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string path =
        directory + "/" + base.substr(0, kNameKept) + ".zonvert-partial-" + UniqueSuffix();
    fd_ = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd_ >= 0) {
      temporary_ = path;
      return true;
    }
    if (errno != EEXIST) break;
  }
  *error = Message("cannot create a file in " + directory, errno);
  return false;
}

void OpenStandardDescriptors() {}

#else

bool Output::Resolve(const std::string& name, std::string* error) {
  name_ = target_ = name;
  std::string directory, base;
  Split(name, &directory, &base);
  if (base.empty() || base == "." || base == "..") {
    *error = name + ": is a directory";
    return false;
  }
  struct stat info;
  if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    // A device, FIFO, socket or terminal, through any links (/dev/stdout
    // leads to a pipe that has no name): opened by the name given.
    exists_ = direct_ = true;
    return true;
  }
  for (int links = 0;; ++links) {
    if (::lstat(target_.c_str(), &info) != 0) {
      if (errno != ENOENT) {
        *error = Message(name, errno);
        return false;
      }
      exists_ = false;  // a new file (where a dangling link leads, too)
      break;
    }
    if (!S_ISLNK(info.st_mode)) {
      exists_ = true;
      break;
    }
    if (links == kMaxLinks) {
      *error = Message(name, ELOOP);
      return false;
    }
    std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    while (true) {
      const ssize_t n = ::readlink(target_.c_str(), link.data(), link.size());
      if (n < 0) {
        *error = Message(name, errno);
        return false;
      }
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(2 * link.size());
    }
    std::string next(link.begin(), link.end());
    if (next.empty()) {
      *error = Message(name, ENOENT);
      return false;
    }
    if (next.front() != '/') {
      Split(target_, &directory, &base);
      next = directory + "/" + next;
    }
    target_ = next;
  }
  Split(target_, &directory, &base);
  if (base.empty() || base == "." || base == ".." || (exists_ && S_ISDIR(info.st_mode))) {
    *error = name + ": is a directory";
    return false;
  }
  if (exists_) {
    direct_ = !S_ISREG(info.st_mode);
    device_ = static_cast<unsigned long long>(info.st_dev);
    inode_ = static_cast<unsigned long long>(info.st_ino);
    mode_ = static_cast<unsigned>(info.st_mode & 07777);
    owner_ = static_cast<long long>(info.st_uid);
    group_ = static_cast<long long>(info.st_gid);
  }
  return true;
}

bool Output::Replaces(const std::string& path) const {
  struct stat info;
  return exists_ && !direct_ && ::stat(path.c_str(), &info) == 0 &&
         static_cast<unsigned long long>(info.st_dev) == device_ &&
         static_cast<unsigned long long>(info.st_ino) == inode_;
}

bool Output::ReplacesDescriptor(int fd) const {
  struct stat info;
  return exists_ && !direct_ && ::fstat(fd, &info) == 0 &&
         static_cast<unsigned long long>(info.st_dev) == device_ &&
         static_cast<unsigned long long>(info.st_ino) == inode_;
}

bool Output::Open(std::string* error) {
  if (direct_) {
    // A device, a FIFO or a terminal: written as it is, never created,
    // truncated or replaced.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      *error = Message(name_, errno);
      return false;
    }
    struct stat info;
    if (::fstat(fd_, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
      *error = name_ + ": changed while it was opened";
      Discard();
      return false;
    }
    return true;
  }
  std::string directory, base;
  Split(target_, &directory, &base);
  // A new file gets the usual mode (0666 less the umask); a replaced one
  // its own, set before anything is written.
  const mode_t create_mode = exists_ ? 0600 : 0666;
  int failure = 0;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    const std::string path =
        directory + "/" + base.substr(0, kNameKept) + ".zonvert-partial-" + UniqueSuffix();
    // The stop signals wait while the file is created and its name noted
    // for them: a signal in between would leave the file behind.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int signal_number : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) sigaddset(&stops, signal_number);
    ::pthread_sigmask(SIG_BLOCK, &stops, &before);
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode);
    failure = errno;
    if (fd_ >= 0) RemoveTemporaryOnSignals(path);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd_ >= 0) {
      temporary_ = path;
      break;
    }
    if (failure != EEXIST) break;
  }
  if (fd_ < 0) {
    *error = Message("cannot create a file in " + directory, failure);
    return false;
  }
  if (exists_) {
    // The owner first: changing it clears the set-user-ID bits.  Where the
    // owner cannot be given, the group may still be.
    if (::fchown(fd_, static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) != 0) {
      if (::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(group_)) != 0) {
        // The temporary keeps the runner's owner and group.
      }
    }
    if (::fchmod(fd_, static_cast<mode_t>(mode_)) != 0) {
      *error = Message(name_, errno);
      Discard();
      return false;
    }
  }
  return true;
}

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

#endif

}  // namespace zonvert_cli

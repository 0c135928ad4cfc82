// POSIX implementation of the platform layer.
#include "platform/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/auxv.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zonvert::platform {

const char kTemplateSubdirectory[] = "/template/";
const char kPathSeparator[] = "/";

const char kPathListSeparator[] = ":";

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::vector<std::string> SystemGridDirectories() { return {"/usr/share/proj"}; }

std::filesystem::path FileSystemPath(const std::string& name) { return name; }

std::string FileName(const std::filesystem::path& path) { return path.string(); }

bool RunsInOwnConsole() { return false; }

std::vector<std::string> InstalledDataDirectories(const std::string& codeDirectory) {
  return {codeDirectory + "/../share/zonvert", codeDirectory + "/../template"};
}

namespace {

void WriteToStandardError(const char* caption, const char* text, MessageIcon /*icon*/) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}

MessageSink gMessageSink = &WriteToStandardError;

// The running program's file as the system names it: the target of
// /proc/self/exe on Linux.  Empty elsewhere or when it cannot be read.
std::string ExecutableFile() {
#if defined(__linux__)
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return std::string();
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);  // possibly cut short: grow and ask again
  }
#else
  return std::string();
#endif
}

// True when `code` lies in the main program rather than in a shared
// library: the object holding the program's own headers is the same.
bool InMainProgram(const Dl_info& code) {
#if defined(__linux__)
  const void* headers = reinterpret_cast<const void*>(getauxval(AT_PHDR));
  Dl_info program{};
  return headers != nullptr && dladdr(headers, &program) != 0 &&
         program.dli_fbase == code.dli_fbase;
#else
  (void)code;
  return false;
#endif
}

}  // namespace

std::string ModuleFileName() {
  // dladdr on an address inside this code names the object that holds it:
  // libzonvert.so, or the executable when the code is linked in statically.
  // For the executable the loader gives the name the program was started
  // by ("zonvert" when found through PATH), not a path to its file: the
  // system names the file instead.
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&ModuleFileName), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::string();
  }
  if (InMainProgram(info)) {
    std::string program = ExecutableFile();
    if (!program.empty()) return program;
  }
  return std::string(info.dli_fname);
}

std::string CodeFilePath() {
  const std::string name = ModuleFileName();
  if (name.empty()) return name;
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return name;
  std::string path(resolved);
  std::free(resolved);
  return path;
}

void ShowMessage(const char* caption, const char* text, MessageIcon icon) {
  gMessageSink(caption, text, icon);
}

MessageSink SetMessageSink(MessageSink sink) {
  MessageSink previous = gMessageSink;
  gMessageSink = sink != nullptr ? sink : &WriteToStandardError;
  return previous;
}

bool IsPipeOrDevice(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISCHR(info.st_mode) ||
         S_ISBLK(info.st_mode);
}

bool MapFileReadOnly(const std::string& path, MappedFile* mapped) {
  *mapped = MappedFile{};
  // O_NONBLOCK: a pipe put in the file's place must not hold the call.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    close(fd);
    return false;
  }
  const std::size_t heldBytes = static_cast<std::size_t>(info.st_size);
  void* memory = nullptr;
  std::size_t size = 0;
  if (heldBytes > 0) {
    // Private anonymous memory, filled by reading: later changes to the file
    // cannot reach it.
    memory = mmap(nullptr, heldBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
      close(fd);
      return false;
    }
    unsigned char* bytes = static_cast<unsigned char*>(memory);
    while (size < heldBytes) {
      const ssize_t count = read(fd, bytes + size, heldBytes - size);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;  // end of a file that shrank, or an error: keep what was read
      size += static_cast<std::size_t>(count);
    }
    mprotect(memory, heldBytes, PROT_READ);
  }
  close(fd);
  mapped->data = static_cast<const unsigned char*>(memory);
  mapped->size = size;
  mapped->heldBytes = heldBytes;
  mapped->isOpen = true;
  return true;
}

void UnmapFile(MappedFile* mapped) {
  if (mapped->isOpen && mapped->data != nullptr) {
    munmap(const_cast<unsigned char*>(mapped->data), mapped->heldBytes);
  }
  *mapped = MappedFile{};
}

}  // namespace zonvert::platform

// Windows implementation of the platform layer.
#include "platform/platform.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace zonvert::platform {

const char kTemplateSubdirectory[] = "\\template\\";
const char kPathSeparator[] = "\\";

const char kPathListSeparator[] = ";";

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::vector<std::string> SystemGridDirectories() { return {}; }

std::filesystem::path FileSystemPath(const std::string& name) {
  if (name.empty()) return std::filesystem::path();
  const int units =
      MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  if (units <= 0) return std::filesystem::path(name);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), units);
  return std::filesystem::path(wide);
}

std::string FileName(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  if (wide.empty()) return std::string();
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string name(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), name.data(), bytes,
                      nullptr, nullptr);
  return name;
}

bool RunsInOwnConsole() {
  DWORD processes[2];
  DWORD mode = 0;
  return GetConsoleProcessList(processes, 2) == 1 &&
         GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

std::vector<std::string> InstalledDataDirectories(const std::string& codeDirectory) {
  // An installation and the build tree as on POSIX; a program unpacked from
  // its package keeps its data in the folder "data" beside it, the last, so
  // that a program without data names that folder.
  return {codeDirectory + "\\..\\share\\zonvert", codeDirectory + "\\..\\template",
          codeDirectory + "\\data"};
}

namespace {

void ShowMessageBox(const char* caption, const char* text, MessageIcon icon) {
  // Modal, no owner window, OK button only; the calling thread waits until
  // the user dismisses it.
  const UINT flags = MB_OK | (icon == MessageIcon::kExclamation ? MB_ICONEXCLAMATION : 0u);
  MessageBoxA(nullptr, text, caption, flags);
}

MessageSink gMessageSink = &ShowMessageBox;

}  // namespace

std::string ModuleFileName() {
  // The loaded module named zonvert.dll; when the library file carries
  // another name the handle is null and the host executable is named.
  HMODULE module = GetModuleHandleA("zonvert.dll");
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);  // truncated: grow and ask again
  }
}

std::string CodeFilePath() {
  // The module holding this function: zv.dll, zonvert.dll, or the program
  // when the code is linked in statically, whatever the file is called.
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&CodeFilePath), &module)) {
    return std::string();
  }
  std::vector<wchar_t> wide(MAX_PATH);
  DWORD length = 0;
  for (;;) {
    length = GetModuleFileNameW(module, wide.data(), static_cast<DWORD>(wide.size()));
    if (length == 0) return std::string();
    if (length < wide.size()) break;
    wide.resize(wide.size() * 2);  // truncated: grow and ask again
  }
  // The files are opened through the ANSI functions (CreateFileA, fopen):
  // the path in the system's ANSI code page.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(length), nullptr,
                                        0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string path(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(length), path.data(), bytes, nullptr,
                      nullptr);
  return path;
}

void ShowMessage(const char* caption, const char* text, MessageIcon icon) {
  gMessageSink(caption, text, icon);
}

MessageSink SetMessageSink(MessageSink sink) {
  MessageSink previous = gMessageSink;
  gMessageSink = sink != nullptr ? sink : &ShowMessageBox;
  return previous;
}

bool IsPipeOrDevice(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_type type =
      std::filesystem::status(FileSystemPath(path), error).type();
  if (error) return false;
  return type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket ||
         type == std::filesystem::file_type::character || type == std::filesystem::file_type::block;
}

bool MapFileReadOnly(const std::string& path, MappedFile* mapped) {
  *mapped = MappedFile{};
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file, &length) || length.QuadPart < 0 ||
      static_cast<unsigned long long>(length.QuadPart) > static_cast<SIZE_T>(-1)) {
    CloseHandle(file);
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(length.QuadPart);
  const void* data = nullptr;
  if (size > 0) {  // a mapping of an empty file cannot be created
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
      CloseHandle(file);
      return false;
    }
    data = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle(mapping);  // the view keeps the mapping alive
    if (data == nullptr) {
      CloseHandle(file);
      return false;
    }
  }
  CloseHandle(file);
  mapped->data = static_cast<const unsigned char*>(data);
  mapped->size = size;
  mapped->heldBytes = size;
  mapped->isOpen = true;
  return true;
}

void UnmapFile(MappedFile* mapped) {
  if (mapped->isOpen && mapped->data != nullptr) UnmapViewOfFile(mapped->data);
  *mapped = MappedFile{};
}

}  // namespace zonvert::platform

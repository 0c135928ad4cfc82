// The platform layer: the only code that knows the operating system.
//
// Everything above it (conversion, projections, datum shift) is portable;
// it asks this layer for the file that holds the library code and shows its
// messages through it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zonvert::platform {

// The template directory below an installation root, with the separators of
// the system: "/template/" on POSIX, "\\template\\" on Windows.
extern const char kTemplateSubdirectory[];

// The separator of the system's paths: "/" on POSIX, "\\" on Windows.
extern const char kPathSeparator[];

// The separator of a list of folders in one environment variable: ":" on
// POSIX, ";" on Windows.
extern const char kPathListSeparator[];

// The value of the environment variable `name`, "" when it is not set.
// Callers read it once (when a context opens), never per point.
std::string EnvironmentValue(const char* name);

// The folders where data installed with the code are looked for, in order,
// `codeDirectory` being the folder of the file that holds the code
// (CodeFilePath): CODE/../share/zonvert (an installation), CODE/../template
// (the build tree), and on Windows then CODE\data, the folder beside the
// program (its package unpacked into any folder).  The first that holds the
// parameter file is taken, else the last.
std::vector<std::string> InstalledDataDirectories(const std::string& codeDirectory);

// A file name as the C library's functions take it (fopen, open: on Windows
// in the process's ANSI code page, UTF-8 under the program's manifest) made
// a std::filesystem::path naming the same file, and back.  On POSIX the
// bytes as they are; on Windows converted through the ANSI code page, where
// the standard library's own conversion would read the bytes as Latin-1 and
// name another file (or none) for any other character.
std::filesystem::path FileSystemPath(const std::string& name);
std::string FileName(const std::filesystem::path& path);

// Folders where the system keeps shared grid files of other geodetic
// software ("/usr/share/proj" on POSIX; none on Windows), searched last.
std::vector<std::string> SystemGridDirectories();

// Path of the file that holds the library code: the shared library when the
// code runs from one (as the loader found it), otherwise the program it is
// linked into (the system's name of the running program's file, never the
// name it was started by).  Empty when the system cannot tell.
std::string ModuleFileName();

// Absolute path of the file that holds this code, symbolic links resolved:
// the shared library when the code runs from one (libzv.so, zv.dll, ...),
// otherwise the program it is linked into, however that was started
// (through PATH, a symbolic link or a relative path, from any working
// folder).  Data installed beside that file are found from it.  Empty when
// the system cannot tell.
std::string CodeFilePath();

// True when the program is the only process of a console window whose
// input and output are its standard input and output: Windows opened the
// window for it (a double click in the Explorer) and closes it as soon as
// the program ends.  Always false on POSIX systems.
bool RunsInOwnConsole();

// The icon of a message box: none for the parameter file's message, the
// exclamation mark for the grid files' messages.
enum class MessageIcon { kNone, kExclamation };

// A message for the user, with a caption, a text and an icon.  On Windows it
// is a modal message box with no owner window and an OK button; on POSIX
// systems the default sink writes one line "CAPTION: TEXT" to standard
// error (the icon has no counterpart there).
using MessageSink = void (*)(const char* caption, const char* text, MessageIcon icon);

// Shows a message through the current sink.
void ShowMessage(const char* caption, const char* text, MessageIcon icon);

// Replaces the sink; nullptr restores the platform default.  Returns the
// sink that was in place.  Tests use it to see what was shown.
MessageSink SetMessageSink(MessageSink sink);

// True when `path` names a pipe, a socket or a device: opening one can wait
// for a writer forever, and reading one may never end.  Data files are
// never read from such a path.  False for regular files, folders and paths
// that do not exist.
bool IsPipeOrDevice(const std::string& path);

// A whole file's contents in memory, read-only.  Reads through `data` cost
// no system call; the caller keeps every read below `size`.
//
// On POSIX systems the contents are copied into private memory when the
// file is opened: a file mapped directly would raise SIGBUS in the host at
// the first read past its end if another process cut it short while it is
// open.  On Windows the file is mapped (the system refuses to shorten a
// file while a view of it exists).
struct MappedFile {
  const unsigned char* data = nullptr;  // first byte; nullptr when size is 0
  std::size_t size = 0;                 // bytes of the file held
  std::size_t heldBytes = 0;            // bytes of memory held for it (POSIX)
  bool isOpen = false;                  // true between a successful map and its unmap
};

// Brings the file at `path` into memory, read-only.  An empty file maps
// with size 0; a file that shrinks while it is read keeps what was read.
// Returns false, leaving *mapped closed, when the file cannot be opened or
// read (missing, a directory, no permission, no memory).
bool MapFileReadOnly(const std::string& path, MappedFile* mapped);

// Releases a mapping made by MapFileReadOnly; a closed one is left alone.
void UnmapFile(MappedFile* mapped);

}  // namespace zonvert::platform

// Where the tool writes: standard output, or the file of -o.  A regular
// file (or a new one) is written to a temporary file of its own beside it
// and put in its place by a rename only when the whole run has succeeded,
// so a failed run leaves the earlier file as it was and concurrent runs
// each leave a complete file (the last to finish wins).  Anything else (a
// terminal, a device, a FIFO) is written to directly: it is never replaced.
#pragma once

#include <string>

namespace zonvert_cli {

class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  // A file not committed is removed; the earlier file stays.
  ~Output();

  // Finds what -o `name` names, before anything is read: through symbolic
  // links to the file they lead to (a link is kept, its file is written),
  // whether it exists and what it is.  False with a message for a
  // directory or a name that cannot be looked at.
  bool Resolve(const std::string& name, std::string* error);
  // Whether the input file `path`, or the one open on descriptor `fd`, is
  // the file this output replaces (the same file under any name).
  bool Replaces(const std::string& path) const;
  bool ReplacesDescriptor(int fd) const;
  // Opens the output: the temporary file (created exclusively, never
  // through a link, with the mode and, where permitted, the owner of the
  // file it replaces) or the device itself.
  bool Open(std::string* error);
  int fd() const { return fd_; }
  // Puts the written file in place; false with a message when it could not
  // be finished (nothing is then replaced).
  bool Commit(std::string* error);

 private:
  void Discard();

  std::string name_;       // as given
  std::string target_;     // the file written, links followed
  std::string temporary_;  // the temporary file while it is written
  bool exists_ = false;    // target_ exists
  bool direct_ = false;    // written to directly (not a regular file)
  unsigned long long device_ = 0, inode_ = 0;  // of an existing target_
  unsigned mode_ = 0;      // permission bits of an existing target_
  long long owner_ = -1, group_ = -1;
  int fd_ = -1;
};

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that
// no file the tool opens becomes standard output or error by chance.
void OpenStandardDescriptors();

}  // namespace zonvert_cli

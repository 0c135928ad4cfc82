// The parameter file con_dos.asc: text records of an integer code and
// twenty reals, read as fscanf reads "%d" and "%lf".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "projections/zone_record.h"

namespace zonvert {

inline constexpr char kParameterFileName[] = "con_dos.asc";

// Reads the whole file at `path` into *text.  False when it cannot be
// opened, is a pipe or a device, or cannot be held in memory.  The file is
// opened in the C runtime's text mode; see ScanParameterText for CR and
// Ctrl-Z.
bool ReadParameterFile(const std::string& path, std::string* text);

// Reads the file at `path` as ReadParameterFile does (the same refusals and
// the same bytes) in blocks of at most kFileBlockBytes, handed to `block`
// in order, so that a large file is never held whole.  False when the file
// cannot be opened, or as soon as `block` returns false.
inline constexpr std::size_t kFileBlockBytes = 64 * 1024;
bool ReadFileInBlocks(const std::string& path, const std::function<bool(std::string_view)>& block);

// Outcome of a scan of parameter-file text for one key.
enum class ScanResult {
  kFound,       // a complete record with the key was read into *record
  kKeyAbsent,   // the text ended before a record with the key
  kBadToken,    // a token that is not a number stopped the scan
  kCutShort,    // the text ended inside a record
};

// Scans parameter-file text: records of an integer code and twenty reals,
// separated by any white space (CR included); a Ctrl-Z (code 26) ends the
// text.  Numbers read as fscanf reads them with "%d" and "%lf"
// (NumberScanner), except that a code beyond 32 bits is a bad token.  The
// first record whose code equals `key` is stored in *record; on any other
// outcome *record is left alone.
ScanResult ScanParameterText(std::string_view text, int32_t key, ZoneParams* record);

// Every record of a parameter text, parsed once: for each key the record a
// scan for that key would find.  Parsing stops where a scan would stop (a
// bad token, a record cut short), so a key beyond that point is absent, as
// it is for the scan.
class ParameterIndex {
 public:
  explicit ParameterIndex(std::string_view text);

  // The record of `key`, or nullptr.
  const ZoneParams* Find(int32_t key) const;

  // How parsing ended: kKeyAbsent when the whole text was read.
  ScanResult end() const { return end_; }
  // Characters of the text read when parsing ended (at a bad token, just
  // after it).
  std::size_t endOffset() const { return endOffset_; }
  std::size_t size() const { return records_.size(); }

 private:
  std::unordered_map<int32_t, ZoneParams> records_;
  ScanResult end_ = ScanResult::kKeyAbsent;
  std::size_t endOffset_ = 0;
};

}  // namespace zonvert

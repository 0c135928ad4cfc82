// The parameter file: reading it whole, scanning it for one key, and
// indexing every record of it.
#include "zones/parameter_file.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "platform/platform.h"
#include "zones/number_scanner.h"

namespace zonvert {
namespace {

constexpr char kEndOfFile = 26;  // Ctrl-Z ends a text file

// Largest file size read in one piece, bytes; larger files are read in blocks.
constexpr long kLargestPresizedFile = 64L * 1024 * 1024;

std::string_view CutAtEndOfFile(std::string_view text) {
  const size_t eof = text.find(kEndOfFile);
  return eof == std::string_view::npos ? text : text.substr(0, eof);
}

// Reads one record after its code: twenty numbers into *record (or, with
// nullptr, for their syntax only).
ScanResult ReadRecordBody(NumberScanner* reader, ZoneParams* record) {
  for (double& value : record->p) {
    if (reader->AtEnd()) return ScanResult::kCutShort;
    if (!reader->ReadDouble(&value)) return ScanResult::kBadToken;
  }
  return ScanResult::kFound;
}

}  // namespace

// The size known from the start is read in one piece; whatever follows it
// (a file that grows meanwhile, or one whose size cannot be told) in blocks.
//
// The file is opened in the C runtime's text mode ("r"): on Windows the
// runtime turns CR LF into LF and ends the file at a Ctrl-Z (so fewer bytes
// than the size arrive); on POSIX systems text mode reads the bytes as they
// are.  The scan treats CR as white space and ends the text at a Ctrl-Z
// itself, so a file written on Windows scans alike on every platform.
bool ReadParameterFile(const std::string& path, std::string* text) {
  // A pipe could hold the call forever and a device could fill the memory:
  // neither is read.
  if (platform::IsPipeOrDevice(path)) return false;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  bool complete = true;
  try {
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    std::rewind(file);
    // Only a plausible size is taken on trust: a folder or a device can
    // report any offset as its end.
    if (size > 0 && size <= kLargestPresizedFile) {
      text->resize(static_cast<size_t>(size));
      text->resize(std::fread(text->data(), 1, text->size(), file));
    }
    char buffer[8192];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, count);
  } catch (const std::exception&) {
    // Out of memory (an endless device given as the file): nothing of the
    // file is used, as if it could not be read.
    complete = false;
  }
  std::fclose(file);
  return complete;
}

bool ReadFileInBlocks(const std::string& path, const std::function<bool(std::string_view)>& block) {
  if (platform::IsPipeOrDevice(path)) return false;
  std::vector<char> buffer(kFileBlockBytes);
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  bool complete = true;
  try {
    size_t count;
    while (complete && (count = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
      complete = block(std::string_view(buffer.data(), count));
    }
  } catch (...) {
    std::fclose(file);
    throw;
  }
  std::fclose(file);
  return complete;
}

ScanResult ScanParameterText(std::string_view text, int32_t key, ZoneParams* record) {
  NumberScanner reader(CutAtEndOfFile(text));
  ZoneParams candidate;
  while (!reader.AtEnd()) {
    int32_t code;
    if (!reader.ReadInt(&code)) return ScanResult::kBadToken;
    // The numbers of other records are read for their syntax only: a
    // number that does not read ends the scan wherever it stands.
    if (code != key) {
      for (int i = 0; i < kZoneParamCount; ++i) {
        if (reader.AtEnd()) return ScanResult::kCutShort;
        if (!reader.ReadDouble(nullptr)) return ScanResult::kBadToken;
      }
      continue;
    }
    const ScanResult result = ReadRecordBody(&reader, &candidate);
    if (result == ScanResult::kFound) *record = candidate;
    return result;
  }
  return ScanResult::kKeyAbsent;
}

ParameterIndex::ParameterIndex(std::string_view text) {
  NumberScanner reader(CutAtEndOfFile(text));
  while (!reader.AtEnd()) {
    int32_t code;
    if (!reader.ReadInt(&code)) {
      end_ = ScanResult::kBadToken;
      endOffset_ = reader.position();
      return;
    }
    ZoneParams record;
    const ScanResult result = ReadRecordBody(&reader, &record);
    if (result != ScanResult::kFound) {
      end_ = result;
      endOffset_ = reader.position();
      return;
    }
    records_.try_emplace(code, record);  // the first record of a key wins
  }
}

const ZoneParams* ParameterIndex::Find(int32_t key) const {
  const auto it = records_.find(key);
  return it == records_.end() ? nullptr : &it->second;
}

}  // namespace zonvert

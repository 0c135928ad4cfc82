// The datum registry and grid files of a context (context.h, DatumData):
// where grid files are searched for, and the cache that opens each once.
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/context.h"
#include "platform/platform.h"

namespace zonvert::engine {
namespace {

// Environment variables naming folders of grid files, searched in this
// order after the data directory: zonvert's own, then the two names of the
// folder other geodetic software keeps its grids in.
constexpr const char* kGridEnvironment[] = {"ZONVERT_DATA", "PROJ_DATA", "PROJ_LIB"};

void AddDirectory(const std::string& dir, std::vector<std::string>* dirs) {
  std::string d = dir;
  while (d.size() > 1 && (d.back() == '/' || d.back() == '\\')) d.pop_back();
  if (d.empty()) return;
  for (const std::string& known : *dirs) {
    if (known == d) return;
  }
  dirs->push_back(std::move(d));
}

constexpr char kNadconLatitude[] = ".las";  // the file a NADCON pair is opened by

[[maybe_unused]] std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::vector<std::string> GridSearchDirectories(const std::string& dataDir) {
  std::vector<std::string> dirs;
  AddDirectory(dataDir, &dirs);
  const std::string separator = platform::kPathListSeparator;
  for (const char* name : kGridEnvironment) {
    const std::string list = platform::EnvironmentValue(name);
    size_t start = 0;
    while (start <= list.size()) {
      const size_t end = list.find(separator, start);
      const size_t stop = end == std::string::npos ? list.size() : end;
      AddDirectory(list.substr(start, stop - start), &dirs);
      if (end == std::string::npos) break;
      start = end + separator.size();
    }
  }
  for (const std::string& dir : platform::SystemGridDirectories()) AddDirectory(dir, &dirs);
  return dirs;
}

// A folder's entries by their names in lower case (ASCII letters), the
// first in the folder's order where names differ in case only, as read at
// the folder's modification time `modified`.
struct DatumData::FolderListing {
  std::filesystem::file_time_type modified;
  std::unordered_map<std::string, std::string> byLowerName;
};

DatumData::DatumData(std::string dataDir, std::vector<std::string> gridDirs)
    : dataDir_(std::move(dataDir)), gridDirs_(std::move(gridDirs)) {}

std::string DatumData::EntryNamedIgnoringCase(const std::string& dir, const std::string& name) const {
#ifdef _WIN32
  return platform::EntryNamedIgnoringCase(dir, name);  // the file system ignores case
#else
  // Each missing grid name is looked for in every folder: a listing read
  // once (while the folder is not changed: a file installed changes its
  // time) spares a read of the whole folder per name.
  std::error_code ec;
  const std::filesystem::file_time_type modified = std::filesystem::last_write_time(dir, ec);
  if (ec) return platform::EntryNamedIgnoringCase(dir, name);
  auto known = folders_.find(dir);
  if (known == folders_.end() || known->second.modified != modified) {
    FolderListing listing{modified, {}};
    std::filesystem::directory_iterator entry(dir, ec);
    for (; !ec && entry != std::filesystem::directory_iterator(); entry.increment(ec)) {
      std::string entryName = entry->path().filename().string();
      listing.byLowerName.emplace(LowerAscii(entryName), std::move(entryName));
    }
    if (ec) return "";  // the folder cannot be read
    known = folders_.insert_or_assign(dir, std::move(listing)).first;
  }
  const auto found = known->second.byLowerName.find(LowerAscii(name));
  return found == known->second.byLowerName.end() ? "" : found->second;
#endif
}

DatumData::~DatumData() = default;

const datum::Registry* DatumData::Registry(std::string* problem) const {
  std::call_once(registryOnce_, [this] {
    try {
      std::string why;
      registry_ = datum::Registry::Load(dataDir_, &why);
      if (registry_ == nullptr) registryProblem_ = why.empty() ? "not readable" : why;
    } catch (const std::bad_alloc&) {
      registry_.reset();
      registryProblem_ = "out of memory";
    }
  });
  if (problem != nullptr) *problem = registryProblem_;
  return registry_.get();
}

datum::FoundGrid DatumData::FindGrid(const std::vector<datum::GridName>& names) const {
  datum::FoundGrid unusable;  // the first file found that could not be opened
  for (const datum::GridName& name : names) {
    if (name.name.empty()) continue;
    for (const std::string& dir : gridDirs_) {
      std::string path = dir + platform::kPathSeparator + name.name;
      std::lock_guard<std::mutex> lock(gridsMutex_);
      auto known = grids_.find(path);
      if (known == grids_.end()) {
        // A NADCON pair may be named by its base name ("conus").
        if (!IsRegularFile(path)) {
          const bool baseName = name.name.find('.') == std::string::npos;
          // Grid names differ in case between registries and the files
          // other software installs (CHENyx06_ETRS.gsb, CHENYX06_etrs.gsb).
          const std::string other =
              baseName ? "" : EntryNamedIgnoringCase(dir, name.name);
          if (!other.empty() && IsRegularFile(dir + platform::kPathSeparator + other)) {
            path = dir + platform::kPathSeparator + other;
          } else if (baseName && IsRegularFile(path + kNadconLatitude)) {
            path += kNadconLatitude;
          } else {
            continue;  // not cached: it may be installed later
          }
          known = grids_.find(path);
        }
      }
      if (known == grids_.end()) {
        datum::FoundGrid opened;
        opened.path = path;
        opened.grid = datum::HorizontalGrid::Open(path, &opened.why);
        known = grids_.emplace(path, std::move(opened)).first;
      }
      datum::FoundGrid found = known->second;
      if (found.grid != nullptr) {
        found.inverse = name.inverse;
        found.why.clear();
        return found;
      }
      if (unusable.why.empty()) {
        unusable.why = path + ": " + found.why;
      }
    }
  }
  return unusable;
}

}  // namespace zonvert::engine

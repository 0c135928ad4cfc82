// The datum registry and grid files of a context (context.h, DatumData):
// where grid files are searched for, and the cache that opens each once.
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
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

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::FileSystemPath(path), ec);
}

// A name with its ASCII letters in lower case.
std::string FoldedCase(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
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

DatumData::DatumData(std::string dataDir, std::vector<std::string> gridDirs,
                     std::shared_ptr<const NadconPairCache> nadcon)
    : dataDir_(std::move(dataDir)),
      gridDirs_(std::move(gridDirs)),
      nadcon_(std::move(nadcon)),
      finder_([this](const std::vector<datum::GridName>& names) { return FindGrid(names); }) {}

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

std::shared_ptr<const std::vector<datum::Operation>> DatumData::Operations(int crsA, int crsB) const {
  {
    std::lock_guard<std::mutex> lock(operationsMutex_);
    const auto known = operations_.find({crsA, crsB});
    if (known != operations_.end()) return known->second;
  }
  // Built outside the lock (grids are opened under their own); two threads
  // that build the same pair at once keep the first one stored.
  auto built = std::make_shared<std::vector<datum::Operation>>();
  if (const datum::Registry* registry = Registry()) {
    const std::vector<datum::Registry::Path> paths = registry->Paths(crsA, crsB);
    bool direct = !paths.empty();
    bool runs = false;
    for (const datum::Registry::Path& path : paths) {
      built->push_back(datum::BuildOperation(*registry, path, finder_));
      direct = direct && path.operations.size() == 1;
      runs = runs || built->back().Available();
    }
    // Direct operations none of which can run (their grids are missing or
    // damaged): the chains of two through another datum join them, as
    // where no direct operation exists.
    if (direct && !runs) {
      for (const datum::Registry::Path& path : registry->IndirectPaths(crsA, crsB)) {
        built->push_back(datum::BuildOperation(*registry, path, finder_));
      }
    }
    datum::RankOperations(built.get());
    datum::LinkReplacements(built.get());
  }
  std::lock_guard<std::mutex> lock(operationsMutex_);
  return operations_.emplace(std::make_pair(crsA, crsB), std::move(built)).first->second;
}

const DatumData::FolderListing& DatumData::Listing(std::size_t dir) const {
  std::call_once(listingOnce_, [this] {
    listings_.resize(gridDirs_.size());
    for (std::size_t k = 0; k < gridDirs_.size(); ++k) {
      std::error_code ec;
      std::filesystem::directory_iterator entries(platform::FileSystemPath(gridDirs_[k]), ec);
      if (ec) continue;  // a folder that cannot be read holds no grid
      for (const auto& entry : entries) {
        const std::string name = platform::FileName(entry.path().filename());
        listings_[k].names.insert(name);
        listings_[k].folded.emplace(FoldedCase(name), name);
      }
    }
  });
  return listings_[dir];
}

std::string DatumData::EntryOf(std::size_t dir, const std::string& name) const {
  const FolderListing& listing = Listing(dir);
  if (listing.names.count(name) != 0) return name;
  // Grid names differ in case between registries and the files other
  // software installs (CHENyx06_ETRS.gsb, CHENYX06_etrs.gsb).
  const auto folded = listing.folded.find(FoldedCase(name));
  return folded != listing.folded.end() ? folded->second : std::string();
}

std::vector<DatumData::GridCandidate> DatumData::GridCandidates(
    const std::vector<datum::GridName>& names, bool nadconBaseNames) const {
  std::vector<GridCandidate> candidates;
  for (const datum::GridName& name : names) {
    if (name.name.empty()) continue;
    for (std::size_t dir = 0; dir < gridDirs_.size(); ++dir) {
      // The folders are listed once per context, so that a name no folder
      // has costs no look at the disk.  A NADCON pair may be named by its
      // base name ("conus").
      std::string entry = EntryOf(dir, name.name);
      if (entry.empty() && nadconBaseNames && name.name.find('.') == std::string::npos) {
        entry = EntryOf(dir, name.name + kNadconLatitude);
      }
      if (entry.empty()) continue;
      candidates.push_back({gridDirs_[dir] + platform::kPathSeparator + entry, name.inverse});
    }
  }
  return candidates;
}

namespace {

// The first candidate that opens (through `cache`, under `mutex`: each
// path opened once), with its direction; else the reason of the first
// file found that could not be opened.
template <class Found, class Open>
Found FirstThatOpens(const std::vector<DatumData::GridCandidate>& candidates, std::mutex& mutex,
                     std::unordered_map<std::string, Found>& cache, Open open) {
  Found unusable;  // the first file found that could not be opened
  for (const DatumData::GridCandidate& candidate : candidates) {
    const std::string& path = candidate.path;
    std::lock_guard<std::mutex> lock(mutex);
    auto known = cache.find(path);
    if (known == cache.end()) {
      if (!IsRegularFile(path)) continue;
      Found opened;
      opened.path = path;
      opened.grid = open(path, &opened.why);
      known = cache.emplace(path, std::move(opened)).first;
    }
    Found found = known->second;
    if (found.grid != nullptr) {
      found.inverse = candidate.inverse;
      found.why.clear();
      return found;
    }
    if (unusable.why.empty()) {
      // "PATH is damaged: reason", the path named once.
      unusable.why = found.why.rfind(path, 0) == 0 ? found.why : path + " is damaged: " + found.why;
    }
  }
  return unusable;
}

}  // namespace

datum::FoundGrid DatumData::FindGrid(const std::vector<datum::GridName>& names) const {
  return FirstThatOpens(GridCandidates(names, true), gridsMutex_, grids_,
                        [this](const std::string& path, std::string* why) {
                          return datum::HorizontalGrid::Open(path, why, nadcon_.get());
                        });
}

datum::FoundVerticalGrid DatumData::FindVerticalGrid(const std::vector<datum::GridName>& names) const {
  return FirstThatOpens(GridCandidates(names, false), gridsMutex_, verticalGrids_,
                        [](const std::string& path, std::string* why) {
                          return datum::VerticalGrid::Open(path, why);
                        });
}

}  // namespace zonvert::engine

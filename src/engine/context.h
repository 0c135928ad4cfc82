// The engine's context and zone objects behind the opaque types of zv.h.
// Both are filled once, when opened, and only read afterwards: any number
// of threads may share them.
#pragma once

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "datum/operation.h"
#include "datum/registry.h"
#include "datum/vertical_grid.h"
#include "engine/definitions.h"
#include "nadcon/nadcon.h"
#include "projections/angles.h"
#include "projections/units.h"
#include "zones/catalogue.h"
#include "zones/parameter_file.h"
#include "zones/zone.h"
#include "zv.h"

namespace zonvert::engine {

inline constexpr double kQuarterTurnDeg = 90.0;  // degrees, largest latitude
using angles::kFullTurnDeg;
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A geographic point the engine converts: both coordinates finite, the
// latitude within +-90 degrees.
inline bool IsSoundGeographic(double latDeg, double lonDeg) {
  return std::isfinite(latDeg) && std::isfinite(lonDeg) && std::fabs(latDeg) <= kQuarterTurnDeg;
}

// Writes `message` into the caller's buffer of `size` bytes, cut to fit
// and terminated; nothing when the buffer is NULL or empty.
inline void SetError(char* error, size_t size, const std::string& message) {
  if (error == nullptr || size == 0) return;
  const size_t length = message.size() < size - 1 ? message.size() : size - 1;
  std::memcpy(error, message.data(), length);
  error[length] = '\0';
}

// The NADCON grids of a context (shift.cpp).
struct ShiftGrids;

// The grids of a context, read when they are first needed: at the first
// shift or the first zv_context_report, whichever comes first, once
// (std::call_once), so that commands that shift nothing read no grid.
// Shared by every thread; read-only once loaded.
class LazyShiftGrids {
 public:
  // `dataDir` ends in its separator; each area's pair is read through
  // `cache` (the context's, shared with DatumData), or read on its own
  // when `cache` is nullptr.
  LazyShiftGrids(std::string dataDir, std::shared_ptr<const NadconPairCache> cache);
  ~LazyShiftGrids();

  // The grids, read on the first call.  Areas that cannot be read are left
  // out; out of memory leaves every area out.
  const ShiftGrids& Get(const std::string& openReport) const;

  // `openReport` followed by one line per area left out; reads the grids
  // on the first call.  Valid while this object lives.
  const std::string& Report(const std::string& openReport) const;

 private:
  void Load(const std::string& openReport) const;

  std::string dataDir_;
  std::shared_ptr<const NadconPairCache> cache_;
  mutable std::once_flag once_;
  mutable std::unique_ptr<const ShiftGrids> owned_;
  mutable const ShiftGrids* grids_ = nullptr;  // owned_, or a set of no area
  mutable std::string report_;
};

// The datum registry and the grids of its operations, of one context.
// The registry is read at the first transformer that needs it (once,
// std::call_once); a grid file is opened at the first operation that needs
// it and then shared by every transformer of the context (a cache under a
// mutex), so that each file is read once whatever the threads do.
class DatumData {
 public:
  // `dataDir` without its trailing separator; `gridDirs` the folders
  // searched for grid files, in order (the data directory first); NADCON
  // pairs are read through `nadcon` (the context's, shared with
  // LazyShiftGrids) when it is not nullptr.
  DatumData(std::string dataDir, std::vector<std::string> gridDirs,
            std::shared_ptr<const NadconPairCache> nadcon = nullptr);
  ~DatumData();

  // The registry, or nullptr when its files cannot be read (*problem says
  // why; the engine then keeps the NADCON step between NAD 27 and NAD 83).
  const datum::Registry* Registry(std::string* problem = nullptr) const;

  // The first of `names` found in the first folder that has it, opened
  // once per context.  A file that exists but cannot be opened is passed
  // over, its reason kept in FoundGrid::why when no other file serves.
  datum::FoundGrid FindGrid(const std::vector<datum::GridName>& names) const;
  // FindGrid as the operations' builders take it.
  const datum::GridFinder& Finder() const { return finder_; }
  // The vertical grid (geoid model, vertical offsets) of the first of
  // `names` found in the first folder that has it, searched for as FindGrid
  // searches (no NADCON base names), opened once per context.
  datum::FoundVerticalGrid FindVerticalGrid(const std::vector<datum::GridName>& names) const;
  // The files that may hold the grid of `names`, in the order they are
  // tried: for each name, each folder that has an entry of that name (or,
  // with `nadconBaseNames`, of a name without extension followed by .las),
  // with the name's direction.
  struct GridCandidate {
    std::string path;
    bool inverse;
  };
  std::vector<GridCandidate> GridCandidates(const std::vector<datum::GridName>& names,
                                            bool nadconBaseNames) const;

  // The registry's operations from the geographic CRS `crsA` to `crsB`,
  // built with their grids and ranked once per context (a transformer
  // opened again between the same systems takes them from here; grids
  // installed while the context is open are seen by contexts opened
  // afterwards).  Empty without the registry.
  std::shared_ptr<const std::vector<datum::Operation>> Operations(int crsA, int crsB) const;

  const std::vector<std::string>& GridDirs() const { return gridDirs_; }
  const std::string& DataDir() const { return dataDir_; }

 private:
  // The entries of a grid folder: as written, and by their names folded
  // to lower case.
  struct FolderListing {
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> folded;
  };
  // The listing of gridDirs_[dir], read once per context with the others.
  const FolderListing& Listing(std::size_t dir) const;
  // The entry of gridDirs_[dir] named `name`, or one that differs only in
  // the case of its letters; "" for none.
  std::string EntryOf(std::size_t dir, const std::string& name) const;

  std::string dataDir_;
  std::vector<std::string> gridDirs_;
  std::shared_ptr<const NadconPairCache> nadcon_;
  datum::GridFinder finder_;
  mutable std::once_flag listingOnce_;
  mutable std::vector<FolderListing> listings_;
  mutable std::once_flag registryOnce_;
  mutable std::unique_ptr<const datum::Registry> registry_;
  mutable std::string registryProblem_;
  mutable std::mutex gridsMutex_;
  mutable std::unordered_map<std::string, datum::FoundGrid> grids_;  // by path
  mutable std::unordered_map<std::string, datum::FoundVerticalGrid> verticalGrids_;  // by path
  mutable std::mutex operationsMutex_;
  mutable std::map<std::pair<int, int>, std::shared_ptr<const std::vector<datum::Operation>>>
      operations_;  // by source and target CRS
};

// The folders searched for grid files: `dataDir`, then those of the
// environment variables ZONVERT_DATA, PROJ_DATA and PROJ_LIB (each a list),
// then the system's; without repeats.
std::vector<std::string> GridSearchDirectories(const std::string& dataDir);

// The index of the NADCON area (NadconUnregisteredTable's order) whose
// grid holds the point, a whole turn east or west too; -1 for none.
int NadconAreaOf(const ShiftGrids& grids, double lat, double lon);

// Shifts n points (see zv_shift).
size_t ShiftPoints(const ShiftGrids& grids, bool toNad83, size_t n, const double* lat,
                   const double* lon, double* outLat, double* outLon, int* status);

}  // namespace zonvert::engine

struct zv_context {
  std::string dataDir;  // without a trailing separator
  std::unique_ptr<zonvert::ParameterIndex> parameters;
  std::unique_ptr<const std::string> catalogueText;  // the rows' texts view into it
  std::vector<zonvert::CatalogueRow> catalogue;
  // Keys and EPSG rows by hash, so that a name opens without a scan of
  // the catalogue.
  zonvert::CatalogueIndex index;
  std::unique_ptr<zonvert::engine::LazyShiftGrids> grids;  // read at the first shift
  std::unique_ptr<zonvert::engine::DatumData> datum;       // registry and grids of operations
  std::string report;  // what the open left out (zv_context_report adds the grids')
  // EPSG's axis letters of the projected systems whose axes are not
  // easting then northing ("ne", "ws", "sw"), by EPSG code, from axes.csv;
  // empty when the file is missing.
  std::unordered_map<int, std::string> axes;
};

struct zv_zone {
  const zv_context* context = nullptr;
  zonvert::Zone zone;
  int row = -1;                        // catalogue row, or -1
  bool namedByEpsg = false;            // opened by an EPSG code
  bool valuesFromCall = false;         // parameters from the call (nn61, Mercator by zone code)
  int namedUnit = -1;                  // grid unit the name implies, or -1
  bool south = false;
  bool arcSeconds = false;             // angles in arc-seconds
  int gridUnit = ZV_METRE;             // grid unit applied
  double metresPerGridUnit = 1.0;      // 1, 1200/3937, 0.3048 or an EPSG row's +to_meter
  bool westing = false;                // EPSG row: grid x = -(kernel x)
  bool southing = false;               // EPSG row: grid y = -(kernel y)
  double centralMeridianDeg = 0.0;     // for the longitude reduction
  double semiMajorAxis = 0.0;          // metres, of the kernel's ellipsoid
  double eccentricitySquared = 0.0;    // of the kernel's ellipsoid
  zonvert::ZoneSettings settings;      // as opened (zv_zone_wkt)
  zonvert::AreaOfUse area;             // the catalogue's area of use, degrees
  // A zone opened from a definition: the row it stands for (row is -1).
  std::shared_ptr<const zonvert::engine::DefinedSystem> defined;
};

namespace zonvert::engine {
// The catalogue row of a zone (its own for a zone opened from a
// definition), or nullptr for a bare zone code.
inline const CatalogueRow* RowOf(const zv_zone& zone) {
  if (zone.defined != nullptr) return &zone.defined->row;
  return zone.row >= 0 ? &zone.context->catalogue[static_cast<size_t>(zone.row)] : nullptr;
}
}  // namespace zonvert::engine

// The engine's C interface (zv.h): contexts, zones, batch conversion and the
// zone catalogue.  Every object is filled when it is opened and only read
// afterwards, so calls from many threads need no lock.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>

#include "engine/context.h"
#include "engine/zone_ops.h"
#include "platform/platform.h"
#include "projections/angles.h"
#include "projections/batch_kernels.h"
#include "projections/kernel.h"
#include "projections/units.h"
#include "zones/crs_definition.h"
#include "zones/crs_name.h"
#include "zones/epsg_kernel.h"
#include "zones/exact_kernel.h"
#include "zones/zone_code.h"
#include "zones/zones_at.h"
#include "zv.h"

namespace zonvert::engine {
namespace {

constexpr char kCatalogueFileName[] = "zones.csv";
// EPSG's axis order of the projected systems (see LoadAxes).
constexpr char kAxesFileName[] = "axes.csv";
constexpr size_t kLargestAxesBytes = size_t{1} << 20;
// The catalogue is held whole (about 1.5 MB as generated): a file a
// hundred times the size of every EPSG system is refused before it is read.
constexpr std::uintmax_t kLargestCatalogueBytes = std::uintmax_t{256} << 20;
constexpr char kDataEnvironment[] = "ZONVERT_DATA";

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string WithoutTrailingSeparator(std::string dir) {
  while (dir.size() > 1 && IsSeparator(dir.back())) dir.pop_back();
  return dir;
}

// The directory of the file that holds the engine (libzv, or the program
// it is linked into, links resolved), without its separator.
std::string ModuleDirectory() {
  std::string name = platform::CodeFilePath();
  const size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? std::string(".") : name.substr(0, cut);
}

// The data installed with the library: the first of the platform's folders
// beside the code (platform::InstalledDataDirectories) that holds the
// parameter file, else the last of them.
std::string InstalledDataDirectory() {
  const std::vector<std::string> folders = platform::InstalledDataDirectories(ModuleDirectory());
  std::string probe;
  for (size_t i = 0; i + 1 < folders.size(); ++i) {
    if (ReadParameterFile(folders[i] + platform::kPathSeparator + kParameterFileName, &probe)) {
      return folders[i];
    }
  }
  return folders.back();
}

// Digits only, no sign: a name that reads as a zone code and could be an
// EPSG code as well.
bool IsBareNumber(std::string_view name) {
  const NumberedName numbered = ParseCrsName(name);
  return numbered.form == NameForm::kBareNumber && numbered.digits.front() >= '0' &&
         numbered.digits.front() <= '9';
}

// The EPSG reading of a bare number: a zone of the catalogue that carries
// it as an EPSG code (in some unit or hemisphere), else EPSG's own row of
// it; nullptr when the name is no bare number or no EPSG code of the
// catalogue.  A bare number with an EPSG reading names no one row.
const CatalogueRow* EpsgReadingOf(const zv_context& context, std::string_view name) {
  if (!IsBareNumber(name)) return nullptr;
  const std::string digits(TrimNameBlanks(name));
  const std::vector<size_t> rows = RowsWithEpsg(context.catalogue, digits);
  if (!rows.empty()) return &context.catalogue[rows[0]];
  const auto own = context.index.epsgRows.find(digits);
  return own != context.index.epsgRows.end() ? &context.catalogue[own->second] : nullptr;
}

// How a data file of the context reads.
enum class DataFile { kRead, kMissing, kUnreadable };

// Reads the file at `path` in blocks (ReadFileInBlocks); kUnreadable also
// when `block` stops the reading.
DataFile ReadDataFile(const std::string& path, const std::function<bool(std::string_view)>& block) {
  std::error_code ec;
  const std::filesystem::file_type type =
      std::filesystem::status(platform::FileSystemPath(path), ec).type();
  if (type == std::filesystem::file_type::not_found) return DataFile::kMissing;
  // A folder, pipe or device in the file's place is not a file to read.
  if (type != std::filesystem::file_type::regular) return DataFile::kUnreadable;
  return ReadFileInBlocks(path, block) ? DataFile::kRead : DataFile::kUnreadable;
}

// The line of `offset` in `text`, counted from 1.
size_t LineOf(std::string_view text, size_t offset) {
  size_t line = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n' ? 1 : 0;
  return line;
}

// Indexes the parameter text and reads the zone catalogue of the data
// directory `prefix` (ending in its separator) into `context`.  A damaged
// parameter file (a token that is not a number, a record cut short) and a
// catalogue that cannot be read or is damaged are refused: false with the
// file and line in *why.  A missing catalogue leaves it empty, with a line
// in the report.
bool LoadCatalogues(const std::string& prefix, std::string_view parameterText, zv_context* context,
                    std::string* why) {
  context->parameters = std::make_unique<ParameterIndex>(parameterText);
  switch (context->parameters->end()) {
    case ScanResult::kKeyAbsent:
    case ScanResult::kFound:
      break;
    case ScanResult::kBadToken:
    case ScanResult::kCutShort:
      *why = "the parameter file " + prefix + kParameterFileName + " is damaged: line " +
             std::to_string(LineOf(parameterText, context->parameters->endOffset())) + ": " +
             (context->parameters->end() == ScanResult::kBadToken
                  ? "a record holds something that is not a number"
                  : "the last record is cut short");
      return false;
  }

  // The catalogue is read whole and kept: its rows' texts view into it.
  const std::string path = prefix + kCatalogueFileName;
  std::error_code ec;
  const std::filesystem::file_type type =
      std::filesystem::status(platform::FileSystemPath(path), ec).type();
  if (type == std::filesystem::file_type::not_found) {
    context->report += std::string(kCatalogueFileName) + ": not found; the catalogue is empty\n";
    return true;
  }
  // A folder, pipe or device in the file's place is not a file to read.
  if (type != std::filesystem::file_type::regular || platform::IsPipeOrDevice(path)) {
    *why = "cannot read the zone catalogue " + path;
    return false;
  }
  const std::uintmax_t bytes = std::filesystem::file_size(platform::FileSystemPath(path), ec);
  if (!ec && bytes > kLargestCatalogueBytes) {
    *why = "the zone catalogue " + path + " is damaged: " + std::to_string(bytes) +
           " bytes, more than a catalogue holds (" + std::to_string(kLargestCatalogueBytes) + ")";
    return false;
  }
  auto text = std::make_unique<std::string>();
  if (!ec) text->reserve(static_cast<size_t>(bytes));
  const auto keep = [&](std::string_view block) {
    if (text->size() + block.size() > kLargestCatalogueBytes) return false;  // grown while read
    text->append(block);
    return true;
  };
  if (ReadDataFile(path, keep) != DataFile::kRead) {
    *why = "cannot read the zone catalogue " + path;
    return false;
  }
  std::string problem;
  if (!ParseCatalogue(text.get(), &context->catalogue, &problem)) {
    *why = "the zone catalogue " + path + " is damaged: " + problem;
    return false;
  }
  context->catalogueText = std::move(text);
  context->index = BuildCatalogueIndex(context->catalogue);
  return true;
}

// Reads axes.csv of the data directory `prefix` into context->axes: a
// header "epsg,axes", '#' lines, rows "CODE,LETTERS".  A missing file
// leaves every system easting, northing; a damaged one (a row that is not
// a code and two axis letters) is left out whole, with a line in the
// report.  Two letters: one of e, w and one of n, s.
void LoadAxes(const std::string& prefix, zv_context* context) {
  std::string text;
  const auto keep = [&](std::string_view block) {
    if (text.size() + block.size() > kLargestAxesBytes) return false;
    text.append(block);
    return true;
  };
  const DataFile read = ReadDataFile(prefix + kAxesFileName, keep);
  if (read == DataFile::kMissing) return;
  std::unordered_map<int, std::string> axes;
  std::string problem = read == DataFile::kUnreadable ? "cannot be read" : "";
  size_t start = 0;
  size_t line = 0;
  bool header = true;
  while (problem.empty() && start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view row(text.data() + start, end - start);
    start = end + 1;
    ++line;
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (row.empty() || row.front() == '#') continue;
    if (header) {
      header = false;
      if (row != "epsg,axes") problem = "line 1: the header is not epsg,axes";
      continue;
    }
    const size_t comma = row.find(',');
    int code = 0;
    const char* first = row.data();
    const char* last = comma == std::string_view::npos ? first : row.data() + comma;
    const auto [next, ec] = std::from_chars(first, last, code);
    const std::string_view letters = comma == std::string_view::npos ? "" : row.substr(comma + 1);
    const auto eastWest = [](char c) { return c == 'e' || c == 'w'; };
    const auto northSouth = [](char c) { return c == 'n' || c == 's'; };
    // One east or west axis and one north or south axis, in either order.
    const bool grid = letters.size() == 2 &&
                      ((eastWest(letters[0]) && northSouth(letters[1])) ||
                       (northSouth(letters[0]) && eastWest(letters[1])));
    if (ec != std::errc() || next != last || code <= 0 || !grid) {
      problem = "line " + std::to_string(line) + ": not an EPSG code and two axis letters";
    } else {
      axes[code] = std::string(letters);
    }
  }
  if (!problem.empty()) {
    context->report += std::string(kAxesFileName) + ": " + problem +
                       "; every projected system is written easting, northing\n";
    return;
  }
  context->axes = std::move(axes);
}

int GridUnitOf(CatalogueUnit unit) {
  switch (unit) {
    case CatalogueUnit::kMetre: return ZV_METRE;
    case CatalogueUnit::kUsFoot: return ZV_US_FOOT;
    case CatalogueUnit::kFoot: return ZV_FOOT;
    default: return -1;
  }
}

double MetresPerGridUnit(int gridUnit) {
  switch (gridUnit) {
    case ZV_US_FOOT: return units::kExactUsFootMetres;
    case ZV_FOOT: return units::kInternationalFootMetres;
    default: return 1.0;
  }
}

// The latitude of true scale and central meridian of a Mercator zone
// named by its EPSG code, degrees.
constexpr double kEpsgMercatorDeg = 0.0;

bool OptionsAreValid(const zv_zone_options& o, std::string* why) {
  if (o.grid_unit != ZV_METRE && o.grid_unit != ZV_US_FOOT && o.grid_unit != ZV_FOOT &&
      o.grid_unit != ZV_ZONE_UNIT) {
    *why = "grid_unit must be ZV_METRE, ZV_US_FOOT, ZV_FOOT or ZV_ZONE_UNIT";
  } else if (o.angle_unit != ZV_DEGREE && o.angle_unit != ZV_ARC_SECOND) {
    *why = "angle_unit must be ZV_DEGREE or ZV_ARC_SECOND";
  } else if (o.hemisphere != ZV_HEMISPHERE_AUTO && o.hemisphere != ZV_NORTH &&
             o.hemisphere != ZV_SOUTH) {
    *why = "hemisphere must be ZV_HEMISPHERE_AUTO, ZV_NORTH or ZV_SOUTH";
  } else if (o.method != ZV_METHOD_LEGACY && o.method != ZV_METHOD_EXACT) {
    *why = "method must be ZV_METHOD_LEGACY or ZV_METHOD_EXACT";
  } else {
    return true;
  }
  return false;
}

// The values a zone takes from the call (zv.h, "Values from the call"):
// ZV_ERR_NONE when the zone has what it needs, else the error code and a
// message naming the field.  Zones that take none of them ignore them.
int CheckCallValues(int32_t code, const zv_zone_options& o, const std::string& label,
                    std::string* why) {
  if (IsBlockCode(code) && code % 100 == kSuffixUserMeridian) {
    if (std::isnan(o.central_meridian)) {
      *why = label + " takes its central meridian from the call: central_meridian is not given";
      return ZV_ERR_MISSING_CENTRAL_MERIDIAN;
    }
    if (!std::isfinite(o.central_meridian)) {
      *why = "central_meridian must be a finite number of degrees";
      return ZV_ERR_ARGUMENT;
    }
  }
  if (FamilyOfZone(code) == Family::kMercator) {
    const bool noLat = std::isnan(o.merc_lat_ts);
    const bool noMeridian = std::isnan(o.merc_central_meridian);
    if (noLat || noMeridian) {
      *why = label + " takes its latitude of true scale and central meridian from the call: " +
             (noLat && noMeridian ? "merc_lat_ts and merc_central_meridian are"
              : noLat             ? "merc_lat_ts is"
                                  : "merc_central_meridian is") +
             " not given";
      return ZV_ERR_MISSING_MERCATOR;
    }
    if (!(std::fabs(o.merc_lat_ts) < kQuarterTurnDeg)) {
      *why = "merc_lat_ts must lie between -90 and 90 degrees";
      return ZV_ERR_ARGUMENT;
    }
    if (!std::isfinite(o.merc_central_meridian)) {
      *why = "merc_central_meridian must be a finite number of degrees";
      return ZV_ERR_ARGUMENT;
    }
  }
  return ZV_ERR_NONE;
}

// The ellipsoid of a zone's projection: semi-major axis (metres) and
// first eccentricity squared.
struct Ellipsoid {
  double a;
  double e2;
};

// Step of the central differences, degrees: small against the curvature
// of every projection, large against the rounding of grid values in metres.
constexpr double kFactorStepDeg = 1e-5;
// Latitudes within this many degrees of a pole (cos phi below 2e-5) get no
// factors from the differences.
constexpr double kPoleBandDeg = 1e-3;
using angles::kDegToRad;

// The factors of a legacy kernel at (phi, lam), degrees: convergence and
// the two scales by central differences of its own formulas.
template <typename Constants>
PointFactors DifferenceFactors(const Constants& k, const Ellipsoid& ellipsoid, double phi,
                               double lam) {
  using Ops = KernelOps<Constants>;
  const double stepRad = 2.0 * kFactorStepDeg * kDegToRad;
  const GridPoint north = Ops::Forward(k, phi + kFactorStepDeg, lam);
  const GridPoint south = Ops::Forward(k, phi - kFactorStepDeg, lam);
  const GridPoint east = Ops::Forward(k, phi, lam + kFactorStepDeg);
  const GridPoint west = Ops::Forward(k, phi, lam - kFactorStepDeg);
  const double xPhi = (north.x - south.x) / stepRad;  // metres per radian
  const double yPhi = (north.y - south.y) / stepRad;
  const double xLam = (east.x - west.x) / stepRad;
  const double yLam = (east.y - west.y) / stepRad;
  const double sinPhi = std::sin(phi * kDegToRad);
  const double W = 1.0 - ellipsoid.e2 * sinPhi * sinPhi;
  const double M = ellipsoid.a * (1.0 - ellipsoid.e2) / (W * std::sqrt(W));  // meridian radius
  const double N = ellipsoid.a / std::sqrt(W);  // prime-vertical radius
  return PointFactors{std::atan2(-xPhi, yPhi) / kDegToRad, std::hypot(xPhi, yPhi) / M,
                      std::hypot(xLam, yLam) / (N * std::cos(phi * kDegToRad))};
}

// The factors at (phi, lam), degrees, of a sound point whose longitude is
// reduced near the central meridian: where the projection itself has a
// value (a point outside the forward's domain is the forward's
// ZV_NO_RESULT) and the factors are finite; else NaN.  The exact kernels
// give them in the forward's own pass, the legacy ones by central
// differences.
constexpr PointFactors kNoFactors{kNaN, kNaN, kNaN};
template <typename Constants>
PointFactors FactorsAt(const Constants& k, const Ellipsoid& ellipsoid, double phi, double lam) {
  using Ops = KernelOps<Constants>;
  if (!ProjectsAt(k, phi, lam) || !HasFactorsAt(k, phi)) return kNoFactors;
  PointFactors f = kNoFactors;
  if constexpr (Ops::kExact) {
    const GridPoint g = Ops::Forward(k, phi, lam, &f);
    if (!std::isfinite(g.x) || !std::isfinite(g.y)) return kNoFactors;
  } else {
    const GridPoint g = Ops::Forward(k, phi, lam);
    // Near a pole the longitude differences lose their digits and at it
    // the parallel scale is 0/0: no factors from them.
    if (!std::isfinite(g.x) || !std::isfinite(g.y) ||
        std::fabs(phi) > kQuarterTurnDeg - kPoleBandDeg) {
      return kNoFactors;
    }
    f = DifferenceFactors(k, ellipsoid, phi, lam);
  }
  if (!std::isfinite(f.gammaDeg) || !std::isfinite(f.h) || !std::isfinite(f.k)) return kNoFactors;
  return f;
}

// The factors of a geographic point in the call's angle unit, as zv_factors
// gives them: ZV_OK, else ZV_BAD_INPUT or ZV_NO_RESULT with NaN.
template <typename Constants>
int FactorsOfCallPoint(const Constants& k, const Ellipsoid& ellipsoid, bool arcSeconds,
                       double centralMeridianDeg, double lat, double lon, PointFactors* f) {
  double phi = lat;
  double lam = lon;
  if (arcSeconds) {
    phi = phi * units::kArcSecondsToDegrees;
    lam = lam * units::kArcSecondsToDegrees;
  }
  if (!IsSoundGeographic(phi, lam)) {
    *f = kNoFactors;
    return ZV_BAD_INPUT;
  }
  *f = FactorsAt(k, ellipsoid, phi, angles::ReduceLongitude(lam, centralMeridianDeg));
  return std::isfinite(f->gammaDeg) ? ZV_OK : ZV_NO_RESULT;
}

// Point i's factors into the arrays of `out` that are given.
void SetFactors(const FactorOutputs& out, size_t i, const PointFactors& f) {
  if (out.convergence != nullptr) out.convergence[i] = f.gammaDeg;
  if (out.meridional != nullptr) out.meridional[i] = f.h;
  if (out.parallel != nullptr) out.parallel[i] = f.k;
}

template <typename Constants>
size_t Factors(const zv_zone& z, const Constants& k, size_t n, const double* lat, const double* lon,
               double* convergence, double* meridional, double* parallel, int* status) {
  const Ellipsoid ellipsoid{z.semiMajorAxis, z.eccentricitySquared};
  const FactorOutputs out{convergence, meridional, parallel};
  size_t done = 0;
  for (size_t i = 0; i < n; ++i) {
    PointFactors f;
    const int code =
        FactorsOfCallPoint(k, ellipsoid, z.arcSeconds, z.centralMeridianDeg, lat[i], lon[i], &f);
    SetFactors(out, i, f);
    if (status != nullptr) status[i] = code;
    if (code == ZV_OK) ++done;
  }
  return done;
}

inline void Fail(double* a, double* b, int* status, size_t i, int code) {
  a[i] = kNaN;
  b[i] = kNaN;
  if (status != nullptr) status[i] = code;
}

// The conversion of a zone's points, one direction at a time.  A direction
// says how a point of the call is checked and brought to the kernel's units
// (Take: degrees, or metres without the axes' signs), where a point that
// fails there stands in for it (Pad: the zone's origin), which kernel runs
// (Run), and how a result is checked and brought to the call's units
// (Give), and the factors of a converted point (FactorsOf: at its
// geographic point, as zv_factors gives them).  The domain (ProjectsAt,
// InverseHolds) is the method's (projections/domain.h).
constexpr int kPointPending = -1;  // a point checked and given to the kernel

// Geographic (degrees or arc-seconds) to grid (the zone's unit).
template <typename Constants>
struct ToGridDirection {
  using Ops = KernelOps<Constants>;
  // The zone's settings, copied: the loop reads them from registers.
  ToGridDirection(const zv_zone& z, const Constants& c)
      : k(c), arcSeconds(z.arcSeconds), westing(z.westing), southing(z.southing),
        centralMeridianDeg(z.centralMeridianDeg), metresPerUnit(z.metresPerGridUnit) {}
  const Constants& k;
  const bool arcSeconds, westing, southing;
  const double centralMeridianDeg, metresPerUnit;

  int Take(double lat, double lon, double* phi, double* lam) const {
    double p = lat;
    double l = lon;
    if (arcSeconds) {
      p = p * units::kArcSecondsToDegrees;
      l = l * units::kArcSecondsToDegrees;
    }
    if (!IsSoundGeographic(p, l)) return ZV_BAD_INPUT;
    l = angles::ReduceLongitude(l, centralMeridianDeg);
    if (!ProjectsAt(k, p, l)) return ZV_NO_RESULT;
    *phi = p;
    *lam = l;
    return kPointPending;
  }
  void Pad(double* phi, double* lam) const {
    *phi = 0.0;
    *lam = centralMeridianDeg;
  }
  static void RunBatch(const Constants& c, size_t m, const double* a, const double* b, double* p,
                       double* q) {
    Ops::ForwardN(c, m, a, b, p, q);
  }
  static void RunPoint(const Constants& c, double a, double b, double* p, double* q) {
    const GridPoint g = Ops::Forward(c, a, b);
    *p = g.x;
    *q = g.y;
  }
  // At the point given (phi, lam: Take's degrees, the longitude reduced).
  PointFactors FactorsOf(const Ellipsoid& e, double phi, double lam, double, double) const {
    return FactorsAt(k, e, phi, lam);
  }
  bool Give(double, double, double* x, double* y) const {
    GridPoint g{*x, *y};
    if (metresPerUnit != 1.0) {
      g.x = g.x / metresPerUnit;
      g.y = g.y / metresPerUnit;
    }
    if (westing) g.x = -g.x;
    if (southing) g.y = -g.y;
    if (!std::isfinite(g.x) || !std::isfinite(g.y)) return false;
    *x = g.x;
    *y = g.y;
    return true;
  }
};

// Grid (the zone's unit) to geographic (degrees or arc-seconds).
template <typename Constants>
struct ToGeoDirection {
  using Ops = KernelOps<Constants>;
  ToGeoDirection(const zv_zone& z, const Constants& c)
      : k(c), arcSeconds(z.arcSeconds), westing(z.westing), southing(z.southing),
        centralMeridianDeg(z.centralMeridianDeg), metresPerUnit(z.metresPerGridUnit) {}
  const Constants& k;
  const bool arcSeconds, westing, southing;
  const double centralMeridianDeg, metresPerUnit;

  int Take(double x, double y, double* xm, double* ym) const {
    double a = westing ? -x : x;
    double b = southing ? -y : y;
    if (!std::isfinite(a) || !std::isfinite(b)) return ZV_BAD_INPUT;
    if (metresPerUnit != 1.0) {
      a = a * metresPerUnit;
      b = b * metresPerUnit;
    }
    *xm = a;
    *ym = b;
    return kPointPending;
  }
  void Pad(double* xm, double* ym) const {
    // The false origin (the legacy kernels are not run for such a point).
    if constexpr (Ops::kExact) {
      *xm = k.x0;
      *ym = k.y0;
    } else {
      *xm = 0.0;
      *ym = 0.0;
    }
  }
  static void RunBatch(const Constants& c, size_t m, const double* a, const double* b, double* p,
                       double* q) {
    Ops::InverseN(c, m, a, b, p, q);
  }
  static void RunPoint(const Constants& c, double a, double b, double* p, double* q) {
    const GeoPoint g = Ops::Inverse(c, a, b);
    *p = g.lat;
    *q = g.lon;
  }
  // At the point returned (lat, lon: Give's, in the call's unit).
  PointFactors FactorsOf(const Ellipsoid& e, double, double, double lat, double lon) const {
    PointFactors f;
    FactorsOfCallPoint(k, e, arcSeconds, centralMeridianDeg, lat, lon, &f);
    return f;
  }
  bool Give(double xm, double, double* lat, double* lon) const {
    GeoPoint p{*lat, *lon};
    // A latitude beyond the poles is no result either.
    if (!std::isfinite(p.lat) || !std::isfinite(p.lon) || !(std::fabs(p.lat) <= kQuarterTurnDeg) ||
        !InverseHolds(k, xm, p.lat, p.lon)) {
      return false;
    }
    if (arcSeconds) {
      p.lat = p.lat * units::kDegreesToArcSeconds;
      p.lon = p.lon * units::kDegreesToArcSeconds;
    }
    *lat = p.lat;
    *lon = p.lon;
    return true;
  }
};

// Points per block: the block's arrays stay in the first-level cache.
constexpr size_t kBatchBlock = 256;

// The one conversion loop, written once for every family and both
// directions; the family and the direction are chosen once per call,
// outside it.  It runs block by block: each block's points are taken one
// by one (a point that fails there is given to the kernel as the zone's
// origin and its result dropped); the exact kernels convert the block a
// vector at a time (projections/batch_kernels.h), the legacy ones point by
// point, the failed points left out; then each result is checked, brought
// to the call's units and given its status, and with `factors` its factors
// (NaN for a point not converted).  A point's result is the same in any
// batch, a batch of one included, and with factors or without (kFactors:
// `factors` is given; the loop without them is compiled apart and holds
// nothing of theirs).
template <template <typename> class Direction, bool kFactors, typename Constants>
size_t Convert(const zv_zone& z, const Constants& k, size_t n, const double* a, const double* b,
               double* outA, double* outB, int* status, const FactorOutputs* factors) {
  const Direction<Constants> direction(z, k);
  [[maybe_unused]] const Ellipsoid ellipsoid{z.semiMajorAxis, z.eccentricitySquared};
  size_t converted = 0;
  double inA[kBatchBlock], inB[kBatchBlock], resA[kBatchBlock], resB[kBatchBlock];
  int code[kBatchBlock];
  for (size_t start = 0; start < n; start += kBatchBlock) {
    const size_t m = n - start < kBatchBlock ? n - start : kBatchBlock;
    for (size_t j = 0; j < m; ++j) {
      code[j] = direction.Take(a[start + j], b[start + j], &inA[j], &inB[j]);
      if (code[j] != kPointPending) direction.Pad(&inA[j], &inB[j]);
    }
    if constexpr (KernelOps<Constants>::kExact) {
      direction.RunBatch(k, m, inA, inB, resA, resB);
    } else {
      for (size_t j = 0; j < m; ++j) {
        if (code[j] == kPointPending) direction.RunPoint(k, inA[j], inB[j], &resA[j], &resB[j]);
      }
    }
    for (size_t j = 0; j < m; ++j) {
      const size_t i = start + j;
      if (code[j] != kPointPending) {
        Fail(outA, outB, status, i, code[j]);
        if constexpr (kFactors) SetFactors(*factors, i, kNoFactors);
        continue;
      }
      if (!direction.Give(inA[j], inB[j], &resA[j], &resB[j])) {
        Fail(outA, outB, status, i, ZV_NO_RESULT);
        if constexpr (kFactors) SetFactors(*factors, i, kNoFactors);
        continue;
      }
      if constexpr (kFactors) {
        SetFactors(*factors, i, direction.FactorsOf(ellipsoid, inA[j], inB[j], resA[j], resB[j]));
      }
      outA[i] = resA[j];
      outB[i] = resB[j];
      if (status != nullptr) status[i] = ZV_OK;
      ++converted;
    }
  }
  return converted;
}

Ellipsoid EllipsoidOf(const tmerc::Constants& k) { return {k.a, k.e2}; }
Ellipsoid EllipsoidOf(const lcc::Constants& k) { return {k.a, k.e * k.e}; }
Ellipsoid EllipsoidOf(const merc::Constants& k) { return {k.a, k.e * k.e}; }
Ellipsoid EllipsoidOf(const cass::Constants& k) { return {k.a, k.e2}; }
Ellipsoid EllipsoidOf(const bonne::Constants& k) { return {k.a, k.e2}; }
Ellipsoid EllipsoidOf(const ocd::Constants&) {
  const double f = 1.0 / ocd::kInverseFlattening;
  return {ocd::kSemiMajorAxis, f * (2.0 - f)};
}

// The catalogue definition of a zone: its row's, else the row with its
// zone code (a zone opened by its bare code), else "".
std::string_view CatalogueDefinitionOf(const zv_context& context, const ResolvedName& name) {
  if (name.row >= 0) return context.catalogue[static_cast<size_t>(name.row)].definition;
  for (const CatalogueRow& row : context.catalogue) {
    if (row.hasCode && row.code == name.code) return row.definition;
  }
  return {};
}

// Calls f(constants) with the prepared constants of the zone's family and
// returns its result; a zone without a family (never opened so) gives 0.
template <typename F>
size_t WithConstants(const zv_zone& zone, F&& f) {
  return std::visit(
      [&](const auto& k) -> size_t {
        if constexpr (std::is_same_v<std::decay_t<decltype(k)>, std::monostate>) {
          return 0;
        } else {
          return f(k);
        }
      },
      zone.zone.kernel);
}

// Opens the EPSG row `row` (no zone code): the exact method only, every
// value from the row's definition; the options' unit, angle unit and
// method apply, the hemisphere and the values from the call do not.
template <typename Refuse>
std::unique_ptr<zv_zone> OpenEpsgRow(const zv_context* context, const CatalogueRow& entry, int row,
                                     const std::string& shown, const zv_zone_options& o,
                                     const Refuse& refuse) {
  const std::string label = shown + " (" + std::string(entry.name) + ")";
  // A catalogue-only zone of the list (spcs83:5400) opens the same way.
  const bool epsgRow = row < 0 || IsEpsgRow(entry);
  if (o.method != ZV_METHOD_EXACT) {
    return refuse(ZV_ERR_EXACT_ONLY,
                  label + (epsgRow ? " is EPSG's definition" : " has no parameter record") +
                      " and opens with the exact method only; the legacy method has none for it");
  }
  if (o.hemisphere == ZV_SOUTH || o.hemisphere == ZV_NORTH) {
    return refuse(ZV_ERR_ARGUMENT, label + " has its own false northing; the hemisphere option "
                                           "applies to the UTM blocks only");
  }
  auto z = std::make_unique<zv_zone>();
  ExactEllipsoid ellipsoid;
  EpsgFrame frame;
  std::string why;
  if (!PrepareEpsgKernel(entry.family, entry.definition, &z->zone.kernel, &ellipsoid, &frame, &why)) {
    return refuse(ZV_ERR_NO_EXACT, label + ": no exact method: " + why);
  }
  z->zone.code = 0;
  z->zone.family = FamilyOfName(entry.family);
  z->context = context;
  z->row = row;
  z->namedByEpsg = epsgRow;  // EPSG's own row: its key is its code
  z->area = entry.area;
  z->namedUnit = -1;
  z->arcSeconds = o.angle_unit == ZV_ARC_SECOND;
  z->semiMajorAxis = ellipsoid.a;
  z->eccentricitySquared = ellipsoid.f * (2.0 - ellipsoid.f);
  z->westing = frame.westing;
  z->southing = frame.southing;
  if (o.grid_unit == ZV_ZONE_UNIT) {
    const int unit = GridUnitOf(UnitOfText(entry.unit));
    z->gridUnit = unit >= 0 ? unit : ZV_DEFINED_UNIT;
    z->metresPerGridUnit = unit >= 0 ? MetresPerGridUnit(unit) : frame.metresPerUnit;
  } else {
    z->gridUnit = o.grid_unit;
    z->metresPerGridUnit = MetresPerGridUnit(o.grid_unit);
  }
  z->centralMeridianDeg = std::visit(
      [](const auto& k) -> double {
        if constexpr (std::is_same_v<std::decay_t<decltype(k)>, std::monostate>) {
          return 0.0;
        } else {
          return KernelOps<std::decay_t<decltype(k)>>::CentralMeridianDeg(k);
        }
      },
      z->zone.kernel);
  return z;
}

}  // namespace
}  // namespace zonvert::engine

using namespace zonvert;
using namespace zonvert::engine;

extern "C" {

ZV_API zv_context* ZV_CALL zv_context_open(const char* data_dir, char* error, size_t error_size) {
  SetError(error, error_size, "");
  try {
    std::string dir;
    if (data_dir != nullptr) {
      dir = data_dir;
    } else if (std::string env = platform::EnvironmentValue(kDataEnvironment); !env.empty()) {
      dir = env;
    } else {
      dir = InstalledDataDirectory();
    }
    dir = WithoutTrailingSeparator(dir);
    const std::string prefix = dir + platform::kPathSeparator;

    std::string text;
    if (!ReadParameterFile(prefix + kParameterFileName, &text)) {
      SetError(error, error_size, "cannot read the parameter file " + prefix + kParameterFileName);
      return nullptr;
    }
    auto context = std::make_unique<zv_context>();
    context->dataDir = dir;
    std::string why;
    if (!LoadCatalogues(prefix, text, context.get(), &why)) {
      SetError(error, error_size, why);
      return nullptr;
    }
    LoadAxes(prefix, context.get());
    // One reading of each NADCON pair, whether zv_shift or a datum step
    // asks for it first.
    auto nadcon = std::make_shared<const NadconPairCache>();
    context->grids = std::make_unique<LazyShiftGrids>(prefix, nadcon);  // read at the first shift
    context->datum = std::make_unique<DatumData>(dir, GridSearchDirectories(dir), nadcon);
    return context.release();
  } catch (const std::bad_alloc&) {
    SetError(error, error_size, "out of memory");
    return nullptr;
  }
}

ZV_API const char* ZV_CALL zv_context_report(const zv_context* context) {
  return context != nullptr ? context->grids->Report(context->report).c_str() : "";
}

ZV_API const char* ZV_CALL zv_context_data_dir(const zv_context* context) {
  return context != nullptr ? context->dataDir.c_str() : "";
}

ZV_API void ZV_CALL zv_context_close(zv_context* context) { delete context; }

ZV_API void ZV_CALL zv_zone_options_init(zv_zone_options* options) {
  if (options == nullptr) return;
  *options = DefaultZoneOptions();
}

ZV_API zv_zone* ZV_CALL zv_zone_open(const zv_context* context, const char* zone,
                                     const zv_zone_options* options, char* error,
                                     size_t error_size) {
  return zv_zone_open_ex(context, zone, options, nullptr, error, error_size);
}

ZV_API size_t ZV_CALL zv_zones_at(const zv_context* context, const char* text, double lat,
                                  double lon, zv_zone_at* out, size_t max) {
  if (context == nullptr) return 0;
  try {
    const std::vector<zonvert::ZoneAtPoint> found =
        zonvert::ZonesAtPoint(context->catalogue, lat, lon, text != nullptr ? text : "");
    // A text cut to fit its array, NUL-terminated.
    const auto copy = [](char* to, size_t size, std::string_view from) {
      const size_t n = std::min(from.size(), size - 1);
      std::memcpy(to, from.data(), n);
      to[n] = '\0';
    };
    for (size_t i = 0; out != nullptr && i < found.size() && i < max; ++i) {
      const zonvert::ZoneAtPoint& at = found[i];
      zv_zone_at& entry = out[i];
      entry = zv_zone_at{};
      entry.row = at.row;
      entry.hemisphere = at.hemisphere == zonvert::CatalogueHemisphere::kNorth   ? 'N'
                         : at.hemisphere == zonvert::CatalogueHemisphere::kSouth ? 'S'
                                                                                 : 0;
      entry.zone = at.zone;
      entry.centrality = at.centrality;
      entry.overlaps = at.overlaps;
      entry.state_plane = at.statePlaneZone;
      entry.current = at.current ? 1 : 0;
      copy(entry.system, sizeof entry.system, zonvert::ZoneSystemName(at.system));
      copy(entry.zone_name, sizeof entry.zone_name, at.zoneName);
    }
    return found.size();
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // extern "C"

namespace zonvert::engine {

namespace {

// Why an EPSG code that is no zone of the catalogue does not open, from
// the datum registry (refusals.csv): a geographic system, a deprecated CRS
// and its replacement, a method not supported, a kind of CRS not handled
// yet, or a code the dataset does not give a CRS.  "" (and *code left
// alone) when the registry cannot be read: the catalogue's own message
// stands.
std::string EpsgRefusal(const zv_context& context, std::string_view shown, int epsg, int* code) {
  const datum::Registry* registry = context.datum->Registry();
  if (registry == nullptr) return std::string();
  const std::string name = "EPSG:" + std::to_string(epsg);
  if (const datum::GeographicCrs* crs = registry->Crs(epsg)) {
    *code = ZV_ERR_NOT_A_ZONE;
    return std::string(shown) + " (" + crs->name + ") is a geographic system, not a zone";
  }
  const datum::CrsRefusal* refusal = registry->Refusal(epsg);
  if (refusal == nullptr) {
    return "no coordinate reference system has the code " + name + " in the " +
           (registry->DatasetVersion().empty() ? std::string("EPSG dataset") : registry->DatasetVersion());
  }
  using Kind = datum::CrsRefusal::Kind;
  switch (refusal->kind) {
    case Kind::kDeprecated: {
      std::string replacements;
      for (size_t start = 0; start < refusal->detail.size();) {
        size_t end = refusal->detail.find(' ', start);
        if (end == std::string::npos) end = refusal->detail.size();
        if (end > start) {
          replacements += (replacements.empty() ? "epsg:" : ", epsg:") + refusal->detail.substr(start, end - start);
        }
        start = end + 1;
      }
      return name + " is deprecated in the EPSG dataset" +
             (replacements.empty() ? std::string(", without a replacement")
                                   : "; its replacement is " + replacements + " (write that instead)");
    }
    case Kind::kMethod:
      return name + " is a projected system of the method " + refusal->detail +
             ", which zonvert does not support yet";
    case Kind::kGeographic3d:
      *code = ZV_ERR_NOT_A_ZONE;
      return name + " is a geographic 3D system, not a zone (it opens as a side of a transformer)";
    case Kind::kGeocentric:
      *code = ZV_ERR_NOT_A_ZONE;
      return name + " is a geocentric system, not a zone (it opens as a side of a transformer)";
    case Kind::kVertical:
      *code = ZV_ERR_NOT_A_ZONE;
      return name + " is a vertical system, not a zone (a transformer takes it with a horizontal one: "
                    "EPSG:4326+" + std::to_string(epsg) + ")";
    case Kind::kCompound:
      *code = ZV_ERR_NOT_A_ZONE;
      return name + " is a compound system (horizontal and vertical), not a zone (it opens as a side of "
                    "a transformer)";
  }
  return std::string();
}

}  // namespace

std::unique_ptr<zv_zone> OpenZone(const zv_context& contextRef, std::string_view zone,
                                  const zv_zone_options* options, int* error_code,
                                  std::string* error) {
  const zv_context* context = &contextRef;
  *error_code = ZV_ERR_NONE;
  error->clear();
  const auto refuse = [&](int code, const std::string& message) -> std::unique_ptr<zv_zone> {
    *error_code = code;
    *error = message;
    return nullptr;
  };
  {
    zv_zone_options o = options != nullptr ? *options : DefaultZoneOptions();
    std::string why;
    if (!OptionsAreValid(o, &why)) return refuse(ZV_ERR_ARGUMENT, why);

    if (IsCrsDefinitionText(zone)) {
      // A system written out in full: EPSG's exact method from its
      // definition, as an EPSG row of the catalogue opens.
      int code = ZV_ERR_NONE;
      std::shared_ptr<const DefinedSystem> defined = ReadDefinition(*context, zone, &code, &why);
      if (defined == nullptr) return refuse(code, why);
      return OpenDefinedZone(*context, std::move(defined), &o, error_code, error);
    }
    ResolvedName name;
    NameFailure failure = NameFailure::kNone;
    const std::string shown(TrimNameBlanks(zone));
    if (!ResolveName(zone, context->catalogue, &name, &why, &failure, &context->index)) {
      int code = failure == NameFailure::kAmbiguous ? ZV_ERR_AMBIGUOUS_NAME : ZV_ERR_UNKNOWN_NAME;
      const NumberedName numbered = ParseCrsName(zone);
      if (failure == NameFailure::kUnknown && numbered.form == NameForm::kEpsg && numbered.valid) {
        const std::string reason = EpsgRefusal(*context, shown, numbered.code, &code);
        if (!reason.empty()) why = reason;
      }
      return refuse(code, why);
    }
    if (name.row >= 0 && IsDefinedRow(context->catalogue[static_cast<size_t>(name.row)])) {
      return OpenEpsgRow(context, context->catalogue[static_cast<size_t>(name.row)], name.row, shown,
                         o, refuse);
    }
    if (!name.hasCode) return refuse(ZV_ERR_NOT_A_ZONE, shown + " is a geographic system, not a zone");

    bool south = false;
    if (o.hemisphere == ZV_HEMISPHERE_AUTO) {
      south = name.hemisphere == CatalogueHemisphere::kSouth;
    } else {
      south = o.hemisphere == ZV_SOUTH;
      const CatalogueHemisphere asked = south ? CatalogueHemisphere::kSouth : CatalogueHemisphere::kNorth;
      if (name.hemisphere != CatalogueHemisphere::kUnset && name.hemisphere != asked) {
        return refuse(ZV_ERR_ARGUMENT,
                      shown + (south ? " names the northern hemisphere; the options ask for the southern"
                                     : " names the southern hemisphere; the options ask for the northern"));
      }
    }

    // A Mercator row's EPSG code (EPSG:3395, World Mercator) is the zone
    // with latitude of true scale 0 and central meridian 0, as the row's
    // definition has them: named so, the zone has those values, and other
    // values contradict the name.
    if (name.byEpsg && FamilyOfZone(ApplyZoneAlias(name.code)) == Family::kMercator) {
      for (double* value : {&o.merc_lat_ts, &o.merc_central_meridian}) {
        if (std::isnan(*value)) *value = kEpsgMercatorDeg;
        if (*value != kEpsgMercatorDeg) {
          return refuse(ZV_ERR_ARGUMENT,
                        shown + " is Mercator with latitude of true scale 0 and central meridian "
                                "0; other values from the call contradict it (name the zone by "
                                "its key for them)");
        }
      }
    }

    ZoneSettings settings;
    settings.south = south;
    settings.userCentralMeridianDeg = o.central_meridian;
    settings.mercatorTrueScaleLatDeg = o.merc_lat_ts;
    settings.mercatorCentralMeridianDeg = o.merc_central_meridian;

    // A bare number that is also an EPSG code of the catalogue reads two
    // ways: named both when the zone code opens no zone, refused as
    // ambiguous when it does.
    const bool bareNumber = IsBareNumber(shown);
    const CatalogueRow* epsgReading = EpsgReadingOf(*context, shown);
    const int32_t code = ApplyZoneAlias(name.code);
    const std::string label = "zone code " + std::to_string(name.code);
    const auto noZone = [&](const std::string& message) {
      if (epsgReading == nullptr) return refuse(ZV_ERR_NO_ZONE, message);
      return refuse(ZV_ERR_NO_ZONE, message + "; for the EPSG code write epsg:" + shown);
    };

    // The record and its family first; the kernel once the values from the
    // call are known to be there (the exact method prepares its own kernel,
    // so the legacy one is not built for it).
    auto z = std::make_unique<zv_zone>();
    switch (BuildZone(code, *context->parameters, settings, &z->zone, false)) {
      case ZoneStatus::kOk: break;
      case ZoneStatus::kNoFamily: return noZone(label + " selects no projection");
      case ZoneStatus::kNoParameters:
        return noZone(label + " has no parameters in " + kParameterFileName);
      case ZoneStatus::kIllegalSuffix:
        return noZone("illegal zone suffix in " + label +
                      " (1-60: UTM zones, 61: the central_meridian option, 99: Mercator)");
    }
    if (epsgReading != nullptr) {
      const std::string epsgName(IsEpsgRow(*epsgReading) ? epsgReading->name : epsgReading->key);
      return refuse(ZV_ERR_AMBIGUOUS_NAME,
                    shown + " reads as zone code " + shown + " and as EPSG code " + shown + " (" +
                        epsgName + "); write epsg:" + shown + " for the EPSG code or zone:" +
                        shown + " for the zone code");
    }
    const std::string shownLabel = name.row >= 0 && !bareNumber ? shown + " (" + label + ")" : label;
    if (const int missing = CheckCallValues(code, o, shownLabel, &why); missing != ZV_ERR_NONE) {
      return refuse(missing, why);
    }

    if (o.method == ZV_METHOD_EXACT) {
      ExactEllipsoid ellipsoid;
      if (!PrepareExactKernel(z->zone, settings, CatalogueDefinitionOf(*context, name),
                              &z->zone.kernel, &ellipsoid, &why)) {
        return refuse(ZV_ERR_NO_EXACT, shown + ": no exact method: " + why);
      }
      z->semiMajorAxis = ellipsoid.a;
      z->eccentricitySquared = ellipsoid.f * (2.0 - ellipsoid.f);
    } else {
      z->zone.kernel = PrepareZoneKernel(z->zone.family, z->zone.record, settings);
      const Ellipsoid ellipsoid = std::visit(
          [](const auto& k) -> Ellipsoid {
            if constexpr (std::is_same_v<std::decay_t<decltype(k)>, std::monostate>) {
              return {0.0, 0.0};
            } else if constexpr (KernelOps<std::decay_t<decltype(k)>>::kExact) {
              return {0.0, 0.0};
            } else {
              return EllipsoidOf(k);
            }
          },
          z->zone.kernel);
      z->semiMajorAxis = ellipsoid.a;
      z->eccentricitySquared = ellipsoid.e2;
    }
    z->context = context;
    z->settings = settings;
    z->row = name.row;
    z->namedByEpsg = name.byEpsg;
    z->valuesFromCall = (IsBlockCode(code) && code % 100 == kSuffixUserMeridian) ||
                        (z->zone.family == Family::kMercator && !name.byEpsg);
    z->namedUnit = GridUnitOf(name.unit);
    z->south = south && IsBlockCode(code) && z->zone.family == Family::kTransverseMercator;
    z->arcSeconds = o.angle_unit == ZV_ARC_SECOND;
    if (name.row >= 0) {
      // A UTM row's southern system has an area of its own.
      const CatalogueRow& row = context->catalogue[static_cast<size_t>(name.row)];
      z->area = z->south && row.areaSouth.known ? row.areaSouth : row.area;
    }
    int gridUnit = o.grid_unit;
    if (gridUnit == ZV_ZONE_UNIT) {
      // The unit the name implies, else the catalogue's unit of the zone.
      gridUnit = z->namedUnit;
      if (gridUnit < 0 && name.row >= 0) {
        gridUnit = GridUnitOf(UnitOfText(context->catalogue[static_cast<size_t>(name.row)].unit));
      }
      if (gridUnit < 0) gridUnit = ZV_METRE;
    }
    z->gridUnit = gridUnit;
    z->metresPerGridUnit = MetresPerGridUnit(gridUnit);
    z->centralMeridianDeg = std::visit(
        [](const auto& k) -> double {
          if constexpr (std::is_same_v<std::decay_t<decltype(k)>, std::monostate>) {
            return 0.0;
          } else {
            return KernelOps<std::decay_t<decltype(k)>>::CentralMeridianDeg(k);
          }
        },
        z->zone.kernel);
    return z;
  }
}

std::unique_ptr<zv_zone> OpenDefinedZone(const zv_context& context,
                                         std::shared_ptr<const DefinedSystem> defined,
                                         const zv_zone_options* options, int* error_code,
                                         std::string* error) {
  *error_code = ZV_ERR_NONE;
  error->clear();
  const auto refuse = [&](int code, const std::string& message) -> std::unique_ptr<zv_zone> {
    *error_code = code;
    *error = message;
    return nullptr;
  };
  const zv_zone_options o = options != nullptr ? *options : DefaultZoneOptions();
  std::string why;
  if (!OptionsAreValid(o, &why)) return refuse(ZV_ERR_ARGUMENT, why);
  if (defined->definition.kind != CrsDefinitionKind::kProjected) {
    return refuse(ZV_ERR_NOT_A_ZONE,
                  "the definition of " + defined->name + " is a geographic system, not a zone");
  }
  std::unique_ptr<zv_zone> z = OpenEpsgRow(&context, defined->row, -1, "the definition", o, refuse);
  if (z == nullptr) return z;
  z->namedByEpsg = false;
  z->defined = std::move(defined);
  return z;
}

}  // namespace zonvert::engine

extern "C" {

ZV_API zv_zone* ZV_CALL zv_zone_open_ex(const zv_context* context, const char* zone,
                                        const zv_zone_options* options, int* error_code,
                                        char* error, size_t error_size) {
  SetError(error, error_size, "");
  int ignored = ZV_ERR_NONE;
  int& codeOut = error_code != nullptr ? *error_code : ignored;
  codeOut = ZV_ERR_NONE;
  if (context == nullptr || zone == nullptr) {
    codeOut = ZV_ERR_ARGUMENT;
    SetError(error, error_size, "no context or no zone name");
    return nullptr;
  }
  try {
    std::string why;
    std::unique_ptr<zv_zone> opened = OpenZone(*context, zone, options, &codeOut, &why);
    if (opened == nullptr) SetError(error, error_size, why);
    return opened.release();
  } catch (const std::bad_alloc&) {
    codeOut = ZV_ERR_MEMORY;
    SetError(error, error_size, "out of memory");
    return nullptr;
  }
}

ZV_API void ZV_CALL zv_zone_close(zv_zone* zone) { delete zone; }

ZV_API void ZV_CALL zv_zone_describe(const zv_zone* zone, zv_zone_info* info) {
  if (info == nullptr) return;
  *info = zv_zone_info{};
  info->family = info->key = info->name = info->datum = info->unit = "";
  info->datum_code = info->datum_name = "";
  info->named_unit = -1;
  if (zone == nullptr) return;
  info->code = zone->zone.code;
  info->family = FamilyName(zone->zone.family);
  if (const CatalogueRow* found = RowOf(*zone)) {
    const CatalogueRow& row = *found;
    info->key = row.key.c_str();
    info->name = row.name.c_str();
    info->datum = row.datum.c_str();
    info->unit = row.unit.c_str();
    info->datum_code = row.datumCode.c_str();
    info->datum_name = row.datumName.c_str();
  }
  info->named_unit = zone->namedUnit;
  info->south = zone->south ? 1 : 0;
  info->central_meridian = zone->centralMeridianDeg;
  info->semi_major_axis = zone->semiMajorAxis;
  info->eccentricity_squared = zone->eccentricitySquared;
  info->method = MethodOf(zone->zone.kernel) == Method::kExact ? ZV_METHOD_EXACT : ZV_METHOD_LEGACY;
  info->grid_unit = zone->gridUnit;
  info->metres_per_unit = zone->metresPerGridUnit;
  info->westing = zone->westing ? 1 : 0;
  info->southing = zone->southing ? 1 : 0;
}

ZV_API void ZV_CALL zv_zone_crs(const zv_zone* zone, zv_crs_info* info) {
  if (info == nullptr) return;
  *info = zv_crs_info{};
  if (zone != nullptr) DescribeZoneCrs(*zone, info);
}

ZV_API size_t ZV_CALL zv_to_grid(const zv_zone* zone, size_t n, const double* lat,
                                 const double* lon, double* x, double* y, int* status) {
  if (zone == nullptr) return 0;
  return ZoneToGrid(*zone, n, lat, lon, x, y, status);
}

ZV_API size_t ZV_CALL zv_to_geo(const zv_zone* zone, size_t n, const double* x, const double* y,
                                double* lat, double* lon, int* status) {
  if (zone == nullptr) return 0;
  return ZoneToGeo(*zone, n, x, y, lat, lon, status);
}

ZV_API size_t ZV_CALL zv_factors(const zv_zone* zone, size_t n, const double* lat,
                                 const double* lon, double* convergence, double* meridional_scale,
                                 double* parallel_scale, int* status) {
  if (zone == nullptr || n == 0 || lat == nullptr || lon == nullptr) return 0;
  return WithConstants(*zone, [&](const auto& k) {
    return Factors(*zone, k, n, lat, lon, convergence, meridional_scale, parallel_scale, status);
  });
}

ZV_API size_t ZV_CALL zv_to_grid_factors(const zv_zone* zone, size_t n, const double* lat,
                                         const double* lon, double* x, double* y,
                                         double* convergence, double* meridional_scale,
                                         double* parallel_scale, int* status) {
  if (zone == nullptr) return 0;
  const FactorOutputs factors{convergence, meridional_scale, parallel_scale};
  return ZoneToGrid(*zone, n, lat, lon, x, y, status, &factors);
}

ZV_API size_t ZV_CALL zv_to_geo_factors(const zv_zone* zone, size_t n, const double* x,
                                        const double* y, double* lat, double* lon,
                                        double* convergence, double* meridional_scale,
                                        double* parallel_scale, int* status) {
  if (zone == nullptr) return 0;
  const FactorOutputs factors{convergence, meridional_scale, parallel_scale};
  return ZoneToGeo(*zone, n, x, y, lat, lon, status, &factors);
}

ZV_API int ZV_CALL zv_zone_area(const zv_zone* zone, double* south, double* west, double* north,
                                double* east) {
  if (zone == nullptr || !zone->area.known) return ZV_NO_AREA;
  if (south != nullptr) *south = zone->area.south;
  if (west != nullptr) *west = zone->area.west;
  if (north != nullptr) *north = zone->area.north;
  if (east != nullptr) *east = zone->area.east;
  return ZV_OK;
}

ZV_API size_t ZV_CALL zv_check_area(const zv_zone* zone, size_t n, const double* lat,
                                    const double* lon, double margin_deg, int* outside) {
  if (zone == nullptr) {
    if (outside != nullptr) std::fill(outside, outside + n, 0);
    return 0;
  }
  return ZoneCheckArea(*zone, n, lat, lon, margin_deg, outside);
}

ZV_API size_t ZV_CALL zv_shift(const zv_context* context, int direction, size_t n,
                               const double* lat, const double* lon, double* out_lat,
                               double* out_lon, int* status) {
  if (context == nullptr || n == 0 || lat == nullptr || lon == nullptr || out_lat == nullptr ||
      out_lon == nullptr) {
    return 0;
  }
  if (direction != ZV_NAD27_TO_NAD83 && direction != ZV_NAD83_TO_NAD27) {
    for (size_t i = 0; i < n; ++i) Fail(out_lat, out_lon, status, i, ZV_BAD_INPUT);
    return 0;
  }
  return ShiftNadcon(*context, direction == ZV_NAD27_TO_NAD83, n, lat, lon, out_lat, out_lon, status);
}

ZV_API const char* ZV_CALL zv_status_text(int status) {
  switch (status) {
    case ZV_OK: return "converted";
    case ZV_BAD_INPUT: return "bad input: a coordinate is not a finite number or a latitude lies beyond 90 degrees";
    case ZV_NO_RESULT: return "no result: the projection has no finite value at this point";
    case ZV_OUTSIDE_GRID: return "outside every installed datum-shift grid";
    case ZV_NO_CONVERGENCE: return "the inverse datum shift did not converge";
    case ZV_NO_AREA: return "the zone has no area of use in the catalogue";
    case ZV_OUTSIDE_AREA: return "outside the zone's area of use (latitude and longitude, or easting and northing, swapped?)";
    case ZV_NO_OPERATION: return "no datum operation applies at this point (outside the area of use or the grids of every candidate)";
    default: return "unknown status";
  }
}

ZV_API size_t ZV_CALL zv_catalogue_count(const zv_context* context) {
  return context != nullptr ? context->catalogue.size() : 0;
}

ZV_API int ZV_CALL zv_catalogue_row_at(const zv_context* context, size_t index,
                                       zv_catalogue_row* row) {
  if (context == nullptr || row == nullptr || index >= context->catalogue.size()) return 0;
  const CatalogueRow& r = context->catalogue[index];
  row->has_code = r.hasCode ? 1 : 0;
  row->code = r.code;
  row->key = r.key.c_str();
  row->family = r.family.c_str();
  row->name = r.name.c_str();
  row->ellipsoid = r.ellipsoid.c_str();
  row->datum = r.datum.c_str();
  row->unit = r.unit.c_str();
  row->epsg = r.epsg.c_str();
  row->epsg_south = r.epsgSouth.c_str();
  row->epsg_us_ft = r.epsgUsFoot.c_str();
  row->epsg_ft = r.epsgFoot.c_str();
  row->definition = r.definition.c_str();
  row->has_area = r.area.known ? 1 : 0;
  row->south = r.area.south;
  row->west = r.area.west;
  row->north = r.area.north;
  row->east = r.area.east;
  row->has_area_south = r.areaSouth.known ? 1 : 0;
  row->south_s = r.areaSouth.south;
  row->west_s = r.areaSouth.west;
  row->north_s = r.areaSouth.north;
  row->east_s = r.areaSouth.east;
  row->superseded = r.superseded;
  row->datum_code = r.datumCode.c_str();
  row->datum_name = r.datumName.c_str();
  return 1;
}

ZV_API size_t ZV_CALL zv_catalogue_search(const zv_context* context, const char* text,
                                          size_t start, size_t* indices, size_t max) {
  if (context == nullptr) return 0;
  const std::string_view wanted = text != nullptr ? text : "";
  size_t matches = 0;
  for (size_t i = start; i < context->catalogue.size(); ++i) {
    if (!MatchesSearch(context->catalogue[i], wanted)) continue;
    if (indices != nullptr && matches < max) indices[matches] = i;
    ++matches;
  }
  return matches;
}

ZV_API long ZV_CALL zv_catalogue_find(const zv_context* context, const char* name) {
  if (context == nullptr || name == nullptr) return -1;
  return FindCatalogueRow(*context, name);
}

}  // extern "C"

namespace zonvert::engine {

zv_zone_options DefaultZoneOptions() {
  zv_zone_options options{};
  options.grid_unit = ZV_METRE;
  options.angle_unit = ZV_DEGREE;
  options.hemisphere = ZV_HEMISPHERE_AUTO;
  options.central_meridian = kNaN;  // not given
  options.merc_lat_ts = kNaN;
  options.merc_central_meridian = kNaN;
  return options;
}

size_t ZoneToGrid(const zv_zone& zone, size_t n, const double* lat, const double* lon, double* x,
                  double* y, int* status, const FactorOutputs* factors) {
  if (n == 0 || lat == nullptr || lon == nullptr || x == nullptr || y == nullptr) return 0;
  return WithConstants(zone, [&](const auto& k) {
    return factors != nullptr
               ? Convert<ToGridDirection, true>(zone, k, n, lat, lon, x, y, status, factors)
               : Convert<ToGridDirection, false>(zone, k, n, lat, lon, x, y, status, nullptr);
  });
}

size_t ZoneToGeo(const zv_zone& zone, size_t n, const double* x, const double* y, double* lat,
                 double* lon, int* status, const FactorOutputs* factors) {
  if (n == 0 || x == nullptr || y == nullptr || lat == nullptr || lon == nullptr) return 0;
  return WithConstants(zone, [&](const auto& k) {
    return factors != nullptr
               ? Convert<ToGeoDirection, true>(zone, k, n, x, y, lat, lon, status, factors)
               : Convert<ToGeoDirection, false>(zone, k, n, x, y, lat, lon, status, nullptr);
  });
}

size_t ZoneCheckArea(const zv_zone& zone, size_t n, const double* lat, const double* lon,
                     double marginDeg, int* outside) {
  const bool checked = zone.area.known && lat != nullptr && lon != nullptr &&
                       std::isfinite(marginDeg) && marginDeg >= 0.0;
  const double perUnit = zone.arcSeconds ? units::kArcSecondsToDegrees : 1.0;
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    bool out = false;
    if (checked) {
      const double latDeg = lat[i] * perUnit;
      const double lonDeg = lon[i] * perUnit;
      // A point that cannot be converted is the conversion's to report.
      out = IsSoundGeographic(latDeg, lonDeg) && !AreaHolds(zone.area, latDeg, lonDeg, marginDeg);
    }
    if (outside != nullptr) outside[i] = out ? 1 : 0;
    count += out ? 1 : 0;
  }
  return count;
}

size_t ShiftNadcon(const zv_context& context, bool toNad83, size_t n, const double* lat,
                   const double* lon, double* outLat, double* outLon, int* status) {
  if (n == 0 || lat == nullptr || lon == nullptr || outLat == nullptr || outLon == nullptr) return 0;
  return ShiftPoints(context.grids->Get(context.report), toNad83, n, lat, lon, outLat, outLon, status);
}

int ZoneEpsgCode(const zv_zone& zone) {
  const CatalogueRow* found = RowOf(zone);
  if (found == nullptr || zone.valuesFromCall) return 0;
  const CatalogueRow& row = *found;
  const auto number = [](std::string_view text) {
    int code = 0;
    const auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    return ec == std::errc() && next == text.data() + text.size() ? code : 0;
  };
  const int rowUnit = GridUnitOf(UnitOfText(row.unit));
  if (IsDefinedRow(row)) {
    return zone.gridUnit == ZV_DEFINED_UNIT || zone.gridUnit == rowUnit ? number(row.epsg) : 0;
  }
  if (zone.south) return zone.gridUnit == rowUnit ? number(row.epsgSouth) : 0;
  if (zone.gridUnit == rowUnit) return number(row.epsg);
  if (zone.gridUnit == ZV_US_FOOT) return number(row.epsgUsFoot);
  if (zone.gridUnit == ZV_FOOT) return number(row.epsgFoot);
  return 0;
}

void DescribeZoneCrs(const zv_zone& zone, zv_crs_info* info) {
  *info = zv_crs_info{};
  info->epsg = ZoneEpsgCode(zone);
  info->named_by_epsg = zone.namedByEpsg ? 1 : 0;
  info->from_call = zone.valuesFromCall ? 1 : 0;
  SetError(info->axes, sizeof info->axes, ZoneAxisLetters(zone));
  const CatalogueRow* found = RowOf(zone);
  if (found == nullptr) return;
  const CatalogueRow& row = *found;
  SetError(info->name, sizeof info->name, std::string(row.name));
  SetError(info->datum, sizeof info->datum, row.datum == "none" ? std::string() : std::string(row.datum));
  SetError(info->datum_code, sizeof info->datum_code, std::string(row.datumCode));
}

long FindCatalogueRow(const zv_context& context, std::string_view name) {
  ResolvedName resolved;
  std::string why;
  if (!ResolveName(name, context.catalogue, &resolved, &why, nullptr, &context.index)) return -1;
  // A bare number that reads two ways names no one row (zv_zone_open
  // refuses it where it opens a zone).
  if (resolved.row >= 0 && EpsgReadingOf(context, name) != nullptr) return -1;
  return resolved.row;
}

}  // namespace zonvert::engine

// Runnable datum operations, their ranking and the choice per point
// (operation.h).
#include "datum/operation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zonvert::datum {
namespace {

constexpr double kFullTurnDeg = 360.0;      // degrees
constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
constexpr char kCodePrefix[] = "EPSG:";
constexpr char kJoin[] = " + ";
// Nesting allowed for concatenated operations inside concatenated ones:
// EPSG nests none, so this only guards against a cycle in damaged data.
constexpr int kMaxNesting = 4;

// Runs one step on one point by its kind, choosing Inverse or Forward by step.inverse. Builder
// sets offsets on every kOffsets step and grid on every kGrid step it keeps, so those pointers are
// used without a check here.
StepStatus RunOne(const RunStep& step, double lon, double lat, double* outLon, double* outLat) {
  switch (step.kind) {
    case RunStep::Kind::kNull:
      *outLon = lon;
      *outLat = lat;
      return StepStatus::kOk;
    case RunStep::Kind::kGrid:
      // The grid tries a longitude a whole turn east and west itself.
      return step.inverse ? step.grid->Inverse(lon, lat, outLon, outLat)
                          : step.grid->Forward(lon, lat, outLon, outLat);
    case RunStep::Kind::kHelmert:
      if (step.helmert == nullptr) return StepStatus::kNoResult;  // time-dependent, no epoch set
      return step.inverse ? step.helmert->Inverse(lon, lat, outLon, outLat)
                          : step.helmert->Forward(lon, lat, outLon, outLat);
    case RunStep::Kind::kOffsets:
      return step.inverse ? step.offsets->Inverse(lon, lat, outLon, outLat)
                          : step.offsets->Forward(lon, lat, outLon, outLat);
  }
  // Reached only for a kind value that the switch does not list.
  return StepStatus::kNoResult;
}

// Empty parts are skipped along with their separator. With " + ", {"EPSG:1", "", "EPSG:2"} gives
// "EPSG:1 + EPSG:2", and a list of only empty parts gives the empty string.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// Names that are not a grid file of their own: the longitude file of a
// NADCON pair is opened beside its latitude file.
bool IsCompanionFile(const std::string& name) {
  // Needs at least one character before the extension, so ".los" alone is not a companion. The
  // comparison is case-sensitive.
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".los") == 0;
}

// Appends the steps of `record` run forward or reversed.
class Builder {
 public:
  // Appends to op_->steps and op_->grids in the order Add is called. registry_ and find_ are held
  // by reference, so both must outlive the Builder.
  Builder(const Registry& registry, const GridFinder& find, Operation* op)
      : registry_(registry), find_(find), op_(op) {}

  // depth counts the concatenated records above this one. An unresolved step sets failed_ but Add
  // carries on, so every grid use is still described in op_->grids.
  void Add(const OperationRecord& record, bool reversed, int depth) {
    if (record.kind == OperationKind::kConcatenated) {
      // At depth kMaxNesting the record adds nothing and fails the whole build.
      if (depth >= kMaxNesting) {
        failed_ = true;
        return;
      }
      // Reversed: the steps in the opposite order, each reversed.
      const size_t n = record.steps.size();
      for (size_t i = 0; i < n; ++i) {
        // Steps A, B, C run reversed come out as C, B, A. A member stored reversed inside a
        // reversed parent runs forward, since stepReversed != reversed is then false.
        const auto& [code, stepReversed] = record.steps[reversed ? n - 1 - i : i];
        const OperationRecord* inner = registry_.Operation(code);
        if (inner == nullptr) {
          failed_ = true;
          continue;
        }
        Add(*inner, stepReversed != reversed, depth + 1);
      }
      return;
    }
    RunStep step;
    step.inverse = reversed;
    switch (record.kind) {
      case OperationKind::kNull:
      // kConcatenated returned above and never reaches this switch; it only shares the null case
      // here.
      case OperationKind::kConcatenated:
        step.kind = RunStep::Kind::kNull;
        break;
      case OperationKind::kOffsets:
        step.kind = RunStep::Kind::kOffsets;
        step.offsets = std::make_shared<const OffsetStep>(record.dLatSec, record.dLonSec);
        // The step is still pushed; failed_ later makes BuildOperation clear every step.
        if (!step.offsets->Valid()) failed_ = true;
        break;
      case OperationKind::kHelmert: {
        const GeographicCrs* source = registry_.Crs(record.sourceCrs);
        const GeographicCrs* target = registry_.Crs(record.targetCrs);
        if (source == nullptr || target == nullptr) {
          failed_ = true;
          // Returns before the push, so no step is added for a Helmert record whose CRS is
          // unknown.
          return;
        }
        step.kind = RunStep::Kind::kHelmert;
        // Only parameters, rates and ellipsoids are kept. step.helmert stays null until SetEpoch,
        // and RunOne, Forward3 and ForwardN report kNoResult for the step meanwhile.
        if (IsTimeDependentMethod(record.method)) {
          // Made at an epoch (Operation::AtEpoch); never run at the reference epoch unasked.
          step.timed = std::make_shared<const TimedHelmert>(
              TimedHelmert{record.helmert, record.rates, source->ellipsoid, target->ellipsoid});
          break;
        }
        step.helmert =
            std::make_shared<const HelmertStep>(record.helmert, source->ellipsoid, target->ellipsoid);
        break;
      }
      case OperationKind::kGrid: {
        step.kind = RunStep::Kind::kGrid;
        std::vector<GridName> names;
        for (const GridName& g : record.grids) {
          if (!IsCompanionFile(g.name)) names.push_back(g);
        }
        GridUse use;
        std::vector<std::string> others;
        // The first remaining name becomes the EPSG name. A later name is dropped only if it
        // equals that first name, and every other later name goes into the alternatives text.
        for (size_t i = 0; i < names.size(); ++i) {
          if (i == 0) {
            use.epsgName = names[i].name;
          } else if (names[i].name != use.epsgName) {
            others.push_back(names[i].name);
          }
        }
        use.alternatives = Joined(others, ", ");
        // With no names, find_ is not called and the empty FoundGrid has no grid.
        FoundGrid found = names.empty() ? FoundGrid{} : find_(names);
        // The path is kept only when a grid came back. An empty path is what Available() reads as
        // "not found".
        use.path = found.grid != nullptr ? found.path : std::string();
        use.why = found.why;
        // The grid use is recorded whether or not a file was found, so the description lists it
        // either way.
        op_->grids.push_back(std::move(use));
        if (found.grid == nullptr) return;  // unavailable: described, never run
        step.grid = std::move(found.grid);
        // The finder may return a grid stored the other way round (found.inverse). The two
        // reversals cancel: a reversed record with an inverse grid runs the grid forward.
        step.inverse = reversed != found.inverse;
        break;
      }
    }
    op_->steps.push_back(std::move(step));
  }

  bool Failed() const { return failed_; }

 private:
  const Registry& registry_;
  const GridFinder& find_;
  Operation* op_;
  bool failed_ = false;
};

void Describe(const OperationRecord& record, bool reversed, std::vector<std::string>* codes,
              std::vector<std::string>* names, std::vector<std::string>* areas, Operation* op) {
  // A datum ensemble's link to a member (code 0) has no EPSG code: its name says what it is.
  codes->push_back(record.code != 0 ? kCodePrefix + std::to_string(record.code) : std::string());
  names->push_back(record.name);
  if (std::find(areas->begin(), areas->end(), record.areaName) == areas->end()) {
    areas->push_back(record.areaName);
  }
  op->reversed = op->reversed || reversed;
  if (op->firstCode == 0) op->firstCode = record.code;
  op->codes.push_back(record.code);
  op->supersededBy.push_back(record.supersededBy);
}

}  // namespace

// Steps empty while stepCount > 0 means the build cleared them, because null steps are still
// pushed. Otherwise the operation is unavailable only when a grid file was not found.
bool Operation::Available() const {
  if (steps.empty() && stepCount > 0) return false;
  for (const GridUse& g : grids) {
    if (g.path.empty()) return false;
  }
  return true;
}

// Zero, negative and non-finite years are not epochs; 0 is the value that means unset.
bool IsEpoch(double year) { return std::isfinite(year) && year > 0.0; }

bool Operation::TimeDependent() const {
  return std::any_of(steps.begin(), steps.end(), [](const RunStep& s) { return s.timed != nullptr; });
}

// SetEpoch replaces step.helmert pointers only in the copy, so this operation is left as it was.
Operation Operation::AtEpoch(double year) const {
  Operation at = *this;
  at.SetEpoch(year);
  return at;
}

// Each call builds a fresh HelmertStep from the reference parameters and rates, so repeated epochs
// do not accumulate. A year that is not an epoch sets epoch to 0 and drops every timed step's
// HelmertStep, bringing back kNoResult.
void Operation::SetEpoch(double year) {
  if (!TimeDependent()) return;
  epoch = IsEpoch(year) ? year : 0.0;
  for (RunStep& step : steps) {
    if (step.timed == nullptr) continue;
    const TimedHelmert& t = *step.timed;
    step.helmert = epoch == 0.0 ? nullptr
                                : std::make_shared<const HelmertStep>(
                                      datum::AtEpoch(t.parameters, t.rates, epoch), t.source,
                                      t.target);
  }
}

// True when any described operation has at least one replacement code.
bool Operation::Superseded() const {
  for (const std::vector<int>& replacements : supersededBy) {
    if (!replacements.empty()) return true;
  }
  return false;
}

// Every replacement code of every operation, in order: {{}, {1234, 5678}} gives "EPSG:1234,
// EPSG:5678".
std::string Operation::SupersededByText() const {
  std::vector<std::string> parts;
  for (const std::vector<int>& replacements : supersededBy) {
    for (const int code : replacements) parts.push_back(kCodePrefix + std::to_string(code));
  }
  return Joined(parts, ", ");
}

// Needs at least one grid use and no Helmert or offsets step among the run steps; null steps are
// allowed. This decides ApplyFirst's out-of-area fallback.
bool Operation::GridsOnly() const {
  if (grids.empty()) return false;
  for (const RunStep& step : steps) {
    if (step.kind != RunStep::Kind::kGrid && step.kind != RunStep::Kind::kNull) return false;
  }
  return true;
}

bool Operation::Contains(double lonDeg, double latDeg) const { return ExtentHolds(area, lonDeg, latDeg); }

// Each step's output feeds the next. The first non-kOk status is returned as is, and a NaN or
// infinite intermediate becomes kNoResult. The outputs are written only on success, and with no
// steps the input passes through unchanged.
StepStatus Operation::Forward(double lonDeg, double latDeg, double* outLon, double* outLat) const {
  double lon = lonDeg;
  double lat = latDeg;
  for (const RunStep& step : steps) {
    double x = 0.0;
    double y = 0.0;
    const StepStatus status = RunOne(step, lon, lat, &x, &y);
    if (status != StepStatus::kOk) return status;
    if (!(std::isfinite(x) && std::isfinite(y))) return StepStatus::kNoResult;
    lon = x;
    lat = y;
  }
  *outLon = lon;
  *outLat = lat;
  return StepStatus::kOk;
}

// Helmert steps carry the height through their 3D forms. Every other step leaves it as it is,
// since z starts at the current height. A non-finite starting height fails before any step runs.
StepStatus Operation::Forward3(double lonDeg, double latDeg, double h, double* outLon,
                               double* outLat, double* outH) const {
  if (!std::isfinite(h)) return StepStatus::kNoResult;
  double lon = lonDeg;
  double lat = latDeg;
  double height = h;
  for (const RunStep& step : steps) {
    double x = 0.0;
    double y = 0.0;
    double z = height;
    StepStatus status = StepStatus::kNoResult;
    if (step.kind == RunStep::Kind::kHelmert) {
      if (step.helmert == nullptr) return StepStatus::kNoResult;  // time-dependent, no epoch set
      status = step.inverse ? step.helmert->Inverse3(lon, lat, height, &x, &y, &z)
                            : step.helmert->Forward3(lon, lat, height, &x, &y, &z);
    } else {
      status = RunOne(step, lon, lat, &x, &y);
    }
    if (status != StepStatus::kOk) return status;
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(z))) return StepStatus::kNoResult;
    lon = x;
    lat = y;
    height = z;
  }
  *outLon = lon;
  *outLat = lat;
  *outH = height;
  return StepStatus::kOk;
}

void Operation::ForwardN(size_t n, const double* lonDeg, const double* latDeg, double* outLon,
                         double* outLat, StepStatus* status) const {
  // The work is done in place in the output arrays, so the inputs are copied in first unless the
  // caller passed the same arrays.
  if (outLon != lonDeg) std::copy(lonDeg, lonDeg + n, outLon);
  if (outLat != latDeg) std::copy(latDeg, latDeg + n, outLat);
  std::fill(status, status + n, StepStatus::kOk);
  // A point keeps the first failing step's status; later steps may still
  // compute it (lanes of a vector), its outputs are dropped.
  const auto settle = [&](size_t i, StepStatus result) {
    // Once a point has failed, its status never changes.
    if (status[i] != StepStatus::kOk) return;
    if (result != StepStatus::kOk) {
      status[i] = result;
    } else if (!(std::isfinite(outLon[i]) && std::isfinite(outLat[i]))) {
      status[i] = StepStatus::kNoResult;
    }
  };
  constexpr size_t kChunk = 256;  // points per batch call, for the statuses on the stack
  for (const RunStep& step : steps) {
    // Grid and Helmert steps run each chunk in one batch call, including points that already
    // failed; settle then ignores their results. Other steps go point by point and skip failed
    // points.
    if (step.kind == RunStep::Kind::kHelmert || step.kind == RunStep::Kind::kGrid) {
      StepStatus results[kChunk];
      for (size_t start = 0; start < n; start += kChunk) {
        const size_t m = std::min(kChunk, n - start);
        double* x = outLon + start;
        double* y = outLat + start;
        if (step.kind == RunStep::Kind::kGrid) {
          // The grid tries a longitude a whole turn east and west itself.
          if (step.inverse) {
            step.grid->InverseN(m, x, y, x, y, results);
          } else {
            step.grid->ForwardN(m, x, y, x, y, results);
          }
        } else if (step.helmert == nullptr) {
          std::fill(results, results + m, StepStatus::kNoResult);  // time-dependent, no epoch set
        } else if (step.inverse) {
          step.helmert->InverseN(m, x, y, x, y, results);
        } else {
          step.helmert->ForwardN(m, x, y, x, y, results);
        }
        for (size_t i = 0; i < m; ++i) settle(start + i, results[i]);
      }
      continue;
    }
    for (size_t i = 0; i < n; ++i) {
      if (status[i] != StepStatus::kOk) continue;
      double x = 0.0;
      double y = 0.0;
      const StepStatus result = RunOne(step, outLon[i], outLat[i], &x, &y);
      // A failing step leaves the point's previous coordinates in place.
      if (result == StepStatus::kOk) {
        outLon[i] = x;
        outLat[i] = y;
      }
      settle(i, result);
    }
  }
}

// Description and run can differ. path.operations, when nonempty, gives codes, names and areas as
// EPSG lists them, and path.steps gives what runs. stepCount counts described operations, not run
// steps.
Operation BuildOperation(const Registry& registry, const Registry::Path& path,
                         const GridFinder& find) {
  Operation op;
  op.accuracy = path.accuracy;
  op.area = path.area;
  std::vector<std::string> codes;
  std::vector<std::string> names;
  std::vector<std::string> areas;
  // Described by the operations as EPSG names them (a concatenated one as
  // itself), run by the steps.
  for (const auto& [record, reversed] : path.operations.empty() ? path.steps : path.operations) {
    Describe(*record, reversed, &codes, &names, &areas, &op);
  }
  op.stepCount = static_cast<int>(codes.size());
  Builder builder(registry, find, &op);
  for (const auto& [record, reversed] : path.steps) builder.Add(*record, reversed, 0);
  op.code = Joined(codes, kJoin);
  op.name = Joined(names, kJoin);
  op.areaName = Joined(areas, kJoin);
  if (builder.Failed()) op.steps.clear();  // a step the registry cannot resolve: never run
  return op;
}

// A one-operation path, described and run alike, carrying the record's own accuracy and area of
// use.
Operation BuildPinned(const Registry& registry, const OperationRecord& record, bool reversed,
                      const GridFinder& find) {
  Registry::Path path;
  path.steps.emplace_back(&record, reversed);
  path.operations = path.steps;
  path.accuracy = record.accuracy;
  path.area = record.area;
  return BuildOperation(registry, path, find);
}

// Area on the unit sphere: width in radians times the difference of the sines of the bounding
// latitudes. West > east crosses 180 degrees, so west 170 and east -170 give a width of 20. The
// whole globe gives 2 × 2π = 4π.
double SphericalArea(const Extent& e) {
  const double width = e.west <= e.east ? e.east - e.west : e.east - e.west + kFullTurnDeg;
  const double band = std::sin(e.north * kDegToRad) - std::sin(e.south * kDegToRad);
  return std::fabs(band) * width * kDegToRad;
}

// Returns a negative value when A ranks first. A known accuracy (not NaN) beats an unknown one,
// and of two known ones the smaller wins. Next the larger spherical area wins; a tie on both gives
// 0.
int CompareAccuracyAndArea(double accuracyA, const Extent& areaA, double accuracyB, const Extent& areaB) {
  const bool knownA = !std::isnan(accuracyA);
  const bool knownB = !std::isnan(accuracyB);
  if (knownA != knownB) return knownA ? -1 : 1;
  if (knownA && accuracyA != accuracyB) return accuracyA < accuracyB ? -1 : 1;
  const double sizeA = SphericalArea(areaA);
  const double sizeB = SphericalArea(areaB);
  if (sizeA != sizeB) return sizeA > sizeB ? -1 : 1;
  return 0;
}

// A strict ordering for stable_sort. After accuracy and area come fewer described operations, then
// the lower first code, then the joined code text.
bool Preferred(const Operation& a, const Operation& b) {
  if (const int order = CompareAccuracyAndArea(a.accuracy, a.area, b.accuracy, b.area)) return order < 0;
  if (a.stepCount != b.stepCount) return a.stepCount < b.stepCount;
  if (a.firstCode != b.firstCode) return a.firstCode < b.firstCode;
  return a.code < b.code;
}

void RankOperations(std::vector<Operation>* operations) {
  std::stable_sort(operations->begin(), operations->end(), Preferred);
}

// a supersedes b when both describe as many operations in the same direction, and at each position
// a's code equals b's or is among b's replacements there, with at least one replaced. If b = {1,
// 2} and 2 is superseded by {3}, then a = {1, 3} qualifies and a = {1, 2} does not.
bool Supersedes(const Operation& a, const Operation& b) {
  if (a.codes.size() != b.codes.size() || b.supersededBy.size() != b.codes.size() ||
      a.reversed != b.reversed || a.codes.empty()) {
    return false;
  }
  bool replaced = false;
  for (size_t k = 0; k < a.codes.size(); ++k) {
    if (a.codes[k] == b.codes[k]) continue;
    const std::vector<int>& replacements = b.supersededBy[k];
    if (std::find(replacements.begin(), replacements.end(), a.codes[k]) == replacements.end()) return false;
    replaced = true;
  }
  return replaced;
}

// replacedBy holds indices into this vector, so sorting it afterwards would point them at other
// candidates. Only available candidates are linked.
void LinkReplacements(std::vector<Operation>* candidates) {
  for (size_t i = 0; i < candidates->size(); ++i) {
    Operation& op = (*candidates)[i];
    op.replacedBy.clear();
    if (!op.Superseded()) continue;
    for (size_t j = 0; j < candidates->size(); ++j) {
      const Operation& other = (*candidates)[j];
      if (j != i && other.Available() && Supersedes(other, op)) op.replacedBy.push_back(static_cast<int>(j));
    }
  }
}

// A candidate counts as superseded only where one of its replacements covers the point; elsewhere
// it stays usable. Indices beyond the vector are ignored.
bool SupersededAt(const std::vector<Operation>& candidates, size_t i, double lonDeg, double latDeg) {
  for (const int j : candidates[i].replacedBy) {
    if (static_cast<size_t>(j) < candidates.size() && candidates[static_cast<size_t>(j)].Contains(lonDeg, latDeg)) {
      return true;
    }
  }
  return false;
}

// Candidates are tried in order, each only inside its area and where it is not superseded; the
// first kOk wins and *used gets its index. The status returned is the first one other than
// kOutside, or kOutside when none was tried or all were outside.
StepStatus ApplyFirst(const std::vector<Operation>& candidates, double lonDeg, double latDeg,
                      double* outLon, double* outLat, int* used, bool gridFallback) {
  *used = -1;
  StepStatus failure = StepStatus::kOutside;
  const auto attempt = [&](size_t i) {
    double x = 0.0;
    double y = 0.0;
    const StepStatus status = candidates[i].Forward(lonDeg, latDeg, &x, &y);
    if (status == StepStatus::kOk) {
      *outLon = x;
      *outLat = y;
      *used = static_cast<int>(i);
      return true;
    }
    if (status != StepStatus::kOutside && failure == StepStatus::kOutside) failure = status;
    return false;
  };
  for (size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].Contains(lonDeg, latDeg) && !SupersededAt(candidates, i, lonDeg, latDeg) &&
        attempt(i)) {
      return StepStatus::kOk;
    }
  }
  // The fallback runs only when it was asked for and no candidate gave an error other than
  // kOutside.
  if (failure != StepStatus::kOutside || !gridFallback) return failure;
  // Outside every area of use, asked for: a grid that has data at the
  // point serves (its own coverage decides), never a step without data.
  for (size_t i = 0; i < candidates.size(); ++i) {
    // Only grid-only candidates whose area excludes the point; those containing it were already
    // tried above.
    if (!candidates[i].GridsOnly() || candidates[i].Contains(lonDeg, latDeg)) continue;
    if (attempt(i)) return StepStatus::kOk;
  }
  return failure;
}

// The same choice as ApplyFirst, batched. Each point in a chunk is grouped under its first
// candidate in area, and each group runs in one ForwardN call. Points whose group run failed, or
// that had no candidate, go through ApplyFirst one at a time. Inactive points are never written.
void ApplyFirstN(const std::vector<Operation>& candidates, size_t n, const double* lonDeg,
                 const double* latDeg, const bool* active, double* outLon, double* outLat,
                 StepStatus* status, int* used, bool gridFallback) {
  constexpr size_t kChunk = 256;  // points per group pass, for the arrays on the stack
  int first[kChunk];
  size_t index[kChunk];
  double gLon[kChunk];
  double gLat[kChunk];
  StepStatus gStatus[kChunk];
  for (size_t start = 0; start < n; start += kChunk) {
    const size_t m = std::min(kChunk, n - start);
    for (size_t i = 0; i < m; ++i) {
      // -1 sends the point to the per-point pass below, which also skips inactive points.
      first[i] = -1;
      if (active != nullptr && !active[start + i]) continue;
      for (size_t c = 0; c < candidates.size(); ++c) {
        if (candidates[c].Contains(lonDeg[start + i], latDeg[start + i]) &&
            !SupersededAt(candidates, c, lonDeg[start + i], latDeg[start + i])) {
          first[i] = static_cast<int>(c);
          break;
        }
      }
    }
    for (size_t c = 0; c < candidates.size(); ++c) {
      size_t count = 0;
      for (size_t i = 0; i < m; ++i) {
        if (first[i] != static_cast<int>(c)) continue;
        index[count] = i;
        gLon[count] = lonDeg[start + i];
        gLat[count] = latDeg[start + i];
        ++count;
      }
      if (count == 0) continue;
      candidates[c].ForwardN(count, gLon, gLat, gLon, gLat, gStatus);
      for (size_t j = 0; j < count; ++j) {
        if (gStatus[j] != StepStatus::kOk) {
          first[index[j]] = -1;  // the choice point by point below
          continue;
        }
        const size_t i = start + index[j];
        outLon[i] = gLon[j];
        outLat[i] = gLat[j];
        status[i] = StepStatus::kOk;
        used[i] = static_cast<int>(c);
      }
    }
    for (size_t i = 0; i < m; ++i) {
      const size_t k = start + i;
      // A point whose group run succeeded keeps first >= 0 and is finished.
      if (first[i] >= 0 || (active != nullptr && !active[k])) continue;
      double x = 0.0;
      double y = 0.0;
      // ApplyFirst starts again from the first candidate, so a failed group's candidate is run
      // once more on this point. ApplyFirst then decides the status, fallback included.
      status[k] = ApplyFirst(candidates, lonDeg[k], latDeg[k], &x, &y, &used[k], gridFallback);
      if (status[k] == StepStatus::kOk) {
        outLon[k] = x;
        outLat[k] = y;
      }
    }
  }
}

}  // namespace zonvert::datum

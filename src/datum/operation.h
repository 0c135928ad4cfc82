// Runnable datum operations: a registry path (one EPSG operation, or two
// through another geographic CRS) turned into a list of prepared steps,
// the ranking of candidate operations, and the choice among them per point.
//
// Coordinates are normalised geographic: longitude east of Greenwich and
// latitude, degrees, on the datum of the CRS.  The sides of a transformer
// apply prime meridians and angle units.  Forward and ForwardN are 2D;
// Forward3 carries an ellipsoidal height through the Helmert steps.
//
// Pure: grids are given (through a GridFinder the engine supplies), never
// searched for here; nothing is printed and no environment is read.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datum/grid.h"
#include "datum/helmert.h"
#include "datum/offsets.h"
#include "datum/registry.h"
#include "datum/step.h"

namespace zonvert::datum {

// One grid of an operation as the engine found it.  `grid` is nullptr when
// no file of any of the names could be opened.
struct FoundGrid {
  std::shared_ptr<const HorizontalGrid> grid;
  std::string path;     // the file opened, "" when not found
  bool inverse = false; // the file found runs the other way round from the operation
  std::string why;      // why a file that exists could not be used, or ""
};

// Looks a grid up by its names (EPSG name first, then the alternatives).
using GridFinder = std::function<FoundGrid(const std::vector<GridName>& names)>;

// A time-dependent Helmert transformation as the registry gives it: the
// step is made at a coordinate epoch (Operation::AtEpoch).
struct TimedHelmert {
  HelmertParameters parameters;  // at the reference epoch
  HelmertRates rates;
  Ellipsoid source, target;
};

// A prepared step, run forward or inverse.
struct RunStep {
  enum class Kind { kNull, kGrid, kHelmert, kOffsets };
  Kind kind = Kind::kNull;
  bool inverse = false;  // run the step's inverse
  std::shared_ptr<const HorizontalGrid> grid;    // kGrid
  std::shared_ptr<const HelmertStep> helmert;    // kHelmert (a time-dependent one: once an
                                                 // epoch is set; no result before)
  std::shared_ptr<const OffsetStep> offsets;    // kOffsets
  std::shared_ptr<const TimedHelmert> timed;    // kHelmert of a time-dependent method
};

// What a grid of an operation is and where it was found.
struct GridUse {
  std::string epsgName;      // the registry's (EPSG) name
  std::string alternatives;  // the other names, comma-separated
  std::string path;          // where it was found, "" when missing
  std::string why;           // why a file found could not be used ("PATH is damaged: ..."), or ""
};

// An operation ready to run (when Available()), with what describes it.
class Operation {
 public:
  std::string code;      // "EPSG:1241", or "EPSG:1 + EPSG:2" for a path of two
  std::string name;      // EPSG names joined the same way
  std::string areaName;  // EPSG area name(s)
  double accuracy = 0.0; // metres; NaN when EPSG gives none
  Extent area{-90.0, -180.0, 90.0, 180.0};
  bool reversed = false; // some step runs against EPSG's direction
  int stepCount = 0;     // operations in the path (1 for a direct one)
  int firstCode = 0;     // EPSG code of the first operation, for the last tie-break
  std::vector<GridUse> grids;
  std::vector<RunStep> steps;
  double epoch = 0.0;    // the coordinate epoch its time-dependent steps are set to (decimal
                         // year), 0 before one is set
  // Supersession (EPSG's): per operation of the path as named, its code
  // and the codes of the registry's operations that supersede it.
  std::vector<int> codes;
  std::vector<std::vector<int>> supersededBy;
  // Indices, in the list that holds this operation (LinkReplacements), of
  // the available candidates that supersede it: where one of their areas
  // holds a point, this one is not taken there.
  std::vector<int> replacedBy;

  // Some operation of the path is superseded.
  bool Superseded() const;
  // "EPSG:15934" (the replacements of the superseded operations of the
  // path, comma-separated), "" when none is superseded.
  std::string SupersededByText() const;

  // Every grid found.
  bool Available() const;
  // It has a time-dependent step: it runs only once an epoch is set.
  bool TimeDependent() const;
  // The same operation with its time-dependent steps set to the coordinate
  // epoch `epoch` (decimal year; see IsEpoch), again at another epoch.
  Operation AtEpoch(double epoch) const;
  // Sets the time-dependent steps to `epoch` in place (nothing else changes;
  // an operation with none is left as it is).
  void SetEpoch(double epoch);
  // Grid shifts only (and null steps): its grids' coverage decides where it
  // has data.
  bool GridsOnly() const;
  // The area of use holds the point (edges included; west > east crosses 180).
  bool Contains(double lonDeg, double latDeg) const;
  // Runs the steps in order; the first failing step's status.
  StepStatus Forward(double lonDeg, double latDeg, double* outLon, double* outLat) const;
  // Forward with an ellipsoidal height h (metres) on the source datum: the
  // Helmert steps run in the geographic 3D domain (HelmertStep::Forward3 /
  // Inverse3) and carry the height to the target datum; grid, offset and
  // null steps leave it as it is.  The first failing step's status (a
  // height that is not finite: kNoResult); *outH undefined unless kOk.
  StepStatus Forward3(double lonDeg, double latDeg, double h, double* outLon, double* outLat,
                      double* outH) const;
  // n points at once, each with the status and result Forward gives it
  // (outputs undefined where the status is not kOk): the Helmert and grid
  // steps run as batch kernels, the other steps point by point.  Outputs may be the
  // input arrays themselves.
  void ForwardN(size_t n, const double* lonDeg, const double* latDeg, double* outLon,
                double* outLat, StepStatus* status) const;
};

// A coordinate epoch: a finite decimal year above 0 (0 and NaN say none).
bool IsEpoch(double year);

// Builds an operation from a registry path; grids looked up through `find`
// (a missing one leaves the operation unavailable, described).
Operation BuildOperation(const Registry& registry, const Registry::Path& path,
                         const GridFinder& find);

// The operation of one record, run forward or reversed (a pinned operation).
Operation BuildPinned(const Registry& registry, const OperationRecord& record, bool reversed,
                      const GridFinder& find);

// True when `a` is preferred to `b`: known accuracy before unknown, then
// the more accurate, then the larger area of use, then fewer operations,
// then the lower EPSG code.
bool Preferred(const Operation& a, const Operation& b);

// The first two keys of Preferred, shared with the vertical operations'
// ranking: -1 when (accuracy a, area a) comes first, 1 when b does, 0 for a
// tie (known accuracy before unknown, the more accurate, the larger area).
int CompareAccuracyAndArea(double accuracyA, const Extent& areaA, double accuracyB, const Extent& areaB);

// Sorts most preferred first (a stable sort by Preferred).
void RankOperations(std::vector<Operation>* operations);

// The area of an extent on the unit sphere, steradians: the ranking's
// measure of an area of use.
double SphericalArea(const Extent& e);

// True when `a` supersedes `b`: paths of as many operations, in the same
// directions, where each of a's is b's or one that supersedes it (EPSG's
// supersession), one at least a replacement.
bool Supersedes(const Operation& a, const Operation& b);

// Sets each candidate's replacedBy: the available candidates of the list
// that supersede it.  Call again when the list changes.
void LinkReplacements(std::vector<Operation>* candidates);

// Candidate `i` is not taken at the point: a candidate that supersedes it
// holds the point in its area of use.
bool SupersededAt(const std::vector<Operation>& candidates, size_t i, double lonDeg, double latDeg);

// Runs the first candidate whose area of use holds the point, that no
// candidate holding the point supersedes (SupersededAt), and that succeeds.
// *used: the index of the candidate applied, or -1.  kOutside when no
// candidate applies; kNoConvergence or kNoResult when the candidates that
// hold the point all failed and one so.  With `gridFallback`, a point that
// no area holds takes a candidate of grid shifts only whose grids hold the
// point (points just off a coast, outside the box of the area of use): an
// explicit choice of the caller, never the default.
StepStatus ApplyFirst(const std::vector<Operation>& candidates, double lonDeg, double latDeg,
                      double* outLon, double* outLat, int* used, bool gridFallback = false);

// ApplyFirst for n points (those with active[i], all when active is null;
// the others are left alone): each point gets the status, candidate and
// result ApplyFirst gives it.  The points run in groups by the first
// candidate whose area holds them, through Operation::ForwardN (the
// Helmert and grid steps as batch kernels, which give a point the bits of
// its one-point path); a point that candidate does not shift, or that no area
// holds, goes through ApplyFirst itself.
void ApplyFirstN(const std::vector<Operation>& candidates, size_t n, const double* lonDeg,
                 const double* latDeg, const bool* active, double* outLon, double* outLat,
                 StepStatus* status, int* used, bool gridFallback = false);

}  // namespace zonvert::datum

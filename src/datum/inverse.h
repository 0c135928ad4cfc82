// The inverse of a shift by fixed-point iteration, written once for every
// grid format (and any step whose forward direction is a small shift).
//
// Forward: x' = x + d(x), with d the shift interpolated at x.  The inverse
// solves x = x' - d(x) by iteration: each pass shifts the estimate forward
// and takes the residual (image - target) off the estimate, axis by axis.
// An axis whose residual is within kInverseToleranceDeg keeps its estimate
// (it is already converged); the iteration ends when both are within it.
//
// Tolerance and passes are those of the NADCON inverse (nadcon/nadcon.h):
// 1e-9 degree per axis (about 0.1 mm on the ground), at most 10 passes.
// The shifts of these grids change by a few parts per million of the
// distance between two points, so each pass divides the error by about
// 1e5: two or three passes reach the tolerance anywhere inside a grid.
#pragma once

#include <cmath>

#include "datum/step.h"

namespace zonvert::datum {

// Convergence tolerance on each axis, degrees.
inline constexpr double kInverseToleranceDeg = 1e-9;
// Passes of the iteration, each one forward shift.
inline constexpr int kInverseMaxPasses = 10;

// How the first estimate is taken from the shift at the target.
enum class FirstEstimate {
  // x - d(x') on both axes: the usual fixed-point start.
  kBackward,
  // NADCON's start: the latitude as kBackward, but the longitude shift
  // applied with the sign of the forward step (x' + d), so the first
  // longitude estimate lies on the far side of the target and the later
  // passes bring it back.  It converges to the same point; kept so that a
  // NADCON grid gives the bits of the engine's NAD 83 -> NAD 27 shift.
  kNadcon,
};

// What an estimate that leaves the grid after the first pass ends in.
enum class OffGrid {
  // The status of that forward step (kOutside): NADCON's rule.
  kFail,
  // kOk with that estimate.  The target's own shift was found (the first
  // pass), so the target lies in the grid and its preimage within a shift
  // of it, just beyond an edge; the estimate then is x' - d(x') or a
  // later one, in error by the change of the shift over the length of
  // the shift: far below a millimetre for these grids.  PROJ's rule too.
  kKeepEstimate,
};

// The inverse of `shiftAt` at (lon, lat), degrees.  `shiftAt(lon, lat,
// &dLon, &dLat)` returns the step status at a point and, on kOk, the shift
// in degrees that the forward step adds (east and north positive).  On
// kOk (*outLon, *outLat) is the converged estimate; otherwise the status
// of the first forward step that failed (later passes would repeat it on
// the same estimate; but see OffGrid) or kNoConvergence after the last pass, and the
// outputs are left alone.  A residual that is not a number never counts as
// converged.
template <class ShiftAt>
StepStatus InvertShift(const ShiftAt& shiftAt, FirstEstimate first, OffGrid offGrid, double lon,
                       double lat, double* outLon, double* outLat) {
  double eLon = lon;  // estimate of the point whose forward image is (lon, lat)
  double eLat = lat;
  for (int pass = 0; pass < kInverseMaxPasses; ++pass) {
    double dLon = 0.0;
    double dLat = 0.0;
    const StepStatus status = shiftAt(eLon, eLat, &dLon, &dLat);
    if (status == StepStatus::kOutside && pass > 0 && offGrid == OffGrid::kKeepEstimate) {
      *outLon = eLon;
      *outLat = eLat;
      return StepStatus::kOk;
    }
    if (status != StepStatus::kOk) return status;
    const double imageLon = eLon + dLon;
    const double imageLat = eLat + dLat;
    const bool lonOpen = !(std::fabs(lon - imageLon) <= kInverseToleranceDeg);
    const bool latOpen = !(std::fabs(lat - imageLat) <= kInverseToleranceDeg);
    if (!lonOpen && !latOpen) {
      // The estimate whose forward image was just tested.
      *outLon = eLon;
      *outLat = eLat;
      return StepStatus::kOk;
    }
    if (lonOpen) {
      if (pass == 0) {
        eLon = first == FirstEstimate::kNadcon ? lon + dLon : lon - dLon;
      } else {
        eLon = eLon - (imageLon - lon);
      }
    }
    if (latOpen) eLat = pass == 0 ? lat - dLat : eLat - (imageLat - lat);
  }
  return StepStatus::kNoConvergence;
}

}  // namespace zonvert::datum

// Runnable vertical operations: a record of vertical_operations.csv with
// its grid found, ready to change heights at points.
//
// Heights are metres, positive up.  The kinds (EPSG's methods) and their
// direction as the record gives it (source to target):
//   geoid model (1025, 1030, 9661, 9662, 1047, ... "Geographic3D to
//     GravityRelatedHeight"):  H = h - N(phi, lam), N the grid's value;
//   offset grid (1080, 1081, ... "Vertical Offset by Grid Interpolation"):
//     H_t = H_s + v(phi, lam);
//   vertical offset (9616):  H_t = H_s + A;
//   vertical offset and slope (1046, IOGP Guidance Note 7-2):
//     H_t = H_s + A + I_phi rho0 (phi - phi0) + I_lam nu0 cos(phi) (lam - lam0),
//     I_phi, I_lam the inclinations (radians), rho0 and nu0 the radii of
//     curvature in the meridian and the prime vertical at phi0 on the
//     ellipsoid of the record's interpolation CRS.
// Reversed, each runs the other way (h = H + N, H_s = H_t - v, ...).  A
// grid file found under a name marked to run the other way negates its
// values.  Positions are normalised geographic degrees (longitude east of
// Greenwich, latitude) on the datum the operation is read on.
//
// Pure: grids are given through a finder the engine supplies.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datum/operation.h"
#include "datum/registry.h"
#include "datum/vertical_grid.h"

namespace zonvert::datum {

using VerticalGridFinder = std::function<FoundVerticalGrid(const std::vector<GridName>& names)>;

class VerticalOperation {
 public:
  std::string code;      // "EPSG:10084"
  std::string name;
  std::string areaName;
  double accuracy = 0.0;  // metres; NaN when EPSG gives none
  Extent area{-90.0, -180.0, 90.0, 180.0};
  VerticalKind kind = VerticalKind::kOffset;
  bool reversed = false;  // runs from the record's target to its source
  int epsg = 0;           // the record's code
  std::vector<int> supersededBy;
  std::vector<GridUse> grids;  // the grid as named and where it was found

  // Every grid the operation needs was found and opened.
  bool Available() const;
  // The area of use holds the point (edges included; west > east crosses 180).
  bool Contains(double lonDeg, double latDeg) const;

  // n heights at once: out[i] from in[i] at (lon[i], lat[i]) for the
  // points of `active` (all when null); status kOk, or kOutside where the
  // grid has no value at the point, kNoResult for a height or a result
  // that is not finite.  out may be in.  Outputs of other points are left
  // alone.
  void ApplyN(std::size_t n, const double* lonDeg, const double* latDeg, const double* in,
              double* out, StepStatus* status, const bool* active = nullptr) const;

 private:
  friend VerticalOperation BuildVertical(const Registry& registry, const VerticalOperationRecord& record,
                                         bool reversed, const VerticalGridFinder& find);
  std::shared_ptr<const VerticalGrid> grid_;
  double sign_ = 1.0;       // +1 or -1: the value's sign in the direction run
  double offsetM_ = 0.0;    // 9616, 1046: A, metres
  // 1046: I_phi rho0 and I_lam nu0 (metres per radian), phi0 and lam0 (radians).
  double slopePhi_ = 0.0, slopeLam_ = 0.0, phi0_ = 0.0, lam0_ = 0.0;
};

// The operation of `record`, forward or reversed, its grid looked up
// through `find` (a grid not found leaves it unavailable, described).
VerticalOperation BuildVertical(const Registry& registry, const VerticalOperationRecord& record,
                                bool reversed, const VerticalGridFinder& find);

// Most preferred first, as the datum operations are ranked (operation.h's
// Preferred): known accuracy before unknown, the more accurate, the larger
// area, the lower code; operations that no other of the list supersedes
// before those that one does.
void RankVertical(std::vector<VerticalOperation>* operations);

// The first of `candidates` whose area holds each active point and whose
// grid gives it a height: n points in groups by candidate.  used[i] is the
// candidate's index, -1 where none gave a height (status kOutside, or the
// first failure other than that).
void ApplyFirstVertical(const std::vector<VerticalOperation>& candidates, std::size_t n,
                        const double* lonDeg, const double* latDeg, const double* in, double* out,
                        StepStatus* status, int* used, const bool* active);

}  // namespace zonvert::datum

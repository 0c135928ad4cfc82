// The steps of a transformer's pipeline (engine/pipeline.h).
#pragma once

#include <vector>

#include "datum/geocentric.h"
#include "datum/operation.h"
#include "datum/vertical_operation.h"
#include "engine/pipeline.h"

struct zv_context;
struct zv_zone;

namespace zonvert::engine {

// How a geographic side writes its coordinates: the angle unit
// (arc-seconds, or degrees per unit of an EPSG CRS: 0.9 for grads) and the
// prime meridian (degrees east of Greenwich).
struct GeographicFrame {
  bool arcSeconds = false;
  double degreesPerUnit = 1.0;
  double primeMeridianDeg = 0.0;
};

// A geographic side's coordinates to degrees east of Greenwich.  A point
// that is not finite or lies beyond the poles fails with ZV_BAD_INPUT.
class GeographicIn final : public Step {
 public:
  explicit GeographicIn(const GeographicFrame& frame) : frame_(frame) {}
  void Run(Block& block) const override;

 private:
  GeographicFrame frame_;
};

// The inverse: degrees east of Greenwich to the side's units and meridian.
class GeographicOut final : public Step {
 public:
  explicit GeographicOut(const GeographicFrame& frame) : frame_(frame) {}
  void Run(Block& block) const override;

 private:
  GeographicFrame frame_;
};

// A zone's grid coordinates to geographic degrees (the projection's
// inverse, with the zone's unit and axis directions).
class ZoneInverse final : public Step {
 public:
  explicit ZoneInverse(const zv_zone& zone) : zone_(zone) {}
  void Run(Block& block) const override;

 private:
  const zv_zone& zone_;
};

// Geographic degrees to a zone's grid coordinates.
class ZoneForward final : public Step {
 public:
  explicit ZoneForward(const zv_zone& zone) : zone_(zone) {}
  void Run(Block& block) const override;

 private:
  const zv_zone& zone_;
};

// A zone's area of use, for the pipeline's area check.
class ZoneArea final : public AreaCheck {
 public:
  explicit ZoneArea(const zv_zone& zone) : zone_(zone) {}
  void Flag(std::size_t n, const double* lat, const double* lon, double marginDeg,
            int* outside) const override;

 private:
  const zv_zone& zone_;
};

// A side's heights in: the third coordinate times a factor (the unit's
// metres, negative for a depth) to metres up; a height that is not finite
// fails the point with ZV_BAD_INPUT.  Nothing in a 2D run.
class HeightIn final : public Step {
 public:
  explicit HeightIn(double factor) : factor_(factor) {}
  void Run(Block& block) const override;

 private:
  double factor_;
};

// The third coordinate times a factor: metres up to a side's unit and
// direction.  Nothing in a 2D run.
class HeightScale final : public Step {
 public:
  explicit HeightScale(double factor) : factor_(factor) {}
  void Run(Block& block) const override;

 private:
  double factor_;
};

// A geocentric side: X, Y, Z (a, b, c, in the side's unit) to latitude,
// longitude east of Greenwich (degrees) and the ellipsoidal height
// (metres), EPSG method 9602 inverted exactly (datum/geocentric.h).  A
// point that is not finite, or lies about the earth's centre where the
// inverse is not defined, fails with ZV_BAD_INPUT.
class GeocentricIn final : public Step {
 public:
  GeocentricIn(const datum::Ellipsoid& ellipsoid, double metresPerUnit, double primeMeridianDeg)
      : geocentric_(ellipsoid), metresPerUnit_(metresPerUnit), primeMeridianDeg_(primeMeridianDeg) {}
  void Run(Block& block) const override;

 private:
  datum::Geocentric geocentric_;
  double metresPerUnit_;
  double primeMeridianDeg_;
};

// The inverse: degrees and metres to X, Y, Z in the side's unit.
class GeocentricOut final : public Step {
 public:
  GeocentricOut(const datum::Ellipsoid& ellipsoid, double metresPerUnit, double primeMeridianDeg)
      : geocentric_(ellipsoid), metresPerUnit_(metresPerUnit), primeMeridianDeg_(primeMeridianDeg) {}
  void Run(Block& block) const override;

 private:
  datum::Geocentric geocentric_;
  double metresPerUnit_;
  double primeMeridianDeg_;
};

// The height step: for each point the first vertical operation whose area
// holds it and that gives it a height (a geoid model, offsets); a point
// that none gives one fails with ZV_NO_OPERATION, its height never passed
// on as it came.  Heights in metres up, positions in degrees on the datum
// the operations are read on.
class HeightShift final : public Step {
 public:
  explicit HeightShift(std::vector<datum::VerticalOperation> run) : run_(std::move(run)) {}
  void Run(Block& block) const override;

 private:
  std::vector<datum::VerticalOperation> run_;
};

// NAD 27 to NAD 83 or back over the context's NADCON grids.
class NadconShift final : public Step {
 public:
  NadconShift(const zv_context& context, bool toNad83) : context_(context), toNad83_(toNad83) {}
  void Run(Block& block) const override;

 private:
  const zv_context& context_;
  bool toNad83_;
};

// The EPSG operations of a datum step: the pinned one over the points its
// area of use holds, or for each point the first candidate whose area
// holds it and that succeeds; a point outside gets ZV_NO_OPERATION.  Where
// a fallback is given (ZV_NAD27_TO_NAD83 / ZV_NAD83_TO_NAD27), a point that
// no candidate takes and that lies in one of NADCON's island areas (Hawaii,
// Puerto Rico and the Virgin Islands, St. George, St. Lawrence, St. Paul:
// old datums EPSG does not count as NAD 27) takes the NADCON shift of
// zv_shift.  With `anyArea` (asked for by the caller), a point outside
// every area takes a grid-only candidate whose grid has data there, and a
// pinned operation runs wherever its data reach.  Time-dependent
// operations run at the epoch they were set to, or at a point's own epoch
// where the block gives one (Block::epoch).
class OperationShift final : public Step {
 public:
  // `carry`: the Helmert steps carry the block's ellipsoidal heights
  // (Operation::Forward3) in a 3D run.
  OperationShift(const zv_context& context, std::vector<datum::Operation> run, bool pinned,
                 int fallback, bool anyArea, bool carry = false);
  void Run(Block& block) const override;

 private:
  // The shift of the points of `active` (all when null) by `run`.
  void Shift(const std::vector<datum::Operation>& run, std::size_t m, const double* lon,
             const double* lat, const bool* active, double* outLon, double* outLat,
             datum::StepStatus* status, int* used) const;
  // The points of `active` (all when null) that Shift gave a result again
  // through their operation's 3D form, the heights `h` carried into outH.
  void Carry(const std::vector<datum::Operation>& run, std::size_t m, const double* lon,
             const double* lat, const double* h, const bool* active, double* outLon, double* outLat,
             double* outH, datum::StepStatus* status, const int* used) const;

  const zv_context& context_;
  std::vector<datum::Operation> run_;
  bool pinned_;
  int fallback_;        // 0, or ZV_NAD27_TO_NAD83 / ZV_NAD83_TO_NAD27
  bool anyArea_;        // the caller asked for operations outside their areas
  bool timeDependent_;  // some operation of run_ is: points' own epochs matter
  bool carry_;          // heights through the Helmert steps
};

}  // namespace zonvert::engine

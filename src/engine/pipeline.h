// A transformation as a pipeline of steps, built once when a transformer
// opens and run by one loop over blocks of points.
//
// The points pass three stages: the source side's steps bring them to
// geographic degrees east of Greenwich on the source datum (latitude in
// a, longitude in b); the datum steps carry them to the target datum;
// the target side's steps bring them to the target's coordinates.  The
// loop hands back, when asked, the geographic position a point passed
// through on either datum, which operation shifted it and whether it lies
// outside an area of use, all from the one pass.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace zonvert::engine {

// The points of one block between steps: coordinates in the units of the
// stage they are at, a status per point (ZV_OK until a step fails the
// point; a failed point keeps its first failure and is left alone by later
// steps), and the index of the candidate operation that shifted a point
// (-1 for none).
struct Block {
  std::size_t n = 0;
  double* a = nullptr;
  double* b = nullptr;
  int* status = nullptr;
  int* operation = nullptr;
  const double* epoch = nullptr;  // the points' coordinate epochs (decimal years), or null
  double* c = nullptr;  // the third coordinate (height, metres, or geocentric Z) of a 3D run;
                        // null in a 2D run
};

class Step {
 public:
  virtual ~Step() = default;
  virtual void Run(Block& block) const = 0;
};

// What a run hands back beside the coordinates; every pointer may be
// null.  Each array has one entry a point.
struct PipelineTaps {
  int* status = nullptr;
  int* operation = nullptr;   // candidate index, -1 where the point failed
  int* outside = nullptr;     // 1 where the source position lies outside a checked area
  double marginDeg = 0.0;     // the areas' widening
  double* sourceLat = nullptr;  // degrees, on the source datum (NaN where failed)
  double* sourceLon = nullptr;
  double* targetLat = nullptr;  // degrees, on the target datum (NaN where failed)
  double* targetLon = nullptr;
  const double* epoch = nullptr;  // input: each point's coordinate epoch (decimal year; 0 or
                                  // NaN: the transformer's)
  // The third coordinate (a height, or geocentric Z): in (null: 0) and out
  // (null: not wanted), when threeD; a 2D run leaves Block::c null.
  bool threeD = false;
  const double* c = nullptr;
  double* outC = nullptr;
};

// Flags the points of a block (geographic degrees) that lie outside an
// area of use; flags are or-ed into `outside`.
class AreaCheck {
 public:
  virtual ~AreaCheck() = default;
  virtual void Flag(std::size_t n, const double* lat, const double* lon, double marginDeg,
                    int* outside) const = 0;
};

class Pipeline {
 public:
  static constexpr std::size_t kBlock = 512;  // points a step takes at once

  std::vector<std::unique_ptr<Step>> source;  // source coordinates -> degrees
  std::vector<std::unique_ptr<Step>> datum;   // source datum -> target datum
  std::vector<std::unique_ptr<Step>> target;  // degrees -> target coordinates
  std::vector<const AreaCheck*> areas;        // checked at the source position
  bool reportsOperation = false;  // the datum steps set Block::operation; else 0 for a success

  // Runs n points from (a, b) to (outA, outB) (outputs may alias inputs);
  // failed points get NaN.  Returns the number converted.
  std::size_t Run(std::size_t n, const double* a, const double* b, double* outA, double* outB,
                  const PipelineTaps& taps) const;
};

}  // namespace zonvert::engine

// Transformations written as projection-string pipelines: "+proj=pipeline
// +step ... +step ...", or a single operation ("+proj=utm +zone=33
// +ellps=GRS80"), each step an operation of its own parameters run
// forward or, with +inv, inverse.
//
// The steps read:
//   a projection (+proj=utm, tmerc, lcc, merc, ...)  geographic radians
//       <-> grid coordinates in the step's +units, through the exact
//       kernel its definition opens (zones/crs_definition.h,
//       zones/epsg_kernel.h);
//   cart          geographic radians and ellipsoidal height <-> geocentric
//                 X, Y, Z (metres) on +ellps / +a +rf / +R;
//   helmert       geocentric metres <-> geocentric metres: the seven- or
//                 fifteen-parameter similarity (+x +y +z metres, +rx +ry
//                 +rz arc-seconds, +s ppm, the rates +dx +dy +dz +drx +dry
//                 +drz +ds per year from +t_epoch), +convention=
//                 position_vector or coordinate_frame (needed for
//                 rotations), +exact for the exact rotation matrix;
//   hgridshift    geographic radians <-> the same shifted by the first grid
//                 of +grids that holds the point;
//   unitconvert   +xy_in / +xy_out (deg, rad, grad, or a length unit: m,
//                 km, ft, us-ft, ... or metres per unit as a number); +z_in
//                 and +z_out are accepted and the height left as it is;
//   axisswap      +order=2,1 (signed: -1,2 ...) or +axis=neu style;
//   push / pop    +v_1 +v_2 +v_3: a coordinate saved and restored;
//   noop.
// Parameters written before the first +step apply to every step; +inv
// there runs the whole pipeline backwards.  +omit_fwd / +omit_inv leave a
// step out of one direction.
//
// The engine is two-dimensional: a point enters with height 0 and leaves
// without its height, as a two-dimensional caller of a pipeline sees it;
// in between the steps carry the third coordinate (cart -> helmert ->
// inverse cart), and the time coordinate is the point's epoch where the
// call gives one (a time-dependent Helmert step runs at its +t_epoch
// otherwise).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pipeline.h"

struct zv_context;
struct zv_zone;

namespace zonvert::datum {
class Operation;
}  // namespace zonvert::datum

namespace zonvert::engine {

class DatumData;

// The points of one run between steps: (x, y, z) in the units of the step
// they are at, each point's time (decimal years, or null: none), and a
// status per point (ZV_OK until a step fails it; a failed point is left
// alone by the later steps).
struct PointSet {
  std::size_t n = 0;
  double* x = nullptr;
  double* y = nullptr;
  double* z = nullptr;
  const double* t = nullptr;
  int* status = nullptr;
  std::vector<double>* stacks = nullptr;  // push / pop: one stack per coordinate (3), or null
};

// What a step takes or gives: angles in radians or degrees, or another
// quantity (grid or geocentric coordinates, or whatever a step of any
// units passes on).
enum class PipelineUnits { kOther, kRadians, kDegrees };

// A prepared step, immutable once opened.
class PipelineOperation {
 public:
  virtual ~PipelineOperation() = default;
  virtual void Forward(PointSet& points) const = 0;
  virtual void Inverse(PointSet& points) const = 0;
  virtual bool HasInverse() const { return true; }
  // The units of the forward direction's input and output.
  virtual PipelineUnits Left() const { return PipelineUnits::kOther; }
  virtual PipelineUnits Right() const { return PipelineUnits::kOther; }
};

// One step as written: its operation's name, its parameters in order (the
// name's own +proj= left out; a flag has an empty value), and whether it
// runs inverse.
struct PipelineStepText {
  std::string name;
  std::vector<std::pair<std::string, std::string>> parameters;
  bool inverse = false;
  bool omitForward = false;
  bool omitInverse = false;
};

class ProjPipeline {
 public:
  // Reads and prepares `text`; nullptr with a one-line reason naming the
  // step (its number and operation) and what is wrong: an unknown
  // operation, a parameter missing or out of range, a grid not found, an
  // inverse asked of an operation without one.  Grids are found through
  // `data` (nullptr: a pipeline with hgridshift is refused).
  static std::unique_ptr<const ProjPipeline> Open(std::string_view text, const DatumData* data,
                                                  std::string* why);
  ~ProjPipeline();

  // Runs the points through the steps, forward.
  void Run(PointSet& points) const;

  // The pipeline written again: "+proj=pipeline +step [+inv] +proj=NAME
  // params ..." (a pipeline-wide +inv applied, its parameters written in
  // each step), or the single operation as given when the text is one
  // operation run forward.
  const std::string& Text() const { return text_; }

  PipelineUnits Input() const { return input_; }
  PipelineUnits Output() const { return output_; }

 private:
  ProjPipeline() = default;

  struct Prepared {
    std::unique_ptr<const PipelineOperation> operation;
    bool inverse = false;
    bool omitForward = false;
    bool omitInverse = false;
  };
  std::vector<Prepared> steps_;
  std::string text_;
  PipelineUnits input_ = PipelineUnits::kOther;
  PipelineUnits output_ = PipelineUnits::kOther;
};

// Splits a pipeline's text into its steps, a pipeline-wide +inv applied
// (the steps reversed, each one's direction turned) and the parameters
// written before the first +step appended to each step.  False with a
// reason for text that is no pipeline or operation.
bool SplitPipelineText(std::string_view text, std::vector<PipelineStepText>* steps,
                       std::string* why);

// The steps written as one text (ProjPipeline::Text's form).
std::string WritePipelineText(const std::vector<PipelineStepText>& steps);

// The operation of a projection step (+proj=utm, tmerc, ...): geographic
// radians <-> grid coordinates; nullptr with a reason for a name or
// parameters no exact kernel opens from.
std::unique_ptr<const PipelineOperation> MakePipelineProjection(const PipelineStepText& step,
                                                                std::string* why);

// Leaves out the neighbouring steps that undo each other: two axisswap
// +order=2,1, a unitconvert followed by its reverse.
void DropCancellingSteps(std::vector<PipelineStepText>* steps);

// One side of a transformer between two systems, for WriteSidesPipeline.
struct PipelineSide {
  const zv_zone* zone = nullptr;  // a zone side, else geographic
  bool arcSeconds = false;        // geographic: angles in arc-seconds
  double degreesPerUnit = 1.0;    // geographic: degrees per angle unit
  double primeMeridianDeg = 0.0;  // geographic: Greenwich longitude of the prime meridian
};

// The pipeline of a transformer between two systems, in the engine's
// order of coordinates (a geographic side latitude first, a zone easting
// first): the source side to radians (axisswap and unitconvert, or the
// inverse of the zone's projection from its catalogue definition), the
// datum step (`operation`: the one operation it runs, or nullptr for none;
// a Helmert transformation between cart steps, or one grid's hgridshift),
// the target side from radians.  False with the reason for a step that
// cannot be written so: a datum step that chooses among operations, a
// NADCON shift, a time-dependent or Molodensky transformation, a zone
// whose values come from the call or whose axes point west or south,
// angles in arc-seconds, a prime meridian other than Greenwich.
bool WriteSidesPipeline(const zv_context& context, const PipelineSide& from,
                        const PipelineSide& to, const datum::Operation* operation,
                        std::string* text, std::string* why);

// A pipeline as a step of the engine's own pipeline: the block's (a, b)
// as the pipeline's (x, y), height 0, the block's epochs as the times.
class ProjPipelineStep final : public Step {
 public:
  explicit ProjPipelineStep(std::shared_ptr<const ProjPipeline> pipeline)
      : pipeline_(std::move(pipeline)) {}
  void Run(Block& block) const override;

 private:
  std::shared_ptr<const ProjPipeline> pipeline_;
};

}  // namespace zonvert::engine

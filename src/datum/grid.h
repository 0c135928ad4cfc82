// Horizontal grid shifts: one interface over the grid formats, a reader per
// format, one bilinear interpolation per format family and one inverse
// iteration (datum/inverse.h) for all of them.
//
// Formats, recognised by their content:
//  - NADCON: a pair of files, .las (latitude shifts) and .los (longitude
//    shifts, positive west), arc-seconds, read and held with the code of
//    the engine's NAD 27 / NAD 83 shift (nadcon/nadcon.h) so that results
//    are the same to the bit; through a context's NadconPairCache the
//    nodes in memory are the very ones zv_shift uses.  Named by the .las
//    file or the base name.
//  - NTv2 (.gsb): an overview header, then subgrids with a parent each
//    (or none); values arc-seconds, longitude positive west; either byte
//    order.  A point is shifted in the densest subgrid that holds it.
//  - GeoTIFF horizontal-offset grids: bands latitude_offset and
//    longitude_offset (arc-seconds or degrees; longitude positive east or
//    west as the metadata says), one image per subgrid, read with libtiff.
//
// Every value is checked when the file is read (finite and within
// kNadconMaxShiftSeconds, the bound of the NADCON grids); a damaged,
// truncated or hostile file is refused with a reason.  Once opened a grid
// is immutable: any number of threads may shift through it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "datum/grid_batch.h"
#include "datum/inverse.h"
#include "datum/step.h"

namespace zonvert {
class NadconPairCache;
}  // namespace zonvert

namespace zonvert::datum {

class HorizontalGrid {
 public:
  virtual ~HorizontalGrid();

  // Opens the grid file at `path` by its content (NTv2 header "NUM_OREC",
  // TIFF magic, otherwise a NADCON header); a NADCON grid is named by its
  // .las file (or the base name without extension) and the .los file
  // beside it is opened too.  nullptr with a reason in *why (when why is
  // not nullptr) when the file is missing, damaged, holds a value that is
  // no shift, or is of no known format.  Reads the whole grid into memory;
  // a NADCON pair through `nadcon` when it is not nullptr (a context's
  // cache: a pair read there already is not read again).
  static std::shared_ptr<const HorizontalGrid> Open(const std::string& path, std::string* why,
                                                    const NadconPairCache* nadcon = nullptr);

  // The shift in the grid's own direction (NAD 27 -> NAD 83 for
  // conus.las, NTF -> RGF93 for ntf_r93.gsb): longitude east and latitude,
  // degrees.  A longitude outside the grid is tried a whole turn east,
  // then west (grids across 180 degrees), and the result brought back to
  // the side of the input.  kOutside when no (sub)grid contains the point,
  // kNoResult for an input or a result that is not finite.
  StepStatus Forward(double lonDeg, double latDeg, double* outLon, double* outLat) const;

  // The inverse by iteration (datum/inverse.h); statuses as Forward, and
  // kNoConvergence when the iteration does not converge.
  StepStatus Inverse(double lonDeg, double latDeg, double* outLon, double* outLat) const;

  // n points at once, each with the status and result Forward / Inverse
  // gives it, to the bit (outputs undefined where the status is not kOk):
  // the batch kernels of datum/grid_batch.h over the nodes in memory.
  // Outputs may be the input arrays themselves.
  void ForwardN(size_t n, const double* lonDeg, const double* latDeg, double* outLon,
                double* outLat, StepStatus* status) const;
  void InverseN(size_t n, const double* lonDeg, const double* latDeg, double* outLon,
                double* outLat, StepStatus* status) const;

  // The nodes as the batch kernels read them (for running one instruction
  // set of grid_batch::SupportedKernels() on them), or nullptr when the
  // grid runs ForwardN / InverseN point by point.
  const grid_batch::Grid* BatchView() const { return batch_; }

  // The union of the grid's top-level (sub)grids, degrees; west > east
  // when it crosses 180 degrees.
  Extent Bounds() const { return bounds_; }

  // "NADCON", "NTv2" or "GeoTIFF".
  virtual const char* Format() const = 0;

 protected:
  HorizontalGrid() = default;

  // The forward shift at a point, degrees east and north, without turning
  // the longitude: kOk, kOutside, or kNoResult for a value that is no
  // shift.
  virtual StepStatus ShiftAt(double lonDeg, double latDeg, double* dLonDeg,
                             double* dLatDeg) const = 0;

  // The forward step at one longitude, without turning it: the point plus
  // ShiftAt's shift.  A format may override it with its own ShiftAt
  // called directly.
  virtual StepStatus ForwardAt(double lonDeg, double latDeg, double* outLon,
                               double* outLat) const;

  // The inverse iteration (InvertShift over ShiftAt, with firstEstimate_
  // and offGrid_) at one longitude, without turning it.  A format may
  // override it with the same iteration over its own ShiftAt called
  // directly, which the compiler can inline.
  virtual StepStatus InverseAt(double lonDeg, double latDeg, double* outLon,
                               double* outLat) const;

  Extent bounds_{0.0, 0.0, 0.0, 0.0};
  // The nodes as the batch kernels read them, set by a format that holds
  // them; nullptr runs ForwardN / InverseN point by point.
  const grid_batch::Grid* batch_ = nullptr;
  // How the inverse takes its first estimate: NADCON grids start as the
  // engine's NADCON inverse does (datum/inverse.h).
  FirstEstimate firstEstimate_ = FirstEstimate::kBackward;
  OffGrid offGrid_ = OffGrid::kKeepEstimate;
};

}  // namespace zonvert::datum

// Vertical grids over arrays of points, in vector registers, with the
// instruction set chosen once at run time (as datum/grid_batch.h).
//
// A vector's lanes take the common path: a finite point inside the
// grid's closed extent (longitude as given), whose four nodes all have a
// value.  Each lane computes its grid coordinates, gathers its four nodes
// and interpolates them in the order of operations of VerticalGrid::Height
// (the sum of the four weighted values from zero, times the multiplier),
// so it gets the one-point form's bits.  Every other lane (outside, a turn
// east or west, a grid that wraps past its last column, a node without
// value, a result that is not finite) is given to `fallback`, the
// one-point form itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "datum/step.h"

namespace zonvert::datum::vertical_batch {

// A grid as the kernels read it (VerticalGrid's members).
struct View {
  double west, south, east, north;  // radians, closed extent
  double perX, perY;                // columns and rows per radian
  std::int32_t cols, rows;
  bool global;                      // the column after the last is the first
  bool gtxRule;                     // a value whose product with the multiplier is beyond +-1000 has none
  float nodata;                     // the value of a node without value (NaN: none but NaN)
  const float* values;              // rows from the south
};

// The one-point form: the status and *value of (lon, lat) in `grid`.
using Fallback = StepStatus (*)(const void* grid, double lonDeg, double latDeg, double multiplier,
                                double* value);

// n points: value[i] and status[i] as the one-point form gives them.
// `value` may be one of the input arrays.
using RunFn = void (*)(const View& v, std::size_t n, const double* lonDeg, const double* latDeg,
                       double multiplier, const void* grid, Fallback fallback, double* value,
                       StepStatus* status);

struct Kernels {
  const char* target;  // "AVX3", "AVX2", "SSE4", or the portable "EMU128"/"SCALAR"
  RunFn run;
  std::size_t lanes;
};

// The instruction sets compiled in that this processor runs, best first.
std::span<const Kernels> SupportedKernels();

// The kernels for a call of n points (batch::TargetTable::For).
const Kernels& KernelsFor(std::size_t n);

}  // namespace zonvert::datum::vertical_batch

// The exact kernels over arrays of points (ForwardN / InverseN of each
// family with a batch kernel), in vector registers, with the instruction
// set chosen once at run time from what the processor supports.
//
// Each call converts n points: lat/lon in degrees to x/y in metres, or
// back; inputs and outputs may not overlap unless they are the same array.
// A point's result depends on that point and the prepared constants alone:
// not on its place in the batch, the batch size or the instruction set (the
// targets share one order of operations without fused multiply-adds).  The
// results agree with the scalar kernels (Forward / Inverse of each family):
// latitudes and longitudes within 1e-12 degrees, coordinates within a few
// units of max(1e-9 m, one unit in the last place of the coordinate)
// (docs/engine.md gives the figures); not-a-number where they give it.
#pragma once

#include <cstddef>
#include <span>

#include "projections/method_units.h"
#include "projections/projection.h"

namespace zonvert::batch {

template <typename Constants>
using ForwardFn = void (*)(const Constants& k, size_t n, const double* lat, const double* lon,
                           double* x, double* y);
template <typename Constants>
using InverseFn = void (*)(const Constants& k, size_t n, const double* x, const double* y,
                           double* lat, double* lon);

// The batch kernels compiled for one instruction set: <unit>Forward and
// <unit>Inverse of every exact family of projections/families.h.
#define ZONVERT_BATCH_FIELDS(unit)          \
  ForwardFn<unit##_exact::Constants> unit##Forward; \
  InverseFn<unit##_exact::Constants> unit##Inverse;
#define ZONVERT_BATCH_FIELDS_OF_LEGACY(id, name, legacy, unit) ZONVERT_BATCH_FIELDS(unit)
#define ZONVERT_BATCH_FIELDS_OF_EXACT(id, name, unit) ZONVERT_BATCH_FIELDS(unit)
struct Kernels {
  const char* target;  // the instruction set: "AVX2", "SSE4", or the portable "SCALAR"/"EMU128"
  ZONVERT_LEGACY_FAMILIES(ZONVERT_BATCH_FIELDS_OF_LEGACY)
  ZONVERT_EXACT_FAMILIES(ZONVERT_BATCH_FIELDS_OF_EXACT)
};
#undef ZONVERT_BATCH_FIELDS
#undef ZONVERT_BATCH_FIELDS_OF_LEGACY
#undef ZONVERT_BATCH_FIELDS_OF_EXACT

// The instruction sets compiled in that this processor runs, best first
// (the portable one last, always there).
std::span<const Kernels> SupportedKernels();

// The first of SupportedKernels(), chosen once per process.
const Kernels& BestKernels();

}  // namespace zonvert::batch

// ForwardN and InverseN of each exact family: the best target's kernels
// (BestKernels), n points at a time.
#define ZONVERT_BATCH_ENTRY_POINTS(unit)                                                       \
  namespace zonvert::unit##_exact {                                                            \
  void ForwardN(const Constants& k, size_t n, const double* lat, const double* lon, double* x, \
                double* y);                                                                    \
  void InverseN(const Constants& k, size_t n, const double* x, const double* y, double* lat,   \
                double* lon);                                                                  \
  }
#define ZONVERT_BATCH_ENTRY_POINTS_OF_LEGACY(id, name, legacy, unit) ZONVERT_BATCH_ENTRY_POINTS(unit)
#define ZONVERT_BATCH_ENTRY_POINTS_OF_EXACT(id, name, unit) ZONVERT_BATCH_ENTRY_POINTS(unit)
ZONVERT_LEGACY_FAMILIES(ZONVERT_BATCH_ENTRY_POINTS_OF_LEGACY)
ZONVERT_EXACT_FAMILIES(ZONVERT_BATCH_ENTRY_POINTS_OF_EXACT)
#undef ZONVERT_BATCH_ENTRY_POINTS_OF_LEGACY
#undef ZONVERT_BATCH_ENTRY_POINTS_OF_EXACT
#undef ZONVERT_BATCH_ENTRY_POINTS

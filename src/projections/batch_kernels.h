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

#include "projections/albers_equal_area_exact.h"
#include "projections/bonne_exact.h"
#include "projections/cassini_soldner_exact.h"
#include "projections/hotine_oblique_mercator_exact.h"
#include "projections/lambert_conformal_conic_exact.h"
#include "projections/mercator_exact.h"
#include "projections/oblique_mercator_exact.h"
#include "projections/transverse_mercator_exact.h"

namespace zonvert::batch {

template <typename Constants>
using ForwardFn = void (*)(const Constants& k, size_t n, const double* lat, const double* lon,
                           double* x, double* y);
template <typename Constants>
using InverseFn = void (*)(const Constants& k, size_t n, const double* x, const double* y,
                           double* lat, double* lon);

// The batch kernels compiled for one instruction set.
struct Kernels {
  const char* target;  // the instruction set: "AVX2", "SSE4", or the portable "SCALAR"/"EMU128"
  ForwardFn<tmerc_exact::Constants> tmercForward;
  InverseFn<tmerc_exact::Constants> tmercInverse;
  ForwardFn<merc_exact::Constants> mercForward;
  InverseFn<merc_exact::Constants> mercInverse;
  ForwardFn<lcc_exact::Constants> lccForward;
  InverseFn<lcc_exact::Constants> lccInverse;
  ForwardFn<cass_exact::Constants> cassForward;
  InverseFn<cass_exact::Constants> cassInverse;
  ForwardFn<aea_exact::Constants> aeaForward;
  InverseFn<aea_exact::Constants> aeaInverse;
  ForwardFn<bonne_exact::Constants> bonneForward;
  InverseFn<bonne_exact::Constants> bonneInverse;
  ForwardFn<hom_exact::Constants> homForward;
  InverseFn<hom_exact::Constants> homInverse;
  ForwardFn<eov_exact::Constants> eovForward;
  InverseFn<eov_exact::Constants> eovInverse;
};

// The instruction sets compiled in that this processor runs, best first
// (the portable one last, always there).
std::span<const Kernels> SupportedKernels();

// The first of SupportedKernels(), chosen once per process.
const Kernels& BestKernels();

}  // namespace zonvert::batch

// ForwardN and InverseN of each family with a batch kernel: the best
// target's kernels (BestKernels), n points at a time.
#define ZONVERT_BATCH_ENTRY_POINTS(NS)                                                         \
  namespace zonvert::NS {                                                                      \
  void ForwardN(const Constants& k, size_t n, const double* lat, const double* lon, double* x, \
                double* y);                                                                    \
  void InverseN(const Constants& k, size_t n, const double* x, const double* y, double* lat,   \
                double* lon);                                                                  \
  }
ZONVERT_BATCH_ENTRY_POINTS(tmerc_exact)
ZONVERT_BATCH_ENTRY_POINTS(merc_exact)
ZONVERT_BATCH_ENTRY_POINTS(lcc_exact)
ZONVERT_BATCH_ENTRY_POINTS(cass_exact)
ZONVERT_BATCH_ENTRY_POINTS(aea_exact)
ZONVERT_BATCH_ENTRY_POINTS(bonne_exact)
ZONVERT_BATCH_ENTRY_POINTS(hom_exact)
ZONVERT_BATCH_ENTRY_POINTS(eov_exact)
#undef ZONVERT_BATCH_ENTRY_POINTS

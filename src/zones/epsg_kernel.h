// The exact kernel of a catalogue row of EPSG's own (a row with no zone
// code, key epsg:N): everything from the row's definition text, in EPSG's
// terms (tools/zonegen/epsg.py lists the tokens).
#pragma once

#include <string>
#include <string_view>

#include "projections/kernel.h"
#include "zones/exact_kernel.h"

namespace zonvert {

// What the engine applies around an EPSG row's kernel.
struct EpsgFrame {
  double metresPerUnit = 1.0;  // +units / +to_meter
  bool westing = false;        // +axis with w: grid x = -(kernel x)
  bool southing = false;       // +axis with s: grid y = -(kernel y)
};

// Prepares the kernel of `family` (the row's family text) from
// `definition` into *kernel, with its ellipsoid and frame.  The prime
// meridian (+pm, degrees east of Greenwich) is added to the longitudes of
// the definition, so the kernel works from Greenwich.  With westing or
// southing axes the false easting or northing enters the kernel negated,
// so that grid = FE - x as EPSG's south-orientated methods define it.
// False with a one-line reason when the family has no exact kernel here
// or the definition lacks a value.
bool PrepareEpsgKernel(std::string_view family, std::string_view definition, Kernel* kernel,
                       ExactEllipsoid* ellipsoid, EpsgFrame* frame, std::string* why);

}  // namespace zonvert

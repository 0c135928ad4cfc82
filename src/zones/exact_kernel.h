// The exact method's kernel of a zone: the family's defining parameters,
// taken from the zone's record where it holds them and from the catalogue's
// definition where it does not, prepared once.
#pragma once

#include <string>
#include <string_view>

#include "projections/kernel.h"
#include "zones/zone.h"

namespace zonvert {

// Semi-major axis (metres) and flattening of an exact kernel's ellipsoid.
struct ExactEllipsoid {
  double a = 0.0;
  double f = 0.0;
};

// Prepares the exact kernel of `zone` (as BuildZone made it, legacy kernel
// and all) into *kernel.  `catalogueDefinition` is the definition column of
// the zone's catalogue row ("" when the zone has none).  False with a
// one-line reason in *why when neither the record nor the definition gives
// the family's parameters; *kernel is then left alone.
bool PrepareExactKernel(const Zone& zone, const ZoneSettings& settings,
                        std::string_view catalogueDefinition, Kernel* kernel,
                        ExactEllipsoid* ellipsoid, std::string* why);

}  // namespace zonvert

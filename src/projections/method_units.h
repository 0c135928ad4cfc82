// The headers of the projection methods' units, each included here once:
// the kernels of every family that projections/families.h lists (a legacy
// family's legacy and exact units, an exact-only family's exact unit).
#pragma once

#include "projections/albers_equal_area_exact.h"
#include "projections/american_polyconic_exact.h"
#include "projections/azimuthal_equidistant_exact.h"
#include "projections/bonne.h"
#include "projections/bonne_exact.h"
#include "projections/cassini_soldner.h"
#include "projections/cassini_soldner_exact.h"
#include "projections/equal_earth_exact.h"
#include "projections/equidistant_cylindrical_exact.h"
#include "projections/hotine_oblique_mercator_exact.h"
#include "projections/krovak_exact.h"
#include "projections/lambert_azimuthal_equal_area_exact.h"
#include "projections/lambert_conformal_conic.h"
#include "projections/lambert_conformal_conic_exact.h"
#include "projections/lambert_cylindrical_equal_area_exact.h"
#include "projections/mercator.h"
#include "projections/mercator_exact.h"
#include "projections/oblique_conformal_double.h"
#include "projections/oblique_mercator_exact.h"
#include "projections/pseudo_mercator_exact.h"
#include "projections/transverse_mercator.h"
#include "projections/transverse_mercator_exact.h"
#include "projections/oblique_stereographic_exact.h"
#include "projections/polar_stereographic_exact.h"

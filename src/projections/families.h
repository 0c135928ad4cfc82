// The projection methods, listed once.  Each family is one unit in
// src/projections/ (its exact kernel <unit>_exact: Definition, Prepare,
// Forward, Inverse, Factors, CentralMeridianDeg, its domain where it is not
// the default of projections/domain.h, and its vector kernel, a
// VectorKernel specialisation in a batch_*-inl.h file), and everything
// that switches on the family follows from these lists: the family
// enumeration and the catalogue's names (projection.h), the alternatives
// of the prepared kernel and each kernel's calls (kernel.h: Kernel,
// KernelOps), the batch kernels of every instruction set and their entry
// points (batch_kernels.h, batch_kernels.cpp), the engine's conversion
// loop (one loop for every family and both directions), the kernel of an
// EPSG row (zones/epsg_kernel.cpp) and of a zone (zones/exact_kernel.cpp),
// and the legacy exports' routines (legacy/conversion.cpp).
// tools/zonegen reads the catalogue names and the EPSG methods from here.
//
// ZONVERT_LEGACY_FAMILIES: families with zone codes, a legacy kernel (the
// exports' routines, bit for bit) and an exact one.
// ZONVERT_EXACT_FAMILIES: families with an exact kernel only, opened from
// EPSG rows of the catalogue.
// Each line: X(enumerator, catalogue name, legacy namespace, unit); the
// exact-only lines have no legacy namespace.  `unit` names the exact
// kernel's namespace, unit_exact, and the batch kernels, unitForward and
// unitInverse of batch::Kernels.
//
// ZONVERT_EPSG_METHODS: the EPSG methods whose projected systems the
// catalogue takes from the EPSG dataset, each with its family.  Each line:
// X(EPSG method code, family enumerator, EPSG method name);
// tools/zonegen/epsg.py reads these lines for its query and rows.
//
// Adding a method: docs/architecture.md, "How to add a projection method".
#pragma once

#define ZONVERT_LEGACY_FAMILIES(X)                                       \
  X(kTransverseMercator, "tmerc", tmerc, tmerc)                          \
  X(kLambertConformalConic, "lcc", lcc, lcc)                             \
  X(kMercator, "merc", merc, merc)                                       \
  X(kCassiniSoldner, "cass", cass, cass)                                 \
  X(kBonne, "bonne", bonne, bonne)                                       \
  X(kObliqueConformalDouble, "eov", ocd, eov)

#define ZONVERT_EXACT_FAMILIES(X)                                        \
  X(kObliqueMercator, "omerc", hom)                                      \
  X(kAlbersEqualArea, "aea", aea)

#define ZONVERT_EPSG_METHODS(X)                                                  \
  X(9807, kTransverseMercator, "Transverse Mercator")                            \
  X(9808, kTransverseMercator, "Transverse Mercator (South Orientated)")         \
  X(9801, kLambertConformalConic, "Lambert Conic Conformal (1SP)")               \
  X(9802, kLambertConformalConic, "Lambert Conic Conformal (2SP)")               \
  X(1051, kLambertConformalConic, "Lambert Conic Conformal (2SP Michigan)")      \
  X(9804, kMercator, "Mercator (variant A)")                                     \
  X(9805, kMercator, "Mercator (variant B)")                                     \
  X(9806, kCassiniSoldner, "Cassini-Soldner")                                    \
  X(9812, kObliqueMercator, "Hotine Oblique Mercator (variant A)")               \
  X(9815, kObliqueMercator, "Hotine Oblique Mercator (variant B)")               \
  X(9828, kBonne, "Bonne (South Orientated)")                                    \
  X(9822, kAlbersEqualArea, "Albers Equal Area")

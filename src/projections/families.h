// The projection families, listed once.  The family enumeration, the
// catalogue's family names, the alternatives of the prepared kernel
// (projections/kernel.h), the count of legacy kernels and each kernel's
// calls (KernelOps) all follow from these two lists; tools/zonegen reads
// the catalogue names from here as well.
//
// ZONVERT_LEGACY_FAMILIES: families with zone codes, a legacy kernel (the
// exports' routines, bit for bit) and an exact one.
// ZONVERT_EXACT_FAMILIES: families with an exact kernel only, opened from
// EPSG rows of the catalogue.
// Each line: X(enumerator, catalogue name, legacy namespace, exact
// namespace); the exact-only lines have no legacy namespace.
//
// ZONVERT_EPSG_METHODS: the EPSG methods whose projected systems the
// catalogue takes from the EPSG dataset, each with its family.  Each line:
// X(EPSG method code, family enumerator, EPSG method name);
// tools/zonegen/epsg.py reads these lines for its query and rows.
//
// Adding a family: a line in these lists; its kernel unit in
// src/projections/ (Definition, Prepare, Forward, Inverse, Factors,
// CentralMeridianDeg), included by projections/kernel.h; its definition
// from an EPSG row, DefineFromEpsg in src/zones/epsg_kernel.cpp; a legacy
// family also its DefineExact (from a zone record) and its export routine.
// Dispatch, names and the generator's tables follow from the lists.
#pragma once

#define ZONVERT_LEGACY_FAMILIES(X)                                       \
  X(kTransverseMercator, "tmerc", tmerc, tmerc_exact)                    \
  X(kLambertConformalConic, "lcc", lcc, lcc_exact)                       \
  X(kMercator, "merc", merc, merc_exact)                                 \
  X(kCassiniSoldner, "cass", cass, cass_exact)                           \
  X(kBonne, "bonne", bonne, bonne_exact)                                 \
  X(kObliqueConformalDouble, "eov", ocd, eov_exact)

#define ZONVERT_EXACT_FAMILIES(X)                                        \
  X(kObliqueMercator, "omerc", hom_exact)                                \
  X(kAlbersEqualArea, "aea", aea_exact)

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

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
// Adding a family: a line here, its kernel unit in src/projections/, its
// definition from an EPSG row in src/zones/epsg_kernel.cpp, its method in
// tools/zonegen/epsg.py.  The compiler then points at every switch over
// Family that must name it (-Wswitch).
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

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
// X(EPSG method code, family enumerator, EPSG method name, definition
// template); tools/zonegen/epsg.py reads these lines for its query and
// rows, and writes a system's definition tokens from the template, words
// apart by blanks:
//   first word    the +proj value (one of its unit's kDefinitionTokens);
//   NAME=CODE     +NAME= the value of EPSG parameter CODE, written by the
//                 type of its EPSG unit: angles in decimal degrees, lengths
//                 in metres, scales as unity (parts per million converted);
//                 a code may be written twice (1SP: lat_1=8801 as lat_0);
//   CODE=VALUE    parameter CODE must be VALUE (in those units), else the
//                 system is left out (Mercator A: 8801=0, the equator);
//   axes=XY       the system's axes must be these two of PROJ's letters, in
//                 either order, else it is left out (ws: south-orientated);
//   +WORD         written as it stands (+no_uoff).
// The tokens are written in the template's order.
//
// Adding a method: docs/architecture.md, "How to add a projection method".
#pragma once

#define ZONVERT_LEGACY_FAMILIES(X)              \
  X(kTransverseMercator, "tmerc", tmerc, tmerc) \
  X(kLambertConformalConic, "lcc", lcc, lcc)    \
  X(kMercator, "merc", merc, merc)              \
  X(kCassiniSoldner, "cass", cass, cass)        \
  X(kBonne, "bonne", bonne, bonne)              \
  X(kObliqueConformalDouble, "eov", ocd, eov)

#define ZONVERT_EXACT_FAMILIES(X)                 \
  X(kObliqueMercator, "omerc", hom)               \
  X(kAlbersEqualArea, "aea", aea)                 \
  X(kPseudoMercator, "webmerc", webmerc)          \
  X(kEquidistantCylindrical, "eqc", eqc)          \
  X(kLambertCylindricalEqualArea, "cea", cea)     \
  X(kEqualEarth, "eqearth", eqearth)              \
  X(kObliqueStereographic, "sterea", sterea)      \
  X(kPolarStereographic, "stere", stere)          \
  X(kLambertAzimuthalEqualArea, "laea", laea)     \
  X(kAmericanPolyconic, "poly", poly)             \
  X(kAzimuthalEquidistant, "aeqd", aeqd)          \
  X(kKrovak, "krovak", krovak)                    \
  X(kTransverseMercatorZoned, "tmzoned", tmzoned) \
  X(kKrovakModified, "mod_krovak", mod_krovak)    \
  X(kLambertConicNearConformal, "lcnc", lcnc)     \
  X(kNewZealandMapGrid, "nzmg", nzmg)             \
  X(kLabordeObliqueMercator, "labrd", labrd)      \
  X(kHyperbolicCassiniSoldner, "hcass", hcass)    \
  X(kColombiaUrban, "col_urban", col_urban)

#define ZONVERT_EPSG_METHODS(X)                                                                                                                                \
  X(9807, kTransverseMercator, "Transverse Mercator", "tmerc lat_0=8801 lon_0=8802 k_0=8805 x_0=8806 y_0=8807")                                                \
  X(9808, kTransverseMercator, "Transverse Mercator (South Orientated)", "tmerc lat_0=8801 lon_0=8802 k_0=8805 x_0=8806 y_0=8807 axes=ws")                     \
  X(9801, kLambertConformalConic, "Lambert Conic Conformal (1SP)", "lcc lat_0=8801 lat_1=8801 lon_0=8802 k_0=8805 x_0=8806 y_0=8807")                          \
  X(9802, kLambertConformalConic, "Lambert Conic Conformal (2SP)", "lcc lat_0=8821 lat_1=8823 lat_2=8824 lon_0=8822 x_0=8826 y_0=8827")                        \
  X(1051, kLambertConformalConic, "Lambert Conic Conformal (2SP Michigan)", "lcc lat_0=8821 lat_1=8823 lat_2=8824 lon_0=8822 k_0=1038 x_0=8826 y_0=8827")      \
  X(9804, kMercator, "Mercator (variant A)", "merc 8801=0 lon_0=8802 k_0=8805 x_0=8806 y_0=8807")                                                              \
  X(9805, kMercator, "Mercator (variant B)", "merc lat_ts=8823 lon_0=8802 x_0=8806 y_0=8807")                                                                  \
  X(9806, kCassiniSoldner, "Cassini-Soldner", "cass lat_0=8801 lon_0=8802 x_0=8806 y_0=8807")                                                                  \
  X(9812, kObliqueMercator, "Hotine Oblique Mercator (variant A)", "omerc lat_0=8811 lonc=8812 alpha=8813 gamma=8814 k_0=8815 x_0=8806 y_0=8807 +no_uoff")     \
  X(9815, kObliqueMercator, "Hotine Oblique Mercator (variant B)", "omerc lat_0=8811 lonc=8812 alpha=8813 gamma=8814 k_0=8815 x_0=8816 y_0=8817")              \
  X(9828, kBonne, "Bonne (South Orientated)", "bonne lat_1=8801 lon_0=8802 x_0=8806 y_0=8807 axes=ws")                                                         \
  X(9822, kAlbersEqualArea, "Albers Equal Area", "aea lat_0=8821 lat_1=8823 lat_2=8824 lon_0=8822 x_0=8826 y_0=8827")                                          \
  X(1024, kPseudoMercator, "Popular Visualisation Pseudo Mercator", "webmerc 8801=0 lon_0=8802 x_0=8806 y_0=8807")                                             \
  X(1044, kMercator, "Mercator (variant C)", "merc lat_ts=8823 lat_0=8821 lon_0=8802 x_0=8826 y_0=8827")                                                       \
  X(1028, kEquidistantCylindrical, "Equidistant Cylindrical", "eqc lat_ts=8823 lon_0=8802 x_0=8806 y_0=8807")                                                  \
  X(1029, kEquidistantCylindrical, "Equidistant Cylindrical (Spherical)", "eqc lat_ts=8823 lon_0=8802 x_0=8806 y_0=8807 +spherical")                           \
  X(9835, kLambertCylindricalEqualArea, "Lambert Cylindrical Equal Area", "cea lat_ts=8823 lon_0=8802 x_0=8806 y_0=8807")                                      \
  X(9834, kLambertCylindricalEqualArea, "Lambert Cylindrical Equal Area (Spherical)", "cea lat_ts=8823 lon_0=8802 x_0=8806 y_0=8807 +spherical")               \
  X(1078, kEqualEarth, "Equal Earth", "eqearth lon_0=8802 x_0=8806 y_0=8807")                                                                                  \
  X(9809, kObliqueStereographic, "Oblique Stereographic", "sterea lat_0=8801 lon_0=8802 k_0=8805 x_0=8806 y_0=8807")                                           \
  X(9810, kPolarStereographic, "Polar Stereographic (variant A)", "stere lat_0=8801 lon_0=8802 k_0=8805 x_0=8806 y_0=8807")                                    \
  X(9829, kPolarStereographic, "Polar Stereographic (variant B)", "stere lat_ts=8832 lon_0=8833 x_0=8806 y_0=8807")                                            \
  X(9830, kPolarStereographic, "Polar Stereographic (variant C)", "stere lat_ts=8832 lon_0=8833 x_0=8826 y_0=8827 +variant_c")                                 \
  X(9820, kLambertAzimuthalEqualArea, "Lambert Azimuthal Equal Area", "laea lat_0=8801 lon_0=8802 x_0=8806 y_0=8807")                                          \
  X(1027, kLambertAzimuthalEqualArea, "Lambert Azimuthal Equal Area (Spherical)", "laea lat_0=8801 lon_0=8802 x_0=8806 y_0=8807 +R_A")                         \
  X(9818, kAmericanPolyconic, "American Polyconic", "poly lat_0=8801 lon_0=8802 x_0=8806 y_0=8807")                                                            \
  X(9832, kAzimuthalEquidistant, "Modified Azimuthal Equidistant", "aeqd lat_0=8801 lon_0=8802 x_0=8806 y_0=8807")                                             \
  X(9831, kAzimuthalEquidistant, "Guam Projection", "aeqd lat_0=8801 lon_0=8802 x_0=8806 y_0=8807 +guam")                                                      \
  X(9819, kKrovak, "Krovak", "krovak lat_0=8811 lon_0=8833 alpha=1036 lat_ts=8818 k_0=8819 x_0=8806 y_0=8807 axes=ws")                                         \
  X(1041, kKrovak, "Krovak (North Orientated)", "krovak lat_0=8811 lon_0=8833 alpha=1036 lat_ts=8818 k_0=8819 x_0=8806 y_0=8807 axes=en")                      \
  X(9803, kLambertConformalConic, "Lambert Conic Conformal (2SP Belgium)", "lcc lat_0=8821 lat_1=8823 lat_2=8824 lon_0=8822 x_0=8826 y_0=8827 +belgium")       \
  X(9826, kLambertConformalConic, "Lambert Conic Conformal (West Orientated)", "lcc lat_0=8801 lat_1=8801 lon_0=8802 k_0=8805 x_0=8806 y_0=8807 axes=wn")      \
  X(9824, kTransverseMercatorZoned, "Transverse Mercator Zoned Grid System", "tmzoned lat_0=8801 lon_0=8830 zone_width=8831 k_0=8805 x_0=8806 y_0=8807")       \
  X(1042, kKrovakModified, "Krovak Modified", "mod_krovak lat_0=8811 lon_0=8833 alpha=1036 lat_ts=8818 k_0=8819 x_0=8806 y_0=8807 axes=ws")                    \
  X(1043, kKrovakModified, "Krovak Modified (North Orientated)", "mod_krovak lat_0=8811 lon_0=8833 alpha=1036 lat_ts=8818 k_0=8819 x_0=8806 y_0=8807 axes=en") \
  X(9817, kLambertConicNearConformal, "Lambert Conic Near-Conformal", "lcnc lat_0=8801 lon_0=8802 k_0=8805 x_0=8806 y_0=8807")                                 \
  X(9811, kNewZealandMapGrid, "New Zealand Map Grid", "nzmg lat_0=8801 lon_0=8802 x_0=8806 y_0=8807")                                                          \
  X(9813, kLabordeObliqueMercator, "Laborde Oblique Mercator", "labrd lat_0=8811 lon_0=8812 azi=8813 k_0=8815 x_0=8806 y_0=8807")                              \
  X(9833, kHyperbolicCassiniSoldner, "Hyperbolic Cassini-Soldner", "cass lat_0=8801 lon_0=8802 x_0=8806 y_0=8807 +hyperbolic")                                 \
  X(1052, kColombiaUrban, "Colombia Urban", "col_urban lat_0=8801 lon_0=8802 x_0=8806 y_0=8807 h_0=1039")                                                      \
  X(1111, kTransverseMercator, "Transverse Mercator 3D", "tmerc lat_0=8801 lon_0=8802 k_0=8805 x_0=8806 y_0=8807 +tm3d")

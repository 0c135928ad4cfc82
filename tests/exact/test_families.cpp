// The family lists of projections/families.h and the dispatch that follows
// from them: every family's name leads back to it, every EPSG method names
// a family, an EPSG row of each family opens that family's exact kernel,
// and every exact kernel gives its factors in the pass of a point, forward
// and inverse alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "projections/kernel.h"
#include "projections/oblique_mercator_exact.h"
#include "zones/epsg_kernel.h"

namespace zonvert {
namespace {

// Each family list macro calls the macro it is given once per family, passing the family's id and
// name; the test checks the mapping in both directions, so two families that share a name would
// fail the FamilyOfName check for one of them.
TEST(FamilyList, NamesLeadBackToTheirFamily) {
// The trailing variadic parameter lets list entries that carry more fields than id and name still
// expand; only the first two are used here.
#define ZONVERT_CHECK_NAME(id, name, ...)                     \
  EXPECT_STREQ(FamilyName(Family::id), name);                 \
  EXPECT_EQ(FamilyOfName(name), Family::id) << name;
  // Legacy and exact families are expanded into the same test, so a name must be unique across
  // both lists, not just within one.
  ZONVERT_LEGACY_FAMILIES(ZONVERT_CHECK_NAME)
  ZONVERT_EXACT_FAMILIES(ZONVERT_CHECK_NAME)
#undef ZONVERT_CHECK_NAME
  EXPECT_EQ(FamilyOfName("geog"), Family::kNone);
  // EXPECT_STREQ treats a null pointer and an empty string as different, so this requires
  // FamilyName to return a real string even for kNone.
  EXPECT_STREQ(FamilyName(Family::kNone), "");
}

// EpsgMethodOf maps an EPSG method code to a family and a display name; several codes may share
// one family, as 9810, 9829 and 9830 all do for polar stereographic.
TEST(FamilyList, EpsgMethodsNameTheirFamily) {
  struct Case {
    int code;
    Family family;
    const char* name;
  };
  // Codes of one family differ only in their names; for example 1111 (Transverse Mercator 3D) must
  // land on kTransverseMercator exactly as 9807 does.
  const Case cases[] = {
      {9807, Family::kTransverseMercator, "Transverse Mercator"},
      {1051, Family::kLambertConformalConic, "Lambert Conic Conformal (2SP Michigan)"},
      {9805, Family::kMercator, "Mercator (variant B)"},
      {9812, Family::kObliqueMercator, "Hotine Oblique Mercator (variant A)"},
      {9828, Family::kBonne, "Bonne (South Orientated)"},
      {9822, Family::kAlbersEqualArea, "Albers Equal Area"},
      {1024, Family::kPseudoMercator, "Popular Visualisation Pseudo Mercator"},
      {1044, Family::kMercator, "Mercator (variant C)"},
      {1028, Family::kEquidistantCylindrical, "Equidistant Cylindrical"},
      {1029, Family::kEquidistantCylindrical, "Equidistant Cylindrical (Spherical)"},
      {9835, Family::kLambertCylindricalEqualArea, "Lambert Cylindrical Equal Area"},
      {9834, Family::kLambertCylindricalEqualArea, "Lambert Cylindrical Equal Area (Spherical)"},
      {1078, Family::kEqualEarth, "Equal Earth"},
      {9809, Family::kObliqueStereographic, "Oblique Stereographic"},
      {9810, Family::kPolarStereographic, "Polar Stereographic (variant A)"},
      {9829, Family::kPolarStereographic, "Polar Stereographic (variant B)"},
      {9830, Family::kPolarStereographic, "Polar Stereographic (variant C)"},
      {9820, Family::kLambertAzimuthalEqualArea, "Lambert Azimuthal Equal Area"},
      {1027, Family::kLambertAzimuthalEqualArea, "Lambert Azimuthal Equal Area (Spherical)"},
      {9818, Family::kAmericanPolyconic, "American Polyconic"},
      {9832, Family::kAzimuthalEquidistant, "Modified Azimuthal Equidistant"},
      {9831, Family::kAzimuthalEquidistant, "Guam Projection"},
      {9819, Family::kKrovak, "Krovak"},
      {1041, Family::kKrovak, "Krovak (North Orientated)"},
      {1042, Family::kKrovakModified, "Krovak Modified"},
      {1043, Family::kKrovakModified, "Krovak Modified (North Orientated)"},
      {9817, Family::kLambertConicNearConformal, "Lambert Conic Near-Conformal"},
      {9803, Family::kLambertConformalConic, "Lambert Conic Conformal (2SP Belgium)"},
      {9826, Family::kLambertConformalConic, "Lambert Conic Conformal (West Orientated)"},
      {9811, Family::kNewZealandMapGrid, "New Zealand Map Grid"},
      {9813, Family::kLabordeObliqueMercator, "Laborde Oblique Mercator"},
      {9833, Family::kHyperbolicCassiniSoldner, "Hyperbolic Cassini-Soldner"},
      {1052, Family::kColombiaUrban, "Colombia Urban"},
      {1111, Family::kTransverseMercator, "Transverse Mercator 3D"},
  };
  for (const Case& c : cases) {
    const EpsgMethod m = EpsgMethodOf(c.code);
    // The code is streamed into the message because many rows share a family, and the family alone
    // would not identify the failing row.
    EXPECT_EQ(m.family, c.family) << c.code;
    // ASSERT rather than EXPECT ends the test at the first code with no name, so the codes after
    // it go unchecked until it is named.
    ASSERT_NE(m.name, nullptr) << c.code;
    EXPECT_STREQ(m.name, c.name);
  }
  // Not a method the catalogue takes from the EPSG dataset.
  EXPECT_EQ(EpsgMethodOf(9827).family, Family::kNone);
  // An unknown code yields both kNone and a null name, so callers may test either field to detect
  // a method the catalogue does not take.
  EXPECT_EQ(EpsgMethodOf(9827).name, nullptr);
}

// One instantiation per constants type gives a plain function pointer that the case tables can
// store; std::holds_alternative requires Kernel to be a std::variant with that type among its
// alternatives.
template <typename Constants>
bool Holds(const Kernel& k) {
  return std::holds_alternative<Constants>(k);
}

// PrepareEpsgKernel takes a family token and a definition, fills the kernel, ellipsoid and frame,
// and on failure writes a reason into why. Each row checks the alternative that was chosen, that
// MethodOf reports kExact, and the semi-major axis. The family token is passed separately from
// +proj: the hcass row gives +proj=cass with +hyperbolic.
TEST(FamilyList, EpsgRowOpensItsFamilysExactKernel) {
  struct Case {
    const char* family;
    const char* definition;
    bool (*holds)(const Kernel&);
    // The expected a is compared with EXPECT_EQ, so it must survive parsing bit for bit. For the
    // laea +R_A row the ellipsoid still reports Clarke's 6378206.4, while the kernel's own a is
    // the area sphere, about 6370997.2.
    double a;
  };
  // The three stere rows cover the polar origin with k_0, lat_ts alone, and +variant_c. tmerc
  // appears twice, the second time with +tm3d, and it must still open the same constants type.
  const Case cases[] = {
      {"tmerc", "+proj=tmerc +lon_0=9 +k_0=0.9996 +x_0=500000 +a=6378137 +rf=298.257223563",
       Holds<tmerc_exact::Constants>, 6378137.0},
      {"lcc", "+proj=lcc +lat_0=33 +lon_0=-97 +lat_1=34 +lat_2=36 +a=6378137 +rf=298.257222101",
       Holds<lcc_exact::Constants>, 6378137.0},
      {"merc", "+proj=merc +lon_0=110 +k_0=0.997 +a=6377397.155 +rf=299.1528128",
       Holds<merc_exact::Constants>, 6377397.155},
      {"cass", "+proj=cass +lat_0=10.44 +lon_0=-61.33 +a=6378293.645 +rf=294.26",
       Holds<cass_exact::Constants>, 6378293.645},
      {"bonne", "+proj=bonne +lat_1=60 +lon_0=-4 +a=6378137 +rf=298.257222101 +axis=wsu",
       Holds<bonne_exact::Constants>, 6378137.0},
      {"omerc",
       "+proj=omerc +lat_0=4 +lonc=102.25 +alpha=323.025 +gamma=323.13 +k_0=0.99984 "
       "+x_0=804671 +a=6377304.063 +rf=300.8017",
       Holds<hom_exact::Constants>, 6377304.063},
      {"aea", "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +a=6378137 +rf=298.257222101",
       Holds<aea_exact::Constants>, 6378137.0},
      {"webmerc", "+proj=webmerc +lon_0=0 +a=6378137 +rf=298.257223563",
       Holds<webmerc_exact::Constants>, 6378137.0},
      {"eqc", "+proj=eqc +lat_ts=0 +lon_0=0 +a=6378137 +rf=298.257223563",
       Holds<eqc_exact::Constants>, 6378137.0},
      {"cea", "+proj=cea +lat_ts=30 +lon_0=0 +a=6378137 +rf=298.257223563",
       Holds<cea_exact::Constants>, 6378137.0},
      {"eqearth", "+proj=eqearth +lon_0=-90 +a=6378137 +rf=298.257223563",
       Holds<eqearth_exact::Constants>, 6378137.0},
      {"sterea",
       "+proj=sterea +lat_0=52.1561605555556 +lon_0=5.38763888888889 +k_0=0.9999079 "
       "+x_0=155000 +y_0=463000 +a=6377397.155 +rf=299.1528128",
       Holds<sterea_exact::Constants>, 6377397.155},
      {"stere", "+proj=stere +lat_0=90 +lon_0=0 +k_0=0.994 +x_0=2000000 +y_0=2000000 +a=6378137 "
       "+rf=298.257223563", Holds<stere_exact::Constants>, 6378137.0},
      {"stere", "+proj=stere +lat_ts=-71 +lon_0=0 +a=6378137 +rf=298.257223563",
       Holds<stere_exact::Constants>, 6378137.0},
      {"stere", "+proj=stere +lat_ts=-67 +lon_0=140 +x_0=300000 +y_0=200000 +a=6378388 +rf=297 "
       "+variant_c", Holds<stere_exact::Constants>, 6378388.0},
      {"laea", "+proj=laea +lat_0=45 +lon_0=-100 +R_A +a=6378206.4 +b=6356583.8",
       Holds<laea_exact::Constants>, 6378206.4},
      {"poly", "+proj=poly +lat_0=0 +lon_0=-54 +x_0=5000000 +y_0=10000000 +a=6378137 "
       "+rf=298.257222101",
       Holds<poly_exact::Constants>, 6378137.0},
      {"aeqd", "+proj=aeqd +guam +lat_0=13.5 +lon_0=144.75 +a=6378206.4 +b=6356583.8",
       Holds<aeqd_exact::Constants>, 6378206.4},
      {"tmzoned", "+proj=tmzoned +lat_0=0 +lon_0=-180 +zone_width=6 +k_0=0.9996 +x_0=500000 "
       "+y_0=10000000 +a=6378137 +rf=298.257223563",
       Holds<tmzoned_exact::Constants>, 6378137.0},
      {"mod_krovak",
       "+proj=mod_krovak +lat_0=49.5 +lon_0=24.833333333333332 +alpha=30.288139752777777 "
       "+lat_ts=78.5 +k_0=0.9999 +x_0=5000000 +y_0=5000000 +a=6377397.155 +rf=299.1528128",
       Holds<mod_krovak_exact::Constants>, 6377397.155},
      {"lcnc", "+proj=lcnc +lat_0=34.65 +lon_0=37.35 +k_0=0.9996256 +x_0=300000 +y_0=300000 "
       "+a=6378249.2 +rf=293.466021293627",
       Holds<lcnc_exact::Constants>, 6378249.2},
      {"nzmg", "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +a=6378388 +rf=297",
       Holds<nzmg_exact::Constants>, 6378388.0},
      {"labrd", "+proj=labrd +lat_0=-18.9 +lon_0=46.4372291666667 +azi=18.9 +k_0=0.9995 "
       "+x_0=400000 +y_0=800000 +a=6378388 +rf=297",
       Holds<labrd_exact::Constants>, 6378388.0},
      {"hcass", "+proj=cass +lat_0=-16.25 +lon_0=179.3333333333333 +x_0=251727.9155424 "
       "+y_0=334519.953768 +a=6378306.3696 +b=6356571.996 +hyperbolic",
       Holds<hcass_exact::Constants>, 6378306.3696},
      {"col_urban", "+proj=col_urban +lat_0=4.68 +lon_0=-74.15 +x_0=92334.879 +y_0=109320.965 "
       "+h_0=2550 +a=6378137 +rf=298.257222101",
       Holds<col_urban_exact::Constants>, 6378137.0},
      {"tmerc", "+proj=tmerc +lat_0=49.8333333333333 +lon_0=6.16666666666667 +k_0=1 +x_0=80000 "
       "+y_0=100000 +tm3d +a=6378388 +rf=297",
       Holds<tmerc_exact::Constants>, 6378388.0},
  };
  for (const Case& c : cases) {
    // Fresh outputs are made on each pass so that no state from an earlier row can make a later
    // row pass.
    Kernel kernel;
    // Value-initialising sets a to zero, so a preparation that never writes the ellipsoid fails
    // the comparison below instead of reading garbage.
    ExactEllipsoid ellipsoid{};
    EpsgFrame frame;
    std::string why;
    // why is printed next to the family, so the first failing row shows its reason and ends the
    // test.
    ASSERT_TRUE(PrepareEpsgKernel(c.family, c.definition, &kernel, &ellipsoid, &frame, &why))
        << c.family << ": " << why;
    EXPECT_TRUE(c.holds(kernel)) << c.family;
    // MethodOf is checked as well as the alternative, so a constants type that was mislabelled in
    // the dispatch would still be caught.
    EXPECT_EQ(MethodOf(kernel), Method::kExact) << c.family;
    EXPECT_EQ(ellipsoid.a, c.a) << c.family;
  }
  // The tokens that choose a method within a family: +R_A (Lambert
  // azimuthal's spherical method, on the sphere of the ellipsoid's area) and
  // +guam (the Guam Projection).
  const auto prepare = [](const char* family, const char* definition) {
    // ASSERT cannot be used inside a lambda that returns a value, so failure is reported with
    // EXPECT and the kernel is returned regardless; the ASSERTs on Holds below then stop the test
    // before std::get is reached.
    Kernel kernel;
    ExactEllipsoid ellipsoid{};
    EpsgFrame frame;
    std::string why;
    EXPECT_TRUE(PrepareEpsgKernel(family, definition, &kernel, &ellipsoid, &frame, &why)) << why;
    return kernel;
  };
  // The leading space lets the Clarke axes be appended directly to each definition.
  const char* kClarke = " +a=6378206.4 +b=6356583.8";
  // The std::string temporary lives until the end of the full expression, so the pointer from
  // c_str() stays valid for the whole prepare call.
  const Kernel sphere = prepare("laea", (std::string("+proj=laea +lat_0=45 +lon_0=-100 +R_A") + kClarke).c_str());
  const Kernel ellipsoidal = prepare("laea", (std::string("+proj=laea +lat_0=45 +lon_0=-100") + kClarke).c_str());
  // Both kernels are checked before std::get, because std::get on the wrong alternative throws
  // std::bad_variant_access.
  ASSERT_TRUE(Holds<laea_exact::Constants>(sphere) && Holds<laea_exact::Constants>(ellipsoidal));
  // An eccentricity of exactly zero shows that +R_A replaced the ellipsoid with a sphere.
  EXPECT_EQ(std::get<laea_exact::Constants>(sphere).e, 0.0);
  EXPECT_NEAR(std::get<laea_exact::Constants>(sphere).a, 6370997.2, 0.1);  // R_A of Clarke 1866
  // Without +R_A the ellipsoid is kept: from a=6378206.4 and b=6356583.8, e² = (a²−b²)/a² ≈
  // 0.006769, giving e ≈ 0.0823, above the 0.08 bound.
  EXPECT_GT(std::get<laea_exact::Constants>(ellipsoidal).e, 0.08);
  // +guam selects the Guam variant. The second definition omits it and must fall back to the
  // modified azimuthal equidistant variant.
  const Kernel guam = prepare("aeqd", (std::string("+proj=aeqd +guam +lat_0=13.5 +lon_0=144.75") + kClarke).c_str());
  const Kernel yap = prepare("aeqd", (std::string("+proj=aeqd +lat_0=9.5 +lon_0=138.2") + kClarke).c_str());
  ASSERT_TRUE(Holds<aeqd_exact::Constants>(guam) && Holds<aeqd_exact::Constants>(yap));
  EXPECT_EQ(std::get<aeqd_exact::Constants>(guam).variant, aeqd_exact::Variant::kGuam);
  EXPECT_EQ(std::get<aeqd_exact::Constants>(yap).variant, aeqd_exact::Variant::kModified);
}

// Family tokens that have no exact kernel are refused, with a reason that quotes the token.
TEST(FamilyList, EpsgRowRefusals) {
  struct Case {
    const char* family;
    const char* reason;
  };
  const Case cases[] = {
      {"eov", "no exact kernel for the family 'eov'"},  // opened from its legacy record only
      {"geog", "no exact kernel for the family 'geog'"},
  };
  for (const Case& c : cases) {
    Kernel kernel;
    ExactEllipsoid ellipsoid{};
    EpsgFrame frame;
    std::string why;
    // The same placeholder definition is used for both tokens, so the two reasons can differ only
    // through the family, and neither reason mentions the +proj value x.
    EXPECT_FALSE(PrepareEpsgKernel(c.family, "+proj=x +lon_0=19 +a=6378160 +rf=298.25", &kernel,
                                   &ellipsoid, &frame, &why));
    EXPECT_EQ(why, c.reason);
  }
}

// Definitions of the stereographic families that name no projection of
// theirs: each refused with its reason.
TEST(FamilyList, StereographicDefinitionsRefused) {
  struct Case {
    const char* family;
    const char* definition;
    const char* reason;
  };
  // Each row triggers exactly one refusal: an oblique origin under stere, variant C without
  // +lat_ts, a standard parallel of 95 degrees (past 90), and a polar origin under sterea.
  const Case cases[] = {
      {"stere", "+proj=stere +lat_0=45 +lon_0=10 +a=6378137 +rf=298.257223563",
       "+proj=stere takes the polar aspect only (+lat_0=90 or -90); the oblique one is "
       "+proj=sterea"},
      {"stere", "+proj=stere +lat_0=-90 +lon_0=10 +variant_c +a=6378137 +rf=298.257223563",
       "polar stereographic variant C needs its standard parallel (+lat_ts)"},
      {"stere", "+proj=stere +lat_ts=95 +lon_0=10 +a=6378137 +rf=298.257223563",
       "the standard parallel lies beyond a pole"},
      {"sterea", "+proj=sterea +lat_0=90 +lon_0=10 +a=6378137 +rf=298.257223563",
       "an oblique stereographic origin at a pole (the polar aspect is +proj=stere)"},
  };
  for (const Case& c : cases) {
    Kernel kernel;
    ExactEllipsoid ellipsoid{};
    EpsgFrame frame;
    std::string why;
    // The definition is streamed rather than the family, because three rows share the family
    // stere.
    EXPECT_FALSE(PrepareEpsgKernel(c.family, c.definition, &kernel, &ellipsoid, &frame, &why))
        << c.definition;
    EXPECT_EQ(why, c.reason);
  }
}

// This compares bit patterns, which is stricter than ==: +0 and −0 differ, and a NaN matches only
// a NaN with the same bits. A factors pointer must therefore leave the coordinate arithmetic
// entirely unchanged.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The factors a kernel gives with its points: Forward and Inverse with
// factors give the bits of the calls without, and Inverse's factors are
// Forward's at the point it returns (scales to 1e-12 relative, convergence
// to 1e-10 degree).  A few points of each family inside its domain, the
// origin among them; the families' EPSG rows as the catalogue defines them,
// the Hungarian projection from its definition (it has no EPSG row).
TEST(FamilyList, ExactFactorsOfInverseAreThoseOfForwardAtItsPoint) {
  struct Point {
    double lat, lon;
  };
  struct Case {
    const char* family;
    const char* definition;  // nullptr: the Hungarian projection
    // A vector, because rows carry three to five points.
    std::vector<Point> points;
  };
  // Beyond the EPSG rows, the table adds +spherical forms of eqc and cea, a south-polar laea, and
  // points far from the origin, such as {-20, 100} for the north-polar stere and {-30, 60} for
  // col_urban.
  const Case cases[] = {
      {"tmerc", "+proj=tmerc +lon_0=9 +k_0=0.9996 +x_0=500000 +a=6378137 +rf=298.257223563",
       {{0.0, 9.0}, {48.0, 12.5}, {-60.0, 4.0}, {75.0, 25.0}, {-30.0, 38.0}}},
      {"lcc", "+proj=lcc +lat_0=33 +lon_0=-97 +lat_1=34 +lat_2=36 +a=6378137 +rf=298.257222101",
       {{33.0, -97.0}, {40.0, -90.0}, {28.0, -105.0}, {60.0, -130.0}}},
      {"merc", "+proj=merc +lon_0=110 +k_0=0.997 +a=6377397.155 +rf=299.1528128",
       {{0.0, 110.0}, {-5.0, 120.0}, {60.0, 100.0}, {-80.0, -60.0}}},
      {"cass", "+proj=cass +lat_0=10.44 +lon_0=-61.33 +a=6378293.645 +rf=294.26",
       {{10.44, -61.33}, {11.0, -60.5}, {9.5, -62.0}, {12.0, -59.0}}},
      {"bonne", "+proj=bonne +lat_1=60 +lon_0=-4 +a=6378137 +rf=298.257222101 +axis=wsu",
       {{60.0, -4.0}, {55.0, 3.0}, {65.0, -12.0}, {40.0, 10.0}}},
      {"omerc",
       "+proj=omerc +lat_0=4 +lonc=102.25 +alpha=323.025 +gamma=323.13 +k_0=0.99984 "
       "+x_0=804671 +a=6377304.063 +rf=300.8017",
       {{4.0, 102.25}, {6.0, 104.0}, {2.0, 100.0}, {1.5, 103.5}}},
      {"aea", "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +a=6378137 +rf=298.257222101",
       {{23.0, -96.0}, {40.0, -80.0}, {30.0, -110.0}, {-10.0, -70.0}}},
      {"webmerc", "+proj=webmerc +lon_0=0 +a=6378137 +rf=298.257223563",
       {{0.0, 0.0}, {51.5, -0.1}, {-33.9, 151.2}, {85.0, 179.0}}},
      {"eqc", "+proj=eqc +lat_ts=30 +lon_0=10 +a=6378137 +rf=298.257223563",
       {{0.0, 10.0}, {55.0, 20.0}, {-33.9, 151.2}, {89.0, -170.0}}},
      {"eqc", "+proj=eqc +lat_ts=30 +lon_0=10 +a=6378137 +rf=298.257223563 +spherical",
       {{0.0, 10.0}, {55.0, 20.0}, {-60.0, -100.0}}},
      {"cea", "+proj=cea +lat_ts=30 +lon_0=0 +a=6378137 +rf=298.257223563",
       {{0.0, 0.0}, {30.0, 50.0}, {-75.0, -120.0}}},
      {"cea", "+proj=cea +lat_ts=30 +lon_0=0 +a=6378137 +rf=298.257223563 +spherical",
       {{0.0, 0.0}, {30.0, 50.0}, {-75.0, -120.0}}},
      {"eqearth", "+proj=eqearth +lon_0=-90 +a=6378137 +rf=298.257223563",
       {{0.0, -90.0}, {40.0, -60.0}, {-70.0, 60.0}, {85.0, 80.0}}},
      {"sterea",
       "+proj=sterea +lat_0=52.1561605555556 +lon_0=5.38763888888889 +k_0=0.9999079 "
       "+x_0=155000 +y_0=463000 +a=6377397.155 +rf=299.1528128",
       {{52.1561605555556, 5.38763888888889}, {53.0, 6.0}, {50.5, 3.0}, {20.0, 40.0}}},
      {"stere", "+proj=stere +lat_0=90 +lon_0=0 +k_0=0.994 +x_0=2000000 +y_0=2000000 +a=6378137 "
       "+rf=298.257223563",
       {{90.0, 0.0}, {73.0, 44.0}, {60.0, -170.0}, {-20.0, 100.0}}},
      {"stere", "+proj=stere +lat_ts=-67 +lon_0=140 +x_0=300000 +y_0=200000 +a=6378388 +rf=297 "
       "+variant_c",
       {{-90.0, 140.0}, {-66.6, 140.07}, {-75.0, -60.0}, {10.0, 0.0}}},
      {"laea", "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +a=6378137 +rf=298.257222101",
       {{52.0, 10.0}, {35.0, -10.0}, {70.0, 40.0}, {-20.0, 60.0}}},
      {"laea", "+proj=laea +lat_0=-90 +lon_0=0 +a=6378137 +rf=298.257223563",
       {{-90.0, 0.0}, {-60.0, 45.0}, {-75.0, -120.0}, {10.0, 170.0}}},
      {"poly", "+proj=poly +lat_0=0 +lon_0=-54 +x_0=5000000 +y_0=10000000 +a=6378137 +rf=298.257222101",
       {{0.0, -54.0}, {-20.0, -40.0}, {3.0, -70.0}, {-33.0, -60.0}}},
      {"aeqd", "+proj=aeqd +lat_0=9.546708333333333 +lon_0=138.16874444444443 +x_0=40000 "
       "+y_0=60000 +a=6378206.4 +b=6356583.8",
       {{9.6, 138.2}, {9.3, 138.0}, {9.9, 138.5}, {9.0, 137.9}}},
      {"aeqd", "+proj=aeqd +guam +lat_0=13.472466353 +lon_0=144.748750706 +x_0=50000 "
       "+y_0=50000 +a=6378206.4 +b=6356583.8",
       {{13.472466353, 144.748750706}, {13.3, 144.6}, {13.6, 144.9}, {13.2, 145.0}}},
      {"krovak", "+proj=krovak +lat_0=49.5 +lon_0=24.8333333333333 +alpha=30.2881397527778 +k_0=0.9999 +a=6377397.155 +rf=299.1528128",
       {{49.5, 24.8333333333333}, {50.2, 16.85}, {48.6, 22.5}, {51.0, 12.0}}},
      {"tmzoned", "+proj=tmzoned +lat_0=0 +lon_0=-180 +zone_width=6 +k_0=0.9996 +x_0=500000 "
       "+y_0=0 +a=6378137 +rf=298.257223563",
       {{52.0, 4.5}, {56.0, 7.0}, {-33.9, 151.2}, {70.0, -179.9}}},
      {"mod_krovak", "+proj=mod_krovak +lat_0=49.5 +lon_0=24.8333333333333 +alpha=30.2881397527778 +k_0=0.9999 +x_0=5000000 +y_0=5000000 +a=6377397.155 +rf=299.1528128",
       {{49.5, 24.8333333333333}, {50.2, 16.85}, {48.6, 22.5}, {51.0, 12.0}}},
      {"lcnc", "+proj=lcnc +lat_0=34.65 +lon_0=37.35 +k_0=0.9996256 +x_0=300000 +y_0=300000 +a=6378249.2 +rf=293.466021293627",
       {{34.65, 37.35}, {37.52, 34.14}, {32.3, 42.4}, {36.0, 39.0}}},
      {"nzmg", "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +a=6378388 +rf=297",
       {{-41.0, 173.0}, {-36.85, 174.76}, {-46.6, 168.3}, {-44.0, 176.5}}},
      {"labrd", "+proj=labrd +lat_0=-18.9 +lon_0=46.4372291666667 +azi=18.9 +k_0=0.9995 "
       "+x_0=400000 +y_0=800000 +a=6378388 +rf=297",
       {{-18.9, 46.4372291666667}, {-12.0, 49.3}, {-25.5, 44.0}, {-16.0, 43.2}}},
      {"hcass", "+proj=cass +hyperbolic +lat_0=-16.25 +lon_0=179.3333333333333 "
       "+x_0=251727.9155424 +y_0=334519.953768 +a=6378306.3696 +b=6356571.996",
       {{-16.25, 179.3333333333333}, {-16.84, 179.99}, {-15.8, -179.6}, {-17.0, 178.0}}},
      {"col_urban", "+proj=col_urban +lat_0=4.68 +lon_0=-74.15 +x_0=92334.879 +y_0=109320.965 "
       "+h_0=2550 +a=6378137 +rf=298.257222101",
       {{4.68, -74.15}, {4.45, -74.27}, {4.85, -73.98}, {-30.0, 60.0}}},
      {"eov", nullptr, {{47.144, 19.049}, {48.0, 22.0}, {46.0, 16.5}, {45.7, 22.9}}},
  };
  // The scale tolerance is multiplied by the expected factor below; for example, h = 0.9996 allows
  // a difference of 0.9996e-12.
  constexpr double kScaleTolerance = 1e-12;       // relative
  // Convergence is absolute, in degrees, because it can be zero, where a relative bound would
  // demand exact equality.
  constexpr double kConvergenceToleranceDeg = 1e-10;
  for (const Case& c : cases) {
    Kernel kernel;
    // A null definition means eov, which PrepareEpsgKernel refuses (see EpsgRowRefusals), so its
    // kernel is built directly from constants.
    if (c.definition != nullptr) {
      ExactEllipsoid ellipsoid{};
      EpsgFrame frame;
      std::string why;
      ASSERT_TRUE(PrepareEpsgKernel(c.family, c.definition, &kernel, &ellipsoid, &frame, &why))
          << c.family << ": " << why;
    } else {
      // EPSG:23700 (HD72 / EOV)
      kernel = eov_exact::Prepare({6378160.0, 1.0 / 298.247167427, 47.144393722222222,
                                   19.048571777777777, 0.99993, 650000.0, 200000.0});
    }
    for (const Point& p : c.points) {
      // The trace tags every failure with family and point; std::to_string prints six decimals, so
      // 52.1561605555556 appears as 52.156161.
      SCOPED_TRACE(std::string(c.family) + " at " + std::to_string(p.lat) + ", " +
                   std::to_string(p.lon));
      // std::visit instantiates the generic lambda for every alternative of Kernel and runs the
      // one that matches the alternative held.
      std::visit(
          [&](const auto& k) {
            using C = std::decay_t<decltype(k)>;
            // Being compile-time, this branch means KernelOps is never instantiated for
            // std::monostate, the alternative that holds no kernel.
            if constexpr (!std::is_same_v<C, std::monostate>) {
              using Ops = KernelOps<C>;
              // Non-exact alternatives still compile through this branch; they fail only if one is
              // actually held at run time.
              if constexpr (Ops::kExact) {
                // The call without factors is the reference; the call with factors below must
                // reproduce it exactly.
                const GridPoint g = Ops::Forward(k, p.lat, p.lon);
                PointFactors forward{};
                const GridPoint gf = Ops::Forward(k, p.lat, p.lon, &forward);
                EXPECT_TRUE(SameBits(g.x, gf.x) && SameBits(g.y, gf.y));
                // Factors are required only to be finite here; their values are checked against
                // the inverse's factors below.
                EXPECT_TRUE(std::isfinite(forward.gammaDeg) && std::isfinite(forward.h) &&
                            std::isfinite(forward.k));

                // The inverse starts from the forward output, so q is p after one round trip.
                const GeoPoint q = Ops::Inverse(k, g.x, g.y);
                PointFactors inverse{};
                const GeoPoint qf = Ops::Inverse(k, g.x, g.y, &inverse);
                EXPECT_TRUE(SameBits(q.lat, qf.lat) && SameBits(q.lon, qf.lon));
                // The expected factors come from Forward at q, the point the inverse returned, not
                // at p, so the round-trip error of the inverse does not enter the comparison.
                PointFactors want{};
                Ops::Forward(k, q.lat, q.lon, &want);
                EXPECT_NEAR(inverse.gammaDeg, want.gammaDeg, kConvergenceToleranceDeg);
                // Bounds scale with the expected value; for example, k = 0.9996 allows a
                // difference of about 1e-12.
                EXPECT_NEAR(inverse.h, want.h, kScaleTolerance * want.h);
                EXPECT_NEAR(inverse.k, want.k, kScaleTolerance * want.k);
              } else {
                // Reached only when the kernel holds a non-exact alternative, which the exact EPSG
                // rows should never produce.
                ADD_FAILURE() << "not an exact kernel";
              }
            }
          },
          kernel);
    }
  }
}

}  // namespace
}  // namespace zonvert

// The family lists of projections/families.h and the dispatch that follows
// from them: every family's name leads back to it, every EPSG method names
// a family, and an EPSG row of each family opens that family's exact kernel.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "projections/kernel.h"
#include "zones/epsg_kernel.h"

namespace zonvert {
namespace {

TEST(FamilyList, NamesLeadBackToTheirFamily) {
#define ZONVERT_CHECK_NAME(id, name, ...)                     \
  EXPECT_STREQ(FamilyName(Family::id), name);                 \
  EXPECT_EQ(FamilyOfName(name), Family::id) << name;
  ZONVERT_LEGACY_FAMILIES(ZONVERT_CHECK_NAME)
  ZONVERT_EXACT_FAMILIES(ZONVERT_CHECK_NAME)
#undef ZONVERT_CHECK_NAME
  EXPECT_EQ(FamilyOfName("geog"), Family::kNone);
  EXPECT_STREQ(FamilyName(Family::kNone), "");
}

TEST(FamilyList, EpsgMethodsNameTheirFamily) {
  struct Case {
    int code;
    Family family;
    const char* name;
  };
  const Case cases[] = {
      {9807, Family::kTransverseMercator, "Transverse Mercator"},
      {1051, Family::kLambertConformalConic, "Lambert Conic Conformal (2SP Michigan)"},
      {9805, Family::kMercator, "Mercator (variant B)"},
      {9812, Family::kObliqueMercator, "Hotine Oblique Mercator (variant A)"},
      {9828, Family::kBonne, "Bonne (South Orientated)"},
      {9822, Family::kAlbersEqualArea, "Albers Equal Area"},
  };
  for (const Case& c : cases) {
    const EpsgMethod m = EpsgMethodOf(c.code);
    EXPECT_EQ(m.family, c.family) << c.code;
    ASSERT_NE(m.name, nullptr) << c.code;
    EXPECT_STREQ(m.name, c.name);
  }
  // Not a method the catalogue takes from the EPSG dataset.
  EXPECT_EQ(EpsgMethodOf(9827).family, Family::kNone);
  EXPECT_EQ(EpsgMethodOf(9827).name, nullptr);
}

template <typename Constants>
bool Holds(const Kernel& k) {
  return std::holds_alternative<Constants>(k);
}

TEST(FamilyList, EpsgRowOpensItsFamilysExactKernel) {
  struct Case {
    const char* family;
    const char* definition;
    bool (*holds)(const Kernel&);
    double a;
  };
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
  };
  for (const Case& c : cases) {
    Kernel kernel;
    ExactEllipsoid ellipsoid{};
    EpsgFrame frame;
    std::string why;
    ASSERT_TRUE(PrepareEpsgKernel(c.family, c.definition, &kernel, &ellipsoid, &frame, &why))
        << c.family << ": " << why;
    EXPECT_TRUE(c.holds(kernel)) << c.family;
    EXPECT_EQ(MethodOf(kernel), Method::kExact) << c.family;
    EXPECT_EQ(ellipsoid.a, c.a) << c.family;
  }
}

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
    EXPECT_FALSE(PrepareEpsgKernel(c.family, "+proj=x +lon_0=19 +a=6378160 +rf=298.25", &kernel,
                                   &ellipsoid, &frame, &why));
    EXPECT_EQ(why, c.reason);
  }
}

}  // namespace
}  // namespace zonvert

// The datum layer against the IOGP GIGS 5200 transformation tests of
// three coordinates (tests/data/gigs; the check in gigs_5200.h):
//   5201  WGS 84 geographic 3D (EPSG:4979) <-> geocentric (EPSG:4978),
//         EPSG method 9602, through datum::Geocentric;
//   5211  geocentric translations in the geocentric domain (EPSG method
//         1031) from GIGS geocenCRS B (OSGB36 made geocentric; no EPSG code)
//         to GIGS geocenCRS A (WGS 84, EPSG:4978), with the parameters of
//         GIGS transformation 61196 read from GIGS_user_3208_CoordTfm.txt,
//         through HelmertStep's geocentric similarity.
// Tolerances are the output files' (5201: 0.01 m, 0.0003"; 5211: 0.03 m;
// round trips 0.006 m and 6e-8 degree).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "datum/geocentric.h"
#include "datum/helmert.h"
#include "gigs_5200.h"

namespace zonvert::datum {
namespace {

using gigs5200::Triple;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;  // radians per degree
constexpr Ellipsoid kWgs84{6378137.0, 1 / 298.257223563};
constexpr Ellipsoid kAiry1830{6377563.396, 1 / 299.3249646};  // OSGB36's

// The three translations (metres) of a GIGS transformation of
// GIGS_user_3208_CoordTfm.txt by its code; false when the file or the row
// is missing, or the row is no geocentric translations.
bool GigsTranslations(const std::string& code, double t[3]) {
  std::ifstream in(gigs::Directory() + "/GIGS_user_3208_CoordTfm.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> f = gigs5200::Fields(line);
    if (f.size() < 8 || f[0] != code) continue;
    if (f[7].rfind("Geocentric translations", 0) != 0) return false;
    const char* names[3] = {"X-axis translation", "Y-axis translation", "Z-axis translation"};
    for (int i = 0; i < 3; ++i) {
      bool found = false;
      for (size_t j = 8; j + 2 < f.size(); ++j) {
        if (f[j] == names[i] && f[j + 2] == "metre") {
          t[i] = std::strtod(f[j + 1].c_str(), nullptr);
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
    return true;
  }
  return false;
}

TEST(Gigs5200, GeographicGeocentric5201) {
  const Geocentric wgs84(kWgs84);
  gigs5200::Test t;
  t.input = "GIGS_tfm_5201_GeogGeocen_input.txt";
  t.output = "GIGS_tfm_5201_GeogGeocen_output.txt";
  t.secondGeographic = true;
  t.forward = [&](const Triple& xyz, Triple* geog) {  // geocentric -> latitude, longitude, height
    double phi = 0, lam = 0;
    if (!wgs84.Inverse(xyz[0], xyz[1], xyz[2], &phi, &lam, &(*geog)[2])) return false;
    (*geog)[0] = phi / kDeg;
    (*geog)[1] = lam / kDeg;
    return true;
  };
  t.reverse = [&](const Triple& geog, Triple* xyz) {
    wgs84.Forward(geog[0] * kDeg, geog[1] * kDeg, geog[2], &(*xyz)[0], &(*xyz)[1], &(*xyz)[2]);
    return true;
  };
  gigs5200::Check(t);
}

TEST(Gigs5200, GeocentricTranslations5211) {
  double T[3] = {0, 0, 0};
  ASSERT_TRUE(GigsTranslations("61196", T))
      << "GIGS transformation 61196 not in " << gigs::Directory() << "/GIGS_user_3208_CoordTfm.txt";
  const HelmertStep step({kMethodGeocentricTranslationsGeocentric, T[0], T[1], T[2], 0, 0, 0, 0,
                          0, 0, 0},
                         kAiry1830, kWgs84);
  ASSERT_TRUE(step.Valid());
  gigs5200::Test t;
  t.input = "GIGS_tfm_5211_3trnslt_Geocen_input.txt";
  t.output = "GIGS_tfm_5211_3trnslt_Geocen_output.txt";
  t.secondGeographic = false;
  t.forward = [&](const Triple& b, Triple* a) {  // GIGS geocenCRS B -> A
    step.ForwardGeocentric(b.data(), a->data());
    return true;
  };
  t.reverse = [&](const Triple& a, Triple* b) {
    step.InverseGeocentric(a.data(), b->data());
    return true;
  };
  gigs5200::Check(t);
}

}  // namespace
}  // namespace zonvert::datum

// The exact kernels against the IOGP GIGS 5100 conversion files: every
// row of each file in both directions within the tolerances the file
// states, and 1000 forward-inverse cycles (from the geographic and from the
// grid values) from each round-trip point within the round-trip
// tolerances.  The files are read from ZONVERT_GIGS_DIR; a missing file
// fails its test.  The GIGS test data are the property of the
// International Association of Oil and Gas Producers, used under its
// Terms of Use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <string>

#include "exact/kernel_fixture.h"
#include "gigs/gigs_reader.h"

namespace {

using zonvert::GeoPoint;
using zonvert::GridPoint;
using namespace zonvert::exact_test;

constexpr double kGradDeg = 0.9;                                   // degrees per grad
constexpr double kParisDeg = 2.0 + 20.0 / 60.0 + 14.025 / 3600.0;  // Paris east of Greenwich
constexpr double kFootMetres = 0.3048;                             // international foot
constexpr double kUsFootMetres = 1200.0 / 3937.0;                  // US survey foot
constexpr int kRoundTripCycles = 1000;

// A GIGS file with the units and orientation of its columns.
struct GigsCase {
  const char* file;
  Kernel kernel;
  double degreesPerAngleUnit;  // 1, or 0.9 for grads
  double lonOffsetDeg;         // the file's prime meridian east of Greenwich
  double metresPerGridUnit;    // 1, 0.3048 or 1200/3937
  double gridSign;             // -1: westing and southing (south-orientated)
};

class GigsTest : public ::testing::TestWithParam<GigsCase> {};

TEST_P(GigsTest, EveryRowBothDirectionsAndRoundTrips) {
  const GigsCase& c = GetParam();
  const zonvert::gigs::File file = zonvert::gigs::Read(c.file);
  ASSERT_TRUE(file.read) << c.file << " cannot be read in " << zonvert::gigs::Directory();
  ASSERT_FALSE(file.rows.empty()) << c.file;
  ASSERT_GT(file.cartesianTolerance, 0.0) << c.file;
  ASSERT_GT(file.geographicTolerance, 0.0) << c.file;

  // In the file's units.
  const auto toGrid = [&](double lat, double lon) {
    const GridPoint g =
        c.kernel.forward(lat * c.degreesPerAngleUnit, lon * c.degreesPerAngleUnit + c.lonOffsetDeg);
    return GridPoint{c.gridSign * g.x / c.metresPerGridUnit,
                     c.gridSign * g.y / c.metresPerGridUnit};
  };
  const auto toGeo = [&](double x, double y) {
    const GeoPoint p = c.kernel.inverse(c.gridSign * x * c.metresPerGridUnit,
                                        c.gridSign * y * c.metresPerGridUnit);
    return GeoPoint{p.lat / c.degreesPerAngleUnit,
                    (p.lon - c.lonOffsetDeg) / c.degreesPerAngleUnit};
  };

  // Round trips start at the rows the file marks, or at every row when it
  // marks none; they run from the geographic and from the grid values.
  const bool anyMarked = std::any_of(file.rows.begin(), file.rows.end(),
                                     [](const zonvert::gigs::Row& r) { return r.roundTrip; });
  double maxGrid = 0.0, maxGeo = 0.0, maxTripGrid = 0.0, maxTripGeo = 0.0;
  for (const zonvert::gigs::Row& row : file.rows) {
    const GridPoint g = toGrid(row.lat, row.lon);
    const double dGrid = std::max(std::fabs(g.x - row.x), std::fabs(g.y - row.y));
    EXPECT_LE(dGrid, file.cartesianTolerance) << row.point << " forward: " << g.x << " " << g.y;
    const GeoPoint p = toGeo(row.x, row.y);
    const double dGeo = std::max(std::fabs(p.lat - row.lat), std::fabs(p.lon - row.lon));
    EXPECT_LE(dGeo, file.geographicTolerance) << row.point << " inverse: " << p.lat << " " << p.lon;
    maxGrid = std::max(maxGrid, dGrid);
    maxGeo = std::max(maxGeo, dGeo);

    if (anyMarked && !row.roundTrip) continue;
    GeoPoint geo{row.lat, row.lon};
    GridPoint grid{row.x, row.y};
    for (int cycle = 0; cycle < kRoundTripCycles; ++cycle) {
      const GridPoint there = toGrid(geo.lat, geo.lon);
      geo = toGeo(there.x, there.y);
      const GeoPoint back = toGeo(grid.x, grid.y);
      grid = toGrid(back.lat, back.lon);
    }
    const double tripGeo = std::max(std::fabs(geo.lat - row.lat), std::fabs(geo.lon - row.lon));
    const double tripGrid = std::max(std::fabs(grid.x - row.x), std::fabs(grid.y - row.y));
    EXPECT_LE(tripGeo, file.roundTripGeographicTolerance) << row.point << " round trip";
    EXPECT_LE(tripGrid, file.roundTripCartesianTolerance) << row.point << " round trip";
    maxTripGeo = std::max(maxTripGeo, tripGeo);
    maxTripGrid = std::max(maxTripGrid, tripGrid);
  }
  std::cout << c.file << ": largest residual " << maxGrid << " grid units, " << maxGeo
            << " angle units; round trip " << maxTripGrid << ", " << maxTripGeo << "\n";
}

// GIGS CRS definitions from the files' headers and the EPSG dataset
// (projinfo EPSG:32631, 28354, 2049, 3377, 23700, 2192, 27572, 31370, 2921,
// 3568, 28992, 3035).
const GigsCase kGigsCases[] = {
    // 5101, file 1: WGS 84 / British National Grid (no EPSG equivalent)
    {"GIGS_conv_5101_TM_output_set1_JHS.txt",
     Tmerc({kWgs84.a, kWgs84.f, 49.0, -2.0, 0.9996012717, 400000.0, -100000.0}), 1.0, 0.0, 1.0,
     1.0},
    // 5101, file 2: WGS 84 / UTM zone 31N
    {"GIGS_conv_5101_TM_output_set2_JHS.txt",
     Tmerc({kWgs84.a, kWgs84.f, 0.0, 3.0, 0.9996, 500000.0, 0.0}), 1.0, 0.0, 1.0, 1.0},
    // 5101, file 3: GDA94 / MGA zone 54
    {"GIGS_conv_5101_TM_output_set3_JHS.txt",
     Tmerc({kGrs80.a, kGrs80.f, 0.0, 141.0, 0.9996, 500000.0, 10000000.0}), 1.0, 0.0, 1.0, 1.0},
    // 5113: Hartebeesthoek94 / Lo21, south-orientated (westing, southing)
    {"GIGS_conv_5113_TMSO_output.txt", Tmerc({kWgs84.a, kWgs84.f, 0.0, 21.0, 1.0, 0.0, 0.0}), 1.0,
     0.0, 1.0, -1.0},
    // 5108: GDM2000 / Johor Grid (Cassini-Soldner)
    {"GIGS_conv_5108_Cass_output.txt",
     Cass({kGrs80.a, kGrs80.f, Dms(2, 7, 18.0471), Dms(103, 25, 40.5704), -14810.562, 8758.32}),
     1.0, 0.0, 1.0, 1.0},
    // 5105, file 2: HD72 / EOV (Hotine Oblique Mercator variant B)
    {"GIGS_conv_5105_HOM-B_output_set2.txt",
     Eov({kGrs67.a, kGrs67.f, Dms(47, 8, 39.8174), Dms(19, 2, 54.8584), 0.99993, 650000.0,
          200000.0}),
     1.0, 0.0, 1.0, 1.0},
    // 5105, file 2 again: EOV as Hotine Oblique Mercator variant B with
    // azimuth and rectified grid angle 90 (the general kernel)
    {"GIGS_conv_5105_HOM-B_output_set2.txt",
     Hom({kGrs67.a, kGrs67.f, Dms(47, 8, 39.8174), Dms(19, 2, 54.8584), 90.0, 90.0, 0.99993,
          650000.0, 200000.0, zonvert::hom_exact::Variant::kB}),
     1.0, 0.0, 1.0, 1.0},
    // 5102, file 1: ED50 / France EuroLambert (1SP)
    {"GIGS_conv_5102_LCC1_output_set1.txt",
     Lcc({kInternational.a, kInternational.f, 46.8, 46.8, 46.8, kParisDeg, 0.99987742, 600000.0,
          2200000.0}),
     1.0, 0.0, 1.0, 1.0},
    // 5102, file 2: NTF (Paris) / Lambert zone II, angles in grads from Paris
    {"GIGS_conv_5102_LCC1_output_set2.txt",
     Lcc({kClarke1880Ign.a, kClarke1880Ign.f, 52.0 * kGradDeg, 52.0 * kGradDeg, 52.0 * kGradDeg,
          kParisDeg, 0.99987742, 600000.0, 2200000.0}),
     kGradDeg, kParisDeg, 1.0, 1.0},
    // 5103, file 1: Belge 1972 / Belgian Lambert 72 (2SP)
    {"GIGS_conv_5103_LCC2_output_set1.txt",
     Lcc({kInternational.a, kInternational.f, 90.0, Dms(51, 10, 0.00204), Dms(49, 50, 0.00204),
          Dms(4, 22, 2.952), 1.0, 150000.013, 5400088.438}),
     1.0, 0.0, 1.0, 1.0},
    // 5103, file 2: NAD83(HARN) / Utah North (ft)
    {"GIGS_conv_5103_LCC2_output_set2.txt",
     Lcc({kGrs80.a, kGrs80.f, Dms(40, 20, 0), Dms(41, 47, 0), Dms(40, 43, 0), -111.5, 1.0,
          500000.0001504, 999999.999996}),
     1.0, 0.0, kFootMetres, 1.0},
    // 5103, file 3: NAD83(HARN) / Utah North (ftUS)
    {"GIGS_conv_5103_LCC2_output_set3.txt",
     Lcc({kGrs80.a, kGrs80.f, Dms(40, 20, 0), Dms(41, 47, 0), Dms(40, 43, 0), -111.5, 1.0,
          500000.00001016, 999999.99998984}),
     1.0, 0.0, kUsFootMetres, 1.0},
    // 5104: Amersfoort / RD New (Oblique Stereographic)
    {"GIGS_conv_5104_OblStereo_output.txt",
     Sterea({kBessel.a, kBessel.f, Dms(52, 9, 22.178), Dms(5, 23, 15.5), 0.9999079, 155000.0,
             463000.0}),
     1.0, 0.0, 1.0, 1.0},
    // 5110: ETRS89-extended / LAEA Europe (northing before easting in the file)
    {"GIGS_conv_5110_LAEA_output.txt",
     Laea({kGrs80.a, kGrs80.f, 52.0, 10.0, 4321000.0, 3210000.0, false}), 1.0, 0.0, 1.0, 1.0},
};

INSTANTIATE_TEST_SUITE_P(Gigs, GigsTest, ::testing::ValuesIn(kGigsCases),
                         [](const ::testing::TestParamInfo<GigsCase>& info) {
                           std::string name = info.param.file;
                           name = name.substr(0, name.find(".txt"));
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           // a file run by a second kernel: its row number
                           for (size_t i = 0; i < info.index; ++i) {
                             if (std::string(kGigsCases[i].file) == info.param.file) {
                               return name + "_" + std::to_string(info.index);
                             }
                           }
                           return name;
                         });

}  // namespace

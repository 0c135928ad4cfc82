// The IOGP GIGS 5200 transformation test files of three coordinates a side
// (5201 geographic 3D <-> geocentric, 5211 geocentric translations), and
// the check GIGS asks of them, shared by the datum-level and the
// engine-level tests.
//
// A file's row: the point, three coordinates of the first CRS (columns
// 1-3), three of the second (4-6), the transect, the direction (FORWARD:
// first CRS to second; REVERSE: second to first) and remarks ("Round Trip
// calculation point").  The input file gives one side of each row (the
// other NULL), the output file both.  Tolerances are in the output file's
// header with their unit ("0.01 metre", "0.0003 second", "0.0000003
// degree").  Files are read from ZONVERT_GIGS_DIR (tests/data/gigs).  The
// GIGS test data are the property of the International Association of Oil
// and Gas Producers, used under its Terms of Use.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gigs/gigs_reader.h"

namespace zonvert::gigs5200 {

using Triple = std::array<double, 3>;

struct Row {
  std::string point;   // GIGS-5201-01
  Triple first{};      // columns 1-3 (NaN where the file says NULL)
  Triple second{};     // columns 4-6
  bool forward = true;
  bool roundTrip = false;
};

struct File {
  bool read = false;
  // Degrees for angles, metres otherwise; 0 where the header has none.
  double cartesian = 0, geographic = 0, tripCartesian = 0, tripGeographic = 0;
  std::vector<Row> rows;
};

// Splits a line at tabs.
inline std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream split(line);
  std::string field;
  while (std::getline(split, field, '\t')) fields.push_back(field);
  return fields;
}

// "<label>: 0.0003 second" -> degrees (second, degree) or metres (metre).
inline double Tolerance(const std::string& line, const std::string& label) {
  const size_t at = line.find(label + ":");
  if (at == std::string::npos) return 0.0;
  char* end = nullptr;
  const double value = std::strtod(line.c_str() + at + label.size() + 1, &end);
  const std::string unit(end);
  if (unit.find("second") != std::string::npos) return value / 3600.0;
  if (unit.find("degree") != std::string::npos || unit.find("metre") != std::string::npos) {
    return value;
  }
  return 0.0;  // a unit not known here: the test refuses the file
}

inline double Number(const std::string& field) {
  if (field.find("NULL") != std::string::npos) return std::nan("");
  return std::strtod(field.c_str(), nullptr);
}

inline File Read(const std::string& name) {
  File file;
  std::ifstream in(gigs::Directory() + "/" + name);
  if (!in) return file;
  file.read = true;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("#", 0) == 0) {
      // "Round Trip ..." first: those lines contain the others' labels.
      if (line.find("Round Trip Cartesian Tolerance:") != std::string::npos) {
        file.tripCartesian = Tolerance(line, "Round Trip Cartesian Tolerance");
      } else if (line.find("Round Trip Geographic Tolerance:") != std::string::npos) {
        file.tripGeographic = Tolerance(line, "Round Trip Geographic Tolerance");
      } else if (line.find("Cartesian Tolerance:") != std::string::npos) {
        file.cartesian = Tolerance(line, "Cartesian Tolerance");
      } else if (line.find("Geographic Tolerance:") != std::string::npos) {
        file.geographic = Tolerance(line, "Geographic Tolerance");
      }
      continue;
    }
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() < 9) continue;
    Row row;
    row.point = fields[0];
    for (int i = 0; i < 3; ++i) {
      row.first[i] = Number(fields[1 + i]);
      row.second[i] = Number(fields[4 + i]);
    }
    row.forward = fields[8].find("FORWARD") != std::string::npos;
    row.roundTrip = fields.size() > 9 && fields[9].find("Round Trip") != std::string::npos;
    file.rows.push_back(row);
  }
  return file;
}

// A conversion between the file's two CRSs; false where it gives no result.
using Convert = std::function<bool(const Triple& in, Triple* out)>;

struct Test {
  std::string input, output;   // file names
  bool secondGeographic;       // columns 4-6 are latitude, longitude (degrees), height (metres)
  Convert forward, reverse;    // first CRS -> second, second -> first
};

// Round trips run this many forward-reverse cycles, as the GIGS 5100 tests here do.
inline constexpr int kRoundTripCycles = 1000;

// The GIGS check:
//  - every row of the input file converted in its direction from the side
//    it gives matches the output file's other side;
//  - every row of the output file converted the other way matches too;
//  - from each round-trip point, kRoundTripCycles cycles from either side
//    return to it within the round-trip tolerances.
// Tolerances of the output file's header: the Cartesian one for metres
// (geocentric coordinates and ellipsoidal heights), the geographic one for
// latitude and longitude.
inline void Check(const Test& t) {
  const File input = Read(t.input);
  const File output = Read(t.output);
  ASSERT_TRUE(input.read) << t.input << " cannot be read in " << gigs::Directory();
  ASSERT_TRUE(output.read) << t.output << " cannot be read in " << gigs::Directory();
  ASSERT_FALSE(output.rows.empty()) << t.output;
  ASSERT_EQ(input.rows.size(), output.rows.size()) << t.input;
  ASSERT_GT(output.cartesian, 0.0) << t.output;
  ASSERT_GT(output.tripCartesian, 0.0) << t.output;
  if (t.secondGeographic) {
    ASSERT_GT(output.geographic, 0.0) << t.output;
    ASSERT_GT(output.tripGeographic, 0.0) << t.output;
  }
  const Triple cartesian{output.cartesian, output.cartesian, output.cartesian};
  const Triple geographic{output.geographic, output.geographic, output.cartesian};
  const Triple& firstTol = cartesian;
  const Triple& secondTol = t.secondGeographic ? geographic : cartesian;
  const Triple tripCartesian{output.tripCartesian, output.tripCartesian, output.tripCartesian};
  const Triple tripGeographic{output.tripGeographic, output.tripGeographic, output.tripCartesian};
  const Triple& firstTripTol = tripCartesian;
  const Triple& secondTripTol = t.secondGeographic ? tripGeographic : tripCartesian;

  // Longitudes compared across +-180 degrees.
  const auto difference = [&](const Triple& a, const Triple& b, bool geographicSide, int i) {
    double d = std::fabs(a[i] - b[i]);
    if (geographicSide && i == 1) d = std::min(d, 360.0 - d);
    return d;
  };
  // The largest residuals, for the log: metres and degrees, of the rows
  // ([0]) and of the round trips ([1]).
  double maxMetres[2] = {0, 0}, maxDegrees[2] = {0, 0};
  const auto expectNear = [&](const Triple& got, const Triple& want, const Triple& tol,
                              bool geographicSide, const std::string& what) {
    const int trip = what.rfind("round trip", 0) == 0 ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
      const double d = difference(got, want, geographicSide, i);
      EXPECT_LE(d, tol[i]) << what << " coordinate " << i + 1 << ": " << got[i] << " expected "
                           << want[i];
      double& largest = geographicSide && i < 2 ? maxDegrees[trip] : maxMetres[trip];
      largest = std::max(largest, d);
    }
  };

  std::map<std::string, const Row*> expected;
  for (const Row& row : output.rows) expected[row.point] = &row;
  for (const Row& given : input.rows) {
    SCOPED_TRACE(given.point + (given.forward ? " FORWARD" : " REVERSE"));
    const auto found = expected.find(given.point);
    ASSERT_NE(found, expected.end()) << "not in " << t.output;
    const Row& want = *found->second;
    Triple got{};
    if (given.forward) {
      ASSERT_TRUE(t.forward(given.first, &got));
      expectNear(got, want.second, secondTol, t.secondGeographic, "input file, forward");
    } else {
      ASSERT_TRUE(t.reverse(given.second, &got));
      expectNear(got, want.first, firstTol, false, "input file, reverse");
    }
  }
  for (const Row& row : output.rows) {
    SCOPED_TRACE(row.point + (row.forward ? " FORWARD" : " REVERSE"));
    Triple got{};
    if (row.forward) {
      ASSERT_TRUE(t.reverse(row.second, &got));
      expectNear(got, row.first, firstTol, false, "output file, reverse");
    } else {
      ASSERT_TRUE(t.forward(row.first, &got));
      expectNear(got, row.second, secondTol, t.secondGeographic, "output file, forward");
    }
    if (!row.roundTrip) continue;
    Triple a = row.first;
    Triple b = row.second;
    for (int cycle = 0; cycle < kRoundTripCycles; ++cycle) {
      Triple next{};
      ASSERT_TRUE(t.forward(a, &next));
      ASSERT_TRUE(t.reverse(next, &a));
      ASSERT_TRUE(t.reverse(b, &next));
      ASSERT_TRUE(t.forward(next, &b));
    }
    expectNear(a, row.first, firstTripTol, false, "round trip from the first CRS");
    expectNear(b, row.second, secondTripTol, t.secondGeographic, "round trip from the second CRS");
  }
  std::cout << t.output << ": largest residual " << maxMetres[0] << " m, " << maxDegrees[0]
            << " degree; after the round trips " << maxMetres[1] << " m, " << maxDegrees[1]
            << " degree\n";
}

}  // namespace zonvert::gigs5200

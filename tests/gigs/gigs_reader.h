// Reader of the IOGP GIGS 5100 conversion test files (output files):
// tab-separated rows under '#' comment lines that state the tolerances.
// The files are read from the directory ZONVERT_GIGS_DIR at test time.
// The GIGS Software is the property of the International Association of
// Oil and Gas Producers, used under its Terms of Use.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zonvert::gigs {

struct Row {
  std::string point;    // GIGS-5108-01
  double lat = 0.0;     // column 1, the file's angle unit (degrees or grads)
  double lon = 0.0;     // column 2
  double x = 0.0;       // easting (westing for south-orientated files): column 3, or 4
  double y = 0.0;       // northing (southing): column 4, or 3 where the header names it first
  bool forward = true;  // FORWARD: geographic to grid; REVERSE: grid to geographic
  bool roundTrip = false;  // "Round Trip calculation point" in the remarks
};

struct File {
  bool read = false;
  double cartesianTolerance = 0.0;           // in the file's grid unit
  double geographicTolerance = 0.0;          // in the file's angle unit
  double roundTripCartesianTolerance = 0.0;
  double roundTripGeographicTolerance = 0.0;
  std::vector<Row> rows;
};

inline std::string Directory() {
  const char* dir = std::getenv("ZONVERT_GIGS_DIR");
#ifdef ZONVERT_GIGS_DIR
  if (dir == nullptr) dir = ZONVERT_GIGS_DIR;
#endif
  return dir == nullptr ? std::string() : std::string(dir);
}

// The number after "<label>:" in a header line, or 0.
inline double HeaderValue(const std::string& line, const std::string& label) {
  const size_t at = line.find(label + ":");
  if (at == std::string::npos) return 0.0;
  return std::strtod(line.c_str() + at + label.size() + 1, nullptr);
}

// Reads DIR/name; File::read is false when the file cannot be opened.
inline File Read(const std::string& name) {
  File file;
  std::ifstream in(Directory() + "/" + name);
  if (!in) return file;
  file.read = true;
  std::string line;
  bool northingFirst = false;  // "# [3]: Northing ..." (5110): the grid columns swapped
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("#", 0) == 0) {
      // "Round Trip ..." lines are tested first: they contain the others' labels.
      if (line.find("Round Trip Cartesian Tolerance:") != std::string::npos) {
        file.roundTripCartesianTolerance = HeaderValue(line, "Round Trip Cartesian Tolerance");
      } else if (line.find("Round Trip Geographic Tolerance:") != std::string::npos) {
        file.roundTripGeographicTolerance = HeaderValue(line, "Round Trip Geographic Tolerance");
      } else if (line.find("Cartesian Tolerance:") != std::string::npos) {
        file.cartesianTolerance = HeaderValue(line, "Cartesian Tolerance");
      } else if (line.find("Geographic Tolerance:") != std::string::npos) {
        file.geographicTolerance = HeaderValue(line, "Geographic Tolerance");
      } else if (line.rfind("# [3]: Northing", 0) == 0) {
        northingFirst = true;
      }
      continue;
    }
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    if (fields.size() < 7) continue;
    Row row;
    row.point = fields[0];
    row.lat = std::strtod(fields[1].c_str(), nullptr);
    row.lon = std::strtod(fields[2].c_str(), nullptr);
    row.x = std::strtod(fields[northingFirst ? 4 : 3].c_str(), nullptr);
    row.y = std::strtod(fields[northingFirst ? 3 : 4].c_str(), nullptr);
    row.forward = fields[6].find("FORWARD") != std::string::npos;
    row.roundTrip = fields.size() > 7 && fields[7].find("Round Trip") != std::string::npos;
    file.rows.push_back(row);
  }
  return file;
}

}  // namespace zonvert::gigs

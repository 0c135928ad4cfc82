// Small grid files written by the tests: NTv2 files of any byte order and
// GeoTIFF horizontal-offset grids written with libtiff, from one
// description of the subgrids and their values.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zonvert::testing {

// One subgrid, bounds and spacings in arc-seconds with longitudes positive
// WEST (as NTv2 stores them); values from `shift(lonEastDeg, latDeg,
// &latSec, &lonWestSec)`.
struct FixtureSubgrid {
  std::string name;
  std::string parent;  // "NONE" for a top-level subgrid
  double sLat, nLat, eLong, wLong, latInc, longInc;
  std::function<void(double, double, float*, float*)> shift;
};

// Longitude (degrees east) and latitude of node (row from the south,
// column from the WEST) of a subgrid.
double NodeLon(const FixtureSubgrid& g, int col);
double NodeLat(const FixtureSubgrid& g, int row);
int Columns(const FixtureSubgrid& g);
int Rows(const FixtureSubgrid& g);

// The bytes of an NTv2 file of the subgrids.
std::string Ntv2Bytes(const std::vector<FixtureSubgrid>& subgrids, bool bigEndian);

// How a GeoTIFF fixture is written.
struct TiffLayout {
  bool tiled = false;        // tiles of 16 x 16, else strips of 3 rows
  bool planar = false;       // one plane per band, else interleaved
  bool pixelIsPoint = false; // tie point on the node, else on the pixel corner
  bool lonPositiveWest = true;
  bool degrees = false;      // offsets in degrees, else arc-seconds
  bool describeBands = true; // DESCRIPTION items; else bands 1 and 2 by position
                             // (then written positive east, as such bands are read)
  bool swapBands = false;    // longitude_offset as band 1
  int extraBands = 0;        // accuracy bands after the two offsets
  bool bigEndian = false;
  std::string type = "HORIZONTAL_OFFSET";
  std::string unitOverride;  // UNITTYPE text instead of the unit's own
};

// Writes the subgrids as a GeoTIFF (one image each, in order) at `path`.
// False when libtiff cannot write it.
bool WriteGeoTiff(const std::string& path, const std::vector<FixtureSubgrid>& subgrids,
                  const TiffLayout& layout);

// A vertical grid (geoid heights or offsets, metres): nodes rows from the
// south, each row from the west, degrees.
struct VerticalFixture {
  double west, south, dLon, dLat;
  int cols, rows;
  std::vector<float> values;  // cols * rows, rows from the south
};

// The bytes of a GTX file of the grid (its west as given).
std::string GtxBytes(const VerticalFixture& g);

// How a vertical GeoTIFF fixture is written.
struct VerticalTiffLayout {
  bool tiled = false;         // tiles of 16 x 16, else strips of 3 rows
  bool float64 = false;       // float64 samples, else float32
  bool pixelIsPoint = false;  // tie point on the node, else on the pixel corner
  bool secondBand = false;    // the values in band 2 (described geoid_undulation)
                              // after a band of zeros, else in band 1
  bool bigEndian = false;
  std::string nodata;         // GDAL_NODATA text, none when empty
  std::string type = "VERTICAL_OFFSET_GEOGRAPHIC_TO_VERTICAL";
  std::string unit = "metre";
};

// Writes the grid as a one-image GeoTIFF at `path`; false when libtiff
// cannot write it.
bool WriteVerticalGeoTiff(const std::string& path, const VerticalFixture& g,
                          const VerticalTiffLayout& layout);

// Writes `bytes` to `path`.
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

}  // namespace zonvert::testing

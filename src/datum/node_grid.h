// The in-memory form of NTv2 and GeoTIFF grids: subgrids of nodes at even
// spacing in longitude and latitude, each with its children, and the
// bilinear interpolation over them.  Internal to the readers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datum/grid.h"

namespace zonvert::datum::detail {

// Largest number of nodes one grid file may hold in all (two float32 values
// each: 512 MiB).  A header or TIFF directory declaring more is refused
// before anything is allocated.
inline constexpr std::uint64_t kMaxGridNodes = std::uint64_t{1} << 26;
// Largest number of subgrids (NTv2 subgrids, TIFF images) of one file.
inline constexpr std::uint64_t kMaxSubgrids = 65536;

struct Subgrid {
  std::string name;   // for messages
  double west;        // longitude of the first column, degrees east
  double south;       // latitude of the first row, degrees
  double dLon;        // column spacing, degrees, > 0
  double dLat;        // row spacing, degrees, > 0
  std::int32_t cols;  // at least 2
  std::int32_t rows;  // at least 2
  double east = 0.0;  // longitude of the last column (set when the grid is made)
  double north = 0.0; // latitude of the last row
  // Per node, rows from south to north, columns from west to east: the
  // latitude shift (north positive) then the longitude shift (EAST
  // positive), arc-seconds.
  std::vector<float> shifts;
  int parent = -1;  // index of the parent subgrid, -1 for a top-level one
};

// Builds the grid of `format` from subgrids whose parents precede them.
// Checks every extent and value (finite spacing and bounds, every shift
// NadconValueIsSane); nullptr with *why otherwise.
std::shared_ptr<const HorizontalGrid> MakeNodeGrid(const char* format,
                                                   std::vector<Subgrid> subgrids,
                                                   std::string* why);

// The readers behind HorizontalGrid::Open.
std::shared_ptr<const HorizontalGrid> OpenNtv2(const std::string& path, std::string* why);
std::shared_ptr<const HorizontalGrid> OpenGeoTiff(const std::string& path, std::string* why);
// A NADCON pair is read through `cache` when it is not nullptr.
std::shared_ptr<const HorizontalGrid> OpenNadcon(const std::string& lasPath, std::string* why,
                                                 const NadconPairCache* cache);

// The extent of a set of rectangles given west to east in degrees east
// (east may exceed 180, west lie below -180), with west > east when it
// crosses 180 degrees.
Extent NormalisedExtent(double south, double west, double north, double east);

// Sets *why (when why is not nullptr).
void SetWhy(std::string* why, std::string text);

}  // namespace zonvert::datum::detail

// Vertical grids: geoid models (the geoid height N above the ellipsoid,
// so that a gravity-related height is H = h - N) and vertical offsets
// between two height systems, one value per node, read from a file and
// interpolated at a longitude and latitude.
//
// Formats, recognised by their content:
//  - GTX: a 40-byte big-endian header (latitude and longitude of the
//    south-west node, latitude and longitude spacing, degrees, as
//    float64; rows and columns as int32), then rows*columns big-endian
//    float32 values, row by row from the south, each row from the west;
//    -88.8888 marks a node without value.  A western longitude of 180 or
//    more is taken a turn west (grids of longitudes 0..360).
//  - GeoTIFF: one full-resolution image of float32 or float64 samples
//    with its tie point and pixel scale (datum/tiff_reader.h); the band
//    whose DESCRIPTION is geoid_undulation or vertical_offset, else the
//    first; the GDAL_NODATA tag (42113) names the value of a node without
//    value.  TYPE, when given, is VERTICAL_OFFSET_GEOGRAPHIC_TO_VERTICAL
//    or VERTICAL_OFFSET_VERTICAL_TO_VERTICAL; UNITTYPE, when given, metre.
//    Values are held as float32 (float64 samples rounded to the nearest).
//
// Every value is checked when the file is read (finite, or the file's
// value for a node without value); the header's sizes must match the
// file's length, and a grid holds at most detail::kMaxGridNodes nodes.  A
// damaged, truncated or hostile file is refused with a reason.  Once
// opened a grid is immutable: any number of threads may read through it.
//
// Interpolation: bilinear over the four nodes of the cell, in radians, by
// the rule of PROJ's vgridshift (the same heights to a rounding of the
// grid coordinates, and the same points without height):
//   x = (lam - west) / resX, y = (phi - south) / resY (radians, each a
//   multiplication by the reciprocal of the spacing), the cell
//   of floor(x), floor(y), the fractions fx, fy inside it; weights
//   (1-fx)(1-fy), fx(1-fy), (1-fx)fy, fx fy for the south-west,
//   south-east, north-west and north-east nodes; a node without value is
//   left out and the others' weighted sum divided by their weights' sum
//   (with all four, the sum itself); no node with a value: no height.
// The extent is closed: a point on the last column or row takes it (the
// cell's far side is its near one).  A grid whose columns make a whole
// turn (the width plus one spacing reaches 360 degrees) wraps: the column
// after the last is the first, and every longitude is inside.  Any other
// grid takes a longitude outside it a turn east or west, once.  Nodes
// without value: GTX the value -88.8888, and any value whose product with
// the multiplier lies beyond +-1000 (some grids mark nodes so); GeoTIFF
// the GDAL_NODATA value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datum/step.h"
#include "datum/vertical_grid_batch.h"

namespace zonvert::datum {

class VerticalGrid {
 public:
  VerticalGrid(const VerticalGrid&) = delete;
  VerticalGrid& operator=(const VerticalGrid&) = delete;

  // Opens the grid file at `path` by its content (TIFF magic, otherwise a
  // GTX header whose sizes match the file).  nullptr with a reason in
  // *why (when why is not nullptr) when the file is missing, damaged,
  // holds a value that is not finite, or is of no known format.  Reads
  // the whole grid into memory.
  static std::shared_ptr<const VerticalGrid> Open(const std::string& path, std::string* why);

  // The grid's value at a point (longitude east, latitude, degrees)
  // times `multiplier`, in the grid's unit (metres) times the multiplier:
  // the geoid height N for a geoid model.  kOutside when the grid does
  // not hold the point or none of its cell's nodes has a value, kNoResult
  // for an input or a result that is not finite (*value then undefined).
  StepStatus Height(double lonDeg, double latDeg, double* value, double multiplier = 1.0) const;

  // n points at once, each with the status and value Height gives it, to
  // the bit (values undefined where the status is not kOk): the batch
  // kernels of datum/vertical_grid_batch.h.  `value` may be one of the
  // input arrays.
  void HeightN(std::size_t n, const double* lonDeg, const double* latDeg, double* value,
               StepStatus* status, double multiplier = 1.0) const;

  // The nodes' extent, degrees; west > east when it crosses 180 degrees,
  // -180..180 for a grid that wraps.
  Extent Bounds() const { return bounds_; }

  // "GTX" or "GeoTIFF".
  const char* Format() const { return gtx_ ? "GTX" : "GeoTIFF"; }

  std::int32_t Columns() const { return cols_; }
  std::int32_t Rows() const { return rows_; }
  // True when the columns make a whole turn (the grid wraps in longitude).
  bool Wraps() const { return global_; }

  // The grid as the batch kernels read it (for running one instruction
  // set of vertical_batch::SupportedKernels() on it), and the one-point
  // form they hand the points off their common path to.
  const vertical_batch::View& BatchView() const { return view_; }
  static StepStatus OnePoint(const void* grid, double lonDeg, double latDeg, double multiplier,
                             double* value);

  // The grid as the readers make it: nodes rows from the south, columns
  // from the west; `westDeg`, `southDeg` the first node, spacings > 0.
  struct Nodes {
    double westDeg;
    double southDeg;
    double dLonDeg;
    double dLatDeg;
    std::int32_t cols;
    std::int32_t rows;
    std::vector<float> values;
    bool gtx;              // GTX's rule for nodes without value, else GeoTIFF's
    bool hasNodata;        // GeoTIFF: a GDAL_NODATA value is given
    float nodata;          // GeoTIFF: that value (NaN: NaN marks nodes)
  };

  // Checks the extent and every value of `nodes` and makes the grid;
  // nullptr with *why otherwise.
  static std::shared_ptr<const VerticalGrid> Make(Nodes nodes, std::string* why);

 private:
  VerticalGrid() = default;

  bool IsNodata(float v, double multiplier) const;

  // Radians, as the interpolation reads them.
  double west_ = 0.0, south_ = 0.0, east_ = 0.0, north_ = 0.0;
  double resX_ = 0.0, resY_ = 0.0;
  double perX_ = 0.0, perY_ = 0.0;  // 1 / resX_, 1 / resY_: columns and rows per radian
  std::int32_t cols_ = 0, rows_ = 0;
  bool global_ = false;
  bool gtx_ = true;
  bool hasNodata_ = false;
  bool nanNodata_ = false;
  float nodata_ = 0.0f;
  std::vector<float> values_;
  vertical_batch::View view_{};
  Extent bounds_{0.0, 0.0, 0.0, 0.0};
};

// A vertical grid looked up by its names (as datum/operation.h's
// FoundGrid for horizontal grids).
struct FoundVerticalGrid {
  std::shared_ptr<const VerticalGrid> grid;
  std::string path;      // the file opened, "" when not found
  bool inverse = false;  // the file found runs the other way round from the operation
  std::string why;       // why a file that exists could not be used, or ""
};

}  // namespace zonvert::datum

// The horizontal grid shifts over arrays of points, in vector registers,
// with the instruction set chosen once at run time (as the projections'
// batch kernels: projections/batch_targets.h, no fused multiply-add, so
// every target gives the same bits).
//
// A grid is given as a view of its nodes held in memory (Grid below): the
// NTv2 and GeoTIFF subgrids, or the one area of a NADCON pair.  Each lane
// locates its cell, gathers the four corner nodes of both shifts and
// interpolates them bilinearly (NadconBilinear) in the order of operations
// of the scalar shift (HorizontalGrid::Forward, datum/grid.cpp for the node
// grids, nadcon/nadcon.cpp for NADCON), so a point gets the scalar step's
// bits and status, whatever its place in the batch.  The inverse is the
// iteration of datum/inverse.h with masks: each lane iterates until it has
// converged, left the grid or used its passes, and a stopped lane keeps its
// value.  A longitude outside the grid is tried a whole turn east, then
// west, as the scalar step does.
//
// The subgrid of a point is chosen with masks over the subgrids in order,
// as SelectCells (the scalar step's choice) chooses it, so the time of a
// vector grows with the number of subgrids whose parent holds one of its
// points: HorizontalGrid runs a grid of more than kMaxBatchSubgrids subgrids
// point by point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "datum/step.h"
#include "nadcon/nadcon.h"
#include "projections/units.h"

namespace zonvert::datum::grid_batch {

// How a grid's cells are located.
enum class Layout {
  // Subgrids of nodes (NTv2, GeoTIFF): grid coordinates x = (lon - west)
  // * perLon, y = (lat - south) * perLat from the first node; held within
  // the widened extent [xLow, xHigh] x [yLow, yHigh], then clamped onto
  // [0, xMax] x [0, yMax]; the last column or row uses the last cell.
  kNodes,
  // One NADCON area (NadconLocate): held strictly inside the area's
  // single-precision bounds (xLow < lon < xHigh, yLow < lat < yHigh);
  // 1-based coordinates x = (lon - west) / perLon + 1 (perLon the column
  // spacing in degrees, divided by), and a coordinate at xMax (the column
  // count) or beyond uses the last cell.
  kNadcon,
};

// One (sub)grid as the interpolation reads it; the meaning of each number
// depends on the Layout (above).
struct Cells {
  double west;    // longitude of the first column, degrees east
  double south;   // latitude of the first row, degrees
  double perLon;  // kNodes: columns per degree; kNadcon: degrees per column
  double perLat;  // kNodes: rows per degree; kNadcon: degrees per row
  double xLow, yLow, xHigh, yHigh;  // the extent that holds a point (above)
  double xMax, yMax;  // kNodes: cols - 1, rows - 1; kNadcon: cols, rows
  std::int32_t cols;
  std::int32_t rows;
  std::uint32_t offset;   // index of its first value in Grid::values
  int parent;             // kNodes: the index of its parent, -1 for a top-level one
  const int* children;    // kNodes: its child subgrids, in order
  std::size_t childCount;
};

// The most subgrids of a grid that HorizontalGrid::ForwardN and InverseN
// run through the kernels.
inline constexpr std::size_t kMaxBatchSubgrids = 16;

// A grid of nodes held in memory, immutable while shifts run through it.
struct Grid {
  Layout layout = Layout::kNodes;
  const Cells* cells = nullptr;  // kNadcon: exactly one
  std::size_t cellCount = 0;
  const int* roots = nullptr;    // kNodes: the top-level subgrids, in order
  std::size_t rootCount = 0;
  // Per node, rows from south to north, columns from west to east: the
  // latitude shift then the longitude shift, arc-seconds; the longitude
  // shift positive east for kNodes, positive west for kNadcon.  Every value
  // was checked when the grid was read (NadconValueIsSane).
  const float* values = nullptr;
  bool nadconStart = false;  // the inverse starts as FirstEstimate::kNadcon
  bool keepOffGrid = true;   // OffGrid::kKeepEstimate, else kFail
};

// Grid coordinates of (lon, lat) in `c` (kNodes) and whether it holds them.
// A NaN fails every test.
inline bool Holds(const Cells& c, double lon, double lat, double* x, double* y) {
  *x = (lon - c.west) * c.perLon;
  *y = (lat - c.south) * c.perLat;
  return *x >= c.xLow && *x <= c.xHigh && *y >= c.yLow && *y <= c.yHigh;
}

// The densest subgrid (kNodes) that holds (lon, lat): the first top-level
// subgrid whose extent holds it, then, repeatedly, the first of its
// children that holds it; its index and the point's grid coordinates in
// it, or -1.
inline int SelectCells(const Grid& g, double lon, double lat, double* x, double* y) {
  int chosen = -1;
  for (std::size_t r = 0; r < g.rootCount; ++r) {
    if (Holds(g.cells[g.roots[r]], lon, lat, x, y)) {
      chosen = g.roots[r];
      break;
    }
  }
  if (chosen < 0) return -1;
  // Each step goes one level deeper in a tree of finitely many subgrids.
  for (std::size_t k = 0; k < g.cells[chosen].childCount;) {
    const int child = g.cells[chosen].children[k];
    double cx = 0.0, cy = 0.0;
    if (Holds(g.cells[child], lon, lat, &cx, &cy)) {
      chosen = child;
      *x = cx;
      *y = cy;
      k = 0;
    } else {
      ++k;
    }
  }
  return chosen;
}

// Where a held point (kNodes) reads its cell: the index of the lower-left
// node's first value and the fractional offsets X, Y inside the cell.  A
// point in the slack beyond an edge is taken onto it; on the last column
// or row the last cell serves (X or Y is 1).
struct CellRead {
  std::size_t index;
  double X;
  double Y;
};
inline CellRead ReadOf(const Cells& c, double x, double y) {
  x = x < 0.0 ? 0.0 : (c.xMax < x ? c.xMax : x);
  y = y < 0.0 ? 0.0 : (c.yMax < y ? c.yMax : y);
  const int col = x < c.xMax ? static_cast<int>(x) : c.cols - 2;
  const int row = y < c.yMax ? static_cast<int>(y) : c.rows - 2;
  const std::size_t node =
      static_cast<std::size_t>(row) * static_cast<std::size_t>(c.cols) + static_cast<std::size_t>(col);
  return {c.offset + 2 * node, x - col, y - row};
}

// The shift (kNodes) interpolated at a cell, degrees east and north.
inline void ShiftInCell(const Grid& g, const Cells& c, const CellRead& at, double* dLon,
                        double* dLat) {
  const float* lower = g.values + at.index;
  const float* upper = lower + 2 * static_cast<std::size_t>(c.cols);
  *dLat = NadconBilinear(lower[0], lower[2], upper[0], upper[2], at.X, at.Y) *
          units::kArcSecondsToDegrees;
  *dLon = NadconBilinear(lower[1], lower[3], upper[1], upper[3], at.X, at.Y) *
          units::kArcSecondsToDegrees;
}

// n points: lon/lat in degrees -> outLon/outLat and status[i] as
// HorizontalGrid::Forward / Inverse give them (outputs undefined where the
// status is not kOk).  Outputs may be the input arrays themselves.
using RunFn = void (*)(const Grid& g, size_t n, const double* lon, const double* lat,
                       double* outLon, double* outLat, StepStatus* status);

// The kernels compiled for one instruction set.
struct Kernels {
  const char* target;  // "AVX3", "AVX2", "SSE4", or the portable "EMU128"/"SCALAR"
  RunFn forward;
  RunFn inverse;
  size_t lanes;  // points per vector
};

// The instruction sets compiled in that this processor runs, best first
// (the portable one last, always there).
std::span<const Kernels> SupportedKernels();

// The first of SupportedKernels(), chosen once per process.
const Kernels& BestKernels();

// The kernels for a call of n points: the best ones, or for fewer points
// than their vector holds the narrowest that holds them.  Every target
// gives the same bits.
const Kernels& KernelsFor(size_t n);

}  // namespace zonvert::datum::grid_batch

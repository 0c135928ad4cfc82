// Reference paths of the datum shift, for tests and benchmarks only: the
// shipped libraries never call them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "nadcon/nadcon.h"

namespace zonvert {

// The interpolation of one grid file through a seek and a read of two
// values per grid row: two system calls per row.  Results are bit for bit
// those of NadconInterpolateCell on the nodes read from the file; the
// reference the in-memory path is checked and measured against.  False when a node value lies beyond the end of the
// file or the offset does not fit a long.
bool NadconInterpolateBySeek(std::FILE* file, int32_t columnCount, int row, int col, double rowF,
                             double colF, double* shift);

// Shifts one point through `grids`: NAD 27 to NAD 83 when toNad83, else the
// inverse.  Results are bit for bit those of the exports on the same files.
NadconStep NadconShift(const NadconGrids& grids, bool toNad83, double lon, double lat);

}  // namespace zonvert

#!/usr/bin/env python3
"""Writes a NADCON grid pair (AREA.las, AREA.los) as one CTable2 file.

Usage: make-ctable2.py AREA OUTPUT
  AREA    the grid pair without its extension, e.g. template/conus
  OUTPUT  the CTable2 file to write, e.g. /tmp/grids/conus

PROJ reads CTable2 grids (+nadgrids=FILE, +proj=hgridshift +grids=FILE);
the tests and benchmarks that compare zonvert's datum shift with PROJ's
make the grid from the shipped NADCON files with this script.

NADCON grid file (.las latitude shifts, .los longitude shifts, both in
arc-seconds, the longitude shift positive west): records of
4 * (columns + 1) bytes, little-endian.  Record 0 is the header: a 56-byte
description, an 8-byte program name, int32 columns, rows, z count, float32
lower-left longitude, longitude spacing, lower-left latitude, latitude
spacing (degrees) and angle.  Record r (1 to rows) holds grid row r from
the south: 4 unused bytes, then the float32 value of each column from the
west.

CTable2 file, little-endian: a 160-byte header
  bytes   0-15   "CTABLE V2.0", padded with blanks
  bytes  16-95   description, NUL-padded
  bytes  96-127  float64 lower-left longitude, latitude, longitude spacing,
                 latitude spacing (radians)
  bytes 128-135  int32 columns, rows
  bytes 136-159  zero
then, row by row from the south and column by column from the west, a
float32 pair (longitude shift, latitude shift) in radians, the longitude
shift positive west as in the .los file: the NAD 83 position is
(lon - dlon, lat + dlat).
"""
import math
import struct
import sys
from array import array

NADCON_HEADER = struct.Struct("<56s8s3i5f")  # record 0 of a .las/.los file
CTABLE_MAGIC = b"CTABLE V2.0"
CTABLE_HEADER_BYTES = 160
DESCRIPTION_BYTES = 80
RADIANS_PER_DEGREE = math.pi / 180.0
RADIANS_PER_ARC_SECOND = math.pi / (180.0 * 3600.0)


def read_nadcon(path):
    """The header fields and the rows (lists of arc-seconds) of one file."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < NADCON_HEADER.size:
        sys.exit(f"{path}: shorter than a NADCON header")
    ident, _program, columns, rows, _z, x_min, dx, y_min, dy, _angle = NADCON_HEADER.unpack_from(data)
    record = 4 * (columns + 1)
    if columns < 1 or rows < 1 or len(data) < record * (rows + 1):
        sys.exit(f"{path}: {columns} columns and {rows} rows do not fit its {len(data)} bytes")
    values = []
    for r in range(1, rows + 1):
        row = array("f")
        row.frombytes(data[r * record + 4:(r + 1) * record])
        if sys.byteorder != "little":
            row.byteswap()
        values.append(row)
    header = (columns, rows, x_min, dx, y_min, dy)
    return ident.rstrip(b" \0"), header, values


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    area, output = argv[1], argv[2]
    description, las_header, las = read_nadcon(area + ".las")
    _, los_header, los = read_nadcon(area + ".los")
    if las_header != los_header:
        sys.exit(f"{area}: the headers of the .las and .los files disagree")
    columns, rows, x_min, dx, y_min, dy = las_header

    header = bytearray(CTABLE_HEADER_BYTES)
    header[0:16] = CTABLE_MAGIC.ljust(16, b" ")
    header[16:16 + DESCRIPTION_BYTES] = description[:DESCRIPTION_BYTES].ljust(DESCRIPTION_BYTES, b"\0")
    struct.pack_into("<4d2i", header, 96, x_min * RADIANS_PER_DEGREE, y_min * RADIANS_PER_DEGREE,
                     dx * RADIANS_PER_DEGREE, dy * RADIANS_PER_DEGREE, columns, rows)

    shifts = array("f")
    for r in range(rows):
        for c in range(columns):
            shifts.append(los[r][c] * RADIANS_PER_ARC_SECOND)
            shifts.append(las[r][c] * RADIANS_PER_ARC_SECOND)
    if sys.byteorder != "little":
        shifts.byteswap()
    with open(output, "wb") as f:
        f.write(header)
        f.write(shifts.tobytes())


if __name__ == "__main__":
    main(sys.argv)

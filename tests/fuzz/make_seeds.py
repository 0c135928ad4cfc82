#!/usr/bin/env python3
"""Writes small seed corpora for the fuzz targets.

Usage: make_seeds.py SOURCE_DIR GRID_DIR OUT_DIR

Reads parameter records from SOURCE_DIR/template/con_dos.asc and grid files
from GRID_DIR (*.las, *.los) at run time and writes OUT_DIR/parameter_file,
OUT_DIR/lldrv_str, OUT_DIR/nadcon_grids, OUT_DIR/datum_grids, OUT_DIR/calls and
OUT_DIR/line_reader, and OUT_DIR/crs_definition (the texts of
SOURCE_DIR/tests/data/crs_definitions).  The control values of each
target are taken from the end of its input, the first consumed from the
last byte, so each seed ends with them in reverse order.
"""
import os
import random
import struct
import sys

# Index of each code in kZoneCodes of fuzz_support.h.
ZONE_CODES = [1, 37, 72, 98, 99, 100, 117, 161, 162, 199, 1617, 1661, 1699, 4999, 5001, 5057,
              5099, 5101, 5102, 5201, 5214, 6001, 7001, 7501, 8001, 8501, 8999, 0, -101,
              -5010, -4803, -1, 5000, 9000, -2**31, 2**31 - 1]


class Control:
    """Bytes in the order the target consumes them from the end."""

    def __init__(self):
        self.consumed = []

    def byte(self, value):
        self.consumed.append(value & 0xFF)

    def integral(self, value, width):
        for i in range(width):
            self.byte(value >> (8 * (width - 1 - i)))

    def zone(self, code):
        self.byte(1)
        self.byte(ZONE_CODES.index(code))

    def double(self, value):
        self.byte(1)
        self.integral(struct.unpack("<Q", struct.pack("<d", value))[0], 8)

    def float(self, value):
        self.byte(1)
        self.integral(struct.unpack("<I", struct.pack("<f", value))[0], 4)

    def tail(self):
        return bytes(reversed(self.consumed))


def records(source_dir):
    """Parameter records of the shipped file, keyed by code."""
    tokens = open(os.path.join(source_dir, "template", "con_dos.asc")).read().split()
    result = {}
    for i in range(0, len(tokens) - 20, 21):
        result[int(tokens[i])] = " ".join(tokens[i + 1:i + 21])
    return result


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as out:
        out.write(data)


def parameter_seeds(source_dir, out_dir):
    table = records(source_dir)
    # zone, file key, a geographic point (degrees), a grid point (metres)
    cases = [(1, 1, 32.0, -87.0), (37, 37, 40.0, -77.0), (161, 100, 10.0, -170.0),
             (1617, 1600, 45.0, -87.0), (199, 100, 20.0, 30.0), (5001, 5001, 31.0, -85.8),
             (5101, 5101, 35.0, 10.0), (5201, 5201, 10.0, -61.0), (6001, 6001, 57.0, -133.0),
             (7001, 7001, 40.0, -100.0), (7501, 7501, 40.0, -100.0), (8001, 8001, 40.0, -100.0),
             (8501, 8501, 40.0, -100.0), (-101, 5001, 31.0, -85.8), (162, 100, 0.0, 0.0)]
    for zone, key, lat, lon in cases:
        for keyed in (0, 1):
            c = Control()
            c.zone(zone)
            c.byte(keyed)
            c.byte(1)  # input units: metres and degrees
            c.byte(1)  # output units
            c.byte(1)  # hemisphere: north
            c.float(100.0)
            c.float(0.0)
            c.float(0.0)
            c.double(lat)
            c.double(lon)
            c.double(500000.0)
            c.double(4000000.0)
            c.byte((zone + keyed) % 3)  # text variant: as is, CR LF, Ctrl-Z and a copy
            body = table[key] if keyed else "%d\n  %s\n" % (key, table[key])
            write(os.path.join(out_dir, "parameter_file"), "%d-%d" % (zone, keyed),
                  body.encode() + c.tail())


def lldrv_str_seeds(out_dir):
    cases = [(1, b"32.5", b"-87.25"), (5001, b"  31e0xyz", b"-85.8"), (199, b"-1e999", b"1e-999"),
             (1617, b"+.5", b"-.5e+2"), (6001, b"57", b"-133."),
             # Long decimal texts, once read as an infinity and as zero.
             (1617, b"0." + b"0" * 400 + b"1", b"4" + b"0" * 400 + b"e-400"),
             (-101, b"3" + b"0" * 400 + b"." + b"0" * 400 + b"1e-399", b"-0." + b"0" * 1000 + b"8e999")]
    for i, (zone, lat, lon) in enumerate(cases):
        c = Control()
        c.zone(zone)
        c.byte(1)  # latitude text not NULL
        write(os.path.join(out_dir, "lldrv_str"), "seed%d" % i, lat + b"\\ " + lon + c.tail())


def nadcon_seeds(grid_dir, out_dir):
    rng = random.Random(27)
    for area in ("stpaul", "prvi", "conus"):
        las_path = os.path.join(grid_dir, area + ".las")
        if not os.path.exists(las_path):
            continue
        las = open(las_path, "rb").read()
        los = open(os.path.join(grid_dir, area + ".los"), "rb").read()
        points = bytes(rng.randrange(256) for _ in range(96))
        for same in (0, 1):
            c = Control()
            c.byte(same)
            c.integral(len(las), 4)
            grid = las if same else las + los
            write(os.path.join(out_dir, "nadcon_grids"), "%s-%d" % (area, same),
                  points + grid + c.tail())


def calls_seeds(out_dir):
    # Call sequences are read from the end of the input byte by byte; any
    # bytes make a valid sequence, so the seeds are random ones of a few
    # lengths.
    rng = random.Random(83)
    for i, length in enumerate((32, 96, 256, 1024)):
        write(os.path.join(out_dir, "calls"), "seed%d" % i,
              bytes(rng.randrange(256) for _ in range(length)))


def line_reader_seeds(out_dir):
    # Survey files as they come; the options are read from the end, so the
    # same text is written with a few random tails.
    texts = [
        b"Point,Northing,Easting,Elevation,Description\r\n101,201590.81,1926482.91,285.40,"
        b"\"GRIFFITH OBS, BRASS DISK\"\r\n102,225182.80,1909075.21,,TBM\r\n",
        b"\xef\xbb\xbfid;lat;lon\n1;34,05;-118,24\n2;34d03'13.3\"N;118\xc2\xb014'37.2\"W\n",
        b"# comment\n  48.2082 16.3738 Vienna\r41.9028\t12.4964\n-118:14:37.2 34\n",
        b"x\ty\tz\n1\t2\t3\n\n4\t\t6",
    ]
    rng = random.Random(15)
    for i, text in enumerate(texts):
        for k in range(3):
            write(os.path.join(out_dir, "line_reader"), "seed%d-%d" % (i, k),
                  text + bytes(rng.randrange(256) for _ in range(24)))


def ntv2_bytes(big):
    """An NTv2 file of a parent (3 x 3 nodes) and a child (3 x 3 nodes)."""
    e = ">" if big else "<"
    out = b""

    def key(k):
        return k.encode().ljust(8)

    def rec_int(k, v):
        return key(k) + struct.pack(e + "i", v) + b"\0" * 4

    def rec_text(k, v):
        return key(k) + v.encode().ljust(8)

    def rec_double(k, v):
        return key(k) + struct.pack(e + "d", v)

    out += rec_int("NUM_OREC", 11) + rec_int("NUM_SREC", 11) + rec_int("NUM_FILE", 2)
    out += rec_text("GS_TYPE", "SECONDS") + rec_text("VERSION", "NTv2.0")
    out += rec_text("SYSTEM_F", "A") + rec_text("SYSTEM_T", "B")
    for k in ("MAJOR_F", "MINOR_F", "MAJOR_T", "MINOR_T"):
        out += rec_double(k, 6378137.0)
    # name, parent, S, N, E, W (positive west), increments, arc-seconds
    for name, parent, s, n, east, west, inc in (("P", "NONE", 180000, 187200, -43200, -36000, 3600),
                                               ("C", "P", 181800, 183600, -41400, -39600, 900)):
        out += rec_text("SUB_NAME", name) + rec_text("PARENT", parent)
        out += rec_text("CREATED", "") + rec_text("UPDATED", "")
        for k, v in (("S_LAT", s), ("N_LAT", n), ("E_LONG", east), ("W_LONG", west),
                     ("LAT_INC", inc), ("LONG_INC", inc)):
            out += rec_double(k, float(v))
        count = ((n - s) // inc + 1) * ((west - east) // inc + 1)
        out += rec_int("GS_COUNT", count)
        for i in range(count):
            out += struct.pack(e + "ffff", 1.0 + 0.01 * i, 2.0 - 0.01 * i, 0.0, 0.0)
    return out + rec_text("END", "")


def tiff_bytes():
    """A little-endian GeoTIFF of 4 x 3 pixels, two float32 bands in one strip."""
    width, height = 4, 3
    pixels = b"".join(struct.pack("<ff", 1.0 + 0.1 * i, 2.0 - 0.1 * i) for i in range(width * height))
    metadata = (b'<GDALMetadata><Item name="TYPE">HORIZONTAL_OFFSET</Item>'
                b'<Item name="DESCRIPTION" sample="0" role="description">latitude_offset</Item>'
                b'<Item name="DESCRIPTION" sample="1" role="description">longitude_offset</Item>'
                b'<Item name="positive_value" sample="1">west</Item></GDALMetadata>\0')
    extra = [  # (tag, type, count, bytes) of values stored after the directory
        (258, 3, 2, struct.pack("<HH", 32, 32)),
        (339, 3, 2, struct.pack("<HH", 3, 3)),
        (33550, 12, 3, struct.pack("<3d", 0.5, 0.5, 0.0)),
        (33922, 12, 6, struct.pack("<6d", 0, 0, 0, 9.75, 52.25, 0)),
        (34735, 3, 8, struct.pack("<8H", 1, 1, 0, 1, 1025, 0, 1, 1)),
        (42112, 2, len(metadata), metadata),
    ]
    inline = {256: (3, width), 257: (3, height), 259: (3, 1), 262: (3, 1), 277: (3, 2),
              278: (3, height), 284: (3, 1)}
    count = len(inline) + len(extra) + 2  # and StripOffsets, StripByteCounts
    ifd_size = 2 + 12 * count + 4
    data_at = 8 + ifd_size
    blobs = b""
    entries = []
    for tag, typ, n, payload in extra:
        if len(payload) <= 4:  # a value of 4 bytes or fewer is held in the entry
            entries.append((tag, typ, n, payload.ljust(4, b"\0")))
            continue
        entries.append((tag, typ, n, struct.pack("<I", data_at + len(blobs))))
        blobs += payload + (b"\0" if len(payload) % 2 else b"")
    strip_at = data_at + len(blobs)
    entries.append((273, 4, 1, struct.pack("<I", strip_at)))
    entries.append((279, 4, 1, struct.pack("<I", len(pixels))))
    for tag, (typ, value) in inline.items():
        entries.append((tag, typ, 1, struct.pack("<HH", value, 0)))
    entries.sort()
    ifd = struct.pack("<H", len(entries))
    for tag, typ, n, value in entries:
        ifd += struct.pack("<HHI", tag, typ, n) + value
    ifd += struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", 8) + ifd + blobs + pixels


def datum_grid_seeds(out_dir):
    directory = os.path.join(out_dir, "datum_grids")
    write(directory, "ntv2-le", ntv2_bytes(False))
    write(directory, "ntv2-be", ntv2_bytes(True))
    write(directory, "geotiff", tiff_bytes())


def crs_definition_seeds(source_dir, out_dir):
    """One seed per text of the definition fixtures (a "FORM text" line)."""
    directory = os.path.join(source_dir, "tests", "data", "crs_definitions")
    n = 0
    for name in sorted(os.listdir(directory)):
        with open(os.path.join(directory, name), "rb") as f:
            for line in f:
                form, _, text = line.rstrip(b"\n").partition(b" ")
                if text:
                    write(os.path.join(out_dir, "crs_definition"), "seed%d" % n, text)
                    n += 1


def pipeline_seeds(out_dir):
    texts = [
        b"+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg "
        b"+xy_out=rad +step +proj=cart +ellps=intl +step +proj=helmert +x=-87 +y=-98 +z=-121 "
        b"+step +inv +proj=cart +ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg",
        b"+proj=pipeline +step +inv +proj=utm +zone=32 +ellps=GRS80 +step +proj=utm +zone=33",
        b"+proj=helmert +x=1 +rx=5 +ds=0.1 +dx=0.01 +t_epoch=2010 +convention=position_vector +exact",
        b"+proj=pipeline +inv +ellps=GRS80 +step +proj=push +v_3 +step +proj=cart +step +proj=pop +v_3",
        b"+proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +axis=wsu",
    ]
    for i, text in enumerate(texts):
        c = Control()
        for value in (0.2, 0.9, 2020.0, 3800000.0, 1000000.0, 0.0):
            c.double(value)
        write(os.path.join(out_dir, "pipeline"), "seed%d" % i, text.replace(b"\\", b"\\\\")
              + b"\\ " + c.tail())


def main():
    source_dir, grid_dir, out_dir = sys.argv[1:4]
    parameter_seeds(source_dir, out_dir)
    lldrv_str_seeds(out_dir)
    nadcon_seeds(grid_dir, out_dir)
    datum_grid_seeds(out_dir)
    calls_seeds(out_dir)
    line_reader_seeds(out_dir)
    crs_definition_seeds(source_dir, out_dir)
    pipeline_seeds(out_dir)


if __name__ == "__main__":
    main()

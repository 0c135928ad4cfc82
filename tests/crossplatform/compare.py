#!/usr/bin/env python3
"""Compares the outputs of cases_run.cpp on several platforms.

Usage: compare.py CASE_FILE REFERENCE_OUT REFERENCE_TRACE NAME=OUT:TRACE ...

Every result is compared with the reference (the Linux run) bit for bit and
every text byte for byte; the differences are counted by kind and measured.
The Windows DLLs take sin, cos, exp, log, pow, atan2 and hypot from the
MinGW-w64 runtime linked into them and asin, atan and tan from the host's
msvcrt.dll, not from glibc, and those differ from glibc's in the last bit
of a few per cent of arguments.  So a difference is accepted when it stays
within what one last bit of an elementary function can make of the case:
  - datum shifts (N, D): none at all (they use no such function);
  - statuses, the number of lines, which values are NaN: none at all;
  - the sign of a NaN: counted, not an error (glibc's NaN of an invalid
    operation is negative, the Windows runtimes' positive);
  - coordinates: |a - b| <= 1e-10 * max(1, |a|, |b|);
  - the factors of zv_factors (central differences of 1e-5 degrees, which
    magnify a last bit about 1e10 times): 1e-7 relative, and anything
    finite within 1e-6 degrees of a pole, where the differences straddle it;
  - numbers in texts and trace lines: one unit of the last printed decimal
    (1e-6) or the coordinate bound, whichever is larger.
Exit status 1 when any difference exceeds its bound.
"""
import math
import re
import struct
import sys
from collections import defaultdict

COORDINATE = 1e-10
FACTOR = 1e-7
PRINTED = 1e-6


def value(field):
    """The double of a 16-digit hex bit pattern, else None."""
    if len(field) != 16:
        return None
    try:
        return struct.unpack("<d", struct.pack("<Q", int(field, 16)))[0]
    except ValueError:
        return None


def relative(a, b):
    return abs(a - b) / max(1.0, abs(a), abs(b))


def near_pole(case):
    f = case.split(" ")
    lat = value(f[8])
    if f[3] == "1":
        lat /= 3600.0
    return abs(abs(lat) - 90.0) <= 1e-6


def compare_texts(a, b):
    """None when the two texts agree within the printed precision, else the
    reason."""
    na = re.split(r"([-+]?(?:nan|inf|\d+\.?\d*(?:e[-+]?\d+)?))", a)
    nb = re.split(r"([-+]?(?:nan|inf|\d+\.?\d*(?:e[-+]?\d+)?))", b)
    if len(na) != len(nb):
        return "different shape"
    for i, (x, y) in enumerate(zip(na, nb)):
        if i % 2 == 0:
            if x != y:
                return "different words"
            continue
        vx, vy = float(x), float(y)
        if math.isnan(vx) and math.isnan(vy):
            continue
        if math.isnan(vx) or math.isnan(vy) or math.isinf(vx) or math.isinf(vy):
            if x != y:
                return "a different NaN or infinity"
            continue
        if abs(vx - vy) > max(PRINTED * 1.000001, COORDINATE * max(abs(vx), abs(vy))):
            return f"{x} against {y}"
    return None


class Tally:
    def __init__(self, name):
        self.name = name
        self.differing = defaultdict(int)   # kind -> cases with other bits or bytes
        self.largest = defaultdict(float)   # kind -> largest relative difference
        self.nan_sign = 0
        self.errors = []

    def error(self, case, ref, got, why):
        self.errors.append(f"{why}: {case}\n    reference {ref}\n    {self.name:9} {got}")


def compare_results(tally, case, ref, got):
    kind = case.split(" ", 1)[0]
    tally.differing[kind] += 1
    rf, gf = ref.split(" ")[1:], got.split(" ")[1:]
    if kind in ("N", "D"):
        return tally.error(case, ref, got, "a datum shift differs")
    if kind == "S":
        why = compare_texts(" ".join(rf), " ".join(gf))
        return why and tally.error(case, ref, got, why)
    if len(rf) != len(gf):
        return tally.error(case, ref, got, "different fields")
    for i, (a, b) in enumerate(zip(rf, gf)):
        if a == b:
            continue
        va, vb = value(a), value(b)
        if va is None or vb is None:
            return tally.error(case, ref, got, "a status or text differs")
        if math.isnan(va) and math.isnan(vb):
            tally.nan_sign += 1
            continue
        if math.isnan(va) != math.isnan(vb) or math.isinf(va) or math.isinf(vb):
            return tally.error(case, ref, got, "NaN or infinity on one side only")
        r = relative(va, vb)
        factor = kind == "E" and i >= 6
        tally.largest[kind + ("f" if factor else "")] = max(
            tally.largest[kind + ("f" if factor else "")], r)
        if factor and near_pole(case):
            continue
        if r > (FACTOR if factor else COORDINATE):
            tally.error(case, ref, got, f"a relative difference of {r:.3g}")


def main():
    cases = open(sys.argv[1]).read().splitlines()
    reference = open(sys.argv[2]).read().splitlines()
    reference_trace = open(sys.argv[3]).read().splitlines()
    failed = False
    for run in sys.argv[4:]:
        name, paths = run.split("=", 1)
        out_path, trace_path = paths.split(":", 1)
        tally = Tally(name)
        lines = open(out_path).read().replace("\r", "").splitlines()
        trace = open(trace_path).read().replace("\r", "").splitlines()
        if len(lines) != len(reference) or len(trace) != len(reference_trace):
            print(f"{name}: {len(lines)} result and {len(trace)} trace lines, the reference "
                  f"{len(reference)} and {len(reference_trace)}")
            failed = True
            continue
        for case, ref, got in zip(cases, reference, lines):
            if ref != got:
                compare_results(tally, case, ref, got)
        trace_differing = 0
        for ref, got in zip(reference_trace, trace):
            if ref != got:
                trace_differing += 1
                why = compare_texts(ref, got)
                if why:
                    tally.error("trace line", ref, got, why)
        same = len(reference) - sum(tally.differing.values())
        detail = ", ".join(f"{kind} {count}" for kind, count in sorted(tally.differing.items()))
        sizes = ", ".join(f"{kind} {size:.2g}" for kind, size in sorted(tally.largest.items()))
        print(f"{name}: {same} of {len(reference)} cases give the same bits and bytes as Linux; "
              f"{len(reference) - same} differ ({detail or 'none'})")
        if sizes:
            print(f"{name}: largest relative differences by kind: {sizes} "
                  f"(Ef: the factors); NaN of another sign: {tally.nan_sign}")
        print(f"{name}: {len(reference_trace) - trace_differing} of {len(reference_trace)} "
              f"trace lines the same")
        for message in tally.errors[:10]:
            print(f"{name}: beyond its bound: {message}")
        if tally.errors:
            print(f"{name}: {len(tally.errors)} difference(s) beyond their bounds")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()

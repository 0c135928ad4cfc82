#!/usr/bin/env bash
# Throughput of the tool and of the Python package beside PROJ's cs2cs and
# pyproj, on the same points in the same run:
#   1. the tool, file to file: zonvert to-grid utm:wgs84:33N against
#      cs2cs -f %.3f EPSG:4326 EPSG:32633 on POINTS lines "lat lon" (eight
#      decimals in, three decimals out for both);
#   2. Python, one thread, steady state: Zone("utm:wgs84:33").to_grid
#      against pyproj's Transformer.transform (EPSG:4326 to EPSG:32633) on
#      the same numpy arrays of PY_POINTS points, a warm-up call each, then
#      the best of RUNS calls.
# Every figure is the best of RUNS runs: wall time and processor time
# (user + system, of every thread).  The machine may be shared, so the
# load average is printed with the figures and the ratios are given for
# both times.  Run by hand; nothing of it runs under ctest.
#
# Usage: scripts/bench-throughput.sh [BUILD_DIR [POINTS [RUNS [PY_POINTS]]]]
#   BUILD_DIR  build tree holding bin/zonvert and python/ (default: build)
#   POINTS     points of the tool's run (default: 10000000)
#   RUNS       runs of each program; the fastest counts (default: 3)
#   PY_POINTS  points of the Python run (default: 5000000; 0 leaves it out)
#   BENCH_DIR  where the point files go (default: a temporary folder, removed)
#   PYTHON     the interpreter with numpy and pyproj (default: /usr/bin/python3)
# Needs: cs2cs (Debian proj-bin), GNU time (/usr/bin/time); numpy and
# pyproj for the Python part.
set -euo pipefail
BUILD=${1:-build}
POINTS=${2:-10000000}
RUNS=${3:-3}
PY_POINTS=${4:-5000000}
PYTHON=${PYTHON:-/usr/bin/python3}
TOOL=$BUILD/bin/zonvert
[ -x "$TOOL" ] || { echo "no $TOOL: build first (cmake --build $BUILD)" >&2; exit 2; }
for p in cs2cs /usr/bin/time; do
  command -v "$p" >/dev/null || { echo "$p not found (Debian proj-bin, time)" >&2; exit 2; }
done

WORK=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$WORK"
[ -n "${BENCH_DIR:-}" ] || trap 'rm -rf "$WORK"' EXIT

# The points: WGS 84 latitude and longitude in UTM zone 33 north, eight
# decimals, one per line; the same file for every run with the same POINTS.
points=$WORK/utm-$POINTS.txt
[ -s "$points" ] ||
  awk -v n="$POINTS" 'BEGIN { srand(7); for (i = 0; i < n; i++) printf "%.8f %.8f\n", 40 + 10 * rand(), 12 + 6 * rand() }' \
    >"$points"

# measure NAME OUTPUT COMMAND...: runs it RUNS times; prints the best wall
# time and the best user + system time, and keeps them in WALL and CPU.
# OUTPUT is removed before each run, untimed: replacing a file of hundreds
# of megabytes costs the system its removal, which is no program's work.
measure() {
  local name=$1 output=$2
  shift 2
  local r wall cpu
  WALL="" CPU=""
  for ((r = 0; r < RUNS; r++)); do
    rm -f "$output"
    /usr/bin/time -f '%e %U %S' -o "$WORK/time.txt" "$@"
    read -r wall cpu < <(awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$WORK/time.txt")
    if [ -z "$WALL" ] || awk -v t="$wall" -v b="$WALL" 'BEGIN { exit !(t < b) }'; then WALL=$wall; fi
    if [ -z "$CPU" ] || awk -v t="$cpu" -v b="$CPU" 'BEGIN { exit !(t < b) }'; then CPU=$cpu; fi
  done
  awk -v name="$name" -v n="$POINTS" -v w="$WALL" -v c="$CPU" 'BEGIN {
    printf "  %-34s %8.2f s wall %8.2f s user+sys %7.1f M points/s\n", name, w, c, n / (w > 0 ? w : 0.01) / 1e6 }'
}

echo "$(date '+%Y-%m-%dT%H:%M:%S'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)," \
  "best of $RUNS runs"
echo "1. the tool, $POINTS points \"lat lon\" to UTM 33N, file to file"
measure "zonvert to-grid utm:wgs84:33N" "$WORK/zonvert.txt" \
  "$TOOL" to-grid utm:wgs84:33N "$points" -o "$WORK/zonvert.txt"
zw=$WALL zc=$CPU
# shellcheck disable=SC2016
measure "cs2cs -f %.3f EPSG:4326 EPSG:32633" "$WORK/cs2cs.txt" \
  sh -c 'cs2cs -f %.3f EPSG:4326 EPSG:32633 "$1" >"$2"' _ "$points" "$WORK/cs2cs.txt"
awk -v zw="$zw" -v zc="$zc" -v cw="$WALL" -v cc="$CPU" 'BEGIN {
  printf "  cs2cs / zonvert: %.1f wall, %.1f user+sys\n", cw / zw, cc / zc }'
# The outputs agree to the rounding of the last decimal (the two use
# different Transverse Mercator series).
paste -d ' ' "$WORK/zonvert.txt" <(awk '{ print $1, $2 }' "$WORK/cs2cs.txt") | awk '
  { dx = $1 - $3; dy = $2 - $4; if (dx < 0) dx = -dx; if (dy < 0) dy = -dy
    if (dx > m) m = dx; if (dy > m) m = dy }
  END { printf "  largest difference between the outputs: %.3f m\n", m }'
echo "  load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

[ "$PY_POINTS" -gt 0 ] || exit 0
echo "2. Python, $PY_POINTS points, one thread, steady state"
PYTHONPATH=$BUILD/python${PYTHONPATH:+:$PYTHONPATH} "$PYTHON" - "$PY_POINTS" "$RUNS" <<'EOF'
import os
import sys
import time

import numpy as np
import pyproj
import zonvert

n, runs = int(sys.argv[1]), int(sys.argv[2])
rng = np.random.default_rng(7)
lat = rng.uniform(40.0, 50.0, n)
lon = rng.uniform(12.0, 18.0, n)
zone = zonvert.Zone("utm:wgs84:33")
peer = pyproj.Transformer.from_crs(4326, 32633)  # latitude, longitude in


def best(call):
    """The best wall and processor time of `runs` calls after a warm-up."""
    call()
    walls, cpus = [], []
    for _ in range(runs):
        w, c = time.perf_counter(), time.process_time()
        call()
        walls.append(time.perf_counter() - w)
        cpus.append(time.process_time() - c)
    return min(walls), min(cpus)


zw, zc = best(lambda: zone.to_grid(lat, lon))
pw, pc = best(lambda: peer.transform(lat, lon))
for name, w, c in (("Zone.to_grid", zw, zc), ("pyproj Transformer.transform", pw, pc)):
    print(f"  {name:<34} {w:8.3f} s wall {c:8.3f} s process {n / w / 1e6:7.1f} M points/s")
print(f"  pyproj / zonvert: {pw / zw:.1f} wall, {pc / zc:.1f} process time")
x, y = zone.to_grid(lat, lon)
px, py = peer.transform(lat, lon)
print(f"  largest difference to pyproj: {np.max(np.hypot(x - px, y - py)) * 1000:.3f} mm")
print(f"  load average after: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
EOF

#!/usr/bin/env bash
# The zonvert tool against PROJ on the same files in the same run, file to
# file:
#   1. WGS 84 latitude and longitude to UTM zone 33 north:
#      zonvert to-grid utm:wgs84:33N  |  cs2cs EPSG:4326 EPSG:32633
#   2. NAD 27 State Plane California V (US survey feet) to NAD 83 State
#      Plane California V (metres) with the NADCON datum step (conus grid):
#      zonvert grid-to-grid spcs27:0405 spcs83:0405  |  cs2cs and cct, each
#      with the conus grid in PROJ's GeoTIFF form (the fast one); left out,
#      with a message, when ZONVERT_PEER_GRIDS is not set.
# Every program runs on POINTS and on POINTS/10 points; the script prints
# wall time, points per second, peak resident memory (/usr/bin/time -v),
# the ratio of each PROJ program's time to zonvert's, and the largest
# difference between the outputs.
#
# Usage: scripts/bench-tool.sh [BUILD_DIR [POINTS [RUNS]]]
#   BUILD_DIR  build tree holding bin/zonvert (default: build)
#   POINTS     points of the large run (default: 10000000)
#   RUNS       runs of each program; the fastest counts (default: 1)
#   ZONVERT_PEER_GRIDS  folder with conus.tif, PROJ's GeoTIFF form of the
#              NADCON conus grid (no default)
#   BENCH_DIR  where the point files go (default: a temporary folder)
# Needs: cs2cs and cct (Debian proj-bin), GNU time (/usr/bin/time).
set -euo pipefail
BUILD=${1:-build}
POINTS=${2:-10000000}
RUNS=${3:-1}
TOOL=$BUILD/bin/zonvert
GRIDS=${ZONVERT_PEER_GRIDS:-}
[ -x "$TOOL" ] || { echo "no $TOOL: build first (cmake --build $BUILD)" >&2; exit 2; }
for p in cs2cs cct /usr/bin/time; do
  command -v "$p" >/dev/null || { echo "$p not found (Debian proj-bin, time)" >&2; exit 2; }
done
if [ -n "$GRIDS" ] && [ ! -f "$GRIDS/conus.tif" ]; then
  echo "no $GRIDS/conus.tif (PROJ's GeoTIFF form of the NADCON conus grid)" >&2
  exit 2
fi

WORK=${BENCH_DIR:-$(mktemp -d)}
mkdir -p "$WORK"
[ -n "${BENCH_DIR:-}" ] || trap 'rm -rf "$WORK"' EXIT
[ -z "$GRIDS" ] || export PROJ_DATA=$GRIDS:${PROJ_DATA:-/usr/share/proj}

L27="+proj=lcc +lat_0=33d30 +lat_1=35d28 +lat_2=34d2 +lon_0=-118 +x_0=609601.2192024384 +y_0=0.0 +a=6378206.4 +b=6356583.8 +units=us-ft"
L83="+proj=lcc +lat_0=33d30 +lat_1=35d28 +lat_2=34d2 +lon_0=-118 +x_0=2000000.0 +y_0=500000.0 +a=6378137.0 +rf=298.257222101 +units=m"

# The point files: POINTS and POINTS/10 random points, one per line.
make_points() {
  local n=$1
  [ -s "$WORK/utm-$n.txt" ] ||
    awk -v n="$n" 'BEGIN { srand(7); for (i = 0; i < n; i++) printf "%.8f %.8f\n", 40 + 10 * rand(), 12 + 6 * rand() }' \
      >"$WORK/utm-$n.txt"
  [ -s "$WORK/spcs-$n.txt" ] ||
    awk -v n="$n" 'BEGIN { srand(11); for (i = 0; i < n; i++) printf "%.3f %.3f\n", 1750000 + 350000 * rand(), 50000 + 300000 * rand() }' \
      >"$WORK/spcs-$n.txt"
}

# measure NAME N COMMAND...: the fastest of RUNS runs; prints a row and
# keeps seconds in $SECONDS_TAKEN.
measure() {
  local name=$1 n=$2
  shift 2
  local best="" rss="" r wall peak
  for ((r = 0; r < RUNS; r++)); do
    /usr/bin/time -v -o "$WORK/time.txt" bash -c '"$@"' _ "$@"
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0
      for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' "$WORK/time.txt")
    peak=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$WORK/time.txt")
    if [ -z "$best" ] || awk -v t="$wall" -v b="$best" 'BEGIN { exit !(t < b) }'; then
      best=$wall
      rss=$peak
    fi
  done
  SECONDS_TAKEN=$best
  awk -v name="$name" -v n="$n" -v t="$best" -v m="$rss" 'BEGIN {
    printf "  %-44s %9d points %8.2f s %11.0f points/s %7.1f MB\n", name, n, t, n / (t > 0 ? t : 1e-9), m / 1024 }'
}

# Largest difference between the first two numbers of each line of two files.
largest_difference() {
  paste -d ' ' <(awk '{ print $1, $2 }' "$1") <(awk '{ print $1, $2 }' "$2") | awk '
    { dx = $1 - $3; dy = $2 - $4; if (dx < 0) dx = -dx; if (dy < 0) dy = -dy
      if (dx > m) m = dx; if (dy > m) m = dy } END { printf "%.4f", m }'
}

small=$((POINTS / 10))
echo "zonvert $("$TOOL" --version | cut -d' ' -f2) against PROJ $(cs2cs 2>&1 | sed -n 's/^Rel\. \([0-9.]*\).*/\1/p'), $(nproc) cores; best of $RUNS run(s), file to file"
make_points "$small"
make_points "$POINTS"

echo "1. WGS 84 to UTM zone 33 north"
for n in "$small" "$POINTS"; do
  measure "zonvert to-grid utm:wgs84:33N" "$n" \
    "$TOOL" to-grid utm:wgs84:33N "$WORK/utm-$n.txt" -o "$WORK/zonvert-utm-$n.txt"
  [ "$n" = "$POINTS" ] && tz=$SECONDS_TAKEN
done
measure "cs2cs EPSG:4326 EPSG:32633" "$POINTS" \
  sh -c 'cs2cs -f %.3f EPSG:4326 EPSG:32633 "$1" >"$2"' _ "$WORK/utm-$POINTS.txt" "$WORK/cs2cs-utm.txt"
tc=$SECONDS_TAKEN
awk -v a="$tc" -v b="$tz" 'BEGIN { printf "  cs2cs / zonvert: %.1f\n", a / b }'
echo "  largest difference zonvert - cs2cs: $(largest_difference "$WORK/zonvert-utm-$POINTS.txt" "$WORK/cs2cs-utm.txt") m"

echo "2. NAD 27 State Plane CA V (US ft) to NAD 83 State Plane CA V (m), NADCON conus"
if [ -z "$GRIDS" ]; then
  echo "  left out: set ZONVERT_PEER_GRIDS to a folder holding conus.tif (PROJ's GeoTIFF grid)"
  exit 0
fi
for n in "$small" "$POINTS"; do
  measure "zonvert grid-to-grid spcs27:0405 spcs83:0405" "$n" \
    "$TOOL" grid-to-grid spcs27:0405 spcs83:0405 "$WORK/spcs-$n.txt" -o "$WORK/zonvert-spcs-$n.txt"
  [ "$n" = "$POINTS" ] && tz=$SECONDS_TAKEN
done
# shellcheck disable=SC2086
measure "cs2cs +nadgrids=conus.tif (lcc to lcc)" "$POINTS" \
  sh -c 'cs2cs -f %.3f $1 +nadgrids=conus.tif +to $2 +towgs84=0,0,0 "$3" >"$4"' _ "$L27" "$L83" \
  "$WORK/spcs-$POINTS.txt" "$WORK/cs2cs-spcs.txt"
tc=$SECONDS_TAKEN
# shellcheck disable=SC2086
measure "cct pipeline (inv lcc, hgridshift, lcc)" "$POINTS" \
  sh -c 'cct -z 0 -t 0 -d 3 +proj=pipeline +step +inv $1 +step +proj=hgridshift +grids=conus.tif +step $2 "$3" >"$4"' _ \
  "$L27" "$L83" "$WORK/spcs-$POINTS.txt" "$WORK/cct-spcs.txt"
tt=$SECONDS_TAKEN
awk -v a="$tc" -v c="$tt" -v b="$tz" 'BEGIN { printf "  cs2cs / zonvert: %.1f   cct / zonvert: %.1f\n", a / b, c / b }'
echo "  largest difference zonvert - cs2cs: $(largest_difference "$WORK/zonvert-spcs-$POINTS.txt" "$WORK/cs2cs-spcs.txt") m," \
  "zonvert - cct: $(largest_difference "$WORK/zonvert-spcs-$POINTS.txt" "$WORK/cct-spcs.txt") m"

#!/usr/bin/env bash
# What a fresh process pays before its first conversion:
#   1. the tool converting one line:
#        echo "34 -118" | zonvert to-grid spcs83:0405
#      wall time (hyperfine when installed, else the median of RUNS runs);
#   2. Python: the first Zone('spcs83:0405') and then the first
#      Transformer('EPSG:4326', 'EPSG:2229') in a fresh interpreter (after
#      `import zonvert`), milliseconds, the median of RUNS interpreters;
#   3. with valgrind installed, the instructions of the tool's run and of
#      zv_context_open within it (callgrind), figures that do not depend on
#      the load of the machine.
#
# Usage: scripts/bench-startup.sh [BUILD_DIR [RUNS]]
#   BUILD_DIR  build tree holding bin/zonvert and python/ (default: build)
#   RUNS       runs of each measurement (default: 30)
#   PYTHON     the interpreter with numpy (default: /usr/bin/python3)
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-30}
PY=${PYTHON:-/usr/bin/python3}
TOOL=$BUILD/bin/zonvert
[ -x "$TOOL" ] || { echo "no $TOOL: build first (cmake --build $BUILD --target zonvert_tool)" >&2; exit 2; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
echo "34 -118" > "$WORK/point.txt"

echo "== tool, one line: zonvert to-grid spcs83:0405 (wall, ms)"
if command -v hyperfine >/dev/null; then
  hyperfine -N -w 3 -r "$RUNS" --export-json "$WORK/tool.json" \
    "$TOOL to-grid spcs83:0405 $WORK/point.txt" >/dev/null
  "$PY" - "$WORK/tool.json" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
t = sorted(x * 1e3 for x in r["times"])
print(f"median {r['median'] * 1e3:.2f}  min {t[0]:.2f}  mean {r['mean'] * 1e3:.2f}  "
      f"user {r['user'] * 1e3:.2f}  system {r['system'] * 1e3:.2f}  ({len(t)} runs, hyperfine)")
EOF
else
  "$PY" - "$TOOL" "$WORK/point.txt" "$RUNS" <<'EOF'
import statistics, subprocess, sys, time
tool, point, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
times = []
for _ in range(runs):
    t0 = time.perf_counter()
    subprocess.run([tool, "to-grid", "spcs83:0405", point], check=True, stdout=subprocess.DEVNULL)
    times.append((time.perf_counter() - t0) * 1e3)
print(f"median {statistics.median(times):.2f}  min {min(times):.2f}  ({runs} runs)")
EOF
fi

if [ -d "$BUILD/python/zonvert" ]; then
  echo "== Python, fresh interpreter: first Zone, then first Transformer (ms)"
  cat > "$WORK/first.py" <<'EOF'
import time
import zonvert
t0 = time.perf_counter()
zonvert.Zone("spcs83:0405")
t1 = time.perf_counter()
zonvert.Transformer("EPSG:4326", "EPSG:2229")
t2 = time.perf_counter()
print((t1 - t0) * 1e3, (t2 - t1) * 1e3)
EOF
  "$PY" - "$PY" "$BUILD/python" "$WORK/first.py" "$RUNS" <<'EOF'
import os, statistics, subprocess, sys
py, path, script, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
env = dict(os.environ, PYTHONPATH=path)
zone, transformer, both = [], [], []
for _ in range(runs):
    out = subprocess.run([py, script], env=env, check=True, capture_output=True, text=True).stdout
    z, t = map(float, out.split())
    zone.append(z); transformer.append(t); both.append(z + t)
m = statistics.median
print(f"Zone median {m(zone):.2f}  Transformer median {m(transformer):.2f}  "
      f"together median {m(both):.2f}  min {min(both):.2f}  ({runs} interpreters)")
EOF
fi

if command -v valgrind >/dev/null && command -v callgrind_annotate >/dev/null; then
  echo "== instructions (callgrind) of the tool's one-line run"
  valgrind --tool=callgrind --callgrind-out-file="$WORK/tool.cg" \
    "$TOOL" to-grid spcs83:0405 "$WORK/point.txt" >/dev/null 2>&1
  callgrind_annotate --inclusive=yes "$WORK/tool.cg" 2>/dev/null |
    awk '{ gsub(",", "", $1) }
         / PROGRAM TOTALS/ { printf "whole run         %6.1f M\n", $1 / 1e6 }
         / \?\?\?:zv_context_open / { printf "zv_context_open   %6.1f M\n", $1 / 1e6 }
         / \?\?\?:zv_context_close / { printf "zv_context_close  %6.1f M\n", $1 / 1e6 }'
fi

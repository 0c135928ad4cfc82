#!/usr/bin/env bash
# Runs the benchmark programs (bench_conversion, bench_nadcon) and prints
# one table: per operation the time per point of zonvert, of PROJ doing the
# same in the same run (the operation proj_create_crs_to_crs builds from
# geographic degrees to the grid), their ratio, PROJ's bare projection in
# radians ("core") and the ratio to it, the floor (the maths-library calls the
# formulas make, in their order and waiting for each other as the formulas
# do) and zonvert's ratio to it, the same calls free to overlap ("free"),
# with the targets checked.  The "batch ns" column is the engine's batch API
# (zv_to_grid, zv_to_geo, zv_shift) per point at BATCH points a call; a
# second table sets it, at each batch size, beside the export called in a
# loop over the same points, PROJ's proj_trans_generic on them and the
# floor, with the batch targets checked (no slower than the export loop,
# Transverse Mercator forward within 1.3 times its floor, the forward datum
# shift at most a quarter of PROJ's time); a third table sets the exact
# method beside the legacy one and PROJ (Transverse Mercator at most 1.5
# times the legacy time, every family ahead of PROJ).
#
# Usage: scripts/bench-table.sh [BUILD_DIR [REPETITIONS [MIN_TIME]]]
#   BUILD_DIR    build tree configured with -DZONVERT_BUILD_BENCHMARKS=ON
#                (default: build; built here if the programs are missing)
#   REPETITIONS  runs of every benchmark; the median counts (default: 9)
#   MIN_TIME     seconds per run (default: 0.3)
# Environment: ZONVERT_BENCH_TIME=real takes wall-clock time instead of
# CPU time (the same on a quiet machine; CPU time is steadier on a busy one);
# ZONVERT_BENCH_BATCH sets the batch size of the first table's "batch ns"
# column (1000 or 10000, default 1000); ZONVERT_DATA the engine's data
# directory (default: BUILD_DIR/template, which needs the NADCON grids);
# ZONVERT_BENCH_OUT a folder that keeps the programs' JSON output;
# ZONVERT_PEER_GRIDS a folder holding conus.tif, PROJ's GeoTIFF form of the
# CONUS grid, for PROJ's datum-shift cases (no default: without it they are
# skipped; the CTable2 cases use the grid the build makes).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
REPS=${2:-9}
MIN_TIME=${3:-0.3}
CLOCK=${ZONVERT_BENCH_TIME:-cpu}
BATCH=${ZONVERT_BENCH_BATCH:-1000}

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZONVERT_BUILD_BENCHMARKS=ON >/dev/null
fi
# Brought up to date every time, so that no stale program is measured.
cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)" --target bench_conversion bench_nadcon >/dev/null

if [ -z "${ZONVERT_DATA:-}" ] && [ ! -e "$BUILD/template/conus.las" ]; then
  echo "note: no NADCON grids in $BUILD/template: the batch datum-shift cases are skipped" >&2
fi

if [ -z "${ZONVERT_PEER_GRIDS:-}" ]; then
  echo "note: ZONVERT_PEER_GRIDS not set: PROJ's GeoTIFF datum-shift cases are skipped" >&2
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for program in bench_conversion bench_nadcon; do
  # Standard output goes to a file: the convenience exports write their
  # trace line there (bench_conversion also sends it to a file of its own).
  "$BUILD/bin/$program" --benchmark_repetitions="$REPS" --benchmark_min_time="$MIN_TIME" \
    --benchmark_report_aggregates_only=true --benchmark_out="$WORK/$program.json" \
    --benchmark_out_format=json >"$WORK/$program.stdout" 2>"$WORK/$program.stderr"
done

if [ -n "${ZONVERT_BENCH_OUT:-}" ]; then
  mkdir -p "$ZONVERT_BENCH_OUT"
  cp "$WORK"/*.json "$ZONVERT_BENCH_OUT"/
fi

python3 - "$CLOCK" "$REPS" "$BATCH" "$WORK/bench_conversion.json" "$WORK/bench_nadcon.json" <<'PY'
import json, sys
clock, reps, batch, files = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
key = "cpu_time" if clock == "cpu" else "real_time"
median, context = {}, None
for path in files:
    data = json.load(open(path))
    context = data["context"]
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            median[b["run_name"]] = b[key] * scale

def ns(name):
    return median.get(name)

def per_point(name, size):
    # A batch benchmark's time per call, per point.
    t = median.get(f"{name}/{size}")
    return t / size if t is not None else None

sizes = sorted({int(n.rsplit("/", 1)[1]) for n in median if "/batch/" in n})

def fmt(v, width=10, digits=1):
    return f"{v:{width}.{digits}f}" if v is not None else f"{'-':>{width}}"

failures = []
print(f"median {clock} time per point of {reps} repetitions; "
      f"{context['num_cpus']} CPUs at {context['mhz_per_cpu']} MHz, {context['date']}")
print()
print(f"{'operation':<26}{'zonvert ns':>11}{'PROJ ns':>10}{'zv/PROJ':>9}{'core ns':>9}{'zv/core':>8}"
      f"{'floor ns':>10}{'zv/floor':>9}{'free ns':>9}{'batch ns':>10}  targets")
rows = []
for family in ["tmerc", "lcc", "merc", "cass", "bonne", "eov"]:
    for direction in ["forward", "inverse"]:
        rows.append((f"{family} {direction}", f"{family}/{direction}", True))
rows += [("datum shift forward", "nadcon/forward", False), ("datum shift inverse", "nadcon/inverse", False),
         ("datum shift fwd, swept", "nadcon-swept/forward", False),
         ("datum shift inv, swept", "nadcon-swept/inverse", False)]
for label, stem, projection in rows:
    z, p, f = ns(stem + "/zonvert"), ns(stem + "/proj"), ns(stem + "/floor")
    free, core = ns(stem + "/floor-free"), ns(stem + "/proj-core")
    marks = []
    if z is not None and p is not None:
        ok = z <= 0.5 * p
        marks.append(("ok" if ok else "MISS") + " <=0.5 PROJ")
        if not ok: failures.append(label + ": more than half of PROJ")
    if projection and z is not None and f is not None:
        ok = z <= 1.5 * f
        marks.append(("ok" if ok else "MISS") + " <=1.5 floor")
        if not ok: failures.append(label + ": more than 1.5 times the floor")
    if not projection and z is not None:
        limit = 100.0 if "forward" in stem else 500.0
        ok = z < limit
        marks.append(("ok" if ok else "MISS") + f" <{limit:.0f} ns")
        if not ok: failures.append(label + f": not under {limit:.0f} ns")
    ratio_p = z / p if z is not None and p else None
    ratio_f = z / f if z is not None and f else None
    ratio_c = z / core if z is not None and core else None
    print(f"{label:<26}{fmt(z, 11)}{fmt(p)}{fmt(ratio_p, 9, 2)}{fmt(core, 9)}{fmt(ratio_c, 8, 2)}"
          f"{fmt(f)}{fmt(ratio_f, 9, 2)}{fmt(free, 9)}{fmt(per_point(stem + '/batch', batch))}"
          f"  {', '.join(marks)}")
for label, stem in [("datum shift fwd, CTable2", "nadcon/forward/proj-ctable2"),
                    ("datum shift inv, CTable2", "nadcon/inverse/proj-ctable2")]:
    direction = "forward" if "forward" in stem else "inverse"
    z, p = ns(f"nadcon/{direction}/zonvert"), ns(stem)
    print(f"{label:<26}{fmt(z, 11)}{fmt(p)}{fmt(z / p if z and p else None, 9, 3)}")
print()
miss, scan = ns("miss/zonvert"), ns("miss/fscanf")
if miss is not None and scan is not None:
    ok = scan >= 4.0 * miss
    if not ok: failures.append("parameter-file miss: not four times cheaper than the fscanf scan")
    print(f"{'parameter-file miss':<26}{fmt(miss / 1e3, 11)} us   fscanf scan of the same file {scan / 1e3:.1f} us,"
          f" {scan / miss:.1f} times as long  {'ok' if ok else 'MISS'} >=4")
for name in ["lldrv", "lldrv_dbl", "lldrv_str"]:
    if ns(name) is not None:
        print(f"{name:<26}{fmt(ns(name), 11)}     (trace line written to a file)")
print(f"(batch ns: the batch API at {batch} points a call)")

# The batch API beside the export in a loop, PROJ's proj_trans_generic and
# the floor, per point, at every batch size.
for size in sizes:
    print()
    print(f"batch API, {size} points a call, median {clock} time per point")
    print(f"{'operation':<26}{'batch ns':>9}{'loop ns':>9}{'b/loop':>8}{'PROJ ns':>10}{'b/PROJ':>8}"
          f"{'core ns':>9}{'floor ns':>9}{'b/floor':>8}  targets")
    for label, stem, projection in rows:
        b, loop = per_point(stem + "/batch", size), per_point(stem + "/zonvert-loop", size)
        p, core = per_point(stem + "/proj-generic", size), per_point(stem + "/proj-core-generic", size)
        f = ns(stem + "/floor")
        if b is None:
            continue
        marks = []
        if loop is not None:
            ok = b <= loop
            marks.append(("ok" if ok else "MISS") + " <=loop")
            if not ok: failures.append(f"{label}, batch of {size}: slower than the export in a loop")
        if stem == "tmerc/forward" and f is not None:
            ok = b <= 1.3 * f
            marks.append(("ok" if ok else "MISS") + " <=1.3 floor")
            if not ok: failures.append(f"{label}, batch of {size}: more than 1.3 times the floor")
        if stem == "nadcon/forward" and p is not None:
            ok = b <= 0.25 * p
            marks.append(("ok" if ok else "MISS") + " <=0.25 PROJ")
            if not ok: failures.append(f"{label}, batch of {size}: more than a quarter of PROJ")
        print(f"{label:<26}{fmt(b, 9)}{fmt(loop, 9)}{fmt(b / loop if loop else None, 8, 3)}"
              f"{fmt(p)}{fmt(b / p if p else None, 8, 3)}{fmt(core, 9)}{fmt(f, 9)}"
              f"{fmt(b / f if f else None, 8, 2)}  {', '.join(marks)}")

# The exact method beside the legacy one (both through the batch API) and
# PROJ's proj_trans_generic, per point, at every batch size.
for size in sizes:
    print()
    print(f"exact method, {size} points a call, median {clock} time per point")
    print(f"{'operation':<26}{'exact ns':>9}{'legacy ns':>10}{'ex/leg':>8}{'PROJ ns':>10}{'ex/PROJ':>8}  targets")
    for label, stem, projection in rows:
        if not projection:
            continue
        e, b = per_point(stem + "/exact", size), per_point(stem + "/batch", size)
        p = per_point(stem + "/proj-generic", size)
        if e is None:
            continue
        marks = []
        if stem.startswith("tmerc/") and b is not None:
            ok = e <= 1.5 * b
            marks.append(("ok" if ok else "MISS") + " <=1.5 legacy")
            if not ok: failures.append(f"{label}, batch of {size}: exact more than 1.5 times legacy")
        if p is not None:
            ok = e < p
            marks.append(("ok" if ok else "MISS") + " <PROJ")
            if not ok: failures.append(f"{label}, batch of {size}: exact not ahead of PROJ")
        print(f"{label:<26}{fmt(e, 9)}{fmt(b, 10)}{fmt(e / b if b else None, 8, 2)}"
              f"{fmt(p)}{fmt(e / p if p else None, 8, 3)}  {', '.join(marks)}")
print()
print("all targets met" if not failures else "targets missed:\n  " + "\n  ".join(failures))
PY

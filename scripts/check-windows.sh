#!/usr/bin/env bash
# Cross-builds zonvert.dll and zv.dll (the engine) with MinGW-w64 for 32-bit
# Windows (i686, the target: cdecl, undecorated names from the .def files
# written from exports/) and for 64-bit Windows (x86-64), then
#   1. checks that each zonvert.dll exports exactly the eight listed names
#      and each zv.dll exactly its zv_* names, undecorated (objdump -p);
#   2. runs the Windows host test (tests/windows/host.cpp) with both
#      zonvert.dll builds, i686 under the 32-bit wine loader and x86-64
#      under wine64: it loads the DLL from ROOT\bin, runs the table of
#      tests/conversion_cases.h against its expected values and checks the
#      message boxes and the text-mode parameter file;
#   3. runs the engine's host test (tests/windows/zv_host.cpp) with both
#      zv.dll builds: context, zones, batch conversions, datum shifts and
#      eight threads against a serial run;
#   4. runs the table of conversion_cases.h through the Linux build
#      (zonvert_cases_print) and compares it with both Windows runs case by
#      case: equal bits, or else within the case's tolerance, reporting the
#      largest difference;
#   5. generates the cross-platform table (tests/crossplatform/make_cases.py:
#      some 140,000 cases over every catalogue zone, both directions, both
#      unit systems, the convenience exports' results and texts, both datum
#      shifts over the seven grid areas, edge points, and the engine), runs
#      it once through each of Linux libzonvert.so/libzv.so and the two
#      Windows builds (tests/crossplatform/cases_run.cpp), and compares every
#      result and trace line with the Linux ones (tests/crossplatform/
#      compare.py: how many differ, by how much, and the bounds they keep);
#   6. writes the Windows package of the tool from the x86-64 build
#      (scripts/package-windows.sh: BUILD_DIR/package/zonvert-VERSION-
#      win64.zip) and runs tests/windows/package_test.py on it: the zip
#      unpacked into a folder with spaces on a drive letter of its own,
#      survey files with CR LF, a byte-order mark, Windows-1252 text and
#      backslash paths through zonvert.exe and through the Linux tool, the
#      outputs compared byte for byte.
# Headless and non-interactive; wine gets a prefix of its own inside the
# build directory.
# Needs the packages of scripts/install-deps.sh build python windows (the
# windows set adds the i386 architecture for the 32-bit wine).
# Usage: scripts/check-windows.sh [BUILD_DIR]    (default: build-windows)
# ZONVERT_LINUX_TOOL names a Linux build of the tool from the same sources
# to compare the package with (.ci/run gives the one scripts/run-tests.sh
# built); without it the tool is built in BUILD_DIR/linux.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
jobs=2  # the machines that run this are small and shared
mkdir -p "$build"
build=$(realpath "$build")
nadcon=$(realpath template)  # the shipped NADCON grids

# ---------------------------------------------------------------- builds
for arch in i686 x86_64; do
  cmake -S . -B "$build/$arch" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-$arch.cmake" \
    -DZONVERT_BUILD_TESTS=OFF -DZONVERT_WERROR=ON >/dev/null
  cmake --build "$build/$arch" -j "$jobs"
done
# The Linux twins: the same tables through libzonvert.so and libzv.so.
cmake -S . -B "$build/linux" -DZONVERT_WERROR=ON >/dev/null
linux_targets=(zonvert_cases_print zonvert_cases_run)
linux_tool=${ZONVERT_LINUX_TOOL:-}
if [ -z "$linux_tool" ]; then
  linux_targets+=(zonvert_tool)
  linux_tool=$build/linux/bin/zonvert
fi
cmake --build "$build/linux" -j "$jobs" --target "${linux_targets[@]}"
linux_tool=$(realpath "$linux_tool")

# ---------------------------------------------------------------- exports
# Both DLLs of each build export exactly the names of their lists,
# undecorated: zonvert.dll the eight exports, zv.dll the engine's zv_*
# functions.
for library in zonvert zv; do
  listed=$(grep -E '^[A-Za-z_]' "exports/$library.exports" | sort)
  for arch in i686:pei-i386 x86_64:pei-x86-64; do
    dll="$build/${arch%%:*}/bin/$library.dll"
    objdump="${arch%%:*}-w64-mingw32-objdump"
    "$objdump" -f "$dll" | grep -q "file format ${arch#*:}\$" ||
      { echo "$dll is not a ${arch#*:} DLL" >&2; exit 1; }
    exported=$("$objdump" -p "$dll" |
      sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[/ {print $NF}' | sort)
    if [ "$exported" != "$listed" ]; then
      printf '%s exports:\n%s\nlisted:\n%s\n' "$dll" "$exported" "$listed" >&2
      exit 1
    fi
    echo "${arch%%:*} $library.dll exports exactly the $(echo "$listed" | wc -l) listed names:" $exported
  done
done

# ---------------------------------------------------------------- wine
# Debian's wine64 package installs the loader /usr/lib/wine/wine64 and
# wine32:i386 the 32-bit one, /usr/lib/wine/wine; /usr/bin/wine and wine64
# come with the package wine and with other builds.  One 64-bit prefix runs
# both kinds of program.
find_loader() {
  local candidate
  for candidate in "$@"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then echo "$candidate"; return 0; fi
  done
  return 1
}
loader64=$(find_loader /usr/lib/wine/wine64 "$(command -v wine64 || true)") ||
  { echo "no 64-bit wine loader found (Debian package wine64)" >&2; exit 1; }
loader32=$(find_loader /usr/lib/wine/wine "$(command -v wine || true)") ||
  { echo "no 32-bit wine loader found (Debian package wine32:i386)" >&2; exit 1; }
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEARCH=win64
# No downloads and no dialogs while the prefix is made: no Mono, no Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

windows_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# stop_wineserver: stops the wine server of this prefix (and waits for it).
stop_wineserver() {
  local server
  for server in /usr/lib/wine/wineserver "$(command -v wineserver || true)"; do
    if [ -n "$server" ] && [ -x "$server" ]; then
      "$server" -k >/dev/null 2>&1 || true
      "$server" -w >/dev/null 2>&1 || true
      break
    fi
  done
}

# run_windows ARCH NAME PROGRAM ARGS...: runs ARCH's bin/PROGRAM.exe under
# the matching loader, standard output into $build/ARCH-NAME.out; stops the
# script with the end of its output when it fails.
run_windows() {
  local arch=$1 name=$2 program=$3 loader status
  shift 3
  loader=$loader64
  if [ "$arch" = i686 ]; then loader=$loader32; fi
  local attempt
  for attempt in 1 2; do
    set +e
    # WINELOADER: the loader that wine's own helper programs start with.
    WINELOADER="$loader" timeout 600 "$loader" "$build/$arch/bin/$program.exe" "$@" \
      </dev/null >"$build/$arch-$name.out" 2>"$build/$arch-$name.err"
    status=$?
    set -e
    # The wine server itself going away ("wine client error") is wine's
    # fault, not the program's: one more run on a fresh server.
    if [ "$status" -eq 0 ] || ! grep -q 'wine client error' "$build/$arch-$name.err"; then break; fi
    echo "$arch $program: the wine server went away; running it once more" >&2
    stop_wineserver
  done
  if [ "$status" -ne 0 ]; then
    tr -d '\r' <"$build/$arch-$name.out" | grep -v '^X=' | tail -n 30 >&2 || true
    echo "$arch $program failed under $loader (exit status $status)" >&2
    tail -n 20 "$build/$arch-$name.err" >&2
    exit 1
  fi
}

for arch in i686 x86_64; do
  echo "== $arch zonvert.dll: the host test"
  run_windows "$arch" host zonvert_windows_host \
    "$(windows_path "$build/$arch/bin/zonvert.dll")" "$(windows_path "$PWD/template")" \
    "$(windows_path "$nadcon")"
  tr -d '\r' <"$build/$arch-host.out" | grep -v '^X=' || true
  echo "== $arch zv.dll: the host test"
  run_windows "$arch" zv-host zv_windows_host "$(windows_path "$PWD/template")"
  tr -d '\r' <"$build/$arch-zv-host.out"
done

# ---------------------------------------------------------------- Linux
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir "$root/template"
cp template/con_dos.asc template/zones.csv "$root/template/"
ln -s "$nadcon"/*.las "$nadcon"/*.los "$root/template/"
"$build/linux/bin/zonvert_cases_print" "$root" | grep '^case ' >"$build/linux.cases"

for arch in i686 x86_64; do
  echo "== $arch zonvert.dll: the table of conversion_cases.h against Linux"
  tr -d '\r' <"$build/$arch-host.out" | grep '^case ' >"$build/$arch.cases"
  python3 - "$build/linux.cases" "$build/$arch.cases" <<'EOF'
import struct, sys
def read(path):
    cases = {}
    for line in open(path):
        fields = [f.strip() for f in line[len("case "):].split("|")]
        cases[fields[0]] = fields
    return cases
linux, windows = read(sys.argv[1]), read(sys.argv[2])
if list(linux) != list(windows):
    sys.exit("the two runs hold different cases")
same, largest = 0, (0.0, None)
for name, l in linux.items():
    w = windows[name]
    if l[2:] == w[2:]:
        same += 1
        continue
    # Different bits or text: report how far apart the values are (each run
    # has already checked its values against the expected ones).
    for a, b in zip(l[2].split(), w[2].split()):
        da, db = (struct.unpack("<d", bytes.fromhex(x)[::-1])[0] for x in (a, b))
        if abs(da - db) > largest[0]:
            largest = (abs(da - db), name)
    print(f"differs: {name}\n  linux   {' | '.join(l[1:])}\n  windows {' | '.join(w[1:])}")
print(f"{same} of {len(linux)} cases give the same bits (and text) on Windows and Linux")
if largest[1] is not None:
    print(f"largest difference: {largest[0]:.3g} in '{largest[1]}' (within the case's tolerance)")
EOF
done

# ---------------------------------------------------------------- table
# One case file, one run per platform over all of it (wine starts slowly),
# the Windows runs reading the same root through Z:.
echo "== the cross-platform table"
python3 tests/crossplatform/make_cases.py template "$build/table.cases"
"$build/linux/bin/zonvert_cases_run" "$root" "$build/table.cases" "$build/linux.table" \
  >"$build/linux.trace"
for arch in i686 x86_64; do
  run_windows "$arch" table-trace zonvert_cases_run "$(windows_path "$root")" \
    "$(windows_path "$build/table.cases")" "$(windows_path "$build/$arch.table")"
done
python3 tests/crossplatform/compare.py "$build/table.cases" "$build/linux.table" \
  "$build/linux.trace" "i686=$build/i686.table:$build/i686-table-trace.out" \
  "x86_64=$build/x86_64.table:$build/x86_64-table-trace.out"

# ---------------------------------------------------------------- package
# The zip of the x86-64 tool (built above), unpacked and run under wine
# against the Linux tool.
echo "== the Windows package"
rm -f "$build"/package/zonvert-*-win64.zip
scripts/package-windows.sh "$build/package" "$build/x86_64"
zips=("$build"/package/zonvert-*-win64.zip)
[ ${#zips[@]} -eq 1 ] || { echo "expected one package in $build/package: ${zips[*]}" >&2; exit 1; }
WINELOADER="$loader64" python3 tests/windows/package_test.py "${zips[0]}" "$linux_tool" "$loader64"

# Stop the wine server of this prefix now rather than after its idle timeout.
stop_wineserver
echo "check-windows: passed"

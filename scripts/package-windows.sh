#!/usr/bin/env bash
# Writes the Windows package of the command-line tool:
#   DIR/zonvert-VERSION-win64.zip, one folder zonvert-VERSION-win64\ holding
#     zonvert.exe         the tool, 64-bit, linked statically (the C++ and
#                         GCC runtimes and the thread library inside it: it
#                         needs only DLLs that come with Windows)
#     data\               the shipped data, as template/ holds it: parameter
#                         file, zone catalogue, NADCON grids, the EPSG
#                         registry and their notes of source and licence;
#                         zonvert.exe finds it beside itself
#     examples\           the sample survey files the manual converts
#     README.md           the project's README
#     README.txt          what the folder holds and the first command
#     doc\zonvert.md      the tool's manual
#     doc\windows.md      the package on Windows: line ends, text, paths
# VERSION is the project's version (project() in CMakeLists.txt).  The tool
# comes from the x86-64 MinGW-w64 cross-build of scripts/check-windows.sh
# (BUILD_DIR, default build-windows/x86_64), configured and built there when
# it is missing; an existing build is brought up to date (target
# zonvert_tool only), so CI builds it once.  The zip is reproducible from
# one build: its entries are sorted and dated, and the program's header
# too, by the last commit (SOURCE_DATE_EPOCH when set).  Any DLL that zonvert.exe imports and Windows does not bring is
# copied from the MinGW-w64 installation beside it, or the script stops.
# Needs the windows and python sets of scripts/install-deps.sh (python3 for
# the zip).
# Usage: scripts/package-windows.sh DIR [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  sed -n '/^# Usage:/s/^# //p' "$0" >&2
  exit 2
fi
out=$1
build=${2:-build-windows/x86_64}
jobs=2  # the machines that run this are small and shared
triplet=x86_64-w64-mingw32

version=$(sed -nE 's/^project\(zonvert VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package-windows: no version in CMakeLists.txt" >&2; exit 1; }
name=zonvert-$version-win64

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DZONVERT_BUILD_TESTS=OFF -DZONVERT_WERROR=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target zonvert_tool
exe=$build/bin/zonvert.exe
"$triplet-objdump" -f "$exe" | grep -q 'file format pei-x86-64$' ||
  { echo "package-windows: $exe is not a 64-bit Windows program" >&2; exit 1; }

mkdir -p "$out"
out=$(realpath "$out")
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/$name
mkdir -p "$root/data" "$root/examples" "$root/doc"

# The date of the package's files and of the program's header.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

# The program without its symbols (the code is the same bytes); strip
# writes SOURCE_DATE_EPOCH as the time in its header.
SOURCE_DATE_EPOCH=$epoch "$triplet-strip" -o "$root/zonvert.exe" "$exe"

# The DLLs it imports: those of Windows itself stay out; any other (a
# runtime not linked in) ships beside it, found in the cross compiler's
# folders.
system_dlls=' advapi32.dll bcrypt.dll gdi32.dll kernel32.dll msvcrt.dll ntdll.dll ole32.dll
  shell32.dll shlwapi.dll user32.dll ucrtbase.dll ws2_32.dll '
imports() { "$triplet-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
pending=("$root/zonvert.exe")
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $(imports "$file"); do
    lower=$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')
    case $lower in api-ms-win-*) continue ;; esac
    case $system_dlls in *" $lower "*) continue ;; esac
    [ -e "$root/$dll" ] && continue
    found=$(find "/usr/$triplet" /usr/lib/gcc/"$triplet" -iname "$dll" -type f 2>/dev/null |
      sort | head -n 1)
    [ -n "$found" ] || { echo "package-windows: $file needs $dll, which is not found" >&2; exit 1; }
    cp "$found" "$root/$dll"
    pending+=("$root/$dll")
    echo "package-windows: ships $dll ($found)"
  done
done

cp template/* "$root/data/"
cp examples/survey-nad27-ca-v.csv examples/spcs27-california-v.txt "$root/examples/"
cp README.md "$root/"
cp docs/zonvert.md docs/windows.md "$root/doc/"
# A short note for Notepad and the Explorer's preview: CR LF line ends.
sed 's/$/\r/' >"$root/README.txt" <<EOF
zonvert $version for 64-bit Windows

zonvert converts the points of survey files between State Plane, UTM and
other map zones and latitude and longitude, with the NAD 27 / NAD 83 datum
step.  This folder can live anywhere (any drive, a name with spaces):
zonvert.exe finds its data in the folder "data" beside it.

  zonvert.exe            the command-line tool (Command Prompt or PowerShell)
  data\\                  zone catalogue, NADCON grids, EPSG registry
  examples\\              sample survey files
  doc\\zonvert.md         the manual (every command and option)
  doc\\windows.md         line ends, text encodings and paths on Windows
  README.md              the project's README

First conversion, in this folder (NAD 27 to NAD 83 California V, US feet):

  zonvert convert spcs27:0405 spcs83:0405 --to-units us-ft examples\\survey-nad27-ca-v.csv

More: zonvert --help, zonvert help convert, and doc\\zonvert.md.
EOF

# The zip, with sorted entries, fixed dates and no owner: the same inputs
# give the same bytes.
zip=$out/$name.zip
python3 - "$stage" "$name" "$zip" "$epoch" <<'PYEOF'
import os, sys, time, zipfile
stage, name, target, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
stamp = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
paths = []
for folder, dirs, files in os.walk(os.path.join(stage, name)):
    rel = os.path.relpath(folder, stage).replace(os.sep, "/")
    paths.append(rel + "/")
    paths += [rel + "/" + f for f in files]
partial = target + ".partial"
with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for path in sorted(paths):
        info = zipfile.ZipInfo(path, stamp)
        info.create_system = 0  # MS-DOS attributes: no Unix owner or mode
        if path.endswith("/"):
            info.external_attr = 0x10  # a folder
            archive.writestr(info, b"")
        else:
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(stage, path), "rb") as f:
                archive.writestr(info, f.read())
os.replace(partial, target)
PYEOF
echo "package-windows: wrote $zip ($(stat -c %s "$zip") bytes)"

#!/usr/bin/env bash
# Installs the Debian packages that building and testing zonvert need, by
# purpose; the one place that lists them (the README's commands and .ci/run
# call this script).  Installs only what is missing, with apt-get (as root,
# or through sudo), after an apt-get update; does nothing when everything is
# there.  On a system without apt it names the packages and stops.
#
# Usage: scripts/install-deps.sh [--list] SET...
#   SET is one or more of
#     build      the library, the engine, the tool and the data (the README's
#                first command)
#     tests      GoogleTest, Google Benchmark and PROJ for the tests
#                (scripts/run-tests.sh asks for build, tests and python)
#     python     the Python package and its tests
#     windows    the MinGW-w64 cross-builds and wine to run them
#                (scripts/check-windows.sh; adds the i386 architecture)
#     hardening  Clang for ThreadSanitizer and the fuzzers, valgrind
#                (scripts/run-tsan.sh, fuzz.sh, run-valgrind.sh)
#     all        every set above (.ci/run)
#     fresh-machine  debootstrap, for scripts/check-fresh-machine.sh
#   --list     prints the packages of the sets, one a line, and installs nothing.
#   ZONVERT_SKIP_DEPS=1 skips the check (machines whose packages are managed
#   some other way).
# Exit 0 when everything is installed, 1 when it could not be, 2 on a usage error.
set -euo pipefail

build=(cmake g++ make pkg-config libtiff-dev libhwy-dev)
tests=(libgtest-dev libbenchmark-dev libproj-dev proj-bin proj-data help2man)
python=(python3 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pandas
        python3-dask python3-distributed python3-pytest python3-pyproj python3-shapely
        python3-geopandas python3-venv
        python3-setuptools python3-wheel)
# wine32 comes from the i386 architecture: it runs the 32-bit (i686) DLL.
windows=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 wine32:i386)
hardening=(clang libclang-rt-14-dev valgrind)
fresh_machine=(debootstrap)

usage() { sed -n '/^# Usage:/,/^# Exit/s/^# \{0,1\}//p' "$0" >&2; exit 2; }

list=0
sets=()
for arg in "$@"; do
  case $arg in
    --list) list=1 ;;
    -h|--help) usage ;;
    all) sets+=(build tests python windows hardening) ;;
    build|tests|python|windows|hardening) sets+=("$arg") ;;
    fresh-machine) sets+=(fresh_machine) ;;
    *) echo "install-deps: unknown set '$arg'" >&2; usage ;;
  esac
done
[ ${#sets[@]} -gt 0 ] || usage

packages=()
for set in "${sets[@]}"; do
  declare -n members=$set
  for p in "${members[@]}"; do
    case " ${packages[*]} " in *" $p "*) ;; *) packages+=("$p") ;; esac
  done
  unset -n members
done

if [ $list -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
if [ "${ZONVERT_SKIP_DEPS:-0}" = 1 ]; then
  exit 0
fi

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  {
    echo "install-deps: this system has no apt-get; install these packages (Debian names)"
    echo "  or their equivalents, then run the command again with ZONVERT_SKIP_DEPS=1:"
    echo "  ${packages[*]}"
  } >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: the packages for ${sets[*]} are installed"
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then
    as_root=(sudo)
  else
    {
      echo "install-deps: these packages are missing: ${missing[*]}"
      echo "  installing them needs root, and sudo is not installed: run this command as root"
      echo "  (or install the packages, then run it again)"
    } >&2
    exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
# Packages of another architecture (wine32:i386) need that architecture
# known to dpkg before the package lists are read.
for p in "${missing[@]}"; do
  case $p in
    *:*)
      arch=${p##*:}
      if [ "$arch" != "$(dpkg --print-architecture)" ] &&
         ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        "${as_root[@]}" dpkg --add-architecture "$arch"
      fi ;;
  esac
done
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"

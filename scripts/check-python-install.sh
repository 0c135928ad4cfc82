#!/usr/bin/env bash
# Installs the Python package the ways its users do -- virtual environments
# of Debian's interpreter that see Debian's packages, pip with no network
# (--no-build-isolation) -- and checks each installation:
#   1. pip install ./python: the Python tests against that installation
#      (the Dask test too unless --quick), the wheel's metadata (version of
#      the CMake project, licence, README), python -m zonvert and the zonvert
#      command pip puts in the environment's bin;
#   2. the sdist (made by the package's build backend) installed in a fresh
#      environment: it carries everything its build needs;
#   3. pip install -e ./python: the editable installation finds its compiled
#      module, its data and the tool;
# and that none of them wrote anything into the source tree.
# Usage: scripts/check-python-install.sh [--quick]
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PYTHONDONTWRITEBYTECODE=1 PIP_DISABLE_PIP_VERSION_CHECK=1
# Builds reuse compiled objects across the three installations where ccache is there.
if command -v ccache > /dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}

fail() { echo "check-python-install: $*" >&2; exit 1; }

# What git sees of the source tree (untracked and ignored files too), to
# compare after the builds; empty outside a git checkout.
tree_state() {
  if git -C "$src" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$src" status --porcelain --ignored --untracked-files=all -- python docs scripts
  fi
}
before=$(tree_state)

version=$(sed -n 's/^project(zonvert VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

# Checks an installation in ENV from a directory of its own, so that
# nothing but the installation is imported as zonvert: the module, the data
# and the tool where they belong, and one conversion through each.
check_env() {
  local env=$1 where=$2
  (cd "$work" && "$env/bin/python" - "$version" "$where" <<'EOF'
import os, subprocess, sys
import zonvert
version, where = sys.argv[1], sys.argv[2]
prefix = os.path.realpath(sys.prefix)
assert zonvert.__version__ == version, (zonvert.__version__, version)
assert os.path.realpath(zonvert._zv.__file__).startswith(prefix), zonvert._zv.__file__
assert os.path.realpath(zonvert.DATA_DIR).startswith(prefix), zonvert.DATA_DIR
location = os.path.realpath(zonvert.__file__)
assert location.startswith(prefix if where == "installed" else where), location
x, y = zonvert.Zone("spcs27:0405").to_grid(34.0, -118.0)
assert (round(float(x), 3), round(float(y), 3)) == (2000000.0, 181960.117), (x, y)
run = lambda *a: subprocess.run([sys.executable, "-m", "zonvert", *a], capture_output=True,
                                text=True, env={k: v for k, v in os.environ.items()
                                                if k != "ZONVERT_DATA"})
got = run("--version")
assert got.returncode == 0 and got.stdout.strip() == f"zonvert {version}", got
got = run("to-grid", "spcs27:0405", "34", "-118")
assert got.returncode == 0 and got.stdout.split() == ["2000000.000", "181960.117"], got
EOF
  ) || fail "the installation in $env does not work"
  # The zonvert command pip put in the environment's bin, found on PATH as
  # a user of the environment finds it, run outside the source tree.
  local found got
  found=$(PATH="$env/bin:$PATH" command -v zonvert) && [ "$found" = "$env/bin/zonvert" ] \
    || fail "pip put no zonvert command in $env/bin"
  got=$(cd "$work" && PATH="$env/bin:$PATH" env -u ZONVERT_DATA zonvert --version) \
    && [ "$got" = "zonvert $version" ] || fail "zonvert --version of $env says '$got'"
  got=$(cd "$work" && PATH="$env/bin:$PATH" env -u ZONVERT_DATA \
        zonvert to-grid spcs27:0405 34 -118) \
    && [ "$(echo $got)" = "2000000.000 181960.117" ] \
    || fail "zonvert to-grid of $env gives '$got'"
  local status
  (cd "$work" && PATH="$env/bin:$PATH" env -u ZONVERT_DATA zonvert to-grid spcs27:0405 \
    --no-such-option > /dev/null 2>&1) || status=$?
  [ "${status:-0}" = 2 ] || fail "zonvert of $env exits ${status:-0} on an unknown option, not 2"
}

# 1. The wheel.
/usr/bin/python3 -m venv --system-site-packages "$work/env"
"$work/env/bin/pip" install --no-build-isolation --no-index --quiet ./python
check_env "$work/env" installed
"$work/env/bin/python" - "$version" <<'EOF' || fail "the wheel's metadata is incomplete"
import sys
from importlib import metadata
meta = metadata.metadata("zonvert")
assert meta["Version"] == sys.argv[1], meta["Version"]
assert meta["License"], "no licence"
assert meta["Description-Content-Type"] == "text/markdown"
assert "# zonvert in Python" in meta.get_payload(), "no README"
EOF
tests=("$src"/python/tests/test_*.py)
if [ "${1:-}" = --quick ]; then
  tests=("$src"/python/tests/test_api.py "$src"/python/tests/test_frames.py
         "$src"/python/tests/test_threads.py "$src"/python/tests/test_geopandas.py)
fi
(cd "$work" && "$work/env/bin/python" -m pytest -q -p no:cacheprovider "${tests[@]}")

# 2. The sdist, built and installed in a fresh environment from a copy of
#    the archive alone.
mkdir "$work/sdist"
(cd python && /usr/bin/python3 -c 'import sys; from setuptools import build_meta
build_meta.build_sdist(sys.argv[1])' "$work/sdist" > "$work/sdist.log") \
  || { cat "$work/sdist.log"; fail "no sdist"; }
archive=$(ls "$work"/sdist/zonvert-"$version".tar.gz)
/usr/bin/python3 -m venv --system-site-packages "$work/sdist-env"
(cd "$work" && "$work/sdist-env/bin/pip" install --no-build-isolation --no-index --quiet "$archive")
check_env "$work/sdist-env" installed

# 3. The editable installation: Python files from the source tree, the
#    compiled half in the environment.
/usr/bin/python3 -m venv --system-site-packages "$work/editable-env"
"$work/editable-env/bin/pip" install --no-build-isolation --no-index --quiet -e ./python
check_env "$work/editable-env" "$src/python/zonvert"

after=$(tree_state)
if [ "$before" != "$after" ]; then
  diff <(echo "$before") <(echo "$after") >&2 || true
  fail "building the package wrote into the source tree"
fi
echo "check-python-install: wheel, sdist and editable installations of zonvert $version work"

#!/usr/bin/env bash
# Installs the Python package the way its users do -- a virtual environment
# of Debian's interpreter that sees Debian's packages, pip from the source
# tree with no network -- and runs the Python tests against that
# installation (the Dask test included unless --quick).
# Usage: scripts/check-python-install.sh [--quick]
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work" "$src/python/build" "$src"/python/*.egg-info' EXIT

/usr/bin/python3 -m venv --system-site-packages "$work/env"
"$work/env/bin/pip" install --no-build-isolation --no-index --quiet ./python

tests=("$src"/python/tests/test_*.py)
if [ "${1:-}" = --quick ]; then
  tests=("$src"/python/tests/test_api.py "$src"/python/tests/test_threads.py)
fi
# From a directory of its own, so that nothing but the installation is
# imported as zonvert.
cd "$work"
"$work/env/bin/python" -c 'import sys, zonvert; assert zonvert.__file__.startswith(sys.prefix), zonvert.__file__'
PYTHONDONTWRITEBYTECODE=1 "$work/env/bin/python" -m pytest -q -p no:cacheprovider "${tests[@]}"

#!/usr/bin/env bash
# Builds the thread tests with Clang under ThreadSanitizer and runs them:
# the engine's eight threads on one context (zv_tests), the datum shift's
# threads on one grid set (zonvert_tests), and the zonvert tool's workers,
# reader and writer (its end-to-end thread cases).
# Needs the packages of scripts/install-deps.sh build tests hardening.
# Usage: scripts/run-tsan.sh [BUILD_DIR]    (default: build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZONVERT_WERROR=ON \
  -DZONVERT_REQUIRE_ALL_TESTS=ON -DZONVERT_SANITIZE=thread >/dev/null
cmake --build "$build" -j 2 --target zv_tests zonvert_tests zonvert_tool
export TSAN_OPTIONS=halt_on_error=1:abort_on_error=1
"$build/bin/zv_tests" --gtest_filter='*Thread*'
"$build/bin/zonvert_tests" --gtest_filter='*Thread*'
bash apps/zonvert/tests/test_tool.sh "$build/bin/zonvert" threads "$PWD"
bash apps/zonvert/tests/test_tool.sh "$build/bin/zonvert" safety "$PWD"

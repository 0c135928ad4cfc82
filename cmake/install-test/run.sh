#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds the host program
# of this folder against the installed package (find_package and
# pkg-config) and runs it and the installed tool (through PATH, links and
# relative paths, from other folders); the data lie in PREFIX/share/zonvert
# and PREFIX/template is a relative link to them.
# Usage: run.sh BUILD_DIR THIS_DIR CMAKE C_COMPILER [SANITIZERS]
set -u
BUILD=$1
HERE=$2
CMAKE=$3
CC=$4
SANITIZE=${5:-}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

"$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log"; echo "FAIL: cmake --install"; exit 1; }
for f in lib/libzonvert.so include/zonvert.h lib/libzv.so include/zv.h bin/zonvert share/zonvert/con_dos.asc \
  share/zonvert/zones.csv share/zonvert/NADCON-README.md lib/cmake/zonvert/zonvertConfig.cmake \
  lib/pkgconfig/zonvert.pc; do
  [ -e "$PREFIX/$f" ] || fail "not installed: $f"
done
for area in conus hawaii prvi stlrnc stgeorge stpaul alaska; do
  for ext in las los; do
    [ -f "$PREFIX/share/zonvert/$area.$ext" ] || fail "not installed: share/zonvert/$area.$ext"
  done
done
[ -L "$PREFIX/template" ] && [ "$(readlink "$PREFIX/template")" = share/zonvert ] ||
  fail "PREFIX/template is not the relative link share/zonvert"
# A second install over the first replaces the link.
"$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$WORK/install2.log" 2>&1 ||
  { cat "$WORK/install2.log"; fail "second cmake --install"; }

# A sanitized library needs a sanitized host.
flags=""
[ -n "$SANITIZE" ] && flags="-fsanitize=$SANITIZE"
expected="500000.000 4982950.401 45.00000000 15.00000000"

# CMake package.
if "$CMAKE" -S "$HERE" -B "$WORK/host" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_C_COMPILER="$CC" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$WORK/host.log" 2>&1 &&
  "$CMAKE" --build "$WORK/host" >>"$WORK/host.log" 2>&1; then
  out=$("$WORK/host/zonvert_host") || fail "CMake host: status $?: $out"
  [ "$out" = "$expected" ] || fail "CMake host printed: $out"
  # The data come from PREFIX/template: without it no conversion runs.
  mv "$PREFIX/template" "$PREFIX/template.away"
  "$WORK/host/zonvert_host" >/dev/null 2>&1 && fail "CMake host converted without PREFIX/template"
  mv "$PREFIX/template.away" "$PREFIX/template"
else
  cat "$WORK/host.log"
  fail "CMake host did not build"
fi

# pkg-config.
if command -v pkg-config >/dev/null; then
  # shellcheck disable=SC2046
  if "$CC" $flags "$HERE/host.c" -o "$WORK/host-pc" \
    $(PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig" pkg-config --cflags --libs zonvert) \
    -Wl,-rpath,"$PREFIX/lib" -lm; then
    out=$("$WORK/host-pc") || fail "pkg-config host: status $?"
    [ "$out" = "$expected" ] || fail "pkg-config host printed: $out"
  else
    fail "pkg-config host did not build"
  fi
else
  echo "pkg-config not found: pkg-config host skipped"
fi

# The engine finds the installed data by itself (no folder given):
# LIBDIR/../share/zonvert.
if "$CC" $flags "$HERE/../../tests/engine/zv_c_host.c" -o "$WORK/zv-host" -I"$PREFIX/include" \
  -L"$PREFIX/lib" -lzv -Wl,-rpath,"$PREFIX/lib" -lm; then
  out=$("$WORK/zv-host") || fail "engine host: status $?: $out"
  case "$out" in
    "1926482.910 201590.808 "*) ;;
    *) fail "engine host printed: $out" ;;
  esac
  # The same host with no run path: it loads libzv from LD_LIBRARY_PATH.
  "$CC" $flags "$HERE/../../tests/engine/zv_c_host.c" -o "$WORK/zv-host-linked" -I"$PREFIX/include" \
    -L"$PREFIX/lib" -lzv -lm || fail "engine host without run path did not build"
else
  fail "engine host did not build"
fi
# The installed tool (exact method by default) finds the installed library and data, the NADCON
# grids included, also when the prefix has moved.
out=$("$PREFIX/bin/zonvert" to-grid utm:wgs84:33N 45 15) || fail "installed tool: status $?"
[ "$out" = "500000.000 4982950.400" ] || fail "installed tool printed: $out"
mv "$PREFIX" "$WORK/moved"
out=$("$WORK/moved/bin/zonvert" shift 27to83 34 -117 2>&1) || fail "moved tool, shift: status $?"
[ "$out" = "34.000014847 -117.000861041" ] || fail "moved tool, shift printed: $out"
mv "$WORK/moved" "$PREFIX"

# The manual page and the full manual that --help names.
for f in share/man/man1/zonvert.1 share/doc/zonvert/zonvert.md; do
  [ -s "$PREFIX/$f" ] || fail "not installed: $f"
done
grep -Eq "merc(\\\\)?-lat(\\\\)?-ts" "$PREFIX/share/man/man1/zonvert.1" || fail "zonvert.1 lacks the options"
"$PREFIX/bin/zonvert" --help | grep -q "share/doc/zonvert/zonvert.md" || fail "--help does not name the manual"

# The installed tool however it is started: through PATH, through symbolic
# links (absolute, relative, a chain, a linked folder), by a relative path,
# each from folders other than its own.  A tool that took its data from
# the name it was started by would look in ./../template and stop.
shifted="34.000014847 -117.000861041"
mkdir -p "$WORK/links/deeper" "$WORK/elsewhere"
ln -s "$PREFIX/bin/zonvert" "$WORK/links/zonvert-abs"
ln -s ../prefix/bin/zonvert "$WORK/links/zonvert-rel"
ln -s ../zonvert-abs "$WORK/links/deeper/zonvert-chain"
ln -s "$PREFIX/bin" "$WORK/links/bin"
# started WHERE NAME COMMAND...: the shift from folder WHERE, as NAME.
started() {
  local where=$1 name=$2 out
  shift 2
  out=$(cd "$where" && "$@" shift 27to83 34 -117 2>&1) || { fail "$name: status $?: $out"; return; }
  [ "$out" = "$shifted" ] || fail "$name printed: $out"
}
started "$WORK/elsewhere" "through PATH" env PATH="$PREFIX/bin:$PATH" zonvert
started / "through PATH, from /" env PATH="$PREFIX/bin:$PATH" zonvert
started "$WORK/elsewhere" "absolute link" "$WORK/links/zonvert-abs"
started "$WORK/elsewhere" "relative link" ../links/zonvert-rel
started "$WORK/elsewhere" "chain of links" "$WORK/links/deeper/zonvert-chain"
started "$WORK/elsewhere" "linked folder" "$WORK/links/bin/zonvert"
started "$WORK/elsewhere" "link through PATH" env PATH="$WORK/links/deeper:$PATH" zonvert-chain
started "$PREFIX" "relative path" bin/zonvert
started "$PREFIX/bin" "./zonvert" ./zonvert

# Without its installed data the tool looks where ZONVERT_DATA, then
# --data say; with none of the three it stops and names all three ways.
mv "$PREFIX/share/zonvert" "$WORK/data"
started "$WORK/elsewhere" "ZONVERT_DATA" env ZONVERT_DATA="$WORK/data" "$PREFIX/bin/zonvert"
started "$WORK/elsewhere" "--data" "$PREFIX/bin/zonvert" --data "$WORK/data"
started "$WORK/elsewhere" "--data over ZONVERT_DATA" env ZONVERT_DATA=/nonexistent \
  "$PREFIX/bin/zonvert" --data "$WORK/data"
out=$(cd "$WORK/elsewhere" && env -u ZONVERT_DATA PATH="$PREFIX/bin:$PATH" zonvert shift 27to83 34 -117 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "no data: status $status"
for way in "--data DIR" ZONVERT_DATA "PREFIX/share/zonvert" "$PREFIX/bin/../template/con_dos.asc"; do
  case "$out" in
    *"$way"*) ;;
    *) fail "no data: the message does not name $way: $out" ;;
  esac
done
mv "$WORK/data" "$PREFIX/share/zonvert"

# The engine through a link to the library in another folder finds the
# data beside the library's own file.
mkdir -p "$WORK/otherlib"
ln -s "$PREFIX/lib/libzv.so.0" "$WORK/otherlib/libzv.so.0"
out=$(cd "$WORK/elsewhere" && LD_LIBRARY_PATH="$WORK/otherlib" "$WORK/zv-host-linked" 2>&1) ||
  fail "engine host through a linked library: status $?: $out"
case "$out" in
  "1926482.910 201590.808 "*) ;;
  *) fail "engine host through a linked library printed: $out" ;;
esac

# An older installation's data directory in place of the link stops the
# install rather than being replaced.
rm "$PREFIX/template"
mkdir "$PREFIX/template"
"$CMAKE" --install "$BUILD" --prefix "$PREFIX" >"$WORK/install3.log" 2>&1 &&
  fail "install over a template directory did not stop"
grep -q "older installation" "$WORK/install3.log" || fail "install over a template directory: no reason given"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "install test passed"

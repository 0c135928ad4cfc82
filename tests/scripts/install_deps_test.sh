#!/usr/bin/env bash
# Runs scripts/install-deps.sh against stand-ins for apt-get, dpkg,
# dpkg-query, id and sudo that record what they are asked and install
# nothing: which packages it installs, how (root, sudo, neither), when it
# runs apt-get update, the i386 architecture, and the systems without apt.
# Usage: install_deps_test.sh SOURCE_DIR
# Exit 0 when every case passed, 1 otherwise.
set -u
SCRIPT=$1/scripts/install-deps.sh
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# The stand-ins read the state from files in $WORK: installed (package
# names, one a line), foreign (foreign architectures), uid; they append
# their calls to $WORK/calls.
FAKE=$WORK/fake
mkdir "$FAKE"
cat >"$FAKE/dpkg-query" <<'EOF'
#!/bin/bash
p=${@: -1}
grep -qx -- "$p" "$STATE/installed" && echo "install ok installed" && exit 0
echo "dpkg-query: no packages found matching $p" >&2; exit 1
EOF
cat >"$FAKE/dpkg" <<'EOF'
#!/bin/bash
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$STATE/foreign" ;;
  *) echo "dpkg $*" >>"$STATE/calls" ;;
esac
EOF
cat >"$FAKE/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $* [DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}]" >>"$STATE/calls"
EOF
cat >"$FAKE/id" <<'EOF'
#!/bin/bash
cat "$STATE/uid"
EOF
cat >"$FAKE/sudo" <<'EOF'
#!/bin/bash
echo "sudo $1" >>"$STATE/calls"
exec "$@"
EOF
chmod +x "$FAKE"/*
# The tools the script needs beside those, without apt or sudo.
BASE=$WORK/base
mkdir "$BASE"
for tool in bash env grep sed cat; do ln -s "$(command -v "$tool")" "$BASE/$tool"; done

# run NAME UID INSTALLED FOREIGN PATH_DIRS ARGS...: runs the script, its
# output in $WORK/out, its status in $RC.
run() {
  local name=$1 uid=$2 installed=$3 foreign=$4 dirs=$5
  shift 5
  STATE=$WORK/$name
  mkdir -p "$STATE"
  echo "$uid" >"$STATE/uid"
  printf '%s\n' $installed >"$STATE/installed"
  printf '%s\n' $foreign >"$STATE/foreign"
  : >"$STATE/calls"
  STATE=$STATE PATH=$dirs "$BASE/bash" "$SCRIPT" "$@" >"$WORK/out" 2>&1
  RC=$?
  CALLS=$(cat "$STATE/calls")
}

build_set="cmake g++ make pkg-config libtiff-dev libhwy-dev"
install="install -y -q --no-install-recommends"
front="[DEBIAN_FRONTEND=noninteractive]"
# name | uid | installed | foreign architectures | PATH | sets | status | calls (; between lines)
cases=(
  "all there|0|$build_set||fake|build|0|"
  "root, two missing|0|cmake g++ make pkg-config||fake|build|0|apt-get update -q $front;apt-get $install libtiff-dev libhwy-dev $front"
  "user with sudo|1000|$build_set||fake|build windows|0|sudo dpkg;dpkg --add-architecture i386;sudo env;apt-get update -q $front;sudo env;apt-get $install g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64 wine32:i386 $front"
  "i386 known|0|$build_set g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine64|i386|fake|windows build|0|apt-get update -q $front;apt-get $install wine32:i386 $front"
  "a set twice|0|cmake||fake|build build|0|apt-get update -q $front;apt-get $install g++ make pkg-config libtiff-dev libhwy-dev $front"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name uid installed foreign path sets status calls <<<"$row"
  dirs=$BASE
  [ "$path" = fake ] && dirs=$FAKE:$BASE
  # shellcheck disable=SC2086
  run "$name" "$uid" "$installed" "$foreign" "$dirs" $sets
  [ "$RC" -eq "$status" ] || fail "$name: exit $RC, expected $status: $(cat "$WORK/out")"
  [ "$CALLS" = "$(tr ';' '\n' <<<"$calls")" ] || fail "$name: calls
$CALLS
expected
$(tr ';' '\n' <<<"$calls")"
done

# What it says: the packages it installs, or that all are there.
run said 0 "cmake" "" "$FAKE:$BASE" build
grep -qx "install-deps: installing g++ make pkg-config libtiff-dev libhwy-dev" "$WORK/out" ||
  fail "does not say what it installs: $(cat "$WORK/out")"
run quiet 0 "$build_set" "" "$FAKE:$BASE" build
[ "$(cat "$WORK/out")" = "install-deps: the packages for build are installed" ] ||
  fail "all installed: $(cat "$WORK/out")"

# Not root and no sudo: names the missing packages, installs nothing.
rm "$FAKE/sudo"
run "no sudo" 1000 "cmake g++ make pkg-config" "" "$FAKE:$BASE" build
[ "$RC" -eq 1 ] && [ -z "$CALLS" ] && grep -q "missing: libtiff-dev libhwy-dev" "$WORK/out" &&
  grep -q "run this command as root" "$WORK/out" || fail "no sudo: exit $RC, calls '$CALLS': $(cat "$WORK/out")"

# No apt: names every package of the sets and stops.
run "no apt" 0 "" "" "$BASE" build tests
[ "$RC" -eq 1 ] && grep -q "no apt-get" "$WORK/out" &&
  grep -q "$build_set libgtest-dev" "$WORK/out" || fail "no apt: exit $RC: $(cat "$WORK/out")"

# Usage errors, and --list, which needs no apt.
run unknown 0 "" "" "$BASE" build test
[ "$RC" -eq 2 ] && grep -q "unknown set 'test'" "$WORK/out" || fail "unknown set: exit $RC"
run none 0 "" "" "$BASE"
[ "$RC" -eq 2 ] && grep -q "^Usage:" "$WORK/out" || fail "no set: exit $RC"
run list 0 "" "" "$BASE" --list build
[ "$RC" -eq 0 ] && [ "$(cat "$WORK/out")" = "$(printf '%s\n' $build_set)" ] || fail "--list build: $(cat "$WORK/out")"
# "all" is the five sets, each package listed once.
run all 0 "" "" "$BASE" --list all
sort "$WORK/out" >"$WORK/all.list"
run each 0 "" "" "$BASE" --list build tests python windows hardening
[ "$(sort "$WORK/out")" = "$(cat "$WORK/all.list")" ] && [ -z "$(uniq -d "$WORK/all.list")" ] ||
  fail "--list all is not the five sets, each package once: $(cat "$WORK/out")"

[ $failures -eq 0 ] || exit 1
echo "install-deps: all cases passed"

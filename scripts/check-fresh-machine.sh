#!/usr/bin/env bash
# Runs the README's quick-start commands on a fresh machine: makes a minimal
# Debian 12 (bookworm) root with debootstrap from the mirror this machine's
# apt uses, copies a clean clone of HEAD into it, and runs each command of
# the quick-start block, word for word as the README has it, inside the
# root with chroot and an empty environment (HOME, PATH and TERM only).
# Prints how long debootstrap and each command took.  The mounts and the
# root are removed whatever happens, unless --keep is given.
#
# Usage: sudo scripts/check-fresh-machine.sh [--keep] [--root DIR] [--mirror URL]
#   --keep        leave the root (and print its path) for debugging; its
#                 mounts are removed all the same
#   --root DIR    make the root in DIR (must not exist; default: a new
#                 directory under /var/tmp)
#   --mirror URL  the Debian mirror (default: the first of apt's sources
#                 that serves bookworm)
# Needs root (debootstrap, mount, chroot) and the network; installs
# debootstrap when it is missing.  Exit 0 when both commands passed.
# The whole script is one block, read before it runs: editing the file
# while a check runs does not change that check.
{
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
suite=bookworm
keep=0
root=
mirror=

usage() { sed -n '/^# Usage:/,/^# Needs/s/^# \{0,1\}//p' "$0" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --keep) keep=1 ;;
    --root) [ $# -ge 2 ] || usage; root=$2; shift ;;
    --mirror) [ $# -ge 2 ] || usage; mirror=$2; shift ;;
    *) usage ;;
  esac
  shift
done
fail() { echo "check-fresh-machine: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, mount and chroot)"

# ---------------------------------------------------------------- the commands
# The lines of the first ```sh block under "## Quick start", blank lines
# and comments left out.
mapfile -t commands < <(awk '
  /^## / { section = ($0 == "## Quick start") }
  section && !done && /^```sh[[:space:]]*$/ { block = 1; next }
  block && /^```/ { block = 0; done = 1; next }
  block && NF && $1 !~ /^#/ { print }' README.md)
[ ${#commands[@]} -gt 0 ] || fail "no sh block under '## Quick start' in README.md"

# ---------------------------------------------------------------- the mirror
# apt's sources: one-line entries ("deb [options] URI SUITE COMPONENT...") in
# sources.list and *.list, deb822 stanzas (Types, URIs, Suites) in *.sources.
apt_mirror() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v suite="$suite" '
      { sub(/#.*/, "") }
      $1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/ && i < NF) i++; i++ }
        if ($(i + 1) == suite) { print $i; exit }
      }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v suite="$suite" '
      function stanza_end() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && uris != "" && enabled != "no") {
          split(uris, u, " "); print u[1]; found = 1
        }
        types = uris = suites = enabled = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { stanza_end(); if (found) exit; next }
      { line = $0; field = tolower(line); sub(/:.*/, "", field); sub(/^[^:]*:[[:space:]]*/, "", line)
        gsub(/[[:space:]]+/, " ", line)
        if (field == "types") types = line
        else if (field == "uris") uris = line
        else if (field == "suites") suites = line
        else if (field == "enabled") enabled = tolower(line) }
      END { if (!found) stanza_end() }' "$file"
  done
}
if [ -z "$mirror" ]; then
  mirror=$(apt_mirror | head -n 1)
  [ -n "$mirror" ] || fail "apt's sources name no mirror for $suite: give one with --mirror URL"
fi

# ---------------------------------------------------------------- clean-up
mounted=()
cleanup() {
  local status=$? i
  set +e
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" ||
      echo "check-fresh-machine: could not unmount ${mounted[i]}" >&2
  done
  if [ -n "$root" ] && [ -d "$root" ]; then
    # Nothing of the host may still be mounted below the root when it goes.
    if awk -v r="$root/" 'index($5 "/", r) == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
      echo "check-fresh-machine: mounts remain under $root: left in place" >&2
    elif [ $keep -eq 1 ]; then
      echo "check-fresh-machine: the root is kept in $root"
    else
      rm -rf --one-file-system "$root"
    fi
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -z "$root" ]; then
  root=$(mktemp -d /var/tmp/zonvert-fresh.XXXXXX)
else
  [ ! -e "$root" ] || { root_given=$root; root=; fail "$root_given exists"; }
  mkdir -p "$root"
  root=$(realpath "$root")
fi

seconds() { echo $(( $(date +%s) - $1 )); }
times=()
begin=$(date +%s)

# ---------------------------------------------------------------- the root
command -v debootstrap >/dev/null || scripts/install-deps.sh fresh-machine
echo "== debootstrap $suite from $mirror into $root"
start=$(date +%s)
debootstrap --variant=minbase "$suite" "$root" "$mirror"
times+=("debootstrap: $(seconds "$start") s")

# A clean clone of HEAD: what is committed, nothing of the working tree.
if [ -n "$(git -C "$src" status --porcelain --untracked-files=no)" ]; then
  echo "check-fresh-machine: the working tree has uncommitted changes; they are not checked"
fi
git clone -q --no-hardlinks "$src" "$root/root/zonvert"
git -C "$root/root/zonvert" checkout -q --detach "$(git -C "$src" rev-parse HEAD)"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
for dir in proc sys dev dev/pts; do
  mkdir -p "$root/$dir"
  mount --bind "/$dir" "$root/$dir"
  mounted+=("$root/$dir")
done

# ---------------------------------------------------------------- the commands
status=0
for i in "${!commands[@]}"; do
  command=${commands[i]}
  echo "== command $((i + 1)): $command"
  start=$(date +%s)
  rc=0
  chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/sh -c 'cd /root/zonvert && exec /bin/sh -c "$1"' sh "$command" || rc=$?
  times+=("command $((i + 1)): $(seconds "$start") s, exit $rc")
  if [ $rc -ne 0 ]; then status=1; break; fi
done

echo "== check-fresh-machine: times"
times+=("total: $(seconds "$begin") s")
printf '  %s\n' "${times[@]}"
if [ $status -ne 0 ]; then
  fail "a quick-start command failed in a fresh $suite root"
fi
echo "check-fresh-machine: the README's ${#commands[@]} quick-start commands pass in a fresh $suite root"
exit
}

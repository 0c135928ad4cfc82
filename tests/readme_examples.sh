#!/usr/bin/env bash
# Runs the console examples of a Markdown file and compares what they print
# with what the file shows, so the examples cannot drift from the tool.
#
# Usage: readme_examples.sh TOOL SOURCE_DIR FILE...
#   In each ```console block (indented or not) a line starting "$ " is a command, run with
#   bash from SOURCE_DIR with every "build/bin/zonvert" in it replaced by
#   TOOL; the lines after it, up to the next command or the end of the
#   block, are what it prints (standard output and standard error, as a
#   console shows them).
# Exit 0 every example printed what the file shows, 1 otherwise.
set -u
TOOL=$1
SRC=$2
shift 2

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
examples=0

# check FILE LINE COMMAND EXPECTED_FILE: runs one example and compares.
check() {
  local file=$1 line=$2 command=$3 expected=$4
  examples=$((examples + 1))
  (cd "$SRC" && bash -c "${command//build\/bin\/zonvert/\"$TOOL\"}") >"$WORK/got" 2>&1
  if ! cmp -s "$WORK/got" "$expected"; then
    echo "FAIL: $file:$line: \$ $command"
    diff "$expected" "$WORK/got" | sed 's/^/  /'
    failures=$((failures + 1))
  fi
}

for file in "$@"; do
  in_block=0
  indent=0
  command=""
  command_line=0
  number=0
  : >"$WORK/expected"
  while IFS= read -r text || [ -n "$text" ]; do
    number=$((number + 1))
    if [ "$in_block" -eq 0 ]; then
      # A block may be indented (inside a list item): its lines are read
      # with the indentation of its opening fence taken off.
      if [[ "$text" =~ ^(\ *)'```console'$ ]]; then
        in_block=1
        indent=${#BASH_REMATCH[1]}
      fi
      continue
    fi
    text=${text:$indent}
    if [ "$text" = '```' ] || [ "${text:0:2}" = '$ ' ]; then
      [ -n "$command" ] && check "$file" "$command_line" "$command" "$WORK/expected"
      : >"$WORK/expected"
      command=""
      if [ "$text" = '```' ]; then
        in_block=0
      else
        command=${text:2}
        command_line=$number
      fi
      continue
    fi
    printf '%s\n' "$text" >>"$WORK/expected"
  done <"$SRC/$file"
done

if [ "$examples" -eq 0 ]; then
  echo "FAIL: no console example found in $*"
  exit 1
fi
if [ "$failures" -gt 0 ]; then
  echo "$failures of $examples examples failed"
  exit 1
fi
echo "$examples examples printed what the text shows"

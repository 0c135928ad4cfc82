#!/usr/bin/env bash
# End-to-end tests of the zonvert tool, run on the built program with the
# data of the build tree (found by the program itself).
# Usage: test_tool.sh TOOL GROUP SOURCE_DIR
#   GROUP: the name of one of the group_* functions below (convert, errors,
#          names, datum, files, safety, factors, threads, proj, ...)
# Exit 0 all passed, 1 a case failed, 77 skipped (a PROJ program or
# Python 3 missing).  The groups that compare with PROJ make its CTable2
# form of the CONUS grid from the shipped template/conus.las/.los.
set -u
TOOL=$1
GROUP=$2
SRC=$3

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# Under a checker (scripts/run-valgrind.sh sets ZONVERT_TOOL_LAUNCHER) every
# run of the tool goes through it.
if [ -n "${ZONVERT_TOOL_LAUNCHER:-}" ]; then
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$ZONVERT_TOOL_LAUNCHER" "$TOOL" >"$WORK/tool"
  chmod +x "$WORK/tool"
  TOOL=$WORK/tool
fi

failures=0
OUT=$WORK/out
ERR=$WORK/err
RC=0

# run ARGS...: runs the tool, keeping stdout in $OUT, stderr in $ERR, status in RC.
run() {
  "$TOOL" "$@" >"$OUT" 2>"$ERR"
  RC=$?
}
fail() {
  echo "FAIL: $1"
  echo "--- stdout:"; head -c 2000 "$OUT"
  echo "--- stderr:"; head -c 2000 "$ERR"
  failures=$((failures + 1))
}
# expect NAME STATUS EXPECTED_STDOUT: exact stdout and exit status.
expect() {
  local got
  got=$(cat "$OUT")
  [ "$RC" -eq "$2" ] || { fail "$1: exit status $RC, expected $2"; return; }
  [ "$got" = "$3" ] || fail "$1: stdout differs; expected:
$3"
}
# expect_err NAME PATTERN: stderr has a line matching the extended regex.
expect_err() {
  grep -Eq -- "$2" "$ERR" || fail "$1: stderr lacks /$2/"
}
# usage_error NAME ARGS...: status 2, nothing on stdout, a message on stderr.
usage_error() {
  local name=$1
  shift
  run "$@"
  [ "$RC" -eq 2 ] && [ ! -s "$OUT" ] && [ -s "$ERR" ] || fail "usage error $name: $* (status $RC)"
}
# max_diff FILE_A FILE_B COLUMNS_A COLUMNS_B: largest absolute difference
# between the listed columns (awk field numbers, comma-separated) of two files.
max_diff() {
  paste -d ' ' <(tr ',' ' ' <"$1") <(tr ',' ' ' <"$2") | awk -v ca="$3" -v cb="$4" '
    BEGIN { n = split(ca, A, ","); split(cb, B, ",") }
    { for (i = 1; i <= n; i++) { d = $(A[i]) - $(NF0 + B[i]); if (d < 0) d = -d; if (d > m) m = d } }
    END { printf "%.6f\n", m }' NF0=0
}

group_convert() {
  # Points as arguments, metres and degrees; DMS read.
  run to-grid utm:wgs84:33N 45 15 48.2082 16.3738
  expect "arguments" 0 $'500000.000 4982950.400\n602065.207 5340353.594'
  # The exact method is the default; --method legacy gives the exports'
  # maths (a millimetre apart here, 0.3 % for Mercator with a latitude of
  # true scale).
  run to-grid utm:wgs84:33N --method legacy 45 15
  expect "method legacy" 0 "500000.000 4982950.401"
  run to-grid merc:wgs84 --merc-lat-ts 42 --merc-cm 0 40 20
  expect "exact Mercator" 0 "1657015.232 3601085.824"
  run to-grid merc:wgs84 --merc-lat-ts 42 --merc-cm 0 --method legacy 40 20
  expect "legacy Mercator" 0 "1652048.633 3590292.143"
  usage_error "unknown method" to-grid utm:wgs84:33N --method best 45 15
  run to-grid utm:wgs84:33N "48d12'29.52\"N" "16°22'25.68\"E"
  expect "DMS arguments" 0 "602065.207 5340353.594"

  # Units and decimals: exact US survey and international feet, arc-seconds.
  local cases=(
    "-u m 45 15|500000.000 4982950.400"
    "-u us-ft 45 15|1640416.667 16348229.771"
    "-u ft 45 15|1640419.948 16348262.468"
    "-a sec 162000 54000|500000.000 4982950.400"
    "-d 1 45 15|500000.0 4982950.4"
    "-d2 -uus-ft 45 15|1640416.67 16348229.77"
    "--decimals=0 45 15|500000 4982950"
  )
  local c
  for c in "${cases[@]}"; do
    # shellcheck disable=SC2086
    run to-grid utm:wgs84:33N ${c%%|*}
    expect "units: ${c%%|*}" 0 "${c#*|}"
  done

  # Round trips: degrees, arc-seconds and feet, DMS written.
  run to-geo utm:wgs84:33N 602065.207 5340353.594
  expect "to-geo degrees" 0 "48.208199997 16.373799994"
  run to-geo utm:wgs84:33N -a sec -u ft 1640419.948 16348262.468
  expect "to-geo arc-seconds, feet" 0 "162000.00000 54000.00001"
  run to-geo utm:wgs84:33N --angles dms -d 2 602065.207 5340353.594
  expect "to-geo DMS" 0 "48°12'29.52\"N 16°22'25.68\"E"

  # Several inputs in order, standard input as '-', output to a file.
  printf '45 15\n' >"$WORK/a.txt"
  printf '48.2082 16.3738\n' >"$WORK/b.txt"
  "$TOOL" to-grid utm:wgs84:33N "$WORK/a.txt" - "$WORK/b.txt" -o "$WORK/o.txt" \
    <<<'41.9028 12.4964' >"$OUT" 2>"$ERR"
  RC=$?
  expect "-o keeps stdout empty" 0 ""
  [ "$(cat "$WORK/o.txt")" = $'500000.000 4982950.400\n292335.313 4642015.500\n602065.207 5340353.594' ] ||
    fail "inputs in order into -o file"

  # Many lines cross the blocks: one output line per input line, each the
  # same as the line converted alone; a 3 MiB comment line comes out whole
  # (within a --max-line-length above it).
  awk 'BEGIN { for (i = 0; i < 120000; i++) printf "%.6f %.6f p%d\n", 40 + (i % 997) / 100, 12 + (i % 601) / 100, i }' \
    >"$WORK/big.txt"
  head -c 3145728 /dev/zero | tr '\0' 'c' | sed 's/^/# /' >>"$WORK/big.txt"
  printf '\n45 15 last\n' >>"$WORK/big.txt"
  run to-grid utm:wgs84:33N --max-line-length 4000000 "$WORK/big.txt"
  [ "$RC" -eq 0 ] || fail "big input: status $RC"
  [ "$(wc -l <"$OUT")" -eq "$(wc -l <"$WORK/big.txt")" ] || fail "big input: line count"
  local line alone
  for line in 1 54321 120000; do
    alone=$("$TOOL" to-grid utm:wgs84:33N <<<"$(sed -n "${line}p" "$WORK/big.txt")")
    [ "$(sed -n "${line}p" "$OUT")" = "$alone" ] || fail "big input: line $line differs"
  done
  cmp -s <(sed -n 120001p "$OUT") <(sed -n 120001p "$WORK/big.txt") || fail "big input: long comment"
  [ "$(tail -n 1 "$OUT")" = "500000.000 4982950.400 last" ] || fail "big input: last line"
}

group_errors() {
  # Malformed lines: each keeps its place, marked, and is reported; control
  # bytes are quoted escaped, never written raw to the terminal.
  printf 'abc 15 name\n45\n45 15\n45 x\n95 15\n48 518\n\033[2J 15\n' >"$WORK/bad.txt"
  run to-grid utm:wgs84:33N "$WORK/bad.txt"
  expect "malformed lines" 1 $'* * name\n* *\n500000.000 4982950.400\n* *\n* *\n* *\n* *'
  expect_err "malformed 1" "^$WORK/bad.txt:1: not a number: 'abc'$"
  expect_err "malformed 2" "^$WORK/bad.txt:2: second coordinate missing$"
  expect_err "malformed 4" "^$WORK/bad.txt:4: not a number: 'x'$"
  expect_err "malformed 5" "^$WORK/bad.txt:5: latitude outside -90..90 degrees$"
  expect_err "longitude 518" "^$WORK/bad.txt:6: longitude outside -360..360 degrees$"
  expect_err "escaped" "^$WORK/bad.txt:7: not a number: '\\\\x1b\\[2J'$"
  if grep -q $'\033' "$ERR"; then fail "a raw escape byte reached standard error"; fi
  [ "$(grep -c . "$ERR")" -eq 6 ] || fail "malformed lines: one report per bad line"

  # Usage errors and zones that cannot be opened: status 2 and no data.
  usage_error "unknown option" to-grid utm:wgs84:33N --bogus 45 15
  usage_error "odd numbers" to-grid utm:wgs84:33N 45
  usage_error "no zone" to-grid
  usage_error "unknown command" frobnicate
  usage_error "decimals" to-grid utm:wgs84:33N -d 99 45 15
  usage_error "unit" to-grid utm:wgs84:33N -u yards 45 15
  usage_error "shift direction" shift 27to84 45 15
  usage_error "datum on to-grid" to-grid utm:wgs84:33N --datum 27to83 45 15
  usage_error "unknown zone" to-grid spcs27:9999 45 15
  usage_error "no parameters" to-grid 1662 45 15
  usage_error "no projection" to-grid 9000 45 15
  usage_error "geographic system as a zone" to-grid epsg:4267 34 -117
  # A grid unit for a side of latitude and longitude: the side is named,
  # by the user's name or as the input or output of the command.
  local side
  for side in "to-grid spcs83:0405 --from-units m|the input of to-grid" \
              "to-geo spcs83:0405 --to-units m|the output of to-geo" \
              "shift 27to83 --to-units m|the output of shift" \
              "convert nad83 spcs83:0405 --from-units m|nad83"; do
    # shellcheck disable=SC2086
    usage_error "unit of a geographic side: ${side%|*}" ${side%|*} 34 -118
    expect_err "geographic side named: ${side%|*}" "^zonvert: ${side#*|} is geographic: --(from|to)-units does not apply"
  done
  usage_error "hemisphere against the name" to-grid utm:wgs84:33N --hemisphere south 45 15
  expect_err "hemisphere message" "northern hemisphere"
  usage_error "missing input file" to-grid utm:wgs84:33N "$WORK/none.txt"
  usage_error "geojson in DMS" to-geo utm:wgs84:33N --format geojson --angles dms 1 2
  usage_error "factors without a grid" shift 27to83 --factors 34 -117

  # Help, version, empty input.
  local command
  for command in convert to-grid to-geo grid-to-grid shift zones; do
    run "$command" --help
    [ "$RC" -eq 0 ] && head -n 1 "$OUT" | grep -q "^usage: zonvert $command" || fail "$command --help"
  done
  # zonvert help COMMAND is COMMAND --help: its usage and its own lines.
  run help convert
  [ "$RC" -eq 0 ] && head -n 1 "$OUT" | grep -q "^usage: zonvert convert FROM TO" &&
    grep -q "points of FROM to TO" "$OUT" && ! grep -q "^Commands:" "$OUT" || fail "help convert"
  run describe --help
  [ "$RC" -eq 0 ] && [ "$(grep -c "^  describe " "$OUT")" -eq 2 ] || fail "describe --help"
  usage_error "help of no command" help nothing
  # Too few names: the usage line as it is, never an escaped newline.
  usage_error "convert without names" convert
  expect_err "usage of convert" "^usage: zonvert convert FROM TO"
  if grep -qF '\n' "$ERR"; then fail "an escaped newline in the usage message"; fi
  run --help
  [ "$RC" -eq 0 ] && grep -q -- "--decimal-comma" "$OUT" || fail "--help"
  run --version
  [ "$RC" -eq 0 ] && grep -Eq '^zonvert [0-9]+\.[0-9]+\.[0-9]+$' "$OUT" || fail "--version"
  run to-grid utm:wgs84:33N </dev/null
  expect "empty input" 0 ""
}

group_names() {
  # Names, codes and EPSG codes of the same zone agree, hemisphere included.
  local same=(
    "1633|utm:wgs84:33N|45 15"
    "1633|UTM:WGS84:33n|45 15"
    "1633|epsg:32633|45 15"
    "1633 --hemisphere south|utm:wgs84:33S|-30 15"
    "1633 --hemisphere south|epsg:32733|-30 15"
    "-405 -u us-ft|spcs27:0405|34.0522 -118.2437"
    "-405 -u us-ft|spcs27:405|34.0522 -118.2437"
    "7507|epsg:26945|34.0522 -118.2437"
    "7507 -u us-ft|epsg:2229|34.0522 -118.2437"
    "7004 -u ft|epsg:2223|33.45 -112.07"
  )
  local c code name point expected
  for c in "${same[@]}"; do
    IFS='|' read -r code name point <<<"$c"
    # shellcheck disable=SC2086
    expected=$("$TOOL" to-grid $code $point)
    # shellcheck disable=SC2086
    run to-grid $name $point
    expect "name $name" 0 "$expected"
  done
  run to-grid utm:wgs84:33S -30 15
  expect "southern false northing" 0 "500000.000 6681214.647"

  # A zone's default unit is its catalogue unit: US survey feet for State
  # Plane 1927, international feet for Arizona 1983 (epsg:2223).  The two
  # feet differ by 2 ppm: 1.3 ft at 650000 ft.
  run to-grid spcs27:0405 34.0522 -118.2437
  expect "spcs27 feet" 0 "1926178.671 201045.680"
  run to-grid spcs27:0405 -u m 34.0522 -118.2437
  expect "spcs27 metres" 0 "587100.433 61278.846"
  local intl us
  intl=$("$TOOL" to-grid epsg:2223 33.45 -112.07)
  us=$("$TOOL" to-grid 7004 -u us-ft 33.45 -112.07)
  awk -v a="$intl" -v b="$us" 'BEGIN { split(a, x); split(b, y)
    r = x[1] / y[1]; exit !(r > 1.0000019 && r < 1.0000021 && x[1] - y[1] > 1) }' ||
    fail "international against US survey feet: $intl / $us"
  # An EPSG code names its unit: another is a contradiction, not a choice.
  usage_error "EPSG unit contradicted" to-grid epsg:2229 -u ft 34 -118
  expect_err "EPSG unit message" "epsg:2229 is the zone in us-ft"

  # The catalogue listing and its search.
  run zones 0405
  [ "$RC" -eq 0 ] && [ "$(wc -l <"$OUT")" -eq 3 ] && head -1 "$OUT" | grep -q "code  key" &&
    grep -q "spcs27:0405 .*nad27 .*us-ft .*26745 .*NAD27 California V" "$OUT" ||
    fail "zones 0405"
  run zones nowhere
  [ "$RC" -eq 1 ] && [ ! -s "$OUT" ] && [ -s "$ERR" ] || fail "zones without a match"

  # --data points at another data directory: without a catalogue a name
  # cannot resolve, a code still works.
  mkdir -p "$WORK/bare"
  cp "$SRC/template/con_dos.asc" "$WORK/bare/"
  usage_error "no catalogue" to-grid utm:wgs84:33N --data "$WORK/bare" 45 15
  run to-grid 1633 --data "$WORK/bare" 45 15
  expect "code without catalogue" 0 "500000.000 4982950.400"
}

group_datum() {
  # A CONUS grid node: NAD 27 (34, -117) is NAD 83 (34.00001485,
  # -117.00086104); back again; convert between the geographic systems is
  # the same shift.
  run shift 27to83 -d 8 34 -117
  expect "27to83 on a node" 0 "34.00001485 -117.00086104"
  run shift 83to27 -d 8 34.00001485 -117.00086104
  expect "83to27 back" 0 "34.00000000 -117.00000000"
  run convert nad27 epsg:4269 -d 8 34 -117
  expect "convert nad27 nad83" 0 "34.00001485 -117.00086104"
  run shift 27to83 -a sec -d 3 122400 -421200
  expect "27to83 in arc-seconds" 0 "122400.053 -421203.100"

  # A point outside every area keeps its place, marked and reported.
  printf '34 -117 a\n0 0 b\n34 -117 c\n' >"$WORK/pts.txt"
  run shift 27to83 -d 8 "$WORK/pts.txt"
  expect "out of area" 1 $'34.00001485 -117.00086104 a\n* * b\n34.00001485 -117.00086104 c'
  expect_err "out of area" "^$WORK/pts.txt:2: outside every installed datum-shift grid"

  # NAD 27 State Plane to NAD 83 State Plane shifts without being asked,
  # the same as --datum 27to83 and as the three steps one after the other.
  local auto asked steps
  auto=$("$TOOL" grid-to-grid spcs27:0405 spcs83:0405 1926178.671 201045.679)
  asked=$("$TOOL" grid-to-grid spcs27:0405 spcs83:0405 --datum 27to83 1926178.671 201045.679)
  steps=$("$TOOL" to-geo spcs27:0405 -d 12 1926178.671 201045.679 |
    "$TOOL" shift 27to83 -d 12 | "$TOOL" to-grid spcs83:0405)
  [ "$auto" = "1977415.972 561282.178" ] || fail "grid-to-grid with the datum step: $auto"
  [ "$asked" = "$auto" ] || fail "--datum 27to83: $asked"
  [ "$steps" = "$auto" ] || fail "the three steps: $steps"
  run convert spcs27:0405 nad83 -d 8 1926178.671 201045.679
  expect "zone to geographic with the step" 0 "$("$TOOL" to-geo spcs27:0405 -d 12 1926178.671 201045.679 | "$TOOL" shift 27to83 -d 8)"

  # A datum step that does not fit, or two datums without one: refused
  # before any input; --datum none says no step is wanted.
  usage_error "27to83 between WGS 84 zones" grid-to-grid utm:wgs84:33N utm:wgs84:34N --datum 27to83 1 2
  usage_error "83to27 from NAD 27" convert spcs27:0405 spcs83:0405 --datum 83to27 1 2
  # Two datums without an operation between them: refused, both named.
  # (WGS 84 to NAD 27 has EPSG's operations: group operations.)
  usage_error "NAD 27 to DHDN without an operation" convert epsg:4267 epsg:4314 40 -100
  expect_err "datums named" "nad27.*Deutsches Hauptdreiecksnetz"
  run convert wgs84 spcs27:0405 --datum none 34.0522 -118.2437
  expect "--datum none" 0 "1926178.671 201045.680"

  # EPSG's supersession: Amersfoort to WGS 84 takes EPSG:4833, not the
  # superseded EPSG:1112 ranked before it (PROJ gives 51.999030682
  # 4.999620868); the listing marks 1112 superseded.  S-JTSK to ETRS89
  # falls back on the superseded EPSG:4829, its replacement's grid missing,
  # and -v says so.
  run convert -v -d 9 epsg:4289 wgs84 52 5
  expect "superseded operation passed over" 0 "51.999030682 4.999620868"
  expect_err "the replacement named" "1 point by datum step EPSG:4833 "
  run operations epsg:4289 wgs84
  grep -A2 'EPSG:1112 ' "$OUT" | grep -q 'superseded by EPSG:1672, EPSG:15934' || fail "1112 not marked superseded"
  # Every step held to its area: BETA2007 at 55.29 N (its grid reaches
  # there, Germany's area does not), EPSG:1776 pinned at 40 S 100 W.
  run convert -d 6 epsg:4314 epsg:4258 55.29 8.5
  expect "BETA2007 beyond its area" 1 "* *"
  expect_err "BETA2007 beyond its area" "no datum operation applies at this point"
  run convert -d 6 --force-area epsg:4314 epsg:4258 55.29 8.5
  expect "BETA2007 beyond its area, forced" 0 "55.288260 8.499032"
  run convert -d 6 --operation EPSG:1776 epsg:4314 epsg:4258 -40 -100
  expect "pinned beyond its area" 1 "* *"
  run convert -d 6 --force-area --operation EPSG:1776 epsg:4314 epsg:4258 -40 -100
  expect "pinned beyond its area, forced" 0 "-39.998777 -99.993952"
  usage_error "--force-area without a datum step" to-grid --force-area utm:wgs84:33N 50 15
  run convert -v epsg:4156 epsg:4258 48.67 19.7
  expect_err "superseded fallback" "by datum step EPSG:4829 .*superseded by EPSG:8443 \\(used because no replacement can run"
}

group_files() {
  # A CSV export with a header: the id is not the easting; the header goes
  # through with the converted columns renamed.
  printf 'id,easting,northing,elev,desc\n1,1926178.671,201045.679,300,"MON, BRASS"\n' >"$WORK/export.csv"
  run to-geo spcs27:0405 -d 6 "$WORK/export.csv"
  expect "CSV with header" 0 $'id,longitude,latitude,elev,desc\n1,-118.243700,34.052200,300,"MON, BRASS"'

  # PNEZD and PENZD survey files, blank, tab and semicolon separated; no header.
  local files=(
    "pnezd|1 201045.679 1926178.671 300 MON|1 561282.178 1977415.972 300 MON"
    "penzd|1\t1926178.671\t201045.679\t300\tMON|1\t1977415.972\t561282.178\t300\tMON"
    "pnezd|1;201045.679;1926178.671;300;MON|1;561282.178;1977415.972;300;MON"
  )
  local f order input expected
  for f in "${files[@]}"; do
    IFS='|' read -r order input expected <<<"$f"
    printf "$input\n" >"$WORK/survey.txt"
    run grid-to-grid spcs27:0405 spcs83:0405 --order "$order" "$WORK/survey.txt"
    expect "order $order: $input" 0 "$(printf "$expected")"
  done

  # --columns by number and by header name, every other field in place.
  printf 'a,b,c,d\nx,201045.679,y,1926178.671\n' >"$WORK/cols.csv"
  run grid-to-grid spcs27:0405 spcs83:0405 --columns 4,2 "$WORK/cols.csv"
  expect "columns by number" 0 $'a,b,c,d\nx,561282.178,y,1977415.972'
  run grid-to-grid spcs27:0405 spcs83:0405 --columns d,b "$WORK/cols.csv"
  expect "columns by name" 0 $'a,b,c,d\nx,561282.178,y,1977415.972'
  usage_error "column name missing" grid-to-grid spcs27:0405 spcs83:0405 --columns d,z "$WORK/cols.csv"

  # Decimal commas: a file of them is refused unless asked for (before
  # anything is written), never split into two numbers.
  printf '34,05 -118,24\n' >"$WORK/comma.txt"
  usage_error "decimal comma refused" shift 27to83 "$WORK/comma.txt"
  expect_err "decimal comma hint" "decimal commas \\(34,05\\): give --decimal-comma"
  run shift 27to83 --decimal-comma "$WORK/comma.txt"
  expect "decimal comma accepted" 0 "34,050012049 -118,240906983"
  printf 'P;N;E\n1;201045,679;1926178,671\n' >"$WORK/comma.csv"
  run grid-to-grid spcs27:0405 spcs83:0405 --decimal-comma "$WORK/comma.csv"
  expect "semicolons and decimal commas" 0 $'P;N (m);E (m)\n1;561282,178;1977415,972'

  # A byte-order mark does not cost the first point; CR, LF and CR LF line
  # ends stay as they were.
  printf '\357\273\277lat,lon\r\n34,-117\r\n34,-117\r34,-117\n34,-117' >"$WORK/bom.csv"
  run shift 27to83 -d 4 "$WORK/bom.csv"
  [ "$RC" -eq 0 ] && cmp -s "$OUT" <(printf 'lat,lon\r\n34.0000,-117.0009\r\n34.0000,-117.0009\r34.0000,-117.0009\n34.0000,-117.0009') ||
    fail "byte-order mark and line ends: $(od -c "$OUT" | head -5)"

  # GeoJSON: a FeatureCollection of points, longitude first, the other
  # fields as properties; bad lines are left out and reported.
  printf 'id,lat,lon,note\n7,34,-117,"a ""b"""\n8,x,-117,bad\n9,34.5,-117.5,\n' >"$WORK/geo.csv"
  run shift 27to83 --format geojson -d 6 "$WORK/geo.csv"
  [ "$RC" -eq 1 ] || fail "geojson: status $RC"
  python3 - "$OUT" <<'PY' || fail "geojson content"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["type"] == "FeatureCollection" and len(d["features"]) == 2, d
f = d["features"][0]
assert f["geometry"] == {"type": "Point", "coordinates": [-117.000861, 34.000015]}, f
assert f["properties"] == {"id": 7, "note": 'a "b"'}, f
assert d["features"][1]["properties"] == {"id": 9, "note": ""}
PY

  # One JSON type per property column over the whole output, whichever
  # block, thread or input a value comes from: numbers where every value
  # is one (empty values null), else strings.  "elev" turns text on the
  # last line of the second file; "n" has an empty value; "zip" keeps its
  # leading zero; "id" is too long for a double.
  awk 'BEGIN { print "lat,lon,elev,n,zip,id"
    for (i = 0; i < 40000; i++) printf "34.%04d,-117,%d.0,%s,%05d,1234567890123456%d\n", i, i, (i == 7 ? "" : i), i, i % 10 }' \
    >"$WORK/types_a.csv"
  printf 'lat,lon,elev,n,zip,id\n35,-117,n/a,3,12345,1\n' >"$WORK/types_b.csv"
  "$TOOL" shift 27to83 --format geojson -j 3 "$WORK/types_a.csv" "$WORK/types_b.csv" >"$OUT" 2>"$ERR"
  python3 - "$OUT" <<'PY' || fail "one type per GeoJSON column"
import json, sys
features = json.load(open(sys.argv[1]))["features"]
assert len(features) == 40001, len(features)
first, eighth = features[0]["properties"], features[7]["properties"]
assert first == {"elev": "0.0", "n": 0, "zip": "00000", "id": "12345678901234560"}, first
assert eighth["n"] is None, eighth
for f in features:
    p = f["properties"]
    assert isinstance(p["elev"], str) and isinstance(p["zip"], str) and isinstance(p["id"], str), p
    assert p["n"] is None or isinstance(p["n"], int), p
PY
  # Into a file the same.
  "$TOOL" shift 27to83 --format geojson "$WORK/types_a.csv" "$WORK/types_b.csv" -o "$WORK/types.geojson" 2>/dev/null
  cmp -s "$OUT" "$WORK/types.geojson" || fail "GeoJSON into a file differs from standard output"
}

group_safety() {
  # The output is never one of the inputs: refused, the file intact.
  printf '45 15\n' >"$WORK/same.txt"
  usage_error "output is the input" to-grid utm:wgs84:33N "$WORK/same.txt" -o "$WORK/same.txt"
  [ "$(cat "$WORK/same.txt")" = "45 15" ] || fail "the input was touched"
  ln -s "$WORK/same.txt" "$WORK/link.txt"
  usage_error "output is the input through a link" to-grid utm:wgs84:33N "$WORK/same.txt" -o "$WORK/link.txt"
  # A good run replaces the output file whole and leaves no temporary.
  printf 'old\n' >"$WORK/new.txt"
  run to-grid utm:wgs84:33N "$WORK/same.txt" -o "$WORK/new.txt"
  [ "$RC" -eq 0 ] && [ "$(cat "$WORK/new.txt")" = "500000.000 4982950.400" ] &&
    [ "$(ls "$WORK" | grep -c partial)" -eq 0 ] || fail "-o replaced"

  # An unknown zone or a bad option stops before reading: the tool does
  # not wait for input that never ends.
  local rc writer
  mkfifo "$WORK/never"
  for args in "nowhere:1" "utm:wgs84:33N --columns 1"; do
    sleep 30 >"$WORK/never" 2>/dev/null &
    writer=$!
    # shellcheck disable=SC2086
    timeout 10 "$TOOL" to-grid $args <"$WORK/never" >"$OUT" 2>"$ERR"
    rc=$?
    kill "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    [ "$rc" -eq 2 ] || fail "to-grid $args read the input first (status $rc)"
  done

  # Interactive input is answered line by line, before the input ends.
  local answer jobs
  for jobs in 1 2; do
    coproc TOOLPROC { "$TOOL" to-grid utm:wgs84:33N -j "$jobs" 2>/dev/null; }
    echo "45 15" >&"${TOOLPROC[1]}"
    answer=""
    read -r -t 10 answer <&"${TOOLPROC[0]}"
    [ "$answer" = "500000.000 4982950.400" ] || fail "interactive answer with -j $jobs: '$answer'"
    echo "48.2082 16.3738" >&"${TOOLPROC[1]}"
    answer=""
    read -r -t 10 answer <&"${TOOLPROC[0]}"
    [ "$answer" = "602065.207 5340353.594" ] || fail "second interactive answer with -j $jobs: '$answer'"
    exec {TOOLPROC[1]}>&-
    wait "$TOOLPROC_PID"
  done
}

group_factors() {
  command -v proj >/dev/null || { echo "proj not found (Debian proj-bin)"; exit 77; }
  # Convergence and scale factor against PROJ (proj -V) in a Lambert, a
  # Transverse Mercator and a UTM zone.
  local rows=(
    "spcs83:0405|34.0537 -118.2427|+proj=lcc +lat_0=33d30 +lat_1=35d28 +lat_2=34d2 +lon_0=-118 +x_0=2000000.0 +y_0=500000.0 +a=6378137.0 +rf=298.257222101"
    "spcs83:0405|35.2 -120.9|+proj=lcc +lat_0=33d30 +lat_1=35d28 +lat_2=34d2 +lon_0=-118 +x_0=2000000.0 +y_0=500000.0 +a=6378137.0 +rf=298.257222101"
    "utm:wgs84:33N|48.2082 16.3738|+proj=utm +zone=33 +ellps=WGS84"
    "utm:wgs84:33N|61 11.2|+proj=utm +zone=33 +ellps=WGS84"
  )
  local r zone point def got lat lon verbose gamma k
  for r in "${rows[@]}"; do
    IFS='|' read -r zone point def <<<"$r"
    # shellcheck disable=SC2086
    got=$("$TOOL" to-grid "$zone" --factors $point)
    read -r lat lon <<<"$point"
    # shellcheck disable=SC2086
    verbose=$(echo "$lon $lat" | proj -V $def)
    gamma=$(sed -n 's/^Convergence.*\[ *\([-0-9.]*\) *\].*/\1/p' <<<"$verbose")
    k=$(sed -n 's/^Parallel scale (k) *: *\([0-9.]*\).*/\1/p' <<<"$verbose")
    awk -v got="$got" -v g="$gamma" -v k="$k" 'BEGIN { split(got, f)
      dg = f[3] - g; dk = f[4] - k; if (dg < 0) dg = -dg; if (dk < 0) dk = -dk
      exit !(dg < 2e-8 && dk < 2e-8) }' || fail "factors in $zone at $point: $got; PROJ $gamma $k"
  done
  # Elevation and combined factor: R / (R + h), R the mean radius of
  # curvature of GRS 80 at the point; h in the zone's unit (US survey feet).
  run to-grid spcs83:0405 -u us-ft --factors --height 3280.833333 34.0537 -118.2427
  awk -v got="$(cat "$OUT")" 'BEGIN { split(got, f); a = 6378137; e2 = 0.00669438002290
    s = sin(34.0537 * 3.14159265358979 / 180); r = a * sqrt(1 - e2) / (1 - e2 * s * s)
    ef = r / (r + 1000.0); exit !(f[5] - ef < 1e-9 && ef - f[5] < 1e-9 && f[6] - f[4] * ef < 1e-9 && f[4] * ef - f[6] < 1e-9) }' ||
    fail "elevation factor: $(cat "$OUT")"
  # From a PNEZD file: the elevation column; names appended to the header.
  printf 'P,N,E,Z,D\n1,561446.806,1977592.451,1000,a\n' >"$WORK/pnezd.csv"
  run to-geo spcs83:0405 --factors --order pnezd "$WORK/pnezd.csv"
  [ "$RC" -eq 0 ] && head -n 1 "$OUT" | grep -q '^P,Lat,Lon,Z,D,convergence,scale_factor,elevation_factor,combined_factor$' &&
    grep -Eq '^1,34\.0537000..,-118\.24(27000|26999)[0-9]*,1000,a,-0\.1383418.,0\.9999956[45][0-9]*,0\.99984' "$OUT" || fail "factors of a PNEZD file"
}

group_threads() {
  # Every number of workers gives the same output and the same reports, in
  # input order, over many blocks with bad lines among them.
  awk 'BEGIN { srand(3); for (i = 0; i < 200000; i++) {
      if (i % 9973 == 5) print "bad line " i; else printf "%.7f,%.7f,p%d\n", 40 + 10 * rand(), 10 + 8 * rand(), i } }' \
    >"$WORK/many.csv"
  "$TOOL" to-grid utm:wgs84:33N -j 1 "$WORK/many.csv" >"$WORK/one.txt" 2>"$WORK/one.err"
  local jobs
  for jobs in 2 3 8; do
    run to-grid utm:wgs84:33N -j "$jobs" "$WORK/many.csv"
    [ "$RC" -eq 1 ] && cmp -s "$OUT" "$WORK/one.txt" && cmp -s "$ERR" "$WORK/one.err" ||
      fail "-j $jobs differs from -j 1"
  done
  [ "$(wc -l <"$WORK/one.txt")" -eq 200000 ] && [ "$(wc -l <"$WORK/one.err")" -eq 21 ] ||
    fail "lines and reports"
  "$TOOL" to-grid utm:wgs84:33N --format geojson -j 3 "$WORK/many.csv" 2>/dev/null >"$OUT"
  python3 -c 'import json,sys; assert len(json.load(open(sys.argv[1]))["features"]) == 199979' "$OUT" ||
    fail "GeoJSON over many blocks"
}

group_proj() {
  command -v cct >/dev/null || { echo "cct not found (Debian proj-bin)"; exit 77; }
  make_conus_grid
  # The PNEZD example, NAD 27 California V in US survey feet, to NAD 83
  # California V in international feet and in metres, against PROJ with
  # the same NADCON grid (CTable2).
  local example=$SRC/examples/survey-nad27-ca-v.csv
  local l27="+proj=lcc +lat_0=33d30 +lat_1=35d28 +lat_2=34d2 +lon_0=-118 +x_0=609601.2192024384 +y_0=0.0 +a=6378206.4 +b=6356583.8 +units=us-ft"
  local l83="+proj=lcc +lat_0=33d30 +lat_1=35d28 +lat_2=34d2 +lon_0=-118 +x_0=2000000.0 +y_0=500000.0 +a=6378137.0 +rf=298.257222101"
  tail -n +2 "$example" | awk -F, '{ print $3, $2, 0, 0 }' >"$WORK/en.txt"
  local unit tolerance diff
  for unit in ft:0.01 m:0.003; do
    tolerance=${unit#*:}
    unit=${unit%%:*}
    # shellcheck disable=SC2086
    PROJ_DATA=$WORK/grids:${PROJ_DATA:-/usr/share/proj} cct -d 5 +proj=pipeline +step +inv $l27 \
      +step +proj=hgridshift +grids=conus +step $l83 +units=$unit "$WORK/en.txt" |
      awk '{ print $2, $1 }' >"$WORK/proj.txt"
    run convert epsg:26745 spcs83:0405 --to-units "$unit" "$example"
    [ "$RC" -eq 0 ] && [ "$(head -n 1 "$OUT")" = "Point,Northing ($unit),Easting ($unit),Elevation,Description" ] ||
      fail "PNEZD to $unit"
    tail -n +2 "$OUT" | awk -F, '{ print $2, $3 }' >"$WORK/zonvert.txt"
    diff=$(max_diff "$WORK/zonvert.txt" "$WORK/proj.txt" 1,2 3,4)
    echo "NAD 27 CA V (us-ft) -> NAD 83 CA V ($unit): largest difference from PROJ $diff $unit"
    awk -v d="$diff" -v t="$tolerance" 'BEGIN { exit !(d < t) }' || fail "PROJ difference $diff $unit"
  done
  # The EPSG code of the zone in US survey feet gives the same as the key with -u us-ft.
  run convert epsg:26745 epsg:2229 "$example"
  [ "$(cat "$OUT")" = "$("$TOOL" convert spcs27:0405 spcs83:0405 --to-units us-ft "$example")" ] ||
    fail "epsg:2229 against spcs83:0405 in US survey feet"
}

group_names2() {
  # Names as users type them: a UTM zone named by its datum, or by none
  # (WGS 84), blanks around a name; each the same zone as its EPSG code.
  local same=(
    "epsg:26917|utm:nad83:17N|34 -81"
    "epsg:26917|NAD83 / UTM zone 17N|34 -81"
    "epsg:26711|utm:nad27:11|34 -118"
    "epsg:32617|UTM 17N|34 -81"
    "epsg:32617|utm17|34 -81"
    "epsg:32617|UTM zone 17N|34 -81"
    "epsg:32717|utm 17 south|-34 -81"
    "spcs27:0405| spcs27:0405 |34 -118"
    "epsg:2229|urn:ogc:def:crs:EPSG::2229|34 -118"
    "epsg:2229|EPSG 2229|34 -118"
  )
  local c epsg name point expected
  for c in "${same[@]}"; do
    IFS='|' read -r epsg name point <<<"$c"
    # shellcheck disable=SC2086
    expected=$("$TOOL" to-grid "$epsg" $point)
    # shellcheck disable=SC2086
    run to-grid "$name" $point
    expect "alias '$name'" 0 "$expected"
  done

  # Names that are not one zone: refused before any output, saying what to write.
  local refused=(
    "spcs27:405x|did you mean spcs27:0405 \(epsg:26745, NAD27 California V\)"
    "utm:foo:17N|utm:grs80:17N \(epsg:26917, UTM zone 17, GRS 1980\)"
    "2278|zone code 2278 has no parameters.*for the EPSG code write epsg:2278"
    "26917|for the EPSG code write epsg:26917"
    "utm:wgs84:-17|a UTM zone number has no sign"
  )
  local pattern
  for c in "${refused[@]}"; do
    IFS='|' read -r name pattern <<<"$c"
    usage_error "name '$name'" to-grid "$name" 34 -118
    expect_err "name '$name' message" "$pattern"
  done

  # Values from the command line: required by the zones that take them,
  # named by option when missing, ignored by the others.
  usage_error "no --cm" to-grid utm:wgs84:61 34 -81
  expect_err "no --cm names it" "give its central meridian with --cm"
  run to-grid utm:wgs84:61 --cm -81 34 -81
  expect "--cm -81 is zone 17" 0 "$("$TOOL" to-grid utm:wgs84:17 34 -81)"
  usage_error "no --merc values" to-grid merc:wgs84 34 -81
  expect_err "both Mercator options named" "--merc-lat-ts DEG .* and --merc-cm DEG"
  usage_error "no --merc-cm" to-grid 1699 --merc-lat-ts 0 34 -81
  expect_err "--merc-cm named" "give --merc-cm DEG"
  grep -q -- "--merc-lat-ts" "$ERR" && fail "--merc-lat-ts named though given"
  usage_error "no --cm for convert" convert wgs84 1661 --datum none 34 -81
  expect_err "convert names --cm" "--cm"
  usage_error "unit against an EPSG code written with a blank" to-grid "EPSG 2229" -u ft 34 -118
  expect_err "unit against EPSG 2229" "EPSG 2229 is the zone in us-ft"
  run to-grid epsg:3395 45 15
  expect "EPSG:3395 is World Mercator" 0 "1669792.362 5591295.919"
  usage_error "EPSG:3395 with other values" to-grid epsg:3395 --merc-lat-ts 42 --merc-cm 10 45 15
  run to-grid spcs27:0405 --cm 12 --merc-lat-ts 45 34 -118
  expect "values ignored where unused" 0 "$("$TOOL" to-grid spcs27:0405 34 -118)"

  # Datum refusals name the size of the error of skipping the step and do
  # not offer --datum none as the way out.  (NAD 27 and NAD 83 to WGS 84
  # convert by EPSG's operations: group operations.)
  usage_error "NAD 27 to DHDN" convert spcs27:0405 epsg:4314 1926178.671 201045.680
  expect_err "NAD 27 to DHDN size" "metres to hundreds of metres"
  grep -q -- "none" "$ERR" && fail "NAD 27 to DHDN offers --datum none"
  usage_error "NAD 83 to NAD83(CSRS)v2 without grids" convert nad83 epsg:8237 34 -118
  grep -q -- "--datum" "$ERR" && fail "a missing grid offers --datum none"

  # Factors where the projection has no value: the point is not converted.
  run to-grid utm:wgs84:33N --factors 1 104
  [ "$RC" -eq 1 ] && ! grep -q "e+0[5-9]" "$OUT" || fail "factors 89 degrees from the meridian"
  # A point the projection takes but that has no factors (a Lambert apex,
  # a pole of the legacy differences) is reported
  # and not converted either, never a line with '*' factors and status 0.
  local nofactors=(
    "spcs83:0405|90 0"
    "bonne-portugal --method legacy|90 0"
    "soldner-berlin --method legacy|89.99999 13"
  )
  for c in "${nofactors[@]}"; do
    # shellcheck disable=SC2086
    run to-grid ${c%%|*} --factors ${c#*|}
    expect "no factors: ${c%%|*} at ${c#*|}" 1 "* * * *"
    expect_err "no factors: ${c%%|*} reported" "<arguments>:1: no result"
  done
  # At a pole the convergence is its limit along the point's meridian, as
  # PROJ gives it (+-(lon - lon0) for Transverse Mercator and Cassini), not
  # that of a meridian lost in the inverse of the grid values.
  local poles=(
    "utm:wgs84:33N|90 16|1.00000000"
    "utm:wgs84:33N|90 0|-15.00000000"
    "utm:wgs84:33N|-90 16|-1.00000000"
    "soldner-berlin|90 20|6.37279632"
    "bonne-portugal|90 0|8.07795"
  )
  local zone point gamma
  for c in "${poles[@]}"; do
    IFS='|' read -r zone point gamma <<<"$c"
    # shellcheck disable=SC2086
    run to-grid "$zone" --factors $point
    [ "$RC" -eq 0 ] && [ "$(cut -d ' ' -f 3 "$OUT" | cut -c 1-${#gamma})" = "$gamma" ] ||
      fail "convergence of $zone at the pole $point"
  done

  # The catalogue search: every word, any order, without case; a header
  # line; no match is said on standard error, exit 1.
  local searches=(
    "texas central|spcs83:4203"
    "TX 4203|spcs27:4203"
    "epsg:2229|spcs83:0405"
    "2229|spcs83:0405"
    "ca v|spcs27:0405"
    "V CA|spcs83:0405"
  )
  local text key
  for c in "${searches[@]}"; do
    IFS='|' read -r text key <<<"$c"
    # shellcheck disable=SC2086
    run zones $text
    [ "$RC" -eq 0 ] && head -n 1 "$OUT" | grep -q "^ *code  key" && grep -q " $key " "$OUT" ||
      fail "zones $text"
  done
  run zones ca v
  [ "$(wc -l <"$OUT")" -eq 3 ] || fail "zones ca v: California V only"
  run zones no such place
  [ "$RC" -eq 1 ] && [ ! -s "$OUT" ] && grep -q "no zone matches" "$ERR" || fail "zones without a match"
}

# make_conus_grid: PROJ's CTable2 form of the shipped CONUS grid in
# $WORK/grids/conus (skips the group without Python 3).
make_conus_grid() {
  command -v python3 >/dev/null || { echo "python3 not found"; exit 77; }
  mkdir -p "$WORK/grids"
  python3 "$SRC/scripts/make-ctable2.py" "$SRC/template/conus" "$WORK/grids/conus" ||
    { echo "FAIL: the CTable2 grid could not be made"; exit 1; }
}

group_proj_shift() {
  # The NADCON shift both ways against PROJ's on the CTable2 grid made from
  # the same .las/.los files: a wrong record layout, sign or unit in the
  # conversion shows as metres, the interpolation of both as micrometres
  # (the inverse's iteration stops within 0.2 mm).
  command -v cs2cs >/dev/null || { echo "cs2cs not found (Debian proj-bin)"; exit 77; }
  make_conus_grid
  awk 'BEGIN { srand(5); for (i = 0; i < 500; i++) printf "%.9f %.9f\n", 25 + 24 * rand(), -124 + 56 * rand() }' \
    >"$WORK/latlon.txt"
  awk '{ print $2, $1 }' "$WORK/latlon.txt" >"$WORK/lonlat.txt"
  local nad27="+proj=longlat +ellps=clrk66 +nadgrids=conus"
  local nad83="+proj=longlat +ellps=GRS80 +towgs84=0,0,0"
  local direction from to diff
  for direction in 27to83 83to27; do
    if [ "$direction" = 27to83 ]; then from=$nad27 to=$nad83; else from=$nad83 to=$nad27; fi
    # shellcheck disable=SC2086
    PROJ_DATA=$WORK/grids:${PROJ_DATA:-/usr/share/proj} cs2cs -f %.12f $from +to $to \
      "$WORK/lonlat.txt" | awk '{ print $2, $1 }' >"$WORK/proj.txt"
    run shift "$direction" -d 12 "$WORK/latlon.txt"
    [ "$RC" -eq 0 ] && [ "$(wc -l <"$OUT")" -eq 500 ] || fail "shift $direction"
    # Largest distance, metres (111.2 km a degree of latitude).
    diff=$(paste -d ' ' "$OUT" "$WORK/proj.txt" | awk '
      { dn = ($1 - $3) * 111200; de = ($2 - $4) * 111200 * cos($1 * 3.14159265 / 180)
        d = sqrt(dn * dn + de * de); if (d > m) m = d } END { printf "%.2e", m }')
    echo "shift $direction: largest difference from PROJ on the made CTable2 grid $diff m"
    awk -v d="$diff" 'BEGIN { exit !(d < 0.001) }' || fail "shift $direction differs by $diff m"
  done
}

group_layout() {
  # Which fields are the coordinates, the delimiter, the header and JSON
  # numbers, on small files as surveyors and GIS programs write them: each
  # converts right or is refused with status 2 and nothing written.
  local la=$'34.053700004 -118.242699992'          # 1926482.91 201590.81, spcs27:0405
  local griffith=$'34.118400000 -118.300400013'    # 1909075.21 225182.80
  local f

  # Headerless PNEZD and PENZD: a point number is never an easting.
  printf '2001,201590.81,1926482.91,200.00,"MON 0"\n2002,225182.80,1909075.21,201.5,"MON 1"\n' \
    >"$WORK/pnezd.csv"
  usage_error "headerless PNEZD" to-geo spcs27:0405 "$WORK/pnezd.csv"
  expect_err "PNEZD fields shown" "^ +2  '201590.81'$"
  expect_err "PNEZD option named" "--order pnezd"
  run to-geo spcs27:0405 --order pnezd "$WORK/pnezd.csv"
  expect "PNEZD with --order" 0 "2001,${la/ /,},200.00,\"MON 0\"
2002,${griffith/ /,},201.5,\"MON 1\""
  printf '2001 1926482.91 201590.81 200.00 MON 0\n' >"$WORK/penzd.txt"
  usage_error "headerless PENZD" to-geo spcs27:0405 "$WORK/penzd.txt"
  run to-geo spcs27:0405 --order penzd "$WORK/penzd.txt"
  # The converted values stay in their fields: the latitude where the northing was.
  local al="${la#* } ${la% *}"
  expect "PENZD with --order" 0 "2001 $al 200.00 MON 0"
  run to-geo spcs27:0405 --columns 2,3 "$WORK/penzd.txt"
  expect "PENZD with --columns" 0 "2001 $al 200.00 MON 0"
  # Three fields of numbers: an elevation only where the factors ask for one.
  printf '1926482.91 201590.81 285.4\n' >"$WORK/enz.txt"
  usage_error "E N Z without --factors" to-geo spcs27:0405 "$WORK/enz.txt"
  run to-geo spcs27:0405 --factors "$WORK/enz.txt"
  [ "$RC" -eq 0 ] && [ "$(cut -d ' ' -f 1-3 "$OUT")" = "$la 285.4" ] &&
    [ "$(wc -w <"$OUT")" -eq 7 ] || fail "E N Z with --factors: elevation factors"

  # Header names with units, datum tags, abbreviations, other languages:
  # each file holds Los Angeles City Hall, northing or easting first.
  local cases=(
    "Pt,Northing (US ft),Easting (US ft),Elev,Desc|1,201590.81,1926482.91,285.4,CITY HALL|1,@N,@E,285.4,CITY HALL|Pt,Latitude,Longitude,Elev,Desc"
    "N_27,E_27|201590.81,1926482.91|@N,@E|LATITUDE,LONGITUDE"
    "Northing_ft;Easting_ft|201590.81;1926482.91|@N;@E|Latitude;Longitude"
    "OBJECTID,POINT_X,POINT_Y|7,1926482.91,201590.81|7,@E,@N|OBJECTID,LONGITUDE,LATITUDE"
    "FID,X_NAD27,Y_NAD27|7,1926482.91,201590.81|7,@E,@N|FID,LONGITUDE,LATITUDE"
    "Punkt;Rechtswert;Hochwert|A;1926482.91;201590.81|A;@E;@N|Punkt;Longitude;Latitude"
    "Nom;Est;Nord|A;1926482.91;201590.81|A;@E;@N|Nom;Lon;Latitude"
    "Punto,Norte,Este,Cota|A,201590.81,1926482.91,3|A,@N,@E,3|Punto,Latitude,Longitude,Cota"
    "E N|1926482.91 201590.81|@E @N|Lon Lat"
  )
  local c header data expected renamed lat=${la% *} lon=${la#* }
  for c in "${cases[@]}"; do
    IFS='|' read -r header data expected renamed <<<"$c"
    printf '%s\n%s\n' "$header" "$data" >"$WORK/named.csv"
    run to-geo spcs27:0405 "$WORK/named.csv"
    expected=${expected//@N/$lat}
    expect "header $header" 0 "$renamed
${expected//@E/$lon}"
  done
  # Names that do not settle which field is which.
  local refused=(
    "Pt,Northing (US ft),Col3|1,201590.81,1926482.91"
    "id,N_27,E_27,N_83,E_83|1,201590.81,1926482.91,1,2"
    "name,lat,lon|A,34.05,-118.24"
    "Nr;Y;X|A;1926482.91;201590.81"
  )
  for c in "${refused[@]}"; do
    printf '%s\n%s\n' "${c%%|*}" "${c#*|}" >"$WORK/named.csv"
    usage_error "header ${c%%|*}" to-geo spcs27:0405 "$WORK/named.csv"
    expect_err "header ${c%%|*}: option named" "give --columns"
  done
  # A header the tool does not know over exactly two fields of numbers:
  # the fields are the point's, in the zone's own order.
  printf 'A,B\n1926482.91,201590.81\n' >"$WORK/ab.csv"
  run to-geo spcs27:0405 "$WORK/ab.csv"
  expect "unknown names, two numbers" 0 "latitude,longitude
${la/ /,}"

  # A header that comes alone through a pipe waits for its data.
  { printf 'A B\n'; sleep 0.3; printf '2001 1926482.91 201590.81 5\n'; } |
    "$TOOL" to-geo spcs27:0405 >"$OUT" 2>"$ERR"
  RC=$?
  [ "$RC" -eq 2 ] && [ ! -s "$OUT" ] && grep -q "'2001'  ('A')" "$ERR" || fail "header alone in a pipe"

  # Blank-separated with commas in the descriptions is not CSV; a NULL
  # first line is a bad line, not a header.
  printf '1926482.91 201590.81 LOS ANGELES, CA\n1909075.21 225182.80 GRIFFITH, CA\n' >"$WORK/blank.txt"
  run to-geo spcs27:0405 "$WORK/blank.txt"
  expect "commas in descriptions" 0 "$la LOS ANGELES, CA
$griffith GRIFFITH, CA"
  for f in 'NULL NULL' 'N/A N/A'; do
    printf '%s\n1926482.91 201590.81\n1909075.21 225182.80\n' "$f" >"$WORK/null.txt"
    run to-geo spcs27:0405 "$WORK/null.txt"
    expect "first line $f" 1 "* *
$la
$griffith"
    expect_err "first line $f reported" "null.txt:1: not a number"
  done
  # No reading that fits: refused, with the candidates.
  printf '34,05 -118,24\n34,10 -118,30\n' >"$WORK/dc.txt"
  usage_error "decimal commas not asked for" shift 27to83 "$WORK/dc.txt"
  expect_err "decimal comma hint" "give --decimal-comma"
  printf 'one two\nthree four\n' >"$WORK/words.txt"
  usage_error "no numbers" to-geo spcs27:0405 "$WORK/words.txt"
  # A refused input leaves no output file, and no GeoJSON started.
  rm -f "$WORK/out.geojson"
  usage_error "refused into -o" to-geo spcs27:0405 --format geojson -o "$WORK/out.geojson" "$WORK/pnezd.csv"
  [ ! -e "$WORK/out.geojson" ] && [ ! -e "$WORK/out.geojson.zonvert-partial" ] || fail "refused input wrote a file"

  # JSON numbers: decimal points with --decimal-comma, properties as written.
  printf 'Punkt;Rechts;Hoch;H\xc3\xb6he;Nr\nA;602065,207;5340353,594;171,30;007\n' >"$WORK/de.csv"
  run to-geo utm:wgs84:33N --decimal-comma --format geojson "$WORK/de.csv"
  [ "$RC" -eq 0 ] && python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
assert "crs" not in d, d
f = d["features"][0]
assert f["geometry"]["coordinates"] == [16.373799994, 48.208199997], f
assert f["properties"] == {"Punkt": "A", "H\u00f6he": "171,30", "Nr": "007"}, f
' "$OUT" || fail "decimal commas to GeoJSON"
  # The coordinate system: EPSG code of the zone in the unit written;
  # NAD 27 latitude and longitude named; none for NAD 83; refused without one.
  local crs=(
    "convert spcs27:0405 spcs83:0405 --to-units us-ft|urn:ogc:def:crs:EPSG::2229"
    "convert spcs27:0405 spcs83:0405|urn:ogc:def:crs:EPSG::26945"
    "to-geo spcs27:0405|urn:ogc:def:crs:EPSG::4267"
    "convert spcs27:0405 nad83|"
  )
  for c in "${crs[@]}"; do
    # shellcheck disable=SC2086
    run ${c%%|*} --format geojson "$WORK/blank.txt"
    [ "$RC" -eq 0 ] && python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
got = d.get("crs", {}).get("properties", {}).get("name", "")
assert got == sys.argv[2] and len(d["features"]) == 2, (got, sys.argv[2])
if got: assert d["crs"]["type"] == "name"
' "$OUT" "${c#*|}" || fail "GeoJSON crs of ${c%%|*}"
  done
  usage_error "no EPSG code in the unit" convert spcs27:0405 spcs83:0405 --to-units ft --format geojson "$WORK/blank.txt"
  expect_err "no EPSG code message" "EPSG code"
  usage_error "zone from the call" to-grid merc:wgs84 --merc-lat-ts 42 --format geojson 40 20

  # Files that were read wrong with status 0: each is refused now, or read right.
  local wrong=(
    # semicolons and decimal commas, without --decimal-comma
    'Rechtswert;Hochwert\n1926482,91;201590,81\n1909075,21;225182,80\n|give --decimal-comma'
    '1926482,91;201590,81\n|give --decimal-comma'
    # a header with fewer fields than the data: the names some fields off
    'P,N,E\n101,201590.81,1926482.91,285.40,CITY HALL\n|the header names 3 fields and line 2 has 5'
    'OBJECTID,POINT_X,POINT_Y\n7,1926482.91,201590.81,285.40\n|names 3 fields and line 2 has 4'
    # a first line that names the coordinates, not over the data's fields
    'Point 1 Northing Easting\n201590.81 1926482.91\n225182.80 1909075.21\n|line 1 names coordinates'
    # a point field before a grid's two numbers: PNEZD or PENZD
    '1A,201590.81,1926482.91\n101.1,225182.80,1909075.21\n|point field comes before'
    # a point alone, its numbers written with units: no header
    '1926482.91ft 201590.81ft\n|no line has numbers'
    # metres in the header, a zone in US survey feet
    'P,Northing (m),Easting (m)\n101,61445.3,587192.2\n|the header gives the coordinates. unit'
  )
  for c in "${wrong[@]}"; do
    # shellcheck disable=SC2059
    printf "${c%%|*}" >"$WORK/wrong.csv"
    usage_error "read wrong: ${c%%|*}" to-geo spcs27:0405 "$WORK/wrong.csv"
    expect_err "read wrong: ${c%%|*}: message" "${c#*|}"
  done
  # A refusal does not advise an order that reads fields 1 and 2, which
  # here are a point number and a coordinate.
  printf '17,34.0537,-118.2436\n18,34.1184,-118.3013\n' >"$WORK/idll.csv"
  usage_error "point number before latitude and longitude" to-grid spcs83:0405 "$WORK/idll.csv"
  grep -Eq -- "--order.*(latlon|lonlat)" "$ERR" && fail "refusal advises --order latlon"
  usage_error "point number before a grid's numbers" to-geo spcs27:0405 "$WORK/pnezd.csv"
  grep -Eq -- "--order.*(xy|yx)" "$ERR" && fail "refusal advises --order xy"

  printf '1A,201590.81,1926482.91\n101.1,225182.80,1909075.21\n' >"$WORK/pne.csv"
  run to-geo spcs27:0405 --order pnezd "$WORK/pne.csv"
  expect "point field with --order pnezd" 0 "1A,${la/ /,}
101.1,${griffith/ /,}"
  # An elevation column named in metres beside US survey feet: read in metres
  # (300 m is 984.25 US ft, the elevation of the same point without a unit).
  printf 'P,N,E,Elev (m)\n101,201590.81,1926482.91,300\n' >"$WORK/elev_m.csv"
  printf 'P,N,E,Elev\n101,201590.81,1926482.91,984.25\n' >"$WORK/elev_ft.csv"
  run convert spcs27:0405 spcs83:0405 --factors "$WORK/elev_m.csv"
  local metres_line
  metres_line=$(tail -n 1 "$OUT")
  run convert spcs27:0405 spcs83:0405 --factors "$WORK/elev_ft.csv"
  [ "${metres_line##*,300,}" = "$(tail -n 1 "$OUT" | sed 's/.*,984.25,//')" ] ||
    fail "elevation in metres beside US feet: $metres_line"
  # The unit written is named where the header named the unit read.
  printf 'P,Northing (US ft),Easting (US ft)\n101,201590.81,1926482.91\n' >"$WORK/units.csv"
  run convert spcs27:0405 spcs83:0405 "$WORK/units.csv"
  expect "header units renamed" 0 "P,Northing (m),Easting (m)
101,561448.329,1977508.706"
  # Grid values written are named with their unit and the target's datum
  # tag; latitudes and longitudes keep (or get) their plain names.
  local headers=(
    "to-grid spcs83:0405 -u us-ft|lat,lon,name|34.05,-118.24,A|N (US ft),E (US ft),name"
    "to-grid spcs83:0405|Latitude,Longitude|34.05,-118.24|Northing (m),Easting (m)"
    "to-grid spcs83:0405|LATITUDE,LONGITUDE|34.05,-118.24|NORTHING (m),EASTING (m)"
    "convert spcs27:0405 spcs83:0405|P,North_27,East_27|1,201590.81,1926482.91|P,North_83 (m),East_83 (m)"
    "convert spcs27:0405 spcs83:0405|FID,X_NAD27,Y_NAD27|7,1926482.91,201590.81|FID,X_NAD83 (m),Y_NAD83 (m)"
    "convert spcs27:0405 spcs83:0405|P,N_1927,E_1927|1,201590.81,1926482.91|P,N_1983 (m),E_1983 (m)"
    "convert spcs27:0405 utm:wgs84:11N|P,North_27,East_27|1,201590.81,1926482.91|P,Northing (m),Easting (m)"
    "convert spcs27:0405 spcs83:0405 --to-units us-ft|P,Northing,Easting|1,201590.81,1926482.91|P,Northing (US ft),Easting (US ft)"
    "convert spcs27:0405 spcs83:0405 --to-units us-ft|P,Northing_ft,Easting_ft|1,201590.81,1926482.91|P,Northing_ft,Easting_ft"
    "shift 27to83|lat_27,lon_27|34.05,-118.24|lat_83,lon_83"
  )
  for c in "${headers[@]}"; do
    IFS='|' read -r command header data renamed <<<"$c"
    printf '%s\n%s\n' "$header" "$data" >"$WORK/header.csv"
    # shellcheck disable=SC2086
    run $command "$WORK/header.csv"
    [ "$RC" -eq 0 ] && [ "$(head -n 1 "$OUT")" = "$renamed" ] || fail "header $header by $command"
  done
  # What the tool writes it reads back: in the unit its header names, and
  # not in another.
  printf 'lat,lon\n34.05,-118.24\n' >"$WORK/header.csv"
  "$TOOL" to-grid spcs83:0405 "$WORK/header.csv" >"$WORK/written.csv" 2>/dev/null
  run to-geo spcs83:0405 "$WORK/written.csv"
  expect "header read back" 0 $'Latitude,Longitude\n34.050000000,-118.239999998'
  usage_error "header read back in another unit" to-geo spcs83:0405 -u us-ft "$WORK/written.csv"
  expect_err "header read back in another unit" "the header gives the coordinates' unit \('N \(m\)'\)"
  local named=(
    "id,N (sFt),E (sFt)|1,201590.81,1926482.91|1,@N,@E|id,Latitude,Longitude"
    "Shape_X,Shape_Y,OBJECTID|1926482.91,201590.81,7|@E,@N,7|Longitude,Latitude,OBJECTID"
    "P,Northing_Y,Easting_X,,|1,201590.81,1926482.91,,|1,@N,@E,,|P,Latitude,Longitude,,"
    "Pt,Northing,Easting,2024|1,201590.81,1926482.91,7|1,@N,@E,7|Pt,Latitude,Longitude,2024"
  )
  for c in "${named[@]}"; do
    IFS='|' read -r header data expected renamed <<<"$c"
    printf '%s\n%s\n' "$header" "$data" >"$WORK/named.csv"
    run to-geo spcs27:0405 "$WORK/named.csv"
    expected=${expected//@N/$lat}
    expect "header $header" 0 "$renamed
${expected//@E/$lon}"
  done
}

group_output() {
  # -o FILE: a regular file is replaced whole, by rename, when the run has
  # succeeded; anything else is written to as it is.
  printf '45 15\n' >"$WORK/in.txt"
  local good="500000.000 4982950.400"
  no_temporaries() { ! ls -A "$WORK" "$WORK/sub" 2>/dev/null | grep -q zonvert-partial || fail "$1: a temporary file was left"; }

  # A device and a FIFO stay what they were and get the output.
  run to-grid utm:wgs84:33N "$WORK/in.txt" -o /dev/null
  [ "$RC" -eq 0 ] && [ -c /dev/null ] || fail "-o /dev/null: status $RC, $(ls -l /dev/null)"
  mkfifo "$WORK/fifo"
  cat "$WORK/fifo" >"$WORK/from-fifo" &
  local reader=$!
  run to-grid utm:wgs84:33N "$WORK/in.txt" -o "$WORK/fifo"
  wait "$reader"
  [ "$RC" -eq 0 ] && [ -p "$WORK/fifo" ] && [ "$(cat "$WORK/from-fifo")" = "$good" ] ||
    fail "-o FIFO: status $RC, $(ls -l "$WORK/fifo"), got '$(cat "$WORK/from-fifo")'"
  usage_error "-o a directory" to-grid utm:wgs84:33N "$WORK/in.txt" -o "$WORK"
  [ "$("$TOOL" to-grid utm:wgs84:33N "$WORK/in.txt" -o /dev/stdout | cat)" = "$good" ] ||
    fail "-o /dev/stdout into a pipe"

  # Runs that fail before their end leave the earlier file and no temporary:
  # an input missing, a directory, a read error (/proc/self/mem reads as
  # EIO), after a good input.
  local bad
  for bad in "$WORK/missing.txt" "$WORK" /proc/self/mem; do
    [ "$bad" = /proc/self/mem ] && [ ! -r /proc/self/mem ] && continue
    printf 'earlier\n' >"$WORK/kept.txt"
    run to-grid utm:wgs84:33N "$WORK/in.txt" "$bad" -o "$WORK/kept.txt"
    [ "$RC" -eq 2 ] && [ "$(cat "$WORK/kept.txt")" = earlier ] && [ -s "$ERR" ] ||
      fail "failed run with input $bad: status $RC, file '$(cat "$WORK/kept.txt")'"
    no_temporaries "failed run with $bad"
  done

  # A run stopped by a signal leaves the earlier file and no temporary.
  printf 'earlier\n' >"$WORK/kept.txt"
  mkfifo "$WORK/slow"
  "$TOOL" to-grid utm:wgs84:33N -o "$WORK/kept.txt" <"$WORK/slow" 2>/dev/null &
  local pid=$! tries
  exec 9>"$WORK/slow"
  printf '45 15\n' >&9
  for tries in $(seq 50); do ls "$WORK" | grep -q zonvert-partial && break; sleep 0.1; done
  kill -TERM "$pid"
  wait "$pid"
  RC=$?
  exec 9>&-
  [ "$RC" -eq 143 ] && [ "$(cat "$WORK/kept.txt")" = earlier ] || fail "stopped run: status $RC, file '$(cat "$WORK/kept.txt")'"
  no_temporaries "stopped run"

  # The output is no input, standard input included, under any name.
  printf '45 15\n' >"$WORK/same.txt"
  ln "$WORK/same.txt" "$WORK/hard.txt"
  local target
  for target in same.txt hard.txt; do
    "$TOOL" to-grid utm:wgs84:33N -o "$WORK/$target" <"$WORK/same.txt" >"$OUT" 2>"$ERR"
    RC=$?
    [ "$RC" -eq 2 ] && [ "$(cat "$WORK/same.txt")" = "45 15" ] && grep -q "standard input" "$ERR" ||
      fail "standard input is -o $target: status $RC, input now '$(cat "$WORK/same.txt")'"
    "$TOOL" to-grid utm:wgs84:33N - -o "$WORK/$target" <"$WORK/same.txt" >"$OUT" 2>"$ERR"
    [ $? -eq 2 ] && [ "$(cat "$WORK/same.txt")" = "45 15" ] || fail "'-' is -o $target"
  done

  # The replaced file keeps its mode and (run as root) its owner; -o onto a
  # link writes the file it leads to and keeps the link.
  printf 'old\n' >"$WORK/kept.txt"
  chmod 640 "$WORK/kept.txt"
  local owner="nobody:$(id -gn nobody 2>/dev/null)"
  [ "$(id -u)" -eq 0 ] && chown "$owner" "$WORK/kept.txt" 2>/dev/null || owner=""
  local before
  before=$(stat -c '%a %U:%G' "$WORK/kept.txt")
  run to-grid utm:wgs84:33N "$WORK/in.txt" -o "$WORK/kept.txt"
  [ "$RC" -eq 0 ] && [ "$(cat "$WORK/kept.txt")" = "$good" ] &&
    [ "$(stat -c '%a %U:%G' "$WORK/kept.txt")" = "$before" ] ||
    fail "mode and owner: $before became $(stat -c '%a %U:%G' "$WORK/kept.txt")"
  mkdir -p "$WORK/sub"
  printf 'old\n' >"$WORK/sub/real.txt"
  ln -s real.txt "$WORK/sub/link.txt"      # relative, in another directory
  ln -s sub/link.txt "$WORK/chain.txt"     # a link to a link
  ln -s sub/new.txt "$WORK/dangling.txt"   # to a file not there yet
  for target in sub/link.txt chain.txt; do
    printf 'old\n' >"$WORK/sub/real.txt"
    run to-grid utm:wgs84:33N "$WORK/in.txt" -o "$WORK/$target"
    [ "$RC" -eq 0 ] && [ -L "$WORK/$target" ] && [ "$(cat "$WORK/sub/real.txt")" = "$good" ] ||
      fail "-o link $target: status $RC, $(ls -l "$WORK/$target"), file '$(cat "$WORK/sub/real.txt")'"
  done
  run to-grid utm:wgs84:33N "$WORK/in.txt" -o "$WORK/dangling.txt"
  [ "$RC" -eq 0 ] && [ -L "$WORK/dangling.txt" ] && [ "$(cat "$WORK/sub/new.txt")" = "$good" ] ||
    fail "-o a dangling link"
  no_temporaries "links"

  # A link planted at the name the temporary file once had is not followed.
  printf 'victim\n' >"$WORK/victim.txt"
  ln -s "$WORK/victim.txt" "$WORK/out.txt.zonvert-partial"
  run to-grid utm:wgs84:33N "$WORK/in.txt" -o "$WORK/out.txt"
  [ "$RC" -eq 0 ] && [ "$(cat "$WORK/victim.txt")" = victim ] && [ "$(cat "$WORK/out.txt")" = "$good" ] ||
    fail "planted link followed: victim '$(cat "$WORK/victim.txt")'"
  rm -f "$WORK/out.txt.zonvert-partial"

  # Concurrent runs onto one file: each exits 0 and the file is the
  # complete output of one of them, never a mix.
  local k pids=()
  for k in 1 2 3 4; do
    awk -v k="$k" 'BEGIN { for (i = 0; i < 60000; i++) printf "%.6f %.6f p%d\n", 40 + k, 10 + i / 10000, k }' >"$WORK/c$k.txt"
    "$TOOL" to-grid utm:wgs84:33N -j 1 "$WORK/c$k.txt" >"$WORK/c$k.expected"
  done
  for k in 1 2 3 4; do
    "$TOOL" to-grid utm:wgs84:33N -j 1 "$WORK/c$k.txt" -o "$WORK/shared.txt" 2>"$WORK/c$k.err" &
    pids+=($!)
  done
  local matched=0
  for k in 1 2 3 4; do wait "${pids[$((k - 1))]}" || fail "concurrent run $k failed: $(cat "$WORK/c$k.err")"; done
  for k in 1 2 3 4; do cmp -s "$WORK/shared.txt" "$WORK/c$k.expected" && matched=1; done
  [ "$matched" -eq 1 ] || fail "concurrent runs left a mixed file ($(wc -l <"$WORK/shared.txt") lines)"
  no_temporaries "concurrent runs"

  # Closed standard descriptors: messages never land in the output file;
  # a closed standard input reads as empty.
  # (Not under a checker, which needs its own standard error.)
  printf '45 15\n45 15\nbad\n' >"$WORK/mixed.txt"
  if [ -z "${ZONVERT_TOOL_LAUNCHER:-}" ]; then
    "$TOOL" to-grid utm:wgs84:33N "$WORK/mixed.txt" -o "$WORK/closed.txt" 2>&-
    RC=$?
    [ "$RC" -eq 1 ] && [ "$(cat "$WORK/closed.txt")" = "$good"$'\n'"$good"$'\n* *' ] ||
      fail "2>&- : status $RC, output '$(cat "$WORK/closed.txt")'"
  fi
  "$TOOL" to-grid utm:wgs84:33N <&- >"$OUT" 2>"$ERR"
  [ $? -eq 0 ] && [ ! -s "$OUT" ] || fail "<&- : status $?"

  # Every command checks its writes to standard output.
  local args
  for args in "zones" "zones 0405" "--help" "--version" "to-grid --help" "to-grid utm:wgs84:33N 45 15" \
              "to-grid utm:wgs84:33N --format geojson 45 15"; do
    # shellcheck disable=SC2086
    "$TOOL" $args >/dev/full 2>"$ERR"
    RC=$?
    [ "$RC" -eq 2 ] && grep -q "standard output" "$ERR" || fail "zonvert $args >/dev/full: status $RC"
  done
}

group_reading() {
  # A 128 MB address-space limit where the tool can run under one (not
  # under AddressSanitizer or valgrind, which reserve more).
  local limit=131072
  { (ulimit -v "$limit"; "$TOOL" --version) >/dev/null 2>&1; } 2>/dev/null || limit=unlimited
  # Lines beyond the bound: reported bad in their place, the rest read on
  # in bounded memory (a 50 MB line from a pipe; 5 MB under a checker, which
  # is slow), whatever the number of workers.  The time is printed, not
  # checked: bench/bench_line_reader measures the reading.
  local jobs start took size=50000000
  [ -z "${ZONVERT_TOOL_LAUNCHER:-}" ] || size=5000000
  for jobs in 1 3; do
    start=$(date +%s%N)
    ( ulimit -v "$limit"
      { head -c "$size" /dev/zero | tr '\0' 7; printf '\n45 15\n'; } |
        "$TOOL" to-grid utm:wgs84:33N -j "$jobs" >"$OUT" 2>"$ERR" )
    RC=$?
    took=$((($(date +%s%N) - start) / 1000000))
    echo "a line of $size bytes, -j $jobs: $took ms"
    expect "long line, -j $jobs" 1 $' * *\n500000.000 4982950.400'
    expect_err "long line report" "^<stdin>:1: line longer than 1048576 bytes$"
  done

  # --max-line-length N: N bytes pass (the line end not counted), N + 1 do
  # not, with every kind of line end and a long last line without one.
  local rows=(
    "45.0 15.0\n45.00 15.0\n|500000.000 4982950.400\n * *\n|2"
    "45.0 15.0\r\n45.00 15.0\r\n|500000.000 4982950.400\r\n * *\r\n|2"
    "45.00 15.0\r45.0 15.0\r| * *\r500000.000 4982950.400\r|1"
    "45.0 15.0\n45.00 15.000000|500000.000 4982950.400\n * *\n|2"
  )
  local r input expected line
  for r in "${rows[@]}"; do
    IFS='|' read -r input expected line <<<"$r"
    printf "$input" >"$WORK/bound.txt"
    run to-grid utm:wgs84:33N --max-line-length 9 "$WORK/bound.txt"
    [ "$RC" -eq 1 ] && cmp -s "$OUT" <(printf "$expected") || fail "bound 9: $input -> $(od -c "$OUT" | head -3)"
    expect_err "bound 9 report: $input" "bound.txt:$line: line longer than 9 bytes$"
  done
  usage_error "--max-line-length 0" to-grid utm:wgs84:33N --max-line-length 0 45 15

  # An input without a line end ends the run: /dev/zero is no text.
  ( ulimit -v "$limit"; timeout 120 "$TOOL" to-grid utm:wgs84:33N /dev/zero >"$OUT" 2>"$ERR" )
  RC=$?
  [ "$RC" -eq 2 ] && grep -q "not a text input" "$ERR" || fail "/dev/zero: status $RC"
  # Out of memory is a message and status 2, not a crash.
  if [ "$limit" != unlimited ]; then
    ( ulimit -v "$limit"
      { head -c 300000000 /dev/zero | tr '\0' 7; printf '\n'; } |
        "$TOOL" to-grid utm:wgs84:33N --max-line-length 1000000000 >"$OUT" 2>"$ERR" )
    RC=$?
    [ "$RC" -eq 2 ] && grep -q "out of memory" "$ERR" || fail "out of memory: status $RC, $(head -c 300 "$ERR")"
  fi

  # LF, CR LF and CR files: the same output (bench/bench_line_reader
  # measures that they read at the same speed).
  awk 'BEGIN { for (i = 0; i < 100000; i++) printf "%.6f %.6f\n", 40 + (i % 997) / 100, 12 + (i % 601) / 100 }' >"$WORK/lf.txt"
  sed 's/$/\r/' "$WORK/lf.txt" >"$WORK/crlf.txt"
  tr '\n' '\r' <"$WORK/lf.txt" >"$WORK/cr.txt"
  "$TOOL" to-grid utm:wgs84:33N -j 1 "$WORK/lf.txt" >"$WORK/lf.out"
  local kind
  for kind in crlf cr; do
    "$TOOL" to-grid utm:wgs84:33N -j 1 "$WORK/$kind.txt" >"$OUT"
    cmp -s <(tr '\r' '\n' <"$OUT" | tr -s '\n') "$WORK/lf.out" || fail "$kind output differs from LF"
  done

  # Names in messages: control bytes escaped, never written raw.
  local name=$'\033[31mred.txt'
  run to-grid utm:wgs84:33N "$WORK/$name"
  [ "$RC" -eq 2 ] && ! grep -q $'\033' "$ERR" && grep -q '\\x1b\[31mred.txt' "$ERR" || fail "missing file name escaped: $(od -c "$ERR" | head -3)"
  printf '45 15\n45 15\nbad\n' >"$WORK/$name"
  run to-grid utm:wgs84:33N "$WORK/$name"
  [ "$RC" -eq 1 ] && ! grep -q $'\033' "$ERR" && grep -q 'x1b\[31mred.txt:3: ' "$ERR" || fail "report's file name escaped: $(od -c "$ERR" | head -3)"
  for args in $'utm:wgs84:33N\033[2J' $'no\033]0;title\007where'; do
    run to-grid "$args" 45 15
    [ "$RC" -eq 2 ] && ! grep -q $'[\033\007]' "$ERR" || fail "zone name escaped: $(od -c "$ERR" | head -3)"
  done
}

# Damaged data: a grid value that is no shift, a catalogue cut short or
# with an unknown unit, a catalogue that cannot be read.  Each is refused
# with the file named; never a wrong number with exit 0.
group_damaged() {
  local data=$WORK/damaged record=1096 node
  # put FILE OFFSET BYTES: overwrites bytes in place (printf escapes).
  put() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
  # The conus node of NAD 27 (34 N, 117 W): row 57, column 57.
  node=$((57 * record + 4 * 57))
  for value in 'nan:\x00\x00\xc0\x7f' '3e38:\xe6\xb1\x61\x7f'; do
    rm -rf "$data" && cp -r "$SRC/template" "$data"
    put "$data/conus.las" "$node" "${value#*:}"
    run shift 27to83 --data "$data" 34 -117
    [ "$RC" -ne 0 ] && ! grep -qiE 'nan|e\+' "$OUT" || fail "grid value ${value%%:*}: a result with exit $RC"
    expect_err "grid value ${value%%:*}" "conus\.las is damaged: the value at row 57, column 57"
  done

  # A grid cut short is damaged, not missing: named with its path and
  # reason in the listing, and once on stderr with what runs instead.
  rm -rf "$data" && cp -r "$SRC/template" "$data"
  head -c 5000 "$SRC/template/conus.las" >"$data/conus.las"
  run operations --data "$data" nad27 nad83
  grep -q '^4 more cannot run here: 3 need grids not installed, 1 has a damaged grid ' "$OUT" ||
    fail "damaged grid not counted in the line of those that cannot run"
  run operations -v --data "$data" nad27 nad83
  grep -Eq '^ +2  EPSG:1241 .* damaged ' "$OUT" || fail "damaged grid not marked in the listing"
  grep -q "grids: damaged $data/conus.las is damaged: " "$OUT" || fail "damaged grid not named"
  ! grep -q "missing conus" "$OUT" || fail "damaged grid called missing"
  run convert --data "$data" nad27 wgs84 39 -98
  [ "$RC" -eq 0 ] || fail "damaged conus.las: status $RC"
  [ "$(grep -c 'is damaged' "$ERR")" -eq 1 ] || fail "damaged grid not said once"
  expect_err "damaged grid, what runs instead" "^zonvert: grid $data/conus.las is damaged: .*; EPSG:[0-9]+ \\([0-9.]+ m\\) runs instead of EPSG:15851 \\(5 m\\)"
  usage_error "damaged grid pinned" convert --data "$data" --operation EPSG:1241 nad27 nad83 39 -98
  expect_err "damaged grid pinned" "grid $data/conus.las is damaged: .*Replace the damaged files"

  rm -rf "$data" && cp -r "$SRC/template" "$data"
  local cut
  cut=$(grep -bo ',spcs83:0405,' "$SRC/template/zones.csv" | head -n 1 | cut -d: -f1)
  head -c $((cut + 60)) "$SRC/template/zones.csv" >"$data/zones.csv"
  usage_error "catalogue cut short" to-grid spcs83:0405 --data "$data" 34 -118
  expect_err "catalogue cut short" "zones\.csv is damaged: line [0-9]+: "
  sed '0,/,us-ft,/s//,furlong,/' "$SRC/template/zones.csv" >"$data/zones.csv"
  usage_error "unknown unit" to-grid spcs83:0405 --data "$data" 34 -118
  expect_err "unknown unit" "zones\.csv is damaged: line [0-9]+: unknown unit 'furlong'"
  rm "$data/zones.csv" && mkdir "$data/zones.csv"
  usage_error "unreadable catalogue" to-grid spcs83:0405 --data "$data" 34 -118
  expect_err "unreadable catalogue" "cannot read the zone catalogue .*zones\.csv"
}

# describe ZONE --wkt / --projjson: one line, in the zone's unit or -u's,
# with the EPSG code of that unit; refusals.
group_crs() {
  run describe spcs83:0405 --wkt
  [ "$RC" -eq 0 ] && [ "$(wc -l <"$OUT")" -eq 1 ] || fail "wkt: status $RC or not one line"
  grep -q '^PROJCRS\["NAD83 California V",BASEGEOGCRS\["NAD83",.*METHOD\["Lambert Conic Conformal (2SP)",ID\["EPSG",9802\]\].*,ID\["EPSG",26945\]\]$' "$OUT" ||
    fail "wkt of spcs83:0405"
  run describe spcs83:0405 --wkt -u us-ft
  grep -q 'PARAMETER\["Easting at false origin",6561666.666666667,LENGTHUNIT\["US survey foot",0.3048006096012192\],ID\["EPSG",8826\]\].*,ID\["EPSG",2229\]\]$' "$OUT" ||
    fail "wkt of spcs83:0405 in US survey feet"
  run describe epsg:32733 --projjson
  [ "$RC" -eq 0 ] || fail "projjson: status $RC"
  grep -q '^{"$schema":.*"False northing","value":10000000,.*"id":{"authority":"EPSG","code":32733}}$' "$OUT" ||
    fail "projjson of epsg:32733"
  run describe 5029 --wkt
  [ "$RC" -eq 2 ] && [ ! -s "$OUT" ] || fail "a zone code without a row: status $RC"
  expect_err "a zone code without a row" "5029 has no catalogue definition to write as WKT"
  usage_error "wkt of another command" to-grid spcs83:0405 --wkt 34 -118
  expect_err "wkt of another command" "--wkt and --projjson belong to describe"
  usage_error "describe without a zone" describe --wkt
  usage_error "describe a call zone without its meridian" describe 1661 --wkt
  expect_err "describe a call zone without its meridian" "give its central meridian with --cm"
}

# Areas of use: the zones at a point, the zone the point lies in first; a
# zone's whole row; points outside the area counted on standard error (exit
# 0) or, with --strict, bad points.
group_area() {
  # A dozen US cities (the zone from the city's county): the first line
  # names the zone, an overlap line follows where areas of several State
  # Plane zones hold the point (0: none, 1: one, naming the other zone).
  local cities=(
    "Austin|30.2672 -97.7431|Texas Central (State Plane 4203)|Texas South Central"
    "Los Angeles|34.05 -118.25|California V (State Plane 0405)|California VII"
    "Houston|29.7604 -95.3698|Texas South Central (State Plane 4204)|"
    "Dallas|32.7767 -96.7970|Texas North Central (State Plane 4202)|"
    "Denver|39.7392 -104.9903|Colorado Central (State Plane 0502)|Colorado North"
    "Chicago|41.8781 -87.6298|Illinois East (State Plane 1201)|"
    "New York|40.7128 -74.0060|New York Long Island (State Plane 3104)|New Jersey"
    "Seattle|47.6062 -122.3321|Washington North (State Plane 4601)|Washington South"
    "Miami|25.7617 -80.1918|Florida East (State Plane 0901)|"
    "Phoenix|33.4484 -112.0740|Arizona Central (State Plane 0202)|"
    "Atlanta|33.7490 -84.3880|Georgia West (State Plane 1002)|"
    "Boston|42.3601 -71.0589|Massachusetts Mainland (State Plane 2001)|"
  )
  local c city point zone other
  for c in "${cities[@]}"; do
    IFS='|' read -r city point zone other <<<"$c"
    # shellcheck disable=SC2086
    run zones --at $point
    [ "$RC" -eq 0 ] && head -n 1 "$OUT" | grep -qF ": $zone." || fail "zones --at $city: $(head -n 1 "$OUT")"
    if [ -n "$other" ]; then
      sed -n '2,/^$/p' "$OUT" | tr '\n' ' ' | grep -qE "^Overlap: .*State Plane zones hold the point: .*$other.* the county .* decides" ||
        fail "zones --at $city: no overlap with $other"
    else
      grep -q "^Overlap" "$OUT" && fail "zones --at $city: an overlap said where none is"
    fi
    # The first zone's heading comes right after the table's header.
    [ "$(sed -n '/^ *code  key/{n;p;q}' "$OUT")" = "$zone" ] || fail "zones --at $city: first heading"
  done

  # Los Angeles: the zone's rows, current realization first, each with its
  # unit; the NAD 27-only zone VII after V, said to be superseded; no row
  # whose area does not hold the point.
  run zones --at 34.05 -118.25
  local order keys
  keys=$(awk '$1 ~ /^-?[0-9]+$/ && $2 ~ /:/ {print $2; next} /^ +epsg:/ {print $1}' "$OUT")
  order=$(echo "$keys" | grep -nE '^(epsg:6423|epsg:6424|epsg:2770|spcs83:0405|spcs27:0405|spcs27:0407|utm:wgs84:11N)$' |
    cut -d: -f2- | tr '\n' ' ')
  [ "$order" = "epsg:6423 epsg:6424 epsg:2770 spcs83:0405 spcs27:0405 spcs27:0407 utm:wgs84:11N " ] ||
    fail "zones --at Los Angeles: order '$order'"
  grep -qE '^ *-405 +spcs27:0405 +lcc +nad27 +us-ft +26745 +NAD27 California V' "$OUT" ||
    fail "zones --at: the row of spcs27:0405"
  grep -qE '^ +epsg:6424 +lcc +NAD83\(2011\) +us-ft +6424 +NAD83\(2011\) / California zone 5 \(ftUS\)$' "$OUT" ||
    fail "zones --at: the row of epsg:6424 (short datum, unit)"
  grep -qF "California VII (0407, superseded datums only)" "$OUT" || fail "zones --at: VII superseded"
  echo "$keys" | grep -qxE 'spcs83:0401|utm:wgs84:12N|utm:wgs84:11S|nad83' &&
    fail "zones --at: a zone whose area does not hold the point, or a geographic system"
  # Every table line is as wide as the header says: the name column starts
  # where the header's does.
  local at
  at=$(grep -m1 '^ *code  key' "$OUT" | awk '{print index($0, "name")}')
  awk -v at="$at" '/^ *-?[0-9]* +(epsg|spcs|utm|merc)/ && substr($0, at - 2, 2) != "  " {bad = 1} END {exit bad}' "$OUT" ||
    fail "zones --at: the name column is not aligned"

  # Cases: ARGS | a key that must be listed | one that must not.
  local c args want unwanted
  for c in "--at 52 179.9|spcs83:5010|utm:wgs84:60S" "--at 52 -170|spcs83:5010|utm:wgs84:01S" \
           "--at 52 -530|spcs83:5010|spcs83:0405" "--at -33.9 151.2|utm:wgs84:56S|utm:wgs84:56N" \
           "utm --at 34.05 -118.25|utm:wgs84:11N|spcs83:0405"; do
    IFS='|' read -r args want unwanted <<<"$c"
    # shellcheck disable=SC2086
    run zones $args
    [ "$RC" -eq 0 ] && grep -qE " $want " "$OUT" && ! grep -qE " $unwanted " "$OUT" ||
      fail "zones $args: lists $unwanted or not $want (exit $RC)"
  done
  run zones spcs --at 0 -30
  [ "$RC" -eq 1 ] && [ ! -s "$OUT" ] || fail "zones --at in the ocean: exit $RC"
  expect_err "zones --at in the ocean" "no zone matching 'spcs' has an area of use that holds 0 -30"
  usage_error "--at latitude beyond 90" zones --at 95 0
  usage_error "--at one number" zones --at 34
  usage_error "--at a word" zones --at north 10

  # describe: every column labelled, then the zone as opened.
  run describe spcs83:0405
  [ "$RC" -eq 0 ] || fail "describe: exit $RC"
  for want in '^key +spcs83:0405$' '^epsg +26945$' '^epsg_us_ft +2229$' '^south +32\.76$' \
               '^west +-121\.42$' '^north +35\.81$' '^east +-114\.12$' '^south_s +$' \
               '^definition +\+proj=lcc ' '^superseded +[0-9]+$' '^zone code +7507$' \
               '^method +exact$' '^grid unit +m$' \
               '^area of use +south 32\.76, west -121\.42, north 35\.81, east -114\.12 \(degrees\)$'; do
    grep -qE -- "$want" "$OUT" || fail "describe spcs83:0405: no line /$want/"
  done
  run describe epsg:32733
  grep -qE '^area of use +south -80, west 12, north 0, east 18 ' "$OUT" &&
    grep -qE '^hemisphere +south' "$OUT" || fail "describe epsg:32733: the southern area"
  run describe nad83
  [ "$RC" -eq 0 ] && grep -qE '^west +167\.65$' "$OUT" && ! grep -q 'zone as opened' "$OUT" ||
    fail "describe nad83: a geographic row, nothing opened"
  run describe 1661
  [ "$RC" -eq 0 ] && grep -qE '^south +$' "$OUT" && grep -q 'zone not opened: .*central meridian' "$OUT" ||
    fail "describe 1661: the row, and why the zone did not open"
  usage_error "describe unknown" describe spcs83:9999
  usage_error "describe without a zone" describe

  # Points outside the area: counted with their first lines, converted.
  printf '48.2 16.37\n16.37 48.2\n47.1 15.4\n15.4 47.1\n' >"$WORK/swapped.txt"
  run to-grid utm:wgs84:33N "$WORK/swapped.txt"
  [ "$RC" -eq 0 ] && [ "$(wc -l <"$OUT")" -eq 4 ] && ! grep -q '\*' "$OUT" ||
    fail "outside points: exit $RC or not converted"
  expect_err "outside points" "^zonvert: 2 points lie outside the area of use of utm:wgs84:33N by more than 3 degrees .*: .*swapped\.txt:2, .*swapped\.txt:4; converted"
  run to-grid utm:wgs84:33N --strict "$WORK/swapped.txt"
  [ "$RC" -eq 1 ] && [ "$(grep -c '\*' "$OUT")" -eq 2 ] || fail "--strict: exit $RC or not 2 bad points"
  expect_err "--strict" "swapped\.txt:2: outside the area of use of utm:wgs84:33N \(by more than 3 degrees"
  expect_err "--strict" "swapped\.txt:4: outside the area of use"
  grep -q 'points lie outside' "$ERR" && fail "--strict: the summary line as well"
  run to-grid utm:wgs84:33N --strict 48.2 16.37
  [ "$RC" -eq 0 ] && [ ! -s "$ERR" ] || fail "--strict, a point inside: exit $RC"

  # Grid input: the geographic position of the point; transforms by the
  # source's position against either zone; a shift is not checked.
  for c in "to-geo utm:wgs84:33N|5339000 600000" "convert utm:wgs84:33N wgs84|5339000 600000" \
           "grid-to-grid utm:wgs84:33N utm:wgs84:34N|300000 5339000" \
           "convert nad83 spcs83:0405|34.05 -80" "to-grid spcs83:5010|52 0"; do
    IFS='|' read -r args point <<<"$c"
    # shellcheck disable=SC2086
    "$TOOL" $args <<<"$point" >"$OUT" 2>"$ERR"
    RC=$?
    [ "$RC" -eq 0 ] && grep -q '^zonvert: 1 point lies outside the area of use of .*<stdin>:1;' "$ERR" ||
      fail "$args $point: no outside report (exit $RC)"
  done
  for c in "grid-to-grid utm:wgs84:33N utm:wgs84:34N|600000 5339000" "convert nad27 nad83|34 -118" \
           "shift 27to83|16.37 48.2" "to-grid spcs83:5010|52 -179.9"; do
    IFS='|' read -r args point <<<"$c"
    # shellcheck disable=SC2086
    "$TOOL" $args <<<"$point" >"$OUT" 2>"$ERR"
    grep -q 'outside the area' "$ERR" && fail "$args $point: reported outside"
  done

  # Many points, many threads: the count in full, the first ten lines by
  # their numbers in the input (blocks converted out of order).
  awk 'BEGIN { for (i = 1; i <= 300000; i++) print (i % 25000 == 0 ? "16.37 48.2" : "48.2 16.37") }' >"$WORK/many.txt"
  run to-grid utm:wgs84:33N -j 4 "$WORK/many.txt"
  [ "$RC" -eq 0 ] || fail "many points: exit $RC"
  expect_err "many points" "^zonvert: 12 points lie outside .*many\.txt:25000, .*many\.txt:50000, .*many\.txt:250000, \.\.\.; converted"
}

group_epsg() {
  # EPSG rows (epsg:N of systems the zone list lacks): EPSG's definition
  # (values from PROJ 9.1 for the same codes), the exact method only.
  run to-grid epsg:5070 40 -100
  expect "CONUS Albers" 0 "-338390.588 1894100.140"
  run to-grid epsg:2046 -26 15.5
  expect "south-orientated westing, southing" 0 "-50059.251 2876930.325"
  usage_error "legacy method of an EPSG row" to-grid epsg:5070 --method legacy 40 -100
  expect_err "legacy method of an EPSG row" "exact method only"
  run zones "Conus Albers"
  grep -q 'epsg:5070 .*NAD83 / Conus Albers' "$OUT" || fail "zones finds epsg:5070 by its name"

  # A bare number that is a zone code and an EPSG code (7528: NAD83
  # Michigan South, and EPSG's WISCRS Adams and Juneau 3,400 km away) is
  # read neither way by any command: refused with both readings named,
  # nothing written.  zone:N and epsg:N choose.
  local args
  for args in "to-grid 7528 44 -89.8" "convert 7528 nad83 1 2" "describe 7528" \
              "describe 7528 nad27" "operations 7528 nad27"; do
    # shellcheck disable=SC2086
    usage_error "bare number read two ways: $args" $args
    expect_err "both readings: $args" "zone code 7528 and as EPSG code 7528"
  done
  run to-grid zone:7528 44 -84.4
  [ "$RC" -eq 0 ] || fail "zone:7528 opens the zone code"
  run to-grid epsg:7528 44 -89.8
  [ "$RC" -eq 0 ] || fail "epsg:7528 opens the EPSG code"
}

# largest_metres FILE_A FILE_B: the largest distance in metres between the
# latitude, longitude of the first two fields of each line of two files
# (blank or tab separated), 111.2 km a degree of latitude.
largest_metres() {
  paste -d ' ' <(awk '{ print $1, $2 }' "$1") <(awk '{ print $1, $2 }' "$2") | awk '
    { dn = ($1 - $3) * 111200; de = ($2 - $4) * 111200 * cos($1 * 3.14159265 / 180)
      d = sqrt(dn * dn + de * de); if (d != d || $3 == "inf" || $1 == "*") d = 1e9
      if (d > m) m = d } END { printf "%.2e", m }'
}

group_operations() {
  # zonvert operations FROM TO: the registry's operations between the two
  # datums, the one a point takes first on top, with accuracy and grids.
  run operations epsg:4314 epsg:4258
  [ "$RC" -eq 0 ] || fail "operations DHDN ETRS89: status $RC"
  head -n 1 "$OUT" | grep -Eq '^rank +code +accuracy +grids +name$' || fail "operations header"
  # The ones that can run first, in the order points take them (BETA2007
  # on top); those whose grids are missing (Saarland's 1 cm grid) are
  # counted in one line, and listed after them, ranked, with -v.
  grep -Eq '^ +1  EPSG:15948 +0\.9 m +found +DHDN to ETRS89 \(8\)$' "$OUT" ||
    fail "the first operation that can run on top"
  ! grep -q 'EPSG:9310' "$OUT" && [ "$(tail -n 1 "$OUT")" = \
    "3 more cannot run here: grids not installed ('zonvert operations -v epsg:4314 epsg:4258' lists them)" ] ||
    fail "operations that cannot run counted in one line"
  local listed
  listed=$(grep -E '^ +[0-9]+  EPSG' "$OUT" | awk '{ print $1 ":" $2 }' | tr '\n' ' ')
  run operations -v epsg:4314 epsg:4258
  [ "$(grep -E '^ +[0-9]+  EPSG' "$OUT" | awk '{ print $1 ":" $2 }' | tr '\n' ' ')" = \
    "${listed}7:EPSG:9310 8:EPSG:9338 9:EPSG:9940 " ] && ! grep -q 'more cannot run' "$OUT" ||
    fail "-v: the ones that cannot run after the others, ranked on"
  grep -Eq '^ +area: Germany - onshore.*; south 47\.27, west 5\.86, north 55\.09, east 15\.04$' "$OUT" ||
    fail "area of use of EPSG:15948"
  grep -Eq '^ +grids: BETA2007\.gsb \(.*BETA2007\.gsb\)$' "$OUT" || fail "grid found, with its path"
  grep -Eq '^ +[0-9]+  EPSG:1776 +[0-9.]+ m +none +DHDN to ETRS89 \(2\)$' "$OUT" ||
    fail "a Helmert operation listed"
  # A grid that is not there: listed as missing, by every name it is looked for under.
  run operations nad27 nad83
  [ "$RC" -eq 0 ] || fail "operations NAD 27 NAD 83: status $RC"
  grep -Eq '^ +1  EPSG:1241 +0\.15 m +found +NAD27 to NAD83 \(1\)$' "$OUT" || fail "CONUS NADCON first"
  run operations -v nad27 nad83
  grep -Eq '^ +[0-9]+  EPSG:1313 +1\.5 m +missing +NAD27 to NAD83 \(4\)$' "$OUT" ||
    fail "Canadian NTv2 listed as missing"
  grep -Eq '^ +grids: missing NTv2_0\.gsb' "$OUT" || fail "the missing grid named"
  # Reversed: run against EPSG's direction.
  run operations nad83 nad27
  grep -Eq '^ +1  EPSG:1241 +0\.15 m +found +NAD27 to NAD83 \(1\) \(reversed\)$' "$OUT" ||
    fail "reversed operation"
  # A side that is no system: exit 2; one datum on both sides: no step.
  usage_error "operations of an unknown side" operations nosuch nad83
  run operations nad27 spcs27:0405
  [ "$RC" -eq 0 ] && [ ! -s "$OUT" ] || fail "operations on one datum: status $RC"
  expect_err "one datum" "share a datum: no datum step is needed"
  usage_error "operations without TO" operations nad27

  # --epoch: time-dependent operations at the points' coordinate epoch
  # (ITRF2014 to NAD83(2011), EPSG:8970; PROJ gives the same digits),
  # refused without one, never run at the reference epoch.
  run convert --epoch 2024.5 epsg:9000 epsg:6318 40 -100
  expect "--epoch 2024.5" 0 "39.999994362 -99.999985718"
  usage_error "time-dependent without --epoch" convert epsg:9000 epsg:6318 40 -100
  expect_err "time-dependent without --epoch" 'EPSG:8970 .*time-dependent.*epoch'
  usage_error "--epoch that is no year" convert --epoch soon epsg:9000 epsg:6318 40 -100
  usage_error "--epoch of a command without a datum step" zones --epoch 2020

  # describe FROM TO: the sides and every candidate, labelled.
  run describe spcs27:2111 utm:wgs84:16N
  [ "$RC" -eq 0 ] || fail "describe pair: status $RC"
  for pattern in '^transformer$' '^from +spcs27:2111 \(zone spcs27:2111, datum North American Datum 1927\)$' \
      '^to +utm:wgs84:16N \(zone ' '^datum step +EPSG operation, [0-9]+ candidates? ' \
      '^operation 1$' '^code +EPSG:[0-9]+' '^accuracy +[0-9.]+ m$' '^bounds +south '; do
    grep -Eq -- "$pattern" "$OUT" || fail "describe pair lacks /$pattern/"
  done
  run describe epsg:4314 epsg:4258 --operation EPSG:1776
  grep -Eq '^code +EPSG:1776$' "$OUT" && [ "$(grep -c '^operation ' "$OUT")" -eq 1 ] ||
    fail "describe with a pinned operation"
  usage_error "--wkt of a pair" describe epsg:4314 epsg:4258 --wkt
  run describe epsg:4314
  [ "$RC" -eq 0 ] && grep -q '^epsg:4314: a geographic CRS of the EPSG registry' "$OUT" ||
    fail "describe a registry geographic CRS"

  # GeoJSON of latitude and longitude names the geographic CRS of the
  # datum they are on (not the zone's projected code).
  local geo
  for geo in "epsg:2000 400000 2000000|4600" "epsg:31467 3500000 5500000|4314"; do
    # shellcheck disable=SC2086
    run to-geo ${geo%%|*} --format geojson
    grep -q "\"urn:ogc:def:crs:EPSG::${geo#*|}\"" "$OUT" || fail "GeoJSON crs of to-geo ${geo%%|*}"
  done
  # A registry geographic CRS the catalogue lacks is named by its code, as
  # the engine reads it (zv_crs_describe), in any spelling.
  run convert utm:wgs84:32N epsg:4314 --format geojson 500000 5500000
  grep -q '"urn:ogc:def:crs:EPSG::4314"' "$OUT" || fail "GeoJSON crs of epsg:4314"
  # Every spelling the engine reads names the system by its code.
  local spelling
  for spelling in "EPSG 4314" "EPSG::4314" "http://www.opengis.net/def/crs/EPSG/0/4314"; do
    run convert utm:wgs84:32N "$spelling" --format geojson 500000 5500000
    grep -q '"urn:ogc:def:crs:EPSG::4314"' "$OUT" || fail "GeoJSON crs of $spelling"
  done

  # --verbose: the operation(s) and accuracy on standard error, the points
  # on standard output as without it.
  run convert -v epsg:4314 epsg:4258 -d 8 52 10
  expect "verbose DHDN to ETRS89" 0 "51.99862893 9.99878638"
  expect_err "verbose candidates" '^zonvert: datum step: [0-9]+ candidate operations, the most accurate first'
  expect_err "verbose operation taken" '^zonvert: 1 point by datum step EPSG:15948 DHDN to ETRS89 \(8\), accuracy 0\.9 m, area of use Germany.*grids BETA2007\.gsb \('
  # Points in several areas: each operation taken, with its count.
  printf '34 -118\n40 -100\n21.5 -79\n' >"$WORK/nad27.txt"
  run convert --verbose nad27 wgs84 "$WORK/nad27.txt"
  [ "$RC" -eq 0 ] || fail "verbose NAD 27 to WGS 84: status $RC"
  expect_err "two points by NADCON" '^zonvert: 2 points by datum step EPSG:15851 NAD27 to WGS 84 \(79\), accuracy 5 m, .*grids conus\.las \('
  expect_err "one point in Cuba" '^zonvert: 1 point by datum step EPSG:15978 NAD27 to WGS 84 \(88\), accuracy 1 m, area of use Cuba '
  run convert -v --operation EPSG:1776 epsg:4314 epsg:4258 52 10
  expect_err "verbose pinned" '^zonvert: datum step EPSG:1776 DHDN to ETRS89 \(2\), accuracy 3 m, area of use Germany'
  run convert --verbose spcs83:0405 nad83 1977415.972 561282.178
  expect_err "verbose, one datum" '^zonvert: no datum step \(both sides on one datum\)$'
  run to-grid -v utm:wgs84:33N 45 15
  expect_err "verbose to-grid" "^zonvert: no datum step \\(latitude and longitude on the zone's own datum\\)$"
  usage_error "verbose of zones" zones -v texas

  # A pinned operation: that one, in the direction needed; one that does
  # not join the datums, or is unknown, is refused before any input.
  run convert --operation EPSG:1776 -d 10 epsg:4258 epsg:4314 52 10
  [ "$RC" -eq 0 ] || fail "pinned Helmert reversed: status $RC"
  usage_error "operation between other datums" convert --operation EPSG:1241 epsg:4314 epsg:4258 52 10
  usage_error "unknown operation" convert --operation EPSG:99999999 epsg:4314 epsg:4258 52 10
  usage_error "--operation of to-grid" to-grid --operation EPSG:1241 utm:wgs84:33N 45 15

  # A missing grid: refused by name with where to put it, nothing written.
  run convert --operation EPSG:1313 epsg:4267 epsg:4269 -o "$WORK/never.txt" 45 -75
  [ "$RC" -eq 2 ] && [ ! -e "$WORK/never.txt" ] || fail "missing grid: status $RC, or a file written"
  expect_err "missing grid named" 'NTv2_0\.gsb'
  expect_err "where to put it" 'ZONVERT_DATA'
  # Unpinned: NAD 83 to NAD83(CSRS)v2 has only grid operations, chains
  # too (the Canadian grids, not shipped): refused, never converted
  # without a step.  NAD 83 to NAD83(HARN), whose HARN grids are not
  # shipped either, takes EPSG's chain through WGS 84 (5 m, as PROJ does:
  # 33.999995103 -117.999987915) and says what it lost.
  run convert nad83 epsg:8237 -o "$WORK/never.txt" 40 -100
  [ "$RC" -eq 2 ] && [ ! -e "$WORK/never.txt" ] || fail "CSRS without grids: status $RC"
  expect_err "CSRS grids named" 'can run: .*BC_93_98\.GSB .*for EPSG:[0-9]+.* Put one of them into the data directory .*ZONVERT_DATA or PROJ_DATA'
  run convert -d 9 nad83 epsg:4152 34 -118
  expect "HARN through WGS 84" 0 "33.999995103 -117.999987915"
  expect_err "HARN chain said" "hpgn\.las is not installed; EPSG:[0-9]+ \(0\.05 m\) cannot run: EPSG:1188 \+ EPSG:1900 \(5 m, through another datum\) runs instead"

  # NAD 27 State Plane to WGS 84 UTM (the refusal of earlier versions is
  # gone), the Michigan zones included, with the accuracy stated.
  local zone
  for zone in "spcs27:0405 utm:wgs84:11N 1926178.671 201045.679" \
              "spcs27:2111 utm:wgs84:16N 1640000 500000" \
              "spcs27:2112 utm:wgs84:16N 2000000 500000" \
              "spcs27:2113 utm:wgs84:17N 2000000 300000"; do
    # shellcheck disable=SC2086
    run convert -v $zone
    [ "$RC" -eq 0 ] && grep -Eq '^[0-9]+\.[0-9]{3} [0-9]+\.[0-9]{3}$' "$OUT" ||
      fail "NAD 27 zone to WGS 84 UTM: $zone"
    expect_err "accuracy stated: $zone" '^zonvert: 1 point by datum step EPSG:[0-9]+ .*, accuracy [0-9.]+ m, '
  done
}

group_operations_proj() {
  # Geographic CRS to geographic CRS with the tool, against PROJ's cct
  # running the same EPSG operation: DHDN to ETRS89 by BETA2007 (the
  # operation chosen), RGF93 to NTF (ntf_r93.gsb read the other way round),
  # NZGD49 to NZGD2000 and CH1903 to ETRS89 (pinned), both ways, within
  # 1 mm; an ellipsoidal height passes through unchanged.
  command -v cct >/dev/null || { echo "cct not found (Debian proj-bin)"; exit 77; }
  # proj-data's Swiss grid is CHENYX06_etrs.gsb, EPSG's name
  # CHENyx06_ETRS.gsb: both programs find it under that name through
  # PROJ_DATA (a folder of links), which zonvert searches too.
  local proj_data=${PROJ_DATA:-/usr/share/proj} swiss=""
  if [ -f "$proj_data/CHENYX06_etrs.gsb" ]; then
    mkdir -p "$WORK/ch"
    ln -s "$proj_data/CHENYX06_etrs.gsb" "$WORK/ch/CHENyx06_ETRS.gsb"
    swiss="7674 epsg:4149 epsg:4258 45.9 6.0 47.7 10.4"
  fi
  local PROJ_DATA=$WORK/ch:$proj_data
  export PROJ_DATA
  local case code from to south west north east options diff
  for case in "15948 epsg:4314 epsg:4258 47.5 6.0 54.8 14.8" \
              "15958 epsg:4171 epsg:4275 42.5 -4.5 51.0 8.0" \
              "1568 epsg:4272 epsg:4167 -46.5 167.0 -35.0 178.0" ${swiss:+"$swiss"}; do
    read -r code from to south west north east <<<"$case"
    echo "52 10" | cct "EPSG:$code" >/dev/null 2>&1 ||
      { echo "PROJ cannot run EPSG:$code (Debian proj-data)"; exit 77; }
    awk -v s="$south" -v w="$west" -v n="$north" -v e="$east" 'BEGIN { srand(25)
      for (i = 0; i < 200; i++) printf "%.9f %.9f %.3f\n", s + (n - s) * rand(), w + (e - w) * rand(), 100 + i }' \
      >"$WORK/in.txt"
    options=""
    [ "$code" = 15948 ] || options="--operation EPSG:$code"
    cct -d 10 "EPSG:$code" "$WORK/in.txt" | awk '{ print $1, $2, $3 }' >"$WORK/proj.txt"
    # shellcheck disable=SC2086
    run convert $from $to $options --columns 1,2 -d 10 "$WORK/in.txt"
    [ "$RC" -eq 0 ] && [ "$(wc -l <"$OUT")" -eq 200 ] || fail "convert $from $to: status $RC"
    diff=$(largest_metres "$OUT" "$WORK/proj.txt")
    echo "EPSG:$code $from -> $to: largest difference from PROJ $diff m"
    awk -v d="$diff" 'BEGIN { exit !(d < 0.001) }' || fail "EPSG:$code forward differs by $diff m"
    [ "$(awk '{ print $3 }' "$OUT")" = "$(awk '{ print $3 }' "$WORK/in.txt")" ] ||
      fail "EPSG:$code: heights changed"
    # Back: the inverse of each.
    cct -I -d 10 "EPSG:$code" "$WORK/proj.txt" | awk '{ print $1, $2 }' >"$WORK/proj_back.txt"
    # shellcheck disable=SC2086
    run convert $to $from $options --columns 1,2 -d 10 "$WORK/proj.txt"
    diff=$(largest_metres "$OUT" "$WORK/proj_back.txt")
    echo "EPSG:$code $to -> $from: largest difference from PROJ $diff m"
    awk -v d="$diff" 'BEGIN { exit !(d < 0.001) }' || fail "EPSG:$code inverse differs by $diff m"
  done
  # GeoJSON names a geographic EPSG CRS by its code.
  run convert epsg:4314 epsg:4258 --format geojson 52 10
  [ "$RC" -eq 0 ] && grep -q '"urn:ogc:def:crs:EPSG::4258"' "$OUT" || fail "GeoJSON crs of epsg:4258"
}

group_numbers() {
  # Coordinates written every way a decimal number may be (exponents, 16 to
  # 20 significant digits, leading zeros, signs, either side of the
  # half-way point between two doubles) are read as the double nearest to
  # them: the first six and the ninth lines are 45.5 and 15.25 exactly, the
  # seventh and eighth the double above 45.5 (45.500000000000007 with 15
  # decimals, written back unchanged through a conversion without a datum
  # step).  The same file through -o, whose disk writes start as it is
  # written, and over blocks of several workers gives the same bytes.
  printf '%s\n' '45.5e0,15.25' '4.55E1,1525e-2' '0045.500,015.250' '+45.5,+15.25' \
    '4550000000000000001e-17,1524999999999999999E-17' '45.50000000000000355,15.25' \
    '45.50000000000000356,15.25' '45.500000000000007105,15.25' \
    '0.0000000000000000000000455e24,15.25' '45.5e,15.25' >"$WORK/numbers.csv"
  local half='45.500000000000000,15.250000000000000'
  local above='45.500000000000007,15.250000000000000'
  run convert wgs84 wgs84 --decimals 15 "$WORK/numbers.csv"
  expect "numbers as doubles" 1 "$half
$half
$half
$half
$half
$half
$above
$above
$half
*,*"
  expect_err "an exponent without digits" "numbers.csv:10: not a number: '45.5e'"
  awk 'BEGIN { srand(5); for (i = 0; i < 300000; i++)
      printf "%.12fe0 %017.9f\n", 40 + 10 * rand(), 12 + 6 * rand() }' >"$WORK/many.txt"
  "$TOOL" to-grid utm:wgs84:33N -j 1 "$WORK/many.txt" >"$WORK/one.txt" 2>/dev/null
  "$TOOL" to-grid utm:wgs84:33N -j 3 "$WORK/many.txt" -o "$WORK/many.out" 2>/dev/null
  cmp -s "$WORK/one.txt" "$WORK/many.out" || fail "-o with three workers differs from standard output"
}

group_verbose_counts() {
  # --verbose counts each point under the candidate the engine applied to
  # it.  Tamaulipas (22.5 -97.5) lies outside every EPSG area of use: no
  # operation takes it (exit 1), though the conterminous grid has data
  # there; with --force-area EPSG:1241 does.  The NADCON last candidate
  # takes Hawaii (21.3 -157.9) either way.
  printf '40 -100\n22.5 -97.5\n21.3 -157.9\n' >"$WORK/counts.txt"
  local pair
  for pair in "nad27 nad83|NAD27 to NAD83 \(1\),|NAD 27 to NAD 83" \
              "nad83 nad27|NAD27 to NAD83 \(1\) \(reversed\),|NAD 83 to NAD 27"; do
    local sides=${pair%%|*} rest=${pair#*|}
    # shellcheck disable=SC2086
    run convert --verbose $sides "$WORK/counts.txt"
    [ "$RC" -eq 1 ] || fail "verbose counts $sides: status $RC"
    expect_err "outside every area: $sides" "counts.txt:2: no datum operation applies at this point"
    expect_err "grid in its area: $sides" "^zonvert: 1 point by datum step EPSG:1241 ${rest%%|*}"
    expect_err "last candidate: $sides" "^zonvert: 1 point by datum step NADCON ${rest#*|} "
    # shellcheck disable=SC2086
    run convert --verbose --force-area $sides "$WORK/counts.txt"
    [ "$RC" -eq 0 ] || fail "verbose counts --force-area $sides: status $RC"
    expect_err "grid beyond its area: $sides" "^zonvert: 2 points by datum step EPSG:1241 ${rest%%|*}"
    expect_err "last candidate, forced: $sides" "^zonvert: 1 point by datum step NADCON ${rest#*|} "
  done
  # The same counts whatever the number of workers.
  awk 'BEGIN { for (lat = 15.5; lat < 75; lat += 2) for (lon = -189.5; lon < -55; lon += 3)
      print lat, lon }' >"$WORK/counts_many.txt"
  "$TOOL" convert --verbose -j 1 nad27 wgs84 "$WORK/counts_many.txt" 2>&1 >/dev/null |
    grep ' by datum step ' >"$WORK/counts_one.txt"
  "$TOOL" convert --verbose -j 3 nad27 wgs84 "$WORK/counts_many.txt" 2>&1 >/dev/null |
    grep ' by datum step ' >"$WORK/counts_three.txt"
  [ -s "$WORK/counts_one.txt" ] && cmp -s "$WORK/counts_one.txt" "$WORK/counts_three.txt" ||
    fail "verbose counts with one and three workers differ"
}

group_input() {
  # Mistakes in what is given, each told with what to do.  A mistyped angle
  # on the command line is a bad value (what is wrong with it named), not
  # a file that does not exist; nothing is written.
  local dms=$'30\xc2\xb016\'61"N' dmsw=$'97\xc2\xb064\'35"W'
  local bad_values=(
    "to-grid spcs83:4203|$dms|97.7|bad latitude .*: seconds 61 are 60 or more$"
    "to-grid spcs83:4203|30.2|$dmsw|bad longitude .*: minutes 64 are 60 or more$"
    "to-geo spcs83:4203|949218|30d16mN|bad northing '30d16mN' \(value 2 of the points\): an angle, where spcs83:4203 takes grid values"
  )
  local c command a b pattern
  for c in "${bad_values[@]}"; do
    IFS='|' read -r command a b pattern <<<"$c"
    # shellcheck disable=SC2086
    usage_error "$a" $command "$a" "$b"
    expect_err "bad value $a" "$pattern"
    grep -q "No such file" "$ERR" && fail "bad value $a: reported as a file"
  done
  # In a file: a bad line naming the coordinate and its field; the other
  # lines converted.
  printf 'id,lat,lon\n1,30.2672,-97.7431\n2,%s,-97.7431\n' "$dms" >"$WORK/dms.csv"
  run to-grid spcs83:4203 "$WORK/dms.csv"
  expect "dms file" 1 $'id,N (m),E (m)\n1,3069475.072,949218.049\n2,*,*'
  expect_err "dms file reason" "dms.csv:3: latitude .* \(field 2\): seconds 61 are 60 or more$"

  # A longitude without a hemisphere letter that lands far outside the
  # zone, where its west longitude lies inside: not converted, the fix
  # named; written with E (or W, or a sign) it is taken as written.
  local west=(
    "to-grid spcs83:4203 30.2672 97.7431|longitude 97.7431 has no hemisphere letter and lands outside the area of use of spcs83:4203 by more than 3 degrees; did you mean -97.7431 \(W\)\?"
    "convert wgs84 spcs83:4203 30.2672 97.7431|longitude 97.7431 .*did you mean -97.7431 \(W\)\?"
    "to-grid spcs83:4203 --strict 30.2672 97.7431|longitude 97.7431 .*did you mean -97.7431 \(W\)\?"
    "to-grid spcs83:4203 30.2672 97d44m35s|longitude 97d44m35s has no hemisphere letter.*did you mean 97d44m35sW\?"
  )
  local args
  for c in "${west[@]}"; do
    IFS='|' read -r args pattern <<<"$c"
    # shellcheck disable=SC2086
    run $args
    expect "$args" 1 "* *"
    expect_err "$args" "^<arguments>:1: $pattern"
  done
  run to-grid spcs83:4203 30.2672 -97.7431
  expect "west given" 0 "949218.049 3069475.072"
  run to-grid spcs83:4203 30.2672 97.7431E
  [ "$RC" -eq 0 ] && expect_err "east written" "1 point lies outside the area of use" ||
    fail "east written: status $RC"
  grep -q "hemisphere letter" "$ERR" && fail "east written: hinted"

  # Grid values far outside the zone in the unit read, inside in the other
  # one: "wrong unit?", not a datum message nor a point elsewhere.
  local units=(
    "to-geo spcs83:4203 3114227 10070388|read in m .* and in us-ft inside: try --from-units us-ft$"
    "to-geo spcs83:4203 --from-units us-ft 949218 3069475|read in us-ft .* and in m inside: try --from-units m$"
    "convert spcs83:0405 wgs84 6487889.45 1842022.08|read in m .*spcs83:0405.*try --from-units us-ft$"
    "convert spcs83:0202 wgs84 700000 900000|read in m .*spcs83:0202.*try --from-units ft$"
  )
  for c in "${units[@]}"; do
    IFS='|' read -r args pattern <<<"$c"
    # shellcheck disable=SC2086
    run $args
    expect "$args" 1 "* *"
    expect_err "$args" "^<arguments>:1: wrong unit\? the values $pattern"
  done
  run to-geo spcs83:4203 --from-units us-ft 3114227 10070388
  [ "$RC" -eq 0 ] && [ ! -s "$ERR" ] || fail "us-ft given: status $RC"

  # An unknown option gets the nearest one, where one is near.
  local options=(
    "--to-unit|did you mean --to-units\?"
    "--to-unit=us-ft|did you mean --to-units\?"
    "-to-units|did you mean --to-units\?"
    "--stric|did you mean --strict\?"
    "--from|did you mean --from-units\?"
    "--xyz|^zonvert: unknown option '--xyz'$"
  )
  local option
  for c in "${options[@]}"; do
    IFS='|' read -r option pattern <<<"$c"
    usage_error "$option" to-grid spcs83:4203 "$option" us-ft 30 -97
    expect_err "$option" "$pattern"
  done

  # Suggestions for an unknown zone name carry the zones' names.
  usage_error "texas central" to-grid "texas central" 30 -97
  expect_err "texas central" "did you mean .*spcs83:4203 \(epsg:32139, NAD83 Texas Central\)"

  # A spreadsheet, by its name or its first bytes, standard input too.
  printf 'PK\003\004rest' >"$WORK/book.xlsx"
  printf 'PK\003\004rest' >"$WORK/book"
  printf '\320\317\021\340\241\261\032\341rest' >"$WORK/old.dat"
  printf 'lat,lon\n' >"$WORK/sheet.ods"
  local sheets=(
    "book.xlsx|book.xlsx is a spreadsheet \(xlsx\); save it as CSV and convert that"
    "book|book is a spreadsheet \(xlsx or ods\)"
    "old.dat|old.dat is a spreadsheet \(xls\)"
    "sheet.ods|sheet.ods is a spreadsheet \(ods\)"
  )
  local file
  for c in "${sheets[@]}"; do
    IFS='|' read -r file pattern <<<"$c"
    usage_error "$file" to-grid spcs83:4203 "$WORK/$file"
    expect_err "$file" "$pattern"
  done
  "$TOOL" to-grid spcs83:4203 <"$WORK/book" >"$OUT" 2>"$ERR"
  RC=$?
  expect "spreadsheet on standard input" 2 ""
  expect_err "spreadsheet on standard input" "<stdin>: the input is a spreadsheet \(xlsx or ods\)"

  # Rows of empty fields (a spreadsheet's empty rows saved as CSV), among
  # the data and at the end, are written as read, as blank lines are.
  printf 'lat,lon,name\n30.2672,-97.7431,a\n,,\n\n30.2672,-97.7431,b\n,,\n;;\n , ,\n' >"$WORK/rows.csv"
  run to-grid spcs83:4203 -q "$WORK/rows.csv"
  expect "empty rows" 0 $'N (m),E (m),name\n3069475.072,949218.049,a\n,,\n\n3069475.072,949218.049,b\n,,\n;;\n , ,'
  [ -s "$ERR" ] && fail "empty rows: stderr not empty"
}

group_run_report() {
  # Off a terminal: an operation worse than 1 m that points took is named
  # in one line (without -v, which names every operation); one within 1 m,
  # no datum step or -q says nothing; bad lines are reported with -q too.
  local c
  local cases=(
    "convert wgs84 nad83 30 -97|zonvert: 1 point by datum step EPSG:1188 NAD83 to WGS 84 (1) (reversed), accuracy 4 m ('zonvert operations wgs84 nad83' lists the operations between the datums)"
    "convert nad27 wgs84 34 -118 40 -100|zonvert: 2 points by datum step EPSG:15851 NAD27 to WGS 84 (79), accuracy 5 m ('zonvert operations nad27 wgs84' lists the operations between the datums)"
    "convert -q wgs84 nad83 30 -97|"
    "convert nad27 nad83 34 -117|"
    "to-grid utm:wgs84:11N 34 -117|"
    "shift 27to83 34 -117|"
  )
  for c in "${cases[@]}"; do
    # shellcheck disable=SC2086
    run ${c%%|*}
    [ "$RC" -eq 0 ] && [ -s "$OUT" ] && [ "$(cat "$ERR")" = "${c#*|}" ] ||
      fail "stderr of ${c%%|*}: $(cat "$ERR")"
  done
  # A State Plane zone written in metres where EPSG has the zone in feet:
  # the option for feet named, unless a unit or the code of the metre
  # system was given.
  cases=(
    "to-grid spcs83:4203 30 -97|zonvert: spcs83:4203 is written in metres; for US survey feet (EPSG:2277) add --to-units us-ft"
    "to-grid spcs83:0201 33 -110|zonvert: spcs83:0201 is written in metres; for international feet (EPSG:2222) add --to-units ft"
    "to-grid spcs83:4301 41 -112|zonvert: spcs83:4301 is written in metres; for US survey feet (EPSG:3560) add --to-units us-ft, for international feet (EPSG:2280) add --to-units ft"
    "to-grid spcs83:4203 -u us-ft 30 -97|"
    "to-grid epsg:32139 30 -97|"
    "to-grid -q spcs83:4203 30 -97|"
    "to-grid spcs83:5101 20 -155.5|"
    "to-grid spcs27:4203 30 -97|"
    "to-geo spcs83:4203 949218 3069475|"
  )
  for c in "${cases[@]}"; do
    # shellcheck disable=SC2086
    run ${c%%|*}
    [ "$RC" -eq 0 ] && [ "$(cat "$ERR")" = "${c#*|}" ] || fail "feet hint of ${c%%|*}: $(cat "$ERR")"
  done
  run convert -v wgs84 nad83 30 -97
  expect_err "-v" '^zonvert: 1 point by datum step EPSG:1188 '
  ! grep -q 'lists the operations between' "$ERR" || fail "-v and the notice both"
  printf '34 -117\n34.1 -117\nx y\n' >"$WORK/one_bad.txt"
  run to-grid -q spcs83:0405 "$WORK/one_bad.txt"
  [ "$RC" -eq 1 ] && [ "$(cat "$ERR")" = "$WORK/one_bad.txt:3: not a number: 'x'" ] ||
    fail "-q keeps the bad lines: $(cat "$ERR")"
  usage_error "-q with -v" convert -q -v wgs84 nad83 30 -97
  usage_error "-q of zones" zones -q texas

  # On a terminal: a summary line at the end (the operations taken, each
  # with its accuracy and points when several), the progress of a run
  # that takes more than a second while the points go to a file.  Run
  # under a pseudo-terminal (script), where there is one.
  if ! script -qec true /dev/null >/dev/null 2>&1; then
    echo "no script(1): the terminal cases are left out"
    return
  fi
  # on_terminal COMMAND: runs it with standard error (and output) on a
  # terminal; what the terminal showed goes to $ERR, a line rewritten in
  # place (after a CR) as a line of its own, blank lines left out.
  on_terminal() {
    script -qec "$1" /dev/null </dev/null | tr '\r' '\n' | grep -v '^ *$' >"$ERR"
  }
  cases=(
    "convert nad27 wgs84 34 -118 40 -100 21.5 -79|zonvert: 3 points converted, 0 bad lines; datum steps EPSG:15978 (1 m, 1 point), EPSG:15851 (5 m, 2 points)"
    "convert wgs84 nad83 30 -97|zonvert: 1 point converted, 0 bad lines; datum step EPSG:1188 NAD83 to WGS 84 (1) (reversed), accuracy 4 m"
    "to-grid utm:wgs84:11N $WORK/one_bad.txt|zonvert: 2 points converted, 1 bad line; no datum step"
    "shift 27to83 34 -117|zonvert: 1 point converted, 0 bad lines; datum step NADCON NAD 27 to NAD 83 (the shipped grids), accuracy not stated"
  )
  for c in "${cases[@]}"; do
    on_terminal "'$TOOL' ${c%%|*}"
    [ "$(tail -n 1 "$ERR")" = "${c#*|}" ] || fail "summary of ${c%%|*}: $(tail -n 1 "$ERR")"
    # Said once: the summary names the operation of the notice.
    [ "$(grep -c '^zonvert: ' "$ERR")" -eq 1 ] || fail "summary of ${c%%|*} and another line"
  done
  on_terminal "'$TOOL' convert -q wgs84 nad83 30 -97"
  [ "$(cat "$ERR")" = "30.000000000 -97.000000000" ] || fail "-q on a terminal: $(cat "$ERR")"
  # Progress: a second into the run, rewritten in place and blanked
  # before the bad line and the summary; the file as without it.
  # The rest of the input comes a while after the first line; under a
  # checker the tool takes seconds to start, so the pause is longer there.
  local pause=1.2
  [ -z "${ZONVERT_TOOL_LAUNCHER:-}" ] || pause=10
  on_terminal "(printf '30 -97\n'; sleep $pause; printf '31 -97\nx y\n') | '$TOOL' to-grid spcs83:4203 -o '$WORK/progress.txt'"
  grep -Eq '^zonvert: [0-9]+ lines?, [0-9]+ lines/s *$' "$ERR" || fail "no progress line"
  grep -q "^<stdin>:3: not a number: 'x'$" "$ERR" &&
    [ "$(tail -n 1 "$ERR")" = "zonvert: 2 points converted, 1 bad line; no datum step" ] ||
    fail "progress not blanked before the other lines"
  [ "$(cat "$WORK/progress.txt")" = $'1021583.478 3041771.642\n1018262.262 3152575.302\n* *' ] ||
    fail "output written with progress shown"
  # None while the points go to the terminal, or with -q.
  for c in "" "-o '$WORK/progress.txt' -q"; do
    on_terminal "(printf '30 -97\n'; sleep 1.2; printf '31 -97\n') | '$TOOL' to-grid spcs83:4203 $c"
    ! grep -q 'lines/s' "$ERR" || fail "progress with: to-grid $c"
  done
}

# near NAME FILE EXPECTED: FILE has EXPECTED's lines, fields split at
# commas and blanks; numbers within 1e-8 (degrees, written with six
# decimals or more: about a millimetre) or 0.0015 (metres and feet written
# to 0.001: PROJ's value and the tool's a millimetre apart at most, both
# rounded), the rest as written.
near() {
  local verdict
  verdict=$(paste -d '|' "$2" <(printf '%s\n' "$3") | awk -F'|' '
    function number(x) { return x ~ /^-?[0-9]+(\.[0-9]+)?$/ }
    { n = split($1, got, /[ ,]+/); m = split($2, want, /[ ,]+/)
      if (n != m) { print "line " NR ": " n " fields, expected " m; exit }
      for (i = 1; i <= n; i++) {
        if (number(got[i]) && number(want[i])) {
          d = got[i] - want[i]; if (d < 0) d = -d
          tol = length(want[i]) - index(want[i], ".") >= 6 ? 1e-8 : 0.0015
          if (d > tol) { print "line " NR " field " i ": " got[i] ", expected " want[i]; exit }
        } else if (got[i] != want[i]) { print "line " NR " field " i ": " got[i] ", expected " want[i]; exit }
      } }')
  [ "$(wc -l <"$2")" -eq "$(printf '%s\n' "$3" | wc -l)" ] || verdict="lines: $(wc -l <"$2")"
  [ -z "$verdict" ] || fail "$1: $verdict; expected:
$3"
}

group_heights() {
  # Heights through EGM96 (EPSG:10084 over Debian's egm96_15.gtx, from
  # proj-data), against PROJ: the expected values are cs2cs's, e.g.
  #   echo "48.2082 16.3738 250" | cs2cs -f %.4f EPSG:4979 EPSG:32633+5773
  # (602065.2074 5340353.5943 205.1902), pinned here.
  [ -f /usr/share/proj/egm96_15.gtx ] ||
    { echo "/usr/share/proj/egm96_15.gtx not installed (Debian proj-data)"; exit 77; }
  local PROJ_DATA=/usr/share/proj
  export PROJ_DATA
  printf '1,48.2082,16.3738,250,CP1\n2,45,15,100,CP2\n3,47.5,13.2,1500.25,BM 7\n' >"$WORK/pnezd.csv"
  printf '34.05 -118.25 100\n34.4 -119.7 12.5\n34.05 -118.25\n' >"$WORK/plain.txt"
  printf '602065.207,5340353.594,205.190\n500000.000,4982950.400,54.463\n' >"$WORK/utm.csv"
  printf '45 15 100\n' >"$WORK/geo3d.txt"
  printf '4363726.004 1169256.859 4487419.120\n' >"$WORK/xyz.txt"
  # FROM TO OPTIONS FILE | expected lines (';' between them).
  # A line without a height is converted at height 0 and gets none; the
  # way back gives the input again; geocentric X, Y, Z are read and
  # written as grid values are; a vertical system alone takes the other
  # side's horizontal system.
  local cases=(
    "EPSG:4979 EPSG:32633+5773 --order pnezd pnezd.csv|1,5340353.594,602065.207,205.190,CP1;2,4982950.400,500000.000,54.463,CP2;3,5262299.945,364437.742,1453.579,BM 7"
    "EPSG:4979 EPSG:2229+5773 plain.txt|6485936.670 1840672.318 134.812;6048880.785 1972286.052 47.737;6485936.670 1840672.318"
    "EPSG:32633+5773 EPSG:4979 -d 9 utm.csv|48.208199997,16.373799994,250.000;44.999999998,15.000000000,100.000"
    "EPSG:4979 EPSG:4978 geo3d.txt|4363726.004 1169256.859 4487419.120"
    "EPSG:4978 EPSG:4979 xyz.txt|45.000000001 15.000000003 100.001"
    "EPSG:4979 EPSG:5773 geo3d.txt|45.000000000 15.000000000 54.463"
  )
  local c args expected
  for c in "${cases[@]}"; do
    IFS='|' read -r args expected <<<"$c"
    # shellcheck disable=SC2086
    set -- $args
    run convert "${@:1:$#-1}" "$WORK/${!#}"
    [ "$RC" -eq 0 ] || { fail "heights $args: status $RC"; continue; }
    near "heights $args" "$OUT" "${expected//;/$'\n'}"
  done
  # With a 2D side there is no height to convert: the elevation is left as
  # read, byte for byte.
  run convert EPSG:4326 EPSG:32633+5773 --order pnezd "$WORK/pnezd.csv"
  [ "$RC" -eq 0 ] && [ "$(cut -d, -f4,5 "$OUT")" = $'250,CP1\n100,CP2\n1500.25,BM 7' ] ||
    fail "a 2D side's elevation not left as read"

  # A height the step cannot give (outside the geoid grid, inside the
  # operation's area) is a bad point, both ways.  The grid is made here:
  # nlgeo2018.gtx (EPSG:9283, ETRS89 to NAP height) over 51..53 N, 4..6 E,
  # one node a degree, N = 40 m + 1 m a degree east of 4 E.
  command -v python3 >/dev/null || { echo "python3 not found"; exit 77; }
  mkdir -p "$WORK/geoid"
  python3 - "$WORK/geoid/nlgeo2018.gtx" <<'PY'
import struct, sys
with open(sys.argv[1], "wb") as f:
    f.write(struct.pack(">4d2i", 51.0, 4.0, 1.0, 1.0, 3, 3))
    for row in range(3):
        f.write(struct.pack(">3f", 40.0, 41.0, 42.0))
PY
  printf '52 5 100\n52.5 4.5 100\n53.5 5 100\n' >"$WORK/nap.txt"
  PROJ_DATA=$WORK/geoid run convert EPSG:4937 EPSG:9286 "$WORK/nap.txt"
  expect "outside the geoid grid" 1 $'52.000000000 5.000000000 59.000\n52.500000000 4.500000000 59.500\n* * *'
  expect_err "outside the geoid grid" 'nap\.txt:3: no datum or height operation applies'
  printf '52 5 59\n53.5 5 59\n' >"$WORK/nap_back.txt"
  PROJ_DATA=$WORK/geoid run convert EPSG:9286 EPSG:4937 "$WORK/nap_back.txt"
  expect "outside the geoid grid, back" 1 $'52.000000000 5.000000000 100.000\n* * *'

  # A geocentric point without its Z is a bad point, not one at Z = 0, and
  # so is a point without a height to convert to X, Y, Z; geocentric
  # beside a side without heights is refused.
  printf '4363726.004 1169256.859\n' >"$WORK/xy.txt"
  printf '45 15\n' >"$WORK/geo2d.txt"
  local from to file
  for c in "EPSG:4978 EPSG:4979 xy.txt" "EPSG:4979 EPSG:4978 geo2d.txt"; do
    read -r from to file <<<"$c"
    run convert "$from" "$to" "$WORK/$file"
    expect "geocentric without Z: $c" 1 "* *"
    expect_err "geocentric without Z: $c" ':1: no third coordinate: a geocentric point has three'
  done
  usage_error "geocentric beside 2D" convert EPSG:4978 EPSG:4326 "$WORK/xyz.txt"
  expect_err "geocentric beside 2D" 'EPSG:4978 is geocentric .* EPSG:4326 has no height'

  # --verbose says what happens to the heights beside the datum step; a
  # conversion without heights says nothing of them.
  run convert -v EPSG:4979 EPSG:32633+5773 --order pnezd "$WORK/pnezd.csv"
  expect_err "verbose heights" '^zonvert: heights: ellipsoidal height .* to EGM96 height \(metre\) through EPSG:[0-9]+ .*egm96_15\.gtx'
  run convert -v epsg:4314 epsg:4258 52 10
  ! grep -q 'heights' "$ERR" || fail "a heights line for a conversion without heights"
  run convert -v EPSG:4326 EPSG:32633+5773 45 15
  expect_err "verbose, 2D side" '^zonvert: heights: the elevation passes as read \(EPSG:4326 has none\)$'

  # The height step's operations after the datum ones, in the same table.
  run operations EPSG:4979 EPSG:32633+5773
  [ "$RC" -eq 0 ] && grep -q '^heights:$' "$OUT" || fail "operations with heights: status $RC"
  # (EPSG:10084, and EPSG:9708 to the compound system, over the same grid.)
  grep -Eq '^ +[0-9]+  EPSG:10084 +1 m +found +WGS 84 to EGM96 height \(1\)$' "$OUT" &&
    grep -Eq '^ +grids: WW15MGH\.GRD \(/usr/share/proj/egm96_15\.gtx\)$' "$OUT" ||
    fail "EGM96 listed with its grid"
  # describe FROM TO: the heights line and the height step's candidates.
  run describe EPSG:4979 EPSG:32633+5773
  for pattern in '^heights +ellipsoidal height .* to EGM96 height' '^height operation 1$' \
      '^code +EPSG:10084$'; do
    grep -Eq -- "$pattern" "$OUT" || fail "describe with heights lacks /$pattern/"
  done
  # GEOID18 (not shipped): listed as missing, by every name it has.
  run operations EPSG:6319 EPSG:6318+5703
  grep -Eq '^ +[0-9]+  EPSG:9229 +0\.015 m +missing +NAD83\(2011\) to NAVD88 height \(3\)$' "$OUT" &&
    grep -Eq '^ +grids: missing .*g2018u0' "$OUT" || fail "GEOID18 listed as missing"

  # The geoid grid missing: refused, naming it, and no output written (a
  # good file from before is left as it was).
  printf 'good\n' >"$WORK/good.txt"
  printf '40 -100 100\n' >"$WORK/navd.txt"
  local target
  for target in never.txt good.txt; do
    run convert EPSG:6319 EPSG:6318+5703 -o "$WORK/$target" "$WORK/navd.txt"
    [ "$RC" -eq 2 ] && [ ! -s "$OUT" ] || fail "missing geoid grid ($target): status $RC"
    expect_err "missing geoid grid named ($target)" 'g2018u0'
  done
  [ ! -e "$WORK/never.txt" ] && [ "$(cat "$WORK/good.txt")" = good ] ||
    fail "a refused run wrote its output"
}

# The group named on the command line: any group_* function above.
if ! declare -F "group_$GROUP" >/dev/null; then
  echo "unknown group $GROUP"
  exit 2
fi
"group_$GROUP"
if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "group $GROUP passed"

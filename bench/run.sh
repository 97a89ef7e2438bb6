#!/usr/bin/env bash
# Measures what a lookangle run costs, side by side with yardsticks, and prints
# each figure as a ratio. Usage: bench/run.sh [runs for the wall-time loop]
#   1. one run (environment set, one line on stdin) against a minimal C
#      program that reads three lines and prints three, and /bin/true:
#      instructions (callgrind) and wall time over many runs;
#   2. a million rejected lines, standard error to a file, against cat
#      copying the same bytes;
#   3. a run whose angles have 29-character seconds fields against an
#      ordinary run, in instructions.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-500}

command -v valgrind >/dev/null || { echo "bench: valgrind is needed (apt-get install valgrind)" >&2; exit 1; }
cmake --workflow --preset default >/dev/null
lookangle=$PWD/build/default/lookangle/lookangle
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/minimal" bench/minimal.c
export ICBM_LONG=75W ICBM_LAT=40N

# instructions COMMAND INPUT: instructions executed by one run, start-up included.
instructions() {
  printf '%b' "$2" | valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# seconds COMMAND INPUT: wall time of $runs runs.
seconds() {
  printf '%b' "$2" > "$work/input"
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$1" < "$work/input" > /dev/null 2>&1; done
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
# best COMMAND...: the shortest wall time of three runs, in microseconds.
best() {
  local least=
  for _ in 1 2 3; do
    rm -f "$work/out"
    local start end
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    local took=$(((end - start) / 1000))
    if [ -z "$least" ] || [ "$took" -lt "$least" ]; then least=$took; fi
  done
  echo "$least"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "1. One run"
la=$(instructions "$lookangle" '101W\n')
mc=$(instructions "$work/minimal" '101W\n75W\n40N\n')
tr=$(instructions /bin/true '')
echo "   instructions: lookangle $la, minimal C $mc, /bin/true $tr"
echo "   lookangle / minimal C: $(ratio "$la" "$mc") (target at most 1.5); minimal C / true: $(ratio "$mc" "$tr")"
la=$(seconds "$lookangle" '101W\n')
mc=$(seconds "$work/minimal" '101W\n75W\n40N\n')
tr=$(seconds /bin/true '')
echo "   wall time of $runs runs (us): lookangle $la, minimal C $mc, /bin/true $tr"
echo "   lookangle / minimal C: $(ratio "$la" "$mc"); minimal C / true: $(ratio "$mc" "$tr")"

echo "2. A million rejected lines"
awk 'BEGIN { for (i = 0; i < 1000000; i++) print "12X" }' > "$work/million"
echo 101W >> "$work/million"
reject() { "$lookangle" < "$work/million" > /dev/null 2> "$work/out"; }
copy() { cat "$work/errors" > "$work/out"; }
la=$(best reject)
cp "$work/out" "$work/errors"
ca=$(best copy)
echo "   wall time (us): lookangle $la, cat of its $(stat -c %s "$work/errors") bytes $ca"
echo "   lookangle / cat: $(ratio "$la" "$ca") (target at most 2)"

echo "3. Long seconds fields"
long=0:0:9999999999999999999999999
la=$(ICBM_LONG=$long ICBM_LAT=$long instructions "$lookangle" "$long\\n")
or=$(instructions "$lookangle" '101W\n')
echo "   instructions: 29-character seconds $la, ordinary $or"
echo "   long / ordinary: $(ratio "$la" "$or") (target about 1)"

#!/usr/bin/env bash
# Measures what the programs cost, side by side with yardsticks, and prints
# each figure with its ratio. Usage: bench/run.sh [runs in a round of the start-up loop]
#   1. one run (environment set, one line on stdin) of the default and the
#      static build, each against a minimal C program that reads three lines
#      and prints three, built the same way: instructions (callgrind);
#   2. wall time of many runs against /bin/true, and, when python3 is
#      there, against the start of an interpreter that does nothing;
#   3. a million rejected lines, standard error to a file, against cat
#      copying the same bytes (GNU cat copies a file to a file inside the
#      kernel), dd copying them through its own memory, and the floor: a C
#      program that only copies answers of the same size into a buffer and
#      writes it;
#   4. a run whose angles have 29-character seconds fields against an
#      ordinary run, in instructions;
#   5. dishpoint: one look in instructions against the minimal C program,
#      of the default and the static build, and the batch pace, records a
#      second over a million lines (wall time, the fastest of seven rounds);
#   6. dishpoint and the real sky, in wall time (the fastest of seven rounds,
#      or of one run where it says so): lists, looks by name, outages,
#      tracks, and 300 sites' outages in one batch against 300 runs of one;
#   7. the page for a phone: its size, its first answer with the CPU
#      slowed 4x, and a look in WebAssembly against native, both past a run
#      of no lines (no process start counted);
#   8. what each piece of dishpoint's work adds to a run, in instructions,
#      against its floor: a batch line by name, an SDP4 track's look, --list,
#      a horizon profile, a site-year of Sun outages alone and in a batch of
#      1,000, a JSON record (against bench/json_floor.cpp, which formats the
#      same fields and computes nothing), and one look of each build;
#   9. dishpoint's memory: the most it holds for one look among 10^4, 10^5
#      and 10^6 element sets (TLE), and 10^6 as OMM CSV and JSON, in bytes a
#      set against the limit of 400 bytes a set beside a fixed 16 MB; and for
#      element files that are none (/dev/zero, `yes`), which end at once;
#  10. a country's customers: 10^6 site-years of Sun outages through
#      --jobs=0 against one job (where dishpoint has --jobs), and the wall
#      time 10^7 site-years would take on this machine.
# Needs bash 5 (for $EPOCHREALTIME), C and C++ compilers, valgrind, and the
# presets' build tools; it runs on GNU and BSD userlands alike.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-100}

need() { command -v "$1" >/dev/null || { echo "bench: $1 is needed ($2)" >&2; exit 1; }; }
need valgrind "apt-get install valgrind"
need cc "a C compiler"
need c++ "a C++ compiler"
[ -n "${EPOCHREALTIME:-}" ] || { echo "bench: bash 5 or later is needed (for \$EPOCHREALTIME)" >&2; exit 1; }

cmake --workflow --preset default >/dev/null
cmake --workflow --preset static >/dev/null
dynamic=$PWD/build/default/lookangle/lookangle
static=$PWD/build/static/lookangle/lookangle
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/minimal" bench/minimal.c
cc -O2 -o "$work/answers" bench/answers.c
cc -O2 -o "$work/maxrss" bench/maxrss.c
c++ -O2 -std=c++20 -o "$work/json_floor" bench/json_floor.cpp
static_c="static-pie"
cc -O2 -static-pie -o "$work/minimal-static" bench/minimal.c 2>/dev/null ||
  { static_c=static; cc -O2 -static -o "$work/minimal-static" bench/minimal.c; }
export ICBM_LONG=75W ICBM_LAT=40N

# microseconds: the wall clock now, in microseconds.
microseconds() { local t=${EPOCHREALTIME/[.,]/}; echo "${t#0}"; }
# instructions COMMAND INPUT: instructions executed by one run, start-up included.
instructions() {
  printf '%b' "$2" | valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# repeat INPUT COMMAND...: runs COMMAND $runs times, standard input from INPUT.
repeat() {
  local input=$1 n
  shift
  for ((n = 0; n < runs; n++)); do "$@" < "$input" > /dev/null 2>&1; done
}
# fastest COMMAND...: the shortest wall time of each command, in microseconds,
# over seven rounds that run every command in turn, so that the page cache's
# writeback from one run falls on all of them alike.
fastest() {
  local least=() round i start end took
  for ((round = 0; round < 7; round++)); do
    for ((i = 1; i <= $#; i++)); do
      rm -f "$work/out"
      start=$(microseconds)
      "${!i}"
      end=$(microseconds)
      took=$((end - start))
      if [ -z "${least[i]:-}" ] || [ "$took" -lt "${least[i]}" ]; then least[i]=$took; fi
    done
  done
  echo "${least[@]}"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "1. One run, in instructions"
dl=$(instructions "$dynamic" '101W\n')
dc=$(instructions "$work/minimal" '101W\n75W\n40N\n')
sl=$(instructions "$static" '101W\n')
sc=$(instructions "$work/minimal-static" '101W\n75W\n40N\n')
echo "   default build: lookangle $dl, minimal C $dc: $(ratio "$dl" "$dc") (target at most 1.38)"
echo "   static build:  lookangle $sl, minimal C ($static_c) $sc: $(ratio "$sl" "$sc") (target at most 1.15)"

echo "2. One run, wall time of $runs runs, the fastest of seven rounds (us)"
printf '101W\n' > "$work/line"
python=$(command -v /usr/bin/python3 python3 | head -n 1 || true)  # not a version manager's shim
true_runs() { repeat /dev/null /bin/true; }
default_runs() { repeat "$work/line" "$dynamic"; }
static_runs() { repeat "$work/line" "$static"; }
python_runs() { repeat /dev/null "$python" -S -c pass; }
starts=(true_runs default_runs static_runs)
[ -z "$python" ] || starts+=(python_runs)
read -r tr dl sl py < <(fastest "${starts[@]}")
echo "   /bin/true $tr, default lookangle $dl ($(ratio "$dl" "$tr")), static lookangle $sl ($(ratio "$sl" "$tr"))"
if [ -n "$python" ]; then
  echo "   python3 -S -c pass $py: $(ratio "$py" "$sl") times a static lookangle run"
fi

echo "3. A million rejected lines"
awk 'BEGIN { for (i = 0; i < 1000000; i++) print "12X" }' > "$work/million"
echo 101W >> "$work/million"
copy() { cat "$work/errors" > "$work/out"; }
copy_dd() { dd if="$work/errors" of="$work/out" bs=131072 2>/dev/null; }
floor() { "$work/answers" 1000000 "$answer" > "$work/out"; }
reject_default() { "$dynamic" < "$work/million" > /dev/null 2> "$work/out"; }
reject_static() { "$static" < "$work/million" > /dev/null 2> "$work/out"; }
"$dynamic" < "$work/million" > /dev/null 2> "$work/errors"
bytes=$(wc -c < "$work/errors" | tr -d ' ')
answer=$((bytes / 1000000))
read -r ca dd fl dl sl < <(fastest copy copy_dd floor reject_default reject_static)
echo "   wall time (us): cat of the $bytes bytes $ca, dd bs=131072 $dd ($(ratio "$dd" "$ca")),"
echo "   floor (each $answer-byte answer copied to a buffer, then written) $fl ($(ratio "$fl" "$ca")),"
echo "   default lookangle $dl ($(ratio "$dl" "$ca")), static lookangle $sl ($(ratio "$sl" "$ca")) (target at most 1.00)"

echo "4. Long seconds fields"
long=0:0:9999999999999999999999999
la=$(ICBM_LONG=$long ICBM_LAT=$long instructions "$dynamic" "$long\\n")
or=$(instructions "$dynamic" '101W\n')
echo "   instructions: 29-character seconds $la, ordinary $or: $(ratio "$la" "$or") (target about 1)"

echo "5. dishpoint"
dishpoint=$PWD/build/default/dishpoint/dishpoint
# one_look COMMAND: the instructions of one look, the observer from the environment.
one_look() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 101W 2>&1 >/dev/null </dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
dp=$(one_look "$dishpoint")
sdp=$(one_look "$PWD/build/static/dishpoint/dishpoint")
echo "   one look: dishpoint $dp instructions, minimal C $dc: $(ratio "$dp" "$dc")"
echo "   one look, static build: dishpoint $sdp instructions, minimal C ($static_c) $sc: $(ratio "$sdp" "$sc")"
awk 'BEGIN { srand(1); for (i = 0; i < 1000000; i++)
  printf "%.3f%s %.4f%s %.4f%s\n", rand() * 180, rand() < 0.5 ? "E" : "W", rand() * 180,
    rand() < 0.5 ? "E" : "W", rand() * 89, rand() < 0.5 ? "N" : "S" }' > "$work/sites"
batch() { "$dishpoint" --batch < "$work/sites" > "$work/out"; }
bt=$(fastest batch)
echo "   a batch of a million lines: $bt us (wall time, the fastest of seven rounds), $(awk -v t="$bt" 'BEGIN { printf "%.0f", 1e12 / t }') records a second (target at least 250000)"

echo "6. dishpoint and the real sky, wall time (us), the fastest of seven rounds unless one run is said"
# 600 geosynchronous objects, spread round the arc: the sample stationary set
# with its catalogue number and mean anomaly changed and its checksums made anew.
awk 'function checksum(line,   i, c, sum) {
       for (i = 1; i <= 68; i++) { c = substr(line, i, 1); if (c ~ /[0-9]/) sum += c; else if (c == "-") sum++ }
       return line (sum % 10) }
     BEGIN { for (i = 0; i < 600; i++) {
       n = sprintf("%05d", 10000 + i)
       print "BENCH " i
       print checksum("1 " n "U 26901A   26354.25000000  .00000011  00000+0  00000+0 0  999")
       print checksum(sprintf("2 %s   0.0412 278.1203 0001850 301.4467 %8.4f  1.00271200 1412", n, i * 0.6)) } }' \
  > "$work/geo.tle"
elements=(--time=2026-12-24T12:00Z --elements="$work/geo.tle")
list() { "$dishpoint" "${elements[@]}" --list 0:7:12W 51:30N > "$work/out"; }
one() { "$dishpoint" "${elements[@]}" "BENCH 300" 0:7:12W 51:30N > "$work/out"; }
outage() { "$dishpoint" --time=2027-01-01 --beamwidth=0.9 --sun-outage 19.2E 0:7:12W 51:30N > "$work/out"; }
head -n 10000 "$work/sites" > "$work/sites-10k"
outages() { "$dishpoint" --time=2027-01-01 --beamwidth=0.9 --sun-outage -b -f json < "$work/sites-10k" > "$work/out"; }
track() { "$dishpoint" "${elements[@]}" --max-age=none --track=24h --step=1m "BENCH 300" 0:7:12W 51:30N > "$work/out"; }
read -r li on ou tr < <(fastest list one outage track)
echo "   --list of $(grep -c '^BENCH' "$work/geo.tle") objects: $li us (target under 50000), $(awk -v t="$li" 'BEGIN { printf "%.0f", 600e6 / t }') propagations a second, start-up included"
echo "   one look by name among them: $on us"
echo "   a year's Sun outages for one site: $ou us (target under 20000)"
echo "   --track=24h --step=1m (1441 looks, each a propagation): $tr us (target under 20000)"
start=$(microseconds)
outages
end=$(microseconds)
echo "   a year's outages for each of 10000 sites: $(((end - start) / 1000)) ms, one run (target under 60000)"
# 300 sites' outages in one batch against 300 runs of one site each, the
# site on the command line.
head -n 300 "$work/sites" > "$work/sites-300"
mapfile -t site_lines < "$work/sites-300"
singles() {
  local line fields
  for line in "${site_lines[@]}"; do
    read -r -a fields <<< "$line"
    "$dishpoint" --time=2027-01-01 --beamwidth=0.9 --sun-outage "${fields[@]}" > "$work/out"
  done
}
batch_300() { "$dishpoint" --time=2027-01-01 --beamwidth=0.9 --sun-outage --batch < "$work/sites-300" > "$work/out"; }
read -r si b3 < <(fastest singles batch_300)
echo "   a year's outages of 300 sites in one batch: $b3 us, in 300 runs of one site: $si us: $(ratio "$b3" "$si") (target at most 0.12)"

# The page for a phone, where emscripten and Chromium are installed: its
# size, its first answer and a look's cost in WebAssembly (bench/web.mjs).
if command -v emcc >/dev/null && command -v chromium >/dev/null; then
  echo "7. the page for a phone"
  cmake --preset wasm >/dev/null
  cmake --build --preset wasm >/dev/null
  NODE_PATH=/usr/share/nodejs node --no-experimental-fetch bench/web.mjs build/wasm/web/dishpoint.html \
    build/wasm/web/dishpoint_module.js "$dishpoint" | sed 's/^/   /'
fi

echo "8. dishpoint: what each piece of work costs, in instructions (callgrind)"
# ic INPUT ARGS...: instructions of one dishpoint run, standard input from INPUT.
ic() {
  local input=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$dishpoint" "$@" < "$input" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
# per TOTAL BASE COUNT: what each of COUNT pieces adds to a run.
per() { awk -v a="$1" -v b="$2" -v n="$3" 'BEGIN { printf "%.0f", (a - b) / n }'; }
# 30000 geosynchronous objects, as the 600 above.
awk 'function checksum(line,   i, c, sum) {
       for (i = 1; i <= 68; i++) { c = substr(line, i, 1); if (c ~ /[0-9]/) sum += c; else if (c == "-") sum++ }
       return line (sum % 10) }
     BEGIN { for (i = 0; i < 30000; i++) {
       n = sprintf("%05d", 10000 + i)
       print "BENCH " i
       print checksum("1 " n "U 26901A   26354.25000000  .00000011  00000+0  00000+0 0  999")
       print checksum(sprintf("2 %s   0.0412 278.1203 %07d 301.4467 %8.4f  1.00271200 1412", n, i % 9000 + 100, (i * 0.6) % 360)) } }' \
  > "$work/big.tle"
: > "$work/empty"
head -n 1000 "$work/sites" > "$work/plain"
awk 'BEGIN { srand(2); for (i = 0; i < 1000; i++)
  printf "\"BENCH %d\" %.4fE %.4fN\n", int(rand() * 600), rand() * 10, 40 + rand() * 10 }' > "$work/names"
head -n 1 "$work/names" > "$work/first-name"
at=(--time=2026-12-24T12:00Z)
# A track's look at the same age: a propagation and the look.
tl=$(per "$(ic "$work/empty" "${at[@]}" --elements="$work/geo.tle" --max-age=none --track=24h --step=1m "BENCH 300" 0:7:12W 51:30N)" \
  "$(ic "$work/empty" "${at[@]}" --elements="$work/geo.tle" --max-age=none "BENCH 300" 0:7:12W 51:30N)" 1440)
for tle in geo big; do
  sets=$(grep -c '^BENCH' "$work/$tle.tle")
  # Past the first line, which makes the index of the elements.
  base=$(ic "$work/first-name" "${at[@]}" --elements="$work/$tle.tle" --batch)
  plain=$(per "$(ic "$work/plain" "${at[@]}" --elements="$work/$tle.tle" --batch)" \
    "$(ic "$work/empty" "${at[@]}" --elements="$work/$tle.tle" --batch)" 1000)
  named=$(per "$(ic "$work/names" "${at[@]}" --elements="$work/$tle.tle" --batch)" "$base" 999)
  echo "   a batch line by name among $sets sets (the names drawn from the first 600): $named, a plain line $plain, a track's look (a propagation) $tl:" \
    "$(ratio "$named" $((3 * plain + tl))) of 3 plain lines and a propagation (target at most 1)"
done
# The resonance of a 24-hour orbit, a day at a minute, at the epoch and later.
epoch=2026-12-20T06:00Z
look_at() { ic "$work/empty" --time="$1" --elements="$work/geo.tle" --max-age=none "${@:2}" "BENCH 300" 0:7:12W 51:30N; }
track_look() { per "$(look_at "$1" --track="$2" --step=1m)" "$(look_at "$1")" "$3"; }
fresh=$(track_look $epoch 24h 1440)
for age in 2027-01-19T06:00Z 2027-02-18T06:00Z; do
  later=$(track_look $age 24h 1440)
  echo "   a track's look ${age%%T*} (SDP4, 30 and 60 days from the epoch): $later, at the epoch $fresh:" \
    "$(ratio "$later" "$fresh") (target at most 1.2)"
done
month=$(track_look $epoch 720h 43200)
echo "   a look of a 30-day track at 1 min: $month, of a 1-day track $fresh: $(ratio "$month" "$fresh") (target at most 1.2)"
# --list against a batch by number, which finds, propagates and looks at one set a line.
for tle in geo big; do
  sets=$(grep -c '^BENCH' "$work/$tle.tle")
  awk -v n="$sets" 'BEGIN { for (i = 0; i < n; i++) printf "%d 0:7:12W 51:30N\n", 10000 + i }' > "$work/numbers"
  base=$(ic "$work/empty" "${at[@]}" --elements="$work/$tle.tle" --batch)
  listed=$(per "$(ic "$work/empty" "${at[@]}" --elements="$work/$tle.tle" --list 0:7:12W 51:30N)" "$base" "$sets")
  numbered=$(per "$(ic "$work/numbers" "${at[@]}" --elements="$work/$tle.tle" --batch)" "$base" "$sets")
  echo "   --list of $sets sets: $listed a set, a batch line by number $numbered: $(ratio "$listed" "$numbered") (target at most 1.15)"
done
# A horizon of 100000 points: 2000 looks from one site, and a new site's arcs.
awk 'BEGIN { for (i = 0; i < 100000; i++) printf "%.4f %.3f\n", i * 0.0036, 5 + 3 * sin(i * 0.01) }' > "$work/horizon"
awk 'BEGIN { for (i = 0; i < 2000; i++) printf "%.3fE 0:7:12W 51:30N\n", i * 0.05 - 50 }' > "$work/looks"
printf '19.2E 0:7:12W 51:30N\n19.2E 0:7:12W 51:30N\n' > "$work/one-site"
printf '19.2E 0:7:12W 51:30N\n19.2E 2W 48N\n' > "$work/two-sites"
hz=(--horizon="$work/horizon" --batch)
with=$(($(ic "$work/looks" "${hz[@]}") - $(ic "$work/empty" "${hz[@]}")))
without=$(($(ic "$work/looks" --batch) - $(ic "$work/empty" --batch)))
echo "   2000 looks from one site with a 100000-point horizon: $with, without $without: $(ratio "$with" "$without") (target at most 1.5)"
arcs=$(per "$(ic "$work/two-sites" "${hz[@]}")" "$(ic "$work/one-site" "${hz[@]}")" 100000)
echo "   a new site's clear arcs: $arcs a point of the horizon (target at most 100)"
# Sun outages: a site-year alone and in a batch of 1000, each past the same
# run without them (the table of the Sun that a run makes for its outages
# counted in both).
head -n 1000 "$work/sites" > "$work/sites-1000"
head -n 1 "$work/sites" > "$work/site-1"
sun=(--time=2027-01-01 --beamwidth=0.9 --sun-outage --batch)
alone=$(($(ic "$work/site-1" "${sun[@]}") - $(ic "$work/site-1" --time=2027-01-01 --batch)))
more=$(per "$(ic "$work/sites-1000" "${sun[@]}")" "$(ic "$work/sites-1000" --time=2027-01-01 --batch)" 1000)
echo "   a site-year of Sun outages: $more in a batch of 1000 (target at most 1000000), $alone for one site alone: $(ratio "$more" "$alone")"
# A JSON batch record, the magnetic model on, against the same fields by std::to_chars.
head -n 2000 "$work/sites" > "$work/sites-2k"
json=(--time=2026-12-24T12:00Z --batch --format=json)
record=$(per "$(ic "$work/sites-2k" "${json[@]}")" "$(ic "$work/empty" "${json[@]}")" 2000)
fl() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$work/json_floor" "$1" 2>&1 >/dev/null |
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p'; }
floor=$(per "$(fl 2000)" "$(fl 0)" 2000)
echo "   a JSON batch record: $record, the formatting floor (the same fields by std::to_chars, nothing computed) $floor: $(ratio "$record" "$floor") (target at most 2)"
echo "   one look, start-up included: $dp, minimal C $dc: $(ratio "$dp" "$dc") (target at most 1.5)"
echo "   one look, start-up included, static build: $sdp, minimal C ($static_c) $sc: $(ratio "$sdp" "$sc") (target at most 1.5)"

echo "9. dishpoint's memory"
# N sets, each object its own catalogue number (Alpha-5 past 99999), names
# longer than a short string's sixteen bytes; as TLE, OMM CSV and OMM JSON.
elements_of() {
  awk -v n="$1" -v form="$2" '
    function checksum(line,   i, c, sum) {
      for (i = 1; i <= 68; i++) { c = substr(line, i, 1); if (c ~ /[0-9]/) sum += c; else if (c == "-") sum++ }
      return line (sum % 10) }
    BEGIN {
      alpha = "ABCDEFGHJKLMNPQRSTUVWXYZ"
      if (form == "csv") print "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,MEAN_ANOMALY,NORAD_CAT_ID,BSTAR"
      if (form == "json") print "["
      for (i = 0; i < n; i++) {
        k = i % 340000
        id = k < 100000 ? sprintf("%05d", k) : substr(alpha, int(k / 10000) - 9, 1) sprintf("%04d", k % 10000)
        anomaly = (i % 3600) * 0.1
        if (form == "tle") {
          print "BENCH OBJECT NUMBER " i
          print checksum("1 " id "U 26901A   26354.25000000  .00000011  00000+0  00000+0 0  999")
          print checksum(sprintf("2 %s   0.0412 278.1203 0001850 301.4467 %8.4f  1.00271200 1412", id, anomaly))
        } else if (form == "csv") {
          printf "BENCH OBJECT NUMBER %d,2026-901A,2026-12-20T06:00:00,1.002712,0.000185,0.0412,278.1203,301.4467,%.4f,%d,0\n", i, anomaly, k
        } else {
          printf "%s{\"OBJECT_NAME\": \"BENCH OBJECT NUMBER %d\", \"OBJECT_ID\": \"2026-901A\", \"EPOCH\": \"2026-12-20T06:00:00\", \"MEAN_MOTION\": 1.002712, \"ECCENTRICITY\": 0.000185, \"INCLINATION\": 0.0412, \"RA_OF_ASC_NODE\": 278.1203, \"ARG_OF_PERICENTER\": 301.4467, \"MEAN_ANOMALY\": %.4f, \"NORAD_CAT_ID\": %d, \"BSTAR\": 0}\n", i == 0 ? "" : ",", i, anomaly, k
        }
      }
      if (form == "json") print "]"
    }'
}
look=(--time=2026-12-24T12:00Z "BENCH OBJECT NUMBER 7" 0:7:12W 51:30N)
fixed_bytes=$((16 * 1024 * 1024))
for case in "10000 tle" "100000 tle" "1000000 tle" "1000000 csv" "1000000 json"; do
  read -r n form <<< "$case"
  elements_of "$n" "$form" > "$work/sets.$form"
  rss=$("$work/maxrss" "$dishpoint" -e "$work/sets.$form" "${look[@]}")
  limit=$((400 * n + fixed_bytes))
  if [ "$rss" -gt "$fixed_bytes" ]; then
    beyond="$(awk -v r="$rss" -v f="$fixed_bytes" -v n="$n" 'BEGIN { printf "%.0f", (r - f) / n }') a set beyond the fixed 16 MB (limit 400)"
  else
    beyond="all within the fixed 16 MB"
  fi
  echo "   $n sets as $form ($(wc -c < "$work/sets.$form" | tr -d ' ') bytes): max RSS $rss bytes," \
    "$((rss / n)) bytes a set, $beyond; $limit bytes allowed in all: $(ratio "$rss" "$limit")"
  if [ "$n" = 100000 ]; then
    # Every set here is geosynchronous: --list keeps each one's record, to
    # sort them and size the columns, and each one's propagator.
    rss=$("$work/maxrss" "$dishpoint" -e "$work/sets.$form" --time=2026-12-24T12:00Z --list 0:7:12W 51:30N)
    echo "   --list of those $n objects: max RSS $rss bytes, $((rss / n)) bytes an object listed (beyond the limit: records kept)"
  fi
  rm -f "$work/sets.$form"
done
zero=$("$work/maxrss" "$dishpoint" -e /dev/zero 19.2E 0:7:12W 51:30N || true)
yes_rss=$(yes AAAA | "$work/maxrss" "$dishpoint" -e /dev/stdin 19.2E 0:7:12W 51:30N || true)
echo "   -e /dev/zero: max RSS $zero bytes; yes AAAA | dishpoint -e /dev/stdin: $yes_rss bytes (both refused, at once)"

echo "10. A country's customers: Sun outages at scale, wall time of one run each"
cores=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo "?")
sun=(--time=2027-01-01 --beamwidth=0.9 --sun-outage --batch)
# seconds COMMAND...: the wall time of one run, in seconds.
seconds() {
  local start end
  start=$(microseconds)
  "$@"
  end=$(microseconds)
  awk -v t=$((end - start)) 'BEGIN { printf "%.1f", t / 1e6 }'
}
if "$dishpoint" --jobs=1 --batch < /dev/null > /dev/null 2>&1; then
  one_job() { "$dishpoint" "${sun[@]}" < "$work/sites" > "$work/out"; }
  every_core() { "$dishpoint" "${sun[@]}" --jobs=0 < "$work/sites" > "$work/out"; }
  all=$(seconds every_core)
  single=$(seconds one_job)
  echo "   10^6 site-years: $all s at --jobs=0 ($cores cores), $single s at one job: $(ratio "$all" "$single")"
  echo "   10^7 site-years on this machine: $(awk -v t="$all" 'BEGIN { printf "%.0f", t * 10 }') s at --jobs=0, projected from 10^6 (target at most 60)"
else
  head -n 100000 "$work/sites" > "$work/sites-100k"
  one_job() { "$dishpoint" "${sun[@]}" < "$work/sites-100k" > "$work/out"; }
  single=$(seconds one_job)
  echo "   10^6 site-years through --jobs=0 against one job: not measured, dishpoint is built without --jobs"
  echo "   10^7 site-years on this machine ($cores cores): $(awk -v t="$single" 'BEGIN { printf "%.0f", t * 100 }') s at one job, projected from 10^5 in $single s (target at most 60, with every core)"
fi

#!/usr/bin/env bash
# Runs every example of the README and of dishpoint's manual page as it is
# written, and compares what it prints with what the document shows.
#
#   tests/examples_check.sh SOURCE_DIR PROGRAM_DIRS WORK
#
# An example is a code block (the README's ``` fences, the manual's .EX and
# .EE) whose first line starts with "$ ": each such line is a command, the
# lines after it what it shows, standard error included. The commands of a
# block run in order in one shell (so that an `export` holds for the next),
# with the programs of PROGRAM_DIRS (colon-separated) first on PATH, in a
# clean environment, in a scratch directory: the README's beside a `data`
# that is the clone's, the manual's holding the files the packages install
# in /usr/share/doc/lookangle/examples, where its examples say they run.
# `$ cat FILE` of a FILE not there shows what the reader's file holds: the
# shown lines are written to FILE first.
#
# A block marked just above it, in the README by `<!-- not run: WHY -->`
# and in the manual by `.\" not run: WHY`, is skipped and WHY printed; the
# marked ones are those typed at a terminal.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 SOURCE_DIR PROGRAM_DIRS WORK" >&2
  exit 2
fi
source=$(cd "$1" && pwd)
programs=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

# The README's blocks, as records: "#BLOCK <line>" or "#SKIP <line> <why>",
# then the block's lines.
readme_blocks() {
  awk '
    /^<!-- not run: .* -->$/ { why = $0; sub(/^<!-- not run: /, "", why); sub(/ -->$/, "", why); next }
    /^```/ {
      if (open) { open = 0; why = ""; next }
      open = 1; start = NR + 1
      if (why != "") { print "#SKIP " start " " why } else { print "#BLOCK " start }
      why = ""; next
    }
    open { print; next }
    { if ($0 != "") why = "" }
  ' "$source/README.md"
}

# The manual's blocks, roff escapes undone: \- is -, \e a backslash, \(de
# the degree sign, \& nothing.
manual_blocks() {
  awk '
    /^\.\\" not run: / { why = $0; sub(/^\.\\" not run: /, "", why); next }
    /^\.EX$/ {
      open = 1; start = NR + 1
      if (why != "") { print "#SKIP " start " " why } else { print "#BLOCK " start }
      why = ""; next
    }
    /^\.EE$/ { open = 0; next }
    open {
      line = $0
      gsub(/\\-/, "-", line); gsub(/\\\(de/, "\302\260", line); gsub(/\\&/, "", line)
      gsub(/\\e/, "\\", line)
      print line; next
    }
  ' "$source/man/dishpoint.1"
}

failures=0
count=0
skipped=0

# run_block NAME LINE DIRECTORY FILE: the block in FILE (its lines) from
# NAME's LINE, run in DIRECTORY.
run_block() {
  local name=$1 line=$2 directory=$3 file=$4
  local script=$work/script expected=$work/expected actual=$work/actual
  : >"$script"
  : >"$expected"
  local text pending_cat=""
  while IFS= read -r text; do
    if [[ $text == '$ '* ]]; then
      local command=${text#\$ }
      pending_cat=""
      if [[ $command =~ ^cat\ ([A-Za-z0-9._-]+)$ ]] && [ ! -e "$directory/${BASH_REMATCH[1]}" ]; then
        pending_cat=$directory/${BASH_REMATCH[1]}
        : >"$pending_cat"
      fi
      printf '%s\n' "$command 2>&1" >>"$script"
    else
      printf '%s\n' "$text" >>"$expected"
      if [ -n "$pending_cat" ]; then
        printf '%s\n' "$text" >>"$pending_cat"
      fi
    fi
  done <"$file"
  (cd "$directory" && env -i PATH="$programs:/usr/bin:/bin" HOME="$work" LC_ALL=C.UTF-8 TZ=UTC \
    bash --noprofile --norc "$script" </dev/null >"$actual" 2>&1) || true
  count=$((count + 1))
  if ! diff -u --label "$name:$line (shown)" --label "$name:$line (run)" "$expected" "$actual"; then
    failures=$((failures + 1))
  fi
}

# run_examples NAME DIRECTORY: the blocks on standard input, from NAME.
run_examples() {
  local name=$1 directory=$2 text line="" block=$work/block is_example=0
  : >"$block"
  finish() {
    if [ -n "$line" ] && [ "$is_example" = 1 ]; then
      run_block "$name" "$line" "$directory" "$block"
    fi
    : >"$block"
    line=""
  }
  while IFS= read -r text; do
    if [[ $text == '#BLOCK '* ]]; then
      finish
      line=${text#\#BLOCK }
      is_example=unknown
      continue
    fi
    if [[ $text == '#SKIP '* ]]; then
      finish
      local rest=${text#\#SKIP }
      echo "skipped $name:${rest%% *}: not run: ${rest#* }"
      skipped=$((skipped + 1))
      is_example=0
      continue
    fi
    if [ "$is_example" = unknown ]; then
      if [[ $text == '$ '* ]]; then is_example=1; else is_example=0; fi
    fi
    printf '%s\n' "$text" >>"$block"
  done
  finish
}

readme_dir=$work/readme
mkdir -p "$readme_dir"
ln -s "$source/data" "$readme_dir/data"
run_examples README.md "$readme_dir" < <(readme_blocks)

manual_dir=$work/examples
mkdir -p "$manual_dir"
cp "$source"/data/elements/geo-sample.* "$source"/data/horizon/*.txt "$manual_dir"
run_examples man/dishpoint.1 "$manual_dir" < <(manual_blocks)

echo "$count examples run, $failures differ from what the documents show, $skipped not run"
if [ "$count" -lt 15 ]; then
  echo "$0: only $count examples found" >&2
  exit 1
fi
[ "$failures" -eq 0 ]

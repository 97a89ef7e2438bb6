#!/usr/bin/env bash
# Runs every example of the README, of the documents in docs/ and of the
# three manual pages as it is written, and compares what it prints with
# what the document shows.
#
#   tests/examples_check.sh SOURCE_DIR PROGRAM_DIRS WORK
#
# Every code block is read: the Markdown files' ``` fences, the manual
# pages' .EX and .EE. A block is an example when its first line starts with
# "$ ": each such line is a command, the lines after it what it shows,
# standard error included; a command whose line ends in `|`, `\`, `&&` or
# `||` goes on on the next line. The commands of a block run in order in
# one shell (so that an `export` holds for the next), with the programs of
# PROGRAM_DIRS (colon-separated) first on PATH, in a clean environment, in a
# scratch directory: the Markdown files' beside a `data` that is the
# clone's, the manual pages' holding the files the packages install in
# /usr/share/doc/lookangle/examples, where dishpoint's examples say they
# run. `$ cat FILE` of a FILE not there shows what the reader's file holds:
# the shown lines are written to FILE first.
#
# Any other block, and an example that cannot run here (typed at a
# terminal, or needing the network or root), is marked just above it, in
# Markdown by `<!-- not run: WHY -->` and in a manual page by
# `.\" not run: WHY` (blank lines, .PP and .RS may stand between): it is
# skipped and WHY printed. A block neither an example nor marked fails the
# test, so that none is left out in silence.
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

# A Markdown file's blocks, as records: "#BLOCK <line>" or
# "#SKIP <line> <why>", then the block's lines.
markdown_blocks() {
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
  ' "$1"
}

# A manual page's blocks, roff escapes undone: \- is -, \e a backslash,
# \(de the degree sign, \& nothing.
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
    $0 != "" && $0 != ".PP" && $0 != ".RS" { why = "" }
  ' "$1"
}

failures=0
count=0
skipped=0

# run_block NAME LINE DIRECTORY FILE: the example in FILE (its lines) from
# NAME's LINE, run in DIRECTORY.
run_block() {
  local name=$1 line=$2 directory=$3 file=$4
  local script=$work/script expected=$work/expected actual=$work/actual
  : >"$script"
  : >"$expected"
  local text pending_cat="" command="" continued=0
  while IFS= read -r text; do
    if [ "$continued" = 1 ] || [[ $text == '$ '* ]]; then
      if [ "$continued" = 1 ]; then command+=$'\n'$text; else command=${text#\$ }; fi
      if [[ $command =~ (\||\\|&&)$ ]]; then
        continued=1
        continue
      fi
      continued=0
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
  local name=$1 directory=$2 text line="" block=$work/block
  : >"$block"
  finish() {
    if [ -n "$line" ]; then
      if [[ $(head -n 1 "$block") == '$ '* ]]; then
        run_block "$name" "$line" "$directory" "$block"
      else
        echo "$name:$line: a block that is not an example (its first line a \"\$ \" command) and not marked \"not run: WHY\" above it" >&2
        failures=$((failures + 1))
      fi
    fi
    : >"$block"
    line=""
  }
  while IFS= read -r text; do
    if [[ $text == '#BLOCK '* ]]; then
      finish
      line=${text#\#BLOCK }
      continue
    fi
    if [[ $text == '#SKIP '* ]]; then
      finish
      local rest=${text#\#SKIP }
      echo "skipped $name:${rest%% *}: not run: ${rest#* }"
      skipped=$((skipped + 1))
      continue
    fi
    if [ -n "$line" ]; then
      printf '%s\n' "$text" >>"$block"
    fi
  done
  finish
}

markdown_dir=$work/markdown
mkdir -p "$markdown_dir"
ln -s "$source/data" "$markdown_dir/data"
documents=0
for document in "$source/README.md" "$source"/docs/*.md; do
  [ -e "$document" ] || continue
  run_examples "${document#"$source"/}" "$markdown_dir" < <(markdown_blocks "$document")
  documents=$((documents + 1))
done

manual_dir=$work/examples
mkdir -p "$manual_dir"
cp "$source"/data/elements/geo-sample.* "$source"/data/horizon/*.txt "$manual_dir"
for page in lookangle orbitradius dishpoint; do
  run_examples "man/$page.1" "$manual_dir" < <(manual_blocks "$source/man/$page.1")
  documents=$((documents + 1))
done

echo "$count examples run in $documents documents, $failures fail, $skipped not run"
if [ "$count" -lt 15 ]; then
  echo "$0: only $count examples found" >&2
  exit 1
fi
[ "$failures" -eq 0 ]

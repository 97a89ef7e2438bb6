#!/usr/bin/env bash
# Rewrites the expected output of every golden case from the program given:
#
#   tests/golden/regenerate.sh build/test/dishpoint/dishpoint
#
# then read `git diff tests/golden` and keep only what was meant. Each case
# runs as the end-to-end runner runs it: exactly the arguments of `args` (one
# a line), exactly the environment of `env` (none without the file), standard
# input from `stdin` (empty without it), in a scratch directory.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 PATH-TO-DISHPOINT" >&2
  exit 2
fi
program=$(realpath "$1")
golden=$(cd "$(dirname "$0")" && pwd)
# Cases name the project's data files as @DATA@, wherever the tree lives.
data=$(cd "$golden/../../data" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

count=0
for dir in "$golden"/dishpoint/*/; do
  dir=${dir%/}
  if [ ! -f "$dir/args" ]; then
    echo "$0: $dir has no args file" >&2
    exit 1
  fi
  args=()
  mapfile -t args <"$dir/args"
  args=("${args[@]//@DATA@/$data}")
  environment=()
  if [ -f "$dir/env" ]; then
    mapfile -t environment <"$dir/env"
    environment=("${environment[@]//@DATA@/$data}")
  fi
  input=/dev/null
  if [ -f "$dir/stdin" ]; then
    input=$dir/stdin
  fi
  status=0
  (cd "$scratch" && exec env -i "${environment[@]}" "$program" "${args[@]}") \
    <"$input" >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
  for stream in stdout stderr; do
    sed "s|$data|@DATA@|g" "$scratch/$stream" >"$dir/$stream"
  done
  echo "$status" >"$dir/status"
  count=$((count + 1))
done
echo "$count cases written from $program"

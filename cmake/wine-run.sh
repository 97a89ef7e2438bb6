#!/bin/sh
# Runs a Windows program under wine, as the test suite's emulator. Wine's own
# housekeeping is kept apart from the program's output: the prefix is made
# before the first program runs (so that wine's first-run messages never mix
# with a program's output), and one wine server, started here with its
# helper processes detached from every pipe, serves the whole run (the one
# wine starts by itself ends three seconds after its last program and races
# the next one's start).
export WINEDEBUG=-all
prefix=${WINEPREFIX:-$HOME/.wine}
mkdir -p "$prefix"
flock -o "$prefix" sh -c '
  if [ ! -f "$1/system.reg" ]; then wineboot --init; wineserver -w; fi
  if wineserver -p300; then wineboot; fi' sh "$prefix" </dev/null >/dev/null 2>&1
exec wine "$@"

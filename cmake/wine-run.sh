#!/bin/sh
# Runs a Windows program under wine, as the test suite's emulator: quietly,
# and with the wine prefix made before the first program runs, so that
# wine's own first-run messages never mix with the program's output.
export WINEDEBUG=-all
prefix=${WINEPREFIX:-$HOME/.wine}
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  flock "$prefix" sh -c '[ -f "$1/system.reg" ] || wineboot --init >/dev/null 2>&1' sh "$prefix"
fi
exec wine "$@"

#!/bin/sh
# Runs a Windows program under wine: the emulator of the windows preset's
# tests (CMAKE_CROSSCOMPILING_EMULATOR). Usage: wine-run.sh PROGRAM.exe [ARG...]
#
# Wine's own housekeeping is kept apart from the program's output. Under a
# lock on the prefix, the first run makes the prefix if there is none
# (wineboot --init, then the wait for that server to end, so that the
# registry is on disk) and starts one wine server for the whole test run,
# kept for 300 s after its last program (the one wine starts by itself ends
# three seconds after its last program and races the next one's start), and
# boots it. What these steps print goes to PREFIX.log; a step that fails
# ends the run with status 125 and the log on standard error.
#
# Every wine process runs without address-space randomisation (setarch -R).
# Debian's wine loader has no preloader and is linked at 0x7d000000; with
# randomisation the kernel starts its heap anywhere in the gigabyte above
# it, and about one start in 1700 the heap has grown over 0x7ffe0000 before
# wine maps the shared user data there: wine then stops at once with status
# 1 ("failed to map the shared user data: c0000018").
#
# Of wine's messages only its errors are shown (a sound run has none), on
# the program's standard error. A program's status is passed on; a non-zero
# one is written to the log too, and, for every program but the three under
# test (whose status and standard error the end-to-end cases check byte for
# byte), said on standard error.
prefix=${WINEPREFIX:-$HOME/.wine}
export WINEPREFIX="$prefix"
export WINEDEBUG=-all,err+all
log=$prefix.log

if [ "${1-}" = --setup ]; then
  # step COMMAND...: runs a setup step, its output already going to the log.
  step() {
    echo "wine-run.sh: $*"
    "$@"
    status=$?
    if [ "$status" -ne 0 ]; then
      echo "wine-run.sh: $* exited with status $status"
      exit 1
    fi
  }
  if [ ! -f "$prefix/system.reg" ]; then
    step setarch -R wineboot --init
    step wineserver -w
  fi
  wineserver -p300
  status=$?
  case $status in
    0)
      echo "wine-run.sh: wineserver -p300 started a server"
      step setarch -R wineboot
      ;;
    2) ;; # a server runs already, started and booted by an earlier run
    *)
      echo "wine-run.sh: wineserver -p300 exited with status $status"
      exit 1
      ;;
  esac
  exit 0
fi

mkdir -p "$prefix" || exit 125
if ! flock -o "$prefix" "$0" --setup </dev/null >>"$log" 2>&1; then
  echo "wine-run.sh: wine's setup for $prefix failed; its log, $log:" >&2
  cat "$log" >&2
  exit 125
fi

case ${1##*/} in
  lookangle.exe | orbitradius.exe | dishpoint.exe)
    exec setarch -R wine "$@"
    ;;
esac
setarch -R wine "$@"
status=$?
if [ "$status" -ne 0 ]; then
  echo "wine-run.sh: wine $* exited with status $status" >>"$log"
  echo "wine-run.sh: wine $* exited with status $status" >&2
fi
exit "$status"

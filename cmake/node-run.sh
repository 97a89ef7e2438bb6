#!/bin/sh
# Runs a program built for WebAssembly (a node script) under the machine's
# node: the emulator of the wasm preset's tests (CMAKE_CROSSCOMPILING_EMULATOR).
# Usage: node-run.sh PROGRAM.js [ARG...]
# Debian's emscripten runtime finds its node modules through NODE_PATH, and
# node's own fetch (on by default since node 18) clashes with it.
NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
export NODE_PATH
exec node --no-experimental-fetch "$@"

# Cross build for WebAssembly with Debian's emscripten: the programs as node
# scripts (the tests run them under node, through node-run.sh) and the
# offline page, web/dishpoint.html.
# Debian's emscripten runs its own tools under node, which finds their
# modules through NODE_PATH (the wasm preset sets it).
# Header-only packages (fast_float, nlohmann-json) come from the build
# machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/node-run.sh)

# The project's build rules: lookangle_target, lookangle_library,
# lookangle_link_rules, lookangle_program and lookangle_headers. Included
# from the top-level CMakeLists.txt after its options (LOOKANGLE_STATIC,
# LOOKANGLE_STATIC_RUNTIME, LOOKANGLE_CLANG_TIDY).

# 32-bit x86 computes in the x87 unit's 80-bit registers unless told
# otherwise; the figures must be the same bits as on every other machine, so
# the arithmetic is done in SSE2's double precision (every x86 since 2001 has it).
# WebAssembly, which the emscripten toolchain reports as x86, computes in
# double precision and takes no such flags.
set(LOOKANGLE_X87 OFF)
if(NOT EMSCRIPTEN AND CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86|AMD64|x86_64)$")
  set(LOOKANGLE_X87 ON)
endif()

# POSITION_INDEPENDENT_CODE on an executable links it as a PIE (-pie) once
# CMake has checked that the toolchain can. A fully static build links its
# PIE with -static-pie instead (lookangle_link_rules), which a later -pie would
# turn back into a dynamically linked one: there CMake's -pie is switched
# off, even where the cache holds an earlier dynamic configuration's check.
if(LOOKANGLE_STATIC)
  set(CMAKE_CXX_LINK_PIE_SUPPORTED OFF)
else()
  include(CheckPIESupported)
  check_pie_supported(OUTPUT_VARIABLE pie_check LANGUAGES CXX)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(WARNING "The linker cannot make position-independent executables: ${pie_check}")
  endif()
endif()

# Relative relocations packed (DT_RELR, binutils 2.38 and glibc 2.36 on):
# a static PIE then spends about a quarter fewer instructions before main.
# A linker that knows the option but cannot do it for the target (Debian
# 12's GNU ld for aarch64) takes it with a warning that it is ignored: the
# option is used only where the linker says nothing of it.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_LINK_OPTIONS LINKER:-z,pack-relative-relocs)
check_cxx_source_compiles("int main() { return 0; }" LOOKANGLE_HAVE_RELR FAIL_REGEX "pack-relative-relocs")
unset(CMAKE_REQUIRED_LINK_OPTIONS)
# A dynamically linked PIE packs them too where its dynamic loader reads
# DT_RELR: the GNU C library from 2.36 on, whose version the linker then
# names as needed (GLIBC_ABI_DT_RELR), so that an older loader refuses the
# program rather than run it unrelocated.
if(LOOKANGLE_HAVE_RELR AND NOT LOOKANGLE_STATIC AND CMAKE_CXX_LINK_PIE_SUPPORTED)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -pie LINKER:-z,pack-relative-relocs)
  check_cxx_source_compiles([[
#include <cstdlib>
#if !defined(__GLIBC__) || !__GLIBC_PREREQ(2, 36)
#error "a dynamic loader that may not read DT_RELR"
#endif
int main() { return std::getenv("HOME") == nullptr; }
]] LOOKANGLE_DYNAMIC_RELR)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
else()
  set(LOOKANGLE_DYNAMIC_RELR OFF)
endif()

# lookangle_target(name): the project's build rules on one target. The printed
# figures must be the same bits on every machine: no fused multiply-add (GCC
# fuses a*b+c even in ISO mode where the target has it), no excess precision.
function(lookangle_target name)
  target_compile_features(${name} PUBLIC cxx_std_20)
  set_target_properties(${name} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wpedantic -ffp-contract=off)
  if(LOOKANGLE_X87)
    target_compile_options(${name} PRIVATE -msse2 -mfpmath=sse)
  endif()
  if(EMSCRIPTEN)
    # The programs report failures by exceptions; emscripten leaves them
    # out unless asked. WebAssembly's own exceptions (Chrome 95, Safari
    # 15.2, Firefox 100, node 17): the JavaScript trampolines of -fexceptions
    # took a third of a look's time.
    target_compile_options(${name} PRIVATE -fwasm-exceptions)
    target_link_options(${name} PRIVATE -fwasm-exceptions)
  endif()
  if(LOOKANGLE_STATIC OR CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Position-independent code, and executables linked as PIEs, for
    # address randomisation.
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # The C library checks the buffer sizes it can see, in optimised builds.
    target_compile_definitions(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:_FORTIFY_SOURCE=2>)
  endif()
  if(LOOKANGLE_CLANG_TIDY)
    set_target_properties(${name} PROPERTIES CXX_CLANG_TIDY "clang-tidy;--warnings-as-errors=*")
  endif()
endfunction()

# lookangle_library(name source...): a static library of the project.
function(lookangle_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  lookangle_target(${name})
endfunction()

# lookangle_link_rules(name): how an executable of the project is linked: a
# PIE on Linux, dynamically linked through lookangle_target's
# POSITION_INDEPENDENT_CODE, or static with -static-pie.
function(lookangle_link_rules name)
  if(LOOKANGLE_STATIC)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      target_link_options(${name} PRIVATE -static-pie)
      if(LOOKANGLE_HAVE_RELR)
        target_link_options(${name} PRIVATE LINKER:-z,pack-relative-relocs)
      endif()
    else()
      target_link_options(${name} PRIVATE -static)
    endif()
  else()
    if(LOOKANGLE_STATIC_RUNTIME)
      target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      # The relocations made read-only once resolved. Not -z now: binding
      # every symbol at start costs about 18% of a run that lasts a
      # millisecond.
      target_link_options(${name} PRIVATE LINKER:-z,relro)
    endif()
    if(LOOKANGLE_DYNAMIC_RELR)
      target_link_options(${name} PRIVATE LINKER:-z,pack-relative-relocs)
    endif()
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
      # The C library first among the libraries the program needs, ahead of
      # the maths library that the compiler names before it: the dynamic
      # loader looks each symbol up in them in that order, the C library's
      # own included, and the maths library ahead made each of those
      # lookups search it in vain first (about 3,400 instructions a run).
      target_link_libraries(${name} PRIVATE "-Wl,--push-state,--no-as-needed,-lc,--pop-state")
    endif()
  endif()
endfunction()

# lookangle_program(name source...): a program of the project. Built for
# WebAssembly it is a node script that works on the host's files and sees
# the environment node was started with, as a native program would.
function(lookangle_program name)
  add_executable(${name} ${ARGN})
  lookangle_target(${name})
  lookangle_link_rules(${name})
  if(EMSCRIPTEN)
    # _umask: node_environment.js gives the C library node's umask.
    target_link_options(${name} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
                        "-sEXPORTED_FUNCTIONS=[_main,_umask]"
                        "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/node_environment.js")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/node_environment.js)
  endif()
endfunction()

# lookangle_cross_end_to_end(): a cross build's end-to-end cases, run by a
# native build's runner (LOOKANGLE_HOST_END_TO_END, its end_to_end_test),
# which starts the target's programs through the emulator.
set(LOOKANGLE_HOST_END_TO_END "" CACHE FILEPATH "A native build's end_to_end_test, for cross builds")
function(lookangle_cross_end_to_end)
  if(NOT LOOKANGLE_HOST_END_TO_END)
    message(FATAL_ERROR "A cross build runs its end-to-end tests with a native build's runner: "
                        "set LOOKANGLE_HOST_END_TO_END to its end_to_end_test")
  endif()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  set(environment LOOKANGLE_LOOKANGLE=$<TARGET_FILE:lookangle>
                  LOOKANGLE_ORBITRADIUS=$<TARGET_FILE:orbitradius>
                  LOOKANGLE_DISHPOINT=$<TARGET_FILE:dishpoint> "LOOKANGLE_EMULATOR=${emulator}" ${ARGN})
  if(WIN32)
    list(APPEND environment LOOKANGLE_TEXT=dos)
  endif()
  add_test(NAME end_to_end COMMAND ${LOOKANGLE_HOST_END_TO_END})
  set_tests_properties(end_to_end PROPERTIES TIMEOUT 300 ENVIRONMENT "${environment}")
endfunction()

# lookangle_headers(name package folder): an interface library `name` with
# the headers of the header-only package target `package`. A cross build
# takes a copy of the package's `folder` alone, so that the build machine's
# /usr/include stays out of the cross compiler's search path.
function(lookangle_headers name package folder)
  add_library(${name} INTERFACE)
  if(CMAKE_CROSSCOMPILING)
    get_target_property(include ${package} INTERFACE_INCLUDE_DIRECTORIES)
    list(GET include 0 include)
    file(COPY ${include}/${folder} DESTINATION ${PROJECT_BINARY_DIR}/${name}_include)
    target_include_directories(${name} SYSTEM INTERFACE ${PROJECT_BINARY_DIR}/${name}_include)
  else()
    target_link_libraries(${name} INTERFACE ${package})
  endif()
endfunction()

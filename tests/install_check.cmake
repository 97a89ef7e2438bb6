# Installs the build tree BUILD_DIR under DESTDIR=DEST with the prefix /usr and
# checks what lands: the three programs, orbitradius of which runs (through
# EMULATOR when it is set), the README's documents for users, the gazetteer
# where dishpoint looks for it (readers/places.h), and on Unix their manual
# pages, which render without a warning on a UTF-8 terminal (groff -Tutf8 -ww),
# the completion scripts and the examples' files. Then once more under
# /usr/local, where zsh's completion goes elsewhere.
file(REMOVE_RECURSE ${DEST})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DEST}
                        ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(bindir usr/bin)
if(SUFFIX STREQUAL ".exe")
  set(bindir usr)  # Windows: the programs stand at the top, beside the README
endif()
set(expected ${bindir}/lookangle${SUFFIX} ${bindir}/orbitradius${SUFFIX} ${bindir}/dishpoint${SUFFIX})
# The README's documents for users, where its links find them.
set(docs usr/share/doc/lookangle/docs)
if(SUFFIX STREQUAL ".exe")
  set(docs usr/docs)
endif()
foreach(document lookangle elements phone platforms)
  list(APPEND expected ${docs}/${document}.md)
endforeach()
if(SUFFIX STREQUAL ".exe")
  list(APPEND expected ${bindir}/places.tsv)  # beside the program
else()
  list(APPEND expected usr/share/lookangle/places.tsv)  # in ../share/lookangle from it
endif()
if(NOT SUFFIX STREQUAL ".exe")
  list(APPEND expected usr/share/man/man1/lookangle.1.gz usr/share/man/man1/orbitradius.1.gz
       usr/share/man/man1/dishpoint.1.gz)
  # The shells' completion scripts, and the sample files of the manual's examples.
  list(APPEND expected usr/share/bash-completion/completions/dishpoint
       usr/share/zsh/vendor-completions/_dishpoint usr/share/fish/vendor_completions.d/dishpoint.fish
       usr/share/doc/lookangle/examples/geo-sample.tle usr/share/doc/lookangle/examples/backyard.txt)
endif()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${DEST}/${file})
    message(FATAL_ERROR "not installed: /${file}")
  endif()
endforeach()

execute_process(COMMAND ${EMULATOR} ${DEST}/${bindir}/orbitradius${SUFFIX} OUTPUT_VARIABLE line)
string(REPLACE "\r\n" "\n" line "${line}")
if(NOT line STREQUAL "42240.310108 Km\n")
  message(FATAL_ERROR "installed orbitradius printed '${line}'")
endif()

# zsh's completion under any prefix but /usr goes where zsh looks for a
# site's own functions (Debian's $fpath has /usr/local/share/zsh/site-functions).
if(NOT SUFFIX STREQUAL ".exe")
  file(REMOVE_RECURSE ${DEST}-local)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${DEST}-local
                          ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr/local
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS ${DEST}-local/usr/local/share/zsh/site-functions/_dishpoint
     OR EXISTS ${DEST}-local/usr/local/share/zsh/vendor-completions)
    message(FATAL_ERROR "installed under /usr/local, zsh's completion is not in share/zsh/site-functions alone")
  endif()
  file(REMOVE_RECURSE ${DEST}-local)
endif()

find_program(GROFF groff)
if(GROFF AND NOT SUFFIX STREQUAL ".exe")
  foreach(page lookangle orbitradius dishpoint)
    execute_process(COMMAND gzip -dc ${DEST}/usr/share/man/man1/${page}.1.gz
                    COMMAND ${GROFF} -man -Tutf8 -ww -z
                    ERROR_VARIABLE warnings RESULT_VARIABLE failed)
    if(failed OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "${page}.1 does not render cleanly: ${warnings}")
    endif()
  endforeach()
endif()

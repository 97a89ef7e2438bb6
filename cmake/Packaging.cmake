# The packages CPack makes of the installed files: the Debian and RPM
# packages (package preset), the static tarball (static preset) and the
# Windows ZIP (windows preset). Included from the top-level CMakeLists.txt
# after the install rules.
set(CPACK_PACKAGE_NAME lookangle)
set(CPACK_PACKAGE_VENDOR "lookangle maintainers")
set(CPACK_PACKAGE_CONTACT "lookangle maintainers <maintainers@lookangle.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "where to point a dish at a geostationary satellite")
set(CPACK_PACKAGE_DESCRIPTION "lookangle prints the elevation and bearing of a geostationary satellite
for an observer, and the stretch of the geostationary arc above the
horizon. orbitradius prints the radius of the one-day circular orbit.
dishpoint gives azimuth, LNB skew, range, delay and the arc above a mask
on the WGS-84 model, as text, JSON or CSV, for one site or a batch; it
also finds satellites by name in orbital elements, and gives magnetic
north and the Sun's outages.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies worked out by dpkg-shlibdeps, which needs `file` (Debian: file).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dishpoint --update loads libcurl when it downloads, so the tools that
# work out the dependencies do not see it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libcurl4)
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Engineering")
set(CPACK_RPM_PACKAGE_URL "https://lookangle.invalid/")
set(CPACK_RPM_PACKAGE_SUGGESTS libcurl)
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none")
set(CPACK_STRIP_FILES ON)
if(LOOKANGLE_STATIC AND NOT WIN32)
  # One file that runs on any distribution of this kind of machine.
  string(TOLOWER "${CMAKE_SYSTEM_NAME}" system)
  set(CPACK_PACKAGE_FILE_NAME lookangle-${PROJECT_VERSION}-${system}-${CMAKE_SYSTEM_PROCESSOR}-static)
endif()
include(CPack)

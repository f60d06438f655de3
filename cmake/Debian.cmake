# What every Debian package of the project shares (cmake/Package.cmake for the game and the
# server, cmake/WebInstall.cmake for the browser game): the maintainer, the version with its
# Debian revision, and the two files Debian wants in /usr/share/doc/<package>/, the
# machine-readable copyright file and changelog.Debian.gz.

set(SB_DEB_RELEASE 1)  # the Debian revision: the packages are soulblast_<version>-1
set(SB_DEB_DIR ${CMAKE_SOURCE_DIR}/dist/debian)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME soulblast)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SB_DEB_RELEASE})
set(CPACK_PACKAGE_VENDOR "soulblast team")
# The project has no mail address: .invalid is the name reserved for one that does not exist
# (lintian refuses .local, which is not a domain).
set(CPACK_PACKAGE_CONTACT "soulblast team <team@soulblast.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The changelog's newest entry names the version the packages get; a version raised in
# project() without an entry stops the configure.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SB_DEB_DIR}/changelog)
file(STRINGS ${SB_DEB_DIR}/changelog sb_changelog_top LIMIT_COUNT 1)
set(sb_deb_version ${PROJECT_VERSION}-${SB_DEB_RELEASE})
if(NOT sb_changelog_top MATCHES "^soulblast \\(${sb_deb_version}\\) ")
  message(FATAL_ERROR "dist/debian/changelog: the newest entry is '${sb_changelog_top}', "
                      "but the packages are version ${sb_deb_version}: add an entry for it")
endif()
find_program(SB_GZIP gzip REQUIRED)
set(SB_DEB_BUILD ${CMAKE_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${SB_DEB_BUILD})
# -n: no name or time stamp in the gzip header, so the same changelog gives the same bytes.
execute_process(COMMAND ${SB_GZIP} -9nc ${SB_DEB_DIR}/changelog
                OUTPUT_FILE ${SB_DEB_BUILD}/changelog.Debian.gz RESULT_VARIABLE sb_gzip_rc)
if(sb_gzip_rc)
  message(FATAL_ERROR "gzip of dist/debian/changelog failed: ${sb_gzip_rc}")
endif()

# Installs /usr/share/doc/<package>/copyright and changelog.Debian.gz with COMPONENT. The
# copyright file is made of the paragraphs in dist/debian/copyright/ named after the package:
# the project's own first, then the libraries compiled into its programs and their licences.
function(sb_debian_docs component package)
  set(text "")
  foreach(part head ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SB_DEB_DIR}/copyright/${part})
    file(READ ${SB_DEB_DIR}/copyright/${part} paragraph)
    if(text)
      string(APPEND text "\n")
    endif()
    string(APPEND text "${paragraph}")
  endforeach()
  file(WRITE ${SB_DEB_BUILD}/${package}/copyright "${text}")
  install(FILES ${SB_DEB_BUILD}/${package}/copyright ${SB_DEB_BUILD}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endfunction()

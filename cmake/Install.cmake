# Where `cmake --install` (and the Debian package) puts the programs and their data, and how the
# programs find that data again: relative to their own executable, so an installed tree runs
# from any prefix and any working folder. An uninstalled build falls back to the source tree.
#
#   bin/soulblast                               the game          (component game)
#   lib/soulblast/soulblast-window.so           its window, sound and pictures, opened by the
#                                               game when a run draws (lib/games/soulblast/
#                                               in the Debian package)
#   lib/soulblast/soulblast-http.so             its client of our server, opened by the game
#                                               when the settings choose cloud.backend = "http"
#   share/soulblast/{Pic,Sound,icon.png}        its assets (games/, share/games/soulblast/
#                                               in the Debian package)
#   share/applications/soulblast.desktop        menu entry
#   share/icons/hicolor/NxN/apps/soulblast.png  icon
#   share/metainfo/<id>.metainfo.xml            AppStream
#   share/doc/soulblast/                        settings reference and sample file
#   bin/soulblast-server                        the cloud server  (component server)
#   bin/soulblast-load                          its load tool, for operators to measure a server
#   share/soulblast-server/migrations/          its PostgreSQL migrations
#   share/man/man6/soulblast.6.gz, share/man/man1/soulblast-server.1.gz   from their --help
#   share/doc/<package>/{copyright,changelog.Debian.gz}   in each component
# The browser game installs from the WebAssembly build (cmake/WebInstall.cmake).

include(${CMAKE_SOURCE_DIR}/cmake/Debian.cmake)

# A Debian package of section games puts the game in /usr/games and its data in
# /usr/share/games (the package preset sets both); a plain install keeps bin/ and share/.
set(SB_GAME_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING "Where the game installs (relative)")
set(SB_GAME_DATADIR ${CMAKE_INSTALL_DATADIR}/soulblast CACHE STRING
    "Where the game's assets install (relative)")
set(SB_GAME_LIBDIR lib/soulblast CACHE STRING "Where the game's modules install (relative)")
set(SB_DATA_DIR ${SB_GAME_DATADIR})
set(SB_SERVER_DATA_DIR ${CMAKE_INSTALL_DATADIR}/soulblast-server)
set(SB_DIST ${CMAKE_SOURCE_DIR}/dist)

# The data folders as seen from the folder of the executables.
file(RELATIVE_PATH sb_data_from_bin ${CMAKE_INSTALL_PREFIX}/${SB_GAME_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${SB_GAME_DATADIR})
file(RELATIVE_PATH sb_modules_from_bin ${CMAKE_INSTALL_PREFIX}/${SB_GAME_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${SB_GAME_LIBDIR})
file(RELATIVE_PATH sb_migrations_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/soulblast-server/migrations)

# The manual page of a program, made from its --help when it is installed (so it is there for
# any set of targets built, and cannot drift from the program), into man<section> with the
# program's component. SEE_ALSO: lines separated by |, with {prefix} for the install prefix.
function(sb_man_page target section summary component see_also)
  set(dir ${CMAKE_INSTALL_MANDIR}/man${section})
  install(CODE "
    execute_process(
      COMMAND \${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DNAME=${target}
              -DSECTION=${section} \"-DSUMMARY=${summary}\" -DVERSION=${PROJECT_VERSION}
              \"-DSEE_ALSO=${see_also}\" -DPREFIX=\${CMAKE_INSTALL_PREFIX} -DGZIP=${SB_GZIP}
              -DOUT=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/${target}.${section}.gz
              -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
      RESULT_VARIABLE rc)
    if(rc)
      message(FATAL_ERROR \"the manual page of ${target} failed: \${rc}\")
    endif()
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/${target}.${section}.gz\")"
    COMPONENT ${component})
endfunction()

if(TARGET soulblast)
  target_compile_definitions(sb_desktop PRIVATE SB_DATA_FROM_BIN="${sb_data_from_bin}")
  sb_man_page(soulblast 6 "portrait casual shooter" game
              "{prefix}/${CMAKE_INSTALL_DOCDIR}/settings.md: every setting, its type, default and meaning|{prefix}/${CMAKE_INSTALL_DOCDIR}/settings.sample.toml: a commented settings file")
  install(TARGETS soulblast RUNTIME DESTINATION ${SB_GAME_BINDIR} COMPONENT game)
  if(TARGET soulblast-window)
    target_compile_definitions(sb_desktop PRIVATE SB_WINDOW_MODULE_FROM_BIN="${sb_modules_from_bin}")
    install(TARGETS soulblast-window LIBRARY DESTINATION ${SB_GAME_LIBDIR} COMPONENT game)
  endif()
  if(TARGET soulblast-http)
    target_compile_definitions(sb_desktop PRIVATE SB_CLOUD_MODULE_FROM_BIN="${sb_modules_from_bin}")
    install(TARGETS soulblast-http LIBRARY DESTINATION ${SB_GAME_LIBDIR} COMPONENT game)
  endif()
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${SB_DATA_DIR} COMPONENT game
          PATTERN README.md EXCLUDE)
  install(FILES ${SB_DIST}/soulblast.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          COMPONENT game)
  install(FILES ${SB_DIST}/local.soulblast.Soulblast.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
  foreach(size 48 64 128 256 512)
    install(FILES ${SB_DIST}/icons/${size}x${size}/soulblast.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT game)
  endforeach()
  install(FILES ${CMAKE_SOURCE_DIR}/docs/settings.md ${CMAKE_SOURCE_DIR}/docs/settings.sample.toml
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
  sb_debian_docs(game soulblast nlohmann-json cli11 license-expat license-bsd-3-clause)
endif()

if(TARGET soulblast-server)
  target_compile_definitions(sb_server PUBLIC SB_MIGRATIONS_FROM_BIN="${sb_migrations_from_bin}")
  install(TARGETS soulblast-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  sb_man_page(soulblast-server 1 "cloud server of the soulblast game" server
              "{prefix}/${CMAKE_INSTALL_DATADIR}/doc/soulblast-server/server.md: settings, storage, the web game, running it as a service, the API")
  if(TARGET soulblast-load)
    install(TARGETS soulblast-load RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
    sb_man_page(soulblast-load 1 "load tool of the soulblast cloud server" server
                "soulblast-server(1)|{prefix}/${CMAKE_INSTALL_DATADIR}/doc/soulblast-server/server.md: Tests and load")
  endif()
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/server/migrations/ DESTINATION ${SB_SERVER_DATA_DIR}/migrations
          COMPONENT server FILES_MATCHING PATTERN "*.sql")
  install(FILES ${CMAKE_SOURCE_DIR}/docs/server.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/soulblast-server COMPONENT server)
  sb_debian_docs(server soulblast-server nlohmann-json cli11 boost license-expat
                 license-bsd-3-clause license-bsl-1.0)
endif()

if(SB_TESTS AND TARGET soulblast)
  # The installed tree on its own: installed into a fresh prefix, the game runs headless from /
  # on the installed assets (and the installed server answers --version).
  add_test(NAME install_prefix_runs
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/install-test.sh ${CMAKE_BINARY_DIR}
                   $<IF:$<TARGET_EXISTS:soulblast-server>,server,noserver>
                   $<IF:$<TARGET_EXISTS:soulblast-load>,load,noload>)
  set_tests_properties(install_prefix_runs PROPERTIES TIMEOUT 300)
  # The menu entry and the AppStream file pass their validators (when those are installed).
  find_program(SB_DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(SB_DESKTOP_FILE_VALIDATE)
    add_test(NAME install_desktop_file COMMAND ${SB_DESKTOP_FILE_VALIDATE} ${SB_DIST}/soulblast.desktop)
    set_tests_properties(install_desktop_file PROPERTIES FAIL_REGULAR_EXPRESSION "error|warning")
  endif()
  # The packages CPack makes of this tree pass lintian (when it is installed: .ci/run has it).
  # Not for a sanitizer build, whose programs are not what a package ships.
  find_program(SB_LINTIAN lintian)
  if(SB_LINTIAN AND NOT SB_SANITIZE)
    add_test(NAME install_package_lintian
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/package-lint.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(install_package_lintian PROPERTIES TIMEOUT 600)
  endif()
  find_program(SB_APPSTREAMCLI appstreamcli)
  if(SB_APPSTREAMCLI)
    add_test(NAME install_metainfo COMMAND ${SB_APPSTREAMCLI} validate --no-net
                                           ${SB_DIST}/local.soulblast.Soulblast.metainfo.xml)
  endif()
endif()

# Where `cmake --install build/web` puts the browser game, and `make package-web` its Debian
# package soulblast-web (component web, architecture all: the same files for every machine):
#
#   share/soulblast-server/web/{index.html,soulblast_web.js,soulblast_web.wasm}
#   share/soulblast-server/web/assets/{Pic,Sound,manifest.json}
#   share/doc/soulblast-web/{copyright,changelog.Debian.gz}
#
# soulblast-server serves that folder with `--web` or `[web] root` (docs/server.md). The page's
# settings file (web-settings.json, with an app's token) is never installed: it belongs to one
# server. The installed pictures are re-encoded for a smaller download, as `make web` does.

set(SB_WEB_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/soulblast-server/web)
set(SB_WEB_PYTHON /usr/bin/python3 CACHE FILEPATH "A Python 3 with PIL, for the installed pictures")

install(FILES ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/soulblast_web.js
              ${CMAKE_BINARY_DIR}/soulblast_web.wasm
        DESTINATION ${SB_WEB_INSTALL_DIR} COMPONENT web)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/Pic ${CMAKE_SOURCE_DIR}/assets/Sound
        DESTINATION ${SB_WEB_INSTALL_DIR}/assets COMPONENT web)
install(FILES ${CMAKE_BINARY_DIR}/assets/manifest.json DESTINATION ${SB_WEB_INSTALL_DIR}/assets
        COMPONENT web)
install(CODE "
  set(pic \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${SB_WEB_INSTALL_DIR}/assets/Pic\")
  execute_process(COMMAND ${SB_WEB_PYTHON} ${CMAKE_SOURCE_DIR}/tools/web-pictures.py \${pic}
                  RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR \"re-encoding the installed pictures in \${pic} failed: \${rc}\")
  endif()" COMPONENT web)

include(${CMAKE_SOURCE_DIR}/cmake/Debian.cmake)
sb_debian_docs(web soulblast-web nlohmann-json emscripten license-expat license-ncsa)

set(CPACK_COMPONENTS_ALL web)
set(CPACK_DEBIAN_WEB_PACKAGE_NAME soulblast-web)
set(CPACK_DEBIAN_WEB_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_WEB_PACKAGE_SUGGESTS soulblast-server)
set(CPACK_DEBIAN_WEB_DESCRIPTION
    "browser version of the soulblast game
The soulblast game built to WebAssembly: one page with its program and its
pictures and sounds, for soulblast-server (or any web server) to serve. Served
by soulblast-server with the page's settings file, it plays on that server's
cloud; otherwise it plays offline in the browser.")
include(CPack)

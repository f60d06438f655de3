# The test suites that need no services (no SQLite, network or window), built with emcc and run
# by node: one ctest entry per suite, label "web". GoogleTest is built from Debian's sources.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(t gtest gtest_main)
  target_compile_options(${t} PRIVATE -w)
endforeach()

file(GLOB support_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
add_library(sb_test_support STATIC ${support_srcs})
target_include_directories(sb_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(sb_test_support PUBLIC sb_data gtest PRIVATE sb_content sb_ads sb_progression)

# A test file that reaches the services, the bot or the window (directly or through a header
# of tests/) stays out.
function(sb_web_uses_services file result)
  file(STRINGS ${file} includes REGEX "^#include \"")
  foreach(line ${includes})
    if(line MATCHES "\"(services|autoplay|desktop)/")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    # a header of the test's own folder ("X.h") or of another folder of tests/ ("flow/X.h")
    set(header "")
    if(line MATCHES "^#include \"([^/\"]+\\.h)\"")
      get_filename_component(dir ${file} DIRECTORY)
      set(header ${dir}/${CMAKE_MATCH_1})
    elseif(line MATCHES "^#include \"([^\"]+\\.h)\"")
      set(header ${CMAKE_CURRENT_SOURCE_DIR}/${CMAKE_MATCH_1})
    endif()
    if(header)
      if(EXISTS ${header})
        file(STRINGS ${header} inner REGEX "^#include \"(services|autoplay|desktop)/")
        if(inner)
          set(${result} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endif()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

foreach(dir engine bignum data run flow ads progression frontend content draw)
  file(GLOB all_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  set(srcs)
  foreach(src ${all_srcs})
    sb_web_uses_services(${src} uses)
    if(NOT uses)
      list(APPEND srcs ${src})
    endif()
  endforeach()
  if(srcs)
    add_executable(test_${dir} ${srcs})
    # the suite's libraries of tests/CMakeLists.txt that this build has (no services here)
    set(links)
    foreach(lib ${sb_suite_${dir}})
      if(TARGET ${lib})
        list(APPEND links ${lib})
      endif()
    endforeach()
    target_link_libraries(test_${dir} PRIVATE ${links} sb_test_support gtest_main)
    target_compile_definitions(test_${dir} PRIVATE SB_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets"
                                                   SB_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_link_options(test_${dir} PRIVATE ${SB_NODE_LINK_OPTIONS})
    add_test(NAME web_${dir} COMMAND ${SB_NODE_RUN} $<TARGET_FILE:test_${dir}>)
    set_tests_properties(web_${dir} PROPERTIES LABELS web TIMEOUT 600)
  endif()
endforeach()

# `make test` builds these before it runs them.
set(web_test_targets)
foreach(dir engine bignum data run flow ads progression frontend content draw)
  if(TARGET test_${dir})
    list(APPEND web_test_targets test_${dir})
  endif()
endforeach()
if(TARGET soulblast_web)
  # The page in headless chromium against the game server (built by the native release build,
  # which `make test` builds first): two phone-sized pages play and share the board, a third
  # plays offline. Skipped with a message where there is no chromium.
  list(APPEND web_test_targets soulblast_web)
  set(SB_WEB_TEST_SERVER ${CMAKE_SOURCE_DIR}/build/release/server/soulblast-server
      CACHE FILEPATH "The native soulblast-server the browser test starts")
  add_test(NAME web_browser
           COMMAND ${CMAKE_SOURCE_DIR}/tests/web/browser-test.sh ${SB_WEB_TEST_SERVER}
                   ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/browser-test/node
                   ${CMAKE_BINARY_DIR}/browser-test)
  set_tests_properties(web_browser PROPERTIES LABELS web SKIP_RETURN_CODE 77 TIMEOUT 300)
  # The installed page: `cmake --install` into a fresh prefix, then served by the same server.
  add_test(NAME web_install
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/web-install-test.sh ${CMAKE_BINARY_DIR}
                   ${SB_WEB_TEST_SERVER})
  set_tests_properties(web_install PROPERTIES LABELS web TIMEOUT 300)
endif()
add_custom_target(web_tests DEPENDS ${web_test_targets})

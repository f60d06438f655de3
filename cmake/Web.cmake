# The WebAssembly build with Debian's emscripten (its system libraries come prebuilt with the
# package; nothing is downloaded, so no emscripten "ports").

# emcc's JavaScript optimiser needs the system's node modules (acorn) when it links.
set(SB_NODE_PATH /usr/share/nodejs CACHE PATH "Where emcc's node finds its modules")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${SB_NODE_PATH})

# A component's exception is logged and the game goes on, as in the native build.
option(SB_WEB_EXCEPTIONS "Catch C++ exceptions in the WebAssembly build" ON)
if(SB_WEB_EXCEPTIONS)
  add_compile_options(-fexceptions)
  add_link_options(-fexceptions)
endif()
add_link_options(-sALLOW_MEMORY_GROWTH=1)

# Programs run under node: the test suites and the benchmark (the host's files through
# NODERAWFS, so SB_ASSETS_DIR is read as it is). This node fetches by URL only: without the
# flag the loader would fetch the .wasm by its file path and fail.
find_program(SB_NODE node REQUIRED)
set(SB_NODE_RUN ${SB_NODE} --no-experimental-fetch)
set(SB_NODE_LINK_OPTIONS -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node)

# This libc++ has the coroutine types only in <experimental/coroutine> (platform/compat.h);
# clang 14 takes them from there and warns at every coroutine that it will stop doing so.
add_compile_options(-Wno-deprecated-experimental-coroutine)

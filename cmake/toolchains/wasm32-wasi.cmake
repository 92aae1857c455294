# Builds ponzo online's WebAssembly (web/build/ponzo.wasm) with Debian's clang-14 and
# its WASI packages (wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32, lld-14, and llvm-14 for its archiver), whose headers
# and libraries sit under /usr.
#   cmake -S . -B web/build/cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/wasm32-wasi.cmake
# scripts/build-web.sh does this, then bundles the plugin. Only the Qt-free libraries
# the browser calls are built, with web/wasm's exports (see the top CMakeLists.txt).
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_VERSION 1)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
# The platform file for WASI, which CMake does not ship.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/..)

set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
# The static libraries hold LLVM bitcode (-flto): only LLVM's archiver indexes it.
set(CMAKE_AR llvm-ar-14)
set(CMAKE_RANLIB llvm-ranlib-14)

# CMake's compiler checks build a static library, not a program: they test the
# compiler, and the link flags below are for the one module this build makes.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Nothing of the build machine's is found: the browser build uses no package.
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Exceptions are on in the front end so that every throw reaches web/wasm/throw.cpp.
# Bulk memory (every browser since 2020) makes each memset of a raster one
# instruction. The whole module is optimized again at link time (-flto), which is
# why CMake passes these flags, and the optimization level, to the link as well.
set(CMAKE_CXX_FLAGS_INIT "-flto -mbulk-memory -fexceptions")
# Release, the default here, optimizes with -O2 (CMake's own would be -O3 -DNDEBUG).
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "")
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2" CACHE STRING "Flags for the Release build of the WebAssembly")

# A reactor: no main, its initializer (crt1-reactor.o) runs the static constructors
# once and JavaScript then calls the exported functions. The stack is 1 MiB as the
# painters keep a row table of each figure on it, and first in memory, so that
# running past it traps instead of overwriting data. The linker drops everything
# the exports do not reach and all names.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-mexec-model=reactor -nostartfiles /usr/lib/wasm32-wasi/crt1-reactor.o -Wl,--no-entry -Wl,--gc-sections -Wl,--strip-all -Wl,-z,stack-size=1048576 -Wl,--stack-first")
# clang++ links libc++ and libc++abi itself.

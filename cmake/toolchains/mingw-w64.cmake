# Cross-builds ponzo for 64-bit Windows on Debian with mingw-w64's GCC (the posix
# thread model, so that std::thread and std::mutex exist), linked statically so the
# programs need no DLL beyond the system's.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake
# scripts/build-windows.sh does this and runs the tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PONZO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PONZO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PONZO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PONZO_MINGW_TRIPLET}-windres)

# Libraries and headers come from the mingw-w64 tree only, never from the build
# machine's /usr: a Linux header would compile and then fail to link, or worse.
set(CMAKE_FIND_ROOT_PATH /usr/${PONZO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static C++ runtime, winpthreads and libgcc: the .exe files run on a bare Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest runs the programs and tests under Wine, in a Wine prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)

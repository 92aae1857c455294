# WASI, a system CMake 3.25 does not know: cmake/toolchains/wasm32-wasi.cmake names
# it. A program is a WebAssembly module; libraries are static, as wasm-ld links no
# shared ones for a WASI reactor.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)

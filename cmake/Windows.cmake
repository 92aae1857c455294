# The Windows build (cmake/toolchains/mingw-w64.cmake): the console programs, the
# window on Win32's own controls (PONZO_BUILD_APP) and the Qt-free tests. Debian
# has no mingw-w64 builds of Qt, simdjson, libmd or GoogleTest; the report's PNG
# and --show are left out, the plain UTF-8 check and CNG's SHA-256 serve, and
# GoogleTest is compiled here from its sources.
set(PONZO_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# nlohmann-json and Boost.Math are header-only, so Debian's own headers serve the
# cross compiler. It sees them through a folder that holds those two alone: the
# rest of /usr/include is Linux's and must never be found in a Windows build.
set(PONZO_HEADER_ONLY_DIR ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${PONZO_HEADER_ONLY_DIR})
foreach(library nlohmann boost)
  if(NOT EXISTS /usr/include/${library})
    message(FATAL_ERROR "/usr/include/${library} is missing: scripts/build-windows.sh installs it")
  endif()
  file(CREATE_LINK /usr/include/${library} ${PONZO_HEADER_ONLY_DIR}/${library} SYMBOLIC)
endforeach()

# find_package() looks in the redirects folder before anywhere else, so the
# CMakeLists stay those of the Linux build.
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/nlohmann_json-config.cmake [[
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${PONZO_HEADER_ONLY_DIR}")
endif()
]])
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/boost-config.cmake [[
if(NOT TARGET Boost::headers)
  add_library(Boost::headers INTERFACE IMPORTED)
  set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${PONZO_HEADER_ONLY_DIR}")
endif()
]])

# Static archives only (libz.a, not the import library of zlib1.dll).
set(ZLIB_USE_STATIC_LIBS ON)

if(PONZO_BUILD_TESTS)
  # GoogleTest from Debian's source package (googletest), built with the cross
  # compiler; it gives the GTest::gtest and GTest::gtest_main targets itself.
  set(PONZO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
  if(NOT EXISTS ${PONZO_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${PONZO_GOOGLETEST_SOURCE} is missing: scripts/build-windows.sh installs googletest")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PONZO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake "")

  # The tests are listed when CTest runs, under Wine, not while building: building
  # needs no Wine at all.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

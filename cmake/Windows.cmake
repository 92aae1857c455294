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

# Each program's icon and version resource (data/windows/program.rc.in), compiled by
# the toolchain's windres. The icon is made from the committed PNGs by icoutils'
# icotool (scripts/build-windows.sh installs it): 16 to 128 pixels as bitmaps, which
# every Windows reads, 256 as PNG, as Windows stores its own large icons.
enable_language(RC)
find_program(PONZO_ICOTOOL icotool)
if(NOT PONZO_ICOTOOL)
  message(FATAL_ERROR "icotool is missing: scripts/build-windows.sh installs icoutils")
endif()
set(PONZO_WINDOWS_ICON ${CMAKE_BINARY_DIR}/windows/ponzo.ico)
set(icon_pngs)
foreach(size 16 32 48 64 128)
  list(APPEND icon_pngs ${PROJECT_SOURCE_DIR}/data/icons/ponzo-${size}.png)
endforeach()
add_custom_command(OUTPUT ${PONZO_WINDOWS_ICON}
  COMMAND ${PONZO_ICOTOOL} --create --output=${PONZO_WINDOWS_ICON} ${icon_pngs}
          --raw=${PROJECT_SOURCE_DIR}/data/icons/ponzo-256.png
  DEPENDS ${icon_pngs} ${PROJECT_SOURCE_DIR}/data/icons/ponzo-256.png
  COMMENT "Making ponzo.ico")
add_custom_target(ponzo_windows_icon DEPENDS ${PONZO_WINDOWS_ICON})

# ponzo_windows_resources(TARGET DESCRIPTION): gives the program TARGET (an
# executable named TARGET.exe) ponzo's icon and a version resource whose file
# description, shown by Explorer and the Task Manager, is DESCRIPTION.
function(ponzo_windows_resources target description)
  set(PONZO_RC_NAME ${target})
  set(PONZO_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the icon: a new icon means a new resource object.
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${PONZO_WINDOWS_ICON})
  add_dependencies(${target} ponzo_windows_icon)
endfunction()

# ponzo_windows_package(PROGRAMS target...): what a lab takes to its computers, made
# with every build beside the programs:
#   ponzo-setup.exe      the installer (NSIS, data/windows/ponzo.nsi)
#   ponzo-windows.zip    the same files to unpack and run in place
# Both hold the programs given (stripped of their symbols), LICENSE.txt
# and readme.txt, which are first gathered in package/ponzo/. The list of files is
# written for the installer here, so that the installer and its uninstaller name the
# same files, whichever programs this build has.
function(ponzo_windows_package)
  cmake_parse_arguments(P "" "" "PROGRAMS" ${ARGN})
  find_program(PONZO_MAKENSIS makensis)
  if(NOT PONZO_MAKENSIS)
    message(FATAL_ERROR "makensis is missing: scripts/build-windows.sh installs nsis")
  endif()
  if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "No strip for ${CMAKE_SYSTEM_NAME}: the mingw-w64 binutils are missing")
  endif()

  set(package ${CMAKE_BINARY_DIR}/package)
  set(stage ${package}/ponzo)
  file(MAKE_DIRECTORY ${stage})
  # Windows' own editors and viewers expect CRLF.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt @ONLY NEWLINE_STYLE WIN32)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/readme.txt.in ${stage}/readme.txt @ONLY NEWLINE_STYLE WIN32)

  set(files)
  set(strip_commands)
  set(nsh "")
  foreach(program IN LISTS P_PROGRAMS)
    list(APPEND files ${program}.exe)
    list(APPEND strip_commands COMMAND ${CMAKE_STRIP} --strip-all -o ${stage}/${program}.exe $<TARGET_FILE:${program}>)
  endforeach()
  list(APPEND files LICENSE.txt readme.txt)
  # The window's program gives the installed apps' entry its icon when there is
  # one; every program carries the same icon.
  if(ponzo IN_LIST P_PROGRAMS)
    string(APPEND nsh "!define PONZO_WINDOW\n!define PONZO_ICON_EXE ponzo.exe\n")
  else()
    list(GET P_PROGRAMS 0 first)
    string(APPEND nsh "!define PONZO_ICON_EXE ${first}.exe\n")
  endif()
  string(APPEND nsh "!macro PONZO_INSTALL_FILES\n")
  foreach(file IN LISTS files)
    string(APPEND nsh "  File \"${stage}/${file}\"\n")
  endforeach()
  string(APPEND nsh "!macroend\n!macro PONZO_REMOVE_FILES\n")
  foreach(file IN LISTS files)
    string(APPEND nsh "  Delete \"$INSTDIR\\${file}\"\n")
  endforeach()
  string(APPEND nsh "!macroend\n")
  file(WRITE ${package}/files.nsh.new "${nsh}")
  # Rewritten only when it changes, so that an unchanged list makes no new installer.
  file(COPY_FILE ${package}/files.nsh.new ${package}/files.nsh ONLY_IF_DIFFERENT)
  # The list of shipped files, for the package's test.
  string(REPLACE ";" "\n" manifest "${files}")
  file(WRITE ${package}/files.txt "${manifest}\n")

  add_custom_command(OUTPUT ${package}/stripped.stamp
    ${strip_commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${package}/stripped.stamp
    DEPENDS ${P_PROGRAMS}
    COMMENT "Gathering the programs for the installer and the zip")
  set(setup ${CMAKE_BINARY_DIR}/ponzo-setup.exe)
  add_custom_command(OUTPUT ${setup}
    COMMAND ${PONZO_MAKENSIS} -V2 -WX -INPUTCHARSET UTF8
            -DPONZO_VERSION=${PROJECT_VERSION} -DPONZO_FILES=${package}/files.nsh
            -DPONZO_ICON=${PONZO_WINDOWS_ICON} -DPONZO_OUTFILE=${setup}
            ${PROJECT_SOURCE_DIR}/data/windows/ponzo.nsi
    DEPENDS ${package}/stripped.stamp ${package}/files.nsh ${PONZO_WINDOWS_ICON}
            ${PROJECT_SOURCE_DIR}/data/windows/ponzo.nsi ${stage}/LICENSE.txt ${stage}/readme.txt
    COMMENT "Making ponzo-setup.exe")
  # Without a zip program: CMake writes the archive itself.
  set(zip ${CMAKE_BINARY_DIR}/ponzo-windows.zip)
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip -- ${files}
    WORKING_DIRECTORY ${stage}
    DEPENDS ${package}/stripped.stamp ${package}/files.nsh ${stage}/LICENSE.txt ${stage}/readme.txt
    COMMENT "Making ponzo-windows.zip")
  add_custom_target(package-windows ALL DEPENDS ${setup} ${zip})
  # The icon's rule belongs to its own target: one rule, never two makes at once.
  add_dependencies(package-windows ponzo_windows_icon)
endfunction()

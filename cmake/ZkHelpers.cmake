# Shared build settings and helpers of the kit.

if(MSVC)
  message(FATAL_ERROR "The kit builds with GCC (native or mingw-w64).")
endif()

add_compile_options(-Wall -Wextra)
if(WIN32)
  # The Windows deliverables carry their runtime with them.
  add_link_options(-static-libgcc -static-libstdc++ -static)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # DLLs carry their plain names ("zmasco.dll"), not MinGW's "lib" prefix.
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  set(CMAKE_SHARED_MODULE_PREFIX "")
endif()

if(ZK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Is zplat a shared library? On Linux it is, so that a host program and the
# libraries it loads share one platform state, as they share the OS on Windows.
if(WIN32)
  set(ZK_PLATFORM_LIBRARY_TYPE STATIC)
else()
  set(ZK_PLATFORM_LIBRARY_TYPE SHARED)
  set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
  set(CMAKE_BUILD_RPATH "$ORIGIN")
  set(CMAKE_INSTALL_RPATH "$ORIGIN")
endif()

# Windows programs run under wine in a prefix of this build tree (see wine-run.sh).
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
                                    ${CMAKE_BINARY_DIR}/wineprefix)
endif()

macro(zk_setup_gtest)
  if(CMAKE_CROSSCOMPILING)
    # Debian ships the GoogleTest sources; build them for the target.
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest_main)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
      add_library(GTest::gmock ALIAS gmock)
    endif()
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endmacro()

# zk_add_test(<name> LABEL <label> SOURCES <files...> LIBS <targets...>)
# One GoogleTest program; its tests are registered with CTest under <label>.
function(zk_add_test name)
  cmake_parse_arguments(T "" "LABEL;WORKING_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}")
  else()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
      PROPERTIES LABELS "${T_LABEL}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# zk_add_export_check(<target> LABEL <label> WINDOWS <list> LINUX <list>)
# A test that compares the names the built library exports with a list kept
# in the repository: the DLL's export table (objdump -p) in a Windows build,
# the dynamic symbols (nm -D --defined-only) in a Linux build.
set(ZK_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
function(zk_add_export_check target)
  cmake_parse_arguments(E "" "LABEL;WINDOWS;LINUX" "" ${ARGN})
  if(NOT ZK_BUILD_TESTS)
    return()
  endif()
  if(WIN32)
    set(mode pe)
    set(tool ${CMAKE_OBJDUMP})
    set(list ${E_WINDOWS})
  else()
    set(mode elf)
    set(tool ${CMAKE_NM})
    set(list ${E_LINUX})
  endif()
  if(NOT list)
    return()
  endif()
  if(NOT tool)
    message(FATAL_ERROR "No objdump or nm found to check the exports of ${target}")
  endif()
  get_filename_component(list ${list} ABSOLUTE)
  add_test(NAME ${target}_exports
    COMMAND sh ${ZK_CMAKE_DIR}/check-exports.sh ${mode} ${tool} $<TARGET_FILE:${target}> ${list})
  set_tests_properties(${target}_exports PROPERTIES LABELS "${E_LABEL}")
endfunction()

# zk_export_listed_only(<target> <version script>)
# Linux: the library exports only the names the version script lists, binds
# its own calls to its own definitions (-Bsymbolic), and is linked again when
# the script changes.
function(zk_export_listed_only target map)
  target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,-Bsymbolic)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# zk_add_deliverable_library(<target> SOURCES <files...> [LIBS <targets...>]
#   DEF <.def file> MAP <version script> LABEL <label>
#   WINDOWS <export list> LINUX <export list>)
# A library that host applications load: the shared library from the sources,
# linked privately with the libraries; on Windows its exports are the .def
# file's, on Linux the version script's (zk_export_listed_only) under the
# name lib<target>; the export check compares them with the lists. Paths are
# relative to the calling folder.
function(zk_add_deliverable_library target)
  cmake_parse_arguments(D "" "DEF;MAP;LABEL;WINDOWS;LINUX" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${D_SOURCES})
  if(D_LIBS)
    target_link_libraries(${target} PRIVATE ${D_LIBS})
  endif()
  if(WIN32)
    target_sources(${target} PRIVATE ${D_DEF})
  else()
    set_target_properties(${target} PROPERTIES PREFIX "lib")
    get_filename_component(map ${D_MAP} ABSOLUTE)
    zk_export_listed_only(${target} ${map})
  endif()
  zk_add_export_check(${target} LABEL ${D_LABEL} WINDOWS ${D_WINDOWS} LINUX ${D_LINUX})
endfunction()

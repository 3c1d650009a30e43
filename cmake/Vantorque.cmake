# Build helpers shared by every folder.

set(VT_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# What keeps a full build cheap (scripts/build_cost measures it). VT_PCH=OFF builds without
# precompiled headers, so that a file leaning on includes it does not name fails there
# (the sanitized and fuzz builds use it).
option(VT_PCH "Precompiled headers for the test programs and the toml11 users" ON)

# Debian's lld links several times faster than ld.bfd; without it the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VT_HAVE_LLD)
if(VT_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Test programs, their helpers and the benchmarks are read through their messages, seldom in
# a debugger: line tables are enough for a backtrace and a sanitizer report and cost far less
# than full debug information. The tests' own code is glue around the libraries they test
# (built as the program is): -Og compiles it in two thirds of -O2's time, and in the checked
# builds, where clang's instrumented optimisation costs most, -O0 in half. The benchmarks
# keep the build's optimisation.
set(VT_BENCH_OPTIONS ${VT_WARNINGS} $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
set(test_level -Og)
if(VT_SANITIZE OR VT_FUZZ)
  set(test_level -O0)
endif()
set(VT_TEST_OPTIONS ${VT_BENCH_OPTIONS} $<$<CONFIG:RelWithDebInfo,Release,MinSizeRel>:${test_level}>)
if(VT_PCH)
  # A precompiled header that does not fit a unit is parsed as a header: say so. SDL's flags
  # define _REENTRANT (which glibc no longer reads), and the header is only used where every
  # macro it tested is as it was: every test unit defines it.
  list(APPEND VT_TEST_OPTIONS -Winvalid-pch -D_REENTRANT)
endif()

# vt_test_options(TARGET...): the test programs' compile options.
function(vt_test_options)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE ${VT_TEST_OPTIONS})
  endforeach()
endfunction()

# vt_test_pch(TARGET): the test programs' shared precompiled header (GoogleTest and GoogleMock,
# made once with the test support library, tests/support), for the C++ sources of TARGET.
function(vt_test_pch target)
  if(VT_PCH)
    target_precompile_headers(${target} REUSE_FROM vt_testsupport)
  endif()
endfunction()

# vt_test_helper(NAME SOURCES file... LIBS lib...): test sources that several test programs or
# benchmarks share, compiled once into a static library of their own. They are built as the
# programs are (position-independent executable code), so that the shared header serves them.
function(vt_test_helper name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${name} PRIVATE -fPIE)
  vt_test_options(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                             VT_GUEST_DIR="${CMAKE_BINARY_DIR}/guest")
  foreach(src IN LISTS ARG_SOURCES)
    get_filename_component(dir ${src} DIRECTORY)
    target_include_directories(${name} PUBLIC ${dir})
  endforeach()
  vt_test_pch(${name})
endfunction()

# vt_library(NAME [DEPS lib...] [PACKAGES imported-target...])
# One static library per subsystem folder, from every .c/.cpp below it.
# A folder without sources yet gives an interface library so that others can link it.
function(vt_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A subfolder with a CMakeLists.txt of its own is a library of its own.
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file IN LISTS own_lists)
    get_filename_component(sub ${list_file} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${sub}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/runtime)
    target_compile_options(${name} PRIVATE ${VT_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/runtime)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vt_test_borrow(TARGET file...): other test folders' helper sources (paths below tests/)
# compiled into TARGET, each with its folder on the include path for its header.
function(vt_test_borrow target)
  foreach(borrowed ${ARGN})
    get_filename_component(folder ${PROJECT_SOURCE_DIR}/tests/${borrowed} DIRECTORY)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/${borrowed})
    target_include_directories(${target} PRIVATE ${folder})
  endforeach()
endfunction()

# vt_test(NAME LIBS lib... [GUEST] [HELPERS file...])
# One GoogleTest program from every .cpp in the calling folder, run through ctest; its
# tests carry the label NAME (ctest -L), so that a run can take some programs only.
# GUEST makes it wait for the guest fixtures and tells it where they are (VT_GUEST_DIR).
# HELPERS (files of the folder that other programs use too) go into test_NAME_helpers, a
# library compiled once that the program and the others link.
function(vt_test name)
  cmake_parse_arguments(ARG "GUEST" "" "LIBS;HELPERS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(TRANSFORM ARG_HELPERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(ARG_HELPERS)
    list(REMOVE_ITEM sources ${ARG_HELPERS})
  endif()
  add_executable(test_${name} ${sources})
  if(ARG_HELPERS)
    vt_test_helper(test_${name}_helpers SOURCES ${ARG_HELPERS} LIBS ${ARG_LIBS} vt_testsupport)
    target_link_libraries(test_${name} PRIVATE test_${name}_helpers)
  endif()
  vt_test_options(test_${name})
  vt_test_pch(test_${name})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} vt_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    VT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VT_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  if(ARG_GUEST)
    add_dependencies(test_${name} guest_fixtures)
    target_compile_definitions(test_${name} PRIVATE VT_GUEST_DIR="${VT_GUEST_DIR}")
  endif()
  # Sanitized programs run a few times slower: their tests get three times the time, and
  # listing them the time a loaded machine needs.
  set(timeout 300)
  set(discovery 5)
  if(VT_SANITIZE OR VT_FUZZ)
    set(timeout 900)
    set(discovery 120)
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery}
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       PROPERTIES TIMEOUT ${timeout} LABELS ${name})
endfunction()

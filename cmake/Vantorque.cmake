# Build helpers shared by every folder.

set(VT_WARNINGS -Wall -Wextra -Wno-unused-parameter)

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

# vt_test(NAME LIBS lib... [GUEST])
# One GoogleTest program from every .cpp in the calling folder, run through ctest; its
# tests carry the label NAME (ctest -L), so that a run can take some programs only.
# GUEST makes it wait for the guest fixtures and tells it where they are (VT_GUEST_DIR).
function(vt_test name)
  cmake_parse_arguments(ARG "GUEST" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  target_compile_options(test_${name} PRIVATE ${VT_WARNINGS})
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

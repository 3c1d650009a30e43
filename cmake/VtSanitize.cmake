# Checked builds, each in a build folder of its own (scripts/test --sanitize, scripts/fuzz).
# VT_SANITIZE: ON (or address) builds every host target with AddressSanitizer and
# UndefinedBehaviorSanitizer; thread builds them with ThreadSanitizer (the render thread's
# ring and everything that shares state with it).
# VT_FUZZ: clang's coverage for libFuzzer on every host target, plus the tests/fuzz targets.
set(VT_SANITIZE OFF CACHE STRING "Sanitizers: OFF, ON (address and undefined) or thread")
set_property(CACHE VT_SANITIZE PROPERTY STRINGS OFF ON address thread)
option(VT_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)

set(VT_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
if(VT_SANITIZE STREQUAL "thread")
  if(VT_FUZZ)
    message(FATAL_ERROR "VT_SANITIZE=thread and VT_FUZZ do not go together")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(VT_SANITIZE OR VT_FUZZ)
  add_compile_options(${VT_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
# A checked build's debug information is read only for the reports' file and line.
if(VT_SANITIZE OR VT_FUZZ)
  add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
endif()
if(VT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VT_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

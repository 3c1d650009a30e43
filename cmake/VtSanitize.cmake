# Checked builds, each in a build folder of its own (scripts/test --sanitize, scripts/fuzz).
# VT_SANITIZE: every host target with AddressSanitizer and UndefinedBehaviorSanitizer.
# VT_FUZZ: clang's coverage for libFuzzer on every host target, plus the tests/fuzz targets.
option(VT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VT_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)

set(VT_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
if(VT_SANITIZE OR VT_FUZZ)
  add_compile_options(${VT_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
if(VT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VT_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

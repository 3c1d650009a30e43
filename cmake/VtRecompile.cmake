# vt_recompile(OUT IMAGE [PREFIX name] [SYMBOLS file] [OPTIONS ...] [DEPENDS ...]): translates a
# guest image into OUT (C) with our psx_recompiler, passing it OPTIONS as well, and gives OUT
# the generated code's compile options. The generated code includes recomp_rt.h (game code
# recomp_game_rt.h) from VT_RECOMP_RT_DIR.
set(VT_RECOMP_RT_DIR ${PROJECT_SOURCE_DIR}/tools/recompiler/rt)
# Generated code updates neighbouring guest registers one after another; the SLP
# vectorizer merges such updates into 8-byte loads and stores that the 4-byte accesses
# around them cannot forward from, which stalled a tight loop to half its speed.
set(VT_GENERATED_C_OPTIONS $<$<C_COMPILER_ID:GNU,Clang>:-fno-tree-slp-vectorize>)

function(vt_recompile out image)
  cmake_parse_arguments(ARG "" "PREFIX;SYMBOLS" "OPTIONS;DEPENDS" ${ARGN})
  set(extra ${ARG_OPTIONS})
  if(ARG_PREFIX)
    list(APPEND extra --prefix ${ARG_PREFIX})
  endif()
  if(ARG_SYMBOLS)
    list(APPEND extra --symbols ${ARG_SYMBOLS})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND psx_recompiler ${image} -o ${out} ${extra}
    DEPENDS psx_recompiler ${image} ${ARG_SYMBOLS} ${ARG_DEPENDS}
    COMMENT "Recompiling ${image}")
  set_property(SOURCE ${out} APPEND PROPERTY COMPILE_OPTIONS ${VT_GENERATED_C_OPTIONS})
endfunction()

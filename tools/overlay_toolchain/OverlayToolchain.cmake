# vt_overlay_toolchain(target): the module toolchain as overlay_toolchain/ in the folder
# of target's file: the BIOS module's build script and the overlay compile script, the
# runtime headers the generated code includes with the codegen hash the runtime reads
# shards under, and the builder (our recompiler, as morvelant-bios and morvelant-game)
# when the tree has it. The copy is set up once every folder of the tree is known.

function(vt_overlay_toolchain target)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL vt_overlay_toolchain_now \"${target}\")")
endfunction()

function(vt_overlay_toolchain_now target)
  set(dest $<TARGET_FILE_DIR:${target}>/overlay_toolchain)
  # The core's and the devices' headers, in their folders as the generated code names them.
  set(runtime ${PROJECT_SOURCE_DIR}/runtime)
  file(GLOB_RECURSE headers RELATIVE ${runtime} ${runtime}/core/*.h ${runtime}/devices/*.h)
  # The mod runtime's entry hooks, which generated game and overlay code calls.
  list(APPEND headers mods/mod_entry.h)
  set(header_dirs)
  foreach(h IN LISTS headers)
    get_filename_component(d ${h} DIRECTORY)
    list(APPEND header_dirs ${d})
    list(APPEND headers_in_${d} ${runtime}/${h})
  endforeach()
  list(REMOVE_DUPLICATES header_dirs)
  set(header_copies)
  set(header_deps)
  foreach(d IN LISTS header_dirs)
    list(APPEND header_copies
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}/include/${d}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${headers_in_${d}} ${dest}/include/${d}/)
    list(APPEND header_deps ${headers_in_${d}})
  endforeach()
  set(rt_headers)
  if(EXISTS ${PROJECT_SOURCE_DIR}/tools/recompiler/rt)
    file(GLOB rt_headers ${PROJECT_SOURCE_DIR}/tools/recompiler/rt/*.h)
  endif()
  set(builder_copy)
  set(builder_dep)
  if(TARGET psx_recompiler)
    set(builder_copy
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:psx_recompiler> ${dest}/morvelant-bios
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:psx_recompiler> ${dest}/morvelant-game)
    set(builder_dep psx_recompiler)
  endif()
  # The codegen hash and version the loader names its shard folders by, for the script.
  set(names_h ${runtime}/overlays/overlay_names.h)
  file(READ ${names_h} names_text)
  string(REGEX MATCH "OVERLAY_CODEGEN_HASH (0x[0-9A-Fa-f]+)" _ "${names_text}")
  set(codegen_hash ${CMAKE_MATCH_1})
  string(REGEX MATCH "OVERLAY_CODEGEN_VERSION ([0-9]+)" _ "${names_text}")
  set(codegen_version ${CMAKE_MATCH_1})
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${names_h})
  set(hash_h ${CMAKE_CURRENT_BINARY_DIR}/${target}_overlay_codegen_hash.h)
  file(WRITE ${hash_h}.new "/* The overlay code generator this runtime reads shards of. */\n"
       "#define PSX_OVERLAY_CODEGEN_HASH ${codegen_hash}\n#define PSX_OVERLAY_CODEGEN_VERSION ${codegen_version}\n")
  file(COPY_FILE ${hash_h}.new ${hash_h} ONLY_IF_DIFFERENT)
  set(toolchain_dir ${PROJECT_SOURCE_DIR}/tools/overlay_toolchain)
  set(script ${toolchain_dir}/bios_module_build.py)
  set(compile_script ${toolchain_dir}/compile_overlays.py)
  add_custom_target(${target}_overlay_toolchain ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}/include
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${script} ${dest}/bios_module_build.py
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${compile_script} ${dest}/compile_overlays.py
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${hash_h} ${dest}/include/overlay_codegen_hash.h
    ${header_copies}
    ${builder_copy}
    DEPENDS ${script} ${compile_script} ${hash_h} ${header_deps} ${rt_headers} ${builder_dep}
    COMMENT "Module toolchain beside ${target}"
    VERBATIM)
  if(rt_headers)
    add_custom_command(TARGET ${target}_overlay_toolchain POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${rt_headers} ${dest}/include/ VERBATIM)
  endif()
  add_dependencies(${target} ${target}_overlay_toolchain)
  if(builder_dep)
    add_dependencies(${target}_overlay_toolchain ${builder_dep})
  endif()
endfunction()

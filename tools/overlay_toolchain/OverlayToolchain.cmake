# vt_overlay_toolchain(target): the module toolchain as overlay_toolchain/ in the folder
# of target's file: the build script, the runtime headers the generated code includes,
# and the builder (our recompiler, as morvelant-bios) when the tree has it. The copy is
# set up once every folder of the tree is known.

function(vt_overlay_toolchain target)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\" CALL vt_overlay_toolchain_now \"${target}\")")
endfunction()

function(vt_overlay_toolchain_now target)
  set(dest $<TARGET_FILE_DIR:${target}>/overlay_toolchain)
  # The core's and the devices' headers, in their folders as the generated code names them.
  set(runtime ${PROJECT_SOURCE_DIR}/runtime)
  file(GLOB_RECURSE headers RELATIVE ${runtime} ${runtime}/core/*.h ${runtime}/devices/*.h)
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
    set(builder_copy COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:psx_recompiler> ${dest}/morvelant-bios)
    set(builder_dep psx_recompiler)
  endif()
  set(script ${PROJECT_SOURCE_DIR}/tools/overlay_toolchain/bios_module_build.py)
  add_custom_target(${target}_overlay_toolchain ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}/include
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${script} ${dest}/bios_module_build.py
    ${header_copies}
    ${builder_copy}
    DEPENDS ${script} ${header_deps} ${rt_headers} ${builder_dep}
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

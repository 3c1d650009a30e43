# Writes OUT: one `const char* const gl_shader_<name>` per file of FILES (the file name
# with '.' as '_'), each the file's text as a raw string.
separate_arguments(files NATIVE_COMMAND "${FILES}")
set(text "// Generated from the shaders/ folders of runtime/renderer_gl; do not edit.\n#include \"renderer_gl/backend/gl_shaders.h\"\n\n")
foreach(file IN LISTS files)
  get_filename_component(name ${file} NAME)
  string(REPLACE "." "_" name ${name})
  file(READ ${file} body)
  string(APPEND text "extern \"C\" const char* const gl_shader_${name} = R\"glsl(${body})glsl\";\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)

# Writes the demo's game.toml from its template with the layout words of the packed
# program's PS-X EXE header.
#   cmake -DEXE=demo.exe -DCUE=demo.cue -DTEMPLATE=game.toml.in -DOUT=demo.toml -P game_toml.cmake
function(header_word offset out)
  file(READ ${EXE} hex OFFSET ${offset} LIMIT 4 HEX)
  string(LENGTH "${hex}" n)
  if(NOT n EQUAL 8)
    message(FATAL_ERROR "${EXE}: no PS-X EXE header")
  endif()
  # Little-endian bytes, written as 0x and eight hex digits.
  string(SUBSTRING ${hex} 0 2 b0)
  string(SUBSTRING ${hex} 2 2 b1)
  string(SUBSTRING ${hex} 4 2 b2)
  string(SUBSTRING ${hex} 6 2 b3)
  string(TOUPPER "0x${b3}${b2}${b1}${b0}" word)
  string(REPLACE "0X" "0x" word ${word})
  set(${out} ${word} PARENT_SCOPE)
endfunction()

file(READ ${EXE} magic LIMIT 8 HEX)
if(NOT magic STREQUAL "50532d5820455845")  # "PS-X EXE"
  message(FATAL_ERROR "${EXE}: not a PS-X EXE")
endif()
header_word(16 DEMO_ENTRY)
header_word(24 DEMO_LOAD)
header_word(28 DEMO_TEXT_SIZE)
header_word(48 DEMO_STACK)
set(DEMO_EXE ${EXE})
set(DEMO_CUE ${CUE})
get_filename_component(dir ${OUT} DIRECTORY)
set(DEMO_SEEDS ${dir}/demo_seeds.txt)
configure_file(${TEMPLATE} ${OUT} @ONLY)

# The differential cases of game code: one PS-X EXE whose main runs the case the test
# put in RAM, with the load and store forms of the recompiler cases. The symbol list
# gives the recompiler and the tests the case entries.
guest_exe(game_cases ${CMAKE_CURRENT_LIST_DIR}/cases.c ${CMAKE_CURRENT_LIST_DIR}/forms.S ${CMAKE_CURRENT_LIST_DIR}/edges.S
          ${CMAKE_CURRENT_LIST_DIR}/mods.c ${CMAKE_CURRENT_LIST_DIR}/mods.S
          ${CMAKE_CURRENT_LIST_DIR}/paths.S ${CMAKE_CURRENT_LIST_DIR}/../recomp_cases/mem.S)
target_include_directories(game_cases.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../bootrom)
guest_symbols(game_cases)

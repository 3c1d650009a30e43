# GP0 words between device events: one PS-X EXE whose main runs the case the test put in
# RAM (triangles sent word by word while root counter 2 interrupts).
guest_exe(gp0_words ${CMAKE_CURRENT_LIST_DIR}/main.c)
target_include_directories(gp0_words.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../bootrom)
guest_symbols(gp0_words)

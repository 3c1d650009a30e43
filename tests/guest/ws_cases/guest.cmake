# The widescreen site cases: one PS-X EXE testing eight object x positions at one site
# of each of six listed kinds. The sites lie at fixed addresses, which ws_cases.toml
# names for the recompiler and the tests alike.
guest_exe(ws_cases BARE ${CMAKE_CURRENT_LIST_DIR}/ws_cases.S)
target_include_directories(ws_cases.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR})
guest_symbols(ws_cases)

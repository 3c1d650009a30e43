# The front scenario: the layout's program with the text and position routines that the
# language disc's hooks name, its code moved above the USA texts and the call site at
# 0x80011000 that the language tests' disc builder lays into the executable
# (tests/language/front_discs.cpp makes vtlayout-front.cue, .toml and -fr.cue of it).
vtlayout_disc(vtlayout-front-code VT_FRONT VT_FRAME_LIMIT=600)
target_sources(vtlayout-front-code.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vtlayout_front.S)
target_link_options(vtlayout-front-code.elf PRIVATE -Wl,--section-start=.text=0x80012000
  -Wl,--section-start=.vt_large_text=0x80044BDC -Wl,--section-start=.vt_place=0x8001A46C)

# The supported game's synthetic layout, booted as SLUS_099.21 with the game's serial in
# its description; its routines lie at the game's addresses.
demo_disc(vtlayout SERIAL SLUS_099.21 SOURCE ${CMAKE_CURRENT_LIST_DIR}/vtlayout.c
          TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/game.toml.in
          EXTRA ${CMAKE_CURRENT_LIST_DIR}/vtlayout_routines.S)
target_link_options(vtlayout.elf PRIVATE
  -Wl,--section-start=.vt_tick=0x80039450 -Wl,--section-start=.vt_frame=0x80040E68
  -Wl,--section-start=.vt_frame_out=0x8004279C -Wl,--section-start=.vt_vsync=0x8004B3D4)
target_include_directories(vtlayout.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR})

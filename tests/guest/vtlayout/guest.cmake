# The supported game's synthetic layout, booted as SLUS_099.21 with the game's serial in
# its description; its routines lie at the game's addresses.
function(vtlayout_disc name)
  # The definitions first: EXTRA takes every word after it.
  demo_disc(${name} ${ARGN} SERIAL SLUS_099.21 SOURCE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vtlayout.c
            TEMPLATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/game.toml.in
            EXTRA ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vtlayout_routines.S
                  ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vtlayout_far.c
                  ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vtlayout_sprites.c
                  ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vtlayout_arena.c
                  ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vtlayout_sky.c)
  target_link_options(${name}.elf PRIVATE
    -Wl,--section-start=.vt_tick=0x80039450 -Wl,--section-start=.vt_frame=0x80040E68
    -Wl,--section-start=.vt_frame_out=0x8004279C -Wl,--section-start=.vt_vsync=0x8004B3D4
    -Wl,--section-start=.vt_name_entry=0x8001C484 -Wl,--section-start=.vt_menu=0x8001C044
    -Wl,--section-start=.vt_text=0x80044A10 -Wl,--section-start=.vt_depth_store=0x8003D1A0
    -Wl,--section-start=.vt_damage=0x80020DD8 -Wl,--section-start=.vt_sky=0x8003B318)
  target_include_directories(${name}.elf PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
endfunction()

vtlayout_disc(vtlayout)
# Its name screen, run until its release word (a window test types a name into it).
vtlayout_disc(vtlayout-names VT_NAME_SCREEN VT_FRAME_LIMIT=36000)
# Its far-rendering scene, run until its release word (a debug client reads what the
# render routine saw).
vtlayout_disc(vtlayout-far VT_FRAME_LIMIT=36000)
# Its portal scene, run until its release word (a debug client reads the sector list's end
# as the sectors are drawn and after the frame).
vtlayout_disc(vtlayout-portal VT_PORTAL_SCENE VT_FRAME_LIMIT=36000)
target_sources(vtlayout-portal.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vtlayout_portal.c)
target_link_options(vtlayout-portal.elf PRIVATE -Wl,--section-start=.vt_walk=0x8003A0C0
  -Wl,--section-start=.vt_sectors=0x800410D8 -Wl,--section-start=.vt_phase3=0x800411D8)
# Its sprite scene, run until its release word (a debug client reads the stored depths).
vtlayout_disc(vtlayout-sprites VT_SPRITE_SCENE VT_FRAME_LIMIT=36000)
# Its render-arena scene, run until its release word (a debug client reads the level
# structure's block word and the copy).
vtlayout_disc(vtlayout-arena VT_ARENA_SCENE VT_FRAME_LIMIT=36000)
# Its sky scene, run until its release word (a debug client reads the strip's registers).
vtlayout_disc(vtlayout-sky VT_SKY_SCENE VT_FRAME_LIMIT=36000)
# Its damage scene, run until its release word (god mode's program test reads the health).
vtlayout_disc(vtlayout-damage VT_DAMAGE_SCENE VT_FRAME_LIMIT=36000)
# Its disc scene, run until its release word (quick power's program test reads the CD-ROM's
# bursts).
vtlayout_disc(vtlayout-disc VT_DISC_SCENE VT_FRAME_LIMIT=36000)
target_sources(vtlayout-disc.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../bootrom/cd_driver.c)
target_include_directories(vtlayout-disc.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../bootrom)
# Its card menu with the game's own options and two texts (the menus test reads them).
vtlayout_disc(vtlayout-menus VT_MENU_SCREEN VT_FRAME_LIMIT=36000)
include(${CMAKE_CURRENT_LIST_DIR}/front.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/streams.cmake)

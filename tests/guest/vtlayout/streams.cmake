# The streamed-read scene: the layout's program with the game's streamed-read routine at
# 0x80011944, run until its release word (a debug client reads what the read left).
vtlayout_disc(vtlayout-streams VT_STREAM_SCENE VT_FRAME_LIMIT=36000)
target_sources(vtlayout-streams.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR}/vtlayout_streams.c
  ${CMAKE_CURRENT_LIST_DIR}/vtlayout_streams.S)
target_link_options(vtlayout-streams.elf PRIVATE -Wl,--section-start=.vt_stream_read=0x80011944)

# A boot ROM that runs SPU_FRAMES_COUNT frames with the SPU on, then ends the run.
guest_rom(spu_frames ${CMAKE_CURRENT_LIST_DIR}/spu_frames.S ${CMAKE_CURRENT_LIST_DIR}/../common/end_vector.S)
target_include_directories(spu_frames.elf PRIVATE ${CMAKE_CURRENT_LIST_DIR})

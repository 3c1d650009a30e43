set(bootrom_dir ${CMAKE_CURRENT_LIST_DIR})
set(bootrom_sources ${bootrom_dir}/bootrom.S ${bootrom_dir}/bootrom.c ${bootrom_dir}/kernel.S
    ${bootrom_dir}/cd_driver.c ${bootrom_dir}/iso9660.c ${bootrom_dir}/system_cnf.c
    ${bootrom_dir}/exe_loader.c ${CMAKE_CURRENT_LIST_DIR}/../common/kcalls.S)
guest_rom(bootrom ${bootrom_sources})
# The same ROM with an exception vector stub that the interrupt delivery cannot decode
# (it runs as guest code) and a kernel handler that takes the CD-ROM interrupt.
guest_rom(bootrom_stub ${bootrom_sources})
target_compile_definitions(bootrom_stub.elf PRIVATE BOOT_STUB_VECTOR)

set(bootrom_dir ${CMAKE_CURRENT_LIST_DIR})
guest_rom(bootrom ${bootrom_dir}/bootrom.S ${bootrom_dir}/bootrom.c ${bootrom_dir}/kernel.S
          ${bootrom_dir}/cd_driver.c ${bootrom_dir}/iso9660.c ${bootrom_dir}/system_cnf.c
          ${bootrom_dir}/exe_loader.c ${CMAKE_CURRENT_LIST_DIR}/../common/kcalls.S)

# Guest programs: freestanding MIPS R3000A code for the console, built with Debian's cross gcc.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_ASM_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_OBJCOPY mipsel-linux-gnu-objcopy)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(VT_GUEST_FLAGS "-march=r3000 -mabi=32 -mno-abicalls -fno-pic -G0 -msoft-float -mno-llsc -ffreestanding -fno-builtin -nostdlib -O2")
set(CMAKE_C_FLAGS_INIT "${VT_GUEST_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "${VT_GUEST_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -Wl,--build-id=none")

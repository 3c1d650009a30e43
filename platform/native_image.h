/* What crash and freeze reports need to know about the program's own machine code:
 * which loaded image holds an address, symbol names, executable ranges, the program's
 * text range and the calling thread's stack bounds. */
#ifndef VT_PLATFORM_NATIVE_IMAGE_H
#define VT_PLATFORM_NATIVE_IMAGE_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* The image holding `addr`: its file path (copied, truncated to fit) and load base.
 * Returns 1 when found, else 0 with an empty path and base 0. */
int platform_image_of(uintptr_t addr, char* path, size_t size, uintptr_t* base);
/* The nearest exported symbol at or below `addr` (demangled) and the distance to it.
 * Returns 1 when found. */
int platform_symbol_of(uintptr_t addr, char* name, size_t size, uintptr_t* displacement);
/* 1 when `addr` lies in an executable segment of a loaded image. */
int platform_address_executable(uintptr_t addr);
/* The program's own image: load base and the range of its executable segment (both
 * ends 0 when it has none). */
void platform_program_text(uintptr_t* base, uintptr_t* lo, uintptr_t* hi);
/* The calling thread's stack: lowest usable address and the base (highest address).
 * Returns 1 when known. */
int platform_thread_stack_bounds(uintptr_t* lo, uintptr_t* hi);
/* Bytes of the calling thread's own stack in use at the caller (0 when that is not known
 * or the caller runs on another stack, a fiber's). The bounds are asked once per thread. */
size_t platform_thread_stack_in_use(void);

#ifdef __cplusplus
}
#endif
#endif

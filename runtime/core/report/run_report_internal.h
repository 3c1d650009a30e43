/* Pieces of the run report kept in their own file. */
#ifndef MORVELANT_RUN_REPORT_INTERNAL_H
#define MORVELANT_RUN_REPORT_INTERNAL_H
#include <stddef.h>

#include "platform/native_fault.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The "seh" member: the fault, its image, registers and the images' code addresses
 * found on the faulting stack. */
void report_append_fault(char* buffer, size_t capacity, size_t* position,
                         const platform_native_fault* fault);

#ifdef __cplusplus
}
#endif
#endif

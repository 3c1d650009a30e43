/* Stand-in for the interpreter until it exists: it runs nothing by itself. It counts
 * the PCs the dispatchers hand it and passes them to a handler when one is set. */
#ifndef MORVELANT_INTERP_STANDIN_H
#define MORVELANT_INTERP_STANDIN_H
#include <stdint.h>

#include "core/interp_entry.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*interp_standin_fn)(cpu_state* cpu, uint32_t pc, uint32_t return_pc);
void interp_standin_set_handler(interp_standin_fn fn);
uint64_t interp_standin_calls(void);
uint32_t interp_standin_last_pc(void);
void interp_standin_reset(void);

#ifdef __cplusplus
}
#endif
#endif

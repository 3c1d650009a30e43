/* psx_cps_exit_trace.json: where the guest was when the run ended, the last entries of
 * the function-call trace ring and the words around the stack pointer. */
#ifndef MORVELANT_HOST_EXIT_TRACE_H
#define MORVELANT_HOST_EXIT_TRACE_H
#include <string>

#include "core/cpu/cpu_state.h"

#define EXIT_TRACE_FILE "psx_cps_exit_trace.json"
#define EXIT_TRACE_TAIL 128u
#define EXIT_TRACE_STACK_WORDS 40u

std::string exit_trace_text(cpu_state* cpu);
/* Writes the text into the data folder; nothing when the file cannot be opened. */
void write_exit_trace(cpu_state* cpu);

#endif

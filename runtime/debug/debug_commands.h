// The handlers of the command table, by family.
#pragma once
#include <cstdint>

#include "debug/debug_server.h"

// Basic machine commands.
void cmd_ping(int32_t id, const char* request);
// The declarations here share one signature, so one function-pointer type fits them all. A handler
// returns nothing, so its outcome has to travel in the reply tagged with id.
void cmd_frame(int32_t id, const char* request);
void cmd_quit(int32_t id, const char* request);
void cmd_get_registers(int32_t id, const char* request);
void cmd_read_ram(int32_t id, const char* request);
void cmd_write_ram(int32_t id, const char* request);
void cmd_game_options(int32_t id, const char* request);
void cmd_xlate(int32_t id, const char* request);
void cmd_frame_fingerprint(int32_t id, const char* request);
void cmd_record_frame(int32_t id, const char* request);
void cmd_record_frame_dump(int32_t id, const char* request);
void cmd_record_reads_dump(int32_t id, const char* request);
void cmd_synth_recurse(int32_t id, const char* request);

// Dispatch statistics, miss log and segment crossings.
void cmd_dispatch_stats(int32_t id, const char* request);
// These have C++ linkage: a definition whose parameters differ from its declaration compiles as a
// separate overload, and the mismatch shows only at link time.
void cmd_segment_misses(int32_t id, const char* request);
void cmd_unknown_dispatch_log(int32_t id, const char* request);
void cmd_dispatch_check(int32_t id, const char* request);
void cmd_dispatch_tail(int32_t id, const char* request);

/* The debug command processor: a one-request mailbox filled by the transport, the
 * dispatcher polled at the guest's safe points, the command table, the argument
 * readers and the reply writers every command family uses. Commands run on the guest's
 * thread only; only the mailbox crosses threads. */
#ifndef MORVELANT_DEBUG_SERVER_H
#define MORVELANT_DEBUG_SERVER_H
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DEBUG_REQUEST_MAX 8191
#define DEBUG_REPLY_MAX (64u * 1024u * 1024u)
#define DEBUG_DEFAULT_PORT 4624

typedef void (*debug_handler)(int32_t id, const char* request);
typedef struct DebugCommand {
    const char* name;
    debug_handler handler;
} DebugCommand;

/* The table, ending with an entry whose name is null. */
extern const DebugCommand debug_commands[];
size_t debug_command_count(void);

/* Runs at most one pending command; returns at once without a transport. */
void dispatch_debug_command(void);

/* One reply line each (a newline is added); nothing is stored outside a dispatch. */
int debug_reply(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debug_reply_text(const char* text);
void debug_reply_ok(int32_t id);
void debug_reply_error(int32_t id, const char* message);

/* Argument readers: the first "key" anywhere in the request. */
int32_t debug_arg_int(const char* request, const char* key, int32_t fallback);
/* The same held to lo..hi (the fallback too), so arithmetic on it cannot overflow. */
int32_t debug_arg_range(const char* request, const char* key, int32_t fallback, int32_t lo, int32_t hi);
char* debug_arg_str(const char* request, const char* key, char* buffer, size_t size);
/* A 32-bit hex argument (one leading 0x skipped; a bare JSON number keeps its decimal
 * meaning): 1 and *out when it is one, 0 when absent, -1 when it is not (out untouched). */
int debug_arg_hex(const char* request, const char* key, uint32_t* out);

/* How a number argument is written: C notation (an optional sign, then decimal, 0x
 * hexadecimal or leading-0 octal) or hexadecimal text (one optional 0x; a bare JSON
 * number keeps its decimal meaning). */
enum { DEBUG_NUMBER_C = 0, DEBUG_NUMBER_HEX = 1 };
enum { DEBUG_ARG_ABSENT = 0, DEBUG_ARG_NUMBER = 1, DEBUG_ARG_NOT_A_NUMBER = -1, DEBUG_ARG_OUT_OF_RANGE = -2 };
/* The one reader every number argument goes through: the value of `key` in `form`,
 * checked against lo..hi. Out of range, *out is the value held to lo..hi. Unless it is
 * a number in range, `why` (when given) receives the refusal naming the key. */
int debug_arg_number(const char* request, const char* key, int form, int64_t lo, int64_t hi, int64_t* out, char* why,
                     size_t why_size);

/* Appends text to out as the inside of a JSON string (quotes, back slashes and control
 * characters escaped); at most size-1 bytes, always NUL-terminated. Returns the length. */
size_t debug_json_escape(const char* text, char* out, size_t size);
/* The same with every control character as \u00XX, upper-case digits. */
size_t debug_json_escape_hex(const char* text, char* out, size_t size);

/* Host-side work is running (the memory bus and the slice's fast path look at it). */
void debug_command_enter(void);
void debug_command_leave(void);
int32_t debug_command_depth(void);

/* The transport: started only when a port is configured; 0 takes a free port. Returns 1
 * when it listens (and prints the port), 0 after a "morvelant: WARNING:" line. */
int debug_transport_start(int32_t port);
/* Never blocks on a client; safe to call again and from every exit path. */
void shutdown_debug_transport(void);
void debug_server_status(int32_t* listening, int32_t* port);
int debug_client_connected(void);
int32_t debug_server_clients_dropped(void);
/* Clients connected while the slot was taken, waiting for it. */
int32_t debug_server_newcomers_waiting(void);
int64_t debug_server_send_stall_ms(void);

void debug_set_context(cpu_state* cpu);
cpu_state* debug_context(void);
uint32_t debug_context_ra(void);

/* Start-up wiring: the polls (slice, interpreter, serial port), the fatal halt's
 * server view, the dispatch traces and the report sources. */
void debug_install(void);
/* The slice's safe-point service. */
void debug_slice_service(cpu_state* cpu, uint32_t pc);

#ifdef __cplusplus
}
#endif
#endif

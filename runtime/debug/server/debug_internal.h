// The processor's shared state between its own modules (and their tests): the mailbox,
// the reply buffer and the quit request.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "debug/server/debug_server.h"

namespace debug_detail {

enum : int32_t { kIdle = 0, kPending = 1, kAnswered = 2 };

struct Mailbox {
    std::mutex mutex;
    std::condition_variable answered;
    int32_t state = kIdle;
    char request[DEBUG_REQUEST_MAX + 1] = {};
    std::atomic<int32_t> running{0};
};

// Null while no transport exists: the dispatcher then does nothing.
Mailbox* mailbox();
void mailbox_open();
void mailbox_close();
// Transport side: posts a request (state 1); waits up to `ms` for the answer or the
// end of running; the state it saw. release returns the state to idle.
void mailbox_post(const char* text, size_t length);
int32_t mailbox_wait(int ms);
void mailbox_release();

struct ReplyBuffer {
    char* text = nullptr;
    uint64_t length = 0;
    uint64_t capacity = 0;
    int32_t overflow = 0;
};
const ReplyBuffer& reply_buffer();
// 1 while a command runs: blocks a nested dispatch and gates every reply append.
extern int32_t in_dispatch;
// What the dispatcher does around a command; tests use it to write replies directly.
void reply_begin();
void reply_end();

// Commands a test adds behind the table (null: none).
void set_test_commands(const DebugCommand* extra);

// quit: what the poll does once the command's answer is marked.
enum class QuitRequest { none, orderly, stop_transport };
void request_quit(QuitRequest kind);
QuitRequest take_quit_request();
bool in_fatal_halt();

// How long the transport waits for a client to read its reply before dropping it.
void set_send_limit(int64_t ns);

// The request number of a request text (the "id" rule).
int32_t request_id(const char* request);

}  // namespace debug_detail

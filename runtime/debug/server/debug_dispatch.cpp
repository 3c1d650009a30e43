// The mailbox and the dispatcher.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "debug/server/debug_internal.h"

namespace debug_detail {

namespace {

// Never destroyed: the transport thread may still wait on it while the process exits.
Mailbox& box = *new Mailbox;
// Gates mailbox(), while the mailbox's own `running` flag ends waits already under way. They are
// separate because a thread may hold the pointer from before the close.
std::atomic<bool> box_open{false};
// Null until set_test_commands is called. Only the pointer is kept, so the array must outlive its
// use and, like debug_commands, end with an entry whose name is null.
const DebugCommand* test_commands;
int32_t depth;

// The built-in table is searched first, so an extra command can't replace a built-in one of the
// same name.
const DebugCommand* find_command(const char* name) {
    for (const DebugCommand* c = debug_commands; c->name; ++c)
        if (std::strcmp(c->name, name) == 0) return c;
    for (const DebugCommand* c = test_commands; c && c->name; ++c)
        if (std::strcmp(c->name, name) == 0) return c;
    return nullptr;
}

// Without a "cmd" key the name is the request's start, trailing CR and blanks removed.
void command_name(const char* request, char (&name)[64]) {
    // For example, the bare text "ping \r" gives "ping". A line feed is not among the characters
    // trimmed, so one left at the end would spoil the match.
    if (debug_arg_str(request, "cmd", name, sizeof name)) return;
    std::snprintf(name, sizeof name, "%s", request);
    size_t n = std::strlen(name);
    while (n > 0 && (name[n - 1] == '\r' || name[n - 1] == ' ')) name[--n] = '\0';
}

}  // namespace

Mailbox* mailbox() { return box_open.load(std::memory_order_acquire) ? &box : nullptr; }

void mailbox_open() {
    {
        std::lock_guard<std::mutex> lock(box.mutex);
        box.state = kIdle;
        box.request[0] = '\0';
    }
    // Set before the release store below, so a thread that gets the mailbox from mailbox() also
    // sees `running` as 1. In the other order its first wait could end at once.
    box.running.store(1);
    box_open.store(true, std::memory_order_release);
}

// Doesn't notify, so a thread already in mailbox_wait sees the change when it next wakes, at the
// latest when its time runs out.
void mailbox_close() {
    box.running.store(0);
    box_open.store(false, std::memory_order_release);
}

// Fills the single slot, replacing whatever it held. Text over DEBUG_REQUEST_MAX is cut without an
// error, which leaves room for the terminator.
void mailbox_post(const char* text, size_t length) {
    if (length > DEBUG_REQUEST_MAX) length = DEBUG_REQUEST_MAX;
    std::lock_guard<std::mutex> lock(box.mutex);
    std::memcpy(box.request, text, length);
    box.request[length] = '\0';
    box.state = kPending;
}

// Returns the state rather than a success flag: kAnswered when the reply is ready, otherwise
// whatever the slot holds when time runs out or the mailbox closes, such as kPending. The
// predicate also covers an answer given before the wait began and wakeups without cause.
int32_t mailbox_wait(int ms) {
    std::unique_lock<std::mutex> lock(box.mutex);
    box.answered.wait_for(lock, std::chrono::milliseconds(ms),
                          [] { return box.state == kAnswered || !box.running.load(); });
    return box.state;
}

// Frees the slot, whether or not an answer came. If the handler is still running, the dispatcher
// then finds the state no longer pending and announces nothing.
void mailbox_release() {
    std::lock_guard<std::mutex> lock(box.mutex);
    box.state = kIdle;
}

void set_test_commands(const DebugCommand* extra) { test_commands = extra; }

int32_t request_id(const char* request) { return debug_arg_int(request, "id", 0); }

}  // namespace debug_detail

using namespace debug_detail;

extern "C" {

// Serves at most one request per call and returns at once when there is none, so it has to be
// called repeatedly. The request is copied out under the lock, handled without it, and marked
// answered under it again. The lock is free meanwhile, so a waiting transport thread can time out
// during a slow handler.
void dispatch_debug_command(void) {
    Mailbox* m = mailbox();
    // A handler may run code that calls the dispatcher again. Going on would overwrite the static
    // request and start a second reply inside the first.
    if (!m || in_dispatch) return;
    static char request[DEBUG_REQUEST_MAX + 1];
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        if (m->state != kPending) return;
        std::memcpy(request, m->request, sizeof request);
        request[DEBUG_REQUEST_MAX] = '\0';
    }
    // An empty request skips the lookup but still passes through reply_begin and reply_end and is
    // marked answered, so its sender doesn't wait for the full timeout.
    reply_begin();
    if (request[0]) {
        char name[64];
        command_name(request, name);
        const int32_t id = request_id(request);
        const DebugCommand* c = find_command(name);
        if (!c) {
            debug_reply_error(id, "unknown command");
        } else {
            debug_command_enter();
            c->handler(id, request);
            debug_command_leave();
        }
    }
    reply_end();
    std::lock_guard<std::mutex> lock(m->mutex);
    // Still pending means that the sender has not released the slot. The reply is already ended
    // here, so a woken thread finds it complete.
    if (m->state == kPending) {
        m->state = kAnswered;
        m->answered.notify_one();
    }
}

// The depth is above zero while a handler runs, which lets code reached from a handler tell that a
// command is being carried out. It is a plain integer, so it belongs to the thread that
// dispatches.
void debug_command_enter(void) { ++depth; }
void debug_command_leave(void) {
    if (depth > 0) --depth;
}
int32_t debug_command_depth(void) { return depth; }

}  // extern "C"

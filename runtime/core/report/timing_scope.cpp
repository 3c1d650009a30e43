/*
 * Times nested steps by linking open scopes through two thread-local values. Opening saves the
 * thread's current owner and id in the scope and takes their place; closing restores them and
 * copies the finished record into the owner's ring under its lock. Scopes must therefore close on
 * the thread that opened them, in reverse order.
 */
#include "core/report/timing_scope.h"

#include <cstring>

#include "platform/clock.h"

namespace {

thread_local host_timing_profiler* current_owner = nullptr;
thread_local uint64_t current_id = 0;

bool copy_name(char* to, const char* from) {
    to[0] = 0;
    if (!from) return false;
    const size_t n = std::strlen(from);
    const size_t k = n < 63 ? n : 63;
    std::memcpy(to, from, k);
    to[k] = 0;
    return n > 63;
}

uint64_t now_us() { return platform_monotonic_ns() / 1000u; }

}  // namespace

void host_timing_scope_open(host_timing_scope* s, int kind, const char* name, const char* second,
                            host_timing_profiler* owner) {
    // A null owner leaves the scope untouched, so it must already be zeroed for the close to
    // ignore it.
    if (!s || !owner) return;
    *s = host_timing_scope{};
    s->owner = owner;
    s->saved_owner = current_owner;
    s->saved_id = current_id;
    {
        std::lock_guard<std::mutex> g(owner->lock);
        s->record.id = ++owner->scopes;
    }
    // Ids are counted per owner, so another owner's scope cannot be a parent.
    s->record.parent = s->saved_owner == owner ? s->saved_id : 0;
    s->record.kind = kind;
    const bool a = copy_name(s->record.name, name), b = copy_name(s->record.second, second);
    s->record.truncated = a || b;
    s->record.start_us = now_us();
    current_owner = owner;
    current_id = s->record.id;
}

void host_timing_scope_close(host_timing_scope* s) {
    if (!s || !s->owner) return;
    s->record.duration_us = now_us() - s->record.start_us;
    current_owner = s->saved_owner;
    current_id = s->saved_id;
    std::lock_guard<std::mutex> g(s->owner->lock);
    // Sequences start at 1; record 257 overwrites slot 0.
    s->record.sequence = s->owner->writes + 1;
    s->owner->ring[s->owner->writes % 256] = s->record;
    ++s->owner->writes;
}

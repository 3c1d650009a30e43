/* Timing scopes (the host's service, kept in the core so that the runtime libraries under
 * the host time their steps too): probes opened and closed on any thread; each closed scope
 * goes into its owner's ring of the newest 256 with its parent (the thread's open scope of
 * the same owner) and the ok flag its user set before closing. */
#ifndef MORVELANT_HOST_TIMING_SCOPE_H
#define MORVELANT_HOST_TIMING_SCOPE_H
#include <cstdint>
#include <mutex>

struct host_timing_scope;

struct host_timing_record {
    uint64_t sequence, id, parent;  // parent 0: none
    int kind;
    char name[64], second[64];
    bool truncated;
    bool ok;
    uint64_t start_us, duration_us;
};

struct host_timing_profiler {
    std::mutex lock;
    uint64_t scopes = 0;
    host_timing_record ring[256]{};
    uint64_t writes = 0;
};

struct host_timing_scope {
    host_timing_profiler* owner;
    host_timing_record record;
    host_timing_profiler* saved_owner;
    uint64_t saved_id;
};

void host_timing_scope_open(host_timing_scope* scope, int kind, const char* name, const char* second,
                            host_timing_profiler* owner);
void host_timing_scope_close(host_timing_scope* scope);

#endif

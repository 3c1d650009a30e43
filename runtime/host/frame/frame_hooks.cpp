#include "host/frame/frame_hooks.h"

#include <atomic>
#include <vector>

namespace {

// Created on first use: the hooks are added by static initialisers of other libraries,
// whose order against this file's is not known.
std::vector<void (*)(void)>& hooks() {
    static std::vector<void (*)(void)> list;
    return list;
}

std::atomic<int (*)(void)> skip_query{nullptr};

}  // namespace

extern "C" {

void host_add_frame_hook(void (*hook)(void)) {
    if (hook) hooks().push_back(hook);
}

void host_set_present_skip_query(int (*query)(void)) { skip_query.store(query); }

void host_run_frame_hooks(void) {
    for (auto* hook : hooks()) hook();
}

int host_present_skipped(void) {
    int (*query)(void) = skip_query.load();
    return query && query() != 0 ? 1 : 0;
}

}  // extern "C"

/*
 * Adapts the mod runtime to the callback tables of the slice and the bus, with captureless lambdas
 * standing between the tables' untyped context pointers and ModHookContext.
 */
#include "mods/mod_install.h"

#include <cstring>

#include "core/bus/mem_hooks.h"
#include "gpu/renderer/mod_runtime_services.h"
#include "mods/hook_dispatch.h"
#include "mods/mod_runtime.h"

using namespace MorvelantV4;

// The save callback writes sizeof(ModHookContext) bytes through a bare pointer, so this is the
// check on the buffer's size.
static_assert(sizeof(ModHookContext) <= SLICE_HOOK_CONTEXT_BYTES, "the slice keeps the hook context");

extern "C" {

void mod_fill_slice_hooks(slice_hooks* hooks) {
    if (!hooks) return;
    hooks->hook_running = [] { return int32_t(mod_in_hook()); };
    hooks->hook_context_save = [](void* out) {
        ModHookContext c;
        mod_hook_context_save(&c);
        std::memcpy(out, &c, sizeof c);
    };
    hooks->hook_context_restore = [](const void* in) {
        // Zeroed first, so a null pointer restores an empty context.
        ModHookContext c{};
        if (in) std::memcpy(&c, in, sizeof c);
        mod_hook_context_restore(&c);
    };
}

void mod_install_bus_hooks(void) {
    mem_hook_table.own_view_active = mod_own_view_active;
    mods_set_vblank_work(mod_runtime_vblank);
}

int32_t mod_command_call(const char*, const char*, char* reply, size_t size) {
    if (reply && size) reply[0] = 0;
    return -1;
}

}  // extern "C"

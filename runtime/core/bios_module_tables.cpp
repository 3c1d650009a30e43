// The two tables a module's init receives: the host callbacks its generated code calls
// back into, and the runtime service table (its smallest form: the overlay runtime
// fills the further slots once it exists).
#include "core/bios_module.h"
#include "core/code_pages.h"
#include "core/cpu_state.h"
#include "core/fault.h"
#include "core/game_dispatch.h"
#include "core/interp_entry.h"
#include "core/irq_delivery.h"
#include "core/mem_hooks.h"
#include "core/site_tables.h"

namespace {

void nothing(void) {}

template <typename T>
const void* slot(T* p) {
    return reinterpret_cast<const void*>(p);
}

const void* host[BIOS_MODULE_HOST_SLOTS];
const void* services[BIOS_MODULE_SERVICE_SLOTS];

}  // namespace

extern "C" {

const void* const* bios_module_host_table(void) {
    // Slot 0 carries the size; the slots without a runtime service yet stay null
    // (14, 15, 19, 21, 22, 23) and a module must not call them.
    host[0] = reinterpret_cast<const void*>(uintptr_t(BIOS_MODULE_HOST_TABLE_SIZE));
    host[1] = slot(report_guest_overflow);
    host[2] = slot(report_guest_break);
    host[3] = slot(report_address_error);
    host[4] = slot(irq_check_marked_exit);
    host[5] = slot(interpret_at);
    host[6] = slot(mem_page_needs_interp);
    host[7] = slot(mem_code_unchanged);
    host[8] = slot(kernel_entry_intact);
    host[9] = slot(game_code_in_range);
    host[10] = slot(dispatch_game_entry_reached);
    host[11] = slot(function_entry_hook);
    host[12] = slot(nothing);
    host[13] = slot(nothing);
    host[16] = &dispatch_depth;
    host[17] = &static_hits;
    host[18] = &current_func;
    host[20] = &mem_fast_path.ram_mask;
    return host;
}

const void* const* bios_module_service_table(void) {
    services[0] = reinterpret_cast<const void*>(uintptr_t(BIOS_MODULE_SERVICE_SLOTS * 8u));
    return services;
}

}  // extern "C"

// The two tables a module's init receives: the host callbacks its generated code calls
// back into, and the runtime service table (its smallest form until the overlay runtime
// hands over its own).
#include "core/bios/bios_module.h"
#include "core/bus/code_pages.h"
#include "core/bus/mem_hooks.h"
#include "core/cpu/cpu_state.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/mod_sites.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp_entry.h"
#include "core/report/fault.h"
#include "core/time/irq_delivery.h"

namespace {

void nothing(void) {}

template <typename T>
const void* slot(T* p) {
    return reinterpret_cast<const void*>(p);
}

// The stop that never returns is cast in place: clang 14 gives slot<> the same name for
// a noreturn function type and its plain twin.
// Slot 0 carries the size; the slots without a runtime service yet stay null
// (14, 15, 19, 21) and a module must not call them. Slots 22 and 23 are the mod
// runtime's dispatch hooks: their armed count and their check.
const void* const host[BIOS_MODULE_HOST_SLOTS] = {
    reinterpret_cast<const void*>(uintptr_t(BIOS_MODULE_HOST_TABLE_SIZE)),
    reinterpret_cast<const void*>(report_guest_overflow), slot(report_guest_break),
    slot(report_address_error),
    slot(irq_check_marked_exit), slot(interpret_at), slot(mem_page_needs_interp),
    slot(mem_code_unchanged), slot(kernel_entry_intact), slot(game_code_in_range),
    slot(dispatch_game_entry_reached), slot(function_entry_hook), slot(nothing), slot(nothing),
    nullptr, nullptr, &dispatch_depth, &static_hits, &current_func, nullptr, &mem_fast_path.ram_mask,
    nullptr, &mod_counts.dispatch, slot(mod_site_dispatch_check),
};
const void* const services[BIOS_MODULE_SERVICE_SLOTS] = {
    reinterpret_cast<const void*>(uintptr_t(BIOS_MODULE_SERVICE_SLOTS * 8u)),
};

const void* const* services_in_use = services;

}  // namespace

extern "C" {

const void* const* bios_module_host_table(void) { return host; }

const void* const* bios_module_service_table(void) { return services_in_use; }

void bios_module_use_service_table(const void* const* table) { services_in_use = table ? table : services; }

}  // extern "C"

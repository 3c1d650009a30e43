// The BIOS backend registry: registration order, the current backend, selection, and
// the two accelerations on top of it.
#include "core/dispatch/backend.h"

#include <cstdio>
#include <cstring>

#include "core/bus/mem_guards.h"
#include "core/bus/mem_hooks.h"
#include "core/dispatch/bios_dispatch.h"

namespace {

struct Registry {
    const bios_backend* list[BIOS_BACKEND_MAX];
    uint32_t count;
    bool seeded;
    const bios_backend* selected;
    bios_descriptor head;  // the copied 56-byte head
    const void* kernel_entries;
    uint32_t kernel_entry_count;
    const void* patch_ranges;
    uint32_t patch_range_count;
    bool tier_on, skip_on, skip_done;
};

Registry R;

const bios_backend builtin = {
    &generated_bios_descriptor, bios_call, bios_call_until,
    generated_kernel_entries,   generated_kernel_entry_count,
    generated_patch_ranges,     generated_patch_range_count,
    bios_dispatch_table,        bios_dispatch_table_size,
};

// Takes a snapshot: later changes to a descriptor reach R.head only through another selection,
// which is why bios_interp_backend_describe selects its backend again. Fields behind the head size
// stay zero.
void copy_head(const bios_descriptor* desc) {
    R.head = bios_descriptor{};
    std::memcpy(&R.head, desc, BIOS_DESCRIPTOR_HEAD_SIZE);
}

}  // namespace

extern "C" {

const bios_backend* bios_builtin_backend(void) { return &builtin; }

void bios_backend_seed(void) {
    if (R.seeded) return;
    // Set before registering, because bios_backend_register seeds first and would otherwise call
    // back here without end.
    R.seeded = true;
    // The built-in backend goes first, so bios_backend_current prefers it when its image is ready
    // and otherwise falls to the interpreted one, which is always marked ready.
    bios_backend_register(&builtin);
    bios_backend_register(bios_interp_backend());
}

// Answers 1 for a backend already listed without adding it twice, and 0 for a null record, a null
// descriptor or a full list. The pointer itself is kept, so the record must outlive its
// registration.
int32_t bios_backend_register(const bios_backend* backend) {
    bios_backend_seed();
    if (!backend || !backend->descriptor) return 0;
    for (uint32_t i = 0; i < R.count; ++i)
        if (R.list[i] == backend) return 1;
    if (R.count >= BIOS_BACKEND_MAX) return 0;
    R.list[R.count++] = backend;
    return 1;
}

const bios_backend* bios_backend_at(uint32_t index) {
    bios_backend_seed();
    return index < R.count ? R.list[index] : nullptr;
}

const bios_backend* bios_backend_current(void) {
    bios_backend_seed();
    for (uint32_t i = 0; i < R.count; ++i)
        if (R.list[i]->descriptor->image_ready) return R.list[i];
    return nullptr;
}

int32_t bios_backend_has_unready(void) {
    bios_backend_seed();
    for (uint32_t i = 0; i < R.count; ++i)
        if (!R.list[i]->descriptor->image_ready) return 1;
    return 0;
}

// The head is copied before the later steps because the memory identity and the configuration read
// R.head. A refused backend leaves the earlier selection as it was.
int32_t bios_backend_select(const bios_backend* backend) {
    bios_backend_seed();
    if (!backend || !backend->descriptor) return 0;
    R.selected = backend;
    copy_head(backend->descriptor);
    R.kernel_entries = backend->kernel_entries;
    R.kernel_entry_count = backend->kernel_entry_count;
    R.patch_ranges = backend->patch_ranges;
    R.patch_range_count = backend->patch_range_count;
    bios_dispatch_use(backend->descriptor, backend->rows, backend->row_count);
    mem_set_bios_identity(R.head.crc32);
    // Selection turns both accelerations off, since their anchors belong to one image; a caller
    // that wants them configures again afterwards.
    bios_backend_configure(0, 0);
    return 1;
}

const bios_backend* bios_backend_selected(void) { return R.selected; }
const bios_descriptor* bios_backend_head(void) { return &R.head; }

void bios_backend_enter(cpu_state* cpu, uint32_t pc) {
    if (R.selected && R.selected->enter) R.selected->enter(cpu, pc);
}

void bios_backend_call(cpu_state* cpu, uint32_t pc, uint32_t return_pc) {
    if (R.selected && R.selected->call) R.selected->call(cpu, pc, return_pc);
}

// Works from the request alone and touches no registry state. With tier_requested, skip_allowed
// and skip_anchor set and tier_anchor 0, it answers tier_unavailable and skip_on.
bios_plan bios_backend_plan(bios_plan_request in) {
    bios_plan out{};
    if (in.tier_requested) {
        out.tier_on = in.tier_anchor != 0;
        out.tier_unavailable = !in.tier_anchor;
    }
    // A tier request brings the boot skip with it unless the intro is kept; an explicit skip
    // request counts even then.
    const bool considered = (in.tier_requested && !in.keep_intro) || in.skip_requested;
    if (considered && in.skip_allowed) {
        out.skip_on = in.skip_anchor != 0;
        out.skip_unavailable = !in.skip_anchor;
    }
    return out;
}

// An acceleration goes on only where the selected head has its anchor, whatever was asked. This
// also re-arms the one-time skip, and installs the hook only while something needs it.
void bios_backend_configure(int32_t tier, int32_t boot_skip) {
    R.tier_on = tier && R.head.deliver_event_ret != 0;
    R.skip_on = boot_skip && R.head.shell_entry_phys != 0;
    R.skip_done = false;
    bios_dispatch_set_hle_hook(R.tier_on || R.skip_on ? bios_call_hook : nullptr);
}

void bios_backend_print_plan(const bios_plan* plan) {
    const char* image = R.head.image_id ? R.head.image_id : "?";
    if (plan && plan->tier_unavailable)
        std::printf("morvelant: bios_hle kernel-call tier unavailable on %s (no DeliverEvent anchor); "
                    "kernel calls stay LLE\n", image);
    if (plan && plan->skip_unavailable)
        std::printf("morvelant: BIOS boot-skip unavailable on %s (no shell entry anchor); playing the real intro\n",
                    image);
    std::printf("morvelant: bios_backend=%s  bios_boot=%s  image=%s\n", bios_backend_name(),
                R.skip_on ? "HLE (shell skipped)" : "LLE (real intro)", image);
    if (R.selected == bios_interp_backend())
        std::printf("morvelant: no native code for this image in this build; it runs in the interpreter\n");
    std::fflush(stdout);
}

// The interpreted backend runs the image itself: no recompiled BIOS is claimed for it.
const char* bios_backend_name(void) {
    if (R.tier_on) return "HLE (LLE fallback)";
    return R.selected == bios_interp_backend() ? "LLE (interpreted BIOS)" : "LLE (recompiled BIOS)";
}
int32_t bios_boot_skipped(void) { return R.skip_on; }

int32_t bios_boot_skip_pending(void) {
    // A missing callback counts as not reached. skip_done is not consulted, so the answer stays 1
    // after the shell was skipped, until the game entry is reached.
    const bool reached = mem_hook_table.game_entry_reached && mem_hook_table.game_entry_reached();
    return R.skip_on && !reached;
}

int32_t bios_kernel_tier_on(void) { return R.tier_on; }

// The boot skip, once: the shell's entry answers 0 without running.
int32_t bios_backend_take_boot_skip(void) {
    if (!R.skip_on || R.skip_done) return 0;
    R.skip_done = true;
    return 1;
}

// Clears the seeded flag too, so the next call that seeds fills the list again.
void bios_backend_reset(void) {
    R = Registry{};
    bios_dispatch_use(nullptr, nullptr, 0);
    bios_dispatch_set_hle_hook(nullptr);
}

}  // extern "C"

// The self-check's host side: the host frame number, the replayed pad frames, the light
// after-load work, and its entries in the host frame.
#include "host/startup/startup_selfcheck.h"

#include "devices/input/host_input_flags.h"
#include "devices/input/host_pad_pipeline.h"
#include "host/frame/host_frame.h"
#include "host/host_services.h"
#include "state/savestate.h"
#include "state/selfcheck/selfcheck.h"

namespace {

uint64_t frame_number() { return host_frame_state().frame; }
void set_frame_number(uint64_t frame) { host_frame_state().frame = frame; }

// The host poll's view of the window: generated buttons while mashing, each port's read.
int mash_input(uint16_t* buttons) { return selfcheck_mash_input(buttons); }
void record_pad(int port, uint16_t buttons, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry, uint8_t kind) {
    const uint8_t axes[4] = {lx, ly, rx, ry};  // the order the replay hands the port
    selfcheck_record_pad(port, buttons, axes, kind);
}

bool feeds_pads() { return selfcheck_resimulating(); }
bool replaying() { return selfcheck_replaying(); }
// Once per host frame: the window's step, then a load armed for the vblank callback.
void frame_step() {
    selfcheck_tick();
    selfcheck_present();
}

}  // namespace

void host_selfcheck_pad_frame(int pad, const selfcheck_pad_entry* e) {
    if (!e) return;
    const HostPadFrame f{e->buttons, e->axes[0], e->axes[1], e->axes[2], e->axes[3], e->mode, 1};
    host_pad_set_frame(pad, &f);  // two ports; the kind is taken at the next transaction
}

void start_selfcheck(cpu_state* cpu) {
    const selfcheck_host host{frame_number, set_frame_number, host_selfcheck_pad_frame, host_after_selfcheck_load};
    selfcheck_set_host(&host);
    uint32_t bios = 0, entry = 0;
    savestate_identity(&bios, &entry);
    selfcheck_init(cpu, bios, entry);
    if (!selfcheck_active()) return;
    host_frame_neighbours n = host_frame_neighbours_in_use();
    n.selfcheck_feeds_pads = feeds_pads;
    n.selfcheck_replaying = replaying;
    n.selfcheck_frame_step = frame_step;
    host_set_frame_neighbours(&n);
    host_selfcheck_pad_hooks* pads = host_selfcheck_pad_hooks_record();
    pads->mash_input = mash_input;
    pads->record_pad = record_pad;
}

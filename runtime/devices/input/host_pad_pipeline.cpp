/*
 * Produces one pad frame for a guest slot from a table of callbacks, and stores a finished frame
 * in the serial port's pad model. A controller source takes precedence over the host devices; a
 * transform may then replace the frame, and slot 0 also drives or releases the mouse. The caller
 * runs the pipeline first and stores the frame when it returns 1.
 */
#include "devices/input/host_pad_pipeline.h"

#include "devices/sio/pad.h"

int host_pad_pipeline_run(const HostPadOps* ops, int slot, HostPadFrame* frame) {
    if (!ops || !frame) return 0;
    const int suppressed = ops->suppressed ? ops->suppressed(ops->user, slot, frame) : 0;
    HostPadSourceFrame source{28, 0xFFFF, 0x80, 0x80, 0x80, 0x80, 0};
    int flag = 0;
    const bool from_source = ops->source && ops->source(ops->user, slot, &source, &flag);
    if (from_source) {
        if (ops->takeover) ops->takeover(ops->user, slot, frame);
        if (ops->merge) ops->merge(ops->user, slot, &source, suppressed, frame);
    } else if (!ops->read_host || !ops->read_host(ops->user, slot, frame, suppressed)) {
        if (slot == 0 && ops->finish) ops->finish(ops->user);
        return 0;
    }
    HostPadFrame out = *frame;
    if (ops->transform && ops->transform(ops->user, slot, frame, &source, &out)) *frame = out;
    if (slot != 0) return 1;
    // In mode 3 rx and ry carry NeGcon values rather than a stick, so the mouse is released
    // instead of being handed them to alter.
    if (!suppressed && frame->mode != 3) {
        if (ops->report) ops->report(ops->user, frame->valid, frame->mode, frame->buttons, &frame->rx, &frame->ry);
    } else if (ops->finish) {
        ops->finish(ops->user);
    }
    return 1;
}

void host_pad_frame_normalize(HostPadFrame* f) {
    if (!f) return;
    f->valid = 1;
    if (f->mode > 3) f->mode = 0;
    uint8_t* sticks[4] = {&f->lx, &f->ly, &f->rx, &f->ry};
    const auto snap = [](uint8_t* b) {
        if (*b >= 105 && *b <= 151) *b = 128;
    };
    if (f->mode == 0) {
        for (uint8_t* b : sticks) *b = 128;
    } else if (f->mode == 3) {
        // Mode 3 steers with lx; the other three bytes go to sio_set_pad_negcon, where snapping
        // 105..151 to 128 would distort a value such as 110.
        snap(&f->lx);
    } else {
        for (uint8_t* b : sticks) snap(b);
    }
}

int host_pad_set_frame(int slot, const HostPadFrame* f) {
    if (slot < 0 || slot >= 2 || !f) return 0;
    sio_set_pad_buttons(slot, f->buttons);
    if (f->mode == 3) {
        sio_set_pad_sticks(slot, f->lx, 128, 128, 128);
        sio_set_pad_negcon(slot, f->ly, f->rx, f->ry);
    } else {
        sio_set_pad_sticks(slot, f->lx, f->ly, f->rx, f->ry);
        sio_set_pad_negcon(slot, 0, 0, 0);
    }
    // Taken at the next pad transaction so that a reply in flight keeps its kind.
    sio_request_pad_kind(slot, f->mode > 3 ? 0u : f->mode);
    return 1;
}

int host_capture_blockers_clear(const HostCaptureBlockers* b) {
    if (!b) return 0;
    const int32_t* f = &b->reserved;
    for (int i = 0; i < 11; ++i)
        if (f[i]) return 0;
    return 1;
}

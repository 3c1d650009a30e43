// Section 12 of the save state: the DMA controller in 253 bytes.
#include "devices/dma_internal.h"
#include "devices/state_io.h"

namespace {

// Writes the controller's part of dma_st to a flat buffer and reads it back field by field. Saving
// and loading go through the same sequence of channels, control registers, progress records, list
// and delays, so a change to one side needs the same change on the other. A load checks the buffer
// before it changes anything, then brings the GPU engine in line with the restored list.
constexpr uint32_t LIST_OFFSET = 146;

void write_progress(state_writer& w, const dma_progress& p) {
    w.u8(p.active);
    w.u8(p.started);
    w.u32(p.total);
    w.u32(p.remaining);
    w.u32(p.credit);
    w.u32(p.start_addr);
}

dma_progress read_progress(state_reader& r) {
    dma_progress p;
    p.active = r.u8();
    p.started = r.u8();
    p.total = r.u32();
    p.remaining = r.u32();
    p.credit = r.u32();
    p.start_addr = r.u32();
    return p;
}

void write_list(state_writer& w, const gpu_dma_list& l) {
    w.u8(l.active);
    w.u8(l.state);
    w.u8(l.send_payload);
    w.u8(l.aborted);
    // This order is the stored layout and must match the pointer list in read_list.
    for (uint32_t v : {l.list_start, l.current_node, l.next_node, l.node_words, l.words_sent,
                       l.cycles_owed, l.nodes_visited, l.node_limit, l.steps, l.node_counter})
        w.u32(v);
}

gpu_dma_list read_list(state_reader& r) {
    gpu_dma_list l;
    l.active = r.u8();
    l.state = r.u8();
    l.send_payload = r.u8();
    l.aborted = r.u8();
    for (uint32_t* f : {&l.list_start, &l.current_node, &l.next_node, &l.node_words, &l.words_sent,
                        &l.cycles_owed, &l.nodes_visited, &l.node_limit, &l.steps, &l.node_counter})
        *f = r.u32();
    return l;
}

}  // namespace

extern "C" {

uint32_t dma_state_size(void) { return DMA_STATE_SIZE; }

// The buffer must hold DMA_STATE_SIZE bytes. Seven channels take 84, DPCR and DICR 8 and three
// progress records 54, so the list starts at 84 + 8 + 54 = 146. Its 44 bytes and seven delays of 9
// make 253.
void dma_save_state(uint8_t* buffer) {
    state_writer w{buffer};
    for (const dma_channel& c : dma_st.ch) {
        w.u32(c.madr);
        w.u32(c.bcr);
        w.u32(c.chcr);
    }
    w.u32(dma_st.dpcr);
    w.u32(dma_st.dicr);
    for (const dma_progress& p : dma_st.prog) write_progress(w, p);
    write_list(w, dma_st.list);
    for (const dma_completion_delay& d : dma_st.delay) {
        w.u8(d.pending);
        w.u32(d.words);
        w.u32(d.cycles_left);
    }
}

int dma_check_state(const uint8_t* buffer, uint32_t size) {
    if (!buffer || size != DMA_STATE_SIZE) return 0;
    state_reader r{buffer + LIST_OFFSET};
    const gpu_dma_list l = read_list(r);
    // The words left in a node are node_words - words_sent, an unsigned difference: 2 - 3 would
    // wrap to 0xFFFFFFFF.
    return l.node_words >= l.words_sent && l.state <= 3;
}

int dma_load_state(const uint8_t* buffer, uint32_t size) {
    if (!dma_check_state(buffer, size)) return 0;
    // Has to come before the list is overwritten, because the engine is given the list that is
    // being replaced.
    if (dma_gpu.dma_burst_forget) dma_gpu.dma_burst_forget(&dma_st.list);
    // Remembered now, as the read below replaces the flag that tells whether the engine had a list
    // under way.
    const bool was_active = dma_st.list.active;
    state_reader r{buffer};
    for (dma_channel& c : dma_st.ch) {
        c.madr = r.u32();
        c.bcr = r.u32();
        c.chcr = r.u32();
    }
    dma_st.dpcr = r.u32();
    dma_st.dicr = r.u32() & 0x7FFF807Fu;   // bits 7-14 and 31 are never stored
    for (dma_progress& p : dma_st.prog) p = read_progress(r);
    dma_st.list = read_list(r);
    for (dma_completion_delay& d : dma_st.delay) {
        d.pending = r.u8();
        d.words = r.u32();
        d.cycles_left = r.u32();
    }
    // The current transfer is not part of the saved state, so none is reported after a load.
    dma_st.current = dma_transfer{0, 0, 0, -1};
    if (was_active && dma_gpu.dma_list_reset) dma_gpu.dma_list_reset();
    if (dma_st.list.active) {
        if (dma_gpu.dma_list_finish) dma_gpu.dma_list_finish();
        if (dma_gpu.coverage_frame_end) dma_gpu.coverage_frame_end(dma_st.list.list_start);
        if (dma_gpu.set_packet_counter) dma_gpu.set_packet_counter(dma_st.list.node_counter);
    }
    return 1;
}

}  // extern "C"

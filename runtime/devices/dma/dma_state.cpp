// Section 12 of the save state: the DMA controller in 253 bytes. One field list
// serves both directions, so the writer and the reader cannot drift apart.
#include "devices/dma/dma_internal.h"
#include "devices/state_io.h"

namespace {

constexpr uint32_t PROGRESS_OFFSET = 92;
constexpr uint32_t LIST_OFFSET = 146;

struct put {
    state_writer w;
    void u8(uint8_t v) { w.u8(v); }
    void u32(uint32_t v) { w.u32(v); }
};

struct get {
    state_reader r;
    void u8(uint8_t& v) { v = r.u8(); }
    void u32(uint32_t& v) { v = r.u32(); }
};

template <class IO, class L>
void list_fields(IO& io, L& l) {
    io.u8(l.active);
    io.u8(l.state);
    io.u8(l.send_payload);
    io.u8(l.aborted);
    io.u32(l.list_start);
    io.u32(l.current_node);
    io.u32(l.next_node);
    io.u32(l.node_words);
    io.u32(l.words_sent);
    io.u32(l.cycles_owed);
    io.u32(l.nodes_visited);
    io.u32(l.node_limit);
    io.u32(l.steps);
    io.u32(l.node_counter);
}

template <class IO, class P>
void progress_fields(IO& io, P& p) {
    io.u8(p.active);
    io.u8(p.started);
    io.u32(p.total);
    io.u32(p.remaining);
    io.u32(p.credit);
    io.u32(p.start_addr);
}

template <class IO, class S>
void section_fields(IO& io, S& s) {
    for (auto& c : s.ch) {
        io.u32(c.madr);
        io.u32(c.bcr);
        io.u32(c.chcr);
    }
    io.u32(s.dpcr);
    io.u32(s.dicr);
    for (auto& p : s.prog) progress_fields(io, p);
    list_fields(io, s.list);
    for (auto& d : s.delay) {
        io.u8(d.pending);
        io.u32(d.words);
        io.u32(d.cycles_left);
    }
}

}  // namespace

extern "C" {

uint32_t dma_state_size(void) { return DMA_STATE_SIZE; }

void dma_save_state(uint8_t* buffer) {
    put io{state_writer{buffer}};
    section_fields(io, static_cast<const dma_state_record&>(dma_st));
}

int dma_check_state(const uint8_t* buffer, uint32_t size) {
    if (!buffer || size != DMA_STATE_SIZE) return 0;
    // A transfer no start could have begun (more words left than it had, or more than a
    // start takes) would run on for billions of words.
    get progress{state_reader{buffer + PROGRESS_OFFSET}};
    for (int i = 0; i < DMA_PROGRESS_RECORDS; ++i) {
        dma_progress p;
        progress_fields(progress, p);
        if (p.remaining > p.total || p.total > DMA_MAX_WORDS) return 0;
    }
    get io{state_reader{buffer + LIST_OFFSET}};
    gpu_dma_list l;
    list_fields(io, l);
    // The node counter starts at 0xFFFFFFFF and counts the nodes of one list.
    return l.node_words >= l.words_sent && l.state <= 3 && uint32_t(l.node_counter + 1) <= DMA_LIST_NODE_LIMIT;
}

int dma_load_state(const uint8_t* buffer, uint32_t size) {
    if (!dma_check_state(buffer, size)) return 0;
    if (dma_gpu.dma_burst_forget) dma_gpu.dma_burst_forget(&dma_st.list);
    const bool was_active = dma_st.list.active;
    get io{state_reader{buffer}};
    section_fields(io, dma_st);
    dma_st.dicr &= 0x7FFF807Fu;   // bits 7-14 and 31 are never stored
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

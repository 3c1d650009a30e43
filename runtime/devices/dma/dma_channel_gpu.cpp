// Channel 2: GPU block transfers (all words within the start, completion after a
// word a cycle) and linked lists, which the CPU waits for.
#include <algorithm>

#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/cpu/cpu_state.h"
#include "core/time/sched.h"
#include "devices/dma/dma_internal.h"
#include "platform/clock.h"

namespace {

// Starts on the GPU channel split by sync mode. Blocks move all their words at once through
// block_transfer and leave a completion delay behind, while a linked list is walked by the engine
// installed in dma_gpu, which calls back through list_ops for reads, words and the end. list_run
// pushes guest time forward until the walk ends, and op_done or dma_gpu_record_stop closes it. The
// walk's position lives in dma_st.list and its counters in dma_st.stats.
constexpr uint32_t LIST_END = 0x00FFFFFFu;

// Counts from the fresh start of the walk; a restart does not move list_start_cycle.
uint64_t list_cycles_since_start() { return sched_now() - dma_st.stats.list_start_cycle; }

void note_list_end(uint32_t nodes, uint32_t steps, uint64_t cycles) {
    dma_list_stats& s = dma_st.stats;
    s.last_nodes = nodes;
    s.last_steps = steps;
    s.last_cycles = cycles;
    s.max_nodes = std::max(s.max_nodes, nodes);
    s.max_steps = std::max(s.max_steps, steps);
    s.max_cycles = std::max(s.max_cycles, cycles);
}

void gpu_list_reset_tracking() {
    if (dma_gpu.dma_list_reset) dma_gpu.dma_list_reset();
}

uint32_t op_translate(void*, uint32_t addr) { return dma_gpu_offset(addr); }
uint32_t op_read(void*, uint32_t addr) { return mem_read32(addr); }

void op_header(void*, uint32_t node, uint32_t header) {
    if (dma_gpu.packet_cache_note_header) dma_gpu.packet_cache_note_header(node, header);
}

int op_packet(void*, uint32_t node, uint32_t words) {
    if (dma_gpu.packet_cache_check_payload) dma_gpu.packet_cache_check_payload(node, words);
    if (dma_gpu.note_packet) dma_gpu.note_packet(node, words);
    return 1;
}

// The source address goes first, so that the GPU side knows it when the word arrives.
void send_word(uint32_t addr, uint32_t word) {
    if (dma_gpu.set_packet_source) dma_gpu.set_packet_source(addr);
    if (dma_gpu.gp0_write_from_dma) dma_gpu.gp0_write_from_dma(word);
}

void op_word(void*, uint32_t addr, uint32_t word) { send_word(addr, word); }

// Ends a walk, called by the engine or directly by list_start when there is none. MADR receives
// the end marker, or the node reached if the walk was aborted.
void op_done(void*, int aborted) {
    ++dma_st.stats.finished;
    note_list_end(dma_st.list.nodes_visited, dma_st.list.steps, list_cycles_since_start());
    if (dma_host.display_push) dma_host.display_push(5, dma_st.list.nodes_visited, dma_st.list.steps);
    dma_st.ch[DMA_CH_GPU].madr = aborted ? dma_st.list.current_node : LIST_END;
    gpu_list_reset_tracking();
    dma_complete_channel(DMA_CH_GPU);
}

const dma_list_ops list_ops = {op_translate, op_read, op_header, op_packet, op_word, op_done};

// Events run during the walk can clear the start bit or the DPCR enable, so list_run tests all
// three conditions again on each pass.
bool list_runs() {
    return dma_st.list.active && dma_chcr_running(DMA_CH_GPU) && dma_enabled(DMA_CH_GPU);
}

void burst_charge(uint32_t cycles, uint32_t) {
    sched_add_cycles(cycles);
    sched_run_due_events();
}

// The store that started the list returns once the list has run to its end, with
// guest time moved on by its length and every device stepped on the way.
void list_run() {
    // Inside the catch-up or a replay pass the list moves with the ordinary steps.
    if (sched_state.catch_up || sched_state.replay_pass) return;
    const uint64_t start_cycle = sched_now();
    const uint64_t start_ns = platform_monotonic_ns();
    const uint32_t start_steps = dma_st.list.steps;
    // The engine may first run the list as one burst, charging time through burst_charge. The loop
    // below takes up whatever is left.
    const uint32_t burst = dma_gpu.dma_burst ? dma_gpu.dma_burst(&dma_st.list, burst_charge) : 0;
    uint32_t loops = burst ? 1 : 0;
    while (list_runs()) {
        const uint32_t before = dma_st.list.steps;
        // Jumps straight to the next step of the walk. list_runs must have been tested first,
        // because an inactive list reports 0xFFFFFFFF cycles left.
        sched_add_cycles(dma_gpu_cycles_left());
        sched_run_due_events();
        ++loops;
        // A pass that made no step would repeat without end, so the run gives up and the list
        // stays active.
        if (!dma_st.list.active || dma_st.list.steps == before) break;
    }
    const uint64_t cycles = sched_now() - start_cycle;
    const uint32_t steps = dma_st.list.steps - start_steps;
    dma_run_record r{};
    r.run = dma_st.run_totals.runs;
    r.start_cycle = start_cycle;
    r.cycles = uint32_t(std::min<uint64_t>(cycles, 0xFFFFFFFFu));
    r.steps = steps;
    r.loops = uint32_t(loops);
    r.host_us = uint32_t(std::min<uint64_t>((platform_monotonic_ns() - start_ns) / 1000, 0xFFFFFFFFu));
    r.frame = dma_host.guest_frame_number ? dma_host.guest_frame_number() : 0;
    r.store_pc = last_store_pc;
    r.madr2 = dma_st.ch[DMA_CH_GPU].madr;
    r.in_handler = irq_handler_active != 0;
    r.still_active = dma_st.list.active;
    // Counts as a burst run only if the burst did everything: the loop never ran, the step counts
    // agree and the list has ended.
    if (burst && loops == 1 && steps == burst && !dma_st.list.active) {
        ++dma_st.run_totals.burst_runs;
        dma_st.run_totals.burst_steps += steps;
    }
    dma_trace_run(r);
}

void list_start() {
    dma_channel& c = dma_st.ch[DMA_CH_GPU];
    if (dma_st.list.active) {
        ++dma_st.stats.restarted;   // the walk goes on from where it is
    } else {
        const uint32_t start = dma_gpu_offset(c.madr);
        // The previous list and its coverage frame are closed before the new walk begins.
        if (dma_gpu.dma_list_finish) dma_gpu.dma_list_finish();
        if (dma_gpu.coverage_frame_end) dma_gpu.coverage_frame_end(start);
        ++dma_st.stats.started;
        dma_st.stats.list_polls = 0;
        dma_st.stats.list_start_cycle = sched_now();
        // The start is already counted and its cycle noted, so op_done has valid figures to work
        // from.
        if (!dma_gpu_engine_present()) {
            dma_st.list.current_node = start;
            op_done(nullptr, 0);   // no engine to walk it: an empty list
            return;
        }
        dma_gpu.dma_start(&dma_st.list, start, DMA_LIST_NODE_LIMIT);
        if (dma_host.display_push) dma_host.display_push(4, start, 0);
        dma_event_tap(8, DMA_CH_GPU, c.chcr);
    }
    list_run();
}

// Moves the whole block and returns its word count. In mode 1 the count is size times blocks: BCR
// 0x00040010 gives 16 * 4 = 64 words. Other modes from RAM use the size alone, with 0 meaning
// 0x10000, except mode 2, which gives none. Towards RAM, modes other than 1 move nothing.
uint32_t block_transfer() {
    dma_channel& c = dma_st.ch[DMA_CH_GPU];
    const uint32_t bs = c.bcr & 0xFFFF, ba = c.bcr >> 16, mode = dma_sync_mode(DMA_CH_GPU);
    const bool from_ram = c.chcr & DMA_CHCR_FROM_RAM;
    uint32_t words = 0;
    if (from_ram) words = mode == 1 ? bs * ba : mode == 2 ? 0 : bs ? bs : 0x10000u;
    else if (mode == 1) words = bs * ba;
    uint32_t addr = dma_gpu_offset(c.madr);
    for (uint32_t i = 0; i < words; ++i) {
        if (from_ram) send_word(addr, mem_read32(addr));
        else mem_write32(addr, dma_gpu.read_data ? dma_gpu.read_data() : 0);
        addr = dma_gpu_next(addr, c.chcr);
    }
    if (words) c.madr = addr;
    return words;
}

}  // namespace

void dma_gpu_start() {
    const dma_channel& c = dma_st.ch[DMA_CH_GPU];
    if ((c.chcr & DMA_CHCR_FROM_RAM) && dma_sync_mode(DMA_CH_GPU) == 2) {
        list_start();
        return;
    }
    const uint32_t words = block_transfer();
    // With no words there is nothing to wait for, so the channel completes within the start.
    if (!words) {
        dma_complete_channel(DMA_CH_GPU);
        return;
    }
    dma_completion_delay& d = dma_st.delay[DMA_CH_GPU];
    d = dma_completion_delay{1, words, words};
    dma_event_tap(8, DMA_CH_GPU, c.chcr);
    const uint32_t div = dma_cycle_divisor();
    // Divides with rounding to nearest: 64 words at divisor 3 give (64 + 1) / 3 = 21 cycles. The
    // sum is 64-bit so that a large count cannot wrap.
    if (div > 1) d.cycles_left = uint32_t((uint64_t(d.cycles_left) + div / 2) / div);
}

void dma_gpu_list_step(uint32_t cycles) {
    if (!dma_gpu.dma_advance) return;   // a restored walk waits for its engine
    const uint32_t div = dma_cycle_divisor();
    dma_st.current = dma_transfer{dma_st.list.current_node, dma_st.ch[DMA_CH_GPU].bcr,
                                  dma_st.start_pc[DMA_CH_GPU], DMA_CH_GPU};
    // The engine counts undivided cycles, so elapsed time is scaled up again: 100 cycles at
    // divisor 3 become 300, capped at 32 bits.
    const uint64_t n = div > 1 ? uint64_t(cycles) * div : cycles;
    dma_gpu.dma_advance(&dma_st.list, uint32_t(std::min<uint64_t>(n, 0xFFFFFFFFu)), &list_ops, nullptr);
}

// Records a walk that is stopped before its end. The figures must be taken before
// dma_gpu_list_clear, which zeroes the node and step counts.
void dma_gpu_record_stop() {
    dma_list_stats& s = dma_st.stats;
    const uint64_t cycles = list_cycles_since_start();
    note_list_end(dma_st.list.nodes_visited, dma_st.list.steps, cycles);
    // The ring keeps the last eight stops: with stop_count at 9, the tenth stop goes to slot 1.
    s.stops[s.stop_count % DMA_STOP_RING] =
        dma_list_stop{last_store_pc, dma_st.ch[DMA_CH_GPU].chcr, dma_st.list.nodes_visited,
                      dma_st.list.steps, uint32_t(std::min<uint64_t>(cycles, 0xFFFFFFFFu)), s.list_polls};
    ++s.stop_count;
    ++s.stopped;
    gpu_list_reset_tracking();
    dma_gpu_list_clear();
}

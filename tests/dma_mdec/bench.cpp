#include "bench.h"

#include <cstring>

#include "core/time/irq_delivery.h"
#include "core/time/timers.h"
#include "guest_clock.h"

namespace bench {

namespace {

Recorder recorder;

// A small list engine with the walk the controller relies on: a node of k payload
// words costs k + 1 steps, an empty node one, 0xFFFFFF ends the list.
void engine_start(gpu_dma_list* l, uint32_t start, uint32_t limit) {
    *l = gpu_dma_list{};
    l->active = 1;
    l->state = 1;
    l->cycles_owed = 1;
    l->list_start = l->current_node = start;
    l->node_limit = limit;
    l->node_counter = 0xFFFFFFFFu;
}

void engine_advance(gpu_dma_list* l, uint32_t cycles, const dma_list_ops* ops, void* ctx) {
    // One turn of the loop is one step and costs one cycle: it reads either a header or a single
    // payload word.
    while (l->active && cycles) {
        --cycles;
        ++l->steps;
        if (l->state == 1) {
            const uint32_t node = ops->translate(ctx, l->current_node);
            const uint32_t header = ops->read(ctx, node);
            ops->header(ctx, node, header);
            l->next_node = header & 0xFFFFFF;
            l->node_words = header >> 24;
            l->words_sent = 0;
            // The count goes up before the test, so a limit of N lets N nodes through. The node
            // after that is abandoned before its packet call, and current_node still names it.
            if (++l->nodes_visited > l->node_limit) {
                l->active = 0;
                l->aborted = 1;
                ops->done(ctx, 1);
                return;
            }
            ops->packet(ctx, node, l->node_words);
            l->state = l->node_words ? 3 : 2;
            // An empty node falls through to the end-of-node code in the same cycle, which is why
            // it costs only one.
            if (l->node_words) continue;
        } else if (l->state == 3) {
            // The header fills the node's first word, so payload word 0 sits at node + 4. Each
            // address is translated separately.
            const uint32_t addr = ops->translate(ctx, l->current_node + 4 * (l->words_sent + 1));
            ops->word(ctx, addr, ops->read(ctx, addr));
            if (++l->words_sent < l->node_words) continue;
        }
        if (l->next_node == 0xFFFFFF) {
            l->active = 0;
            ops->done(ctx, 0);
            return;
        }
        l->current_node = l->next_node;
        l->state = 1;
    }
}

// An active list asks to be stepped again after one cycle; the largest value stands for no event
// at all.
uint32_t engine_cycles_left(const gpu_dma_list* l) { return l->active ? 1 : 0xFFFFFFFFu; }

// Guest time from power-on; dma_reset plugs the DMA back into the catch-up.
void reset_guest_time() {
    vt_test::reset_guest_clock();
    timers_reset();
    irq_init_delivery_state();
}

}  // namespace

Recorder& rec() { return recorder; }

void pass(uint32_t cycles) {
    sched_add_cycles(cycles);
    sched_flush_before_io();
}

void start_without_waiting(int n, uint32_t chcr) {
    // The flag is up only around the store, so later pass() calls step the list normally.
    sched_set_replay_pass(1);
    start(n, chcr);
    sched_set_replay_pass(0);
}

void install_stand_ins(bool gpu_engine) {
    dma_gpu_port gpu{};
    // Without the engine these three pointers stay null, while the other GPU callbacks are
    // installed either way.
    if (gpu_engine) {
        gpu.dma_start = engine_start;
        gpu.dma_advance = engine_advance;
        gpu.dma_cycles_left = engine_cycles_left;
    }
    gpu.set_packet_source = [](uint32_t a) { recorder.packet_source = a; };
    gpu.gp0_write_from_dma = [](uint32_t w) { recorder.gp0.emplace_back(recorder.packet_source, w); };
    gpu.read_data = [] { return recorder.gpuread++; };
    dma_install_gpu_port(&gpu);

    dma_cdrom_port cd{};
    cd.dma_fetch = [] { return recorder.cd_fifo.empty() ? 0 : 1; };
    cd.dma_read_word = [] {
        // Must follow a dma_fetch that gave 1, since front() on an empty deque is undefined.
        const uint32_t w = recorder.cd_fifo.front();
        recorder.cd_fifo.pop_front();
        return w;
    };
    cd.dma_words_pending = [] { return uint32_t(recorder.cd_fifo.size()); };
    cd.setloc_lba = [] { return recorder.setloc; };
    dma_install_cdrom_port(&cd);

    dma_spu_port spu{};
    spu.dma_write_word = [](uint32_t w) { recorder.spu_in.push_back(w); };
    spu.dma_read_word = [] { return 0x5A000000u + recorder.spu_out++; };
    dma_install_spu_port(&spu);

    dma_host_port host{};
    host.capture_dma = [](uint32_t a, uint32_t n) { recorder.captures.emplace_back(a, n); };
    host.capture_record = [](uint32_t a, uint32_t n, const uint8_t*) { recorder.records.emplace_back(a, n); };
    // Only counts and returns, so a test goes on after a fatal stop and can check the number.
    host.fatal_halt = [](const char*) { ++recorder.fatal_calls; };
    dma_install_host_port(&host);
}

void Machine::SetUp() {
    recorder = Recorder{};
    reset_guest_time();
    std::memset(mem_ram(), 0, MEM_RAM_BUFFER_SIZE);
    irq_reset_registers();
    irq_write_mask(0x7FF, 0xFFFFFFFFu, 32);
    install_stand_ins(true);
    // Comes after reset_guest_time, which relies on it to connect the DMA to the catch-up again.
    dma_reset();
    mdec_init();
}

void Machine::TearDown() {
    dma_install_gpu_port(nullptr);
    dma_install_cdrom_port(nullptr);
    dma_install_spu_port(nullptr);
    dma_install_host_port(nullptr);
    reset_guest_time();
}

}  // namespace bench

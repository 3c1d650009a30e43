// The native-list path: a side-effect-free prescan of the whole list, and the jump
// that moves guest time over it at once. Also the channel-2 end the controller
// installs.
#include "core/bus/mem.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/gpu_time.h"
#include "gpu/transfer/gpu_dma.h"
#include "gpu/transfer/gpu_dma_internal.h"
#include "gpu/wide/ws_prewalk.h"
#include "gpu/wide/ws_ring.h"

namespace {

// Tries to pass over a whole linked list in one move of guest time, and exposes the walker to the
// DMA controller through a table of functions. gpu_dma_native_list_run checks that the walk is
// still at its first header, has gpu_dma_prescan_list measure the list against the cycles before
// the next event, then calls jump. The scan accepts just the opcodes tested here and records in
// gpu_dma where fills and settings end; while jump runs, gpu_dma_cycles_left uses those positions
// as stops.
bool jumpable_opcode(uint32_t op) {
    return op <= 0x02 || (op >= 0x20 && op <= 0x7F) || (op >= 0xE1 && op <= 0xE6);
}

// Fills and settings end a run the scheduler may want to stop at.
bool marks_position(uint32_t op) { return op == 0x02 || op >= 0xE1; }

void dma_start(gpu_dma_list* t, uint32_t start, uint32_t node_limit) {
    gpu_dma_start_list(t, start, node_limit);
}
void dma_advance(gpu_dma_list* t, uint32_t cycles, const dma_list_ops* ops, void* ctx) {
    gpu_dma_advance(t, cycles, ops, ctx);
}
uint32_t dma_cycles_left(const gpu_dma_list* t) { return gpu_dma_cycles_left(t); }
uint32_t dma_burst(gpu_dma_list* t, dma_burst_charge_fn charge) {
    return gpu_dma_native_list_run(t, charge);
}
void dma_burst_forget(gpu_dma_list* t) { gpu_dma_drop_candidate(t); }
void dma_reset(gpu_dma_list* t) { gpu_dma_reset(t); }
// Owner tracking of the list being walked, and the auto UI ring's checks of its nodes.
void list_finish() { gpu_dma_list_finish(); }
void list_node(uint32_t address, uint32_t) { gpu_dma_list_node(address, 0); }
void list_counter(uint32_t value) { gpu_dma_list_set_node(int32_t(value)); }

// Filled by position, so the order must follow dma_gpu_port. Some entries share a type:
// dma_burst_forget and dma_reset could be swapped and still compile.
const dma_gpu_port kPort = {
    dma_start, dma_advance, dma_cycles_left, dma_burst, dma_burst_forget, dma_reset,
    list_finish, gpu_dma_list_reset, gpu_coverage_frame_end, gpu_set_packet_source, gpu_gp0_write_from_dma,
    gpu_read_data, ws_ring_check_tag, ws_ring_check_block, list_node, list_counter,
};

}  // namespace

extern "C" {

uint32_t gpu_dma_prescan_list(const GpuDmaTransfer* t, uint64_t budget) {
    GpuDmaModule& m = gpu_dma;
    m.position_count = 0;
    m.position_cursor = 0;
    if (!t) return 0;
    uint64_t total = 0;
    uint32_t address = t->list_start, op = 0;
    // Carried from node to node, because a command may begin in one node and end in a later one.
    int pending = 0;  // words still owed to the command in progress
    for (uint32_t nodes = 0; nodes < t->node_limit; ++nodes) {
        const uint32_t* header = gpu_dma_host_words(address, 1);
        if (!header) return 0;
        const uint32_t count = *header >> 24;
        // Tested before the payload is looked at. Each node adds at least 1 to total, so the
        // budget also bounds a list that loops through several nodes.
        if (total + count + 1 > budget) return 0;
        const uint32_t* words = count ? gpu_dma_host_words(address + 4, count) : nullptr;
        if (count && !words) return 0;
        ++total;
        for (uint32_t i = 0; i < count; ++i) {
            ++total;
            if (pending == 0) {
                op = words[i] >> 24;
                if (!jumpable_opcode(op)) return 0;
                pending = gpu_gp0_command_length(op);
                if (pending <= 0) return 0;
            }
            if (--pending == 0 && marks_position(op)) {
                if (m.position_count == GPU_DMA_MAX_POSITIONS) return 0;
                // total counts headers as well as words, the same unit as t->steps. If the first
                // node holds a three-word fill, its header is 1, its words are 2 to 4, and the
                // position stored is 4.
                m.positions[m.position_count++] = (uint32_t)total;
            }
        }
        const uint32_t next = *header & 0xFFFFFFu;
        // A list that ends in the middle of a command is refused.
        if (next == GPU_DMA_LIST_END) return pending ? 0 : (uint32_t)total;
        const uint32_t next_address = mem_dma_word_offset(next);
        if (next_address == address) return 0;
        address = next_address;
    }
    return 0;
}

uint32_t gpu_dma_native_list_run(GpuDmaTransfer* t, gpu_dma_jump_fn jump) {
    const GpuTimeServices* time = gpu_time();
    // GP0 must be idle because the scan takes the first payload word for an opcode. State 1 is the
    // walker's AT_HEADER.
    if (!gpu_dma.native_switch || !jump || !t || !t->active || t->state != 1 ||
        t->nodes_visited != 0 || !gpu_dma_is_batch_candidate(t) || time->in_catch_up() ||
        !gpu_gp0_idle())
        return 0;
    const uint32_t to_event = time->cycles_to_next_event();
    if (to_event <= 1) return 0;
    const uint32_t d = time->cycle_divisor() ? time->cycle_divisor() : 1;
    // Leaves the last cycle before the event free: with to_event = 100 and d = 2 the budget is 198
    // words, which take 99 cycles.
    const uint32_t total = gpu_dma_prescan_list(t, (uint64_t)d * (to_event - 1));
    if (!total) return 0;
    // Set only around the jump, as a nonzero run_size makes gpu_dma_cycles_left answer from the
    // recorded positions. For total = 10 and d = 4, jump gets 3 cycles and remainder 1.
    gpu_dma.run_size = total;
    jump((total - 1) / d + 1, (total - 1) % d);
    gpu_dma.run_size = 0;
    return total;
}

int gpu_dma_positions(const uint32_t** out) {
    if (out) *out = gpu_dma.positions;
    return gpu_dma.position_count;
}

const dma_gpu_port* gpu_dma_port(void) { return &kPort; }

}  // extern "C"

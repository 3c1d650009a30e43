// Which game object owns the GPU list being walked: node counting per list and the
// owner pointer read when the list ends, for the HUD boxes that are armed per owner.
#include "core/bus/mem.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_squash.h"

namespace {

// State carried from one list walk to the next: gpu_dma_list_finish reads the owner pointer as a
// list ends, and gpu_dma_list_node tests the nodes of later lists against the last two different
// values.
struct Owner {
    int32_t node = -1;
    int inside = 0, seen = 0;
    uint32_t armed = 0;
    uint32_t newest = 0, previous = 0;
    int known = 0;
    uint32_t pointer = 0, window = 0;
    int boxes = 0;
};
Owner owner;

// The owner is cut to a word-aligned offset within 2 MB, and the node must lie there or at most
// window words below. With own 0x80100040 and window 16, nodes 0x100000 to 0x100040 match.
bool near_owner(uint32_t node, uint32_t own, uint32_t window) {
    const uint32_t o = own & 0x1FFFFCu;
    return own != 0 && node <= o && o - node <= 4 * window;
}

}  // namespace

extern "C" {

void gpu_set_hud_owner(uint32_t pointer_address, uint32_t window_length, int box_count) {
    owner.pointer = pointer_address;
    owner.window = window_length;
    // The armed set has 32 bits, so this cap keeps the shift in gpu_arm_hud_box at 31 or less.
    owner.boxes = box_count < 0 ? 0 : (box_count > 32 ? 32 : box_count);
    owner.armed = 0;
    owner.newest = owner.previous = 0;
    owner.known = owner.inside = 0;
}

void gpu_dma_list_reset(void) {
    owner.node = -1;
    owner.inside = 0;
    owner.seen = 0;
}

void gpu_dma_list_node(uint32_t address, int skip) {
    owner.seen = 1;
    if (!skip) ++owner.node;
    if (!owner.known || owner.window == 0) return;
    const uint32_t phys = address & 0x1FFFFFFFu;
    owner.inside = phys < 0x800000u &&
                   (near_owner(phys, owner.newest, owner.window) || near_owner(phys, owner.previous, owner.window));
}

void gpu_dma_list_set_node(int32_t index) { owner.node = index; }

uint32_t gpu_dma_list_finish(void) {
    owner.node = -1;
    ws_squash_list_end();
    uint32_t value = 0;
    int num = 1, den = 1;
    ws_squash_ratio(&num, &den);
    const bool wide = num != den;
    if (owner.boxes > 0 && owner.pointer && wide && !ws_frame_is_2d(0)) value = mem_read32(owner.pointer);
    owner.inside = 0;
    if (owner.boxes > 0 && value != 0) {
        owner.known = 1;
        // A repeated value must not shift the pair, or both would hold one owner: reading A, B, B
        // leaves newest B and previous A.
        if (value != owner.newest) {
            owner.previous = owner.newest;
            owner.newest = value;
        }
    } else {
        // Both stored owners stay; clearing known only stops gpu_dma_list_node from testing
        // against them.
        owner.known = 0;
    }
    return value;
}

void gpu_arm_hud_box(int index) {
    if (index >= 0 && index < owner.boxes) owner.armed |= 1u << index;
}

void gpu_hud_boxes_draw_area_start(void) {
    owner.inside = 0;
    owner.armed = 0;
}

int32_t gpu_dma_list_node_counter(void) { return owner.node; }
int gpu_dma_list_inside_owner(void) { return owner.inside; }
uint32_t gpu_hud_boxes_armed(void) { return owner.armed; }
int gpu_hud_owner_known(void) { return owner.known; }

}  // extern "C"

// The interpreter's module state, shared by its files only.
#ifndef MORVELANT_INTERP_STATE_H
#define MORVELANT_INTERP_STATE_H
#include <cstdint>
#include <cstring>

#include "core/bus/mem_hooks.h"

#include "core/interp/interp.h"

namespace interp_detail {

constexpr uint32_t kPhysMask = 0x1FFFFFFF;
constexpr uint32_t kKernelEnd = 0x10000;
constexpr uint32_t kRomBase = 0x1FC00000;
constexpr uint32_t kRomSize = 0x80000;
constexpr uint32_t kRamWords = 0x800000 / 4;

inline uint32_t phys(uint32_t pc) { return pc & kPhysMask; }
inline bool in_rom(uint32_t p) { return p - kRomBase < kRomSize; }

// A load whose result lands one instruction late (ROM and kernel code).
struct PendingLoad {
    bool pending;
    bool passed;  // one instruction has run since the load
    uint8_t reg;
    uint32_t value;
};

// The branch whose delay slot runs now: an exception there is taken at the branch.
struct SlotContext {
    bool active;
    bool exception;
    uint32_t branch_pc;
};

struct PerFrameCounter {
    struct Record {
        uint32_t frame, count;
        uint64_t cycle;
    } ring[32];
    uint64_t total;
    uint32_t count;
    uint32_t frame = 0xFFFFFFFFu;
    uint32_t max;
};

struct InterpState {
    int32_t exec_kind, exec_subkind;
    interp_counters c;
    uint64_t last_slice_mark;
    interp_abort_record abort_rec;
    interp_null_pc_record null_pc;
    bool abort_flag;
    uint32_t last_exit_target;
    uint32_t left_at;  // the pc the block loop last handed back as its own code's next step
    uint32_t poll_counter;
    uint64_t last_poll_insns;  // insns_run at the last dirty-entry poll
    PendingLoad load;
    SlotContext slot;
    int32_t native_depth;
    // A precise slice or a replay runs: calls are followed inline.
    int32_t follow_calls;
    // The dispatcher asked the override of the entry interpret_at hands the block loop.
    bool override_asked;
    // How the last call made by interpreted code ended (the register-call watch's codes).
    uint32_t call_path;
    // Switches: -1 unread.
    int32_t recursion_limit = -1;
    bool recursion_tripped;
    uint32_t recursion_func;  // the entry at which the guard tripped
    int32_t dirty_poll = -1;
    int32_t mixed_owner = -1;     // PSX_MIXED_OWNER
    uint32_t mixed_stack_kib = 0; // PSX_MIXED_STACK_KB, read with it
    PerFrameCounter frame_counters[3];  // reentry 0x8001A954, dispatch 0x8001A954, 0x80046264
};

extern InterpState I;
extern InterpBlockProfile profile[INTERP_PROFILE_SIZE];
// The overlay loader's request (interp_set_overlay_entry); null without a loader.
extern interp_overlay_entry_fn overlay_entry;
extern interp_overlay_marked_fn overlay_marked;
extern interp_first_pass_log first_pass;

// interp_fetch with its RAM case inline: the word at physical p.
inline uint32_t fetch_word(uint32_t p) {
    if (p >= 0x800000) return interp_fetch(p);
    uint32_t w;
    std::memcpy(&w, mem_fast_path.ram + (p & mem_fast_path.ram_mask & ~3u), 4);
    return w;
}

// Coverage and entry bitmaps (one bit per RAM word).
void note_executed_first(uint32_t ram_offset);
extern uint32_t executed_words[kRamWords / 32];
extern uint32_t executed_clears;  // times bitmaps_clear cleared them
// Inline: after its first time a word only tests its bit.
inline void note_executed(uint32_t off) {
    if (!((executed_words[off >> 7] >> ((off >> 2) & 31)) & 1)) note_executed_first(off);
}
void note_entered(uint32_t pc, uint32_t ram_offset);
// The dispatcher handed the interpreter pc: an entry, unless the code is taken up where it
// was left (a callee's return to ra, an exception's to EPC, the next step the block loop
// gave back to the dispatcher).
// Those lie inside functions, and the overlay compile would cut its functions there.
void note_block_entered(const cpu_state* cpu, uint32_t pc, uint32_t ram_offset, uint32_t left_at);
// A call the interpreter runs itself (no native or shard code took it) enters its callee as
// the dispatcher would have: where a shard for that code must start.
void note_call_entered(uint32_t target);
// A block entered at the RAM offset ran n instructions.
void note_block_insns(uint32_t ram_offset, uint64_t n);
void bitmaps_clear();

// Load delay: commit now, and the capture around one instruction.
void commit_load(cpu_state* cpu);
// A slice may run nested guest code: the pending load is held aside meanwhile and put
// back when execution goes on where it was.
struct HeldLoad {
    PendingLoad load;
};
HeldLoad hold_load();
void put_back_load(const HeldLoad& h);

// Address errors (code 16 on loads and jump targets, 20 on stores). Result 1: pc set.
int32_t address_error(cpu_state* cpu, uint32_t pc, uint32_t addr, uint32_t code);

// Loads and stores by primary opcode; result as interp_step.
int32_t exec_load(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t op);
int32_t exec_store(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t op);
int32_t exec_cop2(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t op);

// Compiled game code at pc run from interpreted code: the native depth, sub-kind 3 and
// the lockstep's bracket around the game dispatcher's call; its result.
int32_t native_game_call(cpu_state* cpu, uint32_t pc);

// Calls made by interpreted code (JAL, JALR with rd 31); result as interp_step.
int32_t call_from_interp(cpu_state* cpu, uint32_t pc, uint32_t target, bool jal,
                         uint32_t* next_pc);

// jal_goes_inline: interp_plain.h.

// Runs the scheduler slice with the forced slice pc and kind set, restoring both.
void forced_slice(cpu_state* cpu, uint32_t pc, int32_t kind);

// Ticks per-frame entry counter `index` (0 reentry 0x8001A954, 1 dispatch 0x8001A954,
// 2 dispatch 0x80046264) with the current guest frame.
void tick_frame_counter(int index);

// Marks an abort of the block run at pc.
void set_abort(uint32_t pc, uint32_t word, const char* reason);

}  // namespace interp_detail
#endif

/* A run's guard on the state as it stands, as the road takes it (vt_run_go, the state
 * put back after) and as a laid-out leaf's path takes it ahead (vt_run_path), for the
 * tests: both answers, the counter each leaves for the run's end, and what the path
 * passes on (the word for the checkpoint after the run, whether a fold is owed). */
#include "recomp_game_rt.h"

typedef struct leaf_guard_seen {
    int32_t road, road_word, path, path_word, fold;
    uint64_t road_at, path_at;
} leaf_guard_seen;

leaf_guard_seen leaf_guard_probe(cpu_state* cpu, uint32_t cycles, int32_t counter0, int32_t loads, int32_t qt);

leaf_guard_seen leaf_guard_probe(cpu_state* cpu, uint32_t cycles, int32_t counter0, int32_t loads, int32_t qt) {
    leaf_guard_seen s;
    const sched_state_t saved = sched_state;
    uint64_t at = sched_state.counter;
    int word = qt, fold = 0;
    s.path = vt_run_path(cpu, &at, &word, &fold, cycles, counter0, loads);
    s.path_at = at;
    s.path_word = word;
    s.fold = fold;
    const int sf = vt_run_go(cpu, cycles, counter0, loads, qt);
    s.road = sf != 0;
    s.road_word = vt_run_word(sf);
    s.road_at = sched_state.counter + cycles;  /* the run's end charges its cycles */
    sched_state = saved;
    return s;
}

/* A path's load of `width` bytes at addr with the gate's answer `open`, as the path takes
 * it (1: its value) and as the road's run without the memory test would (*road). */
int32_t leaf_load_probe(int32_t open, uint32_t addr, uint32_t width, int32_t* road);

int32_t leaf_load_probe(int32_t open, uint32_t addr, uint32_t width, int32_t* road) {
    uint32_t off, v;
    *road = guest_fast_offset(addr, width, &off);
    return vt_path_load(open, addr, width, &v);
}

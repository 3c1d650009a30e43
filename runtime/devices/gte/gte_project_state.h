// The projection adjustments' one state record, shared by gte_project*.cpp. Every value
// starts as given here and lasts for the process; nothing of it is saved in save states.
#pragma once
#include <cstdint>

#include "devices/gte/gte_project.h"

struct gte_ratio {
    int32_t num = 1, den = 1;
    bool identity() const { return num == den; }
};

// The last NCLIP's precise winding.
struct gte_winding_memo {
    int32_t mac0 = 0;
    int8_t sign = 0;
    bool valid = false;
    bool clamped = false;
    bool degenerate = false;
    uint32_t generation = 0;
};

struct gte_pc_table {
    gte_winding_pc_slot slots[GTE_WINDING_PC_SLOTS] = {};
    uint32_t overflow = 0;
};

struct gte_projection_state {
    gte_ratio fov;
    bool netplay_noted = false;

    gte_ratio aspect;
    bool gate_on = false;
    uint32_t nest = 0;
    int32_t threshold = 900;
    bool far_on = false;
    gte_ratio far;
    uint32_t exception_count = 0;
    uint32_t exceptions[32] = {};

    uint32_t stat_count = 0;
    int32_t stat_min = 0x7FFFFFFF, stat_max = 0;
    uint32_t stat_unsqueezed = 0;

    bool override_on = true;
    gte_winding_memo current, previous;
    uint32_t generation = 1;
    uint64_t evaluated = 0, without = 0, mismatches = 0;
    gte_pc_table tables[2];
};

extern gte_projection_state gte_proj;

// The CPU-mode shadow's loads, stores and GTE moves: records follow words between
// registers, memory and the GTE.
#include <cmath>

#include "devices/gte/pgxp/pgxp_cpu_state.h"

using namespace pgxp_cpu_detail;

namespace {

inline uint32_t rs_of(uint32_t w) { return (w >> 21) & 31; }
inline uint32_t rt_of(uint32_t w) { return (w >> 16) & 31; }
inline uint32_t rd_of(uint32_t w) { return (w >> 11) & 31; }

// In little-endian order, LWL and SWL move all four bytes at offset 3, and LWR and SWR do so at
// offset 0. In these cases they act like LW and SW, so the record can travel whole.
bool whole_word(uint32_t op, uint32_t address) {
    return op == 35 || op == 43 || ((op == 34 || op == 42) && (address & 3) == 3) ||
           ((op == 38 || op == 46) && (address & 3) == 0);
}

// r0 reports no exact value here, so stores of it take their callers' other paths.
bool exact_of(uint32_t reg, uint32_t v, double* out) {
    if (reg == 0) return false;
    const pgxp_exact& e = pgxp_cs.ex_cpu[reg];
    if (e.generation != pgxp_cs.generation || e.value != v) return false;
    *out = e.v;
    return true;
}

void load_half(precise_reg& dst, const precise_reg* word, uint32_t address, uint32_t value) {
    dst = blank(value);
    // The upper half of the result is just zero or sign extension, so Y is known even when memory
    // has no usable record.
    dst.y = int32_t(value & 0xFFFF0000u);
    dst.flags = PGXP_Y_VALID;
    if (!word || !current(*word) || (word->flags & PGXP_EXTENDED)) return;
    const bool high = (address & 2) != 0;
    const uint16_t valid = high ? PGXP_Y_VALID : PGXP_X_VALID, fine = high ? PGXP_Y_FINE : PGXP_X_FINE;
    const uint32_t half = high ? word->value >> 16 : word->value & 0xFFFF;
    if (!(word->flags & valid) || half != (value & 0xFFFF)) return;
    // The loaded half always lands in the register's low half, so a coordinate from the word's
    // high half changes from Y to X and its fine flag follows.
    dst.x = high ? word->y : word->x;
    dst.flags = uint16_t(3 | ((word->flags & fine) ? PGXP_X_FINE : 0));
}

void store_half(precise_reg& word, uint32_t reg, const precise_reg& src, uint32_t address, uint32_t v) {
    // The old integer is kept when the record has expired, because the half that is not written
    // still belongs to the word.
    if (!current(word)) word = blank(word.value);
    const bool high = (address & 2) != 0;
    const uint32_t h = v & 0xFFFF;
    word.value = high ? (word.value & 0xFFFF) | (h << 16) : (word.value & 0xFFFF0000u) | h;
    const uint16_t valid = high ? PGXP_Y_VALID : PGXP_X_VALID, fine = high ? PGXP_Y_FINE : PGXP_X_FINE;
    // Depth, perspective and the extended mark describe the word as a whole and end with a partial
    // write. The other half keeps its coordinate and flags.
    word.flags &= uint16_t(~(valid | fine | PGXP_Z_VALID | PGXP_PERSP_VALID | PGXP_EXTENDED));
    int32_t& coord = high ? word.y : word.x;
    const int32_t i = int16_t(h);
    double e = 0;
    // The exact value must lie near the signed half that is stored. An exact 12.5 stored as 12
    // becomes 819200 and is fine; 40000 is stored as -25536, fails the test and falls back to the
    // register's own X.
    if (pgxp_cs.cpu_mode && exact_of(reg, v, &e) && e >= i - 1 && e <= i + 2) {
        coord = int32_t(std::floor(e * 65536.0));
        word.flags |= uint16_t(valid | (e != std::floor(e) ? fine : 0));
    } else if (reg != 0 && current(src) && (src.flags & PGXP_X_VALID) && (src.value & 0xFFFF) == h) {
        coord = src.x;
        word.flags |= uint16_t(valid | ((src.flags & PGXP_X_FINE) ? fine : 0));
    }
}

void store_word(precise_reg& word, uint32_t reg, uint32_t v) {
    const precise_reg* src = reg ? &pgxp_cs.cpu[reg] : nullptr;
    word = carried(src, v);
    double e = 0;
    const int32_t sv = int32_t(v);
    // For a small integer with an exact value, X takes that value with its fraction and Y takes
    // the integer's high half. This replaces the carried record and any depth it had.
    if (pgxp_cs.cpu_mode && exact_of(reg, v, &e) && sv >= -0x8000 && sv <= 0xFFFF) {
        word.x = int32_t(std::floor(e * 65536.0));
        word.y = int32_t(v & 0xFFFF0000u);
        word.flags = uint16_t(3 | (e != std::floor(e) ? PGXP_X_FINE : 0));
    }
}

}  // namespace

extern "C" {

void pgxp_cpu_track_load(cpu_state*, uint32_t w, uint32_t address, uint32_t value) {
    pgxp_cpu_shadow& cs = pgxp_cs;
    if (!cs.active) return;
    const uint32_t op = w >> 26, rt = rt_of(w);
    if (rt == 0) return;
    // The old exact value is dropped on every load, since memory words have records but no exact
    // values.
    drop_exact(cs.ex_cpu[rt]);
    const precise_reg* word = mem_record(address & ~3u);
    precise_reg& dst = cs.cpu[rt];
    // Loads that bring in a byte or part of a word get a blank record, as their bits no longer
    // form a coordinate.
    if (whole_word(op, address)) dst = carried(word, value);
    else if (op == 33 || op == 37) load_half(dst, word, address, value);
    else dst = blank(value);
}

void pgxp_cpu_track_store(cpu_state*, uint32_t w, uint32_t address, uint32_t value) {
    pgxp_cpu_shadow& cs = pgxp_cs;
    if (!cs.active) return;
    const uint32_t op = w >> 26, rt = rt_of(w);
    precise_reg* word = mem_record(address & ~3u);
    if (!word) return;
    const precise_reg& src = cs.cpu[rt];
    if (whole_word(op, address)) {
        store_word(*word, rt, value);
    } else if (op == 41) {
        store_half(*word, rt, src, address, value);
    } else if (op == 40) {
        if (!current(*word)) *word = blank(word->value);
        // A byte store spoils just the half it falls in. At offset 2 the shift is 16, so Y is lost
        // and X survives, along with the merged integer.
        const uint32_t shift = (address & 3) * 8;
        word->value = (word->value & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
        word->z = 0;
        const bool high = (address & 2) != 0;
        word->flags &= uint16_t(~((high ? PGXP_Y_VALID | PGXP_Y_FINE : PGXP_X_VALID | PGXP_X_FINE) | PGXP_Z_VALID |
                                  PGXP_PERSP_VALID | PGXP_EXTENDED));
    } else {
        word->generation = 0;  // a partial SWL/SWR
    }
    // Logged after the update, so that the word's new record is passed along with its source.
    if (op == 41 || op == 43) store_ring_append(w, address, value, &src, word);
}

void pgxp_cpu_track_cop2(cpu_state* cpu, uint32_t w, uint32_t value, uint32_t address) {
    pgxp_cpu_shadow& cs = pgxp_cs;
    if (!cs.active) return;
    const uint32_t op = w >> 26, rt = rt_of(w), rd = rd_of(w);
    if (op == 50 || op == 58) {
        precise_reg* word = mem_record(address & ~3u);
        if (op == 50) {
            // The value is read back from the GTE register, so the integer load must already have
            // happened, and the record is tied to what the register really holds.
            const uint32_t loaded = cpu->gte_data[rt];
            cs.gd[rt] = carried(word, loaded);
            drop_exact(cs.ex_gd[rt]);
            // Registers 14 and 15 stay equal here as well. The FIFO shift for a write to 15 is not
            // done here but in pgxp_cpu_sxy_written.
            if (rt == 14) cs.gd[15] = cs.gd[14];
            if (rt == 15) cs.gd[14] = cs.gd[15];
        } else if (word) {
            // Register 15 reads as the newest FIFO entry, which is held in 14.
            const uint32_t stored = rt == 15 ? cpu->gte_data[14] : cpu->gte_data[rt];
            *word = carried(&cs.gd[rt], stored);
            store_ring_append(w, address, stored, &cs.gd[rt], word);
        }
        return;
    }
    switch (rs_of(w)) {
    case 0:  // MFC2
    case 2:  // CFC2
        if (rt == 0) return;
        {
            const bool data = rs_of(w) == 0;
            const precise_reg& src = data ? cs.gd[rd] : cs.gc[rd];
            const pgxp_exact& ex = data ? cs.ex_gd[rd] : cs.ex_gc[rd];
            cs.cpu[rt] = carried(&src, value);
            // The exact value is copied together with its own integer and generation, so a later
            // lookup can still reject it if it does not match.
            cs.ex_cpu[rt] = ex;
        }
        break;
    case 4: {  // MTC2
        cs.gd[rd] = carried(rt ? &cs.cpu[rt] : nullptr, value);
        const int32_t sv = int32_t(value);
        // Registers 8 to 11, IR0-3, hold signed 16-bit numbers, so an exact value is passed on
        // only for an integer in that range; 40000 drops it.
        if (rd >= 8 && rd <= 11 && rt && sv >= -0x8000 && sv <= 0x7FFF) cs.ex_gd[rd] = cs.ex_cpu[rt];
        else drop_exact(cs.ex_gd[rd]);
        if (rd == 14) cs.gd[15] = cs.gd[14];
        if (rd == 15) cs.gd[14] = cs.gd[15];
        break;
    }
    case 6:  // CTC2
        // Control registers feed the matrix and translation inputs of pgxp_precise_mvmva, which
        // compares the integers again before it uses either record.
        cs.gc[rd] = carried(rt ? &cs.cpu[rt] : nullptr, value);
        if (rt) cs.ex_gc[rd] = cs.ex_cpu[rt];
        else drop_exact(cs.ex_gc[rd]);
        break;
    default: break;
    }
}

}  // extern "C"

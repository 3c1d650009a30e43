#include "discover.h"

#include <deque>

#include "mips.h"

namespace recomp {

namespace {

constexpr uint32_t kWindow = 12, kMaxCases = 1024;
// How far back a table's base may be set: compilers hoist it out of the loop around the
// switch, and -Os keeps it in a register for the whole function.
constexpr uint32_t kBaseReach = 512;

// The value `reg` is set to by the last writes before `at` in address order, as
// "lui reg, hi" alone or followed by "addiu reg, reg, lo" (the code between them writing
// it no other way), back to `floor`.
bool base_value(const GuestImage& image, uint32_t at, uint32_t floor, uint32_t reg, uint32_t* out) {
    uint32_t lo = 0, w;
    bool have_lo = false;
    for (uint32_t a = at - 4, n = 0; a >= floor && n < kBaseReach; a -= 4, ++n) {
        if (!image.word(a, &w)) return false;
        if (insn_written_reg(w) != reg) continue;
        if (op_of(w) == 15) {  // lui
            *out = (zimm(w) << 16) + lo;
            return true;
        }
        if (op_of(w) != 9 || rs_of(w) != reg || have_lo) return false;  // addiu reg, reg, lo
        lo = simm(w);
        have_lo = true;
    }
    return false;
}

// A switch's jump table as compilers emit it before "jr rX":
//   sltiu rC, rI, N; beqz rC, default; sll rI, rI, 2; addu rB, rT, rI; lw rX, off(rB)
// with rT the table's address (set next to it or hoisted out of the loop around it). The
// targets become labels of the function; a value that is none of them still leaves
// through the dispatcher, so a wrong match costs nothing but extra labels.
std::vector<uint32_t> jump_table(const GuestImage& image, uint32_t entry, uint32_t jr) {
    std::vector<uint32_t> out;
    uint32_t w, jw;
    if (!image.word(jr, &jw)) return out;
    const uint32_t target_reg = rs_of(jw);
    uint32_t base_reg = 32, offset = 0, load_at = 0;
    for (uint32_t i = 1; i <= kWindow && !load_at; ++i)
        if (image.word(jr - 4 * i, &w) && op_of(w) == 35 && rt_of(w) == target_reg) {
            base_reg = rs_of(w);
            offset = simm(w);
            load_at = jr - 4 * i;
        }
    if (!load_at) return out;
    uint32_t count = 0, sum_at = 0, sum_regs[2] = {32, 32};
    for (uint32_t i = 1; i <= kWindow; ++i) {
        if (!image.word(load_at - 4 * i, &w)) break;
        if (op_of(w) == 11 && !count) count = zimm(w) <= kMaxCases ? simm(w) : 0;  // sltiu
        if (op_of(w) == 0 && fn_of(w) == 33 && rd_of(w) == base_reg && !sum_at) {
            sum_regs[0] = rs_of(w);
            sum_regs[1] = rt_of(w);
            sum_at = load_at - 4 * i;
        }
    }
    if (!sum_at || !count) return out;
    // One of the sum's registers holds the table's address, the other the scaled index.
    uint32_t table = 0;
    bool found = false;
    for (uint32_t r : sum_regs)
        if (!found && base_value(image, sum_at, entry, r, &table)) found = true;
    if (!found) return out;
    table += offset;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t t, tw;
        if (!image.word(table + 4 * k, &t) || (t & 3) || !image.word(t, &tw)) return {};
        out.push_back(t);
    }
    return out;
}

// Walks one function; calls and outside jumps queue new entries. The entries in `stops`
// other than its own end the walk there: the function falls through into that one.
void walk(const GuestImage& image, Function& f, uint32_t max_insns, std::deque<uint32_t>& queue,
          const std::set<uint32_t>& stops) {
    std::vector<uint32_t> stack{f.entry};
    while (!stack.empty()) {
        const uint32_t a = stack.back();
        stack.pop_back();
        uint32_t w;
        if (f.insns.count(a) || f.insns.size() >= max_insns || !image.word(a, &w)) continue;
        if (a != f.entry && stops.count(a)) continue;
        f.insns.insert(a);
        if (!insn_valid(w)) continue;  // left to the interpreter at that pc
        if (!is_control(w)) {
            stack.push_back(a + 4);
            continue;
        }
        uint32_t slot;
        if (!image.word(a + 4, &slot) || is_control(slot) || !insn_valid(slot)) continue;
        if (is_cond_branch(w)) {
            // A path the branch can never take is not walked: what follows a `b` may be data.
            const uint32_t t = branch_target(a, w);
            const int fixed = fixed_outcome(w);
            const bool link = op_of(w) == 1 && rt_of(w) >= 16;  // its return point resumes here
            f.labels.insert(t);
            f.labels.insert(a + 8);
            if (fixed >= 0) stack.push_back(t);
            if (fixed <= 0 || link) stack.push_back(a + 8);
        } else if (is_jump(w)) {
            queue.push_back(image.canonical(jump_target(a, w)));
            if (op_of(w) == 3) {
                f.labels.insert(a + 8);
                stack.push_back(a + 8);
            }
        } else if (fn_of(w) == 9) {  // JALR: its return point resumes here
            f.labels.insert(a + 8);
            stack.push_back(a + 8);
        } else {
            for (uint32_t t : jump_table(image, f.entry, a)) {
                f.labels.insert(t);
                stack.push_back(t);
            }
        }
    }
    // Only addresses that are instructions of this function stay labels.
    for (auto it = f.labels.begin(); it != f.labels.end();)
        it = (f.insns.count(*it) && *it != f.entry) ? std::next(it) : f.labels.erase(it);
}

}  // namespace

Program discover(const GuestImage& image, const DiscoverOptions& options) {
    Program p;
    std::deque<uint32_t> queue;
    for (uint32_t e : options.entries) queue.push_back(image.canonical(e));
    while (!queue.empty()) {
        const uint32_t e = queue.front();
        queue.pop_front();
        uint32_t w;
        if (p.functions.count(e) || !image.word(e, &w)) continue;
        Function& f = p.functions[e];
        f.entry = e;
        walk(image, f, options.max_insns, queue, {});
    }
    if (options.split_at_entries) {
        // Cutting code off finds no new entries: the code cut off is walked by its own function.
        std::set<uint32_t> entries;
        for (const auto& [e, f] : p.functions) entries.insert(e);
        for (auto& [e, f] : p.functions) {
            f = Function{};
            f.entry = e;
            walk(image, f, options.max_insns, queue, entries);
        }
    }
    return p;
}

}  // namespace recomp

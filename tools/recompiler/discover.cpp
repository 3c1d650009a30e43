#include "discover.h"

#include <deque>

#include "mips.h"

namespace recomp {

namespace {

constexpr uint32_t kWindow = 12, kMaxCases = 1024;

// A switch's jump table as compilers emit it before "jr rX":
//   sltiu rC, rI, N; beqz rC, default; lui rB, hi; sll rI, rI, 2; addiu rB, rB, lo;
//   addu rB, rB, rI; lw rX, off(rB)
// The targets become labels of the function; a value that is none of them still leaves
// through the dispatcher, so a wrong match costs nothing but extra labels.
std::vector<uint32_t> jump_table(const GuestImage& image, uint32_t jr) {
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
    uint32_t count = 0, hi = 0, lo = 0, sum_regs[2] = {32, 32};
    bool have_hi = false, have_sum = false;
    for (uint32_t i = 1; i <= kWindow; ++i) {
        if (!image.word(load_at - 4 * i, &w)) break;
        if (op_of(w) == 11 && !count) count = zimm(w) <= kMaxCases ? simm(w) : 0;  // sltiu
        if (op_of(w) == 0 && fn_of(w) == 33 && rd_of(w) == base_reg && !have_sum) {
            sum_regs[0] = rs_of(w);
            sum_regs[1] = rt_of(w);
            have_sum = true;
        }
        for (uint32_t r : sum_regs) {
            if (r == 32) continue;
            if (op_of(w) == 9 && rt_of(w) == r && rs_of(w) == r) lo += simm(w);
            if (op_of(w) == 15 && rt_of(w) == r && !have_hi) {
                hi = zimm(w) << 16;
                have_hi = true;
            }
        }
    }
    if (!have_hi || !have_sum || !count) return out;
    const uint32_t table = hi + lo + offset;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t t, tw;
        if (!image.word(table + 4 * k, &t) || !image.word(t, &tw)) return {};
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
            for (uint32_t t : jump_table(image, a)) {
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

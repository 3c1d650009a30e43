#include "discover.h"

#include <deque>

#include "mips.h"

namespace recomp {

namespace {

// Walks one function; calls and outside jumps queue new entries.
void walk(const GuestImage& image, Function& f, uint32_t max_insns, std::deque<uint32_t>& queue) {
    std::vector<uint32_t> stack{f.entry};
    while (!stack.empty()) {
        const uint32_t a = stack.back();
        stack.pop_back();
        uint32_t w;
        if (f.insns.count(a) || f.insns.size() >= max_insns || !image.word(a, &w)) continue;
        f.insns.insert(a);
        if (!insn_valid(w)) continue;  // left to the interpreter at that pc
        if (!is_control(w)) {
            stack.push_back(a + 4);
            continue;
        }
        uint32_t slot;
        if (!image.word(a + 4, &slot) || is_control(slot) || !insn_valid(slot)) continue;
        if (is_cond_branch(w)) {
            const uint32_t t = branch_target(a, w);
            f.labels.insert(t);
            f.labels.insert(a + 8);
            stack.push_back(t);
            stack.push_back(a + 8);
        } else if (is_jump(w)) {
            queue.push_back(jump_target(a, w));
            if (op_of(w) == 3) {
                f.labels.insert(a + 8);
                stack.push_back(a + 8);
            }
        } else if (fn_of(w) == 9) {  // JALR: its return point resumes here
            f.labels.insert(a + 8);
            stack.push_back(a + 8);
        }
    }
    // Only addresses that are instructions of this function stay labels.
    for (auto it = f.labels.begin(); it != f.labels.end();)
        it = (f.insns.count(*it) && *it != f.entry) ? std::next(it) : f.labels.erase(it);
}

}  // namespace

Program discover(const GuestImage& image, const DiscoverOptions& options) {
    Program p;
    std::deque<uint32_t> queue(options.entries.begin(), options.entries.end());
    while (!queue.empty()) {
        const uint32_t e = queue.front();
        queue.pop_front();
        uint32_t w;
        if (p.functions.count(e) || !image.word(e, &w)) continue;
        Function& f = p.functions[e];
        f.entry = e;
        walk(image, f, options.max_insns, queue);
    }
    return p;
}

}  // namespace recomp

#include "proven.h"

#include <map>

#include "consts.h"
#include "mips.h"

namespace recomp {

namespace {

constexpr uint32_t kVectors[3] = {0xA0, 0xB0, 0xC0};
constexpr uint32_t kExceptionVector = 0x80;

// Words stored at each trampoline word address, as the dispatcher's two forms read
// them, and at the RAM exception vector, as the interrupt delivery reads it.
struct TrampolineWords {
    std::map<uint32_t, std::set<uint32_t>> at;  // physical address -> values stored there

    void note(uint32_t addr, uint32_t value) {
        const uint32_t p = addr & 0x1FFFFFFF;
        for (uint32_t v : {kVectors[0], kVectors[1], kVectors[2], kExceptionVector})
            if (p == v || p == v + 4) at[p].insert(value);
    }

    // lui r, hi; addiu (or ori) r, r, lo: the handler the interrupt delivery enters.
    void handlers(std::set<uint32_t>* out) const {
        const auto first = at.find(kExceptionVector), second = at.find(kExceptionVector + 4);
        if (first == at.end() || second == at.end()) return;
        uint32_t handler;
        for (uint32_t w0 : first->second)
            for (uint32_t w1 : second->second)
                if (insn_vector_pair(w0, w1, &handler)) out->insert(handler);
    }

    // addiu t0, zero, lo (then jr t0), or lui t0, hi; addiu t0, t0, lo (then jr t0).
    void targets(std::set<uint32_t>* out) const {
        for (uint32_t v : kVectors) {
            const auto first = at.find(v);
            if (first == at.end()) continue;
            const auto second = at.find(v + 4);
            for (uint32_t w0 : first->second) {
                if ((w0 >> 16) == 0x2408) out->insert(simm(w0));
                if ((w0 >> 16) != 0x3C08 || second == at.end()) continue;
                for (uint32_t w1 : second->second)
                    if ((w1 >> 16) == 0x2508) out->insert((w0 << 16) + simm(w1));
            }
        }
    }
};

}  // namespace

std::set<uint32_t> proven_entries(const GuestImage& image, const Program& program) {
    std::set<uint32_t> raw;
    TrampolineWords tramp;
    for (const auto& entry : program.functions) {
        const auto& f = entry.second;  // a named reference: clang 14 cannot capture a structured binding
        scan_function(image, f, [&](const ScanStep& s) {
            const RegConsts& k = s.before;
            const uint32_t w = s.word;
            if (op_of(w) == 43 && k.has(rs_of(w)) && k.has(rt_of(w)))
                tramp.note(k.v[rs_of(w)] + simm(w), k.v[rt_of(w)]);
            if (!s.slot && is_jump_reg(w) && k.has(rs_of(w)) && !(k.v[rs_of(w)] & 3) &&
                !f.insns.count(image.canonical(k.v[rs_of(w)])))
                raw.insert(k.v[rs_of(w)]);
        });
    }
    tramp.targets(&raw);
    tramp.handlers(&raw);
    std::set<uint32_t> out;
    for (uint32_t a : raw)
        if (!(a & 3)) out.insert(image.canonical(a));
    return out;
}

}  // namespace recomp

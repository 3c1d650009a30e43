// Register values that straight-line code fixes: what lui/addiu/ori and the other
// immediate and register forms compute from values already known. Only proven values
// are kept; anything else makes its destination unknown.
#pragma once
#include <cstdint>
#include <functional>

#include "discover.h"
#include "image.h"

namespace recomp {

struct RegConsts {
    uint32_t known = 1;  // bit r: v[r] holds r's value (r0 always)
    uint32_t v[32] = {};
    uint32_t pending_load = 32;  // register of a load whose value has not landed yet

    bool has(uint32_t r) const { return (known >> r) & 1; }
    void forget() { known = 1; }
    void put_value(uint32_t r, uint32_t value) { put(r, true, value); }
    void put(uint32_t r, bool ok, uint32_t value) {
        if (!r) return;
        if (ok) {
            known |= 1u << r;
            v[r] = value;
        } else {
            known &= ~(1u << r);
        }
    }
    // Applies one non-control instruction.
    void step(uint32_t w);
};

// What a scan reports for one instruction: its address and word, the values known
// before it runs, and whether it sits in a delay slot.
struct ScanStep {
    uint32_t addr, word;
    const RegConsts& before;
    bool slot;
};

// Walks a function's straight-line runs in address order with the values the linear
// path fixes. Everything is forgotten at the entry, at each label (other paths join
// there), at gaps and after each control transfer with its delay slot.
void scan_function(const GuestImage& image, const Function& f, const std::function<void(const ScanStep&)>& visit);

// The values on the linear path into `at` (inside f), from the nearest point before
// it where a run starts (a label, the entry or the end of a control transfer).
RegConsts values_into(const GuestImage& image, const Function& f, uint32_t at);

}  // namespace recomp

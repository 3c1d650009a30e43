/*
 * Works out which RAM bytes each kernel function was compiled from and prints those extents, with
 * the patch ranges, as static C arrays.
 */
#include "kernel_emit.h"

#include <algorithm>
#include <sstream>

#include "emit_insn.h"
#include "mips.h"

namespace recomp {

KernelEntry kernel_extent(const GuestImage& image, const Function& f, const KernelLayout& k) {
    uint32_t lo = f.entry, hi = f.entry + 4;
    for (uint32_t a : f.insns) {
        uint32_t w = 0;
        image.word(a, &w);
        lo = std::min(lo, a);
        // A jump or branch at 0x500 extends the end to 0x508, because its delay slot runs with it
        // even when that slot is not listed in insns.
        hi = std::max(hi, a + (is_control(w) ? 8u : 4u));  // with its delay slot
    }
    // The entry stays as it is; only the range is clipped to the window.
    return {f.entry, std::max(lo, k.ram_lo), std::min(hi, k.ram_hi)};
}

KernelTables kernel_tables(const KernelLayout& k, const std::vector<KernelEntry>& rows, const std::string& prefix) {
    KernelTables t;
    std::ostringstream o;
    // An empty list gets no array, as standard C has no zero-length ones, so its name stays NULL
    // and its count 0.
    t.entries = t.patches = "NULL";
    if (!rows.empty()) {
        t.entries = prefix + "kernel_entries";
        t.entry_count = rows.size();
        o << "static const kernel_entry_row " << t.entries << "[" << rows.size() << "] = {\n";
        for (const KernelEntry& r : rows)
            o << "    {" << hex(r.entry) << ", " << hex(r.range_start) << ", " << hex(r.range_end) << "},\n";
        o << "};\n";
    }
    if (!k.patches.empty()) {
        t.patches = prefix + "patch_ranges";
        t.patch_count = k.patches.size();
        o << "static const kernel_patch_range " << t.patches << "[" << k.patches.size() << "] = {\n";
        for (const auto& r : k.patches) o << "    {" << hex(r.first) << ", " << hex(r.second) << "},\n";
        o << "};\n";
    }
    t.definitions = o.str();
    return t;
}

}  // namespace recomp

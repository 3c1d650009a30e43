/*
 * Finds the loop that copies kernel code from ROM to RAM, and presents ROM and copied kernel as
 * one address space. find_kernel_copy tries each backward BNE of the right distance: match_loop
 * checks the shape of its body and loop_window turns the starting register values into a
 * KernelLayout. BiosView then uses such a layout to read RAM addresses in the window from the
 * ROM's bytes and to map addresses between the two places.
 */
#include "kernel.h"

#include <cstdio>
#include <cstring>

#include "consts.h"
#include "mips.h"

namespace recomp {

namespace {

uint32_t phys(uint32_t a) { return a & 0x1FFFFFFF; }

std::string hex8(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

// One pass of a candidate loop body: lw, sw and the two pointer steps, in the order
// they run (the branch compares before its delay slot).
struct LoopShape {
    // Register numbers; cmp is whichever pointer the branch compares with end.
    uint32_t value = 0, src = 0, dst = 0, cmp = 0, end = 0;
    // Byte distances from the pointers' values at the loop head, with any step already taken in
    // the pass counted in.
    uint32_t load_rel = 0, store_rel = 0, cmp_rel = 0;
};

// ADDIU of a register onto itself by 4; register 0 is excluded because it would not move.
bool is_step4(uint32_t w) { return op_of(w) == 9 && rs_of(w) == rt_of(w) && rt_of(w) && simm(w) == 4; }

// The branch is body[3] and its delay slot body[4]. An accepted body is LW value,0(src); ADDIU
// src,4; SW value,0(dst); BNE src,end; ADDIU dst,4, which gives load_rel 0, store_rel 0 and
// cmp_rel 4.
bool match_loop(const uint32_t body[5], LoopShape* out) {
    int load = -1, store = -1, steps = 0;
    for (int i = 0; i < 5; ++i) {
        if (i == 3) continue;
        const uint32_t w = body[i];
        if (op_of(w) == 35 && load < 0) load = i;
        else if (op_of(w) == 43 && store < 0) store = i;
        else if (is_step4(w)) ++steps;
        else return false;
    }
    if (load < 0 || store < 0 || steps != 2) return false;
    LoopShape s;
    s.value = rt_of(body[load]);
    s.src = rs_of(body[load]);
    s.dst = rs_of(body[store]);
    // With shared registers the load or a step would change a pointer or the value in mid-pass,
    // and the offsets below would not hold.
    if (!s.value || rt_of(body[store]) != s.value || s.src == s.dst || s.src == s.value || s.dst == s.value)
        return false;
    // The stored value is this pass's load, landed (a load's value is late by one).
    if (store <= load + 1) return false;
    uint32_t inc_src = 0, inc_dst = 0, stepped_src = 0, stepped_dst = 0;
    const uint32_t a = rs_of(body[3]), b = rt_of(body[3]);
    // If neither operand is a pointer, b lands in cmp and the next test refuses it. The end
    // register must be one the body does not change.
    s.cmp = (a == s.src || a == s.dst) ? a : b;
    s.end = s.cmp == a ? b : a;
    if ((s.cmp != s.src && s.cmp != s.dst) || !s.end || s.end == s.src || s.end == s.dst || s.end == s.value)
        return false;
    // Walks the pass in order with running increments, so a load at -4 after its pointer's step
    // still gets load_rel 0.
    for (int i = 0; i < 5; ++i) {
        const uint32_t w = body[i];
        if (i == 3) s.cmp_rel = s.cmp == s.src ? inc_src : inc_dst;
        else if (i == load) s.load_rel = inc_src + simm(w);
        else if (i == store) s.store_rel = inc_dst + simm(w);
        else if (rt_of(w) == s.src) inc_src += 4, ++stepped_src;
        else if (rt_of(w) == s.dst) inc_dst += 4, ++stepped_dst;
        else return false;
    }
    // Two steps of the same pointer would also have counted as two above.
    if (stepped_src != 1 || stepped_dst != 1) return false;
    *out = s;
    return true;
}

// The window a matched loop copies, given the values it starts with.
bool loop_window(const LoopShape& s, const RegConsts& in, KernelLayout* out) {
    if (!in.has(s.src) || !in.has(s.dst) || !in.has(s.end)) return false;
    const uint32_t start_cmp = in.v[s.cmp] + s.cmp_rel;
    // A compare value already past the end wraps to a huge count and is refused. With src at
    // 0xBFC10000, cmp_rel 4 and end 0xBFC10100, left is 0xFC and the window 0x100 bytes, or 64
    // passes.
    const uint32_t left = in.v[s.end] - start_cmp;  // bytes after the first pass's compare
    if (left % 4 || left >= kRomBytes) return false;
    const uint32_t bytes = left + 4;
    const uint32_t rom = in.v[s.src] + s.load_rel, ram = in.v[s.dst] + s.store_rel;
    if ((rom | ram) & 3) return false;
    if (phys(rom) - kRomPhysBase >= kRomBytes || phys(ram) + bytes < phys(ram)) return false;
    KernelLayout k;
    k.rom_offset = phys(rom) - kRomPhysBase;
    k.ram_lo = phys(ram);
    k.ram_hi = phys(ram) + bytes;
    if (!kernel_window_fault(k).empty()) return false;
    *out = k;
    return true;
}

}  // namespace

bool KernelLayout::in_patch(uint32_t p) const {
    for (const auto& r : patches)
        if (p >= r.first && p < r.second) return true;
    return false;
}

// Returns the first fault, or an empty string for a usable window. The empty-window test comes
// first so that the later length subtraction cannot wrap.
std::string kernel_window_fault(const KernelLayout& k) {
    if (k.ram_hi <= k.ram_lo) return "the window is empty";
    if ((k.ram_lo | k.ram_hi | k.rom_offset) & 3) return "the window is not word-aligned";
    if (k.ram_hi > kKernelAreaEnd) return "the window ends above the kernel area (physical 0x10000)";
    if (uint64_t(k.rom_offset) + (k.ram_hi - k.ram_lo) > kRomBytes) return "the copy runs past the end of the image";
    for (const auto& r : k.patches)
        if (r.first >= r.second || r.first < k.ram_lo || r.second > k.ram_hi)
            return "patch range " + hex8(r.first) + ":" + hex8(r.second) + " is not inside the window";
    return "";
}

BiosView::BiosView(const GuestImage& rom, KernelLayout kernel) : rom_(rom), kernel_(std::move(kernel)) {}

bool BiosView::word(uint32_t addr, uint32_t* out) const {
    const uint32_t p = phys(addr);
    if (!kernel_.present() || !kernel_.in_window(p)) return rom_.word(addr, out);
    if (addr & 3) return false;
    // A patched word still reads as present, but as kUnknownWord in place of the ROM's bytes.
    if (kernel_.in_patch(p)) {
        *out = kUnknownWord;
        return true;
    }
    // With rom_offset 0x10000 and ram_lo 0x500, address 0x80000510 reads ROM byte 0x10010.
    const uint32_t off = kernel_.rom_offset + (p - kernel_.ram_lo);
    std::memcpy(out, rom_.bytes().data() + off, 4);
    return true;
}

uint32_t BiosView::canonical(uint32_t addr) const {
    const uint32_t p = phys(addr);
    if (kernel_.present()) {
        if (kernel_.in_window(p)) return p;
        // The copy's source also lies in ROM, so it must be tested before the general ROM case. In
        // the layout above, 0xBFC10010 becomes 0x510; the unsigned difference rules out addresses
        // below the source.
        const uint32_t copy = kRomPhysBase + kernel_.rom_offset;
        if (p - copy < kernel_.ram_hi - kernel_.ram_lo) return kernel_.ram_lo + (p - copy);
    }
    if (p - kRomPhysBase < kRomBytes) return p | 0xA0000000u;
    return addr;
}

uint32_t BiosView::resume_name(uint32_t addr) const {
    const uint32_t p = phys(addr);
    // Only the canonical form, a bare physical window address, is renamed to its ROM source in
    // KSEG1: 0x510 becomes 0xBFC10010. Other addresses keep their own name.
    if (!kernel_.present() || !kernel_.in_window(p) || p != addr) return addr;
    return 0xA0000000u | (kRomPhysBase + kernel_.rom_offset + (p - kernel_.ram_lo));
}

bool find_kernel_copy(const GuestImage& image, const Program& program, KernelLayout* out, std::string* why) {
    std::vector<std::pair<KernelLayout, uint32_t>> found;
    for (const auto& [entry, f] : program.functions) {
        for (uint32_t b : f.insns) {
            uint32_t w, body[5];
            // Opcode 5 is BNE. A target 12 bytes back makes the branch the fourth word of the
            // loop.
            if (!image.word(b, &w) || op_of(w) != 5 || branch_target(b, w) != b - 12) continue;
            bool ok = true;
            for (int i = 0; i < 5 && ok; ++i) ok = image.word(b - 12 + 4 * i, &body[i]);
            LoopShape s;
            KernelLayout k;
            if (!ok || !match_loop(body, &s) || !f.insns.count(b - 12) ||
                !loop_window(s, values_into(image, f, b - 12), &k))
                continue;
            // The same window found again, in another function or by another loop, counts once.
            bool same = false;
            for (const auto& [other, at] : found)
                same = same || (other.rom_offset == k.rom_offset && other.ram_lo == k.ram_lo && other.ram_hi == k.ram_hi);
            if (!same) found.push_back({k, b - 12});
        }
    }
    // Several different windows leave no way to choose, so that counts as no kernel and *out stays
    // as it was.
    if (found.size() == 1) {
        *out = found[0].first;
        *why = "kernel copy loop at " + hex8(found[0].second);
        return true;
    }
    *why = found.empty() ? "no kernel copy loop" : "kernel copy loops with different windows (no kernel)";
    return false;
}

}  // namespace recomp

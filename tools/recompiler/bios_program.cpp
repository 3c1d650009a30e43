/*
 * Finds a BIOS image's functions in up to two passes. Unless a kernel window is given, a first
 * discovery over the plain ROM serves only to locate the kernel copy. The window and patch ranges
 * are then checked, and a second discovery over the view that includes them yields the program.
 */
#include "bios_program.h"

#include <algorithm>
#include <cstdio>

#include "proven.h"

namespace recomp {

namespace {

// Bounds the rounds of settle(); when it is reached, the last discovery is returned as it stands.
constexpr int kMaxRounds = 32;

// Discovery from `entries` and from what the discovered code proves, until it proves
// nothing new.
Program settle(const GuestImage& view, DiscoverOptions options) {
    // Holds canonical addresses, so the same entry given through another segment is not added
    // again.
    std::set<uint32_t> known;
    for (uint32_t e : options.entries) known.insert(view.canonical(e));
    Program p;
    for (int round = 0; round < kMaxRounds; ++round) {
        p = discover(view, options);
        bool grew = false;
        for (uint32_t e : proven_entries(view, p))
            if (known.insert(e).second) {
                // options is this function's own copy, so the caller's entries do not grow.
                options.entries.push_back(e);
                grew = true;
            }
        if (!grew) break;
    }
    return p;
}

// Sorting first means each range need only be compared with the last one kept. Touching ranges
// join too: 0x100-0x200 and 0x200-0x300 become 0x100-0x300.
std::vector<std::pair<uint32_t, uint32_t>> merged(std::vector<std::pair<uint32_t, uint32_t>> r) {
    std::sort(r.begin(), r.end());
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& x : r) {
        if (!out.empty() && x.first <= out.back().second) out.back().second = std::max(out.back().second, x.second);
        else out.push_back(x);
    }
    return out;
}

std::string window_text(const KernelLayout& k) {
    char b[96];
    std::snprintf(b, sizeof b, "window 0x%X-0x%X from image offset 0x%X", k.ram_lo, k.ram_hi, k.rom_offset);
    return b;
}

}  // namespace

bool build_bios_program(const GuestImage& rom, const BiosBuild& build, BiosProgram* out, std::string* error) {
    KernelLayout k;
    std::string how;
    if (build.kernel_given) {
        k = build.kernel;
        how = "given";
    } else {
        const BiosView plain(rom);
        find_kernel_copy(plain, settle(plain, build.discover), &k, &how);
    }
    // Patch ranges lie inside the kernel window, so without a window they have no meaning.
    if (!k.present() && !build.patches.empty()) {
        *error = "--kernel-patch needs a kernel window (" + how + ")";
        return false;
    }
    k.patches = merged(build.patches);
    if (k.present()) {
        const std::string fault = kernel_window_fault(k);
        if (!fault.empty()) {
            *error = "kernel " + window_text(k) + ": " + fault;
            return false;
        }
    }
    // Both error returns come before this, so a failed call leaves out untouched.
    out->view = std::make_unique<BiosView>(rom, k);
    DiscoverOptions options = build.discover;
    // The interpreter hands patched code back to native code where a patch range ends.
    for (const auto& r : k.patches)
        if (r.second < k.ram_hi) options.entries.push_back(r.second);
    out->program = settle(*out->view, options);
    out->notes = k.present() ? "kernel: " + window_text(k) + " (" + how + ")\n" : "kernel: none (" + how + ")\n";
    return true;
}

}  // namespace recomp

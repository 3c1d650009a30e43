// The CD-ROM code's questions to the plan: the layout and appended track a plan may
// supply, and the guarded disc patches and overlay ranges laid over each sector read.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "devices/disc/disc_services.h"
#include "mods/mod_runtime.h"

using namespace MorvelantV4;

namespace {

bool appended_active(const ModRuntimeState& s) {
    return s.disc_patches_active && !s.appended_ranges.empty() && s.appended_track_start != 0;
}

// Holds for 0 to 99: 59 becomes 0x59.
uint8_t bcd(uint32_t v) { return uint8_t(((v / 10) << 4) | (v % 10)); }

// Copies the overlap of [position, position + length) with [start, start + size).
void lay_over(uint8_t* buffer, uint64_t start, size_t size, uint64_t position, const uint8_t* data, size_t length) {
    // For a sector at 2048 to 4096 and data at 4000 to 4200, from is 4000 and to is 4096, so 96
    // bytes land at buffer offset 1952. Without an overlap from is not below to, and nothing is
    // copied.
    const uint64_t from = std::max(position, start), to = std::min(position + length, start + size);
    if (from < to) std::memcpy(buffer + (from - start), data + (from - position), size_t(to - from));
}

const std::vector<size_t>* entries(const ModSectorIndex& index, uint32_t lba) {
    const auto it = index.find(lba);
    return it == index.end() ? nullptr : &it->second;
}

// One level of one sector; false when a guard failed.
bool patch_level(ModRuntimeState& s, uint32_t lba, bool raw, uint8_t* buffer, size_t size) {
    const ModResolution& plan = s.committed_plan;
    const uint64_t start = uint64_t(lba) * size, end = start + size;
    const ModPatchTarget level = raw ? ModPatchTarget::disc_raw : ModPatchTarget::disc_user;
    const std::vector<size_t>* patches = entries(raw ? s.raw_patch_index : s.user_patch_index, lba);
    // A write takes part only when its whole guard lies inside this sector, which keeps the
    // compare within the buffer.
    auto in_reach = [&](const ModPlanWrite& w) {
        return w.target == level && w.address >= start && w.address + w.guard.size() <= end;
    };
    if (patches) {
        // All guards of the sector are compared before any byte is written, so one write cannot
        // change what the guard of another sees.
        for (size_t i : *patches) {
            const ModPlanWrite& w = plan.writes[i];
            if (!in_reach(w)) continue;
            const size_t at = size_t(w.address - start);
            if (std::memcmp(buffer + at, w.guard.data(), w.guard.size()) == 0) continue;
            std::fprintf(stderr,
                         "morvelant: disc mod plan %s rejected at LBA %u+%zu (expected-byte guard failed; disc "
                         "overlay disabled)\n",
                         plan.fingerprint.c_str(), lba, at);
            // Stays set until the next boot; meanwhile mod_disc_patch_sector leaves every sector
            // alone.
            s.disc_guard_failed = true;
            return false;
        }
        for (size_t i : *patches) {
            const ModPlanWrite& w = plan.writes[i];
            if (!in_reach(w)) continue;
            // A write carries either one solid replacement or sparse pieces, each placed at its
            // own offset from the write's address.
            if (w.sparse.empty()) lay_over(buffer, start, size, w.address, w.replacement.data(), w.replacement.size());
            for (const ModPlanSparseEntry& e : w.sparse)
                lay_over(buffer, start, size, w.address + e.offset, e.bytes.data(), e.bytes.size());
        }
    }
    // Overlays go on after the patches and in plan order, so where ranges meet the later one wins.
    if (const std::vector<size_t>* overlays = entries(raw ? s.raw_overlay_index : s.user_overlay_index, lba))
        for (size_t j : *overlays) {
            const ModPlanOverlay& o = plan.overlays[j];
            lay_over(buffer, start, size, o.offset, o.payload.data(), o.payload.size());
        }
    return true;
}

}  // namespace

extern "C" {

int mod_disc_track_count(void) {
    const ModRuntimeState& s = mod_runtime_state();
    // The layout lists the tracks from number 2 on, hence the one added for track 1. Zero means
    // the plan supplies no layout.
    return s.disc_patches_active && !s.disc_layout.empty() ? int(s.disc_layout.size()) + 1 : 0;
}

uint32_t mod_disc_track_start(int n) {
    const int count = mod_disc_track_count();
    const ModRuntimeState& s = mod_runtime_state();
    if (count == 0) return 0;
    // Track 0 asks for the end of the disc, the first LBA after the last entry. Track 1 is not in
    // the layout and gives 0, as does a number out of range.
    if (n == 0) return s.disc_layout.back().first_lba + s.disc_layout.back().count;
    if (n >= 2 && n <= count) return s.disc_layout[size_t(n - 2)].first_lba;
    return 0;
}

uint32_t mod_disc_extra_start(void) {
    const ModRuntimeState& s = mod_runtime_state();
    return s.disc_patches_active && !s.appended_ranges.empty() ? s.appended_track_start : 0;
}

uint32_t mod_disc_clamp_end(uint32_t lba) {
    const ModRuntimeState& s = mod_runtime_state();
    if (!appended_active(s)) return lba;
    const ModAppendedRange& last = s.appended_ranges.back();
    // The end only ever moves outwards, to take in the appended sectors.
    return std::max(lba, last.first_lba + last.count);
}

int mod_disc_layout_read(uint32_t lba, uint8_t* buffer, size_t length, uint32_t* source) {
    if (!buffer || length < 2352 || !source || mod_disc_track_count() == 0) return 0;
    for (const ModLayoutEntry& e : mod_runtime_state().disc_layout) {
        // Comparing the distance from the start, after the lower bound is known to hold, avoids an
        // overflow in first_lba + count.
        if (lba < e.first_lba || lba - e.first_lba >= e.count) continue;
        // An entry with its own sectors fills the buffer and returns 1. Otherwise the result is 2,
        // and source names the LBA to read instead.
        if (e.sectors) {
            std::memcpy(buffer, e.sectors + size_t(lba - e.first_lba) * 2352, 2352);
            return 1;
        }
        *source = e.source_lba + (lba - e.first_lba);
        return 2;
    }
    return 0;
}

int mod_disc_read_sector(uint32_t lba, int raw, uint8_t* buffer, size_t length) {
    const ModRuntimeState& s = mod_runtime_state();
    if (!buffer || length < (raw ? 2352u : 2048u) || !appended_active(s)) return 0;
    for (const ModAppendedRange& r : s.appended_ranges) {
        if (lba < r.first_lba || lba - r.first_lba >= r.count) continue;
        // Appended sectors are stored as 2336 bytes, without sync and header. A user read skips
        // the 8 subheader bytes and takes the 2048 data bytes after them.
        const uint8_t* src = r.sectors + size_t(lba - r.first_lba) * 2336;
        if (!raw) {
            std::memcpy(buffer, src + 8, 2048);
            return 1;
        }
        // Disc addresses run 150 sectors, two seconds, ahead of the LBA at 75 sectors a second:
        // LBA 0 becomes 00:02:00. The lines below rebuild the 12 sync bytes, this address and the
        // mode byte 2.
        const uint32_t a = lba + 150;
        buffer[0] = 0x00;
        std::memset(buffer + 1, 0xFF, 10);
        buffer[11] = 0x00;
        buffer[12] = bcd(a / 4500);
        buffer[13] = bcd((a / 75) % 60);
        buffer[14] = bcd(a % 75);
        buffer[15] = 2;
        std::memcpy(buffer + 16, src, 2336);
        return 1;
    }
    return 0;
}

void mod_disc_patch_sector(uint32_t lba, int raw, uint8_t* data, size_t length) {
    ModRuntimeState& s = mod_runtime_state();
    if (!s.disc_patches_active || !s.booted || s.disc_guard_failed || !data || length == 0) return;
    // An overlay buffer can lie over any sector and is not indexed, so a single one sends every
    // read past this test. Without buffers, untouched sectors leave before the copy is made.
    const bool touched = !s.overlay_buffers.empty() || s.raw_patch_index.count(lba) || s.user_patch_index.count(lba) ||
                         s.raw_overlay_index.count(lba) || s.user_overlay_index.count(lba);
    if (!touched) return;
    // A sector whose guard fails goes back as it was read, not half patched.
    std::vector<uint8_t> as_read(data, data + length);
    bool ok;
    if (raw) {
        // Only a Mode 2 sector whose submode byte lacks the Form 2 bit holds 2048 user bytes at
        // offset 24. 2072 is 24 + 2048, the least length that contains them.
        const bool form1 = length >= 2072 && data[15] == 2 && !(data[18] & 0x20);
        // Raw patches go first, so the guards of the user level are compared with bytes the raw
        // level may already have changed.
        ok = patch_level(s, lba, true, data, length) && (!form1 || patch_level(s, lba, false, data + 24, 2048));
    } else {
        // The buffers are laid down before patch_level runs, so its guards see their bytes and not
        // those read from the disc.
        for (const ModOverlayBuffer& b : s.overlay_buffers)
            lay_over(data, uint64_t(lba) * 2048, length, b.position, b.bytes.data(), b.bytes.size());
        ok = patch_level(s, lba, false, data, length);
    }
    if (!ok) std::memcpy(data, as_read.data(), length);
}

}  // extern "C"

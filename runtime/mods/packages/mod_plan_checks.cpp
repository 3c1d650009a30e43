// The plan-wide checks: one derived disc at most, one activation per plugin, well-formed
// writes and no two entries that disagree about the bytes they guard or write.
#include <algorithm>
#include <cstdio>

#include "mods/packages/mod_resolution.h"

namespace MorvelantV4 {

namespace {

// The span is half-open, so end itself is not written. The bytes pointer borrows from the write it
// was made from, which must stay alive and unchanged while the Range is in use.
struct Range {
    uint64_t begin, end;
    const uint8_t* bytes;  // what is written there, from begin
};

// Entry offsets count from the write's own address: an entry at offset 4 with two bytes, in a
// write at 0x1000, gives 0x1004 to 0x1006. Guarded bytes between entries belong to no range.
std::vector<Range> written_ranges(const ModPlanWrite& w) {
    std::vector<Range> out;
    if (w.sparse.empty()) out.push_back({w.address, w.address + w.replacement.size(), w.replacement.data()});
    for (const ModPlanSparseEntry& e : w.sparse)
        out.push_back({w.address + e.offset, w.address + e.offset + e.bytes.size(), e.bytes.data()});
    return out;
}

// The first address in both ranges where `differ` holds.
template <class Differ>
bool first_in_both(uint64_t a0, uint64_t a1, uint64_t b0, uint64_t b1, Differ differ, uint64_t& first) {
    // Running from the larger begin to the smaller end visits shared addresses alone, so `differ`
    // may index both sides without a bounds check. For 0x1000-0x1004 and 0x1002-0x1008 it looks at
    // 0x1002 and 0x1003; for disjoint spans the loop does not run and `first` keeps its value.
    for (uint64_t x = std::max(a0, b0); x < std::min(a1, b1); ++x)
        if (differ(x)) {
            first = x;
            return true;
        }
    return false;
}

// Every written byte must lie under the guard. The comparisons below depend on this, because
// write_conflict indexes the guard with written addresses.
bool well_formed(const ModPlanWrite& w) {
    if (w.guard.empty()) return false;
    if (w.sparse.empty()) return w.replacement.size() == w.guard.size();
    if (!w.replacement.empty()) return false;
    uint64_t end = 0;
    for (const ModPlanSparseEntry& e : w.sparse) {
        // Entries must be non-empty, ascending and free of overlap, though they may touch. With an
        // 8-byte guard, four bytes at offset 0 set `end` to 4, so a next entry at 4 passes and one
        // at 3 is refused.
        if (e.bytes.empty() || e.offset < end || e.offset + e.bytes.size() > w.guard.size()) return false;
        end = e.offset + e.bytes.size();
    }
    return true;
}

// Holds references, so the named strings must outlive the call that the Owner is built for.
struct Owner {
    const std::string& package;
    const std::string& feature;
};

// Records the disagreement both as text and as a structured problem, with the dropped owner first,
// as in "a/f collides at main_exe:0x1001-0x1002 with b/g". It removes nothing itself; check_plan
// leaves the entry out.
void collision(ModResolution& plan, Owner dropped, const char* phrase, const std::string& location, Owner kept) {
    const std::string text = dropped.package + "/" + dropped.feature + phrase + location + " with " + kept.package +
                             "/" + kept.feature;
    plan.errors.push_back(text);
    plan.problems.push_back({text, location, dropped.package, dropped.feature, kept.package, kept.feature});
}

}  // namespace

const char* plan_target_name(ModPatchTarget target) {
    static const char* const names[] = {"main_exe", "disc_raw", "disc_user"};
    const auto i = size_t(target);
    return i < 3 ? names[i] : "unknown";  // a built-in resolver's write may carry any value
}

std::string plan_location_text(ModPatchTarget target, uint64_t address) {
    // The longest text has 47 characters: "disc_user:0x", 16 digits, "-0x" and 16 more digits.
    char text[64];
    std::snprintf(text, sizeof text, "%s:0x%llx-0x%llx", plan_target_name(target), (unsigned long long)address,
                  (unsigned long long)(address + 1));
    return text;
}

// Package and feature are left out of the comparison, so the same write requested by two features
// counts as a repeat, not a collision.
bool ModPlanWrite::same_as(const ModPlanWrite& o) const {
    if (target != o.target || address != o.address || guard != o.guard || replacement != o.replacement ||
        sparse.size() != o.sparse.size())
        return false;
    for (size_t i = 0; i < sparse.size(); ++i)
        if (sparse[i].offset != o.sparse[i].offset || sparse[i].bytes != o.sparse[i].bytes) return false;
    return true;
}

// Two guards that expect different values at one address cannot both match, even when neither
// write changes that byte. Guards that share no address, or agree wherever they meet, give false.
bool ModPlanWrite::guard_conflict(const ModPlanWrite& o, uint64_t& first) const {
    if (target != o.target) return false;
    return first_in_both(address, address + guard.size(), o.address, o.address + o.guard.size(),
                         [&](uint64_t x) { return guard[x - address] != o.guard[x - o.address]; }, first);
}

// Compares what is written, not what is guarded, and is true even when both sides write equal
// bytes. Whether they disagree is for write_conflict to say.
bool ModPlanWrite::writes_overlap(const ModPlanWrite& o) const {
    if (target != o.target) return false;
    for (const Range& a : written_ranges(*this))
        for (const Range& b : written_ranges(o))
            if (std::max(a.begin, b.begin) < std::min(a.end, b.end)) return true;
    return false;
}

// Both writes must have passed well_formed. An address counts as a conflict when both write it and
// either the guards or the new bytes differ there.
bool ModPlanWrite::write_conflict(const ModPlanWrite& o, uint64_t& first) const {
    if (target != o.target) return false;
    for (const Range& a : written_ranges(*this))
        for (const Range& b : written_ranges(o)) {
            auto differ = [&](uint64_t x) {
                return guard[x - address] != o.guard[x - o.address] || a.bytes[x - a.begin] != b.bytes[x - b.begin];
            };
            if (first_in_both(a.begin, a.end, b.begin, b.end, differ, first)) return true;
        }
    return false;
}

// A zero length overlaps nothing, since the smaller end can then never exceed the larger begin.
bool ModPlanWrite::overlaps_range(ModPatchTarget on, uint64_t offset, uint64_t length) const {
    if (target != on) return false;
    for (const Range& a : written_ranges(*this))
        if (std::max(a.begin, offset) < std::min(a.end, offset + length)) return true;
    return false;
}

// Overlay offsets and write addresses count in the same space once the targets match, so one x
// indexes both byte arrays after subtracting each start.
bool ModPlanWrite::overlay_conflict(const ModPlanOverlay& overlay, uint64_t& first) const {
    if (target != overlay.target) return false;
    for (const Range& a : written_ranges(*this)) {
        auto differ = [&](uint64_t x) { return a.bytes[x - a.begin] != overlay.payload[x - overlay.offset]; };
        if (first_in_both(a.begin, a.end, overlay.offset, overlay.offset + overlay.payload.size(), differ, first))
            return true;
    }
    return false;
}

bool ModPlanOverlay::conflict(const ModPlanOverlay& o, uint64_t& first) const {
    if (target != o.target) return false;
    return first_in_both(offset, offset + payload.size(), o.offset, o.offset + o.payload.size(),
                         [&](uint64_t x) { return payload[x - offset] != o.payload[x - o.offset]; }, first);
}

// Each of the three lists is rebuilt in plan order, and an entry is held against those already
// kept, so the earlier of two that disagree stays. Writes are settled before overlays because
// overlays are compared with the writes that remain.
void check_plan(ModResolution& plan) {
    if (plan.derived_discs.size() > 1) {
        std::string text = "more than one derived-disc provider is active: ";
        for (size_t i = 0; i < plan.derived_discs.size(); ++i) text += (i ? ", " : "") + plan.derived_discs[i].package;
        plan.errors.push_back(text);
    }
    std::vector<ModPlanPlugin> plugins;
    for (ModPlanPlugin& p : plan.plugins) {
        // A repeat from the same package and feature disappears without a message; the same id
        // from another owner is a collision. An entry is moved only when kept, so its names are
        // still readable for the message.
        const auto same = std::find_if(plugins.begin(), plugins.end(), [&](const ModPlanPlugin& a) { return a.id == p.id; });
        if (same == plugins.end()) plugins.push_back(std::move(p));
        else if (same->package != p.package || same->feature != p.feature)
            collision(plan, {p.package, p.feature}, " collides at ", "plugin:" + p.id, {same->package, same->feature});
    }
    plan.plugins = std::move(plugins);

    std::vector<ModPlanWrite> writes;
    for (ModPlanWrite& w : plan.writes) {
        // Malformed writes must go before any comparison, which would otherwise index past the end
        // of a guard.
        if (!well_formed(w)) {
            plan.errors.push_back(w.package + "/" + w.feature + ": resolver emitted invalid write");
            continue;
        }
        bool dropped = false;
        for (const ModPlanWrite& a : writes) {
            uint64_t x = 0;
            const char* phrase = nullptr;
            // The order of the tests matters: an exact repeat is dropped first, then guards are
            // compared, then written bytes. Writes that overlap but agree on every shared byte
            // both stay. If equal guards cover 0x1001 and one write puts 0x55 there and the other
            // 0x66, the later one collides at 0x1001-0x1002.
            if (a.same_as(w)) dropped = true;
            else if (a.guard_conflict(w, x)) phrase = " has an incompatible guard at ";
            else if (a.writes_overlap(w) && a.write_conflict(w, x)) phrase = " collides at ";
            if (phrase) {
                collision(plan, {w.package, w.feature}, phrase, plan_location_text(w.target, x), {a.package, a.feature});
                dropped = true;
            }
            if (dropped) break;
        }
        if (!dropped) writes.push_back(std::move(w));
    }
    plan.writes = std::move(writes);

    std::vector<ModPlanOverlay> overlays;
    for (ModPlanOverlay& o : plan.overlays) {
        bool dropped = false;
        uint64_t x = 0;
        // A write inside the overlay is accepted when the payload already has the same bytes
        // there. The first disagreement ends the search, so an overlay is reported once at most.
        for (const ModPlanWrite& a : plan.writes)
            if (a.overlaps_range(o.target, o.offset, o.payload.size()) && a.overlay_conflict(o, x)) {
                collision(plan, {o.package, o.feature}, " collides at ", plan_location_text(o.target, x), {a.package, a.feature});
                dropped = true;
                break;
            }
        for (size_t i = 0; !dropped && i < overlays.size(); ++i) {
            const ModPlanOverlay& a = overlays[i];
            const bool meet = a.target == o.target && std::max(a.offset, o.offset) <
                                                          std::min(a.offset + a.payload.size(), o.offset + o.payload.size());
            if (!meet) continue;
            // A repeat must also expect the same SHA-256. Other overlays that meet without a
            // differing byte are both kept.
            if (a.offset == o.offset && a.payload == o.payload && a.expected_sha256 == o.expected_sha256) dropped = true;
            else if (a.conflict(o, x)) {
                collision(plan, {o.package, o.feature}, " collides at ", plan_location_text(o.target, x), {a.package, a.feature});
                dropped = true;
            }
        }
        if (!dropped) overlays.push_back(std::move(o));
    }
    plan.overlays = std::move(overlays);
}

}  // namespace MorvelantV4

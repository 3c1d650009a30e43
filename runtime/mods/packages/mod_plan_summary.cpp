// The plan summary: one canonical text of a successful plan, whose SHA-256 is the plan's
// fingerprint. The same selection on the same disc always gives the same text.
#include <cstdio>

#include "mods/packages/mod_resolution.h"

namespace MorvelantV4 {

namespace {

// Lowercase, without prefix or leading zeros, so 0x1001 becomes "1001"; 16 digits and the
// terminator fit in the buffer.
std::string hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", (unsigned long long)v);
    return text;
}

// Two digits for each byte, high half first, so 0x0a 0xff becomes "0aff" and byte boundaries stay
// clear without separators.
std::string hex_bytes(const ModBytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The stored value: package-level for the legacy feature; the default when none is stored.
std::string stored_value(const ModSelection* s, const ModFeature& f, const ModOption& o) {
    if (s) {
        // Stays null when the selection has no entry for a non-legacy feature, which leads to the
        // default just as a missing option does.
        const std::map<std::string, std::string>* values = nullptr;
        if (f.legacy) values = &s->values;
        else if (const auto chosen = s->features.find(f.id); chosen != s->features.end()) values = &chosen->second.values;
        if (values)
            if (const auto v = values->find(o.id); v != values->end()) return v->second;
    }
    return o.default_value;
}

// Host-only features do not affect the text, and a package with no other features adds not even
// its id and version. Changing such a feature therefore leaves these lines as they were.
void package_lines(std::string& out, const ModPackage& p, const ModSelections& working) {
    bool shown = false;
    for (const ModFeature& f : p.features) shown = shown || !f.host_only;
    if (!shown) return;
    out += p.id + "@" + p.version + "\n";
    const auto chosen = working.find(p.id);
    const ModSelection* s = chosen == working.end() ? nullptr : &chosen->second;
    for (const ModFeature& f : p.features) {
        if (f.host_only) continue;
        // Without a stored selection the feature's own default decides, so an untouched package is
        // still written out with explicit states.
        const bool on = s ? p.feature_enabled(*s, f) : f.default_enabled;
        out += "feature:" + f.id + "=" + (on ? "enabled" : "disabled") + "\n";
        for (const ModOption& o : p.options)
            if (o.feature == f.id) out += "feature:" + f.id + ":" + o.id + "=" + stored_value(s, f, o) + "\n";
    }
}

}  // namespace

// Entries are written in the order the plan holds them, without sorting, so that order is part of
// the fingerprint. Any change to a label, separator or order here changes the fingerprint of an
// otherwise equal plan.
std::string plan_summary_text(const ModResolution& plan, const ModSelections& working, const std::string& disc_sha256) {
    std::string out = "source_disc=" + disc_sha256 + "\n";
    for (const auto& p : plan.packages) package_lines(out, *p, working);
    for (const ModPlanWrite& w : plan.writes) {
        const std::string at = std::string(plan_target_name(w.target)) + "@" + hex(w.address);
        if (w.sparse.empty()) {
            out += at + ":" + hex_bytes(w.guard) + ">" + hex_bytes(w.replacement);
        } else {
            // Each owned entry is its offset within the write, "=", its bytes and a comma, so byte
            // 0xff at offset 2 gives "2=ff,". The prefix keeps sparse writes distinct from full
            // replacements.
            out += "sparse_" + at + ":guard=" + hex_bytes(w.guard) + ":owned=";
            for (const ModPlanSparseEntry& e : w.sparse) out += hex(e.offset) + "=" + hex_bytes(e.bytes) + ",";
        }
        out += ":" + w.package + ":" + w.feature + "\n";
    }
    for (const ModPlanOverlay& o : plan.overlays)
        out += std::string(o.target == ModPatchTarget::disc_raw ? "disc_raw_overlay" : "disc_user_overlay") + "@" +
               hex(o.offset) + ":" + o.sha256 + ":" + o.expected_sha256 + ":" + o.package + ":" + o.feature + "\n";
    for (const ModPlanDerivedDisc& d : plan.derived_discs)
        out += "derived_disc:" + d.kind + ":" + d.patch_sha256 + ":" + std::to_string(d.output_size) + ":" +
               d.output_sha256 + ":" + d.package + "\n";
    // Plugins marked netplay_host_only are left out, so their presence does not change the
    // fingerprint.
    for (const ModPlanPlugin& p : plan.plugins)
        if (!p.netplay_host_only) out += "plugin:" + p.id + ":" + p.package + ":" + p.feature + "\n";
    for (const ModPlanResource& r : plan.resources) {
        out += "resource:" + r.package + ":" + r.feature + ":" + r.resource + "=";
        // A payload held in memory is identified by format, size and hash; otherwise the path
        // itself goes into the text.
        if (r.payload) out += r.format + ":" + std::to_string(r.payload->size()) + ":" + r.sha256;
        else {
            // Copying through iterators works whether u8string yields char or, from C++20 on,
            // char8_t.
            const auto utf8 = r.path.u8string();
            out.append(utf8.begin(), utf8.end());
        }
        out += "\n";
    }
    return out;
}

}  // namespace MorvelantV4

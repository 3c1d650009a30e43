/*
 * Reduces the parts of a game_config that matter to overlay code to one 32-bit number.
 * overlay_config_fingerprint starts the state and passes one fnv_stream through the add_
 * functions, which turn tables into bytes. The hash depends on byte order, so the sequence of
 * calls, the group names and the field order inside each record are all part of the result.
 * Changing one of them gives existing configurations new fingerprints. Lists and records are
 * sorted on copies, which leaves the configuration untouched.
 */
#include "config/game/overlay_fingerprint.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "config/value_readers.h"

namespace {

// The standard start value and prime of 32-bit FNV-1a.
constexpr std::uint32_t kFnvOffset = 0x811C9DC5u;
constexpr std::uint32_t kFnvPrime = 16777619u;
// Hashed before anything else, so editing it moves the fingerprints of configurations that are
// otherwise unchanged.
constexpr const char* kSchemaTag = "morvelant-overlay-config-v1";

// Holds a reference, not a copy, so a second stream over the same state, as in
// fingerprint_add_list, continues the same hash.
struct fnv_stream {
    std::uint32_t& state;

    // XOR comes before the multiplication, which wraps modulo 2^32. From the start value, the byte
    // 0x61 gives 0xE40C292C.
    void byte(std::uint8_t b) { state = (state ^ b) * kFnvPrime; }
    void text(std::string_view s) {
        for (char c : s) byte(static_cast<std::uint8_t>(c));
        // The closing zero marks where a string ends; without it "ab" then "c" would feed the same
        // bytes as "a" then "bc".
        byte(0);
    }
    void u32(std::uint32_t v) {
        // Low byte first, whatever the host's byte order: 0x12345678 feeds 78, 56, 34, 12.
        for (int shift = 0; shift < 32; shift += 8) byte(static_cast<std::uint8_t>(v >> shift));
    }
    // Negative values go in as two's complement, so -1 feeds four FF bytes.
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void flag(bool b) { u32(b ? 1 : 0); }

    // name, count, then each record in the order of `key` (a tuple of unsigned values).
    template <typename Site, typename Key, typename Emit>
    void group(const char* name, std::vector<Site> sites, Key key, Emit emit) {
        // `sites` is a copy, so sorting it is private to this call. Records whose keys differ hash
        // alike in whatever order the file lists them.
        std::sort(sites.begin(), sites.end(), [&](const Site& a, const Site& b) { return key(a) < key(b); });
        text(name);
        // Unlike a plain list, a group keeps repeated records, and they raise this count.
        u32(static_cast<std::uint32_t>(sites.size()));
        for (const Site& s : sites) emit(s);
    }
    // The same, contributing nothing at all when there are no records.
    template <typename Site, typename Key, typename Emit>
    void group_if_any(const char* name, const std::vector<Site>& sites, Key key, Emit emit) {
        // An empty group here leaves the hash as if the group did not exist, whereas group() would
        // still feed the name and a count of 0.
        if (!sites.empty()) group(name, sites, key, emit);
    }
    void list(const char* name, const u32_list& values) { fingerprint_add_list(state, name, values); }
    void list_if_any(const char* name, const u32_list& values) {
        if (!values.empty()) list(name, values);
    }
};

std::uint32_t phys(std::uint32_t a) { return guest_physical(a); }

// The record groups here hash physical addresses, so two spellings of one location agree; the
// plain lists hash their values as written.
void add_code_tables(fnv_stream& s, const game_config& c) {
    s.list("sprite_tag_funcs", c.sprite_tag_funcs);
    s.list("mod_function_entry_funcs", c.mod_function_entry_funcs);
    s.group_if_any(
        "cull_packed_x", c.packed_x, [](const packed_x_site& x) { return phys(x.address); },
        [&](const packed_x_site& x) {
            s.u32(phys(x.address));
            s.u32(x.expected);
        });
    s.group_if_any(
        "cull_masked_reject", c.masked_reject, [](const masked_reject_site& x) { return phys(x.address); },
        [&](const masked_reject_site& x) {
            s.u32(phys(x.address));
            s.u32(x.expected);
            s.u32(x.reject_mask);
        });
    s.list_if_any("mod_instruction_sites", c.mod_instruction_sites);
    s.group_if_any(
        "mod_immediate_sites", c.mod_immediate_sites,
        [](const mod_immediate_site& x) { return std::tuple(phys(x.address), x.expected); },
        [&](const mod_immediate_site& x) {
            s.u32(phys(x.address));
            s.u32(x.expected);
            s.u32(x.group);
            // The count goes ahead of the values, so the end of one record cannot be mistaken for
            // the start of the next. The values keep their own order, and each 16-bit one is
            // widened to four bytes.
            s.u32(static_cast<std::uint32_t>(x.values.size()));
            for (std::uint16_t v : x.values) s.u32(v);
        });
}

void add_cull_lists(fnv_stream& s, const game_config& c) {
    s.list("cull_bias", c.bias_sites);
    s.list_if_any("cull_bias_lower", c.bias_lower_sites);
    // Rows in this table feed their name and count even when the list is empty. Their order is
    // part of the hash, so moving or renaming a row changes the fingerprint.
    const std::pair<const char*, const u32_list*> always[] = {
        {"cull_range", &c.range_sites},
        {"cull_a1", &c.a1_sites},
        {"cull_screen_x", &c.screen_x_sites},
        {"cull_slti", &c.slti_sites},
        {"cull_slti_lower", &c.slti_lower_sites},
        {"cull_lower_branch", &c.lower_branch_sites},
        {"cull_lower_value", &c.lower_value_sites},
        {"cull_upper_value", &c.upper_value_sites},
        {"cull_span_value", &c.span_value_sites},
        {"cull_bltz", &c.bltz_sites},
        {"cull_negsub", &c.negsub_sites},
        {"cull_vxrange", &c.vxrange_sites},
        {"cull_depth", &c.depth_sites},
        {"cull_plane_nx", &c.plane_nx_sites},
        {"cull_xclip_load", &c.xclip_load_sites},
        {"cull_nclip_keep", &c.nclip_keep_sites},
        {"cull_nclip_exact", &c.nclip_exact_sites},
        {"cull_branch_keep", &c.branch_keep_sites},
        {"cull_w_imms", &c.screen_w_imms},
        {"cull_h_imms", &c.screen_h_imms},
        {"backdrop_x", &c.backdrop_x_sites},
        {"backdrop_unsquash", &c.backdrop_unsquash_funcs},
    };
    for (const auto& [name, values] : always) s.list(name, *values);
    s.list_if_any("cull_bgez", c.bgez_sites);
    // The width counts only when there are load sites; without them, changing it leaves the
    // fingerprint alone.
    if (!c.clip_edge_x_load_sites.empty()) {
        s.list("cull_clip_edge_x_load", c.clip_edge_x_load_sites);
        s.u32(effective_clip_edge_width(c));
    }
    s.list_if_any("local_viewport_width", c.local_viewport_width_sites);
    s.text("flags");
    s.flag(c.auto_screen_x);
    s.flag(c.auto_backdrop);
    s.u32(c.bg2d_init_func);
    s.u32(c.guard_pixels);
    s.u32(c.activation_guard_pixels);
}

// Sort key for records told apart by address and expected word, using the address as written.
template <typename Site>
auto by_address_word(const Site& x) {
    return std::tuple(x.address, x.expected);
}

void add_cull_sites(fnv_stream& s, const game_config& c) {
    // One emitter serves several record types, so each type passed with it must be usable as a
    // guest_word_site. A field added to one of them would not be hashed until it had its own
    // emitter.
    const auto word_site = [&](const guest_word_site& x) {
        s.u32(x.address);
        s.u32(x.expected);
    };
    s.group("signed_x_bounds", c.signed_x_bounds, by_address_word<signed_x_bound>, word_site);
    s.group(
        "cull_keep", c.keep, [](const cull_keep_site& x) { return std::tuple(x.address, x.expected, x.result); },
        [&](const cull_keep_site& x) {
            s.u32(x.address);
            s.u32(x.expected);
            s.u32(x.result);
        });
    // The first fold address alone decides the order of these records.
    s.group_if_any(
        "cull_sxy", c.sxy, [](const sxy_site& x) { return x.fold_addresses.front(); },
        [&](const sxy_site& x) {
            s.u32(x.vertex_count);
            // Only the first vertex_count entries of the three parallel arrays are hashed; what
            // lies beyond them has no effect.
            for (std::size_t i = 0; i < x.vertex_count; ++i) {
                s.u32(x.fold_addresses[i]);
                s.u32(x.fold_expected[i]);
                s.i32(x.vertex_regs[i]);
            }
            s.u32(x.consumer_address);
            s.u32(x.consumer_expected);
        });
    s.group_if_any(
        "cull_scale", c.scale, [](const cull_scale_site& x) { return x.address; },
        [&](const cull_scale_site& x) {
            s.u32(x.address);
            s.u32(x.expected);
            s.u32(x.operand);
            s.u32(x.half_extent);
        });
    s.group("cull_angle", c.angle, by_address_word<cull_angle_site>, word_site);
    s.group(
        "cull_yaw_cone", c.yaw_cone,
        [](const yaw_cone_site& x) { return std::tuple(x.address, x.expected, x.full_turn); },
        [&](const yaw_cone_site& x) {
            s.u32(x.address);
            s.u32(x.expected);
            s.u32(x.full_turn);
        });
    s.group("cull_horizontal_slt", c.horizontal_slt, by_address_word<horizontal_slt_site>, word_site);
}

// The settings after the site group are hashed even when there are no sites, so changing one still
// changes the fingerprint.
void add_aspect_cone(fnv_stream& s, const aspect_cone& cone) {
    s.group("aspect_cone", cone.sites, by_address_word<aspect_cone_site>, [&](const aspect_cone_site& x) {
        s.u32(x.address);
        s.u32(x.expected);
        s.i32(x.cosine_threshold);
        s.i32(x.object_reg);
        s.i32(x.x_reg);
        s.i32(x.z_reg);
        s.i32(x.y_reg);
        s.flag(x.queue_guard);
    });
    s.u32(cone.forward_addr);
    // The usual offsets 0, 2, 4 add nothing. Other offsets feed the marker bytes and then all
    // three values, so a changed order is seen in the hash.
    if (cone.forward_offsets != std::array<std::int32_t, 3>{0, 2, 4}) {
        for (std::uint8_t b : {0x53, 0x49, 0x58, 0x41}) s.byte(b);  // marks a reordered vector
        for (std::int32_t offset : cone.forward_offsets) s.i32(offset);
    }
    for (std::int32_t v : {cone.object_type_offset, cone.object_reg, cone.x_reg, cone.z_reg, cone.y_reg,
                           cone.hysteresis_pixels, cone.queue_reserve})
        s.i32(v);
    for (std::uint32_t v : cone.queue_count_addrs) s.u32(v);
    for (std::int32_t v : cone.queue_capacities) s.i32(v);
    for (std::uint32_t v : cone.queue_type_masks) s.u32(v);
}

void add_patches_and_batch(fnv_stream& s, const game_config& c) {
    // All three fields take part in the sort, so patches at one address still have a fixed order.
    s.group(
        "instruction_patches", c.patches,
        [](const recompiler_patch& x) { return std::tuple(phys(x.address), x.expected, x.replacement); },
        [&](const recompiler_patch& x) {
            s.u32(phys(x.address));
            s.u32(x.expected);
            s.u32(x.replacement);
        });
    s.text("load_charge_batch");
    s.flag(c.load_charge_batch);
    // Sorted without removing repeats, so {A, A} feeds a count of 2 and differs from {A};
    // fingerprint_add_list would treat them as equal.
    u32_list funcs = c.load_charge_batch_funcs;  // duplicates kept
    std::sort(funcs.begin(), funcs.end());
    s.u32(static_cast<std::uint32_t>(funcs.size()));
    for (std::uint32_t f : funcs) s.u32(f);
}

}  // namespace

// `values` is the function's own copy. The list {0x20, 0x10, 0x20} feeds the name, a count of 2,
// then 0x10 and 0x20.
void fingerprint_add_list(std::uint32_t& state, const char* name, u32_list values) {
    fnv_stream s{state};
    std::sort(values.begin(), values.end());
    // std::unique drops only neighbouring repeats, so it relies on the sort just before.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    s.text(name);
    s.u32(static_cast<std::uint32_t>(values.size()));
    for (std::uint32_t v : values) s.u32(v);
}

std::uint32_t overlay_config_fingerprint(const game_config& cfg) {
    // The state lives here, and each step below advances it through the reference in `s`.
    std::uint32_t state = kFnvOffset;
    fnv_stream s{state};
    s.text(kSchemaTag);
    add_code_tables(s, cfg);
    add_cull_lists(s, cfg);
    add_cull_sites(s, cfg);
    add_aspect_cone(s, cfg.aspect_cone);
    add_patches_and_batch(s, cfg);
    return state;
}

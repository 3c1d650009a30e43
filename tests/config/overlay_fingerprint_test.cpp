// The overlay configuration fingerprint against a second, separately written
// form of its byte stream: the stream is built as bytes here, then hashed.
#include <map>
#include <set>

#include "config/game/overlay_fingerprint.h"
#include "section_fixture.h"

namespace {

using namespace game_toml_test;
using namespace section_test;

using Bytes = std::vector<std::uint8_t>;

// Computes 32-bit FNV-1a. Each byte is xored in before the multiply, and swapping the two steps
// would give a different hash. The multiply wraps modulo 2^32 by unsigned arithmetic. Empty input
// returns the start value 2166136261, which is 0x811C9DC5.
std::uint32_t fnv1a(const Bytes& bytes) {
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 16777619u;
    }
    return h;
}

// Holds the plain bytes and does no hashing itself, so a test can build a stream in any number of
// steps and hash it once at the end. Nothing marks where a section ends; the zero after a name and
// the counts written by list and rows are what separate one part from the next.
struct Stream {
    Bytes out;
    void text(const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    // Writes the low 32 bits, lowest byte first, whatever the byte order of the host: 0x80010000
    // becomes 00 00 01 80. The 64-bit parameter lets sizes and 32-bit fields share one call, and
    // bits above 31 are dropped.
    void word(std::uint64_t v) {
        const auto w = static_cast<std::uint32_t>(v);
        out.push_back(w & 0xFF);
        out.push_back((w >> 8) & 0xFF);
        out.push_back((w >> 16) & 0xFF);
        out.push_back(w >> 24);
    }
    void words(std::initializer_list<std::uint64_t> vs) {
        for (auto v : vs) word(v);
    }
    // The set both sorts and removes duplicates, and the count is taken from the set rather than
    // the input. {3, 1, 3, 2} is therefore written as 3, 1, 2, 3, where the leading 3 is the
    // count. An empty list still writes its name and a zero.
    void list(const std::string& name, const u32_list& values) {
        const std::set<std::uint32_t> unique(values.begin(), values.end());
        text(name);
        word(unique.size());
        for (std::uint32_t v : unique) word(v);
    }
    // Records already in canonical order, keyed by their sort tuple.
    template <typename Key>
    void rows(const std::string& name, const std::multimap<Key, std::vector<std::uint32_t>>& sorted) {
        // The count is the number of records, not of words. A multimap keeps records with equal
        // keys, in the order they were inserted, so wherever the key leaves out some fields, the
        // config order of tied records still shows in the bytes.
        text(name);
        word(sorted.size());
        for (const auto& [key, fields] : sorted)
            for (std::uint32_t f : fields) word(f);
    }
};

// Drops the top three address bits, so 0x80010000, 0xA0010000 and 0x00010000 all become
// 0x00010000. Only some tables go through this; the others write the full address, and that
// difference is part of the format.
std::uint32_t low29(std::uint32_t a) { return a % 0x20000000u; }
// Keeps the two's complement bits of a signed field, so -1 is written as 0xFFFFFFFF.
std::uint32_t u(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// The order of the sections is part of the result, so moving a line here changes the hash even
// when the config is the same. Plain calls write a section even when it is empty, while those
// behind an empty() test leave no bytes at all.
std::uint32_t reference_fingerprint(const game_config& c) {
    Stream s;
    s.text("morvelant-overlay-config-v1");
    s.list("sprite_tag_funcs", c.sprite_tag_funcs);
    s.list("mod_function_entry_funcs", c.mod_function_entry_funcs);
    // With no entries the name is left out too, so a config without this table hashes as if the
    // section did not exist. Dropping the test would change the fingerprint of every config that
    // leaves the table empty.
    if (!c.packed_x.empty()) {
        std::multimap<std::uint32_t, std::vector<std::uint32_t>> m;
        for (const auto& x : c.packed_x) m.insert({low29(x.address), {low29(x.address), x.expected}});
        s.rows("cull_packed_x", m);
    }
    if (!c.masked_reject.empty()) {
        std::multimap<std::uint32_t, std::vector<std::uint32_t>> m;
        for (const auto& x : c.masked_reject) m.insert({low29(x.address), {low29(x.address), x.expected, x.reject_mask}});
        s.rows("cull_masked_reject", m);
    }
    if (!c.mod_instruction_sites.empty()) s.list("mod_instruction_sites", c.mod_instruction_sites);
    if (!c.mod_immediate_sites.empty()) {
        std::multimap<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint32_t>> m;
        for (const auto& x : c.mod_immediate_sites) {
            // The number of values goes in before them because records here vary in length. Values
            // are widened from 16 bits without sign extension: group 2 with values 1 and -1 gives
            // address, expected, 2, 2, 1, 0xFFFF.
            std::vector<std::uint32_t> f{low29(x.address), x.expected, x.group, static_cast<std::uint32_t>(x.values.size())};
            for (std::uint16_t v : x.values) f.push_back(v);
            // Group and values are not in the key, so two sites that agree on physical address and
            // expected word keep their config order.
            m.insert({{low29(x.address), x.expected}, f});
        }
        s.rows("mod_immediate_sites", m);
    }
    s.list("cull_bias", c.bias_sites);
    if (!c.bias_lower_sites.empty()) s.list("cull_bias_lower", c.bias_lower_sites);
    s.list("cull_range", c.range_sites);
    s.list("cull_a1", c.a1_sites);
    s.list("cull_screen_x", c.screen_x_sites);
    s.list("cull_slti", c.slti_sites);
    s.list("cull_slti_lower", c.slti_lower_sites);
    s.list("cull_lower_branch", c.lower_branch_sites);
    s.list("cull_lower_value", c.lower_value_sites);
    s.list("cull_upper_value", c.upper_value_sites);
    s.list("cull_span_value", c.span_value_sites);
    s.list("cull_bltz", c.bltz_sites);
    s.list("cull_negsub", c.negsub_sites);
    s.list("cull_vxrange", c.vxrange_sites);
    s.list("cull_depth", c.depth_sites);
    s.list("cull_plane_nx", c.plane_nx_sites);
    s.list("cull_xclip_load", c.xclip_load_sites);
    s.list("cull_nclip_keep", c.nclip_keep_sites);
    s.list("cull_nclip_exact", c.nclip_exact_sites);
    s.list("cull_branch_keep", c.branch_keep_sites);
    s.list("cull_w_imms", c.screen_w_imms);
    s.list("cull_h_imms", c.screen_h_imms);
    s.list("backdrop_x", c.backdrop_x_sites);
    s.list("backdrop_unsquash", c.backdrop_unsquash_funcs);
    if (!c.bgez_sites.empty()) s.list("cull_bgez", c.bgez_sites);
    if (!c.clip_edge_x_load_sites.empty()) {
        s.list("cull_clip_edge_x_load", c.clip_edge_x_load_sites);
        // The width is resolved before it is written: a non-zero clip_edge_width wins, then the
        // first entry of screen_w_imms, then 320. First means first in the field, not the
        // smallest: with 0x1B0, 0x140 the word is 432, although the cull_w_imms section lists the
        // same values sorted as 320, 432.
        s.word(c.clip_edge_width ? c.clip_edge_width : c.screen_w_imms.empty() ? 320 : c.screen_w_imms[0]);
    }
    if (!c.local_viewport_width_sites.empty()) s.list("local_viewport_width", c.local_viewport_width_sites);
    s.text("flags");
    // These five words carry no names of their own, so their position alone tells them apart.
    // Booleans take a full word of 0 or 1.
    s.words({c.auto_screen_x ? 1u : 0u, c.auto_backdrop ? 1u : 0u, c.bg2d_init_func, c.guard_pixels, c.activation_guard_pixels});

    using Pair = std::pair<std::uint32_t, std::uint32_t>;
    using Triple = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;
    {
        std::multimap<Pair, std::vector<std::uint32_t>> m;
        // Here the full address is both key and data, so the same site written through another
        // segment changes the hash. The key covers each field that is written, which makes config
        // order irrelevant. Unlike packed_x, the section appears even with no entries.
        for (const auto& x : c.signed_x_bounds) m.insert({{x.address, x.expected}, {x.address, x.expected}});
        s.rows("signed_x_bounds", m);
    }
    {
        std::multimap<Triple, std::vector<std::uint32_t>> m;
        for (const auto& x : c.keep) m.insert({{x.address, x.expected, x.result}, {x.address, x.expected, x.result}});
        s.rows("cull_keep", m);
    }
    if (!c.sxy.empty()) {
        std::multimap<std::uint32_t, std::vector<std::uint32_t>> m;
        for (const auto& x : c.sxy) {
            // A record is the vertex count, then address, expected word and register for each
            // vertex, then the consumer pair. Three vertices make 1 + 9 + 2 = 12 words. The
            // leading count fixes where the consumer pair starts.
            std::vector<std::uint32_t> f{x.vertex_count};
            for (std::size_t i = 0; i < x.vertex_count; ++i)
                f.insert(f.end(), {x.fold_addresses[i], x.fold_expected[i], u(x.vertex_regs[i])});
            f.insert(f.end(), {x.consumer_address, x.consumer_expected});
            // Sorting uses the first fold address alone and in full, so there must be at least one
            // fold. Sites sharing that address stay in config order.
            m.insert({x.fold_addresses[0], f});
        }
        s.rows("cull_sxy", m);
    }
    if (!c.scale.empty()) {
        std::multimap<std::uint32_t, std::vector<std::uint32_t>> m;
        for (const auto& x : c.scale) m.insert({x.address, {x.address, x.expected, x.operand, x.half_extent}});
        s.rows("cull_scale", m);
    }
    {
        std::multimap<Pair, std::vector<std::uint32_t>> m;
        for (const auto& x : c.angle) m.insert({{x.address, x.expected}, {x.address, x.expected}});
        s.rows("cull_angle", m);
    }
    {
        std::multimap<Triple, std::vector<std::uint32_t>> m;
        for (const auto& x : c.yaw_cone) m.insert({{x.address, x.expected, x.full_turn}, {x.address, x.expected, x.full_turn}});
        s.rows("cull_yaw_cone", m);
    }
    {
        std::multimap<Pair, std::vector<std::uint32_t>> m;
        for (const auto& x : c.horizontal_slt) m.insert({{x.address, x.expected}, {x.address, x.expected}});
        s.rows("cull_horizontal_slt", m);
    }
    const aspect_cone& a = c.aspect_cone;
    {
        std::multimap<Pair, std::vector<std::uint32_t>> m;
        // Each site writes eight words, but only address and expected decide the order. The
        // registers and threshold are written as the site holds them, separately from the cone's
        // own registers further down.
        for (const auto& x : a.sites)
            m.insert({{x.address, x.expected},
                      {x.address, x.expected, u(x.cosine_threshold), u(x.object_reg), u(x.x_reg), u(x.z_reg), u(x.y_reg),
                       x.queue_guard ? 1u : 0u}});
        s.rows("aspect_cone", m);
    }
    // From here to the queue masks the cone's fields are written even when it has no sites, so a
    // config without a cone still contributes them with whatever values the record holds.
    s.word(a.forward_addr);
    // The offsets 0, 2, 4 leave no trace, so spelling them out hashes the same as leaving them at
    // those values. Any other set adds four raw marker bytes, with no terminating zero, and three
    // words. Offsets 2, 4, 0 thus add 16 bytes.
    if (!(a.forward_offsets[0] == 0 && a.forward_offsets[1] == 2 && a.forward_offsets[2] == 4)) {
        s.out.insert(s.out.end(), {'S', 'I', 'X', 'A'});
        s.words({u(a.forward_offsets[0]), u(a.forward_offsets[1]), u(a.forward_offsets[2])});
    }
    s.words({u(a.object_type_offset), u(a.object_reg), u(a.x_reg), u(a.z_reg), u(a.y_reg), u(a.hysteresis_pixels),
             u(a.queue_reserve)});
    // The three arrays are written one after the other, not interleaved per queue: all addresses,
    // then all capacities, then all masks.
    for (int i = 0; i < 3; ++i) s.word(a.queue_count_addrs[i]);
    for (int i = 0; i < 3; ++i) s.word(u(a.queue_capacities[i]));
    for (int i = 0; i < 3; ++i) s.word(a.queue_type_masks[i]);
    {
        std::multimap<Triple, std::vector<std::uint32_t>> m;
        // The patch id is not written, so renaming a patch leaves the hash alone. Address and both
        // instruction words are all in the key, which makes the order of patches irrelevant.
        for (const auto& x : c.patches)
            m.insert({{low29(x.address), x.expected, x.replacement}, {low29(x.address), x.expected, x.replacement}});
        s.rows("instruction_patches", m);
    }
    s.text("load_charge_batch");
    s.word(c.load_charge_batch ? 1 : 0);
    // A multiset sorts but keeps duplicates, unlike list(), so a function named twice counts
    // twice. 0x80060004, 0x80060000, 0x80060004 is written as 3 followed by all three addresses in
    // ascending order.
    const std::multiset<std::uint32_t> batch(c.load_charge_batch_funcs.begin(), c.load_charge_batch_funcs.end());
    s.word(batch.size());
    for (std::uint32_t f : batch) s.word(f);
    return fnv1a(s.out);
}

// Pins the reference hash to the well-known FNV-1a vectors. Without this, a mistake shared by both
// implementations would go unnoticed, since the other tests compare them with each other.
TEST(OverlayFingerprint, ReferenceHashMatchesKnownVectors) {
    EXPECT_EQ(fnv1a({}), 0x811C9DC5u);
    EXPECT_EQ(fnv1a({'a'}), 0xE40C292Cu);
    EXPECT_EQ(fnv1a({'f', 'o', 'o', 'b', 'a', 'r'}), 0xBF9CF968u);
}

// Places four instructions in a row from base: folds at base, base + 4 and base + 8, the consumer
// at base + 12. The three and_ calls take registers 8, 9 and 10 in turn, matching vertex_regs, so
// edit both together.
std::string sxy_site_toml(std::uint32_t base) {
    return "[[widescreen.cull.sxy]]\nkind = \"tri\"\nvertex_regs = [8, 9, 10]\nfold_addresses = [\"" + hex(base) + "\", \"" +
           hex(base + 4) + "\", \"" + hex(base + 8) + "\"]\nfold_expected = [\"" + hex(and_(3, 8, 2)) + "\", \"" +
           hex(and_(3, 3, 9)) + "\", \"" + hex(and_(3, 10, 3)) + "\"]\nconsumer_address = \"" + hex(base + 12) +
           "\"\nconsumer_expected = \"" + hex(bne(3, 0)) + "\"\n";
}

// Every table the fingerprint reads, with several entries written out of order.
std::string rich_document() {
    // The first keys have no header of their own and join whatever table kRecompiler leaves open,
    // so they must stay ahead of the patch tables. The second patch address, 0xA0070000, sorts
    // after 0x80070004 in full but before it as 0x00070000, which exposes a sort on the wrong
    // form.
    const std::string recompiler =
        kRecompiler +
        "mod_function_entry_funcs = [\"0x80030000\", \"0x80020000\", \"0x80030000\"]\n"
        "mod_instruction_sites = [\"0x80040008\", \"0x80040004\"]\nhot_funcs = [\"0x80050000\"]\n"
        "load_charge_batch = true\nload_charge_batch_funcs = [\"0x80060004\", \"0x80060000\", \"0x80060004\"]\n"
        "[[recompiler.patch]]\nid = \"b\"\naddress = \"0x80070004\"\nexpected = \"1\"\nreplacement = \"2\"\n"
        "[[recompiler.patch]]\nid = \"a\"\naddress = \"0xA0070000\"\nexpected = \"3\"\nreplacement = \"4\"\n";
    // Both mod_immediate sites reduce to 0x00120004, so the expected word must break the tie and
    // puts the second one first. The cone offsets 2, 4, 0 bring in the marked form, and the second
    // cone site sets its own y_reg and queue_guard.
    const std::string rest =
        "[netplay]\nlocal_viewport = \"vertical_split\"\nlocal_viewport_renderer = \"projection\"\n"
        "local_viewport_width_sites = [\"0x80080004\", \"0x80080000\"]\n"
        "[widescreen]\nsprite_tag_funcs = [\"0x80090004\", \"0x80090000\"]\nsprite_anchor_addr = \"0x800A0000\"\n"
        "[[widescreen.signed_x_bound]]\naddress = \"0x800B0008\"\nexpected = \"" + hex(lui(2, 1)) + "\"\n"
        "[[widescreen.signed_x_bound]]\naddress = \"0x800B0000\"\nexpected = \"" + hex(addiu(2, 0, -320)) + "\"\n"
        "[widescreen.cull]\nbias_sites = [\"0x800C0008\", \"0x800C0000\", \"0x800C0008\"]\nbias_lower_sites = [\"0x800C0010\"]\n"
        "range_sites = [\"0x800C0020\"]\nslti_sites = [\"0x800C0030\"]\nbranch_keep_sites = [\"0x800C0040\"]\n"
        "bgez_sites = [\"0x800C0050\"]\nclip_edge_x_load_sites = [\"0x800C0060\"]\nscreen_w_imms = [\"0x1B0\", \"0x140\"]\n"
        "guard_pixels = 16\nactivation_guard_pixels = 8\nauto_backdrop = true\n"
        "[[widescreen.cull.masked_reject]]\naddress = \"0x800D0004\"\nexpected = \"" + hex(bne(4, 0)) + "\"\nreject_mask = \"3\"\n"
        "[[widescreen.cull.masked_reject]]\naddress = \"0x000D0000\"\nexpected = \"" + hex(bltz(5)) + "\"\nreject_mask = \"1\"\n"
        "[[widescreen.cull.packed_x]]\naddress = \"0xA00D0100\"\nexpected = \"" + hex(sltu(3, 4, 5)) + "\"\n"
        "[[widescreen.cull.keep]]\naddress = \"0x800D0204\"\nexpected = \"" + hex(slt(2, 3, 4)) + "\"\nresult = 1\n"
        "[[widescreen.cull.keep]]\naddress = \"0x000D0200\"\nexpected = \"" + hex(slti(2, 3, 4)) + "\"\nresult = 0\n" +
        sxy_site_toml(0x800E0100) + sxy_site_toml(0x800E0000) +
        "[[widescreen.cull.scale]]\naddress = \"0x800D0300\"\nexpected = \"" + hex(slt(2, 3, 4)) +
        "\"\noperand = \"rs\"\nhalf_extent = 160\n"
        "[[widescreen.cull.angle]]\naddress = \"0x800D0400\"\nexpected = \"" + hex(addiu(2, 0, 512)) + "\"\n"
        "[[widescreen.cull.yaw_cone]]\naddress = \"0x800D0500\"\nexpected = \"" + hex(addiu(2, 3, 100)) + "\"\nfull_turn = 4096\n"
        "[[widescreen.cull.horizontal_slt]]\naddress = \"0x800D0600\"\nexpected = \"" + hex(slt(2, 3, 4)) + "\"\n"
        "[widescreen.cull.aspect_cone]\nforward_addr = \"0x800F0000\"\nforward_offsets = [2, 4, 0]\nobject_type_offset = 6\n"
        "object_reg = 16\nx_reg = 8\nz_reg = 9\ny_reg = 10\nhysteresis_pixels = 4\nqueue_reserve = 2\n"
        "queue_count_addrs = [\"0x800F0100\", \"0x800F0102\", \"0x800F0104\"]\nqueue_capacities = [10, 20, 30]\n"
        "queue_type_masks = [\"1\", \"2\", \"4\"]\n"
        "[[widescreen.cull.aspect_cone.sites]]\naddress = \"0x800D0704\"\nexpected = \"" + hex(slti(2, 3, 300)) + "\"\n"
        "[[widescreen.cull.aspect_cone.sites]]\naddress = \"0x800D0700\"\nexpected = \"" + hex(slt(2, 3, 4)) +
        "\"\ncosine_threshold = 900\ny_reg = 11\nqueue_guard = false\n"
        "[widescreen.bg2d]\ninit_func = \"0x80100000\"\n"
        "[widescreen.backdrop]\nx_sites = [\"0x80110000\"]\nunsquash_funcs = [\"0x80110100\"]\n"
        "[[mod_immediate.sites]]\naddress = \"0x80120004\"\nexpected = \"" + hex(addiu(2, 3, 1)) + "\"\ngroup = 2\nvalues = [1, -1]\n"
        "[[mod_immediate.sites]]\naddress = \"0x00120004\"\nexpected = \"" + hex(addiu(2, 3, 0)) + "\"\ngroup = 1\nvalues = [7]\n";
    return doc(kGame, recompiler, rest);
}

TEST(OverlayFingerprint, EqualsTheReferenceStream) {
    Project p;
    // In the third case an empty screen_w_imms and no clip_edge_width, together with one clip edge
    // site, is the path to the fallback width of 320.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"only the required keys", doc()},
        {"every table", rich_document()},
        {"empty lists and an emptied screen width list",
         doc(kGame, kRecompiler, "[widescreen.cull]\nbias_sites = []\nscreen_w_imms = []\nclip_edge_x_load_sites = [\"4\"]\n")},
        {"one aspect cone with default offsets",
         doc(kGame, kRecompiler,
             "[widescreen.cull.aspect_cone]\nforward_addr = \"0\"\nobject_type_offset = 0\nobject_reg = 1\nx_reg = 2\n"
             "z_reg = 3\ny_reg = 4\nqueue_count_addrs = [\"0\", \"0\", \"0\"]\nqueue_capacities = [1, 1, 1]\n"
             "queue_type_masks = [\"0\", \"0\", \"0\"]\n[[widescreen.cull.aspect_cone.sites]]\naddress = \"8\"\nexpected = \"" +
                 hex(slti(2, 3, 9)) + "\"\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides hash the same loaded record, so a table lost while loading would be missing
        // from both and the comparison would still pass. The size checks after the loop guard
        // against that for three of the tables.
        const game_config cfg = p.load(c.text);
        EXPECT_EQ(overlay_config_fingerprint(cfg), reference_fingerprint(cfg));
    }
    const game_config rich = p.load(rich_document());
    ASSERT_EQ(rich.sxy.size(), 2u);  // the document is read in full
    ASSERT_EQ(rich.aspect_cone.sites.size(), 2u);
    ASSERT_EQ(rich.mod_immediate_sites.size(), 2u);
    EXPECT_NE(overlay_config_fingerprint(rich), overlay_config_fingerprint(p.load(doc())));
}

TEST(OverlayFingerprint, WhatChangesItAndWhatDoesNot) {
    Project p;
    // Loads a document and returns its fingerprint. The recompiler text is appended straight after
    // kRecompiler, ahead of rest, so bare keys passed there land in that table.
    const auto fp = [&](const std::string& rest, const std::string& recompiler = "") {
        return overlay_config_fingerprint(p.load(doc(kGame, kRecompiler + recompiler, rest)));
    };
    const std::string reject = "expected = \"" + hex(bne(4, 0)) + "\"\nreject_mask = \"1\"\n";
    const std::string keep = "expected = \"" + hex(slt(2, 3, 4)) + "\"\nresult = 0\n";
    // The cone is kept apart from its site so that a forward_offsets line can go between them.
    // Placed after cone_site, the key would belong to the site's table instead.
    const std::string cone =
        "[widescreen.cull.aspect_cone]\nforward_addr = \"0\"\nobject_type_offset = 0\nobject_reg = 1\nx_reg = 2\nz_reg = 3\n"
        "y_reg = 4\nqueue_count_addrs = [\"0\", \"0\", \"0\"]\nqueue_capacities = [1, 1, 1]\nqueue_type_masks = [\"0\", \"0\", \"0\"]\n";
    const std::string cone_site = "[[widescreen.cull.aspect_cone.sites]]\naddress = \"8\"\nexpected = \"" + hex(slti(2, 3, 9)) + "\"\n";
    const std::string imm = "[[mod_immediate.sites]]\naddress = \"0x80010000\"\nexpected = \"" + hex(addiu(2, 3, 1)) + "\"\ngroup = 0\n";

    // Both sides reduce to a count of 2, then 4 and 8.
    EXPECT_EQ(fp("[widescreen.cull]\nrange_sites = [\"8\", \"4\"]\n"), fp("[widescreen.cull]\nrange_sites = [\"4\", \"8\", \"4\"]\n"));
    EXPECT_NE(fp("", "load_charge_batch_funcs = [\"4\"]\n"), fp("", "load_charge_batch_funcs = [\"4\", \"4\"]\n"));
    EXPECT_EQ(fp("", "load_charge_batch_funcs = [\"8\", \"4\"]\n"), fp("", "load_charge_batch_funcs = [\"4\", \"8\"]\n"));
    // The two addresses differ only in the top three bits, which this table drops. The keep table
    // in the next check writes them in full, so there the same change must show.
    EXPECT_EQ(fp("[[widescreen.cull.masked_reject]]\naddress = \"0x80010000\"\n" + reject),
              fp("[[widescreen.cull.masked_reject]]\naddress = \"0x00010000\"\n" + reject));
    EXPECT_NE(fp("[[widescreen.cull.keep]]\naddress = \"0x80010000\"\n" + keep),
              fp("[[widescreen.cull.keep]]\naddress = \"0x00010000\"\n" + keep));
    EXPECT_EQ(fp(cone + cone_site), fp(cone + "forward_offsets = [0, 2, 4]\n" + cone_site));
    EXPECT_NE(fp(cone + cone_site), fp(cone + "forward_offsets = [2, 0, 4]\n" + cone_site));
    // Equal for a different reason than the bias_sites check after it: an empty bias_lower_sites
    // writes nothing, while an empty bias_sites writes its name and a zero count just as a missing
    // one does.
    EXPECT_EQ(fp("[widescreen.cull]\nbias_lower_sites = []\n"), fp(""));
    EXPECT_EQ(fp("[widescreen.cull]\nbias_sites = []\n"), fp(""));
    EXPECT_NE(fp(imm + "values = [1]\n"), fp(imm + "values = [1, 2]\n"));
    EXPECT_NE(fp("[widescreen.cull]\nbgez_sites = [\"4\"]\n"), fp(""));
    EXPECT_NE(fp("[widescreen.cull]\nclip_edge_x_load_sites = [\"4\"]\nclip_edge_width = 300\n"),
              fp("[widescreen.cull]\nclip_edge_x_load_sites = [\"4\"]\n"));
    EXPECT_EQ(fp("[widescreen.cull]\nclip_edge_width = 300\n"), fp(""));  // the width counts only with its sites
    EXPECT_NE(fp("[widescreen.bg2d]\ninit_func = \"4\"\n"), fp(""));
    EXPECT_EQ(fp("[widescreen.bg2d]\nring_cols = 32\n[video]\nrenderer = \"software\"\n"), fp(""));
}

TEST(OverlayFingerprint, ListPrimitive) {
    // Both start from the FNV-1a offset basis, because fingerprint_add_list updates a running hash
    // in place. Any other start would not match fnv1a, which hashes from the beginning of a
    // stream.
    std::uint32_t a = 0x811C9DC5u, b = 0x811C9DC5u;
    fingerprint_add_list(a, "x", {3, 1, 3, 2});
    Stream s;
    s.text("x");
    // The first 3 is the count of distinct values, and the sorted values 1, 2, 3 follow.
    s.words({3, 1, 2, 3});
    EXPECT_EQ(a, fnv1a(s.out));
    fingerprint_add_list(b, "x", {1, 2, 3});
    EXPECT_EQ(a, b);
}

}  // namespace

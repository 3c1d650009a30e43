/*
 * Builds small TOML documents around a [widescreen.cull] section and checks what the loader does
 * with them: the message of a refusal, or the values that reach game_config. The helpers cull,
 * word_site and many produce the text, and MIPS instruction words come from encoders such as bne
 * and slt. Most rows go through expect_outcomes, where an empty expected text means the document
 * is accepted. Such a row proves acceptance only, so the tests also load a valid document and read
 * the resulting fields. Limits are probed on both sides, such as 256 and 257 sites.
 */
#include "section_fixture.h"

namespace {

using namespace game_toml_test;
using namespace section_test;

// Puts the body directly under the section header. Plain keys such as guard_pixels must therefore
// come before the first [[...]] entry in the body, because TOML gives the keys after such a header
// to that entry.
std::string cull(const std::string& body) { return doc(kGame, kRecompiler, "[widescreen.cull]\n" + body); }

// Makes one array-of-tables entry with the address and the instruction word as hex strings. The
// extra text goes in unchanged, so it must consist of whole lines ending in a newline; otherwise a
// second entry appended to it would not start on its own line.
std::string word_site(const char* table, std::uint32_t address, std::uint32_t word, const std::string& extra = "") {
    return std::string("[[widescreen.cull.") + table + "]]\naddress = \"" + hex(address) + "\"\nexpected = \"" +
           hex(word) + "\"\n" + extra;
}

// Places the sites four bytes apart from 0x80010000, so 257 of them end at 0x80010400. The
// addresses are aligned and distinct, which leaves the site count as the only thing that can be
// refused. The word callback is a plain function pointer, so a lambda passed here can't capture
// anything.
std::string many(const char* table, int count, std::uint32_t (*word)(int), const std::string& extra = "") {
    std::string text;
    for (int i = 0; i < count; ++i) text += word_site(table, 0x80010000u + 4u * i, word(i), extra);
    return text;
}

// The position in this array pairs a key with the field at the same position in the test below. A
// new key needs its field added at the same index there, because the loops take their length from
// this array and would read past a shorter one.
const char* const kListKeys[] = {
    "bias_sites",       "bias_lower_sites",  "range_sites",        "a1_sites",          "screen_x_sites",
    "slti_sites",       "slti_lower_sites",  "lower_branch_sites", "lower_value_sites", "upper_value_sites",
    "span_value_sites", "bltz_sites",        "negsub_sites",       "vxrange_sites",     "depth_sites",
    "plane_nx_sites",   "xclip_load_sites",  "nclip_keep_sites",   "nclip_exact_sites", "branch_keep_sites",
    "bgez_sites",       "clip_edge_x_load_sites",
};

// Loads the address lists together in one document, then feeds a bad element to one key at a time
// to see that the message carries the full dotted name of that key.
TEST(CullSection, AddressListsKeepOrderAndDuplicatesAndNameTheirKey) {
    Project p;
    std::string body;
    // The first address differs per list: index 0 gets 0x80010000 and index 21 gets 0x800100A8.
    // Two keys wired to each other's fields would therefore show. The repeated 4 after a larger
    // address shows that a list is neither sorted nor stripped of duplicates.
    for (std::size_t i = 0; i < std::size(kListKeys); ++i)
        body += std::string(kListKeys[i]) + " = [\"" + hex(0x80010000u + 8u * i) + "\", \"4\", \"4\"]\n";
    const game_config cfg = p.load(cull(body));
    const u32_list* fields[] = {
        &cfg.bias_sites,         &cfg.bias_lower_sites,   &cfg.range_sites,       &cfg.a1_sites,
        &cfg.screen_x_sites,     &cfg.slti_sites,         &cfg.slti_lower_sites,  &cfg.lower_branch_sites,
        &cfg.lower_value_sites,  &cfg.upper_value_sites,  &cfg.span_value_sites,  &cfg.bltz_sites,
        &cfg.negsub_sites,       &cfg.vxrange_sites,      &cfg.depth_sites,       &cfg.plane_nx_sites,
        &cfg.xclip_load_sites,   &cfg.nclip_keep_sites,   &cfg.nclip_exact_sites, &cfg.branch_keep_sites,
        &cfg.bgez_sites,         &cfg.clip_edge_x_load_sites,
    };
    for (std::size_t i = 0; i < std::size(kListKeys); ++i) {
        SCOPED_TRACE(kListKeys[i]);
        EXPECT_EQ(*fields[i], (u32_list{0x80010000u + 8u * static_cast<std::uint32_t>(i), 4, 4}));
        // The first element is valid and the second is not, so the check must go beyond the start
        // of the list and quote the element that failed.
        EXPECT_EQ(p.outcome(cull(std::string(kListKeys[i]) + " = [\"1\", \"k\"]\n")),
                  std::string("config field 'widescreen.cull.") + kListKeys[i] + "': expected hex string, got 'k' (invalid stoul argument)");
    }
    // A TOML integer is refused by its type, even though the same digit inside a string would be
    // read as hex.
    EXPECT_EQ(p.outcome(cull("bias_sites = [1]\n")), kTypeError);
}

// Covers the scalar limits first, then how the clip edge width is chosen, and last the values
// stored from one document that sets several keys.
TEST(CullSection, WidthsGuardsAndScreenImmediates) {
    Project p;
    expect_outcomes(p, {
        {"clip edge 1024", cull("clip_edge_width = 1024\n"), ""},
        {"clip edge 0", cull("clip_edge_width = 0\n"), "%P: [widescreen.cull] clip_edge_width must be 1..1024"},
        {"clip edge 1025", cull("clip_edge_width = 1025\n"), "%P: [widescreen.cull] clip_edge_width must be 1..1024"},
        {"guard 256", cull("guard_pixels = 256\n"), ""},
        {"guard 257", cull("guard_pixels = 257\n"), "%P: [widescreen.cull] guard_pixels must be in [0, 256]"},
        {"guard negative", cull("guard_pixels = -1\n"), "%P: [widescreen.cull] guard_pixels must be in [0, 256]"},
        {"activation guard 257", cull("activation_guard_pixels = 257\n"),
         "%P: [widescreen.cull] activation_guard_pixels must be in [0, 256]"},
        {"screen height not hex", cull("screen_h_imms = [\"F0\", \"#\"]\n"),
         "config field 'widescreen.cull.screen_h_imms': expected hex string, got '#' (invalid stoul argument)"},
    });

    // An explicit clip_edge_width decides the effective width: 7 wins over the immediate 0x1B0.
    // Without it the width comes from screen_w_imms, where the default pair 320, 321 gives 320. An
    // emptied list falls back to 320. The list itself is stored as given and doesn't change when a
    // width is set.
    const struct {
        const char* name;
        std::string body;
        u32_list widths;
        std::uint32_t effective;
    } cases[] = {
        {"defaults", "", {320, 321}, 320},
        {"width given", "clip_edge_width = 400\n", {320, 321}, 400},
        {"immediates replaced", "screen_w_imms = [\"0x1B0\"]\n", {0x1B0}, 0x1B0},
        {"immediates emptied", "screen_w_imms = []\n", {}, 320},
        {"width wins over immediates", "screen_w_imms = [\"0x1B0\"]\nclip_edge_width = 7\n", {0x1B0}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const game_config cfg = p.load(cull(c.body));
        EXPECT_EQ(cfg.screen_w_imms, c.widths);
        EXPECT_EQ(effective_clip_edge_width(cfg), c.effective);
    }
    const game_config cfg = p.load(cull("screen_h_imms = [\"0xF0\"]\nguard_pixels = 8\nactivation_guard_pixels = 0x100000010\n"
                                        "auto_screen_x = true\nauto_backdrop = true\n"));
    EXPECT_EQ(cfg.screen_h_imms, (u32_list{0xF0}));
    EXPECT_EQ(cfg.guard_pixels, 8u);
    // 0x100000010 is 2^32 + 16, so 0x10 is what remains.
    EXPECT_EQ(cfg.activation_guard_pixels, 16u);  // the low 32 bits
    EXPECT_TRUE(cfg.auto_screen_x && cfg.auto_backdrop);
}

// Checks two kinds of site whose words must have an exact instruction shape. Both are limited to
// 256 sites and compare addresses by the memory they reach, not by their spelling.
TEST(CullSection, MaskedRejectAndPackedX) {
    Project p;
    const std::string mask = "reject_mask = \"0x3\"\n";
    // One message serves a wrong word, a zero mask and a misaligned address, so a row should break
    // just one of these to show which condition is at work. A mask that is absent is different: it
    // is reported as a missing key.
    const std::string reject_rule = "masked_reject needs aligned BNE reg,zero or BLTZ reg and nonzero reject_mask";
    // Shared in the same way by misalignment, a wrong function code, a register $zero and a
    // non-zero shift amount field.
    const std::string packed_rule = "packed_x needs aligned SLTU rd,rs,rt with nonzero registers";
    // The alias rows use 0x80010000 with 0x00010000 or 0xA0010000, which are views of the same
    // physical address 0x00010000. Their two instruction words differ, so the address alone makes
    // them duplicates. BGEZ is built by hand as opcode 1 with 1 in the rt field; BLTZ shares that
    // opcode and has 0 there, so the rt field must be checked too.
    expect_outcomes(p, {
        {"BNE reg,zero", cull(word_site("masked_reject", 0x80010000, bne(4, 0), mask)), ""},
        {"BLTZ reg", cull(word_site("masked_reject", 0x80010000, bltz(4), mask)), ""},
        {"BNE against a register", cull(word_site("masked_reject", 0x80010000, bne(4, 5), mask)), reject_rule},
        {"BLTZ $zero", cull(word_site("masked_reject", 0x80010000, bltz(0), mask)), reject_rule},
        {"BGEZ", cull(word_site("masked_reject", 0x80010000, i_type(1, 4, 1, 8), mask)), reject_rule},
        {"BEQ", cull(word_site("masked_reject", 0x80010000, beq(4, 0), mask)), reject_rule},
        {"mask 0", cull(word_site("masked_reject", 0x80010000, bne(4, 0), "reject_mask = \"0\"\n")), reject_rule},
        {"misaligned", cull(word_site("masked_reject", 0x80010002, bne(4, 0), mask)), reject_rule},
        {"mask missing", cull(word_site("masked_reject", 0x80010000, bne(4, 0))), kMissingKey},
        {"KSEG0 and KUSEG alias",
         cull(word_site("masked_reject", 0x80010000, bne(4, 0), mask) + word_site("masked_reject", 0x00010000, bne(5, 0), mask)),
         "duplicate masked_reject address"},
        {"256 rejects", cull(many("masked_reject", 256, [](int) { return bne(4, 0); }, mask)), ""},
        {"257 rejects", cull(many("masked_reject", 257, [](int) { return bne(4, 0); }, mask)),
         "masked_reject supports at most 256 sites"},
        {"SLTU", cull(word_site("packed_x", 0x80010000, sltu(3, 4, 5))), ""},
        {"SLTU writing $zero", cull(word_site("packed_x", 0x80010000, sltu(0, 4, 5))), packed_rule},
        {"SLTU reading $zero", cull(word_site("packed_x", 0x80010000, sltu(3, 0, 5))), packed_rule},
        {"SLTU with a shift amount", cull(word_site("packed_x", 0x80010000, r_type(4, 5, 3, 43, 1))), packed_rule},
        {"SLT", cull(word_site("packed_x", 0x80010000, slt(3, 4, 5))), packed_rule},
        {"packed misaligned", cull(word_site("packed_x", 0x80010001, sltu(3, 4, 5))), packed_rule},
        {"packed alias", cull(word_site("packed_x", 0x80010000, sltu(3, 4, 5)) + word_site("packed_x", 0xA0010000, sltu(3, 4, 6))),
         "duplicate packed_x address"},
        {"256 packed", cull(many("packed_x", 256, [](int) { return sltu(3, 4, 5); })), ""},
        {"257 packed", cull(many("packed_x", 257, [](int) { return sltu(3, 4, 5); })), "packed_x supports at most 256 sites"},
        {"address not hex", cull("[[widescreen.cull.packed_x]]\naddress = \"\"\nexpected = \"0\"\n"),
         "config field 'widescreen.cull.packed_x.address': expected hex string, got '' (invalid stoul argument)"},
    });
    // An address without the KSEG0 bits is accepted on its own; only a second spelling of it would
    // clash. The mask is a hex string and arrives as the number 3.
    const game_config cfg = p.load(cull(word_site("masked_reject", 0x00010000, bltz(4), mask)));
    ASSERT_EQ(cfg.masked_reject.size(), 1u);
    EXPECT_EQ(cfg.masked_reject[0].reject_mask, 3u);
}

// Checks sites that replace a compare's result and sites that scale one of its operands. Neither
// kind requires an aligned address, unlike the angle and yaw_cone sites in the next test.
TEST(CullSection, KeepAndScale) {
    Project p;
    const std::string result0 = "result = 0\n";
    // Valid operand and extent, so the rows that use it can fail only by their word or address.
    const std::string rt = "operand = \"rt\"\nhalf_extent = 160\n";
    // Some scale rows carry several faults on purpose, which fixes the order of the checks. "RT"
    // also has extent 0 and an ADDIU word, yet the operand is reported; extent 0 with ADDIU
    // reports the extent. So the operand comes first, then half_extent, then the word. Duplicates
    // are tracked per kind: keep and scale may share an address.
    expect_outcomes(p, {
        {"SLTI keep", cull(word_site("keep", 0x80010000, slti(2, 3, 5), result0)), ""},
        {"SLTIU keep", cull(word_site("keep", 0x80010000, i_type(11, 3, 2, 5), "result = 1\n")), ""},
        {"SLTU keep at an unaligned address", cull(word_site("keep", 0x80010002, sltu(2, 3, 4), result0)), ""},
        {"ADDIU keep", cull(word_site("keep", 0x80010000, addiu(2, 3, 5), result0)),
         "%P: [[widescreen.cull.keep]] expected must be SLT/SLTU/SLTI/SLTIU"},
        {"result 2", cull(word_site("keep", 0x80010000, slt(2, 3, 4), "result = 2\n")),
         "%P: [[widescreen.cull.keep]] result must be 0 or 1"},
        {"result missing", cull(word_site("keep", 0x80010000, slt(2, 3, 4))), kMissingKey},
        {"keep alias", cull(word_site("keep", 0x80010000, slt(2, 3, 4), result0) + word_site("keep", 0xA0010000, slt(2, 3, 4), result0)),
         "%P: duplicate [[widescreen.cull.keep]] address 0xA0010000"},
        {"one address in keep and in scale",
         cull(word_site("keep", 0x80010000, slt(2, 3, 4), result0) + word_site("scale", 0x80010000, slt(2, 3, 4), rt)), ""},
        {"operand RT", cull(word_site("scale", 0x80010000, addiu(2, 3, 4), "operand = \"RT\"\nhalf_extent = 0\n")),
         "%P: [[widescreen.cull.scale]] operand must be rs or rt"},
        {"half extent 0", cull(word_site("scale", 0x80010000, addiu(2, 3, 4), "operand = \"rs\"\nhalf_extent = 0\n")),
         "%P: [[widescreen.cull.scale]] half_extent must be 1..1024"},
        {"half extent 1025", cull(word_site("scale", 0x80010000, slt(2, 3, 4), "operand = \"rs\"\nhalf_extent = 1025\n")),
         "%P: [[widescreen.cull.scale]] half_extent must be 1..1024"},
        {"scale on SLTI", cull(word_site("scale", 0x80010000, slti(2, 3, 4), rt)),
         "%P: [[widescreen.cull.scale]] expected must be SLT/SLTU"},
        {"scale unaligned", cull(word_site("scale", 0x80010003, sltu(2, 3, 4), rt)), ""},
        {"scale alias", cull(word_site("scale", 0x80010000, slt(2, 3, 4), rt) + word_site("scale", 0x00010000, slt(2, 3, 4), rt)),
         "%P: duplicate [[widescreen.cull.scale]] address 0x00010000"},
    });
    // Uses the upper bound 1024 and the operand "rs", which the rows above use only in refused
    // documents, and shows that both sites arrive in their own lists.
    const game_config cfg = p.load(cull(word_site("scale", 0x80010000, slt(2, 3, 4), "operand = \"rs\"\nhalf_extent = 1024\n") +
                                        word_site("keep", 0x80010008, slt(2, 3, 4), "result = 1\n")));
    ASSERT_EQ(cfg.scale.size(), 1u);
    EXPECT_EQ(cfg.scale[0].operand, static_cast<std::uint32_t>(CULL_OPERAND_RS));
    EXPECT_EQ(cfg.scale[0].half_extent, 1024u);
    ASSERT_EQ(cfg.keep.size(), 1u);
    EXPECT_EQ(cfg.keep[0].result, 1u);
}

// Checks three kinds of site that refuse a misaligned or repeated address with a message of their
// own, quoting the address as it was written.
TEST(CullSection, AngleYawConeAndHorizontalCompares) {
    Project p;
    const std::string turn = "full_turn = 4096\n";
    // The source register must be $zero, so that the instruction loads a constant. ADDI and ADDIU
    // are both taken, with 1 and 1023 as the outer accepted values.
    const std::string angle_rule = "%P: [[widescreen.cull.angle]] expected must be ADDI/ADDIU rt,zero,imm with imm in [1, 1023]";
    // The bound depends on the site's own full_turn. For 4096 a quarter is 1024, so 1023 and -1023
    // pass while 1024 and -1024 fail; for 65536 the quarter is 16384 and 16383 passes. An
    // immediate of 0 is refused as well.
    const std::string yaw_rule =
        "%P: [[widescreen.cull.yaw_cone]] expected must be ADDI/ADDIU rt,rs,+/-half_fov with rs != zero and |half_fov| < full_turn/4";
    // The three refused turns separate the conditions: 65540 and 12 are multiples of four outside
    // the range, while 4098 is inside it but leaves 2 when divided by four. The turn is checked
    // before the instruction word, since the bound on the immediate is derived from it.
    const std::string turn_rule = "%P: [[widescreen.cull.yaw_cone]] full_turn must be a multiple of four in [16, 65536]";
    expect_outcomes(p, {
        {"angle 1023", cull(word_site("angle", 0x80010000, addiu(2, 0, 1023))), ""},
        {"angle 1 by ADDI", cull(word_site("angle", 0x80010000, addi(2, 0, 1))), ""},
        {"angle 1024", cull(word_site("angle", 0x80010000, addiu(2, 0, 1024))), angle_rule},
        {"angle 0", cull(word_site("angle", 0x80010000, addiu(2, 0, 0))), angle_rule},
        {"angle negative", cull(word_site("angle", 0x80010000, addiu(2, 0, -5))), angle_rule},
        {"angle from a register", cull(word_site("angle", 0x80010000, addiu(2, 3, 5))), angle_rule},
        {"angle unaligned", cull(word_site("angle", 0x80010002, addiu(2, 0, 5))),
         "%P: cull-angle address 0x80010002 is not instruction-aligned"},
        {"angle alias", cull(word_site("angle", 0x80010000, addiu(2, 0, 5)) + word_site("angle", 0x00010000, addiu(2, 0, 6))),
         "%P: duplicate cull-angle address 0x00010000"},
        {"yaw 1023 of 4096", cull(word_site("yaw_cone", 0x80010000, addiu(2, 3, 1023), turn)), ""},
        {"yaw -1023 of 4096", cull(word_site("yaw_cone", 0x80010000, addi(2, 3, -1023), turn)), ""},
        {"yaw -1024 of 4096", cull(word_site("yaw_cone", 0x80010000, addiu(2, 3, -1024), turn)), yaw_rule},
        {"yaw 1024 of 4096", cull(word_site("yaw_cone", 0x80010000, addiu(2, 3, 1024), turn)), yaw_rule},
        {"yaw from $zero", cull(word_site("yaw_cone", 0x80010000, addiu(2, 0, 100), turn)), yaw_rule},
        {"yaw zero immediate", cull(word_site("yaw_cone", 0x80010000, addiu(2, 3, 0), turn)), yaw_rule},
        {"yaw on ORI", cull(word_site("yaw_cone", 0x80010000, ori(2, 3, 100), turn)), yaw_rule},
        {"turn 65536", cull(word_site("yaw_cone", 0x80010000, addiu(2, 3, 16383), "full_turn = 65536\n")), ""},
        {"turn 65540", cull(word_site("yaw_cone", 0x80010000, addiu(2, 3, 1), "full_turn = 65540\n")), turn_rule},
        {"turn 12", cull(word_site("yaw_cone", 0x80010000, addiu(2, 3, 1), "full_turn = 12\n")), turn_rule},
        {"turn 4098", cull(word_site("yaw_cone", 0x80010000, addiu(2, 3, 1), "full_turn = 4098\n")), turn_rule},
        {"turn judged before the word", cull(word_site("yaw_cone", 0x80010000, 0, "full_turn = 0\n")), turn_rule},
        {"yaw unaligned", cull(word_site("yaw_cone", 0x80010001, addiu(2, 3, 1), turn)),
         "%P: yaw-cone address 0x80010001 is not instruction-aligned"},
        {"yaw alias", cull(word_site("yaw_cone", 0x80010000, addiu(2, 3, 1), turn) + word_site("yaw_cone", 0xA0010000, addiu(2, 3, 2), turn)),
         "%P: duplicate yaw-cone address 0xA0010000"},
        {"SLT", cull(word_site("horizontal_slt", 0x80010000, slt(2, 3, 4))), ""},
        {"SLTU", cull(word_site("horizontal_slt", 0x80010000, sltu(2, 3, 4))),
         "%P: [[widescreen.cull.horizontal_slt]] expected must be a signed register-register SLT"},
        {"SLT with a shift amount", cull(word_site("horizontal_slt", 0x80010000, r_type(3, 4, 2, 42, 3))),
         "%P: [[widescreen.cull.horizontal_slt]] expected must be a signed register-register SLT"},
        {"SLT unaligned", cull(word_site("horizontal_slt", 0x8001000E, slt(2, 3, 4))),
         "%P: horizontal-SLT address 0x8001000E is not instruction-aligned"},
        {"SLT alias", cull(word_site("horizontal_slt", 0x80010000, slt(2, 3, 4)) + word_site("horizontal_slt", 0x00010000, slt(2, 3, 4))),
         "%P: duplicate horizontal-SLT address 0x00010000"},
    });
    // Confirms that full_turn is kept with the site as a plain number.
    const game_config cfg = p.load(cull(word_site("yaw_cone", 0x80010000, addiu(2, 3, 100), turn)));
    ASSERT_EQ(cfg.yaw_cone.size(), 1u);
    EXPECT_EQ(cfg.yaw_cone[0].full_turn, 4096u);
}

}  // namespace

/* The single-instruction tables of [widescreen.cull]: masked rejects, packed X
 * compares, keep tests, scale compares, angle and yaw-cone immediates and
 * horizontal compares, each given with the word that must stand there. */
#include <cstdlib>

#include "config/sites/cull_sites.h"
#include "config/sites/site_checks.h"
#include "config/value_readers.h"

namespace {

// Turns the single-instruction tables into site records on game_config. Each reader takes the same
// path: table_of finds the array or gives null, read_word_site takes the address and expected
// word, the word is decoded and held against the instruction forms the table accepts, and the
// record is appended unless its address is already in that list. Duplicates are sought within one
// table only, so an address may stand in two of them. The two functions at the end run the readers
// in a fixed order, and read_cull_section reads the sxy table between them.
constexpr std::size_t kMaxRejectSites = 256;

// address and expected of an element of [[widescreen.cull.<table>]].
guest_word_site read_word_site(const toml::value& entry, const std::string& table) {
    const std::string label = "widescreen.cull." + table;
    guest_word_site site;
    site.address = read_hex(entry, "address", label + ".address");
    site.expected = read_hex(entry, "expected", label + ".expected");
    return site;
}

const toml::array* table_of(const toml::value& cull, const char* key) {
    // The pointer leads into the parsed document, so it is valid only while `cull` lives. Null
    // means the key is absent, which the readers treat as nothing to do.
    return cull.contains(key) ? &toml::find<toml::array>(cull, key) : nullptr;
}

void read_masked_reject(const toml::value& cull, game_config& cfg) {
    const toml::array* entries = table_of(cull, "masked_reject");
    if (!entries) return;
    for (const toml::value& entry : *entries) {
        const guest_word_site word = read_word_site(entry, "masked_reject");
        masked_reject_site site{word.address, word.expected,
                                read_hex(entry, "reject_mask", "widescreen.cull.masked_reject.reject_mask")};
        const std::uint32_t op = op_of(site.expected);
        // One test of the rt field serves both forms. In BNE it is the second operand, so 0 means
        // a compare with zero; in a REGIMM word it selects the branch, and 0 is BLTZ. 0x14400003
        // (op 5, rs 2, rt 0) passes as BNE, while 0x04410003 (op 1, rs 2, rt 1) is BGEZ and fails.
        // rs must not be register zero, since the branch would then never be taken.
        const bool branch = (op == OP_BNE || op == OP_REGIMM) && rt_of(site.expected) == 0 && rs_of(site.expected) != 0;
        // A zero mask is refused because it selects no bit to test.
        if (site.address % 4 != 0 || !branch || site.reject_mask == 0)
            config_fail("masked_reject needs aligned BNE reg,zero or BLTZ reg and nonzero reject_mask");
        if (physical_taken(cfg.masked_reject, site.address)) config_fail("duplicate masked_reject address");
        cfg.masked_reject.push_back(site);
        // Counted after the append, so 256 sites pass and the 257th ends the load.
        if (cfg.masked_reject.size() > kMaxRejectSites) config_fail("masked_reject supports at most 256 sites");
    }
}

void read_packed_x(const toml::value& cull, game_config& cfg) {
    const toml::array* entries = table_of(cull, "packed_x");
    if (!entries) return;
    for (const toml::value& entry : *entries) {
        const packed_x_site site = read_word_site(entry, "packed_x");
        const std::uint32_t w = site.expected;
        // Register zero reads as 0 and drops writes, so as a source it would leave nothing real to
        // compare and as rd it would lose the result. 0x0043102B decodes to rs 2, rt 3, rd 2 and
        // passes.
        if (site.address % 4 != 0 || !is_register_form(w, FUNCT_SLTU) || rs_of(w) == 0 || rt_of(w) == 0 ||
            rd_of(w) == 0)
            config_fail("packed_x needs aligned SLTU rd,rs,rt with nonzero registers");
        if (physical_taken(cfg.packed_x, site.address)) config_fail("duplicate packed_x address");
        cfg.packed_x.push_back(site);
        // Uses the limit of masked_reject, but each table is counted by itself.
        if (cfg.packed_x.size() > kMaxRejectSites) config_fail("packed_x supports at most 256 sites");
    }
}

void read_keep(const toml::value& cull, const game_toml_context& ctx, game_config& cfg) {
    const toml::array* entries = table_of(cull, "keep");
    if (!entries) return;
    for (const toml::value& entry : *entries) {
        const guest_word_site word = read_word_site(entry, "keep");
        const cull_keep_site site{word.address, word.expected, low32(toml::find<std::int64_t>(entry, "result"))};
        const std::uint32_t op = op_of(site.expected);
        // Both immediate and register compares are accepted, signed or unsigned, because the
        // record needs only the result and not the operands.
        if (op != OP_SLTI && op != OP_SLTIU && !is_slt_or_sltu(site.expected))
            config_fail("{}: [[widescreen.cull.keep]] expected must be SLT/SLTU/SLTI/SLTIU", ctx.config_text);
        // These compares write 0 or 1, so another result could not have come from the instruction
        // itself.
        if (site.result > 1) config_fail("{}: [[widescreen.cull.keep]] result must be 0 or 1", ctx.config_text);
        if (physical_taken(cfg.keep, site.address))
            config_fail("{}: duplicate [[widescreen.cull.keep]] address 0x{:08X}", ctx.config_text, site.address);
        cfg.keep.push_back(site);
    }
}

void read_scale(const toml::value& cull, const game_toml_context& ctx, game_config& cfg) {
    const toml::array* entries = table_of(cull, "scale");
    if (!entries) return;
    for (const toml::value& entry : *entries) {
        const guest_word_site word = read_word_site(entry, "scale");
        const auto operand = toml::find<std::string>(entry, "operand");
        const std::uint32_t half_extent = low32(toml::find<std::int64_t>(entry, "half_extent"));
        // The match is exact, so "RS" fails. This test must stay ahead of the append, where
        // anything other than "rs" is taken to be rt.
        if (operand != "rs" && operand != "rt")
            config_fail("{}: [[widescreen.cull.scale]] operand must be rs or rt", ctx.config_text);
        if (half_extent < 1 || half_extent > 1024)
            config_fail("{}: [[widescreen.cull.scale]] half_extent must be 1..1024", ctx.config_text);
        // The immediate compares are refused here, unlike in read_keep: in SLTI and SLTIU rt is
        // the destination, so an operand of "rt" would name no source.
        if (!is_slt_or_sltu(word.expected))
            config_fail("{}: [[widescreen.cull.scale]] expected must be SLT/SLTU", ctx.config_text);
        if (physical_taken(cfg.scale, word.address))
            config_fail("{}: duplicate [[widescreen.cull.scale]] address 0x{:08X}", ctx.config_text, word.address);
        cfg.scale.push_back(
            {word.address, word.expected, operand == "rs" ? CULL_OPERAND_RS : CULL_OPERAND_RT, half_extent});
    }
}

// The alignment and duplicate rules of the angle, yaw-cone and horizontal tables;
// `kind` names the table in their messages.
template <typename Site>
void append_aligned_site(std::vector<Site>& sites, const Site& site, const game_toml_context& ctx, const char* kind) {
    if (site.address % 4 != 0)
        config_fail("{}: {} address 0x{:08X} is not instruction-aligned", ctx.config_text, kind, site.address);
    // Compares with the sites appended so far, so the later of two equal entries is the one
    // reported.
    if (physical_taken(sites, site.address))
        config_fail("{}: duplicate {} address 0x{:08X}", ctx.config_text, kind, site.address);
    // Callers check the instruction word before they come here, so an entry with both a wrong word
    // and a misaligned address is reported for its word.
    sites.push_back(site);
}

// The two opcodes add the same way and differ only in that ADDI traps on signed overflow.
bool is_add_immediate(std::uint32_t word) { return op_of(word) == OP_ADDI || op_of(word) == OP_ADDIU; }

void read_angle(const toml::value& cull, const game_toml_context& ctx, game_config& cfg) {
    const toml::array* entries = table_of(cull, "angle");
    if (!entries) return;
    for (const toml::value& entry : *entries) {
        const cull_angle_site site = read_word_site(entry, "angle");
        const std::uint32_t imm = imm_of(site.expected);
        // With rs zero the add is a load of a constant. 0x24020155 is ADDIU into register 2 with
        // immediate 0x155 = 341 and passes. A negative immediate has its top bit set, so it
        // exceeds 1023 and is refused.
        if (!is_add_immediate(site.expected) || rs_of(site.expected) != 0 || imm < 1 || imm > 1023)
            config_fail("{}: [[widescreen.cull.angle]] expected must be ADDI/ADDIU rt,zero,imm with imm in [1, 1023]",
                        ctx.config_text);
        append_aligned_site(cfg.angle, site, ctx, "cull-angle");
    }
}

void read_yaw_cone(const toml::value& cull, const game_toml_context& ctx, game_config& cfg) {
    const toml::array* entries = table_of(cull, "yaw_cone");
    if (!entries) return;
    for (const toml::value& entry : *entries) {
        const guest_word_site word = read_word_site(entry, "yaw_cone");
        const auto full_turn = toml::find<std::int64_t>(entry, "full_turn");
        // A multiple of four keeps the quarter turn below exact: 4096 / 4 = 1024.
        if (!in_range_u64(full_turn, 16, 65536) || full_turn % 4 != 0)
            config_fail("{}: [[widescreen.cull.yaw_cone]] full_turn must be a multiple of four in [16, 65536]",
                        ctx.config_text);
        // The cast restores the sign of the 16-bit immediate: 0xFE00 becomes -512. Holding it in
        // an int lets std::abs take even -32768 without overflow.
        const int half_fov = static_cast<std::int16_t>(imm_of(word.expected));
        // The reverse of the angle table: rs must be a real register, because the add has to shift
        // a computed angle and not load a constant. With full_turn 4096, immediates of 1023 and
        // -1023 pass, while 1024 and -1024 fail.
        if (!is_add_immediate(word.expected) || rs_of(word.expected) == 0 || half_fov == 0 ||
            std::abs(half_fov) >= full_turn / 4)
            config_fail(
                "{}: [[widescreen.cull.yaw_cone]] expected must be ADDI/ADDIU rt,rs,+/-half_fov with rs != zero "
                "and |half_fov| < full_turn/4",
                ctx.config_text);
        append_aligned_site(cfg.yaw_cone, yaw_cone_site{word.address, word.expected, low32(full_turn)}, ctx,
                            "yaw-cone");
    }
}

void read_horizontal_slt(const toml::value& cull, const game_toml_context& ctx, game_config& cfg) {
    const toml::array* entries = table_of(cull, "horizontal_slt");
    if (!entries) return;
    for (const toml::value& entry : *entries) {
        const horizontal_slt_site site = read_word_site(entry, "horizontal_slt");
        // Only the signed compare is accepted. SLTU would order negative values above the positive
        // ones.
        if (!is_register_form(site.expected, FUNCT_SLT))
            config_fail("{}: [[widescreen.cull.horizontal_slt]] expected must be a signed register-register SLT",
                        ctx.config_text);
        append_aligned_site(cfg.horizontal_slt, site, ctx, "horizontal-SLT");
    }
}

}  // namespace

// The order decides which message appears when several tables are broken, since the first failure
// ends the load. The first two readers take no ctx, so their messages carry no config path.
void read_reject_and_keep_tables(const toml::value& cull, const game_toml_context& ctx, game_config& cfg) {
    read_masked_reject(cull, cfg);
    read_packed_x(cull, cfg);
    read_keep(cull, ctx, cfg);
}

void read_compare_tables(const toml::value& cull, const game_toml_context& ctx, game_config& cfg) {
    read_scale(cull, ctx, cfg);
    read_angle(cull, ctx, cfg);
    read_yaw_cone(cull, ctx, cfg);
    read_horizontal_slt(cull, ctx, cfg);
}

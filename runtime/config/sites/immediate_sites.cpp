/* [[draw_distance.clamp]] and [[mod_immediate.sites]]: single guest instructions
 * whose operand the runtime may change without recompiling the game, each given
 * with the word that must stand there. */
#include <algorithm>

#include "config/game/game_toml_sections.h"
#include "config/sites/recompiler.h"
#include "config/sites/site_checks.h"
#include "config/value_readers.h"

namespace {

// `table.key` as an array of tables; null when either is absent.
const toml::array* nested_array(const toml::value& root, const char* table, const char* key) {
    // Each level is tested before toml::find, which throws on a missing key. The result points
    // into `root` and must not outlive it.
    if (!root.contains(table)) return nullptr;
    const toml::value& t = toml::find(root, table);
    return t.contains(key) ? &toml::find<toml::array>(t, key) : nullptr;
}

// An ALU instruction of which `reg` is a source operand.
bool alu_reads(std::uint32_t word, std::uint32_t reg) {
    const std::uint32_t op = op_of(word), f = funct_of(word);
    // In these immediate forms rt is the destination, so only rs counts as read. Opcode 15, LUI,
    // is left out because it reads no register.
    if (op >= OP_ADDI && op <= 14) return rs_of(word) == reg;  // ADDI..XORI
    if (op != OP_SPECIAL) return false;
    // Shifts by a constant take their value from rt and do not use rs. The all-zero word is SLL on
    // register zero, so it matches no reg in 1..31.
    if (f == 0 || f == 2 || f == 3) return rt_of(word) == reg;  // SLL, SRL, SRA
    // 4, 6 and 7 are the shifts by register; 32..39 run from ADD to NOR. Other functions, such as
    // jumps, multiplies and moves from HI or LO, count as not reading the register.
    const bool two_sources = f == 4 || f == 6 || f == 7 || (f >= 32 && f <= 39) || f == FUNCT_SLT || f == FUNCT_SLTU;
    return two_sources && (rs_of(word) == reg || rt_of(word) == reg);
}

}  // namespace

std::vector<draw_distance_clamp> parse_draw_distance_clamps(const toml::value& root, const std::string& config_path) {
    std::vector<draw_distance_clamp> clamps;
    const toml::array* entries = nested_array(root, "draw_distance", "clamp");
    if (!entries) return clamps;
    for (const toml::value& entry : *entries) {
        draw_distance_clamp clamp;
        clamp.address = read_hex(entry, "address", "draw_distance.clamp.address");
        clamp.expected = read_hex(entry, "expected", "draw_distance.clamp.expected");
        // reg and max stay 64-bit until their ranges are tested, so an oversized number is refused
        // instead of wrapping into a valid one.
        const auto reg = toml::find<std::int64_t>(entry, "reg");
        const auto max = toml::find<std::int64_t>(entry, "max");
        if (clamp.address % 4 != 0)
            config_fail("{}: draw-distance clamp address 0x{:08X} is not instruction-aligned", config_path,
                        clamp.address);
        // Looks only at clamps accepted earlier in this call, since the list starts empty.
        if (physical_taken(clamps, clamp.address))
            config_fail("{}: duplicate draw-distance clamp address 0x{:08X}", config_path, clamp.address);
        // Register 0 is excluded because it always reads as zero and cannot hold a clamped value.
        if (reg < 1 || reg > 31)
            config_fail("{}: draw-distance clamp at 0x{:08X}: reg must be 1..31", config_path, clamp.address);
        // Without this test 2147483648 would turn into -2147483648 in the cast below.
        if (max < INT32_MIN || max > INT32_MAX)
            config_fail("{}: draw-distance clamp at 0x{:08X}: max is not a signed 32-bit value", config_path,
                        clamp.address);
        clamp.reg = static_cast<std::int32_t>(reg);
        clamp.max = static_cast<std::int32_t>(max);
        // Needs the range check of reg above, because the register fields hold only 0..31. For
        // 0x00431021, ADDU with rs 2 and rt 3, reg 2 and reg 3 pass and reg 4 fails, even though
        // the word is a valid ALU instruction.
        if (!alu_reads(clamp.expected, low32(reg)))
            config_fail(
                "{}: draw-distance clamp at 0x{:08X}: expected 0x{:08X} must be an ALU instruction that reads reg {}",
                config_path, clamp.address, clamp.expected, reg);
        clamps.push_back(clamp);
    }
    return clamps;
}

std::vector<mod_immediate_site> parse_mod_immediate_sites(const toml::value& root, const std::string& config_path) {
    std::vector<mod_immediate_site> sites;
    const toml::array* entries = nested_array(root, "mod_immediate", "sites");
    if (!entries) return sites;
    for (const toml::value& entry : *entries) {
        mod_immediate_site site;
        site.address = read_hex(entry, "address", "mod_immediate.sites.address");
        site.expected = read_hex(entry, "expected", "mod_immediate.sites.expected");
        site.group = low32(toml::find<std::int64_t>(entry, "group"));
        for (std::int64_t v : toml::find<std::vector<std::int64_t>>(entry, "values")) {
            // Both the signed and the unsigned spelling of a 16-bit immediate are allowed: -1 and
            // 65535 are each stored as 0xFFFF.
            if (v < -32768 || v > 65535)
                config_fail("{}: mod_immediate site 0x{:08X}: value {} does not fit 16 bits", config_path, site.address,
                            v);
            site.values.push_back(static_cast<std::uint16_t>(v));
        }
        // Runs once group and values are filled, because it tests them too. It answers with text,
        // to which the path and address are added here.
        const std::string answer = check_itype_site(site);
        if (!answer.empty()) config_fail("{}: mod_immediate site 0x{:08X}: {}", config_path, site.address, answer);
        const std::uint32_t phys = guest_physical(site.address);
        // A duplicate needs the same physical address and the same expected word, so one address
        // may be listed again with a different word. The clamp reader is stricter and goes by
        // address alone.
        if (std::any_of(sites.begin(), sites.end(), [&](const mod_immediate_site& s) {
                return guest_physical(s.address) == phys && s.expected == site.expected;
            }))
            config_fail("{}: duplicate mod_immediate site 0x{:08X}", config_path, site.address);
        sites.push_back(std::move(site));
    }
    return sites;
}

void read_draw_distance_section(const toml::value& root, game_toml_context& ctx, game_config& cfg) {
    // Assigns the whole list, so a second read replaces the first instead of adding to it.
    cfg.draw_distance_clamps = parse_draw_distance_clamps(root, ctx.config_text);
}

void read_mod_immediate_section(const toml::value& root, game_toml_context& ctx, game_config& cfg) {
    cfg.mod_immediate_sites = parse_mod_immediate_sites(root, ctx.config_text);
}

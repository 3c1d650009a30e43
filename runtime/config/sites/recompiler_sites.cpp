/* The [recompiler] code lists: mod sites, instruction hooks, hot functions and
 * the load-charge batch; and the check of patchable immediate sites. */
#include "config/game/game_toml_sections.h"
#include "config/sites/recompiler.h"
#include "config/value_readers.h"

namespace {

// Reads the [recompiler] lists that point at guest code and holds the rules for a patchable
// immediate site. read_recompiler_code_lists looks the block up without testing for it, so it
// relies on read_recompiler_inputs having refused a config that lacks one. Mod sites and hooks are
// appended to cfg, while the function lists are assigned. check_itype_site stands apart from that
// path: parse_mod_immediate_sites calls it and turns its answer into a failure.
bool is_c_identifier(std::string_view name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool is_aligned_main_ram(std::uint32_t address) {
    // The upper bound keeps out KSEG2 and the physical bound allows the first 8 MiB. 0x80010000 is
    // physical 0x10000 and passes; 0x80800000 is physical 0x800000, one past the end, and fails.
    return address % 4 == 0 && address <= 0xBFFFFFFFu && guest_physical(address) <= 0x7FFFFFu;
}

void read_instruction_hooks(const toml::value& rec, const game_toml_context& ctx, game_config& cfg) {
    if (!rec.contains("instruction_hook")) return;
    for (const toml::value& entry : toml::find<toml::array>(rec, "instruction_hook")) {
        instruction_hook hook;
        hook.callback = toml::find<std::string>(entry, "callback");
        if (!is_c_identifier(hook.callback))
            config_fail("{}: [[recompiler.instruction_hook]] callback must be a C identifier", ctx.config_text);
        for (const auto& pair : toml::find<std::vector<std::vector<std::string>>>(entry, "sites")) {
            // The inner lists may have any length in TOML, so this must precede the use of pair[0]
            // and pair[1].
            if (pair.size() != 2)
                config_fail("{}: [[recompiler.instruction_hook]] a site is an address and a word", ctx.config_text);
            instruction_hook_site site;
            site.address = parse_hex_field(pair[0], "recompiler.instruction_hook.sites");
            site.word = parse_hex_field(pair[1], "recompiler.instruction_hook.sites");
            if (site.address % 4 != 0)
                config_fail("{}: instruction hook address 0x{:08X} is not instruction-aligned", ctx.config_text,
                            site.address);
            hook.sites.push_back(site);
        }
        // A hook is stored only after all its sites have passed.
        cfg.instruction_hooks.push_back(std::move(hook));
    }
}

}  // namespace

// Rules are tried in order and the first broken one is returned, so a site with several faults
// reports one at a time.
std::string check_itype_site(const mod_immediate_site& site) {
    if (site.address % 4 != 0) return "address is not instruction-aligned";
    if (guest_physical(site.address) >= 0x800000u || site.address >= 0xC0000000u) return "address is not main RAM";
    const std::uint32_t op = site.expected >> 26;
    if (!((op >= 8 && op <= 15) || (op >= 32 && op <= 43 && op != 39)))
        return "expected is not an I-type ALU/load/store instruction (ADDI..LUI or LB..SW)";
    if (site.group >= 64) return "group must be 0..63";
    if (site.values.empty()) return "values must list at least one immediate";
    if (site.values.size() > 15) return "at most 15 values";
    return {};
}

void read_recompiler_code_lists(const toml::value& root, game_toml_context& ctx, game_config& cfg) {
    const toml::value& rec = toml::find(root, "recompiler");
    if (rec.contains("mod_instruction_sites")) {
        for (const auto& text : toml::find<std::vector<std::string>>(rec, "mod_instruction_sites")) {
            const std::uint32_t site = parse_hex_field(text, "recompiler.mod_instruction_sites");
            if (!is_aligned_main_ram(site)) config_fail("mod instruction site must be aligned main RAM");
            cfg.mod_instruction_sites.push_back(site);
        }
    }
    cfg.mod_function_entry_funcs =
        read_hex_list(rec, "mod_function_entry_funcs", "recompiler.mod_function_entry_funcs");
    read_instruction_hooks(rec, ctx, cfg);
    cfg.hot_funcs = read_hex_list(rec, "hot_funcs", "recompiler.hot_funcs");
    cfg.load_charge_batch = read_or(rec, "load_charge_batch", false);
    cfg.load_charge_batch_funcs =
        read_hex_list(rec, "load_charge_batch_funcs", "recompiler.load_charge_batch_funcs");
    // Must follow the read of hot_funcs, whose list it copies when batching is on and no list of
    // its own was given. With batching off, a written list is still kept.
    if (cfg.load_charge_batch && cfg.load_charge_batch_funcs.empty()) cfg.load_charge_batch_funcs = cfg.hot_funcs;
}

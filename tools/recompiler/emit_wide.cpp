/*
 * Gathers site addresses from a game.toml into one set, then wraps the generated C of instructions
 * at those addresses in hook calls. read_wide_sites fills the set with segment bits masked off;
 * both emitters mask the pc the same way, so a site matches in any mirror. The emitters only build
 * text: wk tells which effect the hook chose, wv carries its value.
 */
#include "emit_wide.h"

#include <exception>

#include <toml.hpp>

#include "config/toml_read.h"

#include "emit_insn.h"
#include "mips.h"

namespace recomp {

namespace {

constexpr uint32_t kPhys = 0x1FFFFFFFu;

// The [widescreen.cull] address lists the interpreter consults.
constexpr const char* kCullLists[] = {
    "bias_sites",   "bias_lower_sites", "range_sites",      "screen_x_sites",    "slti_sites",
    "slti_lower_sites", "bltz_sites",   "negsub_sites",     "vxrange_sites",     "depth_sites",
    "plane_nx_sites", "xclip_load_sites", "branch_keep_sites", "bgez_sites",     "clip_edge_x_load_sites",
};
// Its tables whose entries name one site by `address`.
constexpr const char* kCullTables[] = {"keep", "masked_reject", "packed_x", "scale", "angle"};

// Base 0 lets a string entry be hex or decimal: "0x80010000" and 0x80010000 give the same address.
// A value of another type throws, which read_wide_sites turns into its error.
uint32_t address_of(const toml::value& v) {
    if (v.is_integer()) return uint32_t(v.as_integer());
    return uint32_t(std::stoul(v.as_string().str, nullptr, 0));
}

// Null for an absent key or a non-table, so optional tables simply add nothing. The pointer is
// into t and lasts only as long as the parsed root.
const toml::value* child(const toml::value& t, const char* key) {
    return t.is_table() && t.contains(key) ? &t.at(key) : nullptr;
}

void add_list(const toml::value* list, std::set<uint32_t>* sites) {
    if (!list) return;
    for (const toml::value& v : list->as_array()) sites->insert(address_of(v) & kPhys);
}

// With a key, takes that address from the entries that have it; with a null key, takes each
// entry's fold_addresses list instead.
void add_entries(const toml::value* table, const char* key, std::set<uint32_t>* sites) {
    if (!table) return;
    for (const toml::value& e : table->as_array()) {
        if (key && e.contains(key)) sites->insert(address_of(e.at(key)) & kPhys);
        if (!key) add_list(child(e, "fold_addresses"), sites);
    }
}

// Declares wv and wk, so callers must open a block around it. The hook has to run before the
// instruction, while its source registers are still intact.
std::string call_before(uint32_t pc, uint32_t w) {
    return "uint32_t wv = 0; const int32_t wk = wide_site_before(GR, " + hex(pc) + ", " + hex(w) + ", &wv);";
}

}  // namespace

// On failure the addresses added before the exception stay in *sites.
bool read_wide_sites(const std::string& path, std::set<uint32_t>* sites, std::string* error) {
    try {
        const toml::value root = toml_read_file(path);
        const toml::value* ws = child(root, "widescreen");
        if (const toml::value* cull = ws ? child(*ws, "cull") : nullptr) {
            for (const char* key : kCullLists) add_list(child(*cull, key), sites);
            for (const char* key : kCullTables) add_entries(child(*cull, key), "address", sites);
            if (const toml::value* cone = child(*cull, "aspect_cone")) add_entries(child(*cone, "sites"), "address", sites);
            add_entries(child(*cull, "sxy"), nullptr, sites);
        }
        if (ws) {
            add_entries(child(*ws, "signed_x_bound"), "address", sites);
            if (const toml::value* backdrop = child(*ws, "backdrop")) add_list(child(*backdrop, "x_sites"), sites);
        }
        if (const toml::value* net = child(root, "netplay")) add_list(child(*net, "local_viewport_width_sites"), sites);
        return true;
    } catch (const std::exception& e) {
        *error = path + ": " + e.what();
        return false;
    }
}

std::string wide_insn(const std::set<uint32_t>* sites, uint32_t pc, uint32_t w, const std::string& plain) {
    // An instruction that emits nothing stays empty even at a site: no hook call is made for it.
    if (!sites || plain.empty() || !sites->count(pc & kPhys)) return plain;
    const uint32_t op = op_of(w), rt = rt_of(w);
    if (op == 33 || op == 35 || op == 37)  // LH, LW, LHU: the loaded value passes the hook
        return rt ? plain + " " + reg(rt) + " = wide_site_after_load(" + hex(pc) + ", " + hex(w) + ", " + reg(rt) + ");"
                  : plain;
    if (op == 41) {  // SH: the widened value is stored, the register keeps its own
        if (!rt) return plain;
        // The plain store reads its register by name, so the register holds wv just for that
        // statement and gets its own value back from wo.
        const std::string r = reg(rt);
        return "{ " + call_before(pc, w) + " const uint32_t wo = " + r + "; if (wk == WIDE_SITE_STORE) " + r +
               " = wv; " + plain + " if (wk == WIDE_SITE_STORE) " + r + " = wo; }";
    }
    // Opcode 0 names its destination in rd, the immediate forms in rt. The plain form still runs,
    // and a result from the hook then overwrites the destination; register 0 must not be written,
    // so there the values are dropped.
    const uint32_t d = op == 0 ? rd_of(w) : rt;
    const std::string take = d ? " if (wk == WIDE_SITE_RESULT) " + reg(d) + " = wv;" : " (void)wk; (void)wv;";
    return "{ " + call_before(pc, w) + " " + plain + take + " }";
}

std::string wide_branch(const std::set<uint32_t>* sites, uint32_t pc, uint32_t w) {
    if (!sites || !sites->count(pc & kPhys) || !is_cond_branch(w)) return "";
    return "{ " + call_before(pc, w) + " if (wk == WIDE_SITE_BRANCH) c = (int)wv; }";
}

}  // namespace recomp

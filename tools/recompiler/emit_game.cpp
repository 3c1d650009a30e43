#include "emit_game.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "emit_insn.h"
#include "emit_leaf.h"
#include "mips.h"

namespace recomp {

namespace {

constexpr uint32_t kPhys = 0x1FFFFFFFu, kMaxRows = 0xFFFF;  // rows are named by a u16

struct Row {
    uint32_t addr, resume, range;
    std::string fn;
};

struct Tables {
    std::vector<Extent> ranges;  // one per translated function, by entry
    std::vector<Row> rows;       // by address
    std::vector<uint16_t> index;
    uint32_t base = 0;
};

// Rows of every entry, then of every label no entry holds; the dense index over them.
Tables build_tables(const GuestImage& image, const Program& program) {
    Tables t;
    std::map<uint32_t, Row> rows;
    std::vector<const Function*> done;
    for (const auto& [entry, f] : program.functions) {
        if (!f.refusal.empty()) continue;
        rows[entry] = {entry, 0, uint32_t(t.ranges.size()), fn_name(entry)};
        t.ranges.push_back(function_extent(image, f));
        done.push_back(&f);
    }
    for (size_t i = 0; i < done.size(); ++i)
        for (uint32_t l : done[i]->labels)
            if (!leaves_at_once(image, l)) rows.emplace(l, Row{l, l, uint32_t(i), fn_name(done[i]->entry)});
    for (auto& [a, r] : rows) t.rows.push_back(r);
    if (t.ranges.empty()) return t;
    uint32_t lo = UINT32_MAX, hi = 0;
    for (const Extent& e : t.ranges) {
        lo = std::min(lo, e.lo & kPhys);
        hi = std::max(hi, e.end & kPhys);
    }
    t.base = lo;
    t.index.assign((hi - lo) / 4, 0);
    for (size_t i = 0; i < t.rows.size(); ++i) t.index[((t.rows[i].addr & kPhys) - lo) / 4] = uint16_t(i + 1);
    return t;
}

// Translates every function; a fall-through chains only into functions that were translated.
std::string emit_functions(const GuestImage& image, Program& program, const GameOptions& options, EmitResult* r) {
    std::set<uint32_t> chain, leaves, path_leaves;
    std::map<uint32_t, LeafBound> leaf_bounds;
    const auto policy_of = [&](const Function& f) {
        EmitPolicy policy;
        policy.game = true;
        policy.off = options.paths_off;
        policy.hookable = options.hookable.count(f.entry) != 0;
        policy.cycle_precise = options.cycle_precise;
        policy.chain = &chain;
        policy.leaves = &leaves;
        policy.path_leaves = &path_leaves;
        policy.leaf_bounds = &leaf_bounds;
        policy.end = function_extent(image, f).end;
        policy.site_hooks = &options.site_hooks;
        policy.wide_sites = &options.wide_sites;
        policy.mod_sites = &options.mod_sites;
        return policy;
    };
    for (const auto& [entry, f] : program.functions) {
        chain.insert(entry);
        if (options.paths_off & (kOffLeaves | kOffRuns)) continue;
        if (plain_leaf(policy_of(f), image, f)) leaves.insert(entry);
        else if (path_leaf(policy_of(f), image, f)) path_leaves.insert(entry);
    }
    for (const auto& [entry, f] : program.functions) {
        if (options.paths_off & (kOffLeaves | kOffRuns)) break;
        if (const auto bound = leaf_bound(policy_of(f), image, f)) leaf_bounds[entry] = *bound;
    }
    std::ostringstream decls, body;
    for (int pass = 0; pass < 2; ++pass) {
        decls.str("");
        body.str("");
        *r = EmitResult{};
        bool chain_changed = false;
        for (auto& [entry, f] : program.functions) {
            const std::string code = emit_function(image, f, policy_of(f));
            if (code.empty()) {
                ++r->refused;
                r->notes += "left to the interpreter: " + hexname(entry) + ": " + f.refusal + "\n";
                chain_changed |= chain.erase(entry) != 0;
                continue;
            }
            ++r->functions;
            r->insns += uint32_t(f.insns.size());
            decls << "static void " << fn_name(entry) << "(cpu_state* cpu);\n";
            body << code;
            if (inline_leaf(policy_of(f), image, entry)) {
                decls << leaf_inline_decl(entry) << ";\n";
                body << leaf_inline_fn(policy_of(f), image, f);
            }
        }
        if (!chain_changed) break;
    }
    return decls.str() + "\n" + body.str();
}

template <typename T, typename F>
void array(std::ostringstream& o, const std::string& head, const std::vector<T>& items, const std::string& empty, F each) {
    o << head << "[" << std::max<size_t>(items.size(), 1) << "] = {\n";
    for (const T& item : items) o << "    " << each(item) << ",\n";
    if (items.empty()) o << "    " << empty << ",\n";
    o << "};\n";
}

}  // namespace

Extent function_extent(const GuestImage& image, const Function& f) {
    Extent e;
    if (f.insns.empty()) return e;
    e.lo = *f.insns.begin();
    for (uint32_t a : f.insns) {
        uint32_t w = 0;
        e.end = std::max(e.end, a + (image.word(a, &w) && is_control(w) ? 8 : 4));
    }
    return e;
}

EmitResult emit_game_program(const GuestImage& image, Program& program, const GameOptions& options) {
    EmitResult r;
    const std::string functions = emit_functions(image, program, options, &r);
    const Tables t = build_tables(image, program);
    r.rows = uint32_t(t.rows.size());
    if (t.rows.size() > kMaxRows) {
        r.notes += "psx_recompiler: " + std::to_string(t.rows.size()) + " rows do not fit the 16-bit dispatch index\n";
        return r;
    }
    const bool own = options.prefix.empty();
    const std::vector<uint8_t>& bytes = image.bytes();
    std::ostringstream o;
    o << "/* Generated by psx_recompiler from a " << bytes.size() << "-byte PS-X EXE (SHA-256 " << hex_digest(bytes)
      << "). Do not edit. */\n#include \"recomp_game_rt.h\"\n\n";
    std::set<std::string> callbacks;
    for (const auto& [pc, hooks] : options.site_hooks)
        for (const SiteHook& h : hooks) callbacks.insert(h.callback);
    for (const std::string& c : callbacks)
        o << "void " << c << "(cpu_state* cpu, uint32_t pc, uint32_t word, int32_t from_interp);\n";
    o << functions << "\n";

    std::vector<Extent> ranges = t.ranges;
    ranges.push_back({});  // the closing {0, 0}
    array(o, own ? "const game_code_range game_code_ranges" : "static const game_code_range code_ranges", ranges, "",
          [](const Extent& e) { return "{" + hex(e.lo) + ", " + hex(e.end - e.lo) + "}"; });
    array(o, "static const game_dispatch_row rows", t.rows, "{0, 0, 0, 0, 0}", [](const Row& w) {
        return "{" + hex(w.addr) + ", " + hex(w.resume) + ", " + std::to_string(w.range) + ", 1, " + w.fn + "}";
    });
    o << "static const uint16_t dispatch_index[" << std::max<size_t>(t.index.size(), 1) << "] = {";
    for (size_t i = 0; i < t.index.size(); ++i) o << (i % 16 ? " " : "\n    ") << t.index[i] << ",";
    o << (t.index.empty() ? "0" : "\n") << "};\n";
    std::vector<std::pair<uint32_t, SiteHook>> hooks;
    for (const auto& [pc, list] : options.site_hooks)
        for (const SiteHook& h : list) hooks.push_back({pc, h});
    array(o, "static const game_instruction_hook_row hook_rows", hooks, "{0, 0, 0}", [](const auto& h) {
        return "{" + hex(h.first) + ", " + hex(h.second.word) + ", " + h.second.callback + "}";
    });

    const std::string n_ranges = std::to_string(t.ranges.size()), n_rows = std::to_string(t.rows.size()),
                      n_index = std::to_string(t.index.size()), n_hooks = std::to_string(hooks.size());
    if (own) {
        o << "const game_dispatch_row* const game_dispatch_rows = rows;\nconst uint32_t game_dispatch_row_count = "
          << n_rows << ";\nconst uint16_t* const game_dispatch_index = dispatch_index;\n"
          << "const uint32_t game_dispatch_index_count = " << n_index << ";\nconst uint32_t game_dispatch_index_base = "
          << hex(t.base) << ";\nconst game_instruction_hook_row* const game_instruction_hook_rows = hook_rows;\n"
          << "const uint32_t game_instruction_hook_count = " << n_hooks << ";\n";
    } else {
        o << "const game_tables " << options.prefix << "_game_tables = {\n    code_ranges, " << n_ranges << ", rows, "
          << n_rows << ", dispatch_index, " << n_index << ", " << hex(t.base) << ", hook_rows, " << n_hooks << ",\n};\n";
    }
    if (options.cycle_precise)
        o << "\n/* The code carries the precise block checks: overlay compiles follow it. */\n"
          << "__attribute__((constructor)) static void mark_cycle_precise(void) { dispatch_cycle_precise = 1; }\n";
    r.code = o.str();
    return r;
}

}  // namespace recomp

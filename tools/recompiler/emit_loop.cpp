#include "emit_loop.h"

#include <set>

#include "emit_insn.h"
#include "mips.h"

namespace recomp {

// The registers (bits) the words touch, register 0 among them.
uint32_t quick_regs(const std::vector<uint32_t>& words) {
    uint32_t regs = 1;  // register 0 read as any other
    for (uint32_t w : words) regs |= touched_regs(w);
    return regs;
}

// The locals of those registers with their values.
std::string quick_locals(uint32_t regs) {
    std::string s;
    for (uint32_t r = 0; r < 32; ++r)
        if ((regs >> r) & 1) s += (s.empty() ? "uint32_t " : ", ") + std::string("V") + std::to_string(r) + " = GR[" + std::to_string(r) + "]";
    return s + ((regs & 1) ? "; (void)V0;" : ";");
}

// Their write-back, all but 0 (through cpu->r, which in_locals leaves alone).
std::string quick_write_back(uint32_t regs) {
    std::string s;
    for (uint32_t r = 1; r < 32; ++r)
        if ((regs >> r) & 1) s += "cpu->r[" + std::to_string(r) + "] = V" + std::to_string(r) + "; ";
    return s;
}

// `code` with its guest registers read from and written to the locals.
std::string in_locals(const std::string& code) {
    std::string s;
    for (size_t i = 0; i < code.size();) {
        const size_t at = code.find("GR[", i);
        if (at == std::string::npos) return s + code.substr(i);
        const size_t close = code.find(']', at);
        s += code.substr(i, at - i) + "V" + code.substr(at + 3, close - at - 3);
        i = close + 1;
    }
    return s;
}

namespace {

std::string local(uint32_t r) { return "V" + std::to_string(r); }
bool is_access(uint32_t w) { return is_load(w) || is_store(w); }
uint32_t width_of(uint32_t w) {
    const uint32_t k = op_of(w) & 3;
    return k == 0 ? 1 : k == 1 ? 2 : 4;
}

// A register's value at a point of a pass: the value register `base` had at the pass's
// start plus an offset in [lo, hi], modulo 2^32 (base -1: not known). Register 0 holds 0,
// so base 0 gives the value itself, which `plain` says is the offset as a number.
struct Span {
    int base = -1;
    int64_t lo = 0, hi = 0;
    bool known() const { return base >= 0; }
    bool plain() const { return base == 0 && lo >= 0 && hi <= 0xFFFFFFFFll; }
};

Span value(int64_t lo, int64_t hi) { return {0, lo, hi}; }
// Offsets that stay small enough for the runtime's 64-bit bounds, over a stretch shorter
// than the modulus.
Span bounded(const Span& s) {
    const int64_t far = int64_t(1) << 34;
    return s.known() && s.lo > -far && s.hi < far && s.hi - s.lo <= 0xFFFFFFFFll ? s : Span{};
}
Span moved(const Span& s, int64_t lo, int64_t hi) { return s.known() ? bounded({s.base, s.lo + lo, s.hi + hi}) : Span{}; }
Span sum(const Span& a, const Span& b) {
    if (!a.known() || !b.known() || (a.base && b.base)) return {};
    return moved(a.base ? a : b, a.base ? b.lo : a.lo, a.base ? b.hi : a.hi);
}

// The value an instruction of a run writes, from the registers' values before it.
Span written(uint32_t w, const Span* r) {
    const Span s = r[rs_of(w)], t = r[rt_of(w)];
    const uint32_t sa = sa_of(w);
    switch (op_of(w)) {
    case 0:
        switch (fn_of(w)) {
        case 0: return t.plain() && (t.hi << sa) <= 0xFFFFFFFFll ? value(t.lo << sa, t.hi << sa) : Span{};
        case 2: return t.plain() ? value(t.lo >> sa, t.hi >> sa) : value(0, 0xFFFFFFFFll >> sa);
        case 3: return t.plain() && t.hi <= 0x7FFFFFFF ? value(t.lo >> sa, t.hi >> sa) : Span{};
        case 33: return sum(s, t);
        case 35: return t.base == 0 ? moved(s, -t.hi, -t.lo) : Span{};
        case 36: return s.plain() ? value(0, s.hi) : t.plain() ? value(0, t.hi) : Span{};
        case 37: return rt_of(w) == 0 ? s : rs_of(w) == 0 ? t : Span{};
        default: return {};
        }
    case 9: return moved(s, int32_t(simm(w)), int32_t(simm(w)));
    case 12: return value(0, zimm(w));
    case 13: return s.plain() && s.lo == s.hi ? value(s.lo | zimm(w), s.lo | zimm(w)) : Span{};
    case 15: return value(int64_t(zimm(w)) << 16, int64_t(zimm(w)) << 16);
    case 36: return value(0, 0xFF);
    case 37: return value(0, 0xFFFF);
    default: return {};
    }
}

// How a pass's load or store is taken in a batch. `known`: its address is the pass-start
// value of a register the pass leaves alone or moves by `step` once, plus `at`, so its
// tests are made for the batch; a store's counts and marks wait for the way out when its
// address is one number of those (`held`).
struct Access {
    size_t pos = 0;  // in the pass
    uint32_t pc = 0, w = 0;
    Span at;
    int32_t step = 0;
    bool known() const { return at.known(); }
    bool held() const { return is_store(w) && known() && at.lo == at.hi; }
};

// A pass's loads, stores and registers as the analysis finds them.
struct Pass {
    std::vector<uint32_t> pcs, words;  // in the order a pass takes them: the slot last
    std::vector<Access> access;
    std::vector<std::vector<Span>> regs;  // before each instruction, and after the last
    int32_t step[32] = {};

    explicit Pass(const QuickRun& run) {
        const size_t n = run.pcs.size();
        for (size_t i = 0; i < n; ++i)
            if (i != n - 2) pcs.push_back(run.pcs[i]), words.push_back(run.words[i]);
        int writes[32] = {};
        bool steady[32] = {true};
        for (uint32_t w : words) ++writes[insn_written_reg(w)];
        for (uint32_t w : words) {
            const uint32_t r = insn_written_reg(w);
            if (r && writes[r] == 1 && op_of(w) == 9 && rs_of(w) == r) steady[r] = true, step[r] = int32_t(simm(w));
        }
        std::vector<Span> v(32);
        for (int r = 0; r < 32; ++r)
            if (steady[r] || !writes[r]) v[r] = Span{r, 0, 0};
        for (size_t i = 0; i < words.size(); ++i) {
            regs.push_back(v);
            const uint32_t w = words[i], r = insn_written_reg(w);
            if (is_access(w)) {
                // a stretch wider than RAM's fast range is tested at each pass
                Span a = moved(v[rs_of(w)], int32_t(simm(w)), int32_t(simm(w)));
                if (a.hi - a.lo >= 0x200000) a = Span{};
                access.push_back({i, pcs[i], w, a, a.known() ? step[a.base] : 0});
            }
            if (r) v[r] = written(w, v.data());
        }
        regs.push_back(v);
    }
    size_t slot() const { return words.size() - 1; }
    // The store before pos of those `which` picks, latest first; null when none.
    template <class Pick>
    const Access* last_before(size_t pos, Pick which) const {
        const Access* found = nullptr;
        for (const Access& x : access)
            if (x.pos < pos && is_store(x.w) && which(x)) found = &x;
        return found;
    }
    size_t held_stores(size_t pos) const {
        size_t n = 0;
        for (const Access& x : access) n += x.pos < pos && x.held();
        return n;
    }
};

class QuickEmitter {
public:
    QuickEmitter(const QuickRun& run, std::vector<uint32_t>* at)
        : run_(run), pass_(run), at_(at), wb_(quick_write_back(quick_regs(run.words))), charge_(std::to_string(run.charge) + "u") {}

    std::string function() {
        std::string s = "VT_OUT_OF_LINE vt_quick_out " + run_.name + "(cpu_state* cpu, int sf) {\n    int lc = 0, qf = 0;\n" +
                        "    uint32_t qd = 0, qn = 0, qc = 0;\n    " + quick_locals(quick_regs(run_.words)) +
                        " uint8_t* const qr = mem_fast_path.ram; const uintptr_t qk = (uintptr_t)qr - 0x80000000u;" +
                        " (void)qr, (void)qk;\n";
        // a pass with every test, and the branch back that asks for a batch
        s += "LQ:\n";
        for (size_t i = 0; i < pass_.words.size(); ++i) {
            if (i == pass_.slot()) s += "    lc = " + cond() + ";\n";
            s += "    " + tested(i, leave(i)) + "\n";
        }
        s += "    if (lc) { const int h = vt_quick_held(&sf, &qd, " + charge_ + ", " + charge_ + ", " + charge_ +
             "); if (h == 2 || (h && qf)) goto LF; if (h) goto LQ; }\n";
        s += "    " + out("0", "lc") + "\n";
        // the batch's passes that fit
        s += "LF:\n    qn = (uint32_t)sf / VT_RUN_PASS_ONE;\n";
        std::set<std::string> cuts;
        for (const Access& x : pass_.access)
            if (x.held()) cuts.insert("    if (mem_tracking.active) qn = 0;\n");
        for (const Access& x : pass_.access)
            if (x.known()) cuts.insert("    qn = " + cut(x) + ";\n");
        for (const std::string& c : cuts) s += c;
        s += "    qc = qn; qf = qn != 0;\n    if (!qn) goto LQ;\nLP:\n";
        size_t k = 0;
        for (size_t i = 0; i < pass_.words.size(); ++i) {
            if (i == pass_.slot()) s += "    lc = " + cond() + ";\n";
            const uint32_t w = pass_.words[i];
            const std::string exit = "{ " + batch_left(i, "qc - qn") + out(std::to_string(k += is_access(w)), i == pass_.slot() ? "lc" : "0") + " }";
            const Access* x = access_at(i);
            s += "    " + (x && x->known() ? batched(*x, exit) : tested(i, exit)) + "\n";
        }
        s += "    if (!lc) { " + batch_left(pass_.words.size(), "qc - qn") + out("0", "0") + " }\n";
        s += "    if (--qn) goto LP;\n    " + batch_left(0, "qc") + "goto LQ;\n}\n";
        return s;
    }

private:
    std::string cond() const { return in_locals(branch_cond(run_.words[run_.words.size() - 2])); }
    const Access* access_at(size_t i) const {
        for (const Access& x : pass_.access)
            if (x.pos == i) return &x;
        return nullptr;
    }
    // The way out after the passes counted: leaving for the run's own code at the k-th
    // load or store (0: after its test of the branch back) with the branch's condition.
    std::string out(const std::string& k, const std::string& lc) const {
        return wb_ + "vt_loop_count(&qd, " + charge_ + "); return vt_quick_left(sf, " + lc + ", " + k + ");";
    }
    // The general pass's leave at the instruction at i (counting the loads and stores).
    std::string leave(size_t i) {
        if (!is_access(pass_.words[i])) return "";
        at_->push_back(pass_.pcs[i]);
        return "{ " + out(std::to_string(at_->size()), i == pass_.slot() ? "lc" : "0") + " }";
    }
    // The instruction at i with its own tests, leaving by `exit`.
    std::string tested(size_t i, const std::string& exit) const {
        RunSite site;
        site.quick = true;
        site.leave = exit;
        return in_locals(simple_insn(pass_.pcs[i], pass_.words[i], false, &site));
    }
    // A batch's cut of its passes for the load or store x.
    std::string cut(const Access& x) const {
        const std::string args = "(uint32_t)(" + local(x.at.base) + " - 0x80000000u), " + std::to_string(x.at.lo) + ", " +
                                 std::to_string(x.at.hi) + ", " + std::to_string(x.step);
        if (is_load(x.w)) return "vt_quick_span(" + args + ", qn)";
        return "vt_quick_clear(" + args + ", " + std::to_string(width_of(x.w)) + ", qn)";
    }
    // A load or store whose tests the batch made: a store's guard of the value stays
    // (mem_store_unguarded's), and one that is not `held` takes its counts and marks.
    std::string batched(const Access& x, const std::string& exit) const {
        const uint32_t w = x.w, width = width_of(w), op = op_of(w);
        const std::string a = "const uint32_t a = " + in_locals(address_expr(w)) + "; ";
        const std::string n = std::to_string(width);
        if (is_load(w)) {
            const std::string get = "vt_qget(qk, a, " + n + ")";
            const std::string v = op == 32 ? "(uint32_t)(int32_t)(int8_t)" + get : op == 33 ? "(uint32_t)(int32_t)(int16_t)" + get : get;
            return "{ " + a + (rt_of(w) ? local(rt_of(w)) + " = " + v + ";" : "(void)" + v + ";") + " }";
        }
        const std::string v = local(rt_of(w)) + (width == 1 ? " & 0xFFu" : width == 2 ? " & 0xFFFFu" : "");
        const std::string guard = width == 4 ? "if (" + v + " == 0x2000u && mem_hook_table.game_entry_reached) " + exit + " " : "";
        if (x.held()) return "{ " + a + guard + "vt_qput(qk, a, " + v + ", " + n + "); }";
        return "{ " + a + "last_store_pc = " + hex(x.pc) + "; " + guard + "mem_store_commit_in(qr, a, a - 0x80000000u, " + v +
               ", " + n + "); }";
    }
    // Leaving a batch at the instruction at pos after `done` passes whose branch back was
    // let go: those passes counted, the held stores' counts and marks as the last of them
    // left them (a store before pos in this pass, else one in the pass before).
    std::string batch_left(size_t pos, const std::string& done) const {
        const size_t per = pass_.held_stores(pass_.words.size()), before = pass_.held_stores(pos);
        std::string s = "vt_quick_done(&sf, &qd, " + done + "); ";
        if (!per) return s;
        s += "mem_store_path.stores += (" + done + ") * " + std::to_string(per) + "u + " + std::to_string(before) + "u; ";
        const auto any = [](const Access&) { return true; };
        const auto word = [](const Access& x) { return width_of(x.w) == 4; };
        s += mark(pos, pass_.last_before(pos, any), pass_.last_before(pass_.words.size(), any), done, false);
        s += mark(pos, pass_.last_before(pos, word), pass_.last_before(pass_.words.size(), word), done, true);
        return s;
    }
    // The last store's pc, or the last word store's offset, where a held store was the last.
    std::string mark(size_t pos, const Access* now, const Access* last, const std::string& done, bool word) const {
        const Access* x = now ? now : last;
        if (!x || !x->held()) return "";
        // its address from its base register's value at pos
        const int32_t back = int32_t(pass_.regs[pos][x->at.base].lo) + (now ? 0 : x->step);
        const std::string o = local(x->at.base) + " + " + hex(uint32_t(x->at.lo - back) - 0x80000000u);
        const std::string set = word ? "mem_store_last_word(" + o + ");" : "last_store_pc = " + hex(x->pc) + ";";
        return now ? set + " " : "if (" + done + ") " + set + " ";
    }

    const QuickRun& run_;
    const Pass pass_;
    std::vector<uint32_t>* at_;
    const std::string wb_, charge_;
};

}  // namespace

std::string quick_function(const QuickRun& run, std::vector<uint32_t>* at) { return QuickEmitter(run, at).function(); }

}  // namespace recomp

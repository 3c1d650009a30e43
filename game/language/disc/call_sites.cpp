/*
 * Pairs the calls of one routine in two executables and lists the calls whose argument register
 * gets a different value in the second. Each executable is scanned for the routine's jal word;
 * every hit keeps its normalized surroundings and the instruction that set the register, followed
 * through one register copy. The two call lists are then aligned by shape, and each matched pair
 * yields equal values, a constant pair or a delta. Differences pass through a group and a segment
 * before they reach the result, so one doubtful pair also discards its neighbours.
 */
#include "game/language/disc/call_sites.h"

#include <algorithm>
#include <optional>

#include "game/language/disc/le_bytes.h"

namespace vantorque {
namespace {

constexpr uint32_t kReturn = 0x03E00008;  // jr ra
constexpr uint32_t kCodeAt = 0x800;
constexpr uint32_t kCodeAddress = 0x80010000;
constexpr int32_t kLargestValue = 0x7FFF;  // a place holds its values in 16 bits, -0x8000 taken

uint32_t op_of(uint32_t w) { return w >> 26; }
uint32_t rs_of(uint32_t w) { return (w >> 21) & 31; }
uint32_t rt_of(uint32_t w) { return (w >> 16) & 31; }
uint32_t rd_of(uint32_t w) { return (w >> 11) & 31; }
uint32_t funct_of(uint32_t w) { return w & 63; }
int32_t immediate_of(uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); }

// addu or or with the zero register: a register copy (or, from zero, a move of zero).
bool is_move(uint32_t w) { return op_of(w) == 0 && ((w & 0x7FF) == 33 || (w & 0x7FF) == 37); }

// Stores, branches and jumps count as writing nothing. Among op 0 words, the zero word (a nop), jr
// and the multiply and divide instructions have no destination in rd.
bool writes(uint32_t w, uint32_t r) {
    const uint32_t op = op_of(w);
    if (op == 0) {
        const uint32_t funct = funct_of(w);
        return rd_of(w) == r && w != 0 && funct != 8 && !(funct >= 24 && funct <= 27);
    }
    const bool coprocessor_move = (op == 16 || op == 18) && (rs_of(w) == 0 || rs_of(w) == 2);
    return ((op >= 8 && op <= 15) || (op >= 32 && op <= 38) || coprocessor_move) && rt_of(w) == r;
}

bool is_call_or_return(uint32_t w) {
    const uint32_t op = op_of(w);
    return op == 3 || (op == 0 && funct_of(w) == 9) || (op == 1 && (w & 0x1E0000) == 0x100000) || w == kReturn;
}

std::optional<int32_t> in_range(int64_t v) {
    if (v < -kLargestValue || v > kLargestValue) return std::nullopt;
    return static_cast<int32_t>(v);
}

// addiu sign-extends and ori does not: an immediate of 0xFFFF is -1 from addiu, but 65535 from
// ori, which is out of range. A setter of 0, meaning none was found, gives no constant.
std::optional<int32_t> constant_of(uint32_t w) {
    if (rs_of(w) != 0) return std::nullopt;
    const uint32_t op = op_of(w);
    if (op == 9) return in_range(immediate_of(w));
    if (op == 13) return in_range(w & 0xFFFF);
    if (op == 0 && rt_of(w) == 0 && is_move(w)) return 0;
    return std::nullopt;
}

// s0 to s7 and fp, which a called routine must preserve, so their values can be traced back across
// a call.
bool saved_register(uint32_t r) { return (r >= 16 && r <= 23) || r == 30; }

class Code {
public:
    explicit Code(std::span<const uint8_t> exe) : exe_(exe), n_(exe.size() > kCodeAt ? (exe.size() - kCodeAt) / 4 : 0) {}
    size_t size() const { return n_; }
    uint32_t operator[](size_t k) const { return le32(exe_.data() + kCodeAt + 4 * k); }

private:
    std::span<const uint8_t> exe_;
    size_t n_;
};

// The register a copy takes its value from, when the setter is one.
void follow_copy(const Code& code, size_t j, uint32_t reg, CallSite& site) {
    const uint32_t w = site.setter;
    // Exactly one operand must be the zero register: with none the word is a real addition or or,
    // with two it loads the constant zero.
    if (!is_move(w) || rd_of(w) != reg || (rs_of(w) == 0) == (rt_of(w) == 0)) return;
    const uint32_t s = rs_of(w) != 0 ? rs_of(w) : rt_of(w);
    for (size_t t = 1; t <= 32 && t < j; ++t) {
        const size_t m = j - t;
        const uint32_t before = code[m - 1];
        // When the word before m is a call, m is its delay slot and the callee may change an
        // unsaved register afterwards, so the walk ends. A return there means m belongs to the
        // preceding function.
        if (before == kReturn || (is_call_or_return(before) && !saved_register(s))) return;
        site.source_shape.push_back(normalize_word(code[m]));
        if (writes(code[m], s)) {
            site.source_setter = code[m];
            return;
        }
    }
}

void find_setter(const Code& code, size_t i, uint32_t reg, CallSite& site) {
    std::optional<size_t> at;
    // The delay slot runs before the routine's first instruction, so a write there overrides any
    // earlier one.
    if (writes(code[i + 1], reg)) at = i + 1;
    // The bound is written as m + 14 >= i because i - 14 style arithmetic on an unsigned m must
    // not wrap; the walk stays within the words that shape covers.
    for (size_t m = i - 1; !at && m + 14 >= i; --m) {
        if (m == 0 || is_call_or_return(code[m - 1])) break;
        if (writes(code[m], reg)) at = m;
    }
    if (!at) return;
    site.setter = code[*at];
    if (const auto c = constant_of(site.setter)) {
        site.is_constant = true;
        site.constant = *c;
    }
    follow_copy(code, *at, reg, site);
}

// The delta that explains a pair whose values are not both constants.
std::optional<int32_t> delta_of(const CallSite& a, const CallSite& b, uint32_t reg) {
    // Equal upper halves mean the same opcode, base and target register: adding 10 on one side and
    // 14 on the other gives a delta of 4.
    if (op_of(a.setter) == 9 && rs_of(a.setter) != 0 && rt_of(a.setter) == reg && a.setter >> 16 == b.setter >> 16)
        if (const auto d = in_range(int64_t(immediate_of(b.setter)) - immediate_of(a.setter))) return d;
    if (a.source_shape != b.source_shape) return std::nullopt;
    const auto ca = constant_of(a.source_setter), cb = constant_of(b.source_setter);
    if (!ca || !cb) return std::nullopt;
    return in_range(int64_t(*cb) - *ca);
}

}  // namespace

uint32_t normalize_word(uint32_t w) {
    const uint32_t op = op_of(w);
    if (op == 2 || op == 3) return op << 26;
    // Every way of loading a constant becomes one ori form, so a zero made by a move matches a
    // nonzero immediate: 0x00002821 and 0x24050005 both give 0x34050000.
    if (op == 0) return rs_of(w) == 0 && rt_of(w) == 0 && is_move(w) ? 0x34000000 | rd_of(w) << 16 : w;
    if ((op == 9 || op == 13) && rs_of(w) == 0) return 0x34000000 | rt_of(w) << 16;
    return w & 0xFFFF0000;
}

std::vector<CallSite> find_call_sites(std::span<const uint8_t> exe, uint32_t routine, uint32_t reg) {
    const Code code(exe);
    std::vector<CallSite> sites;
    if (code.size() <= 15) return sites;
    // A jal holds address bits 2 to 27: routine 0x8001A46C is called by the word 0x0C00691B.
    const uint32_t call = 0x0C000000 | ((routine >> 2) & 0x03FFFFFF);
    uint32_t returns = 0;
    for (size_t i = 14; i + 1 < code.size(); ++i) {
        const uint32_t w = code[i];
        if (w == kReturn) ++returns;
        if (w != call) continue;
        CallSite site;
        site.address = kCodeAddress + 4 * static_cast<uint32_t>(i);
        site.function_index = returns;
        for (size_t k = i - 14; k <= i + 1; ++k) site.shape.push_back(normalize_word(code[k]));
        find_setter(code, i, reg, site);
        sites.push_back(std::move(site));
    }
    return sites;
}

bool match_call_sites(std::span<const uint8_t> usa, std::span<const uint8_t> other, const CallPair& pair,
                      std::vector<Place>& places) {
    places.clear();
    const std::vector<CallSite> a = find_call_sites(usa, pair.usa_routine, pair.reg);
    const std::vector<CallSite> b = find_call_sites(other, pair.other_routine, pair.reg);
    if (a.size() > kMostCallSites || b.size() > kMostCallSites) return false;

    // Longest common subsequence of the shapes, from the far ends.
    const size_t width = b.size() + 1;
    // The extra row and column stay zero and serve as the base case for suffixes that have run
    // out.
    std::vector<uint16_t> lcs((a.size() + 1) * width, 0);
    auto at = [&](size_t k, size_t i) -> uint16_t& { return lcs[k * width + i]; };
    for (size_t k = a.size(); k-- > 0;)
        for (size_t i = b.size(); i-- > 0;)
            at(k, i) = a[k].shape == b[i].shape ? uint16_t(at(k + 1, i + 1) + 1) : std::max(at(k + 1, i), at(k, i + 1));

    // A place survives only when every pair of its USA function is explained and the
    // unmatched stretches around its segment skip as many calls on both sides.
    std::vector<Place> group, segment;
    bool group_ok = true, segment_ok = true;
    uint32_t function = 0;
    size_t sa = 0, sb = 0;
    auto close_group = [&] {
        if (group_ok) segment.insert(segment.end(), group.begin(), group.end());
        group.clear();
        group_ok = true;
    };
    // At this point sa and sb count the gap after the segment, while segment_ok remembers the gap
    // before it. Skipping one call on each side keeps the segment; skipping one against none drops
    // the segments on both sides of that gap.
    auto close_segment = [&] {
        if (segment_ok && sa == sb) places.insert(places.end(), segment.begin(), segment.end());
        segment.clear();
    };
    size_t k = 0, i = 0;
    while (k < a.size() || i < b.size()) {
        if (k < a.size() && i < b.size() && a[k].shape == b[i].shape) {
            if (sa != 0 || sb != 0) {
                // The group must be closed first, since it empties into the segment. A function
                // cut by a gap is therefore judged separately on each side of it.
                close_group();
                close_segment();
                segment_ok = sa == sb;
                sa = sb = 0;
            }
            if (a[k].function_index != function) {
                close_group();
                function = a[k].function_index;
            }
            // The return address lies past the jal and its delay slot.
            const uint32_t address = a[k].address + 8;
            if (a[k].is_constant && b[i].is_constant) {
                if (a[k].constant != b[i].constant) group.push_back({address, a[k].constant, b[i].constant});
            } else if (const auto delta = delta_of(a[k], b[i], pair.reg)) {
                if (*delta != 0) group.push_back({address, kDeltaPlace, *delta});
            } else {
                // Neither constants nor a delta explain this pair, so the whole group is dropped
                // when it closes.
                group_ok = false;
            }
            ++k;
            ++i;
        } else if (i == b.size() || (k < a.size() && at(k + 1, i) >= at(k, i + 1))) {
            ++k;
            ++sa;
        } else {
            ++i;
            ++sb;
        }
    }
    close_group();
    close_segment();
    return true;
}

}  // namespace vantorque

/* [[widescreen.cull.sxy]]: AND chains that fold the packed screen positions of a
 * primitive's vertices into one register, and the branch that consumes the fold.
 * The rules pin down the exact instruction shape the widescreen code relies on. */
#include <algorithm>

#include "config/sites/cull_sites.h"
#include "config/sites/site_checks.h"
#include "config/value_readers.h"

namespace {

// A span is the distance between the first and last addresses, so 16 instructions are 15 steps of
// 4 bytes: 15 * 4 = 60.
constexpr std::uint32_t kMaxFoldSpan = 60;     // 16 instructions, first to last AND
constexpr std::uint32_t kMaxConsumerGap = 16;  // 4 instructions after the last AND

// Holds the config path by reference so that every failure can name it; the string must outlive
// the reader.
struct sxy_reader {
    const std::string& config_path;

    // Formats the detail first and passes it on as an argument, so braces inside the finished text
    // are not taken as placeholders again.
    template <typename... Args>
    [[noreturn]] void fail(fmt::format_string<Args...> format, Args&&... args) const {
        config_fail("{}: [[widescreen.cull.sxy]] {}", config_path, fmt::format(format, std::forward<Args>(args)...));
    }

    // Walks the ANDs and then the consumer as one strictly rising sequence. fold_addresses must
    // not be empty, since front() and back() are read; parse_sxy_sites compares the list lengths
    // before calling this.
    void check_addresses(const sxy_site& site, std::unordered_set<std::uint32_t>& used) const {
        std::vector<std::uint32_t> walk = site.fold_addresses;
        walk.push_back(site.consumer_address);
        // The top three address bits name the segment: 0x80010000 gives 4 and 0xA0010000 gives 5,
        // so a chain cannot mix the two views of the same memory.
        const std::uint32_t segment = walk.front() >> 29;
        for (std::size_t i = 0; i < walk.size(); ++i) {
            const std::uint32_t a = walk[i];
            if (a % 4 != 0 || a >> 29 != segment)
                fail("0x{:08X} must be word-aligned and in the segment of the first AND", a);
            if (i > 0 && a <= walk[i - 1]) fail("0x{:08X} must follow 0x{:08X}", a, walk[i - 1]);
            // The set holds physical addresses and is shared between entries, so 0x80010000 in one
            // site clashes with 0xA0010000 in another. The consumer's address is claimed as well
            // as the ANDs.
            if (!used.insert(guest_physical(a)).second) fail("address 0x{:08X} is already used by another sxy site", a);
        }
        if (site.fold_addresses.back() - site.fold_addresses.front() > kMaxFoldSpan)
            fail("the AND fold spans more than 16 instructions");
        // The subtraction cannot wrap, because the loop has already shown that the consumer
        // follows the last AND.
        if (site.consumer_address - site.fold_addresses.back() > kMaxConsumerGap)
            fail("consumer_address must be within 4 instructions of the last AND");
    }

    // Checks the data flow register by register. With vertex_regs 3, 5, 6 the first word
    // 0x00641024 is `and $2, $3, $4`: fold register 2, vertex 3, mask 4. The next, 0x00451024, is
    // `and $2, $2, $5`, which folds vertex 5 into register 2. Word i must read vertex_regs[i], so
    // the order of the lists matters.
    void check_words(const sxy_site& site) const {
        const std::uint32_t fold = rd_of(site.fold_expected.front());
        if (fold == 0) fail("the AND fold must not write $zero");
        for (std::size_t i = 0; i < site.vertex_count; ++i) {
            const std::uint32_t w = site.fold_expected[i];
            const auto v = static_cast<std::uint32_t>(site.vertex_regs[i]);
            if (!is_register_form(w, FUNCT_AND) || rd_of(w) != fold)
                fail("fold_expected 0x{:08X} must be `and r, ...` with the same destination as the first AND", w);
            // The first AND would otherwise overwrite a vertex position that it or a later AND has
            // to read.
            if (v == fold) fail("vertex register {} is the fold register", v);
            if (rs_of(w) != v && rt_of(w) != v) fail("fold_expected 0x{:08X} does not read vertex register {}", w, v);
            // The operand that is not the vertex register; AND commutes, so either position is
            // accepted. When rs and rt both name the vertex, this is the vertex again, and both
            // branches below refuse it.
            const std::uint32_t other = rs_of(w) == v ? rt_of(w) : rs_of(w);
            if (i == 0) {
                const bool is_vertex = std::find(site.vertex_regs.begin(), site.vertex_regs.end(),
                                                 static_cast<std::int32_t>(other)) != site.vertex_regs.end();
                // Only the first AND brings in the mask. $zero would clear the fold, the fold
                // register does not hold a fold yet, and another vertex register would leave the
                // chain without a mask.
                if (other == 0 || other == fold || is_vertex)
                    fail("first AND 0x{:08X} must combine vertex register {} with a separate mask register", w, v);
            } else if (other != fold) {
                fail("fold_expected 0x{:08X} must combine vertex register {} with the fold register {}", w, v, fold);
            }
        }
        const std::uint32_t c = site.consumer_expected;
        // Both operand orders of the branch are accepted, as equality does not depend on them.
        const bool against_zero = (rs_of(c) == fold && rt_of(c) == 0) || (rs_of(c) == 0 && rt_of(c) == fold);
        if ((op_of(c) != OP_BEQ && op_of(c) != OP_BNE) || !against_zero)
            fail("consumer_expected 0x{:08X} must be beq/bne of the fold register {} against $zero", c, fold);
    }
};

// A missing key is the library's missing-key error.
u32_list required_hex_list(const toml::value& entry, const std::string& key) {
    // read_hex_list returns an empty list for an absent key, so this lookup is made for its
    // exception alone.
    toml::find(entry, key);
    return read_hex_list(entry, key, "widescreen.cull.sxy." + key);
}

}  // namespace

// Reads one entry completely before judging it, then checks lengths, addresses and words in that
// order, as the later checks index the lists without testing their size. `used` carries the
// claimed addresses from entry to entry, so the caller must pass the same set for a whole table.
sxy_site parse_sxy_sites(const toml::value& entry, const std::string& config_path,
                         std::unordered_set<std::uint32_t>& used) {
    const sxy_reader reader{config_path};
    sxy_site site;
    const auto kind = toml::find<std::string>(entry, "kind");
    if (kind != "tri" && kind != "quad") reader.fail("kind must be \"tri\" or \"quad\"");
    site.vertex_count = kind == "tri" ? 3 : 4;
    for (std::int64_t reg : toml::find<std::vector<std::int64_t>>(entry, "vertex_regs")) {
        if (reg < 1 || reg > 31) reader.fail("vertex_regs: {} is not a GPR 1..31", reg);
        site.vertex_regs.push_back(static_cast<std::int32_t>(reg));
    }
    site.fold_addresses = required_hex_list(entry, "fold_addresses");
    site.fold_expected = required_hex_list(entry, "fold_expected");
    site.consumer_address = read_hex(entry, "consumer_address", "widescreen.cull.sxy.consumer_address");
    site.consumer_expected = read_hex(entry, "consumer_expected", "widescreen.cull.sxy.consumer_expected");

    const std::size_t n = site.vertex_count;
    // From here on, index i is valid in all three lists for every i below n.
    if (site.vertex_regs.size() != n || site.fold_addresses.size() != n || site.fold_expected.size() != n)
        reader.fail("{} needs exactly {} vertex_regs, fold_addresses and fold_expected", kind, n);
    for (std::size_t i = 0; i < n; ++i)
        if (std::count(site.vertex_regs.begin(), site.vertex_regs.end(), site.vertex_regs[i]) > 1)
            reader.fail("vertex_regs must be distinct");
    reader.check_addresses(site, used);
    reader.check_words(site);
    return site;
}

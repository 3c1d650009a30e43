/* [widescreen.cull.aspect_cone]: the camera's forward vector, the object
 * registers, three render queues, and the cosine compares at which the game
 * decides whether an object lies inside its view cone. */
#include <algorithm>

#include "config/sites/cull_sites.h"
#include "config/sites/site_checks.h"
#include "config/value_readers.h"

namespace {

constexpr std::uint32_t kMaxRegister = 31;
constexpr std::uint32_t kMaxPixels = 256;

// Holds references only, so the parsed table and the path text must outlive it. Its methods name
// the section in their errors, so callers pass just the key and the rule.
struct cone_reader {
    const toml::value& table;
    const std::string& path;

    template <typename... Args>
    [[noreturn]] void fail(fmt::format_string<Args...> format, Args&&... args) const {
        config_fail("{}: [widescreen.cull.aspect_cone] {}", path, fmt::format(format, std::forward<Args>(args)...));
    }

    // The key is required; any other form than three elements of the kind fails.
    const toml::array& triple(const std::string& key, bool strings) const {
        const toml::value& v = toml::find(table, key);
        // The size is tested before the elements, and one element of the wrong kind is enough to
        // fail: [0, "2", 4] is refused with the same message as an array of two.
        const bool ok = v.is_array() && v.as_array().size() == 3 &&
                        std::all_of(v.as_array().begin(), v.as_array().end(), [strings](const toml::value& e) {
                            return strings ? e.is_string() : e.is_integer();
                        });
        if (!ok) fail("{} must contain exactly three values", key);
        return v.as_array();
    }

    // Addresses and masks are written as hex strings, hence the string form; the full key name
    // goes along to the parser.
    void address_triple(const std::string& key, std::array<std::uint32_t, 3>& out) const {
        const toml::array& values = triple(key, true);
        for (std::size_t i = 0; i < 3; ++i)
            out[i] = parse_hex_field(values[i].as_string().str, "widescreen.cull.aspect_cone." + key);
    }

    // Being non-negative is the one rule applied here. Tighter ones belong to the users of the
    // values: check_queues for the capacities, the permutation test for forward_offsets.
    void int_triple(const std::string& key, std::array<std::int32_t, 3>& out) const {
        const toml::array& values = triple(key, false);
        for (std::size_t i = 0; i < 3; ++i) {
            out[i] = static_cast<std::int32_t>(values[i].as_integer());
            if (out[i] < 0) fail("{} values must be non-negative", key);
        }
    }

    std::int32_t required_int(const char* key) const {
        return static_cast<std::int32_t>(toml::find<std::int64_t>(table, key));
    }

    // Absent, or of another TOML type, the value is 0.
    std::int32_t optional_int(const char* key) const {
        if (!table.contains(key)) return 0;
        const toml::value& v = toml::find(table, key);
        return v.is_integer() ? static_cast<std::int32_t>(v.as_integer()) : 0;
    }
};

// One compare covers both ends of 0..limit: as unsigned, -1 becomes 4294967295 and is above any
// limit used here.
bool above(std::int32_t value, std::uint32_t limit) { return static_cast<std::uint32_t>(value) > limit; }

// Needs the reserve, the count addresses, the capacities and the masks already stored in the cone,
// so it runs after all of them are read.
void check_queues(const cone_reader& r, const aspect_cone& cone) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (cone.queue_count_addrs[i] % 2 != 0) r.fail("queue_count_addrs values must be halfword-aligned");
        if (cone.queue_capacities[i] < 1 || cone.queue_capacities[i] > 32767)
            r.fail("queue_capacities values must be in [1, 32767]");
        // Equality fails too: a reserve of 8 needs a capacity of at least 9.
        if (cone.queue_reserve >= cone.queue_capacities[i])
            r.fail("queue_reserve must be smaller than every queue capacity");
        const auto& m = cone.queue_type_masks;
        // The second pass compares masks 0 and 1, the third compares both with mask 2, which
        // covers all three pairs. Masks 1, 2, 4 pass; 1, 2, 3 fail in the third pass, since (1 |
        // 2) & 3 is 3. A zero mask overlaps nothing.
        if ((i == 1 && (m[0] & m[1]) != 0) || (i == 2 && ((m[0] | m[1]) & m[2]) != 0))
            r.fail("queue_type_masks must not overlap");
    }
}

// A site may name its own register; without the key it takes the cone's, which read_aspect_cone
// has already checked. So only a site's own value can fail here.
std::int32_t site_register(const toml::value& site, const char* key, std::int32_t cone_value, const std::string& path) {
    const std::int32_t reg =
        site.contains(key) ? static_cast<std::int32_t>(toml::find<std::int64_t>(site, key)) : cone_value;
    if (above(reg, kMaxRegister))
        config_fail("{}: [[widescreen.cull.aspect_cone.sites]] {} must be in [0, 31]", path, key);
    return reg;
}

aspect_cone_site read_site(const toml::value& entry, const aspect_cone& cone, const std::string& path) {
    aspect_cone_site site;
    site.address = read_hex(entry, "address", "widescreen.cull.aspect_cone.sites.address");
    site.expected = read_hex(entry, "expected", "widescreen.cull.aspect_cone.sites.expected");
    // Both compares are accepted, but only SLTI carries its limit in the instruction word; SLT
    // takes it from a register.
    const bool slti = op_of(site.expected) == OP_SLTI;
    if (!slti && !is_register_form(site.expected, FUNCT_SLT))
        config_fail("{}: [[widescreen.cull.aspect_cone.sites]] expected must be signed SLTI or SLT", path);
    // An SLT has no immediate to default to; 0 fails the range below.
    std::int64_t threshold = slti ? imm_of(site.expected) : 0;
    // An explicit integer wins over the immediate, for SLTI too. A value of another type is passed
    // over, which for an SLT leaves 0 and ends in the range error.
    if (entry.contains("cosine_threshold") && toml::find(entry, "cosine_threshold").is_integer())
        threshold = toml::find(entry, "cosine_threshold").as_integer();
    // Tested while still 64 bits wide, so an oversized number fails instead of being cut into
    // range, and the cast below keeps the value.
    if (threshold < 1 || threshold > 1023)
        config_fail(
            "{}: [[widescreen.cull.aspect_cone.sites]] cosine_threshold must be in [1, 1023] (and is required "
            "for SLT)",
            path);
    site.cosine_threshold = static_cast<std::int32_t>(threshold);
    site.object_reg = site_register(entry, "object_reg", cone.object_reg, path);
    site.x_reg = site_register(entry, "x_reg", cone.x_reg, path);
    site.z_reg = site_register(entry, "z_reg", cone.z_reg, path);
    site.y_reg = site_register(entry, "y_reg", cone.y_reg, path);
    read_into(entry, "queue_guard", site.queue_guard);
    if (site.address % 4 != 0)
        config_fail("{}: aspect-cone address 0x{:08X} is not instruction-aligned", path, site.address);
    // cone.sites holds the entries accepted so far, since the caller appends each one after this
    // returns. Of two clashing entries, the later is reported.
    if (physical_taken(cone.sites, site.address))
        config_fail("{}: duplicate aspect-cone address 0x{:08X}", path, site.address);
    return site;
}

}  // namespace

// Without the table the configuration is left as it is. Values are stored before they are checked,
// and the order matters: the cone's registers must be read and checked before the sites that
// inherit them, and queue_reserve before check_queues.
void read_aspect_cone(const toml::value& cull, const game_toml_context& ctx, game_config& cfg) {
    if (!cull.contains("aspect_cone")) return;
    const cone_reader r{toml::find(cull, "aspect_cone"), ctx.config_text};
    aspect_cone& cone = cfg.aspect_cone;

    cone.forward_addr = read_hex(r.table, "forward_addr", "widescreen.cull.aspect_cone.forward_addr");
    cone.object_type_offset = r.required_int("object_type_offset");
    cone.object_reg = r.required_int("object_reg");
    cone.x_reg = r.required_int("x_reg");
    cone.z_reg = r.required_int("z_reg");
    cone.y_reg = r.required_int("y_reg");
    cone.hysteresis_pixels = r.optional_int("hysteresis_pixels");
    cone.queue_reserve = r.optional_int("queue_reserve");

    if (above(cone.object_type_offset, 65535)) r.fail("object_type_offset must be in [0, 65535]");
    for (std::int32_t reg : {cone.object_reg, cone.x_reg, cone.z_reg, cone.y_reg})
        if (above(reg, kMaxRegister)) r.fail("register indices must be in [0, 31]");
    if (above(cone.hysteresis_pixels, kMaxPixels) || above(cone.queue_reserve, kMaxPixels))
        r.fail("hysteresis_pixels and queue_reserve must be in [0, 256]");
    if (cone.forward_addr % 2 != 0) r.fail("forward_addr must be halfword-aligned");

    if (r.table.contains("forward_offsets")) {
        r.int_triple("forward_offsets", cone.forward_offsets);
        // A sorted copy is compared, so the cone keeps the order given in the file: [0, 4, 2]
        // passes unchanged, while [0, 2, 2] fails because 4 is missing. Without the key the
        // offsets keep their earlier value.
        std::array<std::int32_t, 3> sorted = cone.forward_offsets;
        std::sort(sorted.begin(), sorted.end());
        if (sorted != std::array<std::int32_t, 3>{0, 2, 4})
            r.fail("forward_offsets must be a permutation of [0, 2, 4] for X, Z, Y (Y is world vertical)");
    }
    r.address_triple("queue_count_addrs", cone.queue_count_addrs);
    r.int_triple("queue_capacities", cone.queue_capacities);
    r.address_triple("queue_type_masks", cone.queue_type_masks);
    check_queues(r, cone);

    if (!r.table.contains("sites") || toml::find(r.table, "sites").as_array().empty())
        r.fail("requires at least one [[...sites]] entry");
    for (const toml::value& entry : toml::find(r.table, "sites").as_array())
        cone.sites.push_back(read_site(entry, cone, ctx.config_text));
}

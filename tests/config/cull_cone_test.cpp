/*
 * Checks how the aspect_cone table of a game.toml and its list of sites are validated and loaded.
 * Cone holds a valid table as text; a case changes one or two entries, turns it into a document
 * with doc() and compares the resulting message, where an empty string means it loads. The last
 * test reads the loaded record instead and covers defaults and the values a site takes from its
 * cone.
 */
#include <map>

#include "section_fixture.h"

namespace {

using namespace game_toml_test;
using namespace section_test;

// A valid cone whose keys the cases replace by name.
struct Cone {
    // Values are raw TOML, so strings carry their own quotes. Only required keys are listed;
    // forward_offsets, hysteresis_pixels and queue_reserve may be left out and are added by the
    // cases that need them.
    std::map<std::string, std::string> keys{
        {"forward_addr", "\"0x800A0000\""},
        {"object_type_offset", "6"},
        {"object_reg", "16"},
        {"x_reg", "8"},
        {"z_reg", "9"},
        {"y_reg", "10"},
        {"queue_count_addrs", "[\"0x800B0000\", \"0x800B0002\", \"0x800B0004\"]"},
        {"queue_capacities", "[100, 200, 300]"},
        {"queue_type_masks", "[\"0x0F\", \"0xF0\", \"0x100\"]"},
    };
    // The default site has no cosine_threshold; the SLTI immediate, 512, serves as one.
    std::string sites = site(0x80010000, slti(2, 3, 512));

    // Extra lines land inside this site's table and must end in a newline, because another site
    // may be appended straight after.
    static std::string site(std::uint32_t address, std::uint32_t word, const std::string& extra = "") {
        return "[[widescreen.cull.aspect_cone.sites]]\naddress = \"" + hex(address) + "\"\nexpected = \"" + hex(word) +
               "\"\n" + extra;
    }

    // Adds the key or replaces its value. Returning a reference allows chains on a temporary such
    // as Cone().set(...).doc(): the temporary lives to the end of the full expression, and doc()
    // returns its own string.
    Cone& set(const std::string& key, const std::string& value) {
        keys[key] = value;
        return *this;
    }
    Cone& drop(const std::string& key) {
        keys.erase(key);
        return *this;
    }
    Cone& with_sites(const std::string& text) {
        sites = text;
        return *this;
    }
    // The cone's keys must precede the sites. After a [[...sites]] header, TOML would assign them
    // to that site and not to the cone.
    std::string doc() const {
        std::string t = "[widescreen.cull.aspect_cone]\n";
        for (const auto& [k, v] : keys) t += k + " = " + v + "\n";
        return game_toml_test::doc(kGame, kRecompiler, t + sites);
    }
};

// The brackets tell the two message families apart: single for the cone's own table, double for an
// entry of its sites array.
std::string cone_msg(const std::string& m) { return "%P: [widescreen.cull.aspect_cone] " + m; }
std::string site_msg(const std::string& m) { return "%P: [[widescreen.cull.aspect_cone.sites]] " + m; }

TEST(AspectCone, ConeRules) {
    Project p;
    // Shared ending of the messages for a wrong element count and for elements of the wrong type:
    // offsets written as text are reported as not being three values.
    const std::string three = " must contain exactly three values";
    // Masks overlap when they share a bit: 0x0F and 0x18 share 0x08. Queue 2 is tested against
    // queue 0 as well as queue 1, hence three separate cases.
    const std::string overlap = cone_msg("queue_type_masks must not overlap");
    // Some cases fix the order of checks. Each queue is checked completely before the next, so the
    // mask clash in queue 1 is reported ahead of the odd count address in queue 2. The reserve
    // must be strictly below every capacity, so 1 fails against 1. A hysteresis of the wrong type
    // quietly becomes 0, unlike a missing required key. The "empty sites" case clears the site
    // text first, since a sites key and [[...sites]] headers would define the same name twice.
    expect_outcomes(p, {
        {"valid", Cone().doc(), ""},
        {"forward address missing", Cone().drop("forward_addr").doc(), kMissingKey},
        {"y register missing", Cone().drop("y_reg").doc(), kMissingKey},
        {"type offset 65536", Cone().set("object_type_offset", "65536").doc(), cone_msg("object_type_offset must be in [0, 65535]")},
        {"type offset negative", Cone().set("object_type_offset", "-2").doc(), cone_msg("object_type_offset must be in [0, 65535]")},
        {"register 32", Cone().set("z_reg", "32").doc(), cone_msg("register indices must be in [0, 31]")},
        {"hysteresis 257", Cone().set("hysteresis_pixels", "257").doc(),
         cone_msg("hysteresis_pixels and queue_reserve must be in [0, 256]")},
        {"hysteresis of another type is 0", Cone().set("hysteresis_pixels", "\"lots\"").doc(), ""},
        {"odd forward address", Cone().set("forward_addr", "\"0x800A0001\"").doc(), cone_msg("forward_addr must be halfword-aligned")},
        {"offsets reordered", Cone().set("forward_offsets", "[4, 0, 2]").doc(), ""},
        {"offsets repeated", Cone().set("forward_offsets", "[0, 2, 2]").doc(),
         cone_msg("forward_offsets must be a permutation of [0, 2, 4] for X, Z, Y (Y is world vertical)")},
        {"two offsets", Cone().set("forward_offsets", "[0, 2]").doc(), cone_msg("forward_offsets" + three)},
        {"offsets as text", Cone().set("forward_offsets", "[\"0\", \"2\", \"4\"]").doc(), cone_msg("forward_offsets" + three)},
        {"negative offset", Cone().set("forward_offsets", "[0, -2, 4]").doc(), cone_msg("forward_offsets values must be non-negative")},
        {"two count addresses", Cone().set("queue_count_addrs", "[\"0\", \"2\"]").doc(), cone_msg("queue_count_addrs" + three)},
        {"count address not hex", Cone().set("queue_count_addrs", "[\"0\", \"2\", \"y\"]").doc(),
         "config field 'widescreen.cull.aspect_cone.queue_count_addrs': expected hex string, got 'y' (invalid stoul argument)"},
        {"capacities missing", Cone().drop("queue_capacities").doc(), kMissingKey},
        {"masks as integers", Cone().set("queue_type_masks", "[1, 2, 4]").doc(), cone_msg("queue_type_masks" + three)},
        {"capacities of one", Cone().set("queue_capacities", "[1, 1, 1]").doc(), ""},
        {"reserve at capacity", Cone().set("queue_capacities", "[1, 1, 1]").set("queue_reserve", "1").doc(),
         cone_msg("queue_reserve must be smaller than every queue capacity")},
        {"capacity 32768", Cone().set("queue_capacities", "[1, 32768, 1]").doc(), cone_msg("queue_capacities values must be in [1, 32767]")},
        {"capacity 0", Cone().set("queue_capacities", "[0, 1, 1]").doc(), cone_msg("queue_capacities values must be in [1, 32767]")},
        {"queue 1 overlaps queue 0", Cone().set("queue_type_masks", "[\"0x0F\", \"0x18\", \"0x100\"]").doc(), overlap},
        {"queue 2 overlaps queue 1", Cone().set("queue_type_masks", "[\"0x0F\", \"0xF0\", \"0x10\"]").doc(), overlap},
        {"queue 2 overlaps queue 0", Cone().set("queue_type_masks", "[\"0x0F\", \"0xF0\", \"0x01\"]").doc(), overlap},
        {"odd count in queue 2 after queue 1 fails its masks",
         Cone().set("queue_count_addrs", "[\"0\", \"2\", \"5\"]").set("queue_type_masks", "[\"1\", \"1\", \"0\"]").doc(), overlap},
        {"odd count in queue 2", Cone().set("queue_count_addrs", "[\"0\", \"2\", \"5\"]").doc(),
         cone_msg("queue_count_addrs values must be halfword-aligned")},
        {"no sites", Cone().with_sites("").doc(), cone_msg("requires at least one [[...sites]] entry")},
        {"empty sites", Cone().with_sites("").set("sites", "[]").doc(), cone_msg("requires at least one [[...sites]] entry")},
    });
}

TEST(AspectCone, SiteRules) {
    Project p;
    // One message serves both a value out of range and an SLT that has none.
    const std::string threshold = site_msg("cosine_threshold must be in [1, 1023] (and is required for SLT)");
    // An explicit threshold wins over the SLTI immediate: immediate 0 passes with 1023, and
    // immediate 1 fails with 1024. SLT compares two registers and has no immediate, so it needs
    // the key, and a text value counts as absent. SLTU and SLTIU (opcode 11) are refused for being
    // unsigned. The alias case uses two MIPS views of one physical address: 0x80010000 and
    // 0xA0010000 both map to 0x00010000, so the second is a duplicate despite its different text.
    expect_outcomes(p, {
        {"SLTI with its immediate", Cone().doc(), ""},
        {"SLTI with immediate 0", Cone().with_sites(Cone::site(0x80010000, slti(2, 3, 0))).doc(), threshold},
        {"SLTI with a negative immediate", Cone().with_sites(Cone::site(0x80010000, slti(2, 3, -1))).doc(), threshold},
        {"SLTI with immediate 0 and a threshold",
         Cone().with_sites(Cone::site(0x80010000, slti(2, 3, 0), "cosine_threshold = 1023\n")).doc(), ""},
        {"SLT without threshold", Cone().with_sites(Cone::site(0x80010000, slt(2, 3, 4))).doc(), threshold},
        {"SLT with a text threshold", Cone().with_sites(Cone::site(0x80010000, slt(2, 3, 4), "cosine_threshold = \"5\"\n")).doc(),
         threshold},
        {"SLT with a threshold", Cone().with_sites(Cone::site(0x80010000, slt(2, 3, 4), "cosine_threshold = 5\n")).doc(), ""},
        {"threshold 1024", Cone().with_sites(Cone::site(0x80010000, slti(2, 3, 1), "cosine_threshold = 1024\n")).doc(), threshold},
        {"SLTU", Cone().with_sites(Cone::site(0x80010000, sltu(2, 3, 4))).doc(), site_msg("expected must be signed SLTI or SLT")},
        {"SLTIU", Cone().with_sites(Cone::site(0x80010000, i_type(11, 3, 2, 5))).doc(),
         site_msg("expected must be signed SLTI or SLT")},
        {"site x_reg 32", Cone().with_sites(Cone::site(0x80010000, slti(2, 3, 5), "x_reg = 32\n")).doc(),
         site_msg("x_reg must be in [0, 31]")},
        {"site y_reg negative", Cone().with_sites(Cone::site(0x80010000, slti(2, 3, 5), "y_reg = -1\n")).doc(),
         site_msg("y_reg must be in [0, 31]")},
        {"queue guard as text", Cone().with_sites(Cone::site(0x80010000, slti(2, 3, 5), "queue_guard = \"no\"\n")).doc(), kTypeError},
        {"unaligned site", Cone().with_sites(Cone::site(0x80010002, slti(2, 3, 5))).doc(),
         "%P: aspect-cone address 0x80010002 is not instruction-aligned"},
        {"site alias", Cone().with_sites(Cone::site(0x80010000, slti(2, 3, 5)) + Cone::site(0xA0010000, slti(2, 3, 6))).doc(),
         "%P: duplicate aspect-cone address 0xA0010000"},
        {"site missing its word", Cone().with_sites("[[widescreen.cull.aspect_cone.sites]]\naddress = \"0\"\n").doc(), kMissingKey},
    });
}

TEST(AspectCone, FillsTheRecord) {
    Project p;
    // The first site gives only its address and word, so it shows what is inherited; the second
    // overrides some fields and leaves the rest to the cone.
    const game_config cfg = p.load(
        Cone()
            .set("forward_offsets", "[4, 0, 2]")
            .set("hysteresis_pixels", "12")
            .set("queue_reserve", "3")
            .with_sites(Cone::site(0x80010000, slti(2, 3, 512)) +
                        Cone::site(0x80010010, slt(2, 3, 4), "cosine_threshold = 700\nx_reg = 20\nqueue_guard = false\n"))
            .doc());
    const aspect_cone& c = cfg.aspect_cone;
    EXPECT_EQ(c.forward_addr, 0x800A0000u);
    EXPECT_EQ(c.forward_offsets, (std::array<std::int32_t, 3>{4, 0, 2}));  // as written
    EXPECT_EQ(c.object_type_offset, 6);
    EXPECT_EQ(c.object_reg, 16);
    EXPECT_EQ(c.hysteresis_pixels, 12);
    EXPECT_EQ(c.queue_reserve, 3);
    EXPECT_EQ(c.queue_count_addrs, (std::array<std::uint32_t, 3>{0x800B0000, 0x800B0002, 0x800B0004}));
    EXPECT_EQ(c.queue_capacities, (std::array<std::int32_t, 3>{100, 200, 300}));
    EXPECT_EQ(c.queue_type_masks, (std::array<std::uint32_t, 3>{0x0F, 0xF0, 0x100}));
    // Must stop the test on a mismatch, because the lines below index both sites.
    ASSERT_EQ(c.sites.size(), 2u);
    // Taken from the immediate of slti(2, 3, 512), as the site has no threshold key.
    EXPECT_EQ(c.sites[0].cosine_threshold, 512);
    EXPECT_EQ(c.sites[0].x_reg, 8);  // the cone's register
    EXPECT_EQ(c.sites[0].y_reg, 10);
    // The guard is on unless a site turns it off.
    EXPECT_TRUE(c.sites[0].queue_guard);
    EXPECT_EQ(c.sites[1].cosine_threshold, 700);
    EXPECT_EQ(c.sites[1].x_reg, 20);
    // Registers are inherited one by one: this site replaces x_reg with 20 but still takes
    // object_reg 16 from the cone.
    EXPECT_EQ(c.sites[1].object_reg, 16);
    EXPECT_FALSE(c.sites[1].queue_guard);
}

}  // namespace

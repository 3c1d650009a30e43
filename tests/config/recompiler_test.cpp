/*
 * Pins down how the [recompiler] part of a game's TOML is read: which inputs load, the exact text
 * of each refusal, and what accepted input leaves in game_config. Small builders put the TOML
 * together, a Project loads it, and the tests compare either an outcome string, where "" means the
 * input loads, or the fields of the record. Many rows break more than one rule at once, so they
 * also fix the order in which rules are checked. The last test hands ready-made records to
 * check_itype_site and needs no TOML.
 */
#include "config/sites/recompiler.h"
#include "game_toml_fixture.h"

namespace {

using namespace game_toml_test;

// Plain keys go in keys and table blocks in rest, because in TOML a new header ends the table
// before it: a key written after a [[recompiler.patch]] header would belong to that patch.
std::string with_rec(const std::string& keys, const std::string& rest = "") {
    return doc(kGame, kRecompiler + keys, rest);
}

// The id and address are pasted between quotes unescaped, so they must be valid TOML string
// content. The two words differ, which lets a test notice if they were swapped. As extra comes
// last, its keys join this same patch.
std::string patch(const std::string& id, const std::string& address, const std::string& extra = "") {
    return "[[recompiler.patch]]\nid = \"" + id + "\"\naddress = \"" + address +
           "\"\nexpected = \"0x24020001\"\nreplacement = \"0x24020002\"\n" + extra;
}

// Unlike callback, sites is pasted as raw TOML, so a case can pass a wrong shape such as [[1, 2]]
// or [["1"]].
std::string hook(const std::string& callback, const std::string& sites) {
    return "[[recompiler.instruction_hook]]\ncallback = \"" + callback + "\"\nsites = " + sites + "\n";
}

TEST(RecompilerInputs, Rules) {
    Project p;
    expect_outcomes(p, {
        {"seeds missing", doc(kGame, "strict = false\n"), "%P: [recompiler] missing 'seeds' field"},
        {"seeds not a string", doc(kGame, "seeds = 1\n"), kTypeError},
        {"discovery reachable", with_rec("discovery = \"reachable\"\n"), ""},
        {"discovery is case-sensitive", with_rec("discovery = \"Reachable\"\n"),
         "%P: [recompiler].discovery must be 'whole-image' or 'reachable'"},
        {"strict not a boolean", with_rec("strict = 1\n"), kTypeError},
    });
}

// The stem is the last component of exe, split at either slash, less a .exe or .bin ending in any
// letter case. Other endings stay, so SLUS_001.00 is kept whole, and an explicit out_stem wins
// over the derived name.
TEST(RecompilerInputs, OutputNaming) {
    Project p;
    const struct {
        std::string exe, keys, stem;
    } cases[] = {
        {"MAIN.EXE", "", "MAIN"},
        {"bin/SLUS_001.00", "", "SLUS_001.00"},
        {"disc\\\\game.Bin", "", "game"},
        {"../out/boot.exe", "", "boot"},
        {"MAIN.ELF", "", "MAIN.ELF"},
        {"MAIN.EXE", "out_stem = \"custom\"\n", "custom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe);
        // Name and exe are written anew and the rest of kGame is taken from load_address on, so
        // exe isn't defined twice, which TOML rejects. If kGame lacked that key, find would return
        // npos and substr would throw.
        const std::string game = "name = \"G\"\nexe = \"" + c.exe + "\"\n" + kGame.substr(kGame.find("load_address"));
        EXPECT_EQ(p.load(doc(game, kRecompiler + c.keys)).out_stem, c.stem);
    }
    // A relative path is joined to the project folder, while an absolute one stays as written.
    const game_config cfg = p.load(with_rec("out_dir = \"build/gen\"\nbios_thunks = \"/abs/thunks.txt\"\nstrict = false\n"));
    EXPECT_EQ(cfg.out_dir, p.folder() / "build/gen");
    EXPECT_EQ(cfg.bios_thunks, std::filesystem::path("/abs/thunks.txt"));
    EXPECT_FALSE(cfg.strict);
}

// One ending at most is removed, so a.exe.bin becomes a.exe. The dot is part of the match (abin
// stays), the ending must close the string (a trailing space defeats it), and .exe alone leaves an
// empty stem.
TEST(RecompilerInputs, StripExeExtension) {
    const struct {
        const char *in, *out;
    } cases[] = {{"MAIN.EXE", "MAIN"}, {"a.bin", "a"}, {"a.BiN", "a"}, {"a.exe.bin", "a.exe"},
                 {"abin", "abin"},     {".exe", ""},   {"exe", "exe"}, {"a.exe ", "a.exe "}};
    for (const auto& c : cases) EXPECT_EQ(strip_exe_extension(c.in), c.out) << c.in;
}

TEST(RecompilerPatches, Rules) {
    Project p;
    // Duplicates are judged by physical address: 0x80010000 and 0xA0010000 both fold to 0x00010000
    // once the segment bits are dropped. The order matters too: the hex words of a patch are
    // converted before its id is checked, and the id is checked before the alignment.
    expect_outcomes(p, {
        {"neighbouring patches", with_rec("", patch("a", "0x80010000") + patch("b", "0x80010004")), ""},
        {"empty id wins over misalignment", with_rec("", patch("", "0x80010002")),
         "recompiler.patch.id must not be empty"},
        {"misaligned", with_rec("", patch("a", "0x80010002")),
         "%P: recompiler patch 'a' address 0x80010002 is not instruction-aligned"},
        {"duplicate id", with_rec("", patch("a", "0x80010000") + patch("a", "0x80010008")),
         "%P: duplicate [[recompiler.patch]] id 'a'"},
        {"segment aliases are one site", with_rec("", patch("a", "0x80010000") + patch("b", "0xA0010000")),
         "%P: duplicate [[recompiler.patch]] physical address 0x00010000 (KUSEG/KSEG aliases are one site)"},
        {"KUSEG alias", with_rec("", patch("a", "0x00020000") + patch("b", "0x80020000")),
         "%P: duplicate [[recompiler.patch]] physical address 0x00020000 (KUSEG/KSEG aliases are one site)"},
        {"missing replacement",
         with_rec("", "[[recompiler.patch]]\nid = \"a\"\naddress = \"0\"\nexpected = \"0\"\n"), kMissingKey},
        {"non-hex word read before the id rule",
         with_rec("", "[[recompiler.patch]]\nid = \"\"\naddress = \"0\"\nexpected = \"0\"\nreplacement = \"nop\"\n"),
         "config field 'recompiler.patch.replacement': expected hex string, got 'nop' (invalid stoul argument)"},
        {"patch not an array of tables", with_rec("patch = 3\n"), kTypeError},
    });
}

TEST(RecompilerPatches, AreKeptInFileOrder) {
    Project p;
    // Both addresses are valid together since they fold to 0x00010000 and 0x00010004. Folding
    // serves the comparison alone; the record keeps the segment bits.
    const game_config cfg =
        p.load(with_rec("", patch("first", "0xA0010000", "note = \"why\"\n") + patch("second", "0x00010004")));
    // ASSERT stops the test here, as indexing a shorter vector below would be undefined behaviour.
    ASSERT_EQ(cfg.patches.size(), 2u);
    EXPECT_EQ(cfg.patches[0].id, "first");
    EXPECT_EQ(cfg.patches[0].address, 0xA0010000u);  // as written, not folded
    EXPECT_EQ(cfg.patches[0].expected, 0x24020001u);
    EXPECT_EQ(cfg.patches[0].replacement, 0x24020002u);
    EXPECT_EQ(cfg.patches[0].note, "why");
    EXPECT_EQ(cfg.patches[1].id, "second");
    EXPECT_EQ(cfg.patches[1].note, "");
}

TEST(RecompilerCodeLists, Rules) {
    Project p;
    const std::string kSiteRule = "mod instruction site must be aligned main RAM";
    const std::string kIdent = "%P: [[recompiler.instruction_hook]] callback must be a C identifier";
    const std::string kPair = "%P: [[recompiler.instruction_hook]] a site is an address and a word";
    // Main RAM ends at physical 0x007FFFFF, so 0x807FFFFC is the last aligned word. 0xC0000000
    // would become 0 if its segment bits were just masked off, so the segment has to be tested
    // too. The hex rows need the whole string to be consumed: std::stoul by itself would stop at
    // the x of 0x80010000x and return a number.
    expect_outcomes(p, {
        {"last word of main RAM", with_rec("mod_instruction_sites = [\"0x807FFFFC\", \"0x00001000\"]\n"), ""},
        {"past main RAM", with_rec("mod_instruction_sites = [\"0x80800000\"]\n"), kSiteRule},
        {"KSEG2", with_rec("mod_instruction_sites = [\"0xC0000000\"]\n"), kSiteRule},
        {"misaligned site", with_rec("mod_instruction_sites = [\"0x80010000\", \"0x80010002\"]\n"), kSiteRule},
        {"non-hex site", with_rec("mod_instruction_sites = [\"0x80010000x\"]\n"),
         "config field 'recompiler.mod_instruction_sites': expected hex string, got '0x80010000x' (invalid stoul argument)"},
        {"non-hex entry function", with_rec("mod_function_entry_funcs = [\"f\", \"g\"]\n"),
         "config field 'recompiler.mod_function_entry_funcs': expected hex string, got 'g' (invalid stoul argument)"},
        {"hot funcs not strings", with_rec("hot_funcs = [1]\n"), kTypeError},
        {"identifier callback", with_rec("", hook("_cb2_x", "[[\"0x80010000\", \"0x00000000\"]]")), ""},
        {"empty sites", with_rec("", hook("cb", "[]")), ""},
        {"callback begins with a digit", with_rec("", hook("2cb", "[]")), kIdent},
        {"callback with a hyphen", with_rec("", hook("cb-x", "[]")), kIdent},
        {"empty callback", with_rec("", hook("", "[]")), kIdent},
        {"callback checked before sites", with_rec("", hook("a b", "[[\"1\"]]")), kIdent},
        {"one string", with_rec("", hook("cb", "[[\"0x80010000\"]]")), kPair},
        {"three strings", with_rec("", hook("cb", "[[\"0x80010000\", \"0\", \"0\"]]")), kPair},
        {"site not strings", with_rec("", hook("cb", "[[1, 2]]")), kTypeError},
        {"sites missing", with_rec("", "[[recompiler.instruction_hook]]\ncallback = \"cb\"\n"), kMissingKey},
        {"non-hex word", with_rec("", hook("cb", "[[\"0x80010000\", \"word\"]]")),
         "config field 'recompiler.instruction_hook.sites': expected hex string, got 'word' (invalid stoul argument)"},
        {"misaligned site in the second hook",
         with_rec("", hook("a", "[[\"0x80010000\", \"0\"]]") + hook("b", "[[\"0x80010004\", \"0\"], [\"0x80010006\", \"0\"]]")),
         "%P: instruction hook address 0x80010006 is not instruction-aligned"},
    });
}

TEST(RecompilerCodeLists, FillTheRecord) {
    Project p;
    // These lists are stored as written, in contrast to the patches: the aliases 0xA0010000 and
    // 0x80010000 stand side by side, and a repeated hot function or hook site stays repeated. The
    // 0x prefix is optional.
    const game_config cfg = p.load(with_rec(
        "mod_instruction_sites = [\"0xA0010000\", \"0x80010000\"]\n"
        "mod_function_entry_funcs = [\"80020000\"]\n"
        "hot_funcs = [\"0x80030000\", \"0x80030100\", \"0x80030000\"]\n",
        hook("on_site", "[[\"0x80010000\", \"0x24020001\"], [\"0x80010000\", \"0x24020001\"]]") +
            hook("other", "[[\"0x00010004\", \"0\"]]")));
    EXPECT_EQ(cfg.mod_instruction_sites, (u32_list{0xA0010000, 0x80010000}));
    EXPECT_EQ(cfg.mod_function_entry_funcs, (u32_list{0x80020000}));
    EXPECT_EQ(cfg.hot_funcs, (u32_list{0x80030000, 0x80030100, 0x80030000}));
    ASSERT_EQ(cfg.instruction_hooks.size(), 2u);
    EXPECT_EQ(cfg.instruction_hooks[0].callback, "on_site");
    ASSERT_EQ(cfg.instruction_hooks[0].sites.size(), 2u);
    EXPECT_EQ(cfg.instruction_hooks[0].sites[1].address, 0x80010000u);
    EXPECT_EQ(cfg.instruction_hooks[0].sites[1].word, 0x24020001u);
    EXPECT_EQ(cfg.instruction_hooks[1].callback, "other");
    EXPECT_EQ(cfg.instruction_hooks[1].sites[0].address, 0x00010004u);
}

// With load_charge_batch on, an absent or empty batch list takes over hot_funcs. With it off there
// is no such fallback, but a list that was written is still kept. The digits are hex even without
// a prefix, so "1000" means 0x1000.
TEST(RecompilerCodeLists, LoadChargeBatchDefaultsToTheHotFunctions) {
    Project p;
    const std::string hot = "hot_funcs = [\"1000\", \"2000\", \"3000\"]\n";
    const struct {
        const char* name;
        std::string keys;
        u32_list batch;
    } cases[] = {
        {"batch on, no list", hot + "load_charge_batch = true\n", {0x1000, 0x2000, 0x3000}},
        {"batch on, empty list", hot + "load_charge_batch = true\nload_charge_batch_funcs = []\n",
         {0x1000, 0x2000, 0x3000}},
        {"batch on, own list", hot + "load_charge_batch = true\nload_charge_batch_funcs = [\"4000\"]\n", {0x4000}},
        {"batch off keeps the list", hot + "load_charge_batch_funcs = [\"4000\"]\n", {0x4000}},
        {"batch off, no list", hot, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.load(with_rec(c.keys)).load_charge_batch_funcs, c.batch);
    }
}

// The order is alignment, main RAM, opcode, group, then number of values. The row with 0xC0000002
// breaks all five and must report the alignment.
TEST(ImmediateSiteCheck, FirstBrokenRuleIsTheAnswer) {
    // The opcode is the top six bits: 0x3C020000 >> 26 is 15 (LUI) and 0x24020000 >> 26 is 9
    // (ADDIU). Opcode 39 lies between LB (32) and SW (43) and is still refused, so a plain range
    // test would not do.
    const std::uint32_t lui = 0x3C020000, addiu = 0x24020000;
    const std::vector<std::uint16_t> one{1};
    const struct {
        const char* name;
        // Filled by position in the rows: address, expected word, group, values.
        mod_immediate_site site;
        std::string answer;
    } cases[] = {
        {"LUI site, group 63, one value", {0x80010000, lui, 63, one}, ""},
        {"SW site, 15 values", {0x807FFFFC, 0xAC020000, 0, std::vector<std::uint16_t>(15, 7)}, ""},
        {"ADDI, the lowest opcode", {0x00010000, 0x20020000, 0, one}, ""},
        {"misaligned before main RAM", {0xC0000002, 0x00000000, 99, {}}, "address is not instruction-aligned"},
        {"past main RAM", {0x80800000, lui, 0, one}, "address is not main RAM"},
        {"KSEG2 alias of RAM", {0xC0010000, lui, 0, one}, "address is not main RAM"},
        {"opcode 39", {0x80010000, 39u << 26, 0, one},
         "expected is not an I-type ALU/load/store instruction (ADDI..LUI or LB..SW)"},
        {"opcode 44", {0x80010000, 44u << 26, 0, one},
         "expected is not an I-type ALU/load/store instruction (ADDI..LUI or LB..SW)"},
        {"R-type word", {0x80010000, 0x00421021, 0, one},
         "expected is not an I-type ALU/load/store instruction (ADDI..LUI or LB..SW)"},
        {"group 64", {0x80010000, addiu, 64, one}, "group must be 0..63"},
        {"no values", {0x80010000, addiu, 1, {}}, "values must list at least one immediate"},
        {"16 values", {0x80010000, lui, 63, std::vector<std::uint16_t>(16, 1)}, "at most 15 values"},
    };
    for (const auto& c : cases) EXPECT_EQ(check_itype_site(c.site), c.answer) << c.name;
}

}  // namespace

/*
 * Checks what the loader takes from [game]: the memory layout, the executable path and the
 * identity fields. The layout rows go through one loop that writes an optional MAIN.EXE, compares
 * the load outcome, and compares the four layout numbers only for rows that load. The identity
 * tests use expect_outcomes for messages and Project::load for stored values. Tests share only
 * constants and helpers, since every test builds its own Project folder.
 */
#include "exe_builder.h"
#include "game_toml_fixture.h"

namespace {

using namespace game_toml_test;
using exe_test::ExeSpec;

// Leaves out all four layout keys, unlike kGame, so a row decides which values come from keys and
// which must come from the header.
const std::string kIdentity = "name = \"G\"\nexe = \"MAIN.EXE\"\n";
// Reported ahead of kNoSize when both values are missing, as the row with no keys and no
// executable shows. The text says plain game.toml, not the full path, so no %P appears in it.
const std::string kNoLoad =
    "game.toml: missing 'load_address' in [game] and could not auto-detect from EXE header";
const std::string kNoSize = "game.toml: missing 'text_size' in [game] and could not auto-detect from EXE header";

// Rows that expect an error put 0 in the four numbers; the loop skips them, so those zeros claim
// nothing.
struct LayoutCase {
    const char* name;
    std::optional<ExeSpec> exe;  // written as MAIN.EXE when set
    std::string keys;
    std::uint32_t load, entry, size, stack;
    // Compared with Project::outcome, so "" means the text loads and kTypeError may stand here as
    // well as a literal message.
    std::string error;
};

// The load address is not a parameter: the rows that take it from a header built here all expect
// 0x80010000.
ExeSpec header(std::uint32_t entry, std::uint32_t size, std::uint32_t stack) {
    ExeSpec s;
    s.entry = entry;
    s.text_size = size;
    s.stack_base = stack;
    return s;
}

// Each value falls back on its own. With only load_address given, entry_pc still comes from the
// header (0x80010040), while without an executable it falls back to load_address. A header size of
// 0x1801 becomes 0x2000, but a text_size key of "3" stays 3. A zero stack word in the header gives
// 0x801FFFF0, while a stack_base key of "0" stays 0.
TEST(GameLayout, KeysWinAndTheHeaderFillsTheRest) {
    // Keys are read as hex with or without the prefix, so "1000" means 0x1000. An executable with
    // a bad magic or a failed layout check ends in the same message as an absent one.
    const LayoutCase cases[] = {
        {"all four keys, no executable needed", std::nullopt,
         "load_address = \"1000\"\nentry_pc = \"1004\"\ntext_size = \"3\"\nstack_base = \"0\"\n", 0x1000, 0x1004, 3, 0,
         ""},
        {"all four keys ignore the header", header(0x80010040, 0x1000, 0x801F0000),
         "load_address = \"1000\"\nentry_pc = \"1004\"\ntext_size = \"3\"\nstack_base = \"5\"\n", 0x1000, 0x1004, 3, 5,
         ""},
        {"everything from the header, size rounded up", header(0x80010040, 0x1801, 0x801F0000), "", 0x80010000,
         0x80010040, 0x2000, 0x801F0000, ""},
        {"whole pages stay", header(0x80010040, 0x2000, 0x801F0000), "", 0x80010000, 0x80010040, 0x2000,
         0x801F0000, ""},
        {"zero stack word in the header", header(0x80010040, 0x1000, 0), "", 0x80010000, 0x80010040, 0x1000,
         0x801FFFF0, ""},
        {"only load_address given", header(0x80010040, 0x1000, 0x801F0000), "load_address = \"0x80020000\"\n",
         0x80020000, 0x80010040, 0x1000, 0x801F0000, ""},
        {"no keys, no executable", std::nullopt, "", 0, 0, 0, 0, kNoLoad},
        {"no keys, bad executable", [] { ExeSpec s; s.magic = "NOT EXE!"; return s; }(), "", 0, 0, 0, 0, kNoLoad},
        {"no keys, executable that fails its layout check",
         [] { ExeSpec s; s.bss_start = 0x80000000; s.bss_size = 4; return s; }(), "", 0, 0, 0, 0, kNoLoad},
        {"load_address only, no executable", std::nullopt, "load_address = \"0x80010000\"\n", 0, 0, 0, 0, kNoSize},
        {"load and size given, no executable", std::nullopt, "load_address = \"0x80010000\"\ntext_size = \"0x800\"\n",
         0x80010000, 0x80010000, 0x800, 0x801FFFF0, ""},
        {"non-hex key", std::nullopt, "load_address = \"0x8001000G\"\n", 0, 0, 0, 0,
         "config field 'game.load_address': expected hex string, got '0x8001000G' (invalid stoul argument)"},
        {"non-hex entry", header(0x80010040, 0x1000, 0), "entry_pc = \"pc\"\n", 0, 0, 0, 0,
         "config field 'game.entry_pc': expected hex string, got 'pc' (invalid stoul argument)"},
        {"stack base out of range", header(0x80010040, 0x1000, 0), "stack_base = \"0x1801FFFF0\"\n", 0, 0, 0, 0,
         "config field 'game.stack_base': expected hex string, got '0x1801FFFF0' (stoul argument out of range)"},
        {"hex key of the wrong type", std::nullopt, "load_address = 0x80010000\n", 0, 0, 0, 0, kTypeError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per row, because a MAIN.EXE left by an earlier row would supply the header
        // that a "no executable" row must not find.
        Project p;
        if (c.exe) p.put("MAIN.EXE", exe_test::as_text(exe_test::build_exe(*c.exe)));
        const std::string text = doc(kIdentity + c.keys);
        // A mismatch ends the whole test here; going on to load() with a text that was
        // unexpectedly rejected would throw.
        ASSERT_EQ(p.outcome(text), c.error);
        if (!c.error.empty()) continue;
        // outcome() discards the record, so the same text is loaded a second time to look at the
        // fields.
        const game_config cfg = p.load(text);
        EXPECT_EQ(cfg.load_address, c.load);
        EXPECT_EQ(cfg.entry_pc, c.entry);
        EXPECT_EQ(cfg.text_size, c.size);
        EXPECT_EQ(cfg.stack_base, c.stack);
    }
}

TEST(GameLayout, RomNamesTheExecutableWhenExeIsAbsent) {
    Project p;
    p.put("boot.bin", exe_test::as_text(exe_test::build_exe(header(0x80010040, 0x1000, 0))));
    const game_config cfg = p.load(doc("name = \"G\"\nrom = \"boot.bin\"\n"));
    EXPECT_EQ(cfg.exe_path, p.folder() / "boot.bin");
    EXPECT_EQ(cfg.entry_pc, 0x80010040u);
    EXPECT_EQ(cfg.out_stem, "boot");
    // With both keys present exe wins. MAIN.EXE is never written here, which works because kGame
    // supplies every layout key.
    EXPECT_EQ(p.load(doc(kGame + "rom = \"boot.bin\"\n")).exe_path, p.folder() / "MAIN.EXE");
}

// Exactly the 64 characters a digest needs; substr(1) below makes one of 63 to trip the length
// rule.
const std::string kHash(64, 'c');

TEST(GameIdentity, KeyRules) {
    Project p;
    // The row with a numeric name cuts kGame after its first newline, since a second name key
    // would be a TOML syntax error instead of a type error. The row without a name sets every
    // layout key to "0", leaving the name as its only gap.
    expect_outcomes(p, {
        {"name missing", doc("exe = \"MAIN.EXE\"\nload_address=\"0\"\nentry_pc=\"0\"\ntext_size=\"0\"\nstack_base=\"0\"\n"),
         kMissingKey},
        {"name not a string", doc("name = 3\n" + kGame.substr(kGame.find('\n') + 1)), kTypeError},
        {"neither exe nor rom", doc("name = \"G\"\n"), "%P: [game] missing 'exe' or 'rom' field"},
        {"players not an integer", doc(kGame + "players = \"2\"\n"), kTypeError},
        {"discs not strings", doc(kGame + "discs = [1]\n"), kTypeError},
        {"disc_crc not hex", doc(kGame + "disc_crc = \"crc\"\n"),
         "config field 'game.disc_crc': expected hex string, got 'crc' (invalid stoul argument)"},
        {"empty digest list", doc(kGame + "required_disc_sha256 = []\n"), "game.required_disc_sha256 must not be empty"},
        {"short fingerprint", doc(kGame + "required_disc_fps = [\"" + kHash.substr(1) + "\"]\n"),
         "game.required_disc_fps requires 64 hexadecimal characters per hash"},
        {"digest list not an array", doc(kGame + "required_disc_fps = \"" + kHash + "\"\n"), kTypeError},
    });
}

TEST(GameIdentity, FillsTheRecordAsWritten) {
    Project p;
    const game_config cfg = p.load(doc(kGame +
                                       "id = \"SLUS-00001\"\nregion = \"NTSC-U\"\nplayers = -2\n"
                                       "disc = \"one.cue\"\n"
                                       "disc_serials = [\"SLUS-00001\", \"slus-00002\"]\n"
                                       "disc_crc = \"0xDEADBEEF\"\ndisc_sha1 = \"ABCDEF01\"\n"
                                       "required_disc_sha256 = [\"" + std::string(64, 'F') + "\"]\n"));
    EXPECT_EQ(cfg.id, "SLUS-00001");
    EXPECT_EQ(cfg.region, "NTSC-U");
    // No range is enforced on players: negative numbers and zero are stored as given.
    EXPECT_EQ(cfg.players, -2);
    EXPECT_EQ(cfg.discs, std::vector<std::filesystem::path>{p.folder() / "one.cue"});
    EXPECT_EQ(cfg.disc_serials, (std::vector<std::string>{"SLUS-00001", "slus-00002"}));
    EXPECT_TRUE(cfg.has_disc_crc);
    EXPECT_EQ(cfg.disc_crc, 0xDEADBEEFu);
    EXPECT_EQ(cfg.disc_sha1, "abcdef01");
    EXPECT_EQ(cfg.required_disc_sha256, std::vector<std::string>{std::string(64, 'f')});

    EXPECT_EQ(p.load(doc(kGame + "players = 0x100000002\n")).players, 2);  // low 32 bits
    EXPECT_EQ(p.load(doc(kGame + "players = 0\n")).players, 0);
    // The list wins over the single key, whose value is dropped, and the listed order is kept:
    // b.cue stays ahead of a.cue.
    const game_config both = p.load(doc(kGame + "discs = [\"b.cue\", \"a.cue\"]\ndisc = \"one.cue\"\n"));
    EXPECT_EQ(both.discs, (std::vector<std::filesystem::path>{p.folder() / "b.cue", p.folder() / "a.cue"}));
    EXPECT_FALSE(p.load(doc()).has_disc_crc);
    // Zero is a legal checksum, so code must test has_disc_crc, not disc_crc != 0, to learn
    // whether the key was given.
    EXPECT_TRUE(p.load(doc(kGame + "disc_crc = \"0\"\n")).has_disc_crc);
}

}  // namespace

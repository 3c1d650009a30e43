/*
 * Tests load_game_toml as a whole: file errors, the order of document checks, path resolution, the
 * search for the project folder, and default values. Most tests write game.toml through a Project
 * and compare either the outcome text or the returned record. The search test also drops marker
 * files around the folder before loading, since the search happens during the load. The last test
 * reads no file and looks at freshly built records.
 */
#include "game_toml_fixture.h"

namespace {

using namespace game_toml_test;
namespace fs = std::filesystem;

// Expected both for a [quality.*] table and for a plain quality key, so the mere presence of the
// name is enough to reject the file.
const std::string kQualityMessage =
    "%P: [quality.*] graphics presets are no longer supported; delete the [quality] tables (the title's "
    "[video] keys are its only look, and players adjust it through the built-in CRT Filter and Image "
    "Filtering mods, docs/config_schema.md)";

// Calls the loader directly because Project::config_path() is already absolute, and a relative
// argument is needed to show that the message expands it against the working directory.
TEST(GameTomlLoader, MissingFileIsNamedByItsAbsolutePath) {
    const std::string relative = "no-such-folder/game.toml";
    try {
        load_game_toml(relative);
        // FAIL records the failure and returns instead of throwing, so the catch below sees only
        // the loader's own exception.
        FAIL() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "game config not found: " + (fs::current_path() / relative).string());
    }
}

TEST(GameTomlLoader, AFolderIsNotAGameConfig) {
    Project p;
    // Creates a directory that is itself called game.toml. outcome() would first try to write a
    // file at that path, hence outcome_of_load() below.
    fs::create_directories(p.config_path());
    EXPECT_EQ(p.outcome_of_load(), "game config is a folder, not a file: %P");
}

// Only the prefix and a non-empty remainder are checked, because the wording after the prefix
// belongs to the TOML library.
TEST(GameTomlLoader, SyntaxErrorCarriesThePathAndTheLibrarysDescription) {
    Project p;
    const std::string out = p.outcome("[game]\nname = \"unterminated\n");
    const std::string prefix = "TOML syntax error in %P: ";
    // With a start position of 0, rfind can match only at the beginning, so a result of 0 means
    // "starts with prefix".
    EXPECT_EQ(out.rfind(prefix, 0), 0u) << out;
    EXPECT_GT(out.size(), prefix.size());
}

TEST(GameTomlLoader, DocumentLevelRules) {
    Project p;
    // The rows with game = 1 and quality = 1 put the key at the very top, because TOML gives a key
    // that follows a table header to that table.
    expect_outcomes(p, {
        {"valid", doc(), ""},
        {"no identity table", "[recompiler]\n" + kRecompiler, "%P: missing [game] (or [program]) block"},
        {"[program] instead of [game]", "[program]\n" + kGame + "[recompiler]\n" + kRecompiler, ""},
        {"[game] not a table", "game = 1\n[recompiler]\n" + kRecompiler, kTypeError},
        {"no [recompiler]", "[game]\n" + kGame, "%P: missing [recompiler] block"},
        {"unknown sections are ignored", doc(kGame, kRecompiler, "[other]\nx = 1\n[video]\nwidth = 3\n"), ""},
        {"[quality] table", doc(kGame, kRecompiler, "[quality.high]\nx = 1\n"), kQualityMessage},
        {"quality as a plain key", "quality = 1\n" + doc(), kQualityMessage},
        // Sections are read in a fixed order; the first fault in that order is reported.
        {"netplay fault before a missing [recompiler]", "[game]\n" + kGame + "[netplay]\nlocal_viewport = \"x\"\n",
         "[netplay] local_viewport must be \"vertical_split\", got 'x'"},
        {"earlier fault before [quality]",
         doc(kGame, kRecompiler, "[quality]\nx = 1\n[load_accel.vsync_query]\nfunc = \"0x80010000\"\n"),
         "%P: [load_accel.vsync_query] func, counter_addr, gpustat_ptr_addr, timer1_ptr_addr, and "
         "timer1_cache_addr must be set together"},
    });
}

// The [program] table in the first load has a name but no exe and no layout keys, so the load
// succeeds only because that table is not checked once [game] exists.
TEST(GameTomlLoader, GameIsReadWhenBothIdentityTablesExist) {
    Project p;
    const game_config cfg = p.load("[program]\nname = \"Old\"\n" + doc());
    EXPECT_EQ(cfg.name, "Test Game");
    EXPECT_EQ(p.load("[program]\n" + kGame + "[recompiler]\n" + kRecompiler).name, "Test Game");
}

TEST(GameTomlLoader, StoresTheAbsolutePathsAndResolvesAgainstTheProject) {
    Project p;
    // Marks this folder as the project, so the upward search ends here and seeds, bios_config and
    // the output folder resolve below it.
    p.put("CMakeLists.txt", "");
    // All four layout keys are present, so ../bin/MAIN.EXE does not have to exist.
    const std::string game = "name = \"G\"\nexe = \"../bin/MAIN.EXE\"\nload_address = \"0\"\nentry_pc = \"0\"\n"
                             "text_size = \"0\"\nstack_base = \"0\"\ndiscs = [\"disc/a.cue\", \"/abs/b.cue\"]\n";
    const game_config cfg = p.load(doc(game, "seeds = \"seeds.txt\"\nbios_config = \"bios.toml\"\n"));
    EXPECT_EQ(cfg.config_path, p.config_path());
    EXPECT_EQ(cfg.project_dir, p.folder());
    EXPECT_EQ(cfg.exe_path.string(), p.folder().string() + "/../bin/MAIN.EXE");  // not normalised
    ASSERT_EQ(cfg.discs.size(), 2u);
    EXPECT_EQ(cfg.discs[0], p.folder() / "disc/a.cue");
    // An absolute disc path is kept as it is, not placed below the game.toml folder.
    EXPECT_EQ(cfg.discs[1], fs::path("/abs/b.cue"));
    EXPECT_EQ(cfg.seeds, p.folder() / "seeds.txt");
    EXPECT_EQ(cfg.bios_config, p.folder() / "bios.toml");
    // An absent key leaves the path empty; joining it to the project folder would turn "not set"
    // into the folder itself.
    EXPECT_EQ(cfg.bios_thunks, fs::path());
    EXPECT_EQ(cfg.out_dir, p.folder() / "generated");
}

// The search starts in the game.toml folder and climbs at most seven parents; the first folder
// with a marker wins, and with none found the game.toml folder is used. The licence file counts as
// a marker too, so an installed copy is not captured by a source tree around it. Project nests p1
// to p8 for this: the seventh parent is p1, and the eighth is the temporary root.
TEST(GameTomlLoader, ProjectDirectorySearch) {
    const struct {
        const char* name;
        std::vector<std::string> markers;  // relative to the game.toml folder
        std::string project;               // relative to the game.toml folder
    } cases[] = {
        {"nothing found", {}, "."},
        {"installed layout inside a source tree", {"licenses/morvelant-LICENSE", "../../CMakeLists.txt"}, "."},
        {"licence folder without the licence", {"licenses/other", "../CMakeLists.txt"}, ".."},
        {"own folder of a source tree", {".gitignore"}, "."},
        {"nearest marker wins", {"../../../.gitignore", "../CMakeLists.txt"}, ".."},
        {".git folder", {"../../.git/HEAD"}, "../.."},
        {"seventh parent is searched", {"../../../../../../../CMakeLists.txt"}, "../../../../../../.."},
        {"eighth parent is not", {"../../../../../../../../CMakeLists.txt"}, "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Markers stay on disk, so a shared folder would let one row's marker answer for the next
        // row.
        Project p;
        for (const auto& marker : c.markers) p.put(marker, "");
        const game_config cfg = p.load(doc());
        // Both sides are canonicalised because the expected path still contains "." or ".." parts,
        // and path equality compares the text.
        EXPECT_EQ(fs::weakly_canonical(cfg.project_dir), fs::weakly_canonical(p.folder() / c.project));
        // The default output folder follows the project folder that was found, which can lie above
        // game.toml.
        EXPECT_EQ(cfg.out_dir, cfg.project_dir / "generated");
    }
}

// The name and the four layout values repeat what kGame sets, and out_stem comes from its
// MAIN.EXE. The other expectations are what a caller gets when the key is absent, so a changed
// default has to be changed here too.
TEST(GameTomlLoader, MinimalFileYieldsEveryDefault) {
    Project p;
    const game_config cfg = p.load(doc());
    EXPECT_EQ(cfg.name, "Test Game");
    EXPECT_EQ(cfg.id, "");
    EXPECT_EQ(cfg.region, "");
    EXPECT_EQ(cfg.players, 1);
    EXPECT_EQ(cfg.load_address, 0x80010000u);
    EXPECT_EQ(cfg.entry_pc, 0x80010100u);
    EXPECT_EQ(cfg.text_size, 0x1000u);
    EXPECT_EQ(cfg.stack_base, 0x801FFF00u);
    EXPECT_TRUE(cfg.discs.empty());
    EXPECT_TRUE(cfg.disc_serials.empty());
    EXPECT_FALSE(cfg.has_disc_crc);
    EXPECT_TRUE(cfg.required_disc_sha256.empty());
    EXPECT_TRUE(cfg.required_disc_fps.empty());
    EXPECT_FALSE(cfg.require_cue);
    EXPECT_FALSE(cfg.has_required_leadout_lba);
    EXPECT_TRUE(cfg.local_viewport.empty());
    EXPECT_FALSE(cfg.content_negotiation);
    EXPECT_TRUE(cfg.strict);
    EXPECT_EQ(cfg.discovery, "whole-image");
    EXPECT_EQ(cfg.out_stem, "MAIN");
    // No marker exists in this Project, so the project folder falls back to the game.toml folder.
    EXPECT_EQ(cfg.out_dir, p.folder() / "generated");
    EXPECT_TRUE(cfg.patches.empty());
    EXPECT_TRUE(cfg.instruction_hooks.empty());
    EXPECT_FALSE(cfg.load_charge_batch);
    EXPECT_TRUE(cfg.load_charge_batch_funcs.empty());
    EXPECT_EQ(cfg.vsync_query_func, 0u);
    EXPECT_FALSE(cfg.event_horizon_any);
    EXPECT_TRUE(cfg.native_wide);
    EXPECT_TRUE(cfg.offer);
    EXPECT_FALSE(cfg.offer_vulkan);
    EXPECT_EQ(cfg.screen_w_imms, (u32_list{320, 321}));
    EXPECT_EQ(cfg.screen_h_imms, (u32_list{224, 241}));
    EXPECT_EQ(cfg.aspect_cone.forward_offsets, (std::array<std::int32_t, 3>{0, 2, 4}));
    EXPECT_TRUE(cfg.aspect_cone.sites.empty());
    EXPECT_EQ(cfg.bg2d_ring_cols, 64u);
    EXPECT_EQ(cfg.bg2d_layer_count, 3u);
    EXPECT_EQ(cfg.bg2d_layer_struct_stride, 84u);
    EXPECT_EQ(cfg.bg2d_packet_cap, 1000u);
    EXPECT_EQ(cfg.bg2d_layer_base, 0x800971F8u);
    EXPECT_EQ(cfg.clip_edge_width, 0u);
}

// MIPS registers are numbered 0 to 31, so -1 keeps "no register" distinct from register 0.
TEST(GameTomlLoader, FreshSiteRecordsHaveTheirDocumentedValues) {
    const aspect_cone_site site;
    EXPECT_EQ(site.object_reg, -1);
    EXPECT_EQ(site.x_reg, -1);
    EXPECT_EQ(site.z_reg, -1);
    EXPECT_EQ(site.y_reg, -1);
    EXPECT_TRUE(site.queue_guard);
    EXPECT_EQ(cull_scale_site{}.operand, CULL_OPERAND_RT);
}

}  // namespace

/*
 * Checks how the runtime-related TOML sections, such as [runtime], [localization] and [timing],
 * become a runtime_defaults record. Tests of accepted input get the record from runtime_of and
 * look at its fields, including the has_ flags that tell a written key from an absent one. Tests
 * of refused input run tables of TOML text through expect_runtime_outcomes and compare the exact
 * message, with "" for text that reads. The last test goes through the full game loader instead,
 * to show that it fills the same record.
 */
#include "section_fixture.h"

namespace {

using namespace section_test;

// The cases append the refused value. It is printed as eight hex digits when it fits 32 bits, so
// 0x800000 shows as 0x00800000, and in decimal when it doesn't.
const std::string kFloor = "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 prefix allowed): ";

// The text holds just a [game] table, so the values below are those a project gets when it writes
// none of these sections. A change to a default has to be made here as well.
TEST(RuntimeDefaults, ARootWithoutRuntimeSectionsKeepsEveryDefault) {
    const runtime_defaults rt = runtime_of("[game]\nname = \"x\"\n");
    EXPECT_EQ(rt.language, "en");
    EXPECT_TRUE(rt.capture && rt.openbios && rt.bios_hle && rt.hle_scheduler && rt.antialiasing);
    EXPECT_TRUE(rt.accurate_blending && rt.low_latency_input && rt.offer_frame_interpolation && rt.offer_skip_fmv);
    EXPECT_TRUE(rt.pgxp_position_fallback && rt.offer_render_pipeline && rt.multitap && rt.multitap_analog);
    // Joined with ||, so a single flag that is set fails the line.
    EXPECT_FALSE(rt.has_debug_port || rt.overlay_cache || rt.has_legacy_timing || rt.has_controller_defaults);
    EXPECT_EQ(rt.legacy_timing_mode, "stock");
    EXPECT_EQ(rt.supersampling, 1u);
    EXPECT_EQ(rt.depth24_trailing_margin, 8u);
    EXPECT_EQ(rt.internal_resolution, 0);
    EXPECT_EQ(rt.dynamic_resolution_min, 720);
    EXPECT_EQ(rt.resolution_reference_lines, 240u);
    EXPECT_EQ(rt.supersample_permille, 1000u);
    EXPECT_EQ(rt.renderer, 1u);
    EXPECT_EQ(rt.dithering, 1u);
    EXPECT_EQ(rt.anisotropic_filtering, 1u);
    EXPECT_EQ(rt.vsync, 1);
    EXPECT_EQ(rt.fmv_skip_no_xa_hold, 4);
    EXPECT_EQ(rt.aspect_width, 4);
    EXPECT_EQ(rt.aspect_height, 3);
    EXPECT_EQ(rt.audio_buffer_ms, 180u);
    EXPECT_EQ(rt.p1_mode, 1u);
    EXPECT_EQ(rt.p2_mode, 1u);
    EXPECT_EQ(rt.multitap_port, 1u);
    EXPECT_EQ(rt.guest_cycle_scale, 1u);
    EXPECT_DOUBLE_EQ(rt.pgxp_tolerance, 0.5);
    EXPECT_DOUBLE_EQ(rt.pgxp_depth_threshold, 4096.0);
    EXPECT_DOUBLE_EQ(rt.scanline_strength, 0.5);
}

// The record is made dirty first: parsing has to reset it, or a record used twice would carry the
// old language and the leftover route into the next result.
TEST(RuntimeDefaults, ParsingStartsFromTheDefaults) {
    runtime_defaults rt;
    rt.language = "fr";
    rt.warm_cd_routes.push_back({});
    // Called directly because runtime_of starts from a fresh record and could not show the reset.
    parse_game_config_sections(rt, parse_toml("[audio]\nspu_hq = true\n"), kProjectDir);
    EXPECT_EQ(rt.language, "en");
    EXPECT_TRUE(rt.warm_cd_routes.empty());
    EXPECT_TRUE(rt.spu_hq);
}

TEST(Localization, LanguagePrecedenceAndOfferedLanguages) {
    // The order is [runtime] language, then [localization] default, then [localization] language.
    // With all three written the result is ja; without the [runtime] key it is fr, so default
    // beats language inside the same section.
    EXPECT_EQ(runtime_of("[localization]\nlanguage = \"de\"\ndefault = \"fr\"\n[runtime]\nlanguage = \"ja\"\n").language, "ja");
    EXPECT_EQ(runtime_of("[localization]\nlanguage = \"de\"\ndefault = \"fr\"\n").language, "fr");
    EXPECT_EQ(runtime_of("[localization]\nlanguage = \"de\"\n").language, "de");

    // Of four entries two survive. An empty or absent code drops the entry without an error, and
    // an absent label falls back to the code, so fr is labelled fr.
    const runtime_defaults rt = runtime_of(
        "[localization]\ncapture = false\nlanguages = [{code = \"en\", label = \"English\"}, {code = \"\", label = \"X\"}, "
        "{label = \"only a label\"}, {code = \"fr\"}]\n");
    EXPECT_FALSE(rt.capture);
    ASSERT_EQ(rt.languages.size(), 2u);
    EXPECT_EQ(rt.languages[0].code, "en");
    EXPECT_EQ(rt.languages[0].label, "English");
    EXPECT_EQ(rt.languages[1].code, "fr");
    EXPECT_EQ(rt.languages[1].label, "fr");

    // A value that isn't an array is ignored and leaves the list empty, whereas an array holding
    // something other than tables is a type error, as the cases below show.
    EXPECT_TRUE(runtime_of("[localization]\nlanguages = \"en\"\n").languages.empty());
    expect_runtime_outcomes({
        {"language not a string", "[localization]\nlanguage = 1\n", kTypeError},
        {"a language entry that is not a table", "[localization]\nlanguages = [1]\n", kTypeError},
    });
}

TEST(RuntimeSection, FillsTheRecord) {
    const runtime_defaults rt = runtime_of(
        "[runtime]\ndebug_port = 65535\nwindow_title = \"\"\ncontroller = \"DualShock\"\nmemcard_dir = \"cards\"\n"
        "disc_speed = \"whatever\"\ninstant_max_per_frame = 8\nfast_boot = true\nopenbios = false\n"
        "overlay_cache = true\noverlay_capture_persist_dir = \"caps/x\"\nturbo_loads = false\n"
        "idle_skip_store_counter_sites = [\"0x80010000\", \"0x80010000\"]\noverlay_autocompile_cmd = \"\"\n"
        "overlay_autocompile_cmd_tcc = \"tcc -shared\"\noverlay_backend = \"tcc\"\noverlay_region_floor = \"0x80010000\"\n"
        "overlay_native_block = [\"1f00\"]\n");
    EXPECT_TRUE(rt.has_debug_port);
    // 65535 is the highest port accepted; the next test covers 65536.
    EXPECT_EQ(rt.debug_port, 65535);
    EXPECT_TRUE(rt.has_window_title);
    // The controller name is lower-cased before it is checked and stored. In contrast, disc_speed
    // accepts any text here and keeps it unchanged.
    EXPECT_EQ(rt.controller, "dualshock");
    // memcard_dir comes back joined to the project folder, but overlay_capture_persist_dir below
    // stays relative, exactly as written.
    EXPECT_EQ(rt.memcard_dir, kProjectDir / "cards");
    EXPECT_TRUE(rt.has_disc_speed);
    EXPECT_EQ(rt.disc_speed, "whatever");
    EXPECT_EQ(rt.instant_max_per_frame, 8u);
    EXPECT_TRUE(rt.fast_boot);
    EXPECT_FALSE(rt.openbios);
    EXPECT_TRUE(rt.overlay_cache);
    EXPECT_EQ(rt.overlay_capture_persist_dir, "caps/x");
    // The flag records that the key was written, not its value: turbo_loads is false in the text
    // and the flag is still true.
    EXPECT_TRUE(rt.has_turbo_loads);
    EXPECT_FALSE(rt.has_offer_turbo_loads);
    EXPECT_EQ(rt.idle_skip_store_counter_sites, (std::vector<std::uint32_t>{0x80010000, 0x80010000}));
    // An empty command counts as not set, although an empty window_title above does set its flag.
    EXPECT_FALSE(rt.has_overlay_autocompile_cmd);
    EXPECT_TRUE(rt.has_overlay_autocompile_cmd_tcc);
    EXPECT_EQ(rt.overlay_autocompile_cmd_tcc, "tcc -shared");
    EXPECT_EQ(rt.overlay_backend, "tcc");
    EXPECT_TRUE(rt.has_overlay_region_floor);
    EXPECT_EQ(rt.overlay_region_floor, 0x80010000u);  // the prefix is kept
    // Read as hex without a prefix: "1f00" is 0x1F00.
    EXPECT_EQ(rt.overlay_native_block, (std::vector<std::uint32_t>{0x1F00}));
    // The floor may also be a TOML integer, and 0x7FFFFF, the last byte of main RAM, is still in
    // range.
    EXPECT_EQ(runtime_of("[runtime]\noverlay_region_floor = 0x7FFFFF\n").overlay_region_floor, 0x7FFFFFu);
}

// A port out of range is kept as the message the start-up warns with, not a failure.
TEST(RuntimeSection, ADebugPortOutOfRangeIsRefusedAlone) {
    // Cut to 16 bits, these values would turn into the plausible ports 0, 65535 and 4464 (70000 -
    // 65536), so the range has to be tested on the full integer.
    for (const auto& [value, text] : std::vector<std::pair<std::string, std::string>>{
             {"65536", "[runtime] debug_port out of range (0..65535): 65536"},
             {"-1", "[runtime] debug_port out of range (0..65535): -1"},
             {"70000", "[runtime] debug_port out of range (0..65535): 70000"}}) {
        const runtime_defaults rt = runtime_of("[runtime]\ndebug_port = " + value + "\nwindow_title = \"kept\"\n");
        EXPECT_FALSE(rt.has_debug_port) << value;
        EXPECT_EQ(rt.debug_port_refused, text);
        EXPECT_EQ(rt.window_title, "kept") << "the rest of the section is read";
    }
    // An accepted port leaves the refusal text empty, which is how the two outcomes are told
    // apart.
    EXPECT_EQ(runtime_of("[runtime]\ndebug_port = 65535\n").debug_port_refused, "");
}

TEST(RuntimeSection, Rules) {
    // The floor is judged by its physical address: 0x8000FFFF folds to 0xFFFF, one below the
    // minimum. Integers must be tested before they are narrowed, since 0x100010000 would shrink to
    // the valid 0x00010000 and -2146435072 would wrap to the valid 0x80100000. In a/../.. the
    // first .. only returns to the project folder and the second one leaves it. The controller
    // message quotes the lower-cased name.
    expect_runtime_outcomes({
        {"debug port 0", "[runtime]\ndebug_port = 0\n", ""},
        {"debug port as text", "[runtime]\ndebug_port = \"1\"\n", kTypeError},
        {"unknown controller", "[runtime]\ncontroller = \"Pad\"\n",
         "[runtime] controller must be 'digital' or 'dualshock', got 'pad'"},
        {"instant 0", "[runtime]\ninstant_max_per_frame = 0\n", "[runtime] instant_max_per_frame out of range (1..4096): 0"},
        {"instant 4097", "[runtime]\ninstant_max_per_frame = 4097\n",
         "[runtime] instant_max_per_frame out of range (1..4096): 4097"},
        {"capture folder outside the project", "[runtime]\noverlay_capture_persist_dir = \"a/../..\"\n",
         "runtime.overlay_capture_persist_dir must stay inside the project"},
        {"capture folder absolute", "[runtime]\noverlay_capture_persist_dir = \"/tmp\"\n",
         "runtime.overlay_capture_persist_dir must be project-relative"},
        {"counter site not hex", "[runtime]\nidle_skip_store_counter_sites = [\"q\"]\n",
         "config field 'runtime.idle_skip_store_counter_sites': expected hex string, got 'q' (invalid stoul argument)"},
        {"native block not hex", "[runtime]\noverlay_native_block = [\"\"]\n",
         "config field 'runtime.overlay_native_block': expected hex string, got '' (invalid stoul argument)"},
        {"flag not a boolean", "[runtime]\nidle_skip = 1\n", kTypeError},
        {"floor at 64 KiB in KSEG0", "[runtime]\noverlay_region_floor = \"0x80010000\"\n", ""},
        {"floor in KSEG1", "[runtime]\noverlay_region_floor = \"A07FFFFF\"\n", ""},
        {"floor below 64 KiB", "[runtime]\noverlay_region_floor = \"0x8000FFFF\"\n", kFloor + "0x8000FFFF"},
        {"floor past main RAM", "[runtime]\noverlay_region_floor = 0x800000\n", kFloor + "0x00800000"},
        {"floor integer past 32 bits", "[runtime]\noverlay_region_floor = 0x100010000\n", kFloor + "4295032832"},
        {"floor negative integer", "[runtime]\noverlay_region_floor = -2146435072\n", kFloor + "-2146435072"},
        {"floor not hex", "[runtime]\noverlay_region_floor = \"x\"\n",
         "config field 'runtime.overlay_region_floor': expected hex string, got 'x' (invalid stoul argument)"},
        {"floor as a boolean", "[runtime]\noverlay_region_floor = true\n", kTypeError},
        {"[runtime] not a table", "runtime = 1\n", kTypeError},
    });
}

// Each route gets its own arm_lba and the same single LBA, so the routes differ and a count test
// can't trip over the duplicate rule. As extra follows the keys of a route, it belongs to that
// route's table.
std::string routes(int count, const std::string& extra = "") {
    std::string text = "[runtime]\n";
    for (int i = 0; i < count; ++i)
        text += "[[runtime.warm_cd_routes]]\narm_lba = " + std::to_string(i) + "\nlbas = [100]\n" + extra;
    return text;
}

TEST(WarmCdRoutes, Rules) {
    const std::string entry0 = "[[runtime.warm_cd_routes]] entry 0";
    // Starts with 0 and appends 1 to 64, which makes 65 entries, one more than allowed.
    std::string lbas65 = "[runtime]\n[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = [0";
    for (int i = 1; i < 65; ++i) lbas65 += ", " + std::to_string(i);
    lbas65 += "]\n";
    // Two routes are duplicates when the arm and the first LBA agree; the rest of the list doesn't
    // count. So arm 0 with [100, 7] clashes with arm 0 and [100], while [101] is fine. The single
    // [runtime.warm_cd_route] table joins this comparison but doesn't shift the numbering, so the
    // first array element is still entry 0. In that case substr(10) cuts off the ten characters of
    // the "[runtime]" line that routes() begins with. LBAs end at 2147483647, which is 2^31 - 1.
    expect_runtime_outcomes({
        {"sixteen routes", routes(16), ""},
        {"seventeen routes", routes(17), "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
        {"empty array", "[runtime]\nwarm_cd_routes = []\n", "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
        {"not an array", "[runtime]\nwarm_cd_routes = 3\n", "[[runtime.warm_cd_routes]] must contain 1..16 routes"},
        {"entries not tables", "[runtime]\nwarm_cd_routes = [1]\n", "[[runtime.warm_cd_routes]] entries must be tables"},
        {"lbas missing", "[runtime]\n[[runtime.warm_cd_routes]]\narm_lba = 1\n", entry0 + " arm_lba and lbas are required"},
        {"negative arm", "[runtime]\n[[runtime.warm_cd_routes]]\narm_lba = -1\nlbas = [1]\n", entry0 + " arm_lba out of range: -1"},
        {"largest arm", "[runtime]\n[[runtime.warm_cd_routes]]\narm_lba = 2147483647\nlbas = [2147483647]\n", ""},
        {"arm past 31 bits", "[runtime]\n[[runtime.warm_cd_routes]]\narm_lba = 2147483648\nlbas = [1]\n",
         entry0 + " arm_lba out of range: 2147483648"},
        {"no lbas", "[runtime]\n[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = []\n", entry0 + " lbas must contain 1..64 entries"},
        {"65 lbas", lbas65, entry0 + " lbas must contain 1..64 entries"},
        {"lba out of range", "[runtime]\n[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = [5, -3]\n", entry0 + " LBA out of range: -3"},
        {"lbas not integers", "[runtime]\n[[runtime.warm_cd_routes]]\narm_lba = 1\nlbas = [\"5\"]\n", kTypeError},
        {"instant 0", routes(1, "instant_max_per_frame = 0\n"), entry0 + " instant_max_per_frame out of range (1..4096): 0"},
        {"instant 4096", routes(1, "instant_max_per_frame = 4096\n"), ""},
        {"second route names its index",
         routes(1) + "[[runtime.warm_cd_routes]]\narm_lba = 0\nlbas = [100, 7]\n",
         "[[runtime.warm_cd_routes]] entry 1 duplicates route arm 0 / first LBA 100"},
        {"same arm, other first LBA", routes(1) + "[[runtime.warm_cd_routes]]\narm_lba = 0\nlbas = [101]\n", ""},
        {"deprecated route takes part in the duplicate test",
         "[runtime.warm_cd_route]\narm_lba = 0\nlbas = [100]\n" + routes(1).substr(10),
         entry0 + " duplicates route arm 0 / first LBA 100"},
        {"deprecated route is named", "[runtime.warm_cd_route]\narm_lba = 0\n",
         "[runtime.warm_cd_route] arm_lba and lbas are required"},
    });
}

TEST(WarmCdRoutes, DeprecatedRouteComesFirstAndWarns) {
    // Capturing must begin before the parse, as the warning is written while the sections are
    // read.
    testing::internal::CaptureStderr();
    const runtime_defaults rt = runtime_of(
        "[runtime]\ninstant_max_per_frame = 8\n[runtime.warm_cd_route]\narm_lba = 9\nlbas = [10, 11]\n"
        "instant_max_per_frame = 2\n[[runtime.warm_cd_routes]]\narm_lba = 3\nlbas = [4]\n");
    // Ends the capture and compares all of stderr, so a second message of any kind would fail the
    // test too.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "morvelant: warning: [runtime.warm_cd_route] is deprecated; use [[runtime.warm_cd_routes]]\n");
    ASSERT_EQ(rt.warm_cd_routes.size(), 2u);
    EXPECT_EQ(rt.warm_cd_routes[0].arm_lba, 9u);
    EXPECT_EQ(rt.warm_cd_routes[0].lbas, (std::vector<std::uint32_t>{10, 11}));
    EXPECT_EQ(rt.warm_cd_routes[0].instant_max_per_frame, 2u);
    EXPECT_EQ(rt.warm_cd_routes[1].arm_lba, 3u);
    EXPECT_EQ(rt.warm_cd_routes[1].instant_max_per_frame, 32u);  // [runtime]'s own key does not apply
}

TEST(LegacyTiming, Rules) {
    // The bare header is enough to set has_legacy_timing. The mode is stock either way, so only
    // the flag tells an empty section from an absent one.
    const runtime_defaults empty = runtime_of("[cadenzo_timing]\n");
    EXPECT_TRUE(empty.has_legacy_timing);
    EXPECT_EQ(empty.legacy_timing_mode, "stock");
    // Both ends of the 0..60 range are accepted, and the mode is stored in lower case.
    const runtime_defaults set = runtime_of("[cadenzo_timing]\nmode = \"Tight\"\nextra_early = 0\nextra_late = 60\n");
    EXPECT_EQ(set.legacy_timing_mode, "tight");
    EXPECT_EQ(set.legacy_extra_late, 60);
    expect_runtime_outcomes({
        {"early above 60", "[cadenzo_timing]\nextra_early = 61\n", "[cadenzo_timing] extra_early out of range (0..60): 61"},
        {"late negative", "[cadenzo_timing]\nextra_late = -1\n", "[cadenzo_timing] extra_late out of range (0..60): -1"},
        {"not a table", "cadenzo_timing = 1\n", kTypeError},
    });
}

TEST(Timing, ScaleAndGates) {
    // Gate numbers are TOML integers here, not the hex strings that other address keys use.
    const std::string gate = "[[timing.guest_cycle_scale_gate]]\naddr = 0x80010000\nvalue = 1\n";
    std::string nine = "[timing]\n";
    for (int i = 0; i < 9; ++i) nine += gate;
    // The eight-gate text is the nine-gate text less one gate's length. A gate address must be a
    // multiple of its size, and the size is 4 unless written: 0x80010002 is refused by default and
    // accepted with size 2. With size 1 even 0xA07FFFFF, the last byte of main RAM, is valid.
    // Values past 32 bits are refused rather than truncated; 0x100000000 would otherwise become 0.
    expect_runtime_outcomes({
        {"scale 64", "[timing]\nguest_cycle_scale = 64\n", ""},
        {"scale 0", "[timing]\nguest_cycle_scale = 0\n", "[timing] guest_cycle_scale must be 1..64"},
        {"scale 65", "[timing]\nguest_cycle_scale = 65\n", "[timing] guest_cycle_scale must be 1..64"},
        {"eight gates", nine.substr(0, nine.size() - gate.size()), ""},
        {"nine gates", nine, "[timing] guest_cycle_scale_gate: at most 8 predicates"},
        {"gate without value", "[timing.guest_cycle_scale_gate]\naddr = 0x10\n", kMissingKey},
        {"gate not a table", "[timing]\nguest_cycle_scale_gate = 5\n", kTypeError},
        {"negative addr", "[timing.guest_cycle_scale_gate]\naddr = -4\nvalue = 0\n",
         "[timing] guest_cycle_scale_gate: addr must be 0..0xFFFFFFFF"},
        {"value past 32 bits", "[timing.guest_cycle_scale_gate]\naddr = 0x10\nvalue = 0x100000000\n",
         "[timing] guest_cycle_scale_gate: value must be 0..0xFFFFFFFF"},
        {"mask past 32 bits", "[timing.guest_cycle_scale_gate]\naddr = 0x10\nvalue = 0\nmask = 0x100000000\n",
         "[timing] guest_cycle_scale_gate: mask must be 0..0xFFFFFFFF"},
        {"size 3", "[timing.guest_cycle_scale_gate]\naddr = 0x10\nvalue = 0\nsize = 3\n",
         "[timing] guest_cycle_scale_gate: addr must be an aligned main-RAM address and size 1, 2 or 4"},
        {"halfword address, word size", "[timing.guest_cycle_scale_gate]\naddr = 0x80010002\nvalue = 0\n",
         "[timing] guest_cycle_scale_gate: addr must be an aligned main-RAM address and size 1, 2 or 4"},
        {"halfword address, halfword size", "[timing.guest_cycle_scale_gate]\naddr = 0x80010002\nvalue = 0\nsize = 2\n", ""},
        {"odd address, byte size", "[timing.guest_cycle_scale_gate]\naddr = 0xA07FFFFF\nvalue = 0\nsize = 1\n", ""},
        {"past main RAM", "[timing.guest_cycle_scale_gate]\naddr = 0x80800000\nvalue = 0\n",
         "[timing] guest_cycle_scale_gate: addr must be an aligned main-RAM address and size 1, 2 or 4"},
    });

    // A single [timing.guest_cycle_scale_gate] table is accepted as well as an array of tables,
    // and gives a list of one.
    const runtime_defaults one = runtime_of(
        "[timing]\nguest_cycle_scale = 3\nguest_cycle_scale_gated = true\nguest_cycle_scale_batch = true\n"
        "[timing.guest_cycle_scale_gate]\naddr = 0x800A0002\nsize = 2\nmask = 0xFF\nvalue = 7\n");
    EXPECT_EQ(one.guest_cycle_scale, 3u);
    EXPECT_TRUE(one.guest_cycle_scale_gated && one.guest_cycle_scale_batch);
    ASSERT_EQ(one.guest_cycle_scale_gate.size(), 1u);
    const cycle_scale_gate& g = one.guest_cycle_scale_gate[0];
    EXPECT_EQ(g.addr, 0x800A0002u);  // as written
    EXPECT_EQ(g.size, 2u);
    EXPECT_EQ(g.mask, 0xFFu);
    EXPECT_EQ(g.value, 7u);
    // The text is one gate in its [[...]] form without size or mask, so it shows their defaults: a
    // whole word with all bits compared. The gate is copied because runtime_of returns a temporary
    // that dies at the end of this statement; a reference would dangle.
    const cycle_scale_gate plain = runtime_of("[" + gate.substr(1)).guest_cycle_scale_gate.at(0);
    EXPECT_EQ(plain.size, 4u);
    EXPECT_EQ(plain.mask, 0xFFFFFFFFu);
}

// Relative paths are resolved against the folder of the loaded project, not a fixed one. The
// [video] key has to reach both cfg.runtime and the field of the same name on cfg itself, so a
// change to one must keep the other in step. A refusal in a runtime section fails the whole load
// with the same plain message.
TEST(RuntimeSections, TheLoaderFillsItsRuntimeMember) {
    game_toml_test::Project p;
    const game_config cfg = p.load(game_toml_test::doc() + "[runtime]\nmemcard_dir = \"cards\"\n[video]\noffer_vulkan = true\n");
    EXPECT_EQ(cfg.runtime.memcard_dir, p.folder() / "cards");
    EXPECT_TRUE(cfg.runtime.offer_vulkan);
    EXPECT_TRUE(cfg.offer_vulkan);
    EXPECT_EQ(p.outcome(game_toml_test::doc() + "[audio]\nbuffer_ms = 1\n"), "[audio] buffer_ms out of range (30..500): 1");
}

}  // namespace

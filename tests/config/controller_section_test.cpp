/*
 * Feeds short [controller], [audio] and [launcher] tables through the section_fixture helpers and
 * compares either the exact error text or the runtime_defaults record that results. The pad mode
 * parsers are also called directly, because the settings accept a word that game.toml refuses.
 * Together the cases pin down accepted ranges, which key wins when several set one value, and the
 * has_ flags that tell a written value from a default.
 */
#include "config/settings/display_codes.h"
#include "section_fixture.h"

namespace {

using namespace section_test;

const std::string kHybrid =
    "[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod policy, not a game.toml value. "
    "Use \"analog\" or \"digital\" here.";

// The fallback 7 is neither analog (1) nor digital (2), so a word that was not recognised can be
// told from one that was. Letter case is ignored. "hybrid" reads as 1 from the settings but is an
// error in game.toml.
TEST(PadMode, SettingsReadingAndGameTomlReading) {
    const struct {
        const char* text;
        std::uint32_t settings;  // parse_pad_mode with fallback 7
        bool game_refuses;
    } cases[] = {{"analog", 1, false}, {"ANALOG", 1, false}, {"digital", 2, false}, {"Digital", 2, false},
                 {"hybrid", 1, true},  {"HyBrId", 1, true},  {"analogue", 7, false}, {"", 7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_pad_mode(c.text, 7), c.settings);
        // Refused words go through a whole [controller] table so that the message a user would see
        // is compared; the others show that the check returns the same code as the settings
        // parser.
        if (c.game_refuses) {
            EXPECT_EQ(runtime_outcome(std::string("[controller]\ndefault_mode = \"") + c.text + "\"\n"), kHybrid);
        } else {
            EXPECT_EQ(check_pad_mode_selectable(c.text, 7), c.settings);
        }
    }
    // A null text counts as unrecognised and gives the fallback.
    EXPECT_EQ(parse_pad_mode(nullptr, 2), 2u);
}

// In these cases the key written later decides. In the first, default_analog = false sets both
// ports to 2, then p1_mode brings port 1 back to 1. A misspelt mode is not skipped: "digtal"
// replaces the 2 from default_analog with analog, 1.
TEST(ControllerSection, ModeKeysOverwriteInOrder) {
    const struct {
        const char* name;
        std::string keys;
        std::uint32_t p1, p2;
    } cases[] = {
        {"default_analog false, p1_mode analog", "default_analog = false\np1_mode = \"analog\"\n", 1, 2},
        {"p2_analog after default_analog", "default_analog = true\np2_analog = false\n", 1, 2},
        {"default_mode after the flags", "p1_analog = false\ndefault_mode = \"DIGITAL\"\n", 2, 2},
        {"a misspelt mode is analog", "default_analog = false\ndefault_mode = \"digtal\"\n", 1, 1},
        {"p2_mode last", "default_mode = \"digital\"\np2_mode = \"analog\"\n", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const runtime_defaults rt = runtime_of("[controller]\n" + c.keys);
        EXPECT_EQ(rt.p1_mode, c.p1);
        EXPECT_EQ(rt.p2_mode, c.p2);
        EXPECT_TRUE(rt.has_controller_defaults);
    }
    // Other [controller] keys do not raise the flag; lock_mode alone leaves it false.
    EXPECT_FALSE(runtime_of("[controller]\nlock_mode = true\n").has_controller_defaults);
}

TEST(ControllerSection, Rules) {
    // An empty third column means the table is accepted. Limits are tried on both sides, such as
    // deadzone 32767 and 32768. Shortcut names, unlike pad modes, are case-sensitive, so "Rewind"
    // is refused. The lone button has the wrong type, yet gives no error, since it is read only
    // when direct_shortcut is present.
    expect_runtime_outcomes({
        {"hybrid for one port", "[controller]\np2_mode = \"Hybrid\"\n", kHybrid},
        {"deadzone 32767", "[controller]\ndeadzone = 32767\n", ""},
        {"deadzone 32768", "[controller]\ndeadzone = 32768\n", "[controller] deadzone out of range (0..32767): 32768"},
        {"anti-deadzone negative", "[controller]\nanti_deadzone = -1\n",
         "[controller] anti_deadzone out of range (0..32767): -1"},
        {"multitap port 3", "[controller]\nmultitap_port = 3\n", "[controller] multitap_port must be 1 or 2, got 3"},
        {"multitap port 0", "[controller]\nmultitap_port = 0\n", "[controller] multitap_port must be 1 or 2, got 0"},
        {"unknown shortcut", "[controller]\ndirect_shortcut = \"Rewind\"\ndirect_shortcut_button = \"l3\"\n",
         "[controller] direct_shortcut must be rewind, save_state_menu, fast_forward or fast_forward_toggle, got 'Rewind'"},
        {"shortcut without button", "[controller]\ndirect_shortcut = \"rewind\"\n",
         "[controller] direct_shortcut needs direct_shortcut_button"},
        {"button alone is not read", "[controller]\ndirect_shortcut_button = 5\n", ""},
        {"default_analog as text", "[controller]\ndefault_analog = \"yes\"\n", kTypeError},
        {"buffer 30", "[audio]\nbuffer_ms = 30\n", ""},
        {"buffer 29", "[audio]\nbuffer_ms = 29\n", "[audio] buffer_ms out of range (30..500): 29"},
        {"buffer 501", "[audio]\nbuffer_ms = 501\n", "[audio] buffer_ms out of range (30..500): 501"},
        {"quick controls as text", "[launcher]\nquick_controls = \"on\"\n", kTypeError},
    });
}

TEST(ControllerSection, FillsTheRecord) {
    const runtime_defaults rt = runtime_of(
        "[launcher]\nquick_controls = true\n[audio]\nbuffer_ms = 500\nspu_hq = true\n"
        "[controller]\np1_device = \"jogcon\"\np2_device = \"\"\nlock_mode = true\nlock_device = true\ndeadzone = 0\n"
        "multitap_port = 2\nmultitap = false\nmultitap_analog = false\nlegacy_pad_config = true\n"
        "direct_shortcut = \"fast_forward_toggle\"\ndirect_shortcut_button = \"r3\"\n"
        "experimental_jogcon_force_feedback = true\nexperimental_jogcon_force_feedback_invert = true\nanti_deadzone = 300\n");
    EXPECT_TRUE(rt.quick_controls);
    // 500 is the upper limit itself, so the range includes both ends.
    EXPECT_EQ(rt.audio_buffer_ms, 500u);
    EXPECT_TRUE(rt.spu_hq);
    EXPECT_TRUE(rt.has_p1_device);
    EXPECT_EQ(rt.p1_device, "jogcon");
    // An empty device name counts as not given.
    EXPECT_FALSE(rt.has_p2_device);
    EXPECT_TRUE(rt.lock_mode && rt.lock_device && rt.legacy_pad_config);
    // Zero is a valid deadzone, so only the flag tells it from a key that was left out. The
    // multitap switches written as false work the same way.
    EXPECT_TRUE(rt.has_deadzone);
    EXPECT_EQ(rt.deadzone, 0u);
    EXPECT_TRUE(rt.has_multitap_port);
    EXPECT_EQ(rt.multitap_port, 2u);
    EXPECT_TRUE(rt.has_multitap && rt.has_multitap_analog);
    EXPECT_FALSE(rt.multitap || rt.multitap_analog);
    EXPECT_EQ(rt.direct_shortcut, "fast_forward_toggle");
    EXPECT_EQ(rt.direct_shortcut_button, "r3");
    EXPECT_TRUE(rt.experimental_jogcon_force_feedback && rt.experimental_jogcon_force_feedback_invert);
    EXPECT_TRUE(rt.has_anti_deadzone);
    EXPECT_EQ(rt.anti_deadzone, 300u);
    // Without a shortcut the button is dropped, even when its name is valid.
    EXPECT_TRUE(runtime_of("[controller]\ndirect_shortcut_button = \"r3\"\n").direct_shortcut_button.empty());
}

}  // namespace

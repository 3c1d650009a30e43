// The live settings against settings.toml in a temporary folder: what a save writes, what
// it keeps of edits made elsewhere, what it refuses, and what attach reads and resets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "config/settings/settings_reader.h"
#include "files.h"
#include "game/settings/live.h"
#include "host/host_services.h"
#include "keybinds_folder.h"
#include "temp_dir.h"

namespace s = vantorque::settings;

namespace {

// Runs load_at_start, the record functions and save against a real file, checking both the live
// state and the text on disk. Changes are recorded first and reach the file at the next successful
// save, which merges them into what the file holds by then. The live state is global, so the
// fixture resets it on both sides of a test, along with the replay variable that changes what
// attaching does.
class LiveSettings : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("PSX_VANTORQUE_CAPSULE_REPLAY");
        s::reset_live_state();
        path_ = dir_.path() + "/settings.toml";
        host_set_settings_path(path_);
    }
    void TearDown() override {
        // The folder is removed after this, when the members are destroyed, so the host must not
        // keep its path.
        host_set_settings_path({});
        s::reset_live_state();
        unsetenv("PSX_VANTORQUE_CAPSULE_REPLAY");
    }
    void write(const std::string& text) { dir_.write("settings.toml", text); }
    std::string text() const { return vt_test::read_file(path_); }
    // Read back through the settings reader, so tests compare values and not the file's layout.
    user_settings file() const { return load_settings_toml(path_); }

    vt_test::TempDir dir_;
    KeybindsFolder keys_;
    std::string path_;
};

TEST_F(LiveSettings, ASaveWithoutChangesWritesNothing) {
    s::load_at_start();
    ASSERT_EQ(s::status_text, "Settings loaded");
    // With nothing recorded, a save succeeds without creating the file or touching the status
    // line.
    EXPECT_TRUE(s::save());
    EXPECT_EQ(text(), "") << "no file made";
    EXPECT_EQ(s::status_text, "Settings loaded") << "the status line stays";
}

TEST_F(LiveSettings, AdaptiveVsyncIsSavedAsItsMode) {
    s::load_at_start();
    s::record_vsync(-1);
    // The change stays recorded until the save has worked; the list of changes is empty
    // afterwards.
    EXPECT_TRUE(s::is_changed("video.vsync"));
    ASSERT_TRUE(s::save()) << s::status_text;
    EXPECT_EQ(s::status_text, "Settings saved");
    const user_settings f = file();
    EXPECT_TRUE(f.has_vsync);
    EXPECT_EQ(f.vsync, -1);
    // The file holds the word, not -1, and the reader turns it back into -1.
    EXPECT_NE(text().find("vsync             = \"adaptive\""), std::string::npos) << text();
    EXPECT_TRUE(s::changed_options.empty());
}

TEST_F(LiveSettings, AHandEditOfAnotherKeySurvivesASave) {
    write("[audio]\nmaster_volume = 50\n");
    s::load_at_start();
    // The live record still holds a volume of 50 from the load. The save must take 30 from the
    // file and add only the recorded mouse aim, or this edit would be lost.
    write("[audio]\nmaster_volume = 30\n[vantorque]\nhud_scale = 80\n");  // another program's edit
    s::record_change("vantorque.mouse_aim", 1);
    ASSERT_TRUE(s::save()) << s::status_text;
    const user_settings f = file();
    EXPECT_EQ(f.master_volume, 30);
    EXPECT_EQ(f.game.hud_scale.value, 80);
    EXPECT_TRUE(f.game.mouse_aim.set && f.game.mouse_aim.value);
}

TEST_F(LiveSettings, ABrokenFileIsLeftUntouchedUntilMended) {
    s::load_at_start();
    const std::string broken = "[audio\nmaster_volume = = 3\n";
    write(broken);
    s::record_change("vantorque.mouse_aim", 1);
    EXPECT_FALSE(s::save());
    EXPECT_TRUE(s::status_is_error);
    EXPECT_EQ(s::status_text, "settings.toml is invalid; it was left untouched");
    EXPECT_EQ(text(), broken);
    EXPECT_TRUE(s::is_changed("vantorque.mouse_aim")) << "the change waits";

    write("[audio]\nmaster_volume = 40\n");
    // Nothing is recorded again: the change kept from the failed save goes into the mended file,
    // next to its volume of 40.
    ASSERT_TRUE(s::save()) << s::status_text;
    EXPECT_FALSE(s::status_is_error);
    const user_settings f = file();
    EXPECT_TRUE(f.game.mouse_aim.value);
    EXPECT_EQ(f.master_volume, 40);
}

TEST_F(LiveSettings, ABrokenFileAtAttachIsNotApplied) {
    write("not = toml = at all\n");
    s::load_at_start();
    EXPECT_FALSE(s::settings_applied);
    EXPECT_EQ(s::status_text, "settings.toml is invalid; saved menu values were not applied");
}

TEST_F(LiveSettings, AttachResetsADiagnosticViewOutsideAReplay) {
    struct Case {
        bool replay;
        const char* saved;
    };
    // Play comes first because the replay variable, once set, stays until TearDown.
    for (const Case c : {Case{false, "off"}, Case{true, "depth"}}) {
        SCOPED_TRACE(c.replay ? "replay" : "play");
        s::reset_live_state();
        if (c.replay) setenv("PSX_VANTORQUE_CAPSULE_REPLAY", "1", 1);
        write("[vantorque]\ndiagnostic_view = \"depth\"\n");
        // There is no save here: the load itself writes "off" to the file outside a replay, and it
        // leaves no change waiting.
        s::load_at_start();
        EXPECT_TRUE(s::settings_applied);
        EXPECT_NE(text().find(std::string("diagnostic_view = \"") + c.saved + "\""), std::string::npos) << text();
        EXPECT_FALSE(s::diagnostic_view_changed);
    }
}

TEST_F(LiveSettings, ChangesBeforeAnAttachSurviveIt) {
    write("[vantorque]\nmouse_aim = false\n");
    // Recorded before the file is read, this must win over the file's false and still count as
    // unsaved afterwards.
    s::record_change("vantorque.mouse_aim", 1);
    s::load_at_start();
    EXPECT_EQ(s::live_settings.game.mouse_aim.value, true);
    EXPECT_TRUE(s::is_changed("vantorque.mouse_aim"));
}

TEST_F(LiveSettings, NoPathAppliesNothing) {
    host_set_settings_path({});
    // The file exists but the host has no path to it, so it must be neither read nor, in the
    // failed save below, changed.
    write("[vantorque]\ndiagnostic_view = \"depth\"\n");
    s::load_at_start();
    EXPECT_FALSE(s::settings_applied);
    EXPECT_EQ(s::status_text, "Runtime settings path is unavailable");
    EXPECT_FALSE(s::live_settings.game.diagnostic_view.set);
    s::record_change("vantorque.mouse_aim", 1);
    EXPECT_FALSE(s::save());
    EXPECT_TRUE(s::status_is_error);
    EXPECT_EQ(text(), "[vantorque]\ndiagnostic_view = \"depth\"\n");
}

// The wrappers that record more than the one value they are given.
TEST_F(LiveSettings, RecordingWrappers) {
    unsetenv("PSX_VANTORQUE_MOUSE_SENSITIVITY_Y");
    s::record_horizontal_sensitivity(1.5);
    EXPECT_DOUBLE_EQ(s::live_settings.game.horizontal_sensitivity.value, 1.5);
    // Recording the horizontal speed also records whether the vertical speed is separate, though
    // the caller gave just one value.
    EXPECT_TRUE(s::is_changed("vantorque.separate_vertical_speed")) << "frozen from the controls";
    s::record_supersampling(3);
    EXPECT_EQ(s::live_settings.supersampling, 3);
    s::record_language_disc("/discs/fr.cue");
    EXPECT_EQ(s::chosen_language_disc, "/discs/fr.cue");
    user_settings target = settings_defaults();
    // Carries the recorded changes onto a fresh record of defaults, with no file involved.
    s::merge_changes(target);
    EXPECT_EQ(target.supersampling, 3);
    EXPECT_EQ(target.game.language_disc.value, "/discs/fr.cue");
    EXPECT_DOUBLE_EQ(target.game.horizontal_sensitivity.value, 1.5);
}

}  // namespace

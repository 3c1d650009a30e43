// The text of settings.toml: which keys, in which order, with which spacing.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "config/settings/display_codes.h"
#include "game/settings/settings_table.h"
#include "config/settings/settings_writer.h"

namespace fs = std::filesystem;

namespace {

std::string quoted(const std::string& text) { return quote_toml_string(text); }

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string flag(bool v) { return v ? "true" : "false"; }

// One section: its lines are kept until the end so that an empty one is left out.
struct section {
    std::vector<std::string> lines;
    // The lead holds the key, its padding and the equals sign. The value is built by the caller
    // even when the key is absent.
    void add(bool present, const char* lead, const std::string& value) {
        if (present) lines.push_back(lead + value);
    }
    void add(bool present, const char* lead, std::int32_t value) { add(present, lead, std::to_string(value)); }
    // A bare string literal would pick this overload, because pointer to bool is a standard
    // conversion and beats the one to std::string, and it would be written as true. Text values
    // therefore arrive as std::string from quoted().
    void add(bool present, const char* lead, bool value) { add(present, lead, flag(value)); }
};

const char* renderer_name(std::int32_t code) {
    return code == 2 ? "vulkan" : code == 1 ? "opengl" : "software";
}

// Turns the codes of read_video back into one word each, so synonyms do not survive: "off" loads
// as 0 and is saved as "immediate", "vsync" comes back as "on".
const char* vsync_name(std::int32_t code) {
    if (code == 0) return "immediate";
    if (code < 0) return "adaptive";
    return code == 2 ? "vrr" : "on";
}

// The order of the calls is the order in the file. turbo_loads has no line, so a save removes that
// key, and fullscreen goes out as a number even if it was read as true.
section video_keys(const user_settings& s) {
    section k;
    k.add(s.has_supersampling, "supersampling     = ", s.supersampling);
    k.add(s.has_renderer, "renderer          = ", quoted(renderer_name(s.renderer)));
    k.add(s.has_window_width, "window_width      = ", s.window_width);
    k.add(s.has_fov_scale, "fov_scale         = ", number(s.fov_scale));
    k.add(s.has_auto_skip_fmv, "auto_skip_fmv     = ", s.auto_skip_fmv);
    k.add(s.has_fast_boot, "fast_boot         = ", s.fast_boot);
    k.add(s.has_bios_hle, "bios_hle          = ", s.bios_hle);
    k.add(s.has_fullscreen, "fullscreen        = ", s.fullscreen);
    k.add(s.has_low_latency_input, "low_latency_input = ", s.low_latency_input);
    k.add(s.render_thread.set, "render_thread = ", s.render_thread.value);
    k.add(s.has_present_thread, "present_thread = ", s.present_thread);
    k.add(s.has_frame_generation, "frame_generation = ", s.frame_generation);
    k.add(s.has_vsync, "vsync             = ", quoted(vsync_name(s.vsync)));
    k.add(s.has_frame_interpolation, "frame_interpolation = ", s.frame_interpolation);
    k.add(s.has_frame_interpolation_fps, "frame_interpolation_fps = ", s.frame_interpolation_fps);
    // A settings UI can set the field without passing the reader's range test, so the range is
    // tested again and a value outside it leaves the key out.
    k.add(s.has_frame_interpolation_blend && s.frame_interpolation_blend >= 0 && s.frame_interpolation_blend <= 2,
          "frame_interpolation_blend = ", s.frame_interpolation_blend);
    k.add(s.has_aspect_ratio, "aspect_ratio      = ",
          quoted(std::to_string(s.aspect_width) + ":" + std::to_string(s.aspect_height)));
    k.add(s.has_adaptive_view, "adaptive_view     = ", s.adaptive_view);
    return k;
}

section hotkey_keys(const user_settings& s) {
    section k;
    k.add(s.has_rewind_pad, "rewind_pad = ", s.rewind_pad);
    k.add(s.has_save_state_menu_pad, "save_state_menu_pad = ", s.save_state_menu_pad);
    k.add(s.has_fast_forward_speed, "fast_forward_speed = ", number(clamp_fast_forward_speed(s.fast_forward_speed)));
    k.add(s.has_fast_forward_mode, "fast_forward_mode = ", quoted(s.fast_forward_toggle ? "toggle" : "hold"));
    k.add(s.has_fast_forward_pad, "fast_forward_pad = ", s.fast_forward_pad);
    k.add(s.has_fast_forward_toggle_pad, "fast_forward_toggle_pad = ", s.fast_forward_toggle_pad);
    return k;
}

// The player keys have names made at run time, so they are pushed directly instead of through
// add(). The boolean form is not written back: p1_analog = false loads as mode 2 and is saved as
// p1_mode = "digital".
section controller_keys(const user_settings& s) {
    section k;
    for (int p = 0; p < SETTINGS_PLAYERS; ++p) {
        const std::string n = "p" + std::to_string(p + 1);
        if (s.has_pad_device[p]) k.lines.push_back(n + "_device = " + quoted(s.pad_device[p]));
        if (s.has_pad_mode[p]) k.lines.push_back(n + "_mode   = " + quoted(s.pad_mode[p] == 2 ? "digital" : "analog"));
        if (s.has_pad_deadzone[p]) k.lines.push_back(n + "_deadzone = " + std::to_string(s.pad_deadzone[p]));
    }
    k.add(s.has_multitap, "multitap  = ", s.multitap);
    k.add(s.has_multitap_analog, "multitap_analog = ", s.multitap_analog);
    k.add(s.has_jogcon_force_feedback, "jogcon_force_feedback = ", s.jogcon_force_feedback);
    k.add(s.has_deadzone || s.has_pad_deadzone[0], "deadzone  = ",
          s.has_pad_deadzone[0] ? s.pad_deadzone[0] : s.deadzone);
    return k;
}

// The CR is written by hand, so the stream must not translate line ends: a text-mode file on
// Windows would turn this into CR CR LF.
void put(std::ostream& out, const std::string& line) { out << line << "\r\n"; }

// The empty line comes before the header, not after the keys, so a section left out leaves no gap
// behind.
void put_section(std::ostream& out, const char* header, const section& keys) {
    if (keys.lines.empty()) return;
    put(out, "");
    put(out, header);
    for (const std::string& line : keys.lines) put(out, line);
}

}  // namespace

// [video] is written directly and not through put_section, so its header is there even when no
// video key is present; read back, an empty table sets nothing.
void write_settings_text(std::ostream& out, const user_settings& s, const fs::path& folder) {
    const auto path_text = [&](const fs::path& p) {
        return quoted(settings_path_to_utf8(relative_to_settings_folder(p, folder)));
    };
    put(out, "# morvelant user settings - written by settings UIs. Safe to hand-edit.");
    put(out, "# Overrides the bundled game.toml; the command line overrides this file.");
    put(out, "");
    put(out, "[video]");
    for (const std::string& line : video_keys(s).lines) put(out, line);

    put_section(out, "[hotkeys]", hotkey_keys(s));

    section audio;
    audio.add(s.has_master_volume, "master_volume = ", s.master_volume);
    audio.add(s.has_muted, "muted = ", s.muted);
    put_section(out, "[audio]", audio);

    section launcher;
    launcher.add(s.has_skip_launcher, "skip_launcher = ", s.skip_launcher);
    put_section(out, "[launcher]", launcher);

    section netplay;
    // The reader drops an empty string anyway, so leaving the key out gives the same record at the
    // next load.
    netplay.add(s.has_player_name && !s.player_name.empty(), "player_name = ", quoted(s.player_name));
    netplay.add(s.has_lobby_url && !s.lobby_url.empty(), "lobby_url = ", quoted(s.lobby_url));
    put_section(out, "[netplay]", netplay);

    section bios;
    // path_text runs even while the flag is clear; the default empty path is returned by
    // relative_to_settings_folder before it looks at the disk.
    bios.add(s.has_bios_path, "path = ", path_text(s.bios_path));
    put_section(out, "[bios]", bios);

    section disc;
    disc.add(s.has_disc_path, "path = ", path_text(s.disc_path));
    disc.add(s.has_disc_selected, "selected = ", s.disc_selected);
    put_section(out, "[disc]", disc);

    section memcard;
    memcard.add(s.has_memcard_dir, "dir     = ", path_text(s.memcard_dir));
    memcard.add(s.has_card1, "card1   = ", path_text(s.card1));
    memcard.add(s.has_card2, "card2   = ", path_text(s.card2));
    memcard.add(s.has_enable1, "enable1 = ", s.enable1);
    memcard.add(s.has_enable2, "enable2 = ", s.enable2);
    put_section(out, "[memcard]", memcard);

    put_section(out, "[controller]", controller_keys(s));

    section localization;
    localization.add(s.has_language, "language = ", quoted(s.language));
    put_section(out, "[localization]", localization);

    section timing;
    timing.add(s.has_timing_mode, "mode = ", quoted(s.timing_mode));
    timing.add(s.has_timing_extra_early, "extra_early = ", s.timing_extra_early);
    timing.add(s.has_timing_extra_late, "extra_late = ", s.timing_extra_late);
    put_section(out, "[cadenzo_timing]", timing);

    // The game layer writes straight to the stream, so its empty line, header and line ends are
    // its own to supply.
    write_game_settings(out, s);
}

/*
 * Turns settings.toml into a user_settings record. The loader starts from the defaults, parses the
 * whole text before it takes a single key, then walks a table that pairs section names with reader
 * functions and hands the parsed root to the game layer last. The section readers share a few
 * typed helpers that look a key up, test it and set the value together with its presence flag.
 * Those flags start out clear, and some readers rely on that when they test a flag right after a
 * lookup.
 */
#include "config/settings/settings_reader.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <toml.hpp>

#include "config/toml_read.h"

#include "config/settings/display_codes.h"
#include "game/settings/settings_table.h"
#include "config/value_readers.h"

namespace fs = std::filesystem;

namespace {

// Each reader below leaves the field and its flag alone unless the value has the
// right TOML type and passes the key's rule.

const toml::value* find_key(const toml::value& section, const char* key) {
    // at() throws on a missing key, so contains() is asked first and absence becomes a null
    // pointer.
    return section.contains(key) ? &section.at(key) : nullptr;
}

// Numbers are not converted: 1 is not taken for true. That is why read_video asks for fullscreen
// twice, first as an integer and then as a boolean.
void read_bool(const toml::value& section, const char* key, bool& has, bool& value) {
    const toml::value* v = find_key(section, key);
    if (!v || !v->is_boolean()) return;
    value = v->as_boolean();
    has = true;
}

// Range checks are made on the 64-bit TOML integer, so a negative value fails 0..N.
void read_int(const toml::value& section, const char* key, std::int64_t lo, std::int64_t hi, bool& has,
              std::int32_t& value) {
    const toml::value* v = find_key(section, key);
    if (!v || !v->is_integer()) return;
    const std::int64_t n = v->as_integer();
    if (n < lo || n > hi) return;
    value = static_cast<std::int32_t>(n);
    has = true;
}

// Keys kept as 32-bit values are cut to 32 bits before any rule.
bool read_int32(const toml::value& section, const char* key, std::int32_t& out) {
    const toml::value* v = find_key(section, key);
    if (!v || !v->is_integer()) return false;
    // Going through the unsigned type keeps the low 32 bits: 4294967298 arrives as 2 and
    // 4294967295 as -1.
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v->as_integer()));
    return true;
}

// Integers count as well, so 1 and 1.0 read alike. No range is applied, and TOML's inf and nan
// come through, so a caller that needs bounds tests them itself, as read_hotkeys does.
bool read_number(const toml::value& section, const char* key, double& out) {
    const toml::value* v = find_key(section, key);
    if (!v) return false;
    if (v->is_floating()) out = v->as_floating();
    else if (v->is_integer()) out = static_cast<double>(v->as_integer());
    else return false;
    return true;
}

// The result points into the parsed tree and is null for a missing key or another type. An empty
// string still gives a valid pointer, so callers that treat empty as absent must test for it.
const std::string* read_string(const toml::value& section, const char* key) {
    const toml::value* v = find_key(section, key);
    return v && v->is_string() ? &v->as_string().str : nullptr;
}

// An empty string counts as absent: player_name = "" leaves the flag clear and the default in
// place.
void read_text(const toml::value& section, const char* key, bool& has, std::string& value) {
    const std::string* s = read_string(section, key);
    if (!s || s->empty()) return;
    value = *s;
    has = true;
}

void read_path(const toml::value& section, const char* key, bool& has, fs::path& value) {
    const std::string* s = read_string(section, key);
    if (!s || s->empty()) return;
    value = settings_path_from_utf8(*s);
    has = true;
}

// Several words may share a code, as "on" and "vsync" do, so a save can replace one spelling with
// another.
struct word_code {
    const char* word;
    std::int32_t code;
};

// A string from a fixed list of words, matched exactly.
template <std::size_t N>
void read_word(const toml::value& section, const char* key, const word_code (&words)[N], bool& has,
               std::int32_t& value) {
    const std::string* s = read_string(section, key);
    if (!s) return;
    for (const word_code& w : words) {
        if (*s == w.word) {
            value = w.code;
            has = true;
            return;
        }
    }
}

constexpr std::int64_t kPadCodeMax = 2098151;

void read_video(const toml::value& t, user_settings& s) {
    static const word_code renderers[] = {{"software", 0}, {"opengl", 1}, {"vulkan", 2}};
    read_word(t, "renderer", renderers, s.has_renderer, s.renderer);
    read_int(t, "supersampling", 1, 8, s.has_supersampling, s.supersampling);
    read_int(t, "window_width", 640, 7680, s.has_window_width, s.window_width);
    if (read_number(t, "fov_scale", s.fov_scale)) s.has_fov_scale = true;
    read_bool(t, "auto_skip_fmv", s.has_auto_skip_fmv, s.auto_skip_fmv);
    read_bool(t, "turbo_loads", s.has_turbo_loads, s.turbo_loads);
    read_bool(t, "fast_boot", s.has_fast_boot, s.fast_boot);
    read_bool(t, "bios_hle", s.has_bios_hle, s.bios_hle);

    // fullscreen may be a number or a boolean. The integer form is tried first; failing that, true
    // becomes 1 and false 0. With neither type got_mode stays false and the field is left alone.
    std::int32_t mode = 0;
    bool got_mode = read_int32(t, "fullscreen", mode);
    if (!got_mode) {
        bool flag = false;
        read_bool(t, "fullscreen", got_mode, flag);
        mode = flag ? 1 : 0;
    }
    if (got_mode) {
        // The unsigned compare catches negatives too: -1 becomes 4294967295, which is above 2.
        // Unlike in read_int, a number outside 0..2 is not dropped but taken as 0 with the flag
        // set, so 3 means windowed and is saved as 0.
        s.fullscreen = static_cast<std::uint32_t>(mode) > 2 ? 0 : mode;
        s.has_fullscreen = true;
    }

    read_bool(t, "low_latency_input", s.has_low_latency_input, s.low_latency_input);
    read_bool(t, "render_thread", s.render_thread.set, s.render_thread.value);
    read_bool(t, "present_thread", s.has_present_thread, s.present_thread);
    read_bool(t, "frame_generation", s.has_frame_generation, s.frame_generation);
    static const word_code vsyncs[] = {{"on", 1}, {"vsync", 1}, {"off", 0}, {"immediate", 0}, {"adaptive", -1},
                                       {"vrr", 2}};
    read_word(t, "vsync", vsyncs, s.has_vsync, s.vsync);
    read_bool(t, "frame_interpolation", s.has_frame_interpolation, s.frame_interpolation);
    std::int32_t fps = 0;
    if (read_int32(t, "frame_interpolation_fps", fps) && (fps == 0 || (fps >= 30 && fps <= 1000))) {
        s.frame_interpolation_fps = fps;
        s.has_frame_interpolation_fps = true;
    }
    read_int(t, "frame_interpolation_blend", 0, 2, s.has_frame_interpolation_blend, s.frame_interpolation_blend);
    if (const std::string* ratio = read_string(t, "aspect_ratio")) {
        // Parsed into locals and copied only on success, so rejected text cannot change one half
        // of the pair.
        std::int32_t w = 0, h = 0;
        if (parse_aspect_ratio(ratio->c_str(), &w, &h)) {
            s.aspect_width = w;
            s.aspect_height = h;
            s.has_aspect_ratio = true;
        }
    }
    read_bool(t, "adaptive_view", s.has_adaptive_view, s.adaptive_view);
}

void read_hotkeys(const toml::value& t, user_settings& s) {
    read_int(t, "rewind_pad", 0, kPadCodeMax, s.has_rewind_pad, s.rewind_pad);
    read_int(t, "save_state_menu_pad", 0, kPadCodeMax, s.has_save_state_menu_pad, s.save_state_menu_pad);
    double speed = 0;
    // A speed outside 1..5 is dropped, not pulled to the nearer end: 6 leaves the default 4.0 and
    // a clear flag.
    if (read_number(t, "fast_forward_speed", speed) && std::isfinite(speed) && speed >= 1.0 && speed <= 5.0) {
        s.fast_forward_speed = clamp_fast_forward_speed(speed);
        s.has_fast_forward_speed = true;
    }
    static const word_code modes[] = {{"hold", 0}, {"toggle", 1}};
    // read_word yields an integer code while the field is a bool, hence the local. It is copied
    // only when a word matched, so an unknown word leaves the default.
    std::int32_t toggle = 0;
    read_word(t, "fast_forward_mode", modes, s.has_fast_forward_mode, toggle);
    if (s.has_fast_forward_mode) s.fast_forward_toggle = toggle != 0;
    read_int(t, "fast_forward_pad", 0, kPadCodeMax, s.has_fast_forward_pad, s.fast_forward_pad);
    read_int(t, "fast_forward_toggle_pad", 0, kPadCodeMax, s.has_fast_forward_toggle_pad, s.fast_forward_toggle_pad);
}

void read_disc(const toml::value& t, user_settings& s) {
    read_path(t, "path", s.has_disc_path, s.disc_path);
    std::int32_t selected = 0;
    if (read_int32(t, "selected", selected)) {
        // Disc numbers start at 1, so 0 and negatives are raised to 1 and still count as given; no
        // upper bound is applied here.
        s.disc_selected = selected < 1 ? 1 : selected;
        s.has_disc_selected = true;
    }
}

void read_memcard(const toml::value& t, user_settings& s) {
    read_path(t, "dir", s.has_memcard_dir, s.memcard_dir);
    read_path(t, "card1", s.has_card1, s.card1);
    read_path(t, "card2", s.has_card2, s.card2);
    read_bool(t, "enable1", s.has_enable1, s.enable1);
    read_bool(t, "enable2", s.has_enable2, s.enable2);
}

void read_timing(const toml::value& t, user_settings& s) {
    if (const std::string* text = read_string(t, "mode")) {
        const std::string mode = lower_ascii(*text);
        for (const char* known : {"stock", "off", "medium", "permissive", "easy", "custom"}) {
            if (mode == known) {
                s.timing_mode = mode;
                s.has_timing_mode = true;
            }
        }
    }
    read_int(t, "extra_early", 0, 60, s.has_timing_extra_early, s.timing_extra_early);
    read_int(t, "extra_late", 0, 60, s.has_timing_extra_late, s.timing_extra_late);
}

void read_controller(const toml::value& t, user_settings& s) {
    for (int p = 0; p < SETTINGS_PLAYERS; ++p) {
        const std::string n = "p" + std::to_string(p + 1);
        read_text(t, (n + "_device").c_str(), s.has_pad_device[p], s.pad_device[p]);
        bool analog = true;
        bool has_analog = false;
        read_bool(t, (n + "_analog").c_str(), has_analog, analog);
        if (has_analog) {
            s.pad_mode[p] = analog ? PAD_MODE_ANALOG : PAD_MODE_DIGITAL;
            s.has_pad_mode[p] = true;
        }
        // Read after the boolean _analog key, so _mode wins when a file has both. Any string sets
        // the flag, whatever parse_pad_mode makes of it.
        if (const std::string* mode = read_string(t, (n + "_mode").c_str())) {
            s.pad_mode[p] = static_cast<std::int32_t>(parse_pad_mode(mode->c_str(), PAD_MODE_ANALOG));
            s.has_pad_mode[p] = true;
        }
        read_int(t, (n + "_deadzone").c_str(), 0, 32767, s.has_pad_deadzone[p], s.pad_deadzone[p]);
    }
    read_bool(t, "multitap", s.has_multitap, s.multitap);
    read_bool(t, "multitap_analog", s.has_multitap_analog, s.multitap_analog);
    read_bool(t, "jogcon_force_feedback", s.has_jogcon_force_feedback, s.jogcon_force_feedback);
    read_int(t, "deadzone", 0, 32767, s.has_deadzone, s.deadzone);
    if (!s.has_deadzone) return;
    // Read after the players' own keys, so a player's own dead zone wins.
    for (int p = 0; p < SETTINGS_PLAYERS; ++p) {
        // With deadzone = 5000 and p2_deadzone = 3000, player 2 keeps 3000 and the others take
        // 5000. Their flags are set as well, so the next save writes a _deadzone line for each
        // player.
        if (s.has_pad_deadzone[p]) continue;
        s.pad_deadzone[p] = s.deadzone;
        s.has_pad_deadzone[p] = true;
    }
}

void read_sections(const toml::value& root, user_settings& s) {
    using reader = void (*)(const toml::value&, user_settings&);
    // Sections are read in this order, whatever their order in the file. A name without an entry
    // here is passed over. The lambdas capture nothing, which is what lets them convert to the
    // plain function pointer.
    static const struct {
        const char* name;
        reader read;
    } sections[] = {
        {"video", read_video},
        {"hotkeys", read_hotkeys},
        {"audio",
         [](const toml::value& t, user_settings& s) {
             read_int(t, "master_volume", 0, 100, s.has_master_volume, s.master_volume);
             read_bool(t, "muted", s.has_muted, s.muted);
         }},
        {"launcher",
         [](const toml::value& t, user_settings& s) {
             read_bool(t, "skip_launcher", s.has_skip_launcher, s.skip_launcher);
         }},
        {"netplay",
         [](const toml::value& t, user_settings& s) {
             read_text(t, "player_name", s.has_player_name, s.player_name);
             read_text(t, "lobby_url", s.has_lobby_url, s.lobby_url);
         }},
        {"bios", [](const toml::value& t, user_settings& s) { read_path(t, "path", s.has_bios_path, s.bios_path); }},
        {"disc", read_disc},
        {"memcard", read_memcard},
        {"localization",
         [](const toml::value& t, user_settings& s) { read_text(t, "language", s.has_language, s.language); }},
        {"cadenzo_timing", read_timing},
        {"controller", read_controller},
    };
    for (const auto& section : sections) {
        // A known name bound to something other than a table has no keys to read.
        const toml::value* table = find_key(root, section.name);
        if (table && table->is_table()) section.read(*table, s);
    }
}

}  // namespace

user_settings load_settings_toml(const fs::path& path) {
    user_settings settings = settings_defaults();
    if (path.empty()) return settings;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Tested before ec, since a library may set ec for a missing file too, and a first start
    // without a file must not count as a failed load.
    if (status.type() == fs::file_type::not_found) return settings;
    if (ec || fs::is_directory(status)) {
        settings.load_failed = true;
        return settings;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An unopened stream gives an empty text, and so does an empty file. is_open() tells them
    // apart, because an empty file is valid TOML and no failure.
    if (!in.is_open() || in.bad()) {
        settings.load_failed = true;
        return settings;
    }
    toml::value root;
    try {
        root = toml_read_text(text, "settings.toml");
    } catch (const std::exception&) {
        settings.load_failed = true;  // the parser's message is not kept
        settings.syntax_error = true;
        return settings;
    }
    if (!root.is_table()) return settings;
    read_sections(root, settings);
    // Runs after the runtime sections, so for a field both layers know, such as render_thread, a
    // value set by the game layer is the one that stays.
    read_game_settings(root, settings);
    return settings;
}

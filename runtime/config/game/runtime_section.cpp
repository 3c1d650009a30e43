/* [localization] and [runtime]: language, debug port, BIOS mode, memory cards,
 * overlay compilation and the other build defaults of the host shell's options;
 * and the reading order of all runtime sections. */
#include "config/game/game_toml_sections.h"
#include "config/game/runtime_sections.h"
#include "config/project_dir.h"
#include "config/value_readers.h"

namespace fs = std::filesystem;

namespace {

// Fills one runtime_defaults record from the parsed game TOML. parse_game_config_sections resets
// the record and passes it to each section reader in turn, so a later reader can overwrite what an
// earlier one stored. A missing section leaves its defaults alone, and the has_ flags tell a key
// that was written from a default that merely holds. The readers count on config_fail not
// returning, while a debug port out of range is only recorded as a message.
constexpr std::uint32_t kRegionFloorLow = 0x10000u;
constexpr std::uint32_t kRegionFloorHigh = 0x7FFFFFu;

// Takes a hex string or a plain integer; another TOML type ends in the library's type error. The
// range is tested on the physical address, so 0x80010000 is judged as 0x10000, the lowest floor
// accepted.
void read_overlay_region_floor(const toml::value& rt_table, runtime_defaults& rt) {
    if (!rt_table.contains("overlay_region_floor")) return;
    const toml::value& v = toml::find(rt_table, "overlay_region_floor");
    std::uint32_t floor = 0;
    if (v.is_string()) {
        floor = parse_hex_field(v.as_string().str, "runtime.overlay_region_floor");
    } else {
        const std::int64_t wide = v.as_integer();
        // The full 64-bit value is tested before it is narrowed. Without this, 0x100010000 would
        // shrink to 0x10000 and pass the physical range check below.
        if (!in_range_u64(wide, 0, 0xFFFFFFFFu))
            config_fail(
                "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 prefix "
                "allowed): {}",
                wide);
        floor = low32(wide);
    }
    const std::uint32_t phys = guest_physical(floor);
    if (phys < kRegionFloorLow || phys > kRegionFloorHigh)
        config_fail(
            "[runtime] overlay_region_floor out of range (0x10000..0x7FFFFF physical, KSEG0/KSEG1 prefix "
            "allowed): 0x{:08X}",
            floor);
    // The address is stored as written, with its segment prefix if it had one; the physical form
    // served only the check.
    rt.overlay_region_floor = floor;
    rt.has_overlay_region_floor = true;
}

// An empty command is stored but counts as not given, so the flag is true only when there is text
// to run. If the key is absent, both field and flag stay as they were.
void read_command(const toml::value& table, const char* key, std::string& field, bool& has) {
    if (read_into(table, key, field)) has = !field.empty();
}

// A port out of range costs only the debug server, not the run: kept as a message.
void read_debug_port(const toml::value& rt_table, runtime_defaults& rt) {
    if (!rt_table.contains("debug_port")) return;
    const auto value = toml::find<std::int64_t>(rt_table, "debug_port");
    // Checked before the cast to 16 bits, which would turn 70000 into 4464. On refusal debug_port
    // and has_debug_port keep their defaults; a value that is no integer still raises the
    // library's type error.
    if (!in_range_u64(value, 0, 65535)) {
        rt.debug_port_refused = fmt::format("[runtime] debug_port out of range (0..65535): {}", value);
        return;
    }
    rt.debug_port = static_cast<std::uint16_t>(value);
    rt.has_debug_port = true;
}

}  // namespace

runtime_defaults init_runtime_defaults() { return runtime_defaults{}; }

runtime_defaults& parse_game_config_sections(runtime_defaults& out, const toml::value& root,
                                             const fs::path& project_dir) {
    // The reset is needed because languages, CD routes and timing gates are appended. Reading
    // twice into the same record without it would double the lists, and a repeated CD route would
    // be refused as a duplicate.
    out = init_runtime_defaults();
    // Must come before the [runtime] reader, since both write rt.language and the last one wins.
    // With localization language "en", default "fr" and runtime language "de", the result is "de".
    read_localization_section(root, out);
    read_runtime_section(root, project_dir, out);
    read_cadenzo_timing_section(root, out);
    read_timing_section(root, out);
    read_video_section(root, project_dir, out);
    read_launcher_section(root, out);
    read_audio_section(root, out);
    read_controller_section(root, out);
    return out;
}

void read_runtime_sections(const toml::value& root, game_toml_context& ctx, game_config& cfg) {
    parse_game_config_sections(cfg.runtime, root, ctx.project_dir);
}

void read_localization_section(const toml::value& root, runtime_defaults& rt) {
    if (!root.contains("localization")) return;
    const toml::value& loc = toml::find(root, "localization");
    read_into(loc, "language", rt.language);
    read_into(loc, "default", rt.language);  // wins over language
    read_into(loc, "capture", rt.capture);
    // The list is optional, and a value that is not an array is passed over without an error.
    // Entries with no code or an empty one are skipped too, so each stored language has a code.
    if (!loc.contains("languages") || !toml::find(loc, "languages").is_array()) return;
    for (const toml::value& entry : toml::find(loc, "languages").as_array()) {
        if (!entry.contains("code")) continue;
        language_entry lang;
        lang.code = toml::find<std::string>(entry, "code");
        if (lang.code.empty()) continue;
        // A language without a label shows its code instead.
        lang.label = read_or<std::string>(entry, "label", lang.code);
        rt.languages.push_back(std::move(lang));
    }
}

void read_runtime_section(const toml::value& root, const fs::path& project_dir, runtime_defaults& rt) {
    if (!root.contains("runtime")) return;
    const toml::value& t = toml::find(root, "runtime");

    read_into(t, "language", rt.language);
    read_debug_port(t, rt);
    rt.has_window_title = read_into(t, "window_title", rt.window_title);
    if (t.contains("controller")) {
        // Lowercased before the comparison, so "DualShock" is accepted and stored as "dualshock".
        // Code that reads the field can compare against the lowercase words.
        rt.controller = lower_ascii(toml::find<std::string>(t, "controller"));
        if (rt.controller != "digital" && rt.controller != "dualshock")
            config_fail("[runtime] controller must be 'digital' or 'dualshock', got '{}'", rt.controller);
        rt.has_controller = true;
    }
    if (t.contains("memcard_dir")) {
        rt.memcard_dir = resolve_path(project_dir, toml::find<std::string>(t, "memcard_dir"));
        rt.has_memcard_dir = true;
    }
    rt.has_disc_speed = read_into(t, "disc_speed", rt.disc_speed);
    rt.has_instant_max_per_frame =
        read_checked_int(t, "instant_max_per_frame", rt.instant_max_per_frame, int_within(1, 4096),
                         "[runtime] instant_max_per_frame out of range (1..4096): {}");
    // Gets the [runtime] table itself, not the root, because the route keys are nested in it.
    read_warm_cd_routes(t, rt);

    read_flags<runtime_defaults>(t,
                                 {{"fast_boot", &runtime_defaults::fast_boot},
                                  {"openbios", &runtime_defaults::openbios},
                                  {"bios_hle", &runtime_defaults::bios_hle},
                                  {"bios_hle_keep_intro", &runtime_defaults::bios_hle_keep_intro},
                                  {"hide_hidden_mod_features", &runtime_defaults::hide_hidden_mod_features},
                                  {"hle_scheduler", &runtime_defaults::hle_scheduler},
                                  {"overlay_cache", &runtime_defaults::overlay_cache},
                                  {"overlay_capture_history", &runtime_defaults::overlay_capture_history}},
                                 rt);
    if (read_into(t, "overlay_capture_persist_dir", rt.overlay_capture_persist_dir))
        check_project_path(rt.overlay_capture_persist_dir, "runtime.overlay_capture_persist_dir");
    rt.has_turbo_loads = read_into(t, "turbo_loads", rt.turbo_loads);
    rt.has_offer_turbo_loads = read_into(t, "offer_turbo_loads", rt.offer_turbo_loads);
    read_into(t, "turbo_audio_sink", rt.turbo_audio_sink);
    read_into(t, "idle_skip_store_counters", rt.idle_skip_store_counters);
    rt.idle_skip_store_counter_sites =
        read_hex_list(t, "idle_skip_store_counter_sites", "runtime.idle_skip_store_counter_sites");
    read_into(t, "idle_skip", rt.idle_skip);
    read_command(t, "overlay_autocompile_cmd", rt.overlay_autocompile_cmd, rt.has_overlay_autocompile_cmd);
    read_command(t, "overlay_autocompile_cmd_tcc", rt.overlay_autocompile_cmd_tcc, rt.has_overlay_autocompile_cmd_tcc);
    read_into(t, "overlay_backend", rt.overlay_backend);
    read_overlay_region_floor(t, rt);
    rt.overlay_native_block = read_hex_list(t, "overlay_native_block", "runtime.overlay_native_block");
}

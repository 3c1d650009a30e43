/* [launcher], [audio] and [controller]: quick controls, the audio buffer and
 * the pads' defaults. */
#include "config/game/runtime_sections.h"
#include "config/settings/display_codes.h"
#include "config/value_readers.h"

namespace {

std::uint32_t mode_of_analog_flag(bool analog) { return analog ? PAD_MODE_ANALOG : PAD_MODE_DIGITAL; }

// The pad mode keys, in order; a later one overwrites what an earlier one set.
void read_pad_modes(const toml::value& t, runtime_defaults& rt) {
    // Shared by the three flags below. It is used only where read_into reports a value, so a
    // missing key does not reuse the answer of the one before.
    bool analog = false;
    // The default goes to both pads first, so that a pad's own key can replace it: default_analog
    // = true with p1_analog = false leaves pad 1 digital and pad 2 analog.
    if (read_into(t, "default_analog", analog)) rt.p1_mode = rt.p2_mode = mode_of_analog_flag(analog);
    if (read_into(t, "p1_analog", analog)) rt.p1_mode = mode_of_analog_flag(analog);
    if (read_into(t, "p2_analog", analog)) rt.p2_mode = mode_of_analog_flag(analog);
    std::string mode;
    // The named modes come after all the flags, so default_mode also replaces what p1_analog or
    // p2_analog set. Moving these lines up would reverse which key wins.
    if (read_into(t, "default_mode", mode)) rt.p1_mode = rt.p2_mode = check_pad_mode_selectable(mode, PAD_MODE_ANALOG);
    if (read_into(t, "p1_mode", mode)) rt.p1_mode = check_pad_mode_selectable(mode, PAD_MODE_ANALOG);
    if (read_into(t, "p2_mode", mode)) rt.p2_mode = check_pad_mode_selectable(mode, PAD_MODE_ANALOG);
    // Presence counts, not the value: a file that spells out the built-in mode still marks the
    // defaults as given. The flag is only ever raised here, so a true from before stays.
    for (const char* key : {"default_analog", "p1_analog", "p2_analog", "default_mode", "p1_mode", "p2_mode"})
        rt.has_controller_defaults = rt.has_controller_defaults || t.contains(key);
}

}  // namespace

void read_launcher_section(const toml::value& root, runtime_defaults& rt) {
    // Without the section or the key, quick_controls keeps the value the caller passed in; the
    // other readers here treat a missing section the same way.
    if (root.contains("launcher")) read_into(toml::find(root, "launcher"), "quick_controls", rt.quick_controls);
}

void read_audio_section(const toml::value& root, runtime_defaults& rt) {
    if (!root.contains("audio")) return;
    const toml::value& t = toml::find(root, "audio");
    // Both limits are allowed: 30 and 500 pass, 29 and 501 do not.
    read_checked_int(t, "buffer_ms", rt.audio_buffer_ms, int_within(30, 500),
                     "[audio] buffer_ms out of range (30..500): {}");
    read_into(t, "spu_hq", rt.spu_hq);
}

void read_controller_section(const toml::value& root, runtime_defaults& rt) {
    if (!root.contains("controller")) return;
    const toml::value& t = toml::find(root, "controller");
    read_pad_modes(t, rt);
    // An empty string is stored but counts as no device, and it also lowers a flag raised earlier.
    // With the key missing, both the name and the flag stay as they were.
    if (read_into(t, "p1_device", rt.p1_device)) rt.has_p1_device = !rt.p1_device.empty();
    if (read_into(t, "p2_device", rt.p2_device)) rt.has_p2_device = !rt.p2_device.empty();
    read_into(t, "lock_mode", rt.lock_mode);
    read_into(t, "lock_device", rt.lock_device);
    // Assigned, not or-ed as the pad mode flag is: once the section exists, the flag follows this
    // read alone, whatever it held before.
    rt.has_deadzone = read_checked_int(t, "deadzone", rt.deadzone, int_within(0, 32767),
                                       "[controller] deadzone out of range (0..32767): {}");
    rt.has_multitap_port = read_checked_int(t, "multitap_port", rt.multitap_port, int_within(1, 2),
                                            "[controller] multitap_port must be 1 or 2, got {}");
    rt.has_multitap = read_into(t, "multitap", rt.multitap);
    rt.has_multitap_analog = read_into(t, "multitap_analog", rt.multitap_analog);
    read_into(t, "legacy_pad_config", rt.legacy_pad_config);
    if (t.contains("direct_shortcut")) {
        // toml::find throws when the value is not a string, so a number or a boolean here is an
        // error and is not skipped.
        const auto shortcut = toml::find<std::string>(t, "direct_shortcut");
        // The comparison is exact, so Rewind with a capital is refused.
        if (shortcut != "rewind" && shortcut != "save_state_menu" && shortcut != "fast_forward" &&
            shortcut != "fast_forward_toggle")
            config_fail(
                "[controller] direct_shortcut must be rewind, save_state_menu, fast_forward or "
                "fast_forward_toggle, got '{}'",
                shortcut);
        // The action and its button belong together. The check runs one way only: a
        // direct_shortcut_button without direct_shortcut is not looked at.
        if (!t.contains("direct_shortcut_button"))
            config_fail("[controller] direct_shortcut needs direct_shortcut_button");
        rt.direct_shortcut = shortcut;
        rt.direct_shortcut_button = toml::find<std::string>(t, "direct_shortcut_button");
    }
    read_into(t, "experimental_jogcon_force_feedback", rt.experimental_jogcon_force_feedback);
    read_into(t, "experimental_jogcon_force_feedback_invert", rt.experimental_jogcon_force_feedback_invert);
    rt.has_anti_deadzone = read_checked_int(t, "anti_deadzone", rt.anti_deadzone, int_within(0, 32767),
                                            "[controller] anti_deadzone out of range (0..32767): {}");
}

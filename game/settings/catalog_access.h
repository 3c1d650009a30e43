// The catalog's accessors: how each option's menu value is kept in the settings record.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "game/settings/catalog.h"

namespace vantorque::settings::access {

// The field is a template argument, so each option gets its own plain static functions, whose
// addresses fit the pointers in Option. Before a choice, get returns the initial value, which is
// why callers ask is_set first.
template <Chosen<bool> game_settings::*F>
struct GameFlag {
    static bool is_set(const user_settings& s) { return (s.game.*F).set; }
    static std::int32_t get(const user_settings& s) { return (s.game.*F).value ? 1 : 0; }
    static void set(user_settings& s, std::int32_t v) { (s.game.*F).choose(v != 0); }
};

// Stores the menu number unchanged and does not check its range.
template <Chosen<std::int32_t> game_settings::*F>
struct GameInt {
    static bool is_set(const user_settings& s) { return (s.game.*F).set; }
    static std::int32_t get(const user_settings& s) { return (s.game.*F).value; }
    static void set(user_settings& s, std::int32_t v) { (s.game.*F).choose(v); }
};

// The same as GameFlag for the Chosen fields that sit directly in the record, outside the game
// block.
template <Chosen<bool> user_settings::*F>
struct RecordFlag {
    static bool is_set(const user_settings& s) { return (s.*F).set; }
    static std::int32_t get(const user_settings& s) { return (s.*F).value ? 1 : 0; }
    static void set(user_settings& s, std::int32_t v) { (s.*F).choose(v != 0); }
};

// For settings kept as a loose pair of members instead of a Chosen. set has to write both, or
// is_set would go on reporting the value as absent.
template <bool user_settings::*Has, std::int32_t user_settings::*V>
struct RuntimeInt {
    static bool is_set(const user_settings& s) { return s.*Has; }
    static std::int32_t get(const user_settings& s) { return s.*V; }
    static void set(user_settings& s, std::int32_t v) { s.*Has = true, s.*V = v; }
};

// The flag form of RuntimeInt, where a menu value other than 0 is stored as true.
template <bool user_settings::*Has, bool user_settings::*V>
struct RuntimeFlag {
    static bool is_set(const user_settings& s) { return s.*Has; }
    static std::int32_t get(const user_settings& s) { return s.*V ? 1 : 0; }
    static void set(user_settings& s, std::int32_t v) { s.*Has = true, s.*V = v != 0; }
};

// Menu positions 0 to 3 are the ratios in kRatios and 4 is the adaptive view, which is kept in a
// separate flag.
struct AspectRatio {
    static constexpr std::array<std::array<std::int32_t, 2>, 4> kRatios = {{{4, 3}, {16, 9}, {21, 9}, {32, 9}}};
    static bool is_set(const user_settings& s) { return s.has_aspect_ratio || s.has_adaptive_view; }
    static std::int32_t get(const user_settings& s) {
        // The adaptive view is tested first because a ratio is stored beside it and would
        // otherwise be reported.
        if (s.has_adaptive_view && s.adaptive_view) return 4;
        // Cross-multiplying compares ratios exactly, in 64 bits so that large sizes cannot
        // overflow. For 1920 by 1080, 1920 * 9 equals 1080 * 16, so the index is 1; 2560 by 1080
        // is not exactly 21:9 and ends at -1.
        for (std::size_t i = 0; i < kRatios.size(); ++i)
            if (std::int64_t(s.aspect_width) * kRatios[i][1] == std::int64_t(s.aspect_height) * kRatios[i][0])
                return std::int32_t(i);
        return -1;
    }
    // Indexes outside 0..4 are taken as the nearest one.
    static void set(user_settings& s, std::int32_t v) {
        v = std::clamp(v, 0, 4);
        // Both parts are marked set, so choosing a fixed ratio also turns off an earlier adaptive
        // view.
        s.has_aspect_ratio = s.has_adaptive_view = true;
        s.adaptive_view = v == 4;
        // Position 4 has no ratio of its own; the cap at 3 keeps the index inside the array and
        // stores 32:9 beside the adaptive flag.
        const auto& ratio = kRatios[std::size_t(std::min(v, 3))];
        s.aspect_width = ratio[0], s.aspect_height = ratio[1];
    }
};

// The record keeps the factor and the menu a position from 0, so position 0 is stored as 1 and
// position 3 as 4.
struct Supersampling {
    static bool is_set(const user_settings& s) { return s.has_supersampling; }
    static std::int32_t get(const user_settings& s) { return s.supersampling - 1; }
    static void set(user_settings& s, std::int32_t v) { s.has_supersampling = true, s.supersampling = v + 1; }
};

// The sizes follow "Desktop" in the option's choices.
struct Resolution {
    static std::span<const char* const> sizes();
    static bool is_set(const user_settings& s) { return s.game.resolution.set; }
    static std::int32_t get(const user_settings& s) {
        const auto list = sizes();
        // Starts at 1 because entry 0 is the desktop choice. A stored size that is not in the list
        // is also reported as 0.
        for (std::size_t i = 1; i < list.size(); ++i)
            if (s.game.resolution.value == list[i]) return std::int32_t(i);
        return 0;
    }
    static void set(user_settings& s, std::int32_t v) {
        const auto list = sizes();
        // The v >= 1 test comes before the cast, so a negative index cannot turn into a huge
        // unsigned one, and an index past the end takes the fallback instead of reading outside
        // the list.
        s.game.resolution.choose(v >= 1 && std::size_t(v) < list.size() ? list[std::size_t(v)] : "");
    }
};

// Stored -1, 0 and 1 are menu positions 0, 1 and 2. Reading clamps, so a stored 5 shows as 2;
// writing does not clamp.
struct Vsync {
    static bool is_set(const user_settings& s) { return s.has_vsync; }
    static std::int32_t get(const user_settings& s) { return std::clamp(s.vsync + 1, 0, 2); }
    static void set(user_settings& s, std::int32_t v) { s.has_vsync = true, s.vsync = v - 1; }
};

// The game's own option counts the other way: 2 full sway, 0 none.
struct CameraSway {
    // Subtracting from 2 is its own inverse, so get and set use the same formula: stored 2 is menu
    // 0, and menu 0 is stored as 2.
    static bool is_set(const user_settings& s) { return s.game.camera_sway.set; }
    static std::int32_t get(const user_settings& s) { return 2 - s.game.camera_sway.value; }
    static void set(user_settings& s, std::int32_t v) { s.game.camera_sway.choose(2 - v); }
};

// Only exactly 1 turns the scheme on; GameFlag would take 2 as on as well.
struct ModernControls {
    static bool is_set(const user_settings& s) { return s.game.modern_controls.set; }
    static std::int32_t get(const user_settings& s) { return s.game.modern_controls.value ? 1 : 0; }
    static void set(user_settings& s, std::int32_t v) { s.game.modern_controls.choose(v == 1); }
};

// Whether the stored speeds say the vertical one is apart, when the player never said.
inline bool implied_separate_speed(const user_settings& s) {
    const auto& g = s.game;
    // Compares in whole thousandths, so rounding noise in the stored doubles cannot make equal
    // speeds look apart. An unset horizontal speed counts as 80, that is 0.08.
    const long horizontal = g.horizontal_sensitivity.set ? std::lround(1000 * g.horizontal_sensitivity.value) : 80;
    return g.vertical_sensitivity.set && std::lround(1000 * g.vertical_sensitivity.value) != horizontal;
}

// An explicit choice wins over what the speeds imply. is_set also reports an implied separation,
// so filling in defaults does not overwrite it.
struct SeparateSpeed {
    static bool is_set(const user_settings& s) {
        return s.game.separate_vertical_speed.set || implied_separate_speed(s);
    }
    static std::int32_t get(const user_settings& s) {
        const auto& f = s.game.separate_vertical_speed;
        return (f.set ? f.value : implied_separate_speed(s)) ? 1 : 0;
    }
    static void set(user_settings& s, std::int32_t v) { s.game.separate_vertical_speed.choose(v != 0); }
};

template <Chosen<double> game_settings::*F>
struct Sensitivity {
    static bool is_set(const user_settings& s) { return (s.game.*F).set; }
    static std::int32_t get(const user_settings& s) { return std::int32_t(std::lround(1000 * (s.game.*F).value)); }
    // A change of one speed must not make the two look apart when the player never said.
    static void set(user_settings& s, std::int32_t v) {
        auto& separate = s.game.separate_vertical_speed;
        // Has to run before the new speed is stored. With neither speed set, storing a vertical
        // 120 first would compare it with 80 and wrongly record the two as separate.
        if (!separate.set) separate.choose(implied_separate_speed(s));
        (s.game.*F).choose(v / 1000.0);
    }
};

struct DeadZone {
    // 12000 reads as 36.6, shown as 37, but 37 percent converts back to 12124. The special case in
    // set keeps a read and rewrite from shifting the raw value.
    static constexpr std::int32_t kDefaultRaw = 12000;  // 37 percent, kept exact
    static bool is_set(const user_settings& s) { return s.has_deadzone; }
    static std::int32_t get(const user_settings& s) {
        // The first player's own value comes before the common one, so the menu shows player one's
        // dead zone when the pads differ.
        const std::int32_t raw = s.has_pad_deadzone[0] ? s.pad_deadzone[0] : s.has_deadzone ? s.deadzone : kDefaultRaw;
        return std::int32_t(std::lround(raw * 100.0 / 32767));
    }
    static void set(user_settings& s, std::int32_t v) {
        const std::int32_t raw = v == 37 ? kDefaultRaw : std::int32_t(std::lround(v * 32767.0 / 100));
        s.has_deadzone = true, s.deadzone = raw;
        // The pads' own values are overwritten too; otherwise get would go on returning the old
        // one for the first player.
        for (int p = 0; p < SETTINGS_PLAYERS; ++p) s.has_pad_deadzone[p] = true, s.pad_deadzone[p] = raw;
    }
};

// 2x, 4x and 8x MSAA, then the same counts with every sample shaded (SSAA).
struct Multisampling {
    static constexpr std::array<std::int32_t, 4> kCounts = {0, 2, 4, 8};
    static bool is_set(const user_settings& s) { return s.game.multisampling.set || s.game.sample_shading.set; }
    static std::int32_t get(const user_settings& s) {
        // A stored count outside the list, such as 16, is shown as position 0.
        const auto at = std::find(kCounts.begin(), kCounts.end(), s.game.multisampling.value);
        const std::int32_t i = at == kCounts.end() ? 0 : std::int32_t(at - kCounts.begin());
        // Count 4 is position 2, and with sample shading 5. Shading without multisampling stays at
        // 0, since no position stands for it.
        return i > 0 && s.game.sample_shading.value ? i + 3 : i;
    }
    static void set(user_settings& s, std::int32_t v) {
        v = std::clamp(v, 0, 6);
        // Position 5 stores shading on and kCounts[5 - 3], which is 4 samples; position 2 stores
        // the same count with shading off.
        s.game.sample_shading.choose(v > 3);
        s.game.multisampling.choose(kCounts[std::size_t(v > 3 ? v - 3 : v)]);
    }
};

struct DrawDistance {
    static constexpr std::array<std::int32_t, 4> kPercents = {100, 125, 150, 200};
    static bool is_set(const user_settings& s) { return s.game.draw_distance.set; }
    static std::int32_t get(const user_settings& s) {
        const auto at = std::find(kPercents.begin(), kPercents.end(), s.game.draw_distance.value);
        // A percentage outside the list, such as 110, gives -1 instead of a nearby position.
        return at == kPercents.end() ? -1 : std::int32_t(at - kPercents.begin());
    }
    static void set(user_settings& s, std::int32_t v) { s.game.draw_distance.choose(kPercents[std::size_t(std::clamp(v, 0, 3))]); }
};

struct FieldOfView {
    static bool is_set(const user_settings& s) { return s.game.field_of_view.set; }
    static std::int32_t get(const user_settings& s) { return field_of_view_degrees(s.game.field_of_view.value); }
    static void set(user_settings& s, std::int32_t v) {
        // Dividing by 360 halves the angle and turns it into radians in one step. 90 degrees gives
        // tan(45) = 1, so zoom 100.
        const double degrees = std::clamp(v, 81, 103);
        const long zoom = std::lround(100 * std::tan(degrees * std::numbers::pi / 360));
        // 103 degrees computes to 126, just over the limit, and is stored as 125, which reads back
        // as 103.
        s.game.field_of_view.choose(std::int32_t(std::clamp(zoom, 85L, 125L)));
    }
};

}  // namespace vantorque::settings::access

/*
 * Fills the settings record from the [vantorque] table of the parsed file. read_game_settings
 * makes sure the table is there and hands a Reader to visit_record, which calls the member for
 * each key's kind. That member looks the key up, checks its type and limits, and touches the field
 * only when they fit. After the walk an older movie key is consulted if the current one is absent.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "game/settings/settings_table.h"
#include "game/settings/table_keys.h"

namespace {

using namespace vantorque::settings_table;

// One key's step: a missing key, or a value of another kind or outside the rule, leaves
// the field as it was; the other keys are read on.
struct Reader {
    // Only a reference, so the parsed file must outlive the Reader.
    const toml::value& table;

    // contains is asked first because at throws for a missing key.
    const toml::value* find(const char* key) const { return table.contains(key) ? &table.at(key) : nullptr; }

    bool integer(const char* key, std::int64_t& out) const {
        const toml::value* v = find(key);
        // Nothing is converted: 5.0 is a float and is refused where a whole number is expected.
        if (!v || !v->is_integer()) return false;
        out = v->as_integer();
        return true;
    }

    void menu_size(const char* key, SettingsMenuSize& size) {
        const toml::value* v = find(key);
        if (!v || !v->is_array() || v->as_array().size() != 2) return;
        const auto& a = v->as_array();
        if (!a[0].is_integer() || !a[1].is_integer()) return;
        const std::int64_t w = a[0].as_integer(), h = a[1].as_integer();
        // Checked in 64 bits before the casts below; one bad side drops the pair, so the size is
        // never half updated.
        if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX) return;
        size = {static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    }
    // The unnamed parameter is the initial value, which reading has no use for: a missing key
    // keeps what the field holds.
    void flag(const char* key, Chosen<bool>& f, bool) {
        const toml::value* v = find(key);
        if (v && v->is_boolean()) f.choose(v->as_boolean());
    }
    void whole(const char* key, Chosen<std::int32_t>& f, std::int32_t, int lo, int hi) {
        std::int64_t n = 0;
        // The limits are tested before the cast. Cast first, 4294967396 would wrap to 100 and pass
        // as a valid value.
        if (integer(key, n) && n >= lo && n <= hi) f.choose(static_cast<std::int32_t>(n));
    }
    void real(const char* key, Chosen<double>& f, double) {
        const toml::value* v = find(key);
        if (!v) return;
        double x = 0;
        // A whole number is accepted as well, so 1 is read as 1.0.
        if (v->is_floating()) x = v->as_floating();
        else if (v->is_integer()) x = static_cast<double>(v->as_integer());
        else return;
        // TOML allows inf and nan as floats; neither gets through.
        if (std::isfinite(x) && x >= 0.005 && x <= 2.0) f.choose(x);
    }
    void name(const char* key, Chosen<std::int32_t>& f, std::int32_t, Names names) {
        const toml::value* v = find(key);
        if (!v || !v->is_string()) return;
        const std::string& s = v->as_string().str;
        // The match is exact, case included: "ring" gives 2, "Ring" leaves the field alone.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (s == names[i]) return f.choose(static_cast<std::int32_t>(i));
    }
    void picked(const char* key, Chosen<std::int32_t>& f, std::int32_t, const Picks& picks) {
        std::int64_t n = 0;
        if (!integer(key, n)) return;
        // Aliases are replaced before the lookup: a draw distance of 300 becomes 200, is found and
        // stored as 200. A popup time of 8 has no alias, is found at place 2 and stored as 2.
        if (std::find(picks.from.begin(), picks.from.end(), n) != picks.from.end()) n = picks.to;
        const auto at = std::find(picks.values.begin(), picks.values.end(), n);
        if (at == picks.values.end()) return;
        f.choose(picks.position ? static_cast<std::int32_t>(at - picks.values.begin()) : static_cast<std::int32_t>(n));
    }
    void text(const char* key, Chosen<std::string>& f) {
        const toml::value* v = find(key);
        if (v && v->is_string()) f.choose(v->as_string().str);
    }
    bool strings(const char* key, KeyList& out) const {
        const toml::value* v = find(key);
        if (!v || !v->is_array()) return false;
        KeyList list;
        for (const toml::value& e : v->as_array()) {
            // One entry that is not a string refuses the whole list. Since out is assigned only
            // after the loop, it is never left half filled.
            if (!e.is_string()) return false;
            list.push_back(e.as_string().str);
        }
        out = std::move(list);
        return true;
    }
    void list(const char* key, Chosen<KeyList>& f) {
        // strings writes the value itself, so the flag is set by hand. An empty array is valid and
        // counts as set.
        if (strings(key, f.value)) f.set = true;
    }
    void key_group(game_settings& g) {
        each_key_list(g, [&](const char* key, KeyList& list) {
            // One readable list is enough to set the shared flag; the lists that were missing or
            // refused keep what they held.
            if (strings(key, list)) g.weapon_psionic_keys_set = true;
        });
    }
    void sky(const char* key, std::map<std::int32_t, SkyLightOffset>& map) {
        const toml::value* v = find(key);
        if (!v || !v->is_table()) return;
        // Walks the possible levels and not the file's keys, so other names, "01" or "14" for
        // instance, are never looked at.
        for (int level = 1; level <= 13; ++level) {
            const std::string name = std::to_string(level);
            if (!v->contains(name)) continue;
            const toml::value& e = v->at(name);
            if (!e.is_array() || e.as_array().size() != 2) continue;
            const auto& a = e.as_array();
            if (!a[0].is_integer() || !a[1].is_integer()) continue;
            const std::int64_t turn = a[0].as_integer(), raise = a[1].as_integer();
            if (!sky_entry_valid(level, turn, raise)) continue;
            // Replaces this level's entry alone; levels that were absent or refused keep theirs.
            map[level] = {static_cast<std::int32_t>(turn), static_cast<std::int32_t>(raise)};
        }
    }
};

}  // namespace

void read_game_settings(const toml::value& root, user_settings& settings) {
    // The type is tested first, since contains can only be asked of a table.
    if (!root.is_table() || !root.contains("vantorque")) return;
    const toml::value& table = root.at("vantorque");
    if (!table.is_table()) return;
    Reader reader{table};
    visit_record(settings, reader);
    // The earlier form of the movie filter: only its "off" says anything.
    if (!table.contains("movie_filter") && table.contains("smooth_movies")) {
        // Reached only when movie_filter is absent; one that is present but refused still keeps
        // the older key from being used.
        const toml::value& old = table.at("smooth_movies");
        if (old.is_boolean() && !old.as_boolean()) settings.game.movie_filter.choose(0);
    }
}

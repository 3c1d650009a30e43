/*
 * Resets a game_settings block by sending a visitor through visit_keys, which hands it the fields
 * along with their initial values. The initial values thus come from the key walk and are not
 * repeated here. The three flags that walk also expects from outside the block are replaced by
 * throwaway locals.
 */
#include "game/settings/game_settings.h"

#include "game/settings/table_keys.h"

namespace {

using namespace vantorque::settings_table;

// One overload per kind of key the walk can report. Key names, limits and name lists are ignored,
// because a reset needs only the initial value.
struct Defaults {
    template <class T>
    static void reset(Chosen<T>& field, const T& initial) {
        field.set = false;
        field.value = initial;
    }
    void menu_size(const char*, SettingsMenuSize& size) { size = {}; }
    void flag(const char*, Chosen<bool>& f, bool initial) { reset(f, initial); }
    void whole(const char*, Chosen<std::int32_t>& f, std::int32_t initial, int, int) { reset(f, initial); }
    void real(const char*, Chosen<double>& f, double initial) { reset(f, initial); }
    void name(const char*, Chosen<std::int32_t>& f, std::int32_t initial, Names) { reset(f, initial); }
    void picked(const char*, Chosen<std::int32_t>& f, std::int32_t initial, const Picks&) { reset(f, initial); }
    void text(const char*, Chosen<std::string>& f) { reset(f, std::string()); }
    void list(const char*, Chosen<KeyList>& f) { reset(f, KeyList()); }
    void key_group(game_settings& g) {
        // The four weapon and psionic lists share this flag, so it is cleared once and the lists
        // are emptied separately.
        g.weapon_psionic_keys_set = false;
        each_key_list(g, [](const char*, KeyList& list) { list.clear(); });
    }
    void sky(const char*, std::map<std::int32_t, SkyLightOffset>& map) { map.clear(); }
};

}  // namespace

void game_settings_defaults(game_settings& block) {
    // The record's three fields outside the block are settings_defaults' to clear.
    Chosen<bool> outside[3];
    Defaults defaults;
    visit_keys(block, outside[0], outside[1], outside[2], defaults);
}

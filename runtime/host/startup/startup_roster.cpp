// The roster is the game's disc list when it names two or more discs, with the disc the
// run booted; else the booted disc alone, which can still be re-inserted. A change reaches
// the save states through their links, and the in-game menu's disc entries read it. A
// change to another disc is kept in settings.toml, so the next start mounts that disc.
#include "host/startup/startup_roster.h"

#include <string>
#include <vector>

#include "devices/cdrom/cdrom_roster.h"
#include "host/menu/service_table.h"
#include "host/startup/media_choice.h"
#include "state/savestate.h"

namespace {

std::string settings_path;  // the disc-change record's context

void fill_menu_entries() {
    host_service_neighbours n = host_service_neighbours_in_use();
    if (!n.disc_configured) n.disc_configured = disc_roster_count;
    if (!n.disc_index) n.disc_index = disc_roster_index;
    if (!n.disc_path) n.disc_path = disc_roster_entry;
    if (!n.disc_roster_select) n.disc_roster_select = disc_roster_select;
    host_set_service_neighbours(&n);
}

}  // namespace

void start_disc_roster(const startup_state& s) {
    std::vector<std::string> paths;
    int current = 1;
    if (s.game && s.game->discs.size() >= 2) {
        // Each entry as it would be mounted: a track file beside its sheet changes to the
        // sheet, a sheet whose payload is missing to the file that is there.
        for (const auto& p : s.game->discs) paths.push_back(play_image_path(p).string());
        current = s.selected_disc;
    } else if (!s.disc.empty()) {
        paths.push_back(s.disc.string());
    }
    std::vector<const char*> list;
    for (const std::string& p : paths) list.push_back(p.c_str());
    disc_roster_set(list.data(), int(list.size()), current);
    disc_roster_auto_reset();
    disc_roster_links links{};
    savestate_fill_disc_links(&links);
    disc_roster_set_links(&links);
    settings_path = s.data_dir.empty() ? std::string() : (s.data_dir / "settings.toml").string();
    disc_roster_set_callback(host_disc_change_record, settings_path.data());
    fill_menu_entries();
}

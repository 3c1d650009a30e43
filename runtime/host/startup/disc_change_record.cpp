#include "config/settings/settings_reader.h"
#include "config/settings/settings_writer.h"
#include "host/startup/startup_roster.h"

// Only a file read cleanly is rewritten, with every other key as it was read.
void host_disc_change_record(void* settings_path, int disc, const char* path) {
    const char* settings = static_cast<const char*>(settings_path);
    if (!settings || !*settings || !path) return;
    user_settings u = load_settings_toml(settings);
    if (u.load_failed) return;
    u.has_disc_selected = true, u.disc_selected = disc;
    u.has_disc_path = true, u.disc_path = path;
    write_user_settings(settings, u);
}

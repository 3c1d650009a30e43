// A settings file that could not be used: one that is not TOML is moved aside so the
// next save does not overwrite it with defaults; one that cannot be read stays.
#include <cstdio>
#include <string>
#include <system_error>

#include "host/host_messages.h"
#include "host/startup/startup_state.h"

void report_unusable_settings(const user_settings& u, const std::filesystem::path& path) {
    if (!u.load_failed) return;
    if (!u.syntax_error) {
        std::fprintf(stderr, "morvelant: %s could not be read; its settings were ignored this run\n",
                     path.string().c_str());
        return;
    }
    std::filesystem::path bad = path;
    bad += ".bad";
    std::error_code ec;
    std::filesystem::remove(bad, ec);
    std::filesystem::rename(path, bad, ec);
    std::string text =
        "settings.toml has a TOML syntax error, so ALL settings in it were ignored this run (renderer, BIOS/disc "
        "paths, everything).\n\n";
    text += ec ? "The broken file was left at:\n" + path.string() : "The broken file was preserved as:\n" + bad.string();
    text += "\n\nFix the syntax error and restore the file, or set your options again from the launcher (a fresh "
            "settings.toml will be written).";
    host_warning_box("Settings file ignored", text);
}

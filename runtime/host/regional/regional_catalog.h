/* The regional releases of a game package: regional-launch.toml beside the programs ties
 * each disc identity (serial, size and SHA-256 of the data file) to the program that
 * plays it. The player's last choice is kept in europe-selection.toml. Errors of the
 * catalog are thrown as std::runtime_error (file-system errors as filesystem_error). */
#ifndef MORVELANT_HOST_REGIONAL_CATALOG_H
#define MORVELANT_HOST_REGIONAL_CATALOG_H
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct RegionalProfile {
    std::string id;
    std::string sha256;
    uint64_t size = 0;
    std::filesystem::path backend;
};

/* Fills the catalog once; no catalog file within four folders is no error. */
void load_regional_catalog(const char* argv0);
/* Reads one catalog file (its folder becomes the catalog folder); throws as the load. */
void regional_catalog_parse(const std::filesystem::path& file);
const std::vector<RegionalProfile>& regional_profiles();
const std::filesystem::path& regional_catalog_folder();
std::filesystem::path resolve_profile_backend(const std::string& text);
const RegionalProfile* find_regional_profile(const std::string& disc, bool require_backend_file);
bool regional_is_this_backend(const RegionalProfile& profile);
/* 0 nothing to hand off, 1 another program's profile chosen, -1 no match or an error. */
int32_t regional_select_for_disc(const std::string& disc);
void save_european_selection(const RegionalProfile& profile, const std::string& disc);
/* Starts the profile's program with the disc: {backend, "--disc", disc, extra...}.
 * 0 started (the selection is then saved), 1 not (nothing saved). */
int regional_launch_backend(const RegionalProfile& profile, const std::string& disc,
                            const std::vector<std::string>& extra = {});
/* Starts the chosen profile's program with the extra arguments; 1 when none was chosen
 * or it could not start. */
int32_t regional_handoff(const std::vector<std::string>& extra = {});

/* The disc the pre-scan found to belong to this program; empty when none. */
const std::string& regional_disc_path();
void regional_set_disc_path(const std::string& disc);

#endif

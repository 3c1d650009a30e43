// Start-up's road into the mod runtime: the packages scanned and the stored choices read
// (boot), the chosen disc checked against the selection and the plan committed, the
// save-state scope the plan implies, and the runtime's end.
#pragma once
#include <filesystem>
#include <string>

#include "mods/mod_plan.h"

namespace MorvelantV4 {

void mod_set_own_packages_dir(const std::filesystem::path& folder);
bool mod_runtime_boot(const std::filesystem::path& mods_root, const std::string& game_id, uint32_t entry_pc,
                      const std::filesystem::path& main_exe, std::string* error);
bool mod_check_selected_content(const std::filesystem::path& disc, std::string* error, bool reuse_fingerprint);
bool mod_prepare_resources(const std::filesystem::path& disc, std::string* error);
bool mod_commit_resolution(ModResolution resolution, bool persist_state, bool netplay_checks, std::string* error);
bool mod_preparation_step(float progress, const std::string& step, std::string* error);
bool mod_disc_hash(const std::filesystem::path& image, std::string* fingerprint, std::string* error);
bool mod_set_disc(const std::filesystem::path& image, std::string* error);
bool mod_save_state_content_id(std::string* text, std::string* error);
// The texture-pack folder name of a game id: letters, digits, '-' and '_' kept.
std::string mod_texture_folder_name(const std::string& game_id);
// The derived disc the committed plan mounts in place of the stock image; empty for none.
std::filesystem::path mod_derived_disc_path();
// The runtime's end: nothing booted, no plan, the armed hooks gone.
void mod_runtime_end();

}  // namespace MorvelantV4

// A legacy package's whole patched disc: built once from the player's image with the
// external xdelta3 decoder, checked by size and digest, and kept in <mods root>/cache
// under the plan's fingerprint for later runs of the same plan. Also the folder media
// preparation imports into.
#pragma once
#include <filesystem>
#include <string>

#include "mods/mod_plan.h"

namespace MorvelantV4 {

struct ModRuntimeState;

// The plan's derived disc in the cache, built when the cache holds no good copy; true
// with an empty path when the plan has none.
bool build_derived_disc(ModRuntimeState& state, const ModResolution& plan, std::filesystem::path* path,
                        std::string* error);
// Runs [decoder, "-f", "-n", "-d", "-s", source, patch, output] and waits for it.
bool run_xdelta3(const std::filesystem::path& decoder, const std::filesystem::path& source,
                 const std::filesystem::path& patch, const std::filesystem::path& output, std::string* error);
// MORVELANT_XDELTA3 when set and not empty; else xdelta3 in the data folder above the mods
// root when it is there; else the system's.
std::filesystem::path mod_xdelta3_path(const std::filesystem::path& mods_root);
// The single file a disc image's bytes are in: a CUE's first FILE entry, any other path as
// it is. Empty, with the reason, when a CUE cannot be read or names no file.
std::filesystem::path mod_cue_source_file(const std::filesystem::path& image, std::string* error);
// <user data folder>/morvelant/imports, in the temporary folder when no user data folder
// is known.
std::filesystem::path mod_imports_dir();

}  // namespace MorvelantV4

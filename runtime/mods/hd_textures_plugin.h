// The built-in HD-textures feature's hook group; start-up registers its activation.
#pragma once

inline constexpr const char* MOD_HD_TEXTURES_PLUGIN = "psx.hd-textures";

void mod_register_hd_textures_plugin();

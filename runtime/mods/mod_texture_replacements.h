// The texture packs a feature's resources point to, installed so that a pack that cannot
// be used stops the commit with the installer's own message. Each result is kept per
// game and folder: without force a pack is not looked at again.
#pragma once
#include <map>
#include <string>

#include "mods/packages/mod_package.h"

namespace MorvelantV4 {

struct ModTextureInstall {
    bool ok = false;
    std::string message;
};

// Key: texture game id, a line feed, the pack folder in UTF-8.
std::map<std::string, ModTextureInstall>& texture_install_cache();

// Installs every texture resource of the package's feature (none when its option
// "replacements" is "false"); false with the first failing pack's message.
bool mod_install_texture_replacements(const ModPackage& package, const std::string& feature, std::string* error,
                                      bool force);

}  // namespace MorvelantV4

/* The game's own mod package: its check at start-up, and where the program finds it. */
#ifndef VANTORQUE_GAME_PACKAGE_H
#define VANTORQUE_GAME_PACKAGE_H
#ifdef __cplusplus
extern "C" {
#endif

/* Null when the package takes part in the plan in force, the check is waived (netplay)
 * or the disc is not the supported one; else the message that ends the run. */
const char* vantorque_check_game_package(int waived);

#ifdef __cplusplus
}

#include <string_view>

namespace vantorque::package {

inline constexpr const char* kPackageId = "vantorque.game";
inline constexpr const char* kMissingText =
    "The game's own package is missing or turned off.\nIt belongs in mods/bundled/vantorque.game beside the "
    "program.\nReinstall the game or update it from the launcher.";

/* What the check reads: the disc serial game.toml named (empty: none), whether it is the
 * supported one, and the mod runtime's answer for a package id. */
struct CheckSources {
    std::string_view serial;
    bool supported_disc;
    int (*package_enabled)(const char* id);
};
const char* check(bool waived, const CheckSources& sources);

}  // namespace vantorque::package
#endif
#endif

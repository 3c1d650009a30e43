#include "game/package/game_package.h"

#include <cstdio>
#include <string>

#include "game/glue/wake.h"
#include "mods/mod_package_query.h"

namespace vantorque::package {

const char* check(bool waived, const CheckSources& sources) {
    if (!sources.supported_disc) {
        // The demo discs and other games run without the layer's hooks, so its package is
        // not theirs to ask for.
        if (!sources.serial.empty())
            std::printf("vantorque: disc serial %.*s is not the supported game; the game layer stays off\n",
                        int(sources.serial.size()), sources.serial.data());
        return nullptr;
    }
    if (waived || sources.package_enabled(kPackageId)) return nullptr;
    return kMissingText;
}

}  // namespace vantorque::package

extern "C" const char* vantorque_check_game_package(int waived) {
    const std::string serial = vantorque::wake::disc_serial();
    return vantorque::package::check(waived != 0, {serial, vantorque::wake::awake(), mod_package_enabled});
}

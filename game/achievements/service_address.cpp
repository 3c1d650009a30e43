/*
 * Picks the two addresses a session talks to: the environment's value, if it passes the loopback
 * test, supplies both, else the built-in pair does, which a build can replace by defining the
 * macros. A refused value stops nothing; it only leaves a warning to print.
 */
#include "game/achievements/service_address.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#ifndef VT_ACHIEVEMENTS_SERVICE
#define VT_ACHIEVEMENTS_SERVICE "https://retroachievements.org"
#endif
#ifndef VT_ACHIEVEMENTS_MEDIA
#define VT_ACHIEVEMENTS_MEDIA "https://media.retroachievements.org/"
#endif

namespace vantorque::achievements {

bool is_loopback_address(std::string_view address) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (address.substr(0, scheme.size()) != scheme) continue;
        std::string_view rest = address.substr(scheme.size());
        constexpr std::string_view kHost = "127.0.0.1";
        if (rest.substr(0, kHost.size()) != kHost) return false;
        rest.remove_prefix(kHost.size());
        if (rest.empty()) return true;
        if (rest[0] != ':' || rest.size() < 2 || rest.size() > 6) return false;
        for (const char c : rest.substr(1))
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        return true;
    }
    return false;
}

ServiceAddress choose_service_address(const char* value, std::string& warning) {
    warning.clear();
    if (value && *value) {
        // A value that passed cannot end in a slash, so exactly one is added.
        if (is_loopback_address(value)) return {value, std::string(value) + "/"};
        warning = "PSX_VANTORQUE_ACHIEVEMENTS_HOST ignored: only a loopback address is taken";
    }
    return {VT_ACHIEVEMENTS_SERVICE, VT_ACHIEVEMENTS_MEDIA};
}

ServiceAddress service_address() {
    std::string warning;
    ServiceAddress address = choose_service_address(std::getenv("PSX_VANTORQUE_ACHIEVEMENTS_HOST"), warning);
    if (!warning.empty()) std::fprintf(stderr, "achievements: %s\n", warning.c_str());
    return address;
}

}  // namespace vantorque::achievements

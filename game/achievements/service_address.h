// Where the achievements service and its pictures are: the build's settings, or for tests
// and local services an address on 127.0.0.1 from PSX_VANTORQUE_ACHIEVEMENTS_HOST. Nothing
// else is taken from the environment: the token goes to no other host.
#pragma once
#include <string>
#include <string_view>

namespace vantorque::achievements {

struct ServiceAddress {
    std::string host;          // "https://..." without a slash at the end
    std::string media_prefix;  // the badge pictures' address, ending with a slash
};

// "http://" or "https://", then 127.0.0.1, then an optional port: nothing more.
bool is_loopback_address(std::string_view address);
// `value` is the environment's setting (null when unset); `warning` gets the line to log
// when it was not taken, else stays empty.
ServiceAddress choose_service_address(const char* value, std::string& warning);
// The environment's choice now; a value not taken is said on standard error.
ServiceAddress service_address();

}  // namespace vantorque::achievements

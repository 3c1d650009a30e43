// Fuzz entry of the sign-in answer's reader: any bytes as the body, the first byte choosing
// the status (a transport failure among them). A good outcome has a name, a token and a
// name to show and no message; any other has a message; only an answer is marked answered.
#include <cstddef>
#include <cstdint>

#include "launcher/achievements/achievements_account.h"

using namespace vantorque::launcher;

bool fuzz_login_response(const uint8_t* data, size_t size) {
    static const int32_t kStatuses[] = {200, 404, 500, -1, -2};
    vantorque::achievements::Response response;
    response.status = size ? kStatuses[data[0] % 5] : 200;
    if (size) response.body.assign(data + 1, data + size);
    if (response.status < 0) response.error = "No connection (curl error 7)";
    const LoginOutcome outcome = parse_login_response(response);
    if (outcome.answered != (response.status >= 0)) return false;
    if (outcome.ok)
        return !outcome.username.empty() && !outcome.token.empty() && !outcome.display_name.empty() &&
               outcome.message.empty();
    return !outcome.message.empty() && outcome.token.empty();
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_login_response(data, size)) __builtin_trap();
    return 0;
}
#endif

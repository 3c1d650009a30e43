// Fuzz entry of the client's answer readers: any bytes as the answer to one step of the
// session (the first byte picks the step, the second its status, a transport failure among
// them), the other steps answered as the service would. Whatever comes, the session ends
// with known events, a summary only with a game, and a sign-out.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "canned_service.h"
#include "game/achievements/session.h"

using namespace vantorque::achievements;

namespace {

void settle(const Session& session) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!session.idle() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
}

bool events_known(Session& session) {
    for (const Event& event : session.take_events())
        if (event.type < signed_in || event.type > progress_hidden) return false;
    return true;
}

}  // namespace

bool fuzz_achievements_responses(const uint8_t* data, size_t size) {
    static const char* const kSteps[] = {"login", "gameid", "patch", "postactivity", "unlocks", "awardachievement"};
    static const int32_t kStatuses[] = {200, 200, 200, 401, 403, 404, 500, -1, -2};
    std::map<std::string, Response> answers;
    for (const auto& [r, json] : vt_test::canned_answers()) answers[r] = vt_test::ok_answer(json);
    if (size >= 2) {
        Response& fuzzed = answers[kSteps[data[0] % 6]];
        fuzzed.status = kStatuses[data[1] % 9];
        fuzzed.body.assign(data + 2, data + size);
    }
    std::vector<uint8_t> ram(0x200000, 0), pad(1024, 0);
    Session session(vt_test::kUser, vt_test::kToken, vt_test::kHash, {ram.data(), 0x200000}, {pad.data(), 1024},
                    nullptr, {}, std::make_unique<vt_test::CannedTransport>(std::move(answers)));
    settle(session);
    bool ok = true;
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 2) ram[0x10] = 1;
        if (frame == 3) ram[0x12] = 5;
        session.frame();
        settle(session);
        ok &= events_known(session);
        const std::string summary = session.summary();
        ok &= session.game_loaded() ? summary.size() > 9 && summary.substr(summary.size() - 9) == " unlocked"
                                    : summary.empty();
    }
    session.sign_out();
    ok &= !session.game_loaded() && session.list().empty();
    return ok;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_achievements_responses(data, size)) __builtin_trap();
    return 0;
}
#endif

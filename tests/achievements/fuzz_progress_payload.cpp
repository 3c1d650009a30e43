// Fuzz entry of the progress payload's reading: any bytes given to a session with the game
// loaded. A payload that is not a whole chunk list is refused and changes nothing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "canned_service.h"
#include "game/achievements/client/progress_payload.h"
#include "game/achievements/session.h"

using namespace vantorque::achievements;

namespace {

// Gives arbitrary bytes to a session's deserialize_progress() and judges the outcome by
// serializing before and after. One Loaded serves every input of the process, so progress accepted
// from one input is the state the next one starts from. The session is given regions that point
// into ram and pad, which are therefore declared before it and destroyed after it.
struct Loaded {
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x200000, 0);
    std::vector<uint8_t> pad = std::vector<uint8_t>(1024, 0);
    std::unique_ptr<Session> session;

    Loaded() {
        std::map<std::string, Response> answers;
        for (const auto& [r, json] : vt_test::canned_answers()) answers[r] = vt_test::ok_answer(json);
        session =
            std::make_unique<Session>(vt_test::kUser, vt_test::kToken, vt_test::kHash,
                                      MemoryRegion{ram.data(), 0x200000}, MemoryRegion{pad.data(), 1024}, nullptr,
                                      SessionOptions{}, std::make_unique<vt_test::CannedTransport>(std::move(answers)));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!session->game_loaded() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    }
};

}  // namespace

bool fuzz_progress_payload(const uint8_t* data, size_t size) {
    static Loaded loaded;
    Session& session = *loaded.session;
    // Loading gives up after ten seconds, and a game that never loaded fails every input instead
    // of passing it untested.
    if (!session.game_loaded()) return false;
    const std::vector<uint8_t> before = session.serialize_progress();
    const std::vector<uint8_t> bytes(data, data + size);
    const bool taken = session.deserialize_progress(bytes);
    // Empty input is exempt from the refusal check. It only has to leave a session that can still
    // run a frame and serialize.
    if (!progress_payload_whole(data, size) && size > 0) return !taken && session.serialize_progress() == before;
    session.frame();
    return !session.serialize_progress().empty();
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_progress_payload(data, size)) __builtin_trap();
    return 0;
}
#endif

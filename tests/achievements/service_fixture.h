// A session against the fake service: the service's canned answers for one game, guest
// memory of its own, the log lines it wrote, and frames driven only once the session's
// worker has nothing left to do, so that each frame sees every answer before it.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "canned_service.h"
#include "env_setting.h"
#include "fake_achievements.h"
#include "game/achievements/session.h"
#include "launcher/shared/achievements/http_requests.h"

namespace vt_test {

// Tests set special answers first, then call start(), then write to ram and drive frames. The
// session is a local of the test, so it ends before the memory, log and service it uses.
class ServiceFixture : public ::testing::Test {
  protected:
    ServiceFixture() {
        for (const auto& [r, json] : canned_answers()) service.answer(r, json);
    }

    // Returns after the sign-in and load have ended, well or badly, so answers and failures meant
    // for them must be set before the call.
    std::unique_ptr<vantorque::achievements::Session> start(vantorque::achievements::SessionOptions options = {},
                                                            const std::string& token = kToken) {
        // The session gets pointers into ram and pad: a test's write shows at the next frame, and
        // neither vector may be resized while the session lives.
        auto session = std::make_unique<vantorque::achievements::Session>(
            kUser, token, kHash, vantorque::achievements::MemoryRegion{ram.data(), static_cast<uint32_t>(ram.size())},
            vantorque::achievements::MemoryRegion{pad.data(), 1024},
            [this](const std::string& line) {
                std::lock_guard lock(log_mutex);
                lines.push_back(line);
            },
            options, vantorque::achievements::make_http_transport("VantorqueNative/test"));
        settle(*session);
        return session;
    }

    static void settle(const vantorque::achievements::Session& session) {
        // On a timeout the fatal assertion leaves only this function; the caller still goes on.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!session.idle() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(session.idle()) << "the session's requests did not end";
    }

    // Settling after each frame makes frame counts exact: a request sent in one frame is answered
    // before the next.
    static void frames(vantorque::achievements::Session& session, int count) {
        for (int i = 0; i < count; ++i) {
            session.frame();
            settle(session);
        }
    }

    static std::vector<int32_t> types(const std::vector<vantorque::achievements::Event>& events) {
        std::vector<int32_t> out;
        for (const auto& event : events) out.push_back(event.type);
        return out;
    }

    // Returns a copy made under the lock, so the caller can walk it while lines are still being
    // added.
    std::vector<std::string> log_lines() {
        std::lock_guard lock(log_mutex);
        return lines;
    }

    FakeAchievements service;
    // Must stay below service, whose address it reads when it is built.
    EnvSetting host{"PSX_VANTORQUE_ACHIEVEMENTS_HOST", service.host()};
    std::vector<uint8_t> ram = std::vector<uint8_t>(0x200000, 0);
    std::vector<uint8_t> pad = std::vector<uint8_t>(1024, 0);
    std::mutex log_mutex;
    std::vector<std::string> lines;
};

}  // namespace vt_test

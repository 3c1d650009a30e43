// A worker is idle only once nothing waits and nothing runs: the sessions' frames and the
// tests wait on it between steps, so a request under way must not read as idle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "launcher/shared/achievements/http_requests.h"

using namespace vantorque::achievements;

namespace {

// Holds each request until let go.
class HeldTransport final : public Transport {
  public:
    // The wait gives up the mutex, which lets the test read started while the request is held.
    // Once released is set, later requests pass straight through.
    Response request(const Request&) override {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
        Response response;
        response.status = 200;
        return response;
    }
    std::mutex mutex;
    std::condition_variable changed;
    // Both this count and released are read and written under the mutex.
    int started = 0;
    bool released = false;
};

// Polls each millisecond for up to ten seconds. The last call decides the result, so a condition
// met right at the deadline still counts.
bool wait_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

TEST(RequestsIdle, NotIdleWhileARequestWaitsRunsOrCompletes) {
    auto owned = std::make_unique<HeldTransport>();
    // Taken before the move: ownership passes to the worker, but the object stays where it is.
    HeldTransport& transport = *owned;
    Requests worker(std::move(owned));
    EXPECT_TRUE(worker.idle());
    std::atomic<int> completed{0};
    const auto push = [&] {
        Request request;
        request.url = "http://127.0.0.1:9/";
        request.completion = [&completed](const Response&) { ++completed; };
        worker.push(std::move(request));
    };
    push();
    {
        std::unique_lock lock(transport.mutex);
        // Waiting for the start proves that the request has left the queue. Checked earlier,
        // idle() could be false merely because the request was still waiting.
        transport.changed.wait(lock, [&] { return transport.started == 1; });
    }
    EXPECT_FALSE(worker.idle()) << "one runs with none queued";
    push();
    EXPECT_FALSE(worker.idle()) << "one runs, one waits";
    {
        std::lock_guard lock(transport.mutex);
        // One release serves both requests, as the second finds the flag already set.
        transport.released = true;
    }
    transport.changed.notify_all();
    EXPECT_TRUE(wait_until([&] { return worker.idle(); }));
    // A worker that turned idle before calling the last completion could show 1 here.
    EXPECT_EQ(completed.load(), 2) << "idle comes after the last completion";
}

}  // namespace

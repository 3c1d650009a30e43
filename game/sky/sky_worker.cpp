// The worker's hand-off: the guest thread never waits for a synthesis, only for the
// moment it takes to swap a job in or a result out.
#include "game/sky/sky_worker.h"

namespace vantorque::sky {
namespace {

// The stored skies' pixels come with the game's data; without them no row answers.
constexpr StoredSky kStored[] = {
    {0xc9d53acfe66eb10bull, 448, 64, nullptr}, {0xa6a30de71d65100dull, 416, 32, nullptr},
    {0xd45c4422c609ad02ull, 408, 30, nullptr}, {0xcf2a5d8f606b29acull, 384, 0, nullptr},
    {0x30776b002f9d32f5ull, 408, 24, nullptr}, {0x705b8bfa188c1be0ull, 192, 32, nullptr},
    {0x4caef66df7ce8e2dull, 396, 12, nullptr}, {0x5229c04bf1eb164dull, 400, 16, nullptr},
};

}  // namespace

SkyWorker::~SkyWorker() {
    if (thread_.joinable()) {
        // The stop request wakes a waiting worker. A synthesis under way is not interrupted, and a
        // job still pending is also worked off, so the join can last that long.
        thread_.request_stop();
        thread_.join();
    }
}

void SkyWorker::submit(SkyJob job) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        pending_ = std::move(job);
        // Started under the lock with the job already in place: the new thread blocks on the mutex
        // until this scope ends and then finds the job.
        if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    wake_.notify_one();
}

std::optional<SkyResult> SkyWorker::take() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::optional<SkyResult> out = std::move(finished_);
    // Moving from an optional leaves it engaged, so without the reset the next call would return a
    // hollow result.
    finished_.reset();
    return out;
}

void SkyWorker::run(std::stop_token stop) {
    for (;;) {
        SkyJob job;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            // Returns on a stop request as well, so pending_ has to be tested afterwards.
            wake_.wait(hold, stop, [this] { return pending_.has_value(); });
            if (!pending_) return;  // stopped with nothing to do
            job = std::move(*pending_);
            pending_.reset();
        }
        // Runs without the lock, so submit and take stay quick meanwhile; a job submitted now
        // waits in pending_.
        std::optional<SkyResult> r = stored_result(job);
        SkyResult done = r ? std::move(*r) : synthesize(job);
        done.identity = job.identity;
        std::lock_guard<std::mutex> hold(mutex_);
        finished_ = std::move(done);
    }
}

namespace {
SkyWorker& worker() {
    static SkyWorker w;
    return w;
}
}  // namespace

void submit_job(SkyJob job) { worker().submit(std::move(job)); }
std::optional<SkyResult> take_result() { return worker().take(); }

std::span<const StoredSky> stored_skies() { return kStored; }

std::optional<SkyResult> stored_result(const SkyJob& job, std::span<const StoredSky> table) {
    if (job.width != 1280 || job.rows_above < 0) return std::nullopt;
    for (const StoredSky& row : table) {
        if (row.pixel_hash != job.pixel_hash) continue;
        // A row of height 192 with its band at 32 has 160 rows to offer; a job asking for 161 gets
        // nothing here and is synthesized by the worker instead.
        if (!row.pixels || row.height - row.band_row < job.rows_above) return std::nullopt;
        SkyResult r;
        r.identity = job.identity;
        r.width = 1280, r.height = row.height, r.band_row = row.band_row;
        r.pixels.assign(row.pixels, row.pixels + size_t(1280) * size_t(row.height));
        return r;
    }
    return std::nullopt;
}

}  // namespace vantorque::sky

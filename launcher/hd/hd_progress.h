// The download job's progress meter: done bytes over the whole pack, a speed smoothed over
// windows of at least 0.2 s that starts again after 3 s without bytes, and reports to the
// downloader's status at most every 200 ms unless something worth showing at once happened.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantorque::movies {

// Bytes without news for this long make a transfer stalled.
inline constexpr int64_t kHdStallNs = 3000000000;

class ProgressMeter {
public:
    // (done bytes, total bytes, speed in bytes per second, when the last bytes arrived).
    using Report = std::function<void(uint64_t done, uint64_t total, double speed, int64_t last_bytes)>;

    // Each asset's size and the bytes of it already on disk; starts at the clock's now.
    ProgressMeter(std::vector<uint64_t> sizes, std::vector<uint64_t> present, uint64_t total, Report report);

    // The asset's bytes now on disk and the chunk just written (0 for none).
    void feed(size_t asset, uint64_t on_disk, uint64_t chunk, bool force);

    uint64_t done() const { return done_; }
    double speed() const { return speed_; }
    int64_t last_bytes() const { return last_bytes_; }

private:
    std::vector<uint64_t> sizes_, counted_;
    uint64_t total_ = 0;
    uint64_t done_ = 0;
    int64_t window_start_ = 0;
    uint64_t window_bytes_ = 0;
    double speed_ = 0;
    int64_t last_bytes_ = 0;
    int64_t last_report_ = 0;
    Report report_;
};

// A transfer shows as stalled when downloading with no bytes for 3 s; never while verifying.
bool hd_transfer_stalled(int32_t state, int64_t now, int64_t last_progress);

// A status text: its first line, at most 240 bytes, never ending inside a UTF-8 character.
std::string cut_status_message(std::string_view text);

}  // namespace vantorque::movies

/*
 * Turns the byte counts of single assets into one pack-wide total, a smoothed speed and a limited
 * stream of reports. Each feed replaces an asset's count, updates the speed if bytes were
 * transferred, then decides whether to report. The clock readings are kept so that a stall can be
 * judged later.
 */
#include "launcher/hd/hd_progress.h"

#include <algorithm>

#include "launcher/hd/hd_seams.h"

namespace vantorque::movies {
namespace {

constexpr int64_t kWindowNs = 200000000;
constexpr int64_t kReportNs = 200000000;
constexpr size_t kMessageBytes = 240;

}  // namespace

ProgressMeter::ProgressMeter(std::vector<uint64_t> sizes, std::vector<uint64_t> present, uint64_t total, Report report)
    : sizes_(std::move(sizes)), counted_(std::move(present)), total_(total), report_(std::move(report)) {
    // A missing count becomes 0 and a surplus one is cut off, so both lists share their indexes.
    counted_.resize(sizes_.size());
    for (size_t i = 0; i < sizes_.size(); ++i) {
        counted_[i] = std::min(counted_[i], sizes_[i]);
        done_ += counted_[i];
    }
    window_start_ = last_bytes_ = last_report_ = hd_now_ns();
}

void ProgressMeter::feed(size_t asset, uint64_t on_disk, uint64_t chunk, bool force) {
    const int64_t now = hd_now_ns();
    const uint64_t bytes = std::min(on_disk, sizes_[asset]);
    const bool lowered = bytes < counted_[asset];
    // done_ is the sum of all counts, so taking the old count out first cannot go below zero.
    done_ = done_ - counted_[asset] + bytes;
    counted_[asset] = bytes;
    bool restarted = false;
    if (chunk != 0) {
        // After a stall the window starts afresh, so the idle time does not drag down the new
        // speed.
        if (now - last_bytes_ >= kHdStallNs) {
            window_start_ = now;
            window_bytes_ = 0;
            speed_ = 0;
            restarted = true;
        }
        last_bytes_ = now;
        window_bytes_ += chunk;
        if (now - window_start_ >= kWindowNs) {
            const double rate = double(window_bytes_) / (double(now - window_start_) / 1e9);
            // The first window sets the speed directly; later ones are blended in, so a speed of
            // 10 and a rate of 20 give 13.
            speed_ = speed_ > 0 ? 0.7 * speed_ + 0.3 * rate : rate;
            window_start_ = now;
            window_bytes_ = 0;
        }
    }
    const bool complete = bytes == sizes_[asset];
    if (!force && !restarted && !complete && !lowered && now - last_report_ < kReportNs) return;
    report_(done_, total_, speed_, last_bytes_);
    last_report_ = now;
}

bool hd_transfer_stalled(int32_t state, int64_t now, int64_t last_progress) {
    return state == 2 && now - last_progress >= kHdStallNs;
}

std::string cut_status_message(std::string_view text) {
    text = text.substr(0, text.find('\n'));
    if (text.size() <= kMessageBytes) return std::string(text);
    size_t cut = kMessageBytes;
    // The byte after the cut continuing a character means the character would be split.
    while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut));
}

}  // namespace vantorque::movies

#include "launcher/log/activity_log.h"

namespace vantorque::launcher {

ActivityLog::ActivityLog(std::function<std::time_t()> clock)
    : clock_(clock ? std::move(clock) : [] { return std::time(nullptr); }) {}

void ActivityLog::add(const std::string& text) {
    // The stamp is made outside the lock: writers wait only for the append.
    const std::time_t now = clock_();
    std::tm local{};
    char stamp[32] = "";
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line = std::string(stamp) + "  " + text;
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.push_back(std::move(line));
    changes_.fetch_add(1);
}

std::vector<std::string> ActivityLog::lines() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
}

}  // namespace vantorque::launcher

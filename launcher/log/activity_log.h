// The launcher's record of what it did in this run, for the Details view: every status
// text shown, the long tasks' lines, game ends, update steps. It lives in memory only
// and grows for the whole run; one serves the process, written from any thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vantorque::launcher {

class ActivityLog {
public:
    // The clock gives the wall-clock time of each line (the system's by default).
    explicit ActivityLog(std::function<std::time_t()> clock = {});

    // Adds "YYYY-MM-DD HH:MM:SS" in local time, two blanks and the text unchanged.
    void add(const std::string& text);
    // A copy of every line, oldest first.
    std::vector<std::string> lines() const;
    // How many lines were added so far; read without the lock. A reader that sees a new
    // count and then copies the lines finds the new line among them.
    uint64_t changes() const { return changes_.load(); }

private:
    std::function<std::time_t()> clock_;
    std::atomic<uint64_t> changes_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace vantorque::launcher

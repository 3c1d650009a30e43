// Keeps the installation up to date through the update framework: a small state machine
// whose check and download run on one worker thread, a status the window reads every
// frame, and a line in the activity log for every step.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "launcher/log/activity_log.h"
#include "launcher/update/update_framework.h"

namespace vantorque::launcher {

// "{} KB" (rounded up) below 1 MiB, else "{:.1f} MB".
std::string format_download_size(uint64_t bytes);

class Updater {
public:
    enum State : int32_t { off = 0, ready, checking, newest, available, downloading, downloaded, failed };

    struct Status {
        int32_t state = off;
        bool portable = false;
        std::string installed_version;
        std::string version;
        std::string notes;
        uint64_t download_bytes = 0;
        uint64_t full_bytes = 0;
        bool has_deltas = false;
        int32_t progress = 0;
        std::string error;
    };

    // Never throws: a framework that cannot open this copy leaves the Updater off.
    Updater(std::unique_ptr<UpdateFramework> framework, std::string source, ActivityLog* log,
            std::vector<std::string> restart_arguments);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    Status status() const;
    void check();
    // True when nothing was started because a job was running.
    bool download();
    bool apply_and_restart(bool silent, bool restart);
    bool busy() const { return busy_.load(); }

private:
    template <class Job>
    void start_job(Job job);
    void check_job();
    void download_job();
    void fail(const std::string& message);

    std::string source_;
    ActivityLog* log_;
    std::vector<std::string> restart_arguments_;
    std::unique_ptr<UpdateFramework> manager_;
    std::unique_ptr<UpdateInfo> update_;
    std::unique_ptr<UpdatePackage> downloaded_;
    mutable std::mutex mutex_;
    Status status_;
    std::atomic<bool> busy_{false};
    std::thread worker_;
};

}  // namespace vantorque::launcher

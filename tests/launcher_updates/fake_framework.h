// An update framework that answers as the test says: the installed version, a pending
// update, what a check finds, whether a download fails, and a gate that holds a download
// until the test lets it go.
#pragma once
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "launcher/update/updater.h"

namespace updates_test {

using namespace vantorque::launcher;

// The test owns the script and the framework only refers to it, so it can be changed between calls
// and read afterwards. The two atomics are the members meant to be used while a download is
// running on another thread; set the others while the updater is idle.
struct FakeScript {
    std::string open_error;
    std::string version = "1.0.0";
    bool portable = false;
    std::optional<UpdatePackage> pending;
    CheckOutcome outcome = CheckOutcome::no_update;
    UpdateInfo info;
    std::string download_error;
    std::atomic<bool> hold_download{false};
    std::atomic<int> downloads{0};
    std::vector<std::string> applied_arguments;
    int applies = 0;
};

class FakeFramework : public UpdateFramework {
public:
    explicit FakeFramework(FakeScript& script) : script_(script) {}
    void open(const std::string&) override {
        // An empty error text means success, here and in download.
        if (!script_.open_error.empty()) throw std::runtime_error(script_.open_error);
    }
    std::string current_version() override { return script_.version; }
    bool portable() override { return script_.portable; }
    std::optional<UpdatePackage> pending_restart() override { return script_.pending; }
    CheckOutcome check(UpdateInfo& info) override {
        info = script_.info;
        return script_.outcome;
    }
    void download(const UpdateInfo&, const std::function<void(int)>& progress) override {
        // Counted before the gate, so a test can see that a download has begun while it is still
        // held.
        ++script_.downloads;
        while (script_.hold_download.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Reported before the error is thrown, so a failing download fails after showing progress.
        progress(50);
        if (!script_.download_error.empty()) throw std::runtime_error(script_.download_error);
    }
    void wait_exit_then_apply(const UpdatePackage&, bool, bool, const std::vector<std::string>& arguments) override {
        // Nothing is waited for or applied; the call is only counted and its arguments kept for
        // the test.
        ++script_.applies;
        script_.applied_arguments = arguments;
    }

private:
    // The script must outlive the framework, and so the updater that owns it.
    FakeScript& script_;
};

inline UpdatePackage package(const std::string& version, uint64_t size) {
    UpdatePackage record;
    record.version = version;
    record.size = size;
    return record;
}

// There is no time limit. Calling this while hold_download is set would wait for ever, so open the
// gate first.
inline void wait_idle(const Updater& updater) {
    while (updater.busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace updates_test

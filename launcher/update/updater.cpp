/*
 * Drives the update framework through check, download and hand-over, and publishes each step as a
 * status. Check and download run on a single worker thread, and the busy flag admits one job at a
 * time. The mutex guards only the status; the found update and the downloaded package are kept
 * apart by the busy flag, so code outside a job must test that flag before touching them. A
 * successful check has to come before a download, and a downloaded package before the hand-over.
 */
#include "launcher/update/updater.h"

#include <cstdio>
#include <exception>
#include <system_error>

namespace vantorque::launcher {

std::string format_download_size(uint64_t bytes) {
    char text[64];
    if (bytes < 1048576)
        std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
    return text;
}

Updater::Updater(std::unique_ptr<UpdateFramework> framework, std::string source, ActivityLog* log,
                 std::vector<std::string> restart_arguments)
    : source_(std::move(source)), log_(log), restart_arguments_(std::move(restart_arguments)) {
    try {
        framework->open(source_);
        status_.portable = framework->portable();
        status_.installed_version = framework->current_version();
        status_.version = status_.installed_version;
        status_.state = ready;
        // A package downloaded in an earlier run is taken up again, so it can be applied without a
        // new check.
        if (std::optional<UpdatePackage> pending = framework->pending_restart()) {
            downloaded_ = std::make_unique<UpdatePackage>(*pending);
            status_.state = downloaded;
            status_.version = pending->version;
            status_.notes = pending->notes_markdown;
        }
        // Stored last, once all the calls above have succeeded. A null manager_ thus marks an
        // Updater that is off, and check, download and apply_and_restart then do nothing.
        manager_ = std::move(framework);
    } catch (const std::exception& error) {
        status_ = Status{};
        log_->add(std::string("Updates are off: the updater cannot open this copy (") + error.what() + ")");
        return;
    }
    log_->add("Installed version " + status_.installed_version + (status_.portable ? " (portable)" : ""));
}

Updater::~Updater() {
    // Waits for a running job, which still uses the members; destroying a joinable std::thread
    // would also end the program.
    if (worker_.joinable()) worker_.join();
}

Updater::Status Updater::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void Updater::fail(const std::string& message) {
    {
        std::lock_guard lock(mutex_);
        // With a package already downloaded, a failed job falls back to that state, so the package
        // can still be applied; the error text is shown beside it.
        status_.state = downloaded_ ? downloaded : failed;
        status_.error = message;
    }
    log_->add("Update failed: " + message);
}

template <class Job>
void Updater::start_job(Job job) {
    bool expected = false;
    // The exchange tests and sets the flag in one step, so two callers cannot both start a job.
    if (!manager_ || !busy_.compare_exchange_strong(expected, true)) return;
    // A finished job leaves its thread joinable, and assigning over a joinable thread calls
    // std::terminate. The wait is short, as clearing busy_ is the job's last act.
    if (worker_.joinable()) worker_.join();
    try {
        worker_ = std::thread([this, job] {
            // An exception that left the thread function would end the program, so it becomes a
            // failed status here.
            try {
                (this->*job)();
            } catch (const std::exception& error) {
                fail(error.what());
            }
            busy_ = false;
        });
    } catch (const std::system_error& error) {
        // No thread exists to clear the flag, and left set it would block every later job.
        busy_ = false;
        fail(error.what());
    }
}

void Updater::check() { start_job(&Updater::check_job); }

// False does not promise that a download began: it also comes back when no update is known.
bool Updater::download() {
    if (busy_.load()) return true;
    if (!manager_ || !update_) return false;
    start_job(&Updater::download_job);
    return false;
}

void Updater::check_job() {
    {
        std::lock_guard lock(mutex_);
        status_.state = checking;
        status_.error.clear();
    }
    log_->add("Checking " + source_ + " for updates...");
    UpdateInfo info;
    const CheckOutcome outcome = manager_->check(info);
    // An empty feed counts as no update, and so does a release that is already downloaded, which
    // keeps it from being offered twice.
    if (outcome != CheckOutcome::available || (downloaded_ && info.target.version == downloaded_->version)) {
        update_.reset();
        {
            std::lock_guard lock(mutex_);
            status_.state = downloaded_ ? downloaded : newest;
            status_.version = downloaded_ ? downloaded_->version : status_.installed_version;
        }
        log_->add(downloaded_ ? "The downloaded update is still the newest" : "This is the newest version");
        return;
    }
    uint64_t bytes = 0;
    for (const UpdatePackage& delta : info.deltas) bytes += delta.size;
    // Deltas of 3 MB and 2 MB give 5 MB to download; with no deltas the full package counts.
    if (info.deltas.empty()) bytes = info.target.size;
    {
        std::lock_guard lock(mutex_);
        status_.state = available;
        status_.version = info.target.version;
        status_.notes = info.target.notes_markdown;
        status_.has_deltas = !info.deltas.empty();
        status_.download_bytes = bytes;
        status_.full_bytes = info.target.size;
    }
    log_->add("Version " + info.target.version + " is available: about " + format_download_size(bytes) +
              " to download" +
              (info.deltas.empty() ? "" : " in " + std::to_string(info.deltas.size()) + " delta package(s)"));
    // Comes last because the move empties info, which the status and the log line above still
    // read.
    update_ = std::make_unique<UpdateInfo>(std::move(info));
}

void Updater::download_job() {
    {
        std::lock_guard lock(mutex_);
        status_.state = downloading;
        status_.progress = 0;
        status_.error.clear();
    }
    log_->add("Downloading version " + update_->target.version + "...");
    manager_->download(*update_, [this](int percent) {
        std::lock_guard lock(mutex_);
        status_.progress = percent;
    });
    downloaded_ = std::make_unique<UpdatePackage>(update_->target);
    // Reached only when download did not throw; after a failure update_ stays, so the download can
    // be tried again without a new check.
    update_.reset();
    {
        std::lock_guard lock(mutex_);
        status_.state = downloaded;
        status_.progress = 100;
    }
    log_->add("Downloaded, and each package matched its SHA256\nPress Restart and update to install it");
}

bool Updater::apply_and_restart(bool silent, bool restart) {
    // busy_ is tested before downloaded_, since a running job may be replacing that package.
    if (!manager_ || busy_.load() || !downloaded_) return false;
    const std::vector<std::string> arguments = restart_arguments_;
    try {
        manager_->wait_exit_then_apply(*downloaded_, silent, restart, arguments);
    } catch (const std::exception& error) {
        fail(error.what());
        return false;
    }
    log_->add("Restarting to apply the update...");
    return true;
}

}  // namespace vantorque::launcher

/*
 * Runs one job at a time on a worker thread and publishes what the window needs in one status
 * guarded by a mutex. Checks, downloads and removals go through start_job, which marks the state
 * and starts run_job on the worker; run_job calls the job, rereads the store with refresh and sets
 * the final state last. cancel() only raises a flag that the job has to look at itself. worker_ is
 * outside the lock, so the calls that start jobs belong on one thread.
 */
#include "launcher/hd/movie_downloads.h"

#include <exception>
#include <system_error>

#include "launcher/hd/hd_catalog.h"
#include "launcher/hd/hd_progress.h"
#include "launcher/hd/hd_seams.h"
#include "launcher/shared/hd/hd_store.h"
#include "launcher/shared/hd_files.h"

namespace fs = std::filesystem;

namespace vantorque::movies {

MovieDownloads::MovieDownloads(const fs::path& data_folder, std::string catalog_address)
    : store_(data_folder / "hd-movies"), catalog_address_(std::move(catalog_address)) {
    shown_.can_check = is_trusted_catalog_address(catalog_address_);
    if (shown_.can_check) catalog_ = read_cached_catalog(store_, catalog_address_);
    // A store that cannot be read still leaves a usable object, with the error as its message.
    try {
        refresh();
    } catch (const std::exception& e) {
        std::lock_guard hold(lock_);
        shown_.state = failed;
        shown_.message = cut_status_message(e.what());
    }
}

MovieDownloads::~MovieDownloads() noexcept(false) {
    cancel_ = true;
    // The job uses this object's members, and destroying a joinable std::thread terminates the
    // program, so the join has to come first.
    if (worker_.joinable()) worker_.join();
}

void MovieDownloads::check() {
    // The job's result is that of check_catalog; an exception from the file check skips it and
    // counts as a failure.
    if (status().can_check) start_job(checking, [this] {
        check_installed_files();
        return check_catalog();
    });
}

void MovieDownloads::check_once() {
    if (check_once_.load()) return;
    const Status now = status();
    // A running job leaves the turn to a later call.
    if (now.job_running()) return;
    // Set before check(), because run_job may clear it again on the worker as soon as that check
    // is cancelled. The turn is used up even when no check is possible.
    check_once_ = true;
    if (now.can_check) check();
}

void MovieDownloads::download() {
    std::optional<Manifest> catalog;
    {
        // refresh may reset catalog_ on the worker, so the job gets its own copy, which stays the
        // same for the whole install.
        std::lock_guard hold(lock_);
        catalog = catalog_;
    }
    if (!catalog) return;
    start_job(downloading, [this, manifest = std::move(*catalog)] { return install(manifest); });
}

void MovieDownloads::remove(bool downloads_only) {
    start_job(removing, [this, downloads_only] {
        remove_hd_movies(store_, downloads_only);
        return true;
    });
}

bool MovieDownloads::cancel() { return cancel_.exchange(true); }

MovieDownloads::Status MovieDownloads::status() const {
    std::lock_guard hold(lock_);
    Status s = shown_;
    // A stall comes from time passing without a report, so no write to shown_ could mark it; it is
    // worked out on the copy at each call.
    if (hd_transfer_stalled(s.state, hd_now_ns(), last_progress_)) {
        s.speed = 0;
        s.stalled = true;
    }
    return s;
}

void MovieDownloads::start_job(int32_t state, std::function<bool()> job) {
    // A second job never starts beside a running one.
    if (status().job_running()) return;
    // The last job is over, but its thread object is still joinable, and assigning to a joinable
    // std::thread terminates the program.
    if (worker_.joinable()) worker_.join();
    // Cleared before the state says running: any later, it could wipe out a cancel meant for this
    // job.
    cancel_ = false;
    {
        std::lock_guard hold(lock_);
        shown_.state = state;
        shown_.message.clear();
        shown_.speed = 0;
        // Keeps a new job from being measured against the last job's progress time.
        last_progress_ = hd_now_ns();
    }
    try {
        worker_ = std::thread([this, state, job = std::move(job)] { run_job(state, job); });
    } catch (const std::system_error& e) {
        // Without a worker nobody else would end the running state, and every later job would be
        // refused.
        std::lock_guard hold(lock_);
        shown_.state = failed;
        shown_.message = cut_status_message(e.what());
    }
}

void MovieDownloads::run_job(int32_t state, const std::function<bool()>& job) {
    std::string message;
    bool done = false;
    try {
        done = job();
    } catch (const std::exception& e) {
        message = e.what();
    }
    // The store is reread after a failed or cancelled job too, since it may have changed part of
    // it. The job's own error wins over one from this reading.
    try {
        refresh();
    } catch (const std::exception& e) {
        if (message.empty()) message = e.what();
    }
    message = cut_status_message(message);
    std::lock_guard hold(lock_);
    shown_.message = message;
    // A job that finished is idle even if a cancel came too late; an unfinished one is paused when
    // the flag is set, whatever it threw.
    shown_.state = done ? idle : cancelled() ? paused : failed;
    // A cancelled first check has not had its turn.
    if (state == checking && !done && cancelled()) check_once_ = false;
}

void MovieDownloads::refresh() {
    const std::optional<InstalledHdPack> pack = read_installed_hd_pack(store_);
    const bool partial = has_partial_hd_download(store_);
    std::optional<Manifest> catalog;
    {
        std::lock_guard hold(lock_);
        // The damage mark belongs to one pack folder and goes when that pack is gone or replaced
        // by another.
        if (!pack || damaged_pack_ != pack->folder) damaged_pack_.reset();
        if (pack && catalog_ &&
            (hd_version_lower(catalog_->version, pack->manifest.version) ||
             (catalog_->version == pack->manifest.version && catalog_->id != pack->manifest.id)))
            catalog_.reset();
        catalog = catalog_;
    }
    // The staging folder is looked at outside the lock, with the catalog as it was.
    const bool ok = pack && pack->complete;
    // The reset above leaves no lower version and no second id for the same version, so a
    // differing id alone marks an update.
    const bool update = pack && catalog && catalog->id != pack->manifest.id;
    const uint64_t staged = catalog ? hd_bytes_present(store_ / kHdDownloadsFolder / catalog->id, *catalog) : 0;
    std::lock_guard hold(lock_);
    shown_.installed = pack.has_value();
    shown_.installed_ok = ok && !damaged_pack_;
    shown_.installed_version = pack ? pack->manifest.version : std::string();
    shown_.catalog_known = catalog.has_value();
    shown_.available_version = catalog ? catalog->version : std::string();
    shown_.update_available = update;
    shown_.partial_download = partial;
    shown_.total_bytes = catalog ? catalog->total_bytes : pack ? pack->manifest.total_bytes : 0;
    // When a download is due, the count is what is staged: 40 of 100 bytes there shows 40 of 100.
    // A sound pack with no update shows 100 of 100, and a damaged one without a catalog 0.
    if (catalog && (!pack || update || !shown_.installed_ok)) {
        shown_.done_bytes = staged;
    } else {
        shown_.done_bytes = shown_.installed_ok ? shown_.total_bytes : 0;
    }
    shown_.speed = 0;
}

void MovieDownloads::set_progress(uint64_t done, uint64_t total, double speed, int64_t last_progress) {
    std::lock_guard hold(lock_);
    shown_.done_bytes = done;
    shown_.total_bytes = total;
    shown_.speed = speed;
    last_progress_ = last_progress;
}

}  // namespace vantorque::movies

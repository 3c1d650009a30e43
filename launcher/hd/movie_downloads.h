// The launcher's owner of the HD movie pack store: it runs the catalog check, the download
// with install (also a repair or an update) and the removal, one at a time on a worker, and
// keeps the status the window draws from once a frame.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "launcher/shared/hd/hd_manifest.h"

namespace vantorque::movies {

class MovieDownloads {
public:
    enum State : int32_t { idle = 0, checking = 1, downloading = 2, verifying = 3, paused = 4, failed = 5, removing = 6 };

    struct Status {
        int32_t state = idle;
        std::string installed_version;
        std::string available_version;
        std::string message;
        bool installed = false;
        bool installed_ok = false;
        bool catalog_known = false;
        bool can_check = false;
        bool update_available = false;
        bool partial_download = false;
        uint64_t done_bytes = 0;
        uint64_t total_bytes = 0;
        double speed = 0;
        bool stalled = false;

        // The store is being written.
        bool busy() const { return state == downloading || state == verifying || state == removing; }
        bool job_running() const { return state == checking || busy(); }
    };

    MovieDownloads(const std::filesystem::path& data_folder, std::string catalog_address);
    // Cancels and waits for the worker; on the worker itself, a resource-deadlock error.
    ~MovieDownloads() noexcept(false);
    MovieDownloads(const MovieDownloads&) = delete;
    MovieDownloads& operator=(const MovieDownloads&) = delete;

    void check();
    // The first check of a run: once, but again after a check that was cancelled.
    void check_once();
    void download();
    // downloads_only: the unfinished download alone; else the installed packs too.
    void remove(bool downloads_only);
    // Asks the running job to stop; the flag's previous value.
    bool cancel();
    Status status() const;

private:
    void start_job(int32_t state, std::function<bool()> job);
    void run_job(int32_t state, const std::function<bool()>& job);
    void refresh();
    void set_progress(uint64_t done, uint64_t total, double speed, int64_t last_progress);
    bool cancelled() const { return cancel_.load(); }

    void check_installed_files();
    bool check_catalog();
    bool install(const Manifest& manifest);

    const std::filesystem::path store_;
    const std::string catalog_address_;
    mutable std::mutex lock_;
    // The state, texts, flags, byte counts and speed as the window sees them (stalled aside).
    Status shown_;
    int64_t last_progress_ = 0;
    std::optional<Manifest> catalog_;
    std::optional<std::filesystem::path> damaged_pack_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> check_once_{false};
};

// Bytes of the asset already in the staging folder: the whole file when it has its size,
// else what its ".part" holds, at most the asset's size.
uint64_t hd_bytes_present(const std::filesystem::path& staging, const Asset& asset);
// The sum over the manifest's assets; 0 when the staging folder is not a plain folder.
uint64_t hd_bytes_present(const std::filesystem::path& staging, const Manifest& manifest);

// Copies a file of the installed pack into the staging folder in 64 KiB pieces; stops
// quietly when cancelled.
void copy_installed_file(const std::filesystem::path& source, const std::filesystem::path& destination,
                         uint64_t expected_size, const std::atomic<bool>* cancel);

}  // namespace vantorque::movies

/*
 * Runs the file prompt on a worker thread and passes the result back through a small state guarded
 * by a lock. Starting moves it from idle to running, the worker stores the path and marks it
 * ready, and the poll that collects the result makes it idle again.
 */
#include "host/session/disc_picker.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "host/host_messages.h"

namespace {

enum { kIdle = 0, kRunning = 1, kReady = 2 };

struct DiscPickerState {
    std::mutex lock;
    int32_t state = kIdle;
    std::string path;
};
DiscPickerState picker;
std::thread worker;

void disc_picker_thread() {
    std::filesystem::path chosen;
    std::string result;
    const file_filters filters = {{"Disc image (*.cue;*.bin;*.chd;*.iso)", "*.cue;*.bin;*.chd;*.iso"},
                                  {"All files", "*.*"}};
    if (host_prompt_file("Select a disc image", filters, &chosen, "--disc")) result = chosen.string();
    // Locked after the prompt has closed, so polling does not wait while it is open.
    std::lock_guard<std::mutex> g(picker.lock);
    picker.path = result;
    picker.state = kReady;
}

// A picker thread still running at exit is left to end with the process.
struct worker_detach {
    // Declared after worker and so destroyed before it; destroying a thread that is still joinable
    // would terminate the process.
    ~worker_detach() {
        if (worker.joinable()) worker.detach();
    }
} detach_at_exit;

}  // namespace

int32_t host_disc_picker_start() {
    if (host_is_headless()) return 0;
    {
        std::lock_guard<std::mutex> g(picker.lock);
        if (picker.state != kIdle) return 0;
        picker.state = kRunning;
    }
    try {
        // Assigning to a joinable thread would also terminate the process, so the last worker is
        // joined first.
        if (worker.joinable()) worker.join();
        worker = std::thread(disc_picker_thread);
    } catch (const std::system_error&) {
        disc_picker_reset();
        return 0;
    }
    return 1;
}

int32_t host_disc_picker_result(char* out, size_t size) {
    std::lock_guard<std::mutex> g(picker.lock);
    if (picker.state != kReady) return 0;
    // Idle again before the checks, so a result that is refused is used up as well.
    picker.state = kIdle;
    const std::string path = std::move(picker.path);
    picker.path.clear();
    if (!out || size == 0 || path.empty() || path.size() >= size) return -1;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return 1;
}

void disc_picker_reset() {
    std::lock_guard<std::mutex> g(picker.lock);
    picker.state = kIdle;
}

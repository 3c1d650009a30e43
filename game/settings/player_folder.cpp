/*
 * Records the program folder and the data folder in one mutex-guarded object, which set_up fills
 * and the lookups read; before that they give back the bare name or an empty path. The second
 * namespace takes the data folder's game lock and turns the platform's answer into an Outcome.
 */
#include "game/settings/player_folder.h"

#include <mutex>

#include "launcher/shared/data_folder.h"
#include "launcher/shared/instance_locks.h"
#include "platform/instance_lock.h"

namespace fs = std::filesystem;

namespace vantorque::player_folder {

namespace {

struct State {
    std::mutex mutex;
    fs::path program_folder;
    fs::path data_folder;
};

State& state() {
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static State s;
    return s;
}

}  // namespace

fs::path set_up(const fs::path& program_folder) {
    const fs::path data = resolve_data_folder(program_folder, {});
    seed_data_folder(program_folder, data);
    State& s = state();
    // Taken only after the folder work, so an exception there leaves the record untouched and
    // readers do not wait on the disk.
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.program_folder = program_folder;
    s.data_folder = data;
    return data;
}

fs::path path_of(const std::string& name) {
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.data_folder.empty() ? fs::path(name) : s.data_folder / name;
}

fs::path find_file(const std::string& name) {
    State& s = state();
    fs::path data, program;
    {
        // Covers just the copying of the paths; the disk is asked after the lock is released.
        const std::lock_guard<std::mutex> lock(s.mutex);
        if (s.data_folder.empty()) return name;
        data = s.data_folder / name;
        program = s.program_folder / name;
    }
    std::error_code ec;
    // A failed check counts as no file and does not throw. The program folder's path is returned
    // without a check, so it may name nothing.
    return fs::is_regular_file(data, ec) ? data : program;
}

fs::path program_folder() {
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.program_folder;
}

}  // namespace vantorque::player_folder

namespace vantorque::single_instance {

std::string object_name(const fs::path& data_folder) { return game_mutex_name(data_folder); }

// error must not be null, since it is written before the lock is tried.
Outcome create(const fs::path& data_folder, int* error) {
    int handle = -1;
    *error = 0;
    // The handle stays open until the process ends, which lets the lock go.
    switch (platform_instance_lock(object_name(data_folder).c_str(), &handle, error)) {
        case PLATFORM_LOCK_TAKEN: return Outcome::held;
        case PLATFORM_LOCK_BUSY: return Outcome::busy;
        default: return Outcome::failed;
    }
}

}  // namespace vantorque::single_instance

// A stand-in for the game program in the trial's runs, told by its environment what to
// do: FAKE_GAME_PRINT is written to standard output as it is, FAKE_GAME_STATE (a file)
// is copied into capsules/ of the working folder, FAKE_GAME_SLEEP_MS is slept and
// FAKE_GAME_EXIT is the exit code. Its arguments and environment go to fake_game.seen.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
    {
        std::ofstream seen("fake_game.seen");
        for (int i = 1; i < argc; ++i) seen << "arg " << argv[i] << "\n";
        for (char** entry = environ; *entry; ++entry) seen << "env " << *entry << "\n";
    }
    if (const std::string state = variable("FAKE_GAME_STATE"); !state.empty()) {
        std::filesystem::create_directories("capsules");
        std::filesystem::copy_file(state, "capsules/state.pst", std::filesystem::copy_options::overwrite_existing);
    }
    std::fputs(variable("FAKE_GAME_PRINT"), stdout);
    std::fflush(stdout);
    if (const long ms = std::atol(variable("FAKE_GAME_SLEEP_MS")); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return std::atoi(variable("FAKE_GAME_EXIT"));
}

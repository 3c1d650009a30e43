#include "iso_image.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace vt_test {

std::string make_iso(const TempDir& dir, const std::map<std::string, std::string>& files,
                     const std::string& volume_label) {
    const fs::path root = fs::path(dir.path()) / "iso-root";
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& [name, bytes] : files) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    const std::string out = (fs::path(dir.path()) / "volume.iso").string();
    std::vector<std::string> args = {"genisoimage", "-quiet", "-no-pad", "-sysid", "PLAYSTATION",
                                     "-V",          volume_label, "-o", out, root.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "genisoimage", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("genisoimage failed (scripts/setup installs it)");
    fs::remove_all(root);
    std::string iso = read_file(out);
    fs::remove(out);
    return iso;
}

std::string write_cue_bin(const TempDir& dir, const std::string& name, const std::string& bin) {
    dir.write(name + ".bin", bin);
    return dir.write(name + ".cue", "FILE \"" + name + ".bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
}

}  // namespace vt_test

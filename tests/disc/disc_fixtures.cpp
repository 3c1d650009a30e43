#include "disc_fixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace disc_test {
namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace


std::string make_iso(const vt_test::TempDir& dir, const std::map<std::string, std::string>& files,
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

std::string psx_exe() {
    std::string exe(2048 + 2048, '\0');
    std::memcpy(exe.data(), "PS-X EXE", 8);
    auto put = [&](size_t at, uint32_t v) { vt_test::put_le32(reinterpret_cast<uint8_t*>(exe.data()) + at, v); };
    put(0x10, 0x80010000);  // initial pc
    put(0x18, 0x80010000);  // load address
    put(0x1C, 2048);        // text size
    put(0x30, 0x801FFFF0);  // stack
    const char marker[] = "Sony Computer Entertainment Inc. for North America area";
    std::memcpy(exe.data() + 0x4C, marker, sizeof marker - 1);
    // jr ra; nop, then a recognisable tail.
    put(2048, 0x03E00008);
    put(2052, 0x00000000);
    for (size_t i = 2056; i < exe.size(); ++i) exe[i] = static_cast<char>(i * 7);
    return exe;
}

std::string system_cnf() { return "BOOT = cdrom:\\MAIN.EXE;1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n"; }

std::string pattern_sector(int tag, uint32_t index, size_t bytes) {
    std::string s(bytes, '\0');
    uint32_t x = static_cast<uint32_t>(tag) * 2654435761u ^ (index + 1) * 40503u;
    for (size_t i = 0; i < bytes; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

std::string pattern_file(int tag, uint32_t count, size_t sector_bytes) {
    std::string out;
    for (uint32_t i = 0; i < count; ++i) out += pattern_sector(tag, i, sector_bytes);
    return out;
}

std::string sparse_file(const vt_test::TempDir& dir, const std::string& name, uint64_t size) {
    const std::string path = dir.write(name, "");
    fs::resize_file(path, size);
    return path;
}

}  // namespace disc_test

namespace disc_test {

const char* const kDataFileBin = "contents of the data file";

std::string standard_iso(const vt_test::TempDir& dir) {
    std::map<std::string, std::string> files = {
        {"SYSTEM.CNF", system_cnf()},
        {"MAIN.EXE", psx_exe()},
        {"DATA/FILE.BIN", kDataFileBin},
        {"DATA/SUB/FILE.BIN", "deeper"},
    };
    for (int i = 0; i < 80; ++i) files["DATA/F" + std::to_string(i) + ".DAT"] = std::to_string(i);
    return make_iso(dir, files, "MY DISC");
}

}  // namespace disc_test

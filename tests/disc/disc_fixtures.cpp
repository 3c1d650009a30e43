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

// GF(2^8) tables of the CD's Reed-Solomon product code and the EDC's CRC table.
struct CdTables {
    std::array<uint8_t, 256> mul2{};   // x -> 2x in GF(2^8), polynomial x^8+x^4+x^3+x^2+1
    std::array<uint8_t, 256> div3{};   // (x ^ 2x) -> x
    std::array<uint32_t, 256> edc{};
    CdTables() {
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
            mul2[i] = static_cast<uint8_t>(j);
            div3[i ^ static_cast<uint8_t>(j)] = static_cast<uint8_t>(i);
            uint32_t e = i;
            for (int k = 0; k < 8; ++k) e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0);
            edc[i] = e;
        }
    }
};
const CdTables& tables() {
    static const CdTables t;
    return t;
}

uint32_t edc_of(const uint8_t* p, size_t n) {
    uint32_t e = 0;
    for (size_t i = 0; i < n; ++i) e = (e >> 8) ^ tables().edc[(e ^ p[i]) & 0xFF];
    return e;
}

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One parity pass (P: columns, Q: diagonals) over the bytes from 12.
void parity(uint8_t* sector, unsigned majors, unsigned minors, unsigned major_mult, unsigned minor_inc,
            unsigned dest) {
    const uint8_t* src = sector + 12;
    const unsigned size = majors * minors;
    for (unsigned major = 0; major < majors; ++major) {
        unsigned index = (major >> 1) * major_mult + (major & 1);
        uint8_t a = 0, b = 0;
        for (unsigned minor = 0; minor < minors; ++minor) {
            const uint8_t v = src[index];
            index += minor_inc;
            if (index >= size) index -= size;
            a ^= v;
            b ^= v;
            a = tables().mul2[a];
        }
        a = tables().div3[tables().mul2[a] ^ b];
        sector[dest + major] = a;
        sector[dest + major + majors] = a ^ b;
    }
}

void ecc(uint8_t* sector) {
    parity(sector, 86, 24, 2, 86, 2076);
    parity(sector, 52, 43, 86, 88, 2248);
}

uint8_t bcd(unsigned v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

void sync_and_header(uint8_t* s, uint32_t lba, uint8_t mode) {
    s[0] = 0x00;
    std::memset(s + 1, 0xFF, 10);
    s[11] = 0x00;
    const uint32_t t = lba + 150;
    s[12] = bcd(t / 4500);
    s[13] = bcd(t / 75 % 60);
    s[14] = bcd(t % 75);
    s[15] = mode;
}

std::string wrap(const std::string& iso, std::string (*sector)(const std::string&, uint32_t)) {
    std::string out;
    const size_t count = (iso.size() + 2047) / 2048;
    out.reserve(count * 2352);
    for (size_t i = 0; i < count; ++i) {
        std::string user = iso.substr(i * 2048, 2048);
        user.resize(2048, '\0');
        out += sector(user, static_cast<uint32_t>(i));
    }
    return out;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

std::string mode2_form1_sector(const std::string& user, uint32_t lba) {
    uint8_t s[2352] = {};
    sync_and_header(s, lba, 2);
    const uint8_t sub[4] = {0x00, 0x00, 0x08, 0x00};  // data sector
    std::memcpy(s + 16, sub, 4);
    std::memcpy(s + 20, sub, 4);
    std::memcpy(s + 24, user.data(), 2048);
    put_le32(s + 2072, edc_of(s + 16, 2056));
    // The header takes no part in a Mode 2 sector's parity.
    uint8_t header[4];
    std::memcpy(header, s + 12, 4);
    std::memset(s + 12, 0, 4);
    ecc(s);
    std::memcpy(s + 12, header, 4);
    return std::string(reinterpret_cast<char*>(s), sizeof s);
}

std::string mode1_sector(const std::string& user, uint32_t lba) {
    uint8_t s[2352] = {};
    sync_and_header(s, lba, 1);
    std::memcpy(s + 16, user.data(), 2048);
    put_le32(s + 2064, edc_of(s, 2064));
    ecc(s);
    return std::string(reinterpret_cast<char*>(s), sizeof s);
}

std::string wrap_mode2_form1(const std::string& iso) { return wrap(iso, mode2_form1_sector); }
std::string wrap_mode1(const std::string& iso) { return wrap(iso, mode1_sector); }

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
    auto put = [&](size_t at, uint32_t v) { put_le32(reinterpret_cast<uint8_t*>(exe.data()) + at, v); };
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

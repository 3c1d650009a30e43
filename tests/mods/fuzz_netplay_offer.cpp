// Fuzz entry of the netplay offer, the host's record a transport fills from the network:
// any bytes as the offered mods (package, version, features text) and fingerprint, imposed
// on a booted catalog and read by a title profile's settings and loading plans. Each input
// starts from the same catalog; a plan either refuses with a reason or switches title
// netplay on. The test program drives it over the seeds and mutations; a fuzzing build
// links this file alone with the mod runtime.
//
// Input: byte 0 chooses (bit 0 an offer is present, bits 1-2 the plan: 0 the package
// offer (also 3), 1 the settings profile, 2 the loading profile; bit 3 the record counts one mod
// more than it holds); then lines: the host fingerprint, then package, version and
// features for each offered mod.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/netplay/netplay_config.h"
#include "mods/hook_registry.h"
#include "mods/mod_boot.h"
#include "mods/mod_netplay.h"
#include "mods/mod_runtime.h"
#include "mods/title_netplay.h"

namespace {

namespace fs = std::filesystem;
using namespace MorvelantV4;

void activated() {}

// The mods folder of the run, removed at exit.
struct Catalog {
    fs::path root;
    ModPackageManager booted;
    Catalog() {
        std::string pattern = (fs::temp_directory_path() / "vt_fuzz_offer_XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        root = pattern;
        const auto manifest = [&](const std::string& id, const std::string& rest) {
            fs::create_directories(root / "installed" / id / "1.0.0");
            std::ofstream(root / "installed" / id / "1.0.0" / "manifest.toml")
                << "format_version = 11\nid = \"" << id << "\"\nversion = \"1.0.0\"\nname = \"P\"\n[[target]]\n"
                << "game_id = \"G\"\n" << rest;
        };
        set_hook_group_activation("fuzz.sim", activated);
        set_hook_group_activation("fuzz.loader", activated);
        manifest("tune.pkg",
                 "[[feature]]\nid = \"tune\"\nname = \"T\"\n[[option]]\nfeature = \"tune\"\nid = \"a\"\n"
                 "label = \"A\"\ntype = \"choice\"\ndefault = \"1\"\n[[option.choice]]\nvalue = \"1\"\nlabel = \"O\"\n"
                 "[[option.choice]]\nvalue = \"2\"\nlabel = \"T\"\n");
        manifest("load.pkg", "[[feature]]\nid = \"resident\"\nname = \"R\"\ndefault_enabled = true\n"
                             "[[plugin]]\nfeature = \"resident\"\nid = \"fuzz.loader\"\n");
        manifest("other", "[[feature]]\nid = \"more\"\nname = \"M\"\ndefault_enabled = true\n");
        std::string error;
        if (mod_runtime_boot(root, "G", 0x80010000u, {}, &error)) booted = mod_runtime_state().manager;
    }
    ~Catalog() {
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }
};

constexpr TitleNetplayProfile kSettings{"fuzz.sim", "settings", 1, 1, 0, 1, nullptr, nullptr, 0, "tune.pkg",
                                        "tune",     "a",        "2", nullptr, nullptr, nullptr};
constexpr TitleNetplayProfile kLoading{"fuzz.sim", "loading", 1,       1,       0,          1,
                                       nullptr,    nullptr,   0,       nullptr, nullptr,    nullptr,
                                       nullptr,    "load.pkg", "resident", "fuzz.loader"};

std::vector<std::string> lines_of(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') lines.emplace_back();
        else lines.back().push_back(char(data[i]));
    }
    return lines;
}

template <size_t N>
void put(char (&field)[N], const std::string& text) {
    std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

bool fuzz_netplay_offer(const uint8_t* data, size_t size) {
    static Catalog catalog;
    if (catalog.booted.catalog.empty() || size == 0) return true;
    mod_runtime_state().manager = catalog.booted;
    NetplaySessionInfo record;
    const uint8_t choice = data[0];
    const std::vector<std::string> lines = lines_of(data + 1, size - 1);
    record.offer_present = choice & 1;
    put(record.host_fingerprint, lines[0]);
    for (size_t i = 1; i < lines.size() && record.mods.size() < 4; i += 3) {
        NetplayOfferedMod m{};
        put(m.package_id, lines[i]);
        put(m.version, i + 1 < lines.size() ? lines[i + 1] : "");
        put(m.features, i + 2 < lines.size() ? lines[i + 2] : "");
        record.mods.push_back(m);
    }
    record.mod_count = int32_t(record.mods.size()) + ((choice & 8) ? 1 : 0);
    mod_netplay_set_session(&record);
    const int plan = ((choice >> 1) & 3) % 3;  // 3 is the package offer too
    mod_title_netplay_register(plan == 1 ? &kSettings : plan == 2 ? &kLoading : nullptr);
    std::string error;
    bool held = true;
    if (plan == 0) {
        mod_netplay_impose_offer(&error);
    } else {
        const bool ok = mod_title_netplay_plan({}, &error);
        held = ok ? mod_title_netplay_active() == 1 : !error.empty() && mod_title_netplay_active() == 0;
    }
    mod_netplay_session_end();
    mod_title_netplay_register(nullptr);
    mod_netplay_set_session(nullptr);
    return held;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_netplay_offer(data, size)) __builtin_trap();
    return 0;
}
#endif

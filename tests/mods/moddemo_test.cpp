// The mod demo's disc booted in-process on our boot ROM with a package's plan committed
// and armed as start-up does: a literal and a mips_lui_ori_u32 option patch change the
// words the program leaves, a wrong guard byte leaves them stock, and a disc_user patch
// of the program's bytes changes what loads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "console_machine.h"
#include "core/dispatch/site_tables.h"
#include "core/time/sched.h"
#include "files.h"
#include "guest_symbols.h"
#include "mods/mod_boot.h"
#include "mods/mod_patches.h"
#include "mods/mod_runtime.h"
#include "mods_fixture.h"
#include "temp_dir.h"

namespace {

using namespace MorvelantV4;
namespace fs = std::filesystem;

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

constexpr uint32_t kEntry = 0x80010000, kScratch = 0x1F800380, kDone = 0x4D4F4444;
constexpr uint32_t kStockOption = 0x12345678, kStockData = 0xCAFEF00D;

struct Words {
    uint32_t option = 0, data = 0, done = 0;
};

struct Patch {
    std::string target;  // main_exe or disc_user
    uint64_t at;         // address or user-data offset
    std::string expected, replace;  // replace empty: from the option, as a LUI/ORI pair
};

std::string hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
    return text;
}

// The feature package "md" (feature "opt" with the integer option "value") with the
// patches, selected with value set.
void install(const fs::path& mods, const std::vector<Patch>& patches, uint32_t value) {
    std::string manifest =
        "format_version = 11\nid = \"md\"\nversion = \"1.0.0\"\nname = \"Mod demo\"\n[[target]]\n"
        "game_id = \"SLUS-99999\"\n[[feature]]\nid = \"opt\"\nname = \"Opt\"\ndefault_enabled = true\n"
        "[[option]]\nfeature = \"opt\"\nid = \"value\"\nlabel = \"Value\"\ntype = \"integer\"\nmin = 0\n"
        "max = 4294967295\ndefault = " + std::to_string(kStockOption) + "\n";
    for (const Patch& p : patches) {
        manifest += "[[patch]]\nfeature = \"opt\"\ntarget = \"" + p.target + "\"\n" +
                    (p.target == "main_exe" ? "address" : "offset") + " = " + hex(p.at) + "\nexpected = \"" +
                    p.expected + "\"\n";
        manifest += p.replace.empty() ? "replace_from = { option = \"value\", encoding = \"mips_lui_ori_u32\" }\n"
                                      : "replace = \"" + p.replace + "\"\n";
    }
    fs::create_directories(mods / "installed" / "md" / "1.0.0");
    std::ofstream(mods / "installed" / "md" / "1.0.0" / "manifest.toml") << manifest;
    std::ofstream(mods / "state.toml") << "format_version = 2\n\n[[package]]\nid = \"md\"\nenabled = true\n\n"
                                          "[[feature]]\npackage_id = \"md\"\nid = \"opt\"\nenabled = true\n"
                                          "[feature.values]\n\"value\" = \""
                                       << value << "\"\n";
}

class ModDemo : public mods_test::ModsTest {
protected:
    vt_test::TempDir dir;
    std::map<std::string, uint32_t> symbols = vt_test::read_guest_symbols(guest_file("moddemo.sym"));
    std::string out, err;

    // No disc in the drive and no entry hook for the tests after this one.
    void TearDown() override {
        vt_test::reset_console_devices("");
        site_tables_reset();
        ModsTest::TearDown();
    }

    // Where the program's data word lies in the disc's user-data space.
    uint64_t data_on_disc() const {
        const std::string exe = vt_test::read_file(guest_file("moddemo.exe"));
        const std::string bin = vt_test::read_file(guest_file("moddemo.bin"));
        for (size_t lba = 0; (lba + 1) * 2352 <= bin.size(); ++lba)
            if (bin.compare(lba * 2352 + 24, 2048, exe, 0, 2048) == 0)
                return lba * 2048 + 2048 + (symbols.at("moddemo_data") - kEntry);
        ADD_FAILURE() << "the program is not on the disc";
        return 0;
    }

    // Boots the disc with the plan of the package in force, as start-up arms it.
    Words run(const std::vector<Patch>& patches, uint32_t value) {
        const fs::path mods = fs::path(dir.path()) / "mods";
        install(mods, patches, value);
        const std::string cue = guest_file("moddemo.cue");
        vt_test::reset_console(cpu, guest_file("bootrom.rom"), cue);
        std::string error;
        EXPECT_TRUE(mod_runtime_boot(mods, "SLUS-99999", kEntry, guest_file("moddemo.exe"), &error)) << error;
        EXPECT_TRUE(mod_check_selected_content(cue, &error, true)) << error;
        site_entry_hooks hooks = *site_tables_entry_hooks();
        hooks.mod_plan_apply = apply_mod_plan;
        site_tables_set_entry_hooks(&hooks);
        game_entry_set_target(kEntry);
        mod_enable_disc_patches();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        cpu_state_enter_reset(&cpu);
        sched_run(&cpu);
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        Words w;
        std::memcpy(&w.option, mem_scratchpad() + (kScratch & 0x3FF), 4);
        std::memcpy(&w.data, mem_scratchpad() + (kScratch & 0x3FF) + 4, 4);
        std::memcpy(&w.done, mem_scratchpad() + (kScratch & 0x3FF) + 8, 4);
        return w;
    }
};

const std::regex kApplied("morvelant: applied mod plan [0-9a-f]{64}\n");

TEST_F(ModDemo, PatchesChangeTheWordsOnlyBehindTheirGuards) {
    const uint32_t option = symbols.at("moddemo_option"), data = symbols.at("moddemo_data");
    const std::string pair = "3412023c78564234", word = "0df0feca";
    const uint64_t on_disc = data_on_disc();
    const struct {
        const char* what;
        std::vector<Patch> patches;
        Words words;
        uint32_t rejected_at;  // 0: applied
    } cases[] = {
        {"a literal and an option patch", {{"main_exe", option, pair, ""}, {"main_exe", data, word, "44332211"}},
         {0x0BADCAFE, 0x11223344, kDone}, 0},
        {"a wrong last guard byte", {{"main_exe", option, pair, ""}, {"main_exe", data, "0df0fecb", "44332211"}},
         {kStockOption, kStockData, kDone}, data + 3},
        {"the program's bytes on the disc", {{"disc_user", on_disc, word, "efbeadde"}},
         {kStockOption, 0xDEADBEEF, kDone}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Words w = run(c.patches, 0x0BADCAFE);
        EXPECT_EQ(w.done, c.words.done);
        EXPECT_EQ(w.option, c.words.option);
        EXPECT_EQ(w.data, c.words.data);
        if (c.rejected_at) {
            char line[96];
            std::snprintf(line, sizeof line, " rejected at 0x%08X (expected-byte guard failed; booting unmodified)\n",
                          c.rejected_at);
            EXPECT_NE(err.find(line), std::string::npos) << err;
            EXPECT_FALSE(std::regex_search(out, kApplied)) << out;
        } else {
            EXPECT_TRUE(std::regex_search(out, kApplied)) << out << err;
            EXPECT_EQ(err.find("rejected"), std::string::npos) << err;
        }
    }
}

}  // namespace

// Drives this folder's fuzz entries over their seed corpora and over cut and flipped
// forms of each seed, so the normal suite keeps every found input as a regression case.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Each entry takes a byte buffer and returns true when its property held for that input. The table
// pairs each entry with a corpus folder, and the one test walks the table, reads each seed whole,
// expands it in memory and expects true for each resulting buffer. Entries run one after another
// in the same process, so a crash in one ends the run. The declarations sit outside the unnamed
// namespace because their definitions need external linkage.
bool fuzz_cue_sheet(const uint8_t* data, size_t size);
bool fuzz_iso9660(const uint8_t* data, size_t size);
bool fuzz_iso_root(const uint8_t* data, size_t size);
bool fuzz_menu_strings(const uint8_t* data, size_t size);
bool fuzz_menu_fonts(const uint8_t* data, size_t size);
bool fuzz_executable_tables(const uint8_t* data, size_t size);
bool fuzz_psx_exe(const uint8_t* data, size_t size);
bool fuzz_game_toml(const uint8_t* data, size_t size);
bool fuzz_settings_toml(const uint8_t* data, size_t size);
bool fuzz_game_settings(const uint8_t* data, size_t size);
bool fuzz_wide_sites(const uint8_t* data, size_t size);
bool fuzz_game_options(const uint8_t* data, size_t size);
bool fuzz_overlay_manifest(const uint8_t* data, size_t size);
bool fuzz_overlay_env(const uint8_t* data, size_t size);
bool fuzz_elf_exports(const uint8_t* data, size_t size);
bool fuzz_launcher_cue(const uint8_t* data, size_t size);
bool fuzz_launcher_memos(const uint8_t* data, size_t size);
bool fuzz_translations(const uint8_t* data, size_t size);
bool fuzz_mouse_aim_ini(const uint8_t* data, size_t size);
bool fuzz_startup_log(const uint8_t* data, size_t size);
bool fuzz_level_read(const uint8_t* data, size_t size);
bool fuzz_ot_relink(const uint8_t* data, size_t size);
bool fuzz_sky_layout(const uint8_t* data, size_t size);
bool fuzz_sky_synth(const uint8_t* data, size_t size);
bool fuzz_portal_walk(const uint8_t* data, size_t size);
bool fuzz_state_trial_texts(const uint8_t* data, size_t size);

namespace {

using Entry = bool (*)(const uint8_t*, size_t);

// The corpus member is a folder name under tests/fuzz/corpus, not a full path.
struct Target {
    const char* corpus;
    Entry entry;
};

// A new row needs a matching declaration above and a corpus folder holding at least one seed, or
// the test fails.
const Target kTargets[] = {
    {"cue_sheet", fuzz_cue_sheet},
    {"iso9660", fuzz_iso9660},
    {"iso_root", fuzz_iso_root},
    {"menu_strings", fuzz_menu_strings},
    {"menu_fonts", fuzz_menu_fonts},
    {"executable_tables", fuzz_executable_tables},
    {"psx_exe", fuzz_psx_exe},
    {"game_toml", fuzz_game_toml},
    {"settings_toml", fuzz_settings_toml},
    {"game_settings", fuzz_game_settings},
    {"wide_sites", fuzz_wide_sites},
    {"game_options", fuzz_game_options},
    {"overlay_manifest", fuzz_overlay_manifest},
    {"overlay_env", fuzz_overlay_env},
    {"elf_exports", fuzz_elf_exports},
    {"launcher_cue", fuzz_launcher_cue},
    {"launcher_memos", fuzz_launcher_memos},
    {"translations", fuzz_translations},
    {"mouse_aim_ini", fuzz_mouse_aim_ini},
    {"startup_log", fuzz_startup_log},
    {"ot_relink", fuzz_ot_relink},
    {"sky_layout", fuzz_sky_layout},
    {"sky_synth", fuzz_sky_synth},
    {"portal_walk", fuzz_portal_walk},
    {"level_read", fuzz_level_read},
    {"state_trial_texts", fuzz_state_trial_texts},
};

std::vector<uint8_t> read_all(const std::filesystem::path& path) {
    // Binary mode keeps newline bytes as stored; a file that does not open yields an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every prefix length at a few points and every byte flipped to a few values.
std::vector<std::vector<uint8_t>> variants(const std::vector<uint8_t>& seed) {
    // The unchanged seed comes first, so an empty seed still gives one input.
    std::vector<std::vector<uint8_t>> out{seed};
    // For an empty seed, size() - 1 wraps to the largest size_t, and the check below drops it
    // along with the other cuts. Small seeds repeat cuts: 3 bytes give 0, 1, 1, 1 and 2.
    for (size_t cut : {size_t(0), size_t(1), seed.size() / 3, seed.size() / 2, seed.size() - 1})
        if (cut < seed.size()) out.emplace_back(seed.begin(), seed.begin() + long(cut));
    // The stride caps the work at 64 positions per seed. Below 64 bytes it is 1 and each byte is
    // replaced; 300 bytes give a stride of 5, so 60 positions and 300 copies.
    for (size_t i = 0; i < seed.size(); i += 1 + seed.size() / 64)
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t('"'), uint8_t('['), uint8_t('\n')}) {
            // A fresh copy each time keeps every variant at most one byte away from the seed.
            auto copy = seed;
            copy[i] = value;
            out.push_back(std::move(copy));
        }
    return out;
}

TEST(FuzzCorpus, EverySeedAndItsVariantsHoldTheEntrysProperty) {
    const std::filesystem::path root = std::filesystem::path(VT_SOURCE_DIR) / "tests/fuzz/corpus";
    for (const Target& target : kTargets) {
        const auto folder = root / target.corpus;
        // A missing folder ends the whole test here, leaving later targets unrun, while a failed
        // entry below only records a failure and continues.
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        int seeds = 0;
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            ++seeds;
            // The cut to zero length means an entry must accept size 0, where data() may be null.
            for (const auto& input : variants(read_all(file.path())))
                EXPECT_TRUE(target.entry(input.data(), input.size())) << file.path() << " size " << input.size();
        }
        // Without this count an empty folder would pass with nothing tried.
        EXPECT_GT(seeds, 0) << folder;
    }
}

}  // namespace

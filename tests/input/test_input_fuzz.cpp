// Drives the input files' fuzz entry over seeded mutations of real files, so every run
// tries the same inputs.
#include <gtest/gtest.h>

#include <random>

#include "fuzz_corpus.h"
#include "input_env.h"

// Feeds changed copies of valid input files, and then a stored corpus, to one entry point that
// takes raw bytes and returns false when the tables no longer hold together. Both tests silence
// the loaders' messages while they run.
bool fuzz_input_files(const uint8_t* data, size_t size);

namespace {

TEST(InputFuzz, MutatedFilesKeepTheTablesSound) {
    input_test::use_dummy_video();
    const vt_test::TempDir dir;
    keybinds_reset_all();
    // Loading from an empty folder writes both default files, which then serve as the seeds.
    load_input_mapping(dir.path().c_str());
    const std::string seeds[] = {vt_test::read_file(dir.path() + "/input.ini"),
                                 vt_test::read_file(dir.path() + "/keybinds.ini") +
                                     "[mapping.abc]\ncross = a, b\n[player2]\ncross = X, Mouse1\n[KeyMap]\nTurbo = Ctrl+Shift+Tab, None\n"};
    // The NUL inside the literal is one of the characters to insert; the subtraction below drops
    // only the terminating one.
    const char kWords[] = "[]=,;#+-\n \t\0x";
    std::mt19937 rng(33);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    for (int round = 0; round < 300; ++round) {
        std::string s = seeds[round % 2];
        const int edits = 1 + int(rng() % 6);
        // Stops once an erase has emptied the text, as the remainder by a size of 0 would be
        // undefined.
        for (int e = 0; e < edits && !s.empty(); ++e) {
            const size_t at = rng() % s.size();
            switch (rng() % 3) {
                case 0: s[at] = kWords[rng() % (sizeof kWords - 1)]; break;
                case 1: s.erase(at, rng() % 16); break;
                default: s.insert(at, std::string(rng() % 300, char(rng()))); break;
            }
        }
        // Both captures end before FAIL, which returns from the test at once.
        if (!fuzz_input_files(reinterpret_cast<const uint8_t*>(s.data()), s.size())) {
            ::testing::internal::GetCapturedStdout();
            ::testing::internal::GetCapturedStderr();
            FAIL() << "round " << round;
        }
    }
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
}

// The fuzzer's seeds and every input it found (a line that starts with a NUL byte).
TEST(InputFuzz, SeedCorpusKeepsTheTablesSound) {
    input_test::use_dummy_video();
    const auto seeds = vt_test::fuzz_corpus("input_files");
    // An empty corpus would let the loop pass without trying anything.
    EXPECT_FALSE(seeds.empty());
    ::testing::internal::CaptureStderr();
    for (const auto& [name, bytes] : seeds) EXPECT_TRUE(fuzz_input_files(bytes.data(), bytes.size())) << name;
    ::testing::internal::GetCapturedStderr();
}

}  // namespace

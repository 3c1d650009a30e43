// Drives the request and dispatcher fuzz targets over mutated and random requests, and
// checks the line splitter's answers on the edges it must get right.
#include <gtest/gtest.h>

#include <random>
#include <vector>
#include <string>

#include "core/report/report_paths.h"
#include "core/time/host_pause.h"
#include "debug/server/debug_server.h"
#include "debug/server/request_lines.h"
#include "temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
void fuzz_debug_dispatch(const uint8_t* data, size_t size);

using namespace debug_detail;

namespace {

TEST(RequestLines, SplitsAndRefuses) {
    RequestLines lines;
    lines.feed("a\nb", 3);
    lines.feed(std::string(9000, 'x').c_str(), 9000);
    lines.feed("\nc\0d\n", 5);
    lines.feed((std::string(DEBUG_REQUEST_MAX, 'y') + "\n").c_str(), DEBUG_REQUEST_MAX + 1);
    const struct {
        std::string text;
        LineFault fault;
    } want[] = {{"a", LineFault::none},
                {"", LineFault::too_long},
                {"", LineFault::nul},
                {std::string(DEBUG_REQUEST_MAX, 'y'), LineFault::none}};
    for (const auto& w : want) {
        std::string line;
        LineFault fault;
        ASSERT_TRUE(lines.next(&line, &fault));
        EXPECT_EQ(fault, w.fault);
        EXPECT_EQ(line, w.text);
    }
    std::string line;
    LineFault fault;
    EXPECT_FALSE(lines.next(&line, &fault));
}

TEST(RequestFuzz, MutatedRequestsAreReadSafely) {
    const std::string seeds[] = {"{\"cmd\":\"read_ram\",\"id\":1,\"addr\":4096,\"len\":4}\nping\r\n",
                                 "{\"id\":\"0x", "{\"cmd\":\"", "\"addr\"::: \"", std::string(8300, '"') + "\n"};
    std::mt19937 rng(57);
    for (const std::string& seed : seeds) {
        for (int round = 0; round < 300; ++round) {
            std::string bytes = seed;
            for (int k = int(rng() % 8); k >= 0 && !bytes.empty(); --k) {
                const size_t at = rng() % bytes.size();
                switch (rng() % 3) {
                case 0: bytes[at] = char(rng()); break;
                case 1: bytes.erase(at, 1 + rng() % 4); break;
                default: bytes.insert(at, 1, "\"{}:, \n\0x0-9"[rng() % 13]); break;
                }
            }
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        }
    }
}

// Every command of the table, asked with random keys and values, answers without
// harm; the machine and the folders are set back afterwards.
TEST(RequestFuzz, RandomRequestsToEveryCommand) {
    vt_test::TempDir data;
    ASSERT_TRUE(report_set_data_dir(data.path().c_str()));
    cpu_state* kept = debug_context();
    std::mt19937 rng(86);
    std::vector<uint8_t> bytes;
    for (int round = 0; round < 10000; ++round) {
        bytes.resize(8 + rng() % 120);
        for (uint8_t& b : bytes) b = uint8_t(rng());
        fuzz_debug_dispatch(bytes.data(), bytes.size());
    }
    // Each command at least once, with no keys.
    for (size_t i = 0; i < debug_command_count(); ++i) {
        const uint8_t index[5] = {uint8_t(i >> 24), uint8_t(i >> 16), uint8_t(i >> 8), uint8_t(i), 0};
        fuzz_debug_dispatch(index, sizeof index);
    }
    debug_set_context(kept);
    host_pause_reset();
    report_set_data_dir("");
}

}  // namespace

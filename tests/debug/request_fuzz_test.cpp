// Drives the request fuzz target over mutated requests, and checks the line splitter's
// answers on the edges it must get right.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "debug/server/request_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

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

}  // namespace

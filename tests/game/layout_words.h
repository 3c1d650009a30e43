// A layout scenario's two scratchpad words as a debug client reads them from the running
// program (little-endian hex), once the second is written.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "program_client.h"

namespace layout_test {

inline std::pair<uint32_t, uint32_t> scratch_words(const startup_test::Sandbox& box, int port) {
    uint32_t words[2] = {0, 0};
    for (int i = 0; i < 500 && words[1] == 0; ++i) {
        const std::string hex =
            debug_test::answer_json(debug_test::debug_client(box, port, {"read_ram", "addr=0x1F800000", "len=8"}))
                .value("hex", "");
        for (int w = 0; hex.size() == 16 && w < 2; ++w) {
            words[w] = 0;
            for (int b = 0; b < 4; ++b)
                words[w] |= uint32_t(std::stoul(hex.substr(size_t(8 * w + 2 * b), 2), nullptr, 16)) << (8 * b);
        }
        if (words[1] == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {words[0], words[1]};
}

}  // namespace layout_test

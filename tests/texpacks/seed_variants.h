// Drives a fuzz entry over its seed corpus in the normal suite: each seed whole, cut
// short, and with single bytes replaced, so that every input a fuzzer found stays a case.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "fuzz_corpus.h"

namespace texpack_test {

using FuzzEntry = bool (*)(const uint8_t* data, size_t size);

// At about `positions` places of each seed: the seed cut there, and the byte there set
// to each of `values`.
inline void expect_holds_over_seeds(const char* corpus, FuzzEntry entry, std::initializer_list<uint8_t> values,
                                    size_t positions) {
    const auto seeds = vt_test::fuzz_corpus(corpus);
    EXPECT_FALSE(seeds.empty()) << corpus;
    for (const auto& [file, bytes] : seeds) {
        EXPECT_TRUE(entry(bytes.data(), bytes.size())) << file;
        for (size_t i = 0; i < bytes.size(); i += 1 + bytes.size() / positions) {
            for (const uint8_t value : values) {
                auto copy = bytes;
                copy[i] = value;
                EXPECT_TRUE(entry(copy.data(), copy.size())) << file << " at " << i << " set to " << int(value);
            }
            EXPECT_TRUE(entry(bytes.data(), i)) << file << " cut " << i;
        }
    }
}

}  // namespace texpack_test

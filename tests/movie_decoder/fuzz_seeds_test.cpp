// The fuzz entry over its seeds and their cuts, so that every input a fuzzer found stays a
// case; the whole seeds are movies that open and decode.
#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "movie_decoder/hd_decoder_api.h"
#include "movie_fixture.h"

bool fuzz_movie_decoder_open(const uint8_t* data, size_t size);

namespace {

TEST(MovieDecoderFuzz, EntryHoldsOverItsSeeds) {
    const auto seeds = vt_test::fuzz_corpus("movie_decoder_open");
    ASSERT_FALSE(seeds.empty());
    vt_test::MovieFolder folder;
    for (const auto& [name, bytes] : seeds) {
        ASSERT_GT(bytes.size(), 10u);
        const std::string path =
            folder.write(name + ".mp4", std::string(bytes.begin() + 10, bytes.end()));
        const hd_decoder_params p{bytes[0] | bytes[1] << 8, bytes[2] | bytes[3] << 8, bytes[4] | bytes[5] << 8,
                                  bytes[6], bytes[7]};
        hd_decoder* d = vantorque_hd_decoder()->open_decoder(path.c_str(), &p);
        EXPECT_NE(d, nullptr) << name;
        vantorque_hd_decoder()->close_decoder(d);
        for (size_t cut = 0; cut <= bytes.size(); cut += 37)
            EXPECT_TRUE(fuzz_movie_decoder_open(bytes.data(), cut)) << name << " cut " << cut;
        EXPECT_TRUE(fuzz_movie_decoder_open(bytes.data(), bytes.size()));
    }
}

}  // namespace

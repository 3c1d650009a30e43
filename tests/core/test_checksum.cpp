// CRC-32 and SHA-256: the standard vectors, agreement with zlib and OpenSSL over
// random data of many lengths, and piecewise updates at every split point.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/hash/checksum.h"
#include "reference_digests.h"

namespace {

// Two lower-case digits per byte, high nibble first: 0xA5 becomes "a5". This is the form of the
// digests in the vector table.
std::string hex(const uint8_t* d, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[d[i] >> 4];
        s += digits[d[i] & 15];
    }
    return s;
}

std::string sha_hex(const std::string& text) {
    uint8_t out[32];
    sha256(text.data(), text.size(), out);
    return hex(out, 32);
}

// The standard fixes mt19937's output for a given seed, so a failing length brings back the same
// bytes on another run or platform.
std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng());
    return v;
}

}  // namespace

TEST(Checksum, StandardVectors) {
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32("", 0), 0u);
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    // crc32_update works on the raw register: the caller starts it at all ones and inverts the
    // final result, which crc32 does by itself.
    EXPECT_EQ(~crc32_update(0xFFFFFFFFu, "123456789", 9), 0xCBF43926u);

    struct Case {
        std::string input;
        const char* digest;
    };
    // The third message is 56 bytes long. Padding needs a 0x80 byte and an 8-byte length, which no
    // longer fit in its 64-byte block, so a second block follows. The million bytes are exactly
    // 15625 blocks, which leaves the last block with padding alone.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) EXPECT_EQ(sha_hex(c.input), c.digest) << c.input.size();
}

TEST(Checksum, AgreesWithIndependentImplementations) {
    // Lengths around the 8-byte CRC step and the 55/56/64-byte SHA-256 padding edges.
    std::vector<size_t> lengths = {1, 7, 8, 9, 15, 16, 17, 55, 56, 57, 63, 64, 65,
                                   119, 120, 127, 128, 129, 1000, 4096, 65537};
    // A new generator seeded with i gives one length below 20000, so the 40 extra lengths are the
    // same on each run.
    for (size_t i = 0; i < 40; ++i) lengths.push_back(std::mt19937(uint32_t(i))() % 20000);
    for (size_t n : lengths) {
        const std::vector<uint8_t> data = random_bytes(n, uint32_t(n) * 31 + 7);
        EXPECT_EQ(crc32(data.data(), n), reference_crc32(data.data(), n)) << n;
        uint8_t ours[32], theirs[32];
        sha256(data.data(), n, ours);
        reference_sha256(data.data(), n, theirs);
        // Compared as hex text so that a failure prints readable digests.
        EXPECT_EQ(hex(ours, 32), hex(theirs, 32)) << n;
        // Unaligned starts run through the same code.
        if (n > 3) {
            // Skipping 3 bytes needs n > 3 to leave at least one byte to hash.
            EXPECT_EQ(crc32(data.data() + 3, n - 3), reference_crc32(data.data() + 3, n - 3));
        }
    }
}

TEST(Checksum, PiecewiseUpdatesMatchOneShot) {
    const std::vector<uint8_t> data = random_bytes(200, 99);
    const uint32_t crc_whole = crc32(data.data(), data.size());
    uint8_t sha_whole[32];
    sha256(data.data(), data.size(), sha_whole);
    // Both ends are included: split 0 gives an empty first piece and split 200 an empty second
    // one.
    for (size_t split = 0; split <= data.size(); ++split) {
        // The inner result goes on uninverted, because inverting between pieces would break the
        // chain. The inversion comes once, in the comparison.
        const uint32_t r = crc32_update(crc32_update(0xFFFFFFFFu, data.data(), split),
                                        data.data() + split, data.size() - split);
        EXPECT_EQ(~r, crc_whole) << split;
        sha256_context ctx;
        sha256_init(&ctx);
        sha256_update(&ctx, data.data(), split);
        sha256_update(&ctx, data.data() + split, data.size() - split);
        uint8_t out[32];
        sha256_final(&ctx, out);
        EXPECT_EQ(hex(out, 32), hex(sha_whole, 32)) << split;
    }
    sha256_context ctx;
    sha256_init(&ctx);
    // 200 bytes are three 64-byte blocks and 8 left over, so the context must gather single bytes
    // into full blocks and still hold a partial one at the end.
    for (uint8_t b : data) sha256_update(&ctx, &b, 1);
    uint8_t out[32];
    sha256_final(&ctx, out);
    EXPECT_EQ(hex(out, 32), hex(sha_whole, 32)) << "byte by byte";
}

TEST(Checksum, BytesContain) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs. Without it the string would end at the first one and
    // hold just "XX"; with it the length is 23.
    const std::string text = "XX\0SYSTEM.CNF;1\0PSX.EXE"s;
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    struct Case {
        std::string needle;
        bool found;
    };
    // "PSX.EXE" sits at the very end, the last place a match can start. "PSX.EXE;1" agrees up to
    // there and must fail without reading on. An empty needle counts as not found, and so does one
    // longer than the data.
    const Case cases[] = {
        {"SYSTEM.CNF", true}, {"PSX.EXE", true},  {"XX", true},
        {"", false},          {"system.cnf", false}, {"PSX.EXE;1", false},
        {std::string(bytes.size() + 1, 'X'), false},
    };
    for (const Case& c : cases) EXPECT_EQ(bytes_contain(bytes, c.needle), c.found) << c.needle;
    EXPECT_FALSE(bytes_contain({}, "A"));
}

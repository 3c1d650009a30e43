// The loader's fuzz entry driven over mutations of a real blob: flipped bytes, cut
// lengths, changed record words. Every refusal leaves the machine as it was.
#include <gtest/gtest.h>

#include <random>

#include "blob_edit.h"
#include "state_machine.h"
#include "temp_dir.h"

bool fuzz_load_blob(const uint8_t* data, size_t size);

using namespace state_test;

namespace {

TEST(LoadBlobFuzz, MutatedBlobsAreTakenOrRefusedWithoutAChange) {
    cpu_state cpu{};
    reset_machine(cpu);
    vt_test::TempDir dir;
    cpu.pc = 0x80010000;
    const std::vector<uint8_t> base = file_blob(cpu, dir.path() + "/base.pst");
    const Blob parsed = parse(base);
    std::mt19937 rng(41);
    for (int round = 0; round < 120; ++round) {
        std::vector<uint8_t> b = base;
        switch (round % 4) {
            case 0: b[rng() % b.size()] ^= uint8_t(1 + rng() % 255); break;
            case 1: b.resize(rng() % b.size()); break;
            case 2: {  // a record's id, encoding or length word
                const Record& r = parsed.records[rng() % parsed.records.size()];
                put32(b, r.offset + 4 * (rng() % 3), uint32_t(rng()));
                break;
            }
            default: put32(b, 28, uint32_t(rng() % 300)); break;  // the section count
        }
        ASSERT_TRUE(fuzz_load_blob(b.data(), b.size())) << "round " << round;
    }
}

}  // namespace

// Drives the section fuzz entries over seeded mutations of real sections (bytes set to
// small or random values, cuts to the older lengths), so every run tries the same inputs
// and a good share of them loads.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "core/bus/irq.h"
#include "core/time/sched.h"
#include "devices/cdrom/cdrom.h"
#include "devices/dma/dma.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/pad.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_diag.h"
#include "devices/spu/spu.h"
#include "fuzz_corpus.h"
#include "guest_clock.h"

bool fuzz_sio_section(const uint8_t* data, size_t size);
bool fuzz_cdrom_section(const uint8_t* data, size_t size);
bool fuzz_spu_section(const uint8_t* data, size_t size);
bool fuzz_spu_cd_ring(const uint8_t* data, size_t size);
bool fuzz_dma_section(const uint8_t* data, size_t size);
bool fuzz_mdec_section(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;
using Entry = std::function<bool(const uint8_t*, size_t)>;

// Mutated inputs through the entry; `accepts` (the section's own check) counts how many
// loaded, so that a check refusing everything cannot pass.
void drive(const Entry& entry, const Entry& accepts, const Bytes& seed, const std::vector<size_t>& cuts, int rounds,
           uint32_t seed_value) {
    std::mt19937 rng(seed_value);
    int accepted = 0;
    for (int round = 0; round < rounds; ++round) {
        Bytes s = seed;
        if (!cuts.empty() && rng() % 4 == 0) s.resize(cuts[rng() % cuts.size()]);
        const int edits = 1 + int(rng() % 3);
        for (int e = 0; e < edits && !s.empty(); ++e) s[rng() % s.size()] = (rng() % 2) ? uint8_t(rng() % 4) : uint8_t(rng());
        accepted += accepts(s.data(), s.size()) ? 1 : 0;
        ASSERT_TRUE(entry(s.data(), s.size())) << "round " << round;
    }
    EXPECT_GT(accepted, rounds / 10);
    EXPECT_LT(accepted, rounds);
}

class SectionFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        vt_test::reset_guest_clock();
        irq_reset_registers();
    }
};

TEST_F(SectionFuzz, SerialPort) {
    sio_init();
    sio_pad_init(2);
    sio_set_pad_kind(1, SIO_PAD_JOGCON);
    Bytes seed(sio_state_size());
    sio_save_state(seed.data());
    drive(fuzz_sio_section, [](const uint8_t* d, size_t n) { return sio_state_size_check(d, uint32_t(n)) != 0; },
          seed, {541, 557, 561, 560}, 3000, 13);
}

TEST_F(SectionFuzz, CdRom) {
    cdrom_reset(nullptr);
    Bytes seed(cdrom_state_size());
    cdrom_save_state(seed.data());
    drive(fuzz_cdrom_section, [](const uint8_t* d, size_t n) { return cdrom_validate_state(d, uint32_t(n)) != 0; },
          seed, {4935, 23739, 23740}, 300, 11);
}

TEST_F(SectionFuzz, Spu) {
    spu_reset();
    spu_write(SPU_REG_KON_LO, 0x3);
    sched_add_cycles(100 * 768 + 5);
    Bytes seed(spu_state_size());
    spu_state_write(seed.data());
    drive(fuzz_spu_section, [](const uint8_t* d, size_t n) { return spu_state_validate(d, uint32_t(n)) != 0; },
          seed, {3312, 3316, 3324, 3328, 3335}, 1500, 9);
}

TEST_F(SectionFuzz, CdInputRing) {
    spu_reset();
    const int16_t frames[6] = {5, -5, 6, -6, 7, -7};
    spu_push_cd_audio(frames, 3);
    Bytes seed(spu_cd_ring_state_size());
    spu_cd_ring_state_write(seed.data());
    drive(fuzz_spu_cd_ring, [](const uint8_t* d, size_t n) { return spu_cd_ring_state_check(d, uint32_t(n)) != 0; },
          seed, {0, 3, 4, 8}, 2000, 21);
}

TEST_F(SectionFuzz, Dma) {
    dma_reset();
    // The ordering-table clear half done: a channel running, its progress, an enable.
    dma_write(DMA_REG_DPCR, 0x0FFFFFFF);
    dma_write(DMA_REG_DICR, 0x00FF8000);
    dma_write(DMA_REG_BASE + 16 * DMA_CH_OTC, 0x1000);
    dma_write(DMA_REG_BASE + 16 * DMA_CH_OTC + 4, 64);
    dma_write(DMA_REG_BASE + 16 * DMA_CH_OTC + 8, DMA_CHCR_START | DMA_CHCR_TRIGGER | DMA_CHCR_STEP_BACK);
    Bytes seed(dma_state_size());
    dma_save_state(seed.data());
    drive(fuzz_dma_section, [](const uint8_t* d, size_t n) { return dma_check_state(d, uint32_t(n)) != 0; }, seed,
          {252}, 1500, 12);
}

TEST_F(SectionFuzz, Mdec) {
    mdec_init();
    // A colour decode collecting its parameters, two of them in.
    mdec_data_write(0x30000010);
    mdec_data_write(0x00070007);
    mdec_data_write(0x00080008);
    Bytes seed(mdec_state_size());
    mdec_save_state(seed.data());
    drive(fuzz_mdec_section, [](const uint8_t* d, size_t n) { return mdec_check_state(d, uint32_t(n)) != 0; },
          seed, {MDEC_STATE_HEADER, MDEC_STATE_HEADER + 2}, 1500, 15);
}

// The fuzzers' seeds and every input they found, with the devices as the fuzz programs
// start them.
TEST_F(SectionFuzz, SeedCorporaHoldTheProperties) {
    sio_init();
    sio_pad_init(2);
    cdrom_reset(nullptr);
    spu_reset();
    dma_reset();
    mdec_init();
    const struct {
        const char* corpus;
        Entry entry;
    } targets[] = {{"sio_section", fuzz_sio_section}, {"cdrom_section", fuzz_cdrom_section},
                   {"spu_section", fuzz_spu_section}, {"spu_cd_ring", fuzz_spu_cd_ring},
                   {"dma_section", fuzz_dma_section}, {"mdec_section", fuzz_mdec_section}};
    for (const auto& t : targets) {
        const auto seeds = vt_test::fuzz_corpus(t.corpus);
        EXPECT_FALSE(seeds.empty()) << t.corpus;
        for (const auto& [name, bytes] : seeds) EXPECT_TRUE(t.entry(bytes.data(), bytes.size())) << t.corpus << "/" << name;
    }
}

}  // namespace

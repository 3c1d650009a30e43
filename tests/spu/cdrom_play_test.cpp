// CD audio through the CD-ROM controller's registers: Play of a BIN's audio track with
// Report on gives the INT1 position reports and, at the end of the last track, INT4;
// the sectors reach the SPU's output.
#include <string>
#include <vector>

#include "cdaudio_bench.h"
#include "core/bus/io.h"
#include "devices/cdrom/cdrom.h"
#include "spu_bench.h"
#include "temp_dir.h"

namespace {

using namespace spu_test;

constexpr uint32_t kIndex = 0x1F801800u, kCommand = 0x1F801801u, kParam = 0x1F801802u, kFlags = 0x1F801803u;
constexpr int kSectors = 30;

// Both channels hold 1000 plus the sector number throughout, so no sector is silent and the mixer
// must report audible frames.
std::string audio_bin() {
    std::string bin(static_cast<size_t>(kSectors) * 2352, '\0');
    for (size_t i = 0; i < bin.size(); i += 4) {
        const uint16_t v = static_cast<uint16_t>(1000 + i / 2352);
        bin[i] = static_cast<char>(v), bin[i + 1] = static_cast<char>(v >> 8);
        bin[i + 2] = static_cast<char>(v), bin[i + 3] = static_cast<char>(v >> 8);
    }
    return bin;
}

struct Interrupt {
    uint8_t code;
    std::vector<uint8_t> bytes;
};

class CdromPlay : public Spu {
protected:
    void SetUp() override {
        Spu::SetUp();
        dir.write("audio.bin", audio_bin());
        const std::string cue = dir.write("audio.cue", "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
        irq_write_mask(0x7FF, 0xFFFFFFFFu, 32);
        cdrom_reset(cue.c_str());
    }
    // The controller is reset without a cue while the directory still exists; the dir member is
    // destroyed only after TearDown.
    void TearDown() override {
        cdrom_reset(nullptr);
        Spu::TearDown();
    }
    void command(uint8_t cmd, std::vector<uint8_t> params) {
        // next() leaves the index at 1, so it is set back to 0 before parameters and command are
        // written. The parameters go first because the command write starts the command with those
        // already queued.
        io_write8(kIndex, 0);
        for (uint8_t p : params) io_write8(kParam, p);
        io_write8(kCommand, cmd);
    }
    // Waits for interrupt 2, reads its code and response, acknowledges it.
    bool next(Interrupt* out, uint64_t limit) {
        // Returns at once if the line is already up; otherwise it advances the guest clock 2048
        // cycles at a time and gives up once the limit is passed.
        for (uint64_t t = 0; !(irq_stat() & (1u << IRQ_CDROM)); t += 2048) {
            if (t > limit) return false;
            sched_add_cycles(2048);
        }
        io_write8(kIndex, 1);
        out->code = static_cast<uint8_t>(io_read8(kFlags) & 7);
        out->bytes.clear();
        while (io_read8(kIndex) & 0x20) out->bytes.push_back(static_cast<uint8_t>(io_read8(kCommand)));
        // Acknowledged only after the response has been read. The controller's flag and the I_STAT
        // bit are separate, and both must be cleared: with the bit still set, the next call would
        // take the old interrupt for a new one.
        io_write8(kFlags, 0x1F);
        irq_acknowledge(~(1u << IRQ_CDROM));
        return true;
    }
    vt_test::TempDir dir;
};

TEST_F(CdromPlay, ReportsAndTheEndOfTrackReachTheGuest) {
    reg(SPU_REG_CONTROL, SPU_CNT_ENABLE | SPU_CNT_CD_ENABLE);
    reg(SPU_REG_CD_VOL_L, 0x7FFF);
    reg(SPU_REG_CD_VOL_R, 0x7FFF);
    reg(SPU_REG_MAIN_VOL_L, 0x3FFF);
    reg(SPU_REG_MAIN_VOL_R, 0x3FFF);
    Interrupt in{};
    command(0x0E, {0x04});   // Setmode: Report
    ASSERT_TRUE(next(&in, 10000000));
    EXPECT_EQ(in.code, 3);
    command(0x03, {0x01});   // Play track 1
    ASSERT_TRUE(next(&in, 10000000));
    EXPECT_EQ(in.code, 3);

    std::vector<Interrupt> seen;
    // A sector lasts 451584 cycles and reports come ten sectors apart, so twelve sectors' time is
    // enough for each wait and still ends the loop if nothing more comes.
    while (next(&in, 12u * 451584)) {
        seen.push_back(in);
        if (in.code == 4) break;
    }
    ASSERT_FALSE(seen.empty());
    std::vector<uint8_t> report_frames;
    // Stops before the last entry, which is the INT4 checked separately below.
    for (size_t i = 0; i + 1 < seen.size(); ++i) {
        EXPECT_EQ(seen[i].code, 1) << "interrupt " << i;
        ASSERT_EQ(seen[i].bytes.size(), 8u);
        report_frames.push_back(seen[i].bytes[5]);
    }
    // LBA 0, 10, 20 are disc frames 0x00, 0x10 (relative: 10 into the track), 0x20.
    EXPECT_EQ(report_frames, (std::vector<uint8_t>{0x00, 0x10, 0x20}));
    EXPECT_EQ(seen.back().code, 4) << "the end of the last track";
    EXPECT_EQ(seen.back().bytes.size(), 1u);
    EXPECT_FALSE(seen.back().bytes[0] & 0x80) << "no longer playing";

    spu_mix_info m{};
    // Brings the mixer up to the guest clock, so that the statistics cover the whole run.
    spu_sync();
    spu_mix_stats(&m);
    EXPECT_EQ(m.cd_pushed, static_cast<uint64_t>(kSectors) * CDAUDIO_SECTOR_FRAMES);
    EXPECT_GT(m.non_silent_frames, 0u);
}

}  // namespace

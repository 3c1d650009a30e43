// load_bios_image: its fatal paths (exact text, exit code 1), longer files, the
// checksum and the reset it performs first.
#include <string>

#include "bus_fixture.h"
#include "child_process.h"
#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "temp_dir.h"

using namespace core_test;

// A failed load ends the process, so the call runs in a child and the parent compares its exit
// code and both output streams.
TEST(BiosLoad, MissingOrShortFilesStopStartUp) {
    vt_test::TempDir dir;
    struct Case {
        const char* name;
        size_t size;  // SIZE_MAX: no file
        std::string message;
    };
    const std::string base = dir.path() + "/bios.bin";
    const Case cases[] = {
        {"missing", SIZE_MAX, "FATAL: cannot open BIOS file: " + base + "\n"},
        {"one byte short", 524287,
         "FATAL: BIOS file " + base + " is 524287 bytes (expected 524288)\n"},
        {"empty", 0, "FATAL: BIOS file " + base + " is 0 bytes (expected 524288)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a file left by an earlier case could answer for the missing one.
        std::remove(base.c_str());
        if (c.size != SIZE_MAX) dir.write("bios.bin", std::string(c.size, 'B'));
        const vt_test::ChildResult r = vt_test::run_in_child([&] { load_bios_image(base.c_str()); });
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(BusTest, LongerFilesUseTheirFirst512KiBAndTheChecksumSumsTheWords) {
    vt_test::TempDir dir;
    std::string bytes(MEM_BIOS_SIZE + 100, '\x01');
    bytes[0] = '\x02';
    bytes[MEM_BIOS_SIZE] = '\x7F';
    load_bios_image(dir.write("long.bin", bytes).c_str());
    EXPECT_EQ(mem_bios()[0], 0x02);
    // 0xBFC7FFFF is the last byte of the image: 0xBFC00000 + 0x7FFFF.
    EXPECT_EQ(mem_read8(0xBFC7FFFF), 0x01u);
    // The image is 524288 / 4 = 131072 words of 0x01010101, and the 0x02 in byte 0 adds 1. The sum
    // wraps at 32 bits, giving 0x02020001. The 0x7F just past the image would change it if the
    // extra 100 bytes were counted.
    EXPECT_EQ(mem_bios_checksum(), 0x01010101u * 131072u + 1u);

    load_bios_image(bios_path().c_str());
    uint32_t sum = 0;
    for (uint32_t off = 0; off < MEM_BIOS_SIZE; off += 4) sum += bios_word(off);
    EXPECT_EQ(mem_bios_checksum(), sum);
}

TEST_F(BusTest, LoadingResetsMemoryAndTheRegistersTheBusOwns) {
    // The hook's lambda captures nothing, so its counter is a static and has to be zeroed by hand.
    static int resets;
    resets = 0;
    mem_hook_table.bios_load_reset = [] { ++resets; };
    uint32_t cause = 0;
    irq_set_cause_pointer(&cause);
    mem_write32(0x80000000, 1);
    set_ram_word(0x7FFFFC, 1);
    mem_write8(0x1F800000, 1);
    mem_write32(0x1F801000, 0x1F000000);
    mem_write32(0x1F801060, 0xB88);
    irq_raise(IRQ_VBLANK, 0);
    mem_write32(0x1F801074, 1);
    ASSERT_EQ(cause & 0x400u, 0x400u);
    load_bios_image(bios_path().c_str());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(ram_word(0), 0u);
    EXPECT_EQ(ram_word(0x7FFFFC), 0u) << "all 8 MiB are cleared";
    EXPECT_EQ(mem_scratchpad()[0], 0u);
    EXPECT_EQ(mem_read32(0x1F801000), 0u);
    EXPECT_EQ(mem_read32(0x1F801060), 0u);
    EXPECT_EQ(irq_stat(), 0u);
    EXPECT_EQ(irq_mask(), 0u);
    EXPECT_EQ(cause & 0x400u, 0u);
}

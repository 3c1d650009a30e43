// The store pipeline: observer, last-word-store marker, store tracking, the hook
// points and the access log, host stores and the host RAM pointer.
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/mem_mod.h"

using namespace core_test;

namespace {

// Namespace scope lets the hook lambdas append to it without a capture. The test that uses it
// clears it first.
std::vector<std::string> events;

// Upper case without padding or prefix, so 0x40 becomes "40"; the expected event strings depend on
// that form. Eight digits and the terminator fit easily in the buffer.
std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
}

}  // namespace

TEST_F(BusTest, LastWordStoreMarker) {
    ASSERT_EQ(mod_memory_alloc_a(0x40, 0), 0x80800000u);
    struct Case {
        const char* name;
        uint32_t addr;
        int width;
        uint32_t marker;
        uint32_t where;
    };
    // The reported place differs by region: RAM gives the masked offset (0xA0300100 becomes
    // 0x100100), the scratchpad its full address, and mod area A the address without its segment.
    // Marker 0 means there is no valid last word store.
    const Case cases[] = {
        {"ram word", 0x80000100, 4, 0x0101, 0x100},
        {"ram mirror word", 0xA0300100, 4, 0x0101, 0x100100},
        {"unaligned ram word", 0x80000102, 4, 0, 0},
        {"scratchpad word", 0x1F8000F0, 4, 0x0102, 0x1F8000F0},
        {"mod area A word", 0x80800010, 4, 0x0103, 0x800010},
        {"I/O word", 0x1F801000, 4, 0, 0},
        {"BIOS word", 0xBFC00000, 4, 0, 0},
        {"mod area A outside its length", 0x80800040, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without it, a marker of 0 could simply be left over from the row before. With it, 0
        // proves that this row's store cleared the marker.
        mem_write32(0x80000200, 1);  // a valid marker first
        mem_write32(c.addr, 0x11111111);
        uint32_t where = 0xFFFF;
        EXPECT_EQ(mem_last_word_store(&where), c.marker);
        if (c.marker) {
            EXPECT_EQ(where, c.where);
        }
    }
    mem_write32(0x80000300, 1);
    mem_write8(0x80000400, 1);
    mem_write16(0x1F800000, 1);
    uint32_t where = 0;
    EXPECT_EQ(mem_last_word_store(&where), 0x0101u) << "byte and halfword stores leave it";
    EXPECT_EQ(where, 0x300u);
    // Loading the BIOS image also resets the marker, and the query accepts a null pointer for the
    // place.
    load_bios_image(bios_path().c_str());
    EXPECT_EQ(mem_last_word_store(nullptr), 0u);
}

TEST_F(BusTest, ObserverSeesEveryStoreBeforeItLands) {
    // (address, value, the byte at 0x80000010 when the observer runs)
    static std::vector<std::vector<uint32_t>> seen;
    // The static vector outlives the test body, so a repeated run in the same process would
    // otherwise start with old entries.
    seen.clear();
    mem_set_store_observer([](uint32_t addr, uint32_t value) {
        seen.push_back({addr, value, mem_read8(0x80000010)});
    });
    mem_write8(0x80000010, 0x1AB);
    mem_write16(0x1F801000, 2);
    mem_host_write32(0x80000010, 3);
    mem_set_store_observer(nullptr);
    mem_write32(0x80000020, 4);
    // The observer gets the full value 0x1AB although only 0xAB is stored. The third field shows
    // the timing: 0 before the first store, and still 0xAB when the host store of 3 is seen. The
    // fourth store came after the observer was removed.
    const std::vector<std::vector<uint32_t>> want = {
        {0x80000010, 0x1AB, 0}, {0x1F801000, 2, 0xAB}, {0x80000010, 3, 0xAB}};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(mem_read8(0x80000010), 3u);
}

TEST_F(BusTest, StoreCountAndTracking) {
    const uint64_t before = mem_store_count();
    mem_write32(0x80000000, 1);
    // This store goes to the cache control register and the next one to the read-only BIOS.
    // Neither reaches RAM, but both are counted.
    mem_write32(0xFFFE0130, 0);
    mem_write8(0xBFC00000, 1);
    EXPECT_EQ(mem_store_count(), before + 3) << "every store counts, ignored ones too";

    mem_tracking.active = 1;
    mem_write32(0x80001234, 0xABCD);
    EXPECT_EQ(mem_tracking.addr, 0x80001234u);
    EXPECT_EQ(mem_tracking.value, 0xABCDu);
    mem_write16(0x80001234, 1);
    // A halfword store does not record itself but invalidates the tracked address, even at the
    // address that was tracked.
    EXPECT_EQ(mem_tracking.addr, 0xFFFFFFFFu);
    mem_tracking.active = 0;
    mem_write32(0x80000008, 5);
    // If tracking still ran, the word store would have put 0x80000008 here.
    EXPECT_EQ(mem_tracking.addr, 0xFFFFFFFFu);
}

TEST_F(BusTest, HookPointsSeeRamStoresInOrder) {
    events.clear();
    // Reading the byte at 0x80000040 inside the hook shows that it runs before the store lands:
    // the second event still sees 0xFF from the first store.
    mem_hook_table.precise_store = [](uint32_t region, uint32_t off, uint32_t w, int inv) {
        events.push_back("precise " + std::to_string(region) + " " + hex(off) + " " +
                         std::to_string(w) + " " + std::to_string(inv) + " old " +
                         hex(mem_read8(0x80000040)));
    };
    mem_hook_table.trace_store = [](uint32_t off, uint32_t w, uint32_t v) {
        events.push_back("trace " + hex(off) + " " + std::to_string(w) + " " + hex(v));
    };
    mem_hook_table.code_store = [](uint32_t off, uint32_t w) {
        events.push_back("code " + hex(off) + " " + std::to_string(w));
    };
    ASSERT_NE(mod_memory_alloc_a(16, 0), 0u);
    mem_write8(0x80200040, 0x1FF);
    mem_host_write16(0x80000040, 0x22);
    // A nonzero nesting makes the store count as DMA, which the precise hook reports with a last
    // argument of 1, as it does for the host store above.
    dma_nesting = 1;
    mem_write32(0x80000040, 0x33);
    dma_nesting = 0;
    mem_write32(0x1F800008, 1);
    mem_write32(0x80800004, 1);
    mem_write32(0xBFC00000, 1);  // no hook for the BIOS, I/O or KSEG2
    // A RAM store calls precise, trace and code in that order, while the scratchpad (region 2) and
    // mod area A (region 3) call only precise. The traced value is cut to the store's width, so
    // 0x1FF appears as FF.
    const std::vector<std::string> want = {
        "precise 1 40 1 0 old 0", "trace 40 1 FF", "code 40 1",
        "precise 1 40 2 1 old FF", "trace 40 2 22", "code 40 2",
        "precise 1 40 4 1 old 22", "trace 40 4 33", "code 40 4",
        "precise 2 1F800008 4 0 old 33",
        "precise 3 800004 4 0 old 33",
    };
    EXPECT_EQ(events, want);
}

TEST_F(BusTest, AccessLogTakesOverEveryAccess) {
    static std::vector<std::string> log;
    log.clear();
    // The hook replaces the access, so it has to carry it out itself through mem_bus_store or
    // mem_bus_read. Adding 1 to reads makes a value that came through the hook recognizable: 7
    // returns as 8.
    mem_hook_table.access_log = [](uint32_t addr, uint32_t value, uint32_t w, int store) {
        log.push_back((store ? "store " : "read ") + hex(addr) + " " + std::to_string(w));
        if (store) {
            mem_bus_store(addr, value, w);
            return 0u;
        }
        return mem_bus_read(addr, w) + 1;
    };
    mem_write32(0x80000000, 41);
    EXPECT_EQ(mem_read32(0x80000000), 41u) << "the hook is idle while the log is off";
    mem_fast_path.access_log = MEM_LOG_RECORDING;
    mem_write16(0x80000004, 7);
    EXPECT_EQ(mem_read16(0x80000004), 8u);
    EXPECT_EQ(mem_read32_raw(0x80000000), 41u) << "the raw read bypasses the log";
    mem_fast_path.access_log = MEM_LOG_OFF;
    // An active replay alone is enough to send accesses through the hook, even with the log off,
    // so 41 reads as 42.
    mem_fast_path.replay_active = 1;
    EXPECT_EQ(mem_read8(0x80000000), 42u);
    const std::vector<std::string> want = {"store 80000004 2", "read 80000004 2",
                                           "read 80000000 1"};
    EXPECT_EQ(log, want);
}

TEST_F(BusTest, HostRamPointerOnlyWhileDirectReadsAreSafe) {
    static int own_view = 0;
    // The static variable can be read without a capture, so each row changes the hook's answer
    // without installing it again.
    mem_hook_table.own_view_active = [] { return own_view; };
    struct Case {
        const char* name;
        int32_t log;
        int32_t replay;
        int32_t dma;
        int own;
        bool available;
    };
    // Each row after the first sets a single condition, which proves that any one of them alone
    // withholds the pointer.
    const Case cases[] = {
        {"idle", MEM_LOG_OFF, 0, 0, 0, true},
        {"recording", MEM_LOG_RECORDING, 0, 0, 0, false},
        {"replaying", MEM_LOG_REPLAYING, 0, 0, 0, false},
        {"replay active", MEM_LOG_OFF, 1, 0, 0, false},
        {"DMA", MEM_LOG_OFF, 0, 1, 0, false},
        {"own-view shadow run", MEM_LOG_OFF, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        // All four inputs are assigned in every pass, so nothing carries over from the row before.
        mem_fast_path.access_log = c.log;
        mem_fast_path.replay_active = c.replay;
        dma_nesting = c.dma;
        own_view = c.own;
        EXPECT_EQ(mem_host_ram_pointer(), c.available ? mem_ram() : nullptr) << c.name;
    }
}

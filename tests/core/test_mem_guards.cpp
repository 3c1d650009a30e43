// Word-store guards after the game's entry point, the known-BIOS-instruction test,
// the memory-card event guard and its switch, and the diagnostic ring.
#include <cstdlib>

#include "bus_fixture.h"
#include "core/bus/mem.h"
#include "core/bus/mem_guards.h"
#include "core/bus/mem_hooks.h"

using namespace core_test;

namespace {

// Namespace scope lets the hook lambda in SetUp read it without a capture. Setting it to 0 plays
// the time before the game's entry point, when the guards must stay quiet.
int entry_reached;

class GuardTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        entry_reached = 1;
        mem_hook_table.game_entry_reached = [] { return entry_reached; };
    }
    // Makes the RAM copy of the BIOS instruction at `image` sit at `pc` and the
    // loaded BIOS the one the guards know.
    static void plant(uint32_t pc, uint32_t image) {
        // The masks turn addresses into offsets: pc 0x80056EB4 becomes RAM offset 0x56EB4 and
        // image 0xBFC3EEB4 becomes BIOS offset 0x3EEB4, inside the 512 KiB image.
        set_ram_word(pc & 0x1FFFFF, bios_word(image & 0x7FFFF));
        // The number is arbitrary. Only the equality of the two identities counts, so a test
        // breaks the match by changing one of them.
        mem_set_bios_identity(0x1234);
        mem_set_guard_identity(0x1234);
    }
    // True when the word reached RAM. The value must not be 0, because the target is zeroed first
    // and a dropped store would then look like one that landed.
    static bool store_lands(uint32_t pc, uint32_t addr, uint32_t value = 0xA5A5A5A5) {
        const uint32_t off = addr & 0x1FFFFF;
        set_ram_word(off & ~3u, 0);
        // The guards take the storing pc from this variable, so it has to be set before the store.
        last_store_pc = pc;
        mem_write32(addr, value);
        return ram_word(off) == value;
    }
};

}  // namespace

TEST_F(GuardTest, KnownBiosInstructionTest) {
    plant(0x80056EB4, 0xBFC3EEB4);
    last_store_pc = 0x80056EB4;
    EXPECT_EQ(mem_known_bios_instruction(0x80056EB4, 0xBFC3EEB4), 1);
    EXPECT_EQ(mem_known_bios_instruction(0x80056EB8, 0xBFC3EEB8), 0) << "another store PC";
    mem_set_guard_identity(0x1235);
    EXPECT_EQ(mem_known_bios_instruction(0x80056EB4, 0xBFC3EEB4), 0) << "another BIOS";
    // With both identities cleared there is nothing left to differ, yet the answer must still be
    // 0.
    mem_clear_guard_identity();
    mem_clear_bios_identity();
    EXPECT_EQ(mem_known_bios_instruction(0x80056EB4, 0xBFC3EEB4), 0)
        << "without a guard identity the test never holds";
    // Planting again restores both identities, so the zeroed code word below is the only thing
    // that can make the test fail.
    plant(0x80056EB4, 0xBFC3EEB4);
    set_ram_word(0x56EB4, 0);
    EXPECT_EQ(mem_known_bios_instruction(0x80056EB4, 0xBFC3EEB4), 0) << "code was replaced";
    // Offset 0x1FFFFD is unaligned, and a word read there would end at 0x200001, past 2 MiB. The
    // marker is set to the same pc so that a pc mismatch is not what gives 0.
    last_store_pc = 0x807FFFFD;
    EXPECT_EQ(mem_known_bios_instruction(0x807FFFFD, 0xBFC00000), 0);
}

TEST_F(GuardTest, StoresToTheLowWordsFromKnownPlacesAreDropped) {
    struct Case {
        const char* name;
        uint32_t pc;
        uint32_t addr;
        bool planted;
        bool lands;
    };
    // Rows that are not planted run without a guard identity, so the first two show that the
    // listed pcs work whatever BIOS is loaded. 0xA0200000 masks to RAM offset 0, so mirrors count
    // as the same word.
    const Case cases[] = {
        {"listed pc to offset 0", 0xBFC04EF0, 0x80000000, false, false},
        {"listed game pc to offset 0 mirror", 0x80012434, 0xA0200000, false, false},
        {"listed pc to offset 4", 0xBFC04EF0, 0x80000004, false, true},
        {"unlisted pc to offset 0", 0x80012438, 0x80000000, false, true},
        {"known BIOS store to offset 0", 0x800585E4, 0x80000000, true, false},
        {"known BIOS store to offset 8", 0x800585E4, 0x80000008, true, true},
        {"same pc, unknown BIOS", 0x800585E4, 0x80000000, false, true},
        {"0xF00 store below 16", 0x00000F00, 0x8000000C, true, false},
        {"0xF00 store at offset 0", 0x00000F00, 0x80000000, true, false},
        {"0xF00 store at 16", 0x00000F00, 0x80000010, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A planted row leaves its identities and its code word behind. Without this reset the row
        // "same pc, unknown BIOS" would inherit the match made by the rows above it.
        mem_clear_guard_identity();
        set_ram_word(0x585E4, 0);
        set_ram_word(0xF00, 0);
        // Each planted pc needs its own source word: 0xF00 pairs with BIOS offset 0x10A00, and
        // 0x800585E4 with 0x405E4.
        if (c.planted) plant(c.pc, c.pc == 0xF00 ? 0xBFC10A00 : 0xBFC405E4);
        EXPECT_EQ(store_lands(c.pc, c.addr), c.lands);
    }
}

TEST_F(GuardTest, GuardsWaitForTheGameEntryAndWordStores) {
    entry_reached = 0;
    EXPECT_TRUE(store_lands(0xBFC04EF0, 0x80000000));
    entry_reached = 1;
    EXPECT_FALSE(store_lands(0xBFC04EF0, 0x80000000));
    last_store_pc = 0xBFC04EF0;
    mem_write8(0x80000000, 0x5A);
    EXPECT_EQ(mem_ram()[0], 0x5A) << "byte stores are never guarded";
    // A missing hook counts as entry not reached, so the store that was dropped above now lands.
    mem_hook_table.game_entry_reached = nullptr;
    EXPECT_TRUE(store_lands(0xBFC04EF0, 0x80000000));
}

TEST_F(GuardTest, MemoryCardEventIsNotRearmed) {
    constexpr uint32_t off = 0x9000;
    // Fills the four words from 0x8FFC to 0x9008. It has to run before each store, since a store
    // that lands replaces the 0x4000 that marks the entry as untouched.
    const auto arm = [](uint32_t status) {
        set_ram_word(off - 4, 0xF0000011);
        set_ram_word(off, 0x4000);
        set_ram_word(off + 4, status);
        set_ram_word(off + 8, 0x2000);
    };
    plant(0x1CE4, 0xBFC117E4);
    // An explicit 1 turns the guard on whatever the environment holds.
    mem_set_card_guard(1);
    struct Case {
        uint32_t status;
        uint32_t value;
        bool dropped;
    };
    // The last two rows each change one thing from a dropped row: 0x1000 is not among the guarded
    // words, and 0x2001 is not the guarded value.
    const Case cases[] = {
        {4, 0x2000, true},       {0x8000, 0x2000, true}, {0x100, 0x2000, true},
        {0x200, 0x2000, true},   {0x2000, 0x2000, true}, {0x1000, 0x2000, false},
        {4, 0x2001, false},
    };
    for (const Case& c : cases) {
        arm(c.status);
        last_store_pc = 0x1CE4;
        mem_write32(0x80000000 + off, c.value);
        EXPECT_EQ(ram_word(off) == 0x4000u, c.dropped) << std::hex << c.status;
    }
    arm(4);
    // Everything else equals the dropped row {4, 0x2000}, so the word in front of the target alone
    // decides here.
    set_ram_word(off - 4, 0);
    last_store_pc = 0x1CE4;
    mem_write32(0x80000000 + off, 0x2000);
    EXPECT_EQ(ram_word(off), 0x2000u) << "not an event table entry";
    arm(4);
    mem_set_card_guard(0);
    last_store_pc = 0x1CE4;
    mem_write32(0x80000000 + off, 0x2000);
    EXPECT_EQ(ram_word(off), 0x2000u) << "switch off";
}

TEST_F(GuardTest, CardGuardSwitchIsOnOnlyWhenItBeginsWithOne) {
    struct Case {
        const char* value;  // null: unset
        int on;
    };
    // Only the first character matters: "10" switches on, while " 1" stays off because it begins
    // with a space.
    const Case cases[] = {{nullptr, 0}, {"1", 1}, {"10", 1}, {"0", 0}, {"", 0}, {"yes", 0},
                          {" 1", 0}};
    for (const Case& c : cases) {
        if (c.value) setenv("PSX_ORVANE_CARD_EVCB_PROTECT", c.value, 1);
        else unsetenv("PSX_ORVANE_CARD_EVCB_PROTECT");
        // Passing -1 discards the cached answer, so the next query reads the environment again.
        mem_set_card_guard(-1);
        EXPECT_EQ(mem_card_guard_enabled(), c.on) << (c.value ? c.value : "unset");
        // The variable now says the opposite of the first answer, so a second read of it would
        // change the result.
        setenv("PSX_ORVANE_CARD_EVCB_PROTECT", c.on ? "0" : "1", 1);
        EXPECT_EQ(mem_card_guard_enabled(), c.on) << "read once, then cached";
    }
    // The environment belongs to the whole process and would otherwise carry over into later
    // tests.
    unsetenv("PSX_ORVANE_CARD_EVCB_PROTECT");
}

TEST_F(BusTest, DiagnosticRingKeepsTheLast32WordStoresToTheWatchedWord) {
    mem_hook_table.frame_number = [] { return 77u; };
    mem_hook_table.dma_progress = [](uint32_t* a, uint32_t* b) {
        *a = 0x11;
        *b = 0x22;
        return int32_t(2);
    };
    // Forty stores overfill the 32 entries, so sequences 1 to 8 are pushed out and 9 to 40 remain.
    for (uint32_t i = 1; i <= 40; ++i) {
        last_store_pc = 0x80010000 + i;
        mem_write32(0x80079D44, i * 10);
        mem_write8(0x80079D44, 0xFF);        // byte stores are not recorded
        mem_write32(0x80079D48, 1);          // nor other words
    }
    EXPECT_EQ(mem_diag_count(), 40u);
    mem_diag_entry e{};
    // Index 0 is the newest entry and higher indexes go back in time: 31 gives sequence 40 - 31 =
    // 9, and 32 is out of range.
    ASSERT_EQ(mem_diag_entry_get(0, &e), 1);
    EXPECT_EQ(e.sequence, 40u);
    EXPECT_EQ(e.value, 400u);
    // Store 39 left 390 (0x186), then the byte store set the low byte to 0xFF, so store 40 finds
    // 0x1FF. The byte store is not recorded, but its effect shows here.
    EXPECT_EQ(e.previous, 390u | 0xFF) << "the word's value before the store";
    EXPECT_EQ(e.store_pc, 0x80010028u);
    EXPECT_EQ(e.dma_channel, 2);
    EXPECT_EQ(e.dma_word0, 0x11u);
    EXPECT_EQ(e.frame, 77u);
    ASSERT_EQ(mem_diag_entry_get(31, &e), 1);
    EXPECT_EQ(e.sequence, 9u);
    EXPECT_EQ(mem_diag_entry_get(32, &e), 0);
}

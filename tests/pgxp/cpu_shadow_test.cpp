// The CPU-mode shadow over sequences run in the interpreter: each case seeds records,
// runs, and checks the records it left.
#include <functional>

#include "core/bus/mem.h"
#include "devices/gte/gte.h"
#include "devices/gte/pgxp/pgxp_cpu.h"
#include "devices/gte/pgxp/pgxp_sites.h"
#include "pgxp_machine.h"

using namespace pgxp_test;

namespace {

// Runs short guest sequences on the machine from pgxp_machine.h and reads the shadow records
// beside CPU registers and RAM words. A test plants a record with seed, runs a labelled sequence
// with run_case, then looks the record up by register or address. A record is live only while its
// generation equals the current one, so the tests tell kept records from dropped ones by that
// number. The later tests change RAM, its size, the switches or the generation counter, and check
// which records survive.
struct Expect {
    uint32_t reg;  // a CPU register, or a RAM address when >= 0x80000000
    uint16_t flags;
    int32_t x, y;
    uint16_t z = 0;
};

struct SeqCase {
    const char* name;
    const char* label;
    std::function<void()> setup;
    std::vector<Expect> expect;
};

const precise_reg& target(uint32_t where) { return where >= 0x80000000u ? word_record(where) : reg_record(where); }

// 16.16 fixed point: px(100, 0x4000) is 100 x 65536 + 16384, or 100.25. The fraction is added
// whatever the sign, so px(-12, 0x8000) is -11.5.
constexpr int32_t px(int32_t whole, int32_t frac = 0) { return whole * 65536 + frac; }

TEST_F(PgxpTest, SequencesLeaveTheseRecords) {
    const SeqCase cases[] = {
        {"LUI then ORI builds X and Y", "lui_ori", [] {}, {{t0, 3, px(0x30), px(0x50)}}},
        {"ADDIU carrying out of the low half clears; within it adds", "addiu_carry", [] {},
         {{t1, 0, 0, 0}, {t2, 3, px(-12), px(0x50)}}},
        {"SLL 16 of a fine X gives a fine Y", "sll16",
         [] { seed(t0, record(0x00000064, px(100, 0x8000), 0, 0x13)); },
         {{t1, 0x23, 0, px(100, 0x8000)}}},
        {"SW then LW carries the record", "sw_lw",
         [] { seed(t0, record(0x00C80064, px(100, 0x4000), px(200, 0x2000), 0x07, 77)); },
         {{kTable, 0x07, px(100, 0x4000), px(200, 0x2000), 77}, {t1, 0x07, px(100, 0x4000), px(200, 0x2000), 77}}},
        {"LH takes a half's coordinate; SH stores it; SB drops its half", "halves",
         [] { seed(t0, record(0x00C80064, px(100, 0x4000), px(200, 0x2000), 0x13)); },
         {{t1, 0x13, px(100, 0x4000), 0}, {t2, 0x03, px(200, 0x2000), 0},
          {kTable + 4, 0x11, px(100, 0x4000), 0}, {kTable, 0x02, 0, px(200, 0x2000)}}},
        {"MTC2 then MFC2 keeps the record", "gte_moves",
         [] { seed(t0, record(0x00C80064, px(100, 0x100), px(200), 0x13)); },
         {{t1, 0x13, px(100, 0x100), px(200)}}},
        {"MULT: LO is a blank record", "muldiv", [] {}, {{t2, 0, 0, 0}}},
    };
    for (const SeqCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture resets once per test, not per case, so records of the previous case could
        // otherwise satisfy this one. The reset must precede setup, because it starts a new
        // generation and record() stamps the current one.
        reset_machine();
        c.setup();
        run_case(c.label);
        for (const Expect& e : c.expect) {
            SCOPED_TRACE(e.reg);
            const precise_reg& r = target(e.reg);
            EXPECT_EQ(r.generation, pgxp_precise_generation());
            EXPECT_EQ(r.flags, e.flags);
            // A coordinate is compared only when its valid flag is expected; the zeros given for
            // the others in the table are filler.
            if (e.flags & PGXP_X_VALID) {
                EXPECT_EQ(r.x, e.x);
            }
            if (e.flags & PGXP_Y_VALID) {
                EXPECT_EQ(r.y, e.y);
            }
            if (e.flags & PGXP_Z_VALID) {
                EXPECT_EQ(r.z, e.z);
            }
        }
    }
}

TEST_F(PgxpTest, AWordRewrittenUnseenLosesItsChangedHalf) {
    seed(t0, record(0x00C80064, px(100, 0x4000), px(200, 0x2000), 0x07, 9));
    run_case("sw_lw");
    // Only the low half changes, 0x0064 to 0x0065, and the high half stays 0x00C8. The reload
    // therefore drops X and keeps Y with its fraction.
    put_ram_word(kTable, 0x00C80065);  // as compiled code would, with no hook
    run_case("lw_again");
    const precise_reg& r = reg_record(t1);
    EXPECT_EQ(r.value, 0x00C80065u);
    EXPECT_EQ(r.flags, PGXP_Y_VALID);
    EXPECT_EQ(r.y, px(200, 0x2000));
}

TEST_F(PgxpTest, AStoreOfAnExactValueMakesAFineX) {
    seed(t0, record(0x0000000A, 0, 0, 0));
    // The seeded record has no flags, so the fraction can come only from this exact value. It
    // repeats the register's word and the current generation; 0.25 x 65536 is 0x4000.
    pgxp_cs.ex_cpu[t0] = pgxp_exact{10.25, 0x0000000A, pgxp_precise_generation()};
    run_case("exact_store");
    const precise_reg& w = word_record(kTable + 8);
    EXPECT_EQ(w.flags, 0x13);
    EXPECT_EQ(w.x, px(10, 0x4000));
    EXPECT_EQ(w.y, 0);
}

// Main RAM's records follow the RAM mask: in 8 MiB mode a word 2 MiB up is its own word,
// with 2 MiB it is the mirror of the word below.
TEST_F(PgxpTest, MainRamRecordsFollowTheRamSize) {
    for (int eight : {0, 1}) {
        SCOPED_TRACE(eight);
        reset_machine();
        mem_set_8mb_request(eight);
        mem_apply_ram_size();
        seed(t0, record(0x00C80064, px(100), px(200), 0x03));
        seed(t3, record(kTable + 0x200000, 0, 0, 0));
        run_case("sw_at");
        EXPECT_EQ(word_record(kTable + 0x200000).generation, pgxp_precise_generation());
        // With 8 MiB, 0x80340000 and 0x80140000 are separate words, so the lower one has no live
        // record. With 2 MiB both mask to one word, and the single store shows at both addresses.
        EXPECT_EQ(word_record(kTable).generation == pgxp_precise_generation(), eight == 0);
        mem_clear_8mb_request();
        mem_apply_ram_size();
    }
}

TEST_F(PgxpTest, DmaAndHostStoresDropTheWordsRecord) {
    seed(t0, record(0x00C80064, px(100), px(200), 0x03));
    run_case("sw_lw");
    ASSERT_EQ(word_record(kTable).generation, pgxp_precise_generation());
    // The call takes a physical address, here 0x00140000. A dropped record has generation 0, which
    // the count skips when it wraps.
    pgxp_precise_invalidate(kTable & 0x1FFFFFFF);
    EXPECT_EQ(word_record(kTable).generation, 0u);
}

TEST_F(PgxpTest, NothingMovesWhileOffOrSuspended) {
    for (int suspended : {0, 1}) {
        reset_machine();
        if (suspended) ASSERT_EQ(pgxp_suspend(), 1);
        else pgxp_precise_enable(0);
        run_case("lui_ori");
        EXPECT_NE(reg_record(t0).generation, pgxp_precise_generation()) << suspended;
        pgxp_resume();
    }
}

TEST_F(PgxpTest, ExactValuesFollowArithmetic) {
    run_case("muldiv");
    double v = 0;
    // The first test shows that this sequence leaves a blank record in t2, yet the product 21 is
    // still known: exact values are kept apart from the coordinate records.
    ASSERT_EQ(pgxp_exact_value(1, t2, 21, &v), 1);
    EXPECT_EQ(v, 21.0);
}

TEST_F(PgxpTest, GenerationWrapZeroesEveryTable) {
    seed(t0, record(1, px(1), 0, 1));
    // Puts the counter on its last value so that the next step wraps. Old stamps could match again
    // after a wrap, hence the zeroed tables and the restart at 1, since 0 marks an empty record.
    pgxp_cs.generation = 0xFFFFFFFFu;
    pgxp_cs.cpu[t0].generation = 0xFFFFFFFFu;
    pgxp_precise_new_generation();
    EXPECT_EQ(pgxp_precise_generation(), 1u);
    EXPECT_EQ(reg_record(t0).generation, 0u);
    EXPECT_EQ(reg_record(t0).flags, 0);
}

}  // namespace

// Timing scopes across threads, the closed-scope ring, the title cut and the guest-RAM
// reader of the cycle gates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/bus/mem.h"
#include "host/frame/perf_report.h"
#include "core/report/timing_scope.h"

namespace {

// Both threads nest scopes on the same profiler at once, so each inner scope must find the outer
// one of its own thread, not whichever was opened last.
TEST(TimingScope, NestedScopesOnTwoThreadsGetTheirOwnParents) {
    host_timing_profiler prof;
    host_timing_profiler other;
    // One row per thread: the outer id, the inner id and the inner's parent. Each thread writes
    // its own row, and the rows are read after both joins, so no lock is needed.
    uint64_t ids[2][3] = {};
    auto nest = [&](int t) {
        host_timing_scope outer, foreign, inner;
        host_timing_scope_open(&outer, 1, "outer", nullptr, &prof);
        // Opened while outer is still open, yet its parent stays 0, because outer belongs to
        // another profiler.
        host_timing_scope_open(&foreign, 2, "foreign", nullptr, &other);
        host_timing_scope_close(&foreign);
        host_timing_scope_open(&inner, 3, "inner", "second", &prof);
        ids[t][0] = outer.record.id;
        ids[t][1] = inner.record.id;
        ids[t][2] = inner.record.parent;
        host_timing_scope_close(&inner);
        host_timing_scope_close(&outer);
        EXPECT_EQ(foreign.record.parent, 0u);  // a scope of another owner is no parent
        EXPECT_EQ(outer.record.parent, 0u);
    };
    std::thread a(nest, 0), b(nest, 1);
    a.join();
    b.join();
    for (auto& t : ids) EXPECT_EQ(t[2], t[0]);
    // Two scopes on each of two threads; the foreign ones count towards the other profiler.
    EXPECT_EQ(prof.scopes, 4u);
    EXPECT_EQ(prof.writes, 4u);
}

TEST(TimingScope, RingKeepsTheNewest256AndTruncatesNames) {
    host_timing_profiler prof;
    const std::string long_name(80, 'n');
    for (int i = 0; i < 300; ++i) {
        host_timing_scope s;
        host_timing_scope_open(&s, i, i == 299 ? long_name.c_str() : "step", nullptr, &prof);
        host_timing_scope_close(&s);
    }
    EXPECT_EQ(prof.writes, 300u);
    // Starts at the largest value so that the first record replaces it.
    uint64_t low = ~0ull, high = 0;
    for (const host_timing_record& r : prof.ring) {
        low = std::min(low, r.sequence);
        high = std::max(high, r.sequence);
    }
    // Sequences run from 1, so 300 closes leave 300 - 256 + 1 = 45 as the oldest kept.
    EXPECT_EQ(low, 45u);
    EXPECT_EQ(high, 300u);
    // Sequence s lies in slot (s - 1) % 256, which puts the last record in slot 43 and the plain
    // "step" before it in slot 42.
    const host_timing_record& last = prof.ring[299 % 256];
    EXPECT_EQ(std::strlen(last.name), 63u);
    EXPECT_TRUE(last.truncated);
    EXPECT_FALSE(prof.ring[298 % 256].truncated);
}

TEST(FpsTitle, CutKeepsWholeLetters) {
    std::string two_byte;
    for (int i = 0; i < 150; ++i) two_byte += "\xC3\xA9";  // é
    struct Case {
        std::string title;
        size_t want;
    };
    // The limit is 255 bytes. In a title of two-byte letters that falls inside the 128th, so the
    // cut drops back to 254; a leading "a" shifts the letters by one, and 1 + 127 * 2 fills the
    // 255 exactly.
    const Case cases[] = {{two_byte, 254}, {std::string(300, 'a'), 255}, {"short", 5}, {"a" + two_byte, 255}};
    for (const Case& c : cases) {
        const std::string cut = host_title_cut(c.title);
        EXPECT_EQ(cut.size(), c.want);
        EXPECT_EQ(c.title.compare(0, cut.size(), cut), 0);
    }
}

TEST(GuestRamPeek, ReadsLittleEndianBytesAtTheMaskedIndex) {
    uint8_t* ram = mem_ram();
    ASSERT_NE(ram, nullptr);
    const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(ram + 0x100, bytes, 4);
    struct Case {
        uint32_t index, count, want;
    };
    // An index one RAM size higher wraps to the same bytes, and a count of 0 reads as 0.
    const Case cases[] = {{0x100, 4, 0x44332211u}, {0x100, 2, 0x2211u}, {0x101, 1, 0x22u},
                          {0x100 + mem_ram_size(), 4, 0x44332211u}, {0x100, 0, 0u}};
    for (const Case& c : cases) EXPECT_EQ(guest_ram_peek(c.index, c.count), c.want) << c.index << " " << c.count;
}

}  // namespace

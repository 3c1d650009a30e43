// The render thread's command ring without GL: the execute and context callbacks are
// the test's, counting what runs and where the context is.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "renderer_gl/queue/render_queue.h"

namespace {

// Drives the render thread's queue through its public calls and checks record layout, wrapping,
// frame pacing, context handover, start and stop. A test starts the ring, then reserves, fills and
// commits records; the render thread passes them to execute, which logs or verifies them in the
// shared fake. context counts the holders, so the fixture can tell after every test whether two
// threads ever had the context at once. Results are compared only once a sync or a stop has made
// the render thread finish.
struct Seen {
    uint16_t opcode;
    uint32_t sequence, length;
};

// What the callbacks saw. Written by the render thread; read by the test only after a
// drain, an acquire or a stop, which order the two.
struct Fake {
    // Filled only while verify is false; the million-record test counts instead of storing.
    std::vector<Seen> executed;
    std::atomic<int> holders{0}, overlaps{0};
    // Atomic because the test side opens the gate while the render thread spins on it.
    std::atomic<bool> gate_closed{false};
    std::atomic<bool> blocked{false};
    std::thread::id last_acquirer;
    int acquires = 0;
    uint64_t payload_errors = 0, order_errors = 0, count = 0;
    uint32_t next_sequence = 0;
    bool verify = false;
} fake;
std::mutex fake_lock;  // last_acquirer and acquires move between threads

// Runs on the render thread, in one of two modes: verify checks payload and order and keeps only
// counters, otherwise each record is logged for the test to look at.
void execute(void*, const RenderCommand* r, const void* payload) {
    if (fake.verify) {
        // The payload is the sequence number's bytes, repeated.
        const uint8_t* p = static_cast<const uint8_t*>(payload);
        // The sum is cut to a byte, so sequence 300 starts with 44. The loop ends at the committed
        // length, not the reserved one.
        for (uint32_t i = 0; i < r->payload_length; ++i)
            if (p[i] != (uint8_t)(r->sequence + i)) ++fake.payload_errors;
        // Catches a repeated or backward sequence only. A gap passes here and shows up as a count
        // that is too low.
        if (r->sequence < fake.next_sequence) ++fake.order_errors;
        fake.next_sequence = r->sequence + 1;
        ++fake.count;
        return;
    }
    fake.executed.push_back({r->opcode, r->sequence, r->payload_length});
    // Opcode 9 is the tests' stall: it is logged first, then holds the render thread here until
    // the gate opens.
    if (r->opcode == 9) {
        fake.blocked = true;
        while (fake.gate_closed) std::this_thread::yield();
    }
}

int context(void*, int acquire) {
    if (acquire) {
        // fetch_add gives the count before the add, so anything but 0 means another thread had not
        // yet let go.
        if (fake.holders.fetch_add(1) != 0) ++fake.overlaps;
        std::lock_guard<std::mutex> hold(fake_lock);
        fake.last_acquirer = std::this_thread::get_id();
        ++fake.acquires;
    } else {
        fake.holders.fetch_sub(1);
    }
    return 0;
}

RenderThreadConfig config(uint64_t size = RENDER_RING_MIN, int frames = 2) {
    return RenderThreadConfig{size, frames, execute, context, nullptr};
}

const RenderThreadConfig kRing = config();

// Reserve, fill, commit: the payload must be written before the commit hands the record to the
// render thread. A failed ASSERT leaves only this helper, not the calling test.
void push(uint16_t opcode, uint32_t length) {
    void* p = render_thread_reserve_record(opcode, 0, length);
    ASSERT_NE(p, nullptr);
    memset(p, 0xAB, length);
    render_thread_commit_record();
}

class RenderQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        fake.executed.clear();
        fake.verify = false;
        fake.gate_closed = false;
        fake.blocked = false;
        fake.payload_errors = fake.order_errors = fake.count = 0;
        fake.next_sequence = 0;
        fake.acquires = 0;
        // start must therefore release the context on this thread before the render thread
        // acquires it, or an overlap is counted.
        fake.holders = 1;  // the test thread starts with the context
        fake.overlaps = 0;
    }
    void TearDown() override {
        // Also runs after tests that stopped the queue themselves or never got it started, so a
        // stop without a running queue has to be harmless.
        render_thread_stop_queue();
        EXPECT_EQ(fake.overlaps.load(), 0) << "the context was current on two threads";
    }
    // The header lies directly before the payload, so it is found by stepping back its own size
    // from the reserved pointer.
    static RenderCommand header_before(const void* payload) {
        RenderCommand h;
        memcpy(&h, static_cast<const uint8_t*>(payload) - sizeof h, sizeof h);
        return h;
    }
};

TEST_F(RenderQueue, RecordSizesFollowThePayload) {
    ASSERT_TRUE(render_thread_start_queue(&kRing));
    render_thread_acquire_context("test");  // the render thread holds still
    for (uint32_t length : {0u, 1u, 16u}) {
        void* p = render_thread_reserve_record(2, 0, length);
        ASSERT_NE(p, nullptr);
        const RenderCommand h = header_before(p);
        // Header plus payload, rounded up to 16 bytes: 0 gives 16, 1 gives 17 and so 32, 16 gives
        // exactly 32.
        EXPECT_EQ(h.size, length == 0 ? 16u : 32u) << length;
        EXPECT_EQ(h.payload_length, length);
        render_thread_commit_record();
    }
    EXPECT_EQ(render_record_size(0), 16u);
    EXPECT_EQ(render_record_size(1), 32u);
    EXPECT_EQ(render_record_size(16), 32u);
}

TEST_F(RenderQueue, ARecordThatDoesNotFitLeavesAFillerToTheEnd) {
    ASSERT_TRUE(render_thread_start_queue(&kRing));
    void* first = render_thread_reserve_record(3, 0, 0);
    ASSERT_NE(first, nullptr);
    render_thread_commit_record();
    // Fill up to 48 bytes before the end of the ring.
    const uint32_t big = (uint32_t)RENDER_RING_MIN / 2 - 16;
    push(3, big);
    // Offsets with ring size N: 16 after the first record, N/2 + 16 after the big one, and N - 48
    // after this one of N/2 - 64 bytes. The empty tail record then ends at N - 32.
    push(3, (uint32_t)RENDER_RING_MIN / 2 - 16 - 16 - 48);
    void* tail = render_thread_reserve_record(3, 0, 0);
    render_thread_commit_record();
    // 32 bytes left: a 64-byte record goes to offset 0 behind a 32-byte filler.
    uint8_t* at = static_cast<uint8_t*>(render_thread_reserve_record(4, 0, 40));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at, first) << "the record starts at ring offset 0";
    // The tail has no payload, so its pointer is already the offset N - 32 where the filler
    // starts; adding 16 cancels the step back in header_before.
    const RenderCommand filler = header_before(static_cast<uint8_t*>(tail) + 16);
    EXPECT_EQ(filler.opcode, 0);
    EXPECT_EQ(filler.size, 32u);
    EXPECT_EQ(filler.flags, 0);
    EXPECT_EQ(filler.sequence, 0u);
    render_thread_commit_record();
    render_thread_drain();
    ASSERT_EQ(fake.executed.size(), 5u);
    for (const Seen& s : fake.executed) EXPECT_NE(s.opcode, 0) << "a filler reached the callback";
    // Five records numbered 0 to 4: the filler uses up no sequence number.
    EXPECT_EQ(fake.executed.back().sequence, 4u);
}

TEST_F(RenderQueue, HalfTheRingFitsAndMoreIsRefused) {
    ASSERT_TRUE(render_thread_start_queue(&kRing));
    const uint32_t half = (uint32_t)RENDER_RING_MIN / 2;
    // With the header this is half + 1 bytes, just over the limit; half - 16 below makes exactly
    // half and fits.
    EXPECT_EQ(render_thread_reserve_record(2, 0, half - 15), nullptr);
    // Adding the 16-byte header in 32 bits would wrap to 0 and look like a tiny record.
    EXPECT_EQ(render_thread_reserve_record(2, 0, 0xFFFFFFF0u), nullptr);
    push(2, half - 16);
    RenderThreadStats s;
    render_thread_get_stats(&s);
    EXPECT_EQ(s.oversize_rejections, 2u);
    EXPECT_EQ(s.records_committed, 1u);
    EXPECT_EQ(render_thread_reserve_record(0, 0, 4), nullptr) << "opcode 0 is not a command";
}

TEST_F(RenderQueue, TheThirdFrameWaitsForTheFirstMarker) {
    ASSERT_TRUE(render_thread_start_queue(&kRing));
    // Closed before the push, or the render thread could run through the record without stopping.
    fake.gate_closed = true;
    push(9, 0);  // the render thread stops inside this record until the gate opens
    render_thread_end_frame();
    render_thread_end_frame();
    // Started after two frames that must not wait: if either did, nobody would open the gate and
    // the test would hang.
    std::thread opener([] {
        while (!render_thread_producer_waiting()) std::this_thread::yield();  // the third waits
        fake.gate_closed = false;
    });
    render_thread_end_frame();
    opener.join();
    RenderThreadStats s;
    render_thread_get_stats(&s);
    EXPECT_EQ(s.frame_waits, 1u);
    EXPECT_GE(s.frames_completed, 1u);
    EXPECT_EQ(s.frames_submitted, 3u);
    // While the producer holds the context, frames only count.
    render_thread_acquire_context("held");
    for (int i = 0; i < 5; ++i) render_thread_end_frame();
    render_thread_get_stats(&s);
    EXPECT_EQ(s.frame_waits, 1u);
    EXPECT_EQ(s.frames_submitted, 8u);
    // The 3 earlier frames plus these 5, each complete at once because no render thread has to
    // reach a marker.
    EXPECT_EQ(s.frames_completed, 8u);
}

TEST_F(RenderQueue, ASyncExecutesEverythingAndHandsTheContextOver) {
    ASSERT_TRUE(render_thread_start_queue(&kRing));
    for (int i = 0; i < 10; ++i) push(5, 24);
    render_thread_acquire_context("sync");
    EXPECT_EQ(fake.executed.size(), 10u);
    EXPECT_TRUE(render_thread_held_by_caller());
    {
        std::lock_guard<std::mutex> hold(fake_lock);
        EXPECT_EQ(fake.last_acquirer, std::this_thread::get_id());
    }
    render_thread_acquire_context("again");  // held: nothing happens
    RenderThreadStats s;
    render_thread_get_stats(&s);
    EXPECT_EQ(s.syncs, 1u);
    EXPECT_EQ(s.held_by_producer, 1);
    render_thread_release_context();
    push(6, 0);
    render_thread_drain();
    EXPECT_EQ(fake.executed.size(), 11u);
    render_thread_get_stats(&s);
    EXPECT_EQ(s.releases, 1u);
    // Neither the acquire while held nor the drain replaced the reason.
    EXPECT_EQ(std::string(render_thread_last_acquire_reason()), "sync");
}

TEST_F(RenderQueue, StoppingWhileHeldDoesNotDrain) {
    ASSERT_TRUE(render_thread_start_queue(&kRing));
    render_thread_acquire_context("held");
    // Read without the lock: the render thread has given up the context and acquires nothing while
    // it is held here.
    const int acquires = fake.acquires;
    push(7, 8);
    render_thread_kick(1);
    render_thread_stop_queue();
    EXPECT_TRUE(fake.executed.empty());
    EXPECT_EQ(fake.acquires, acquires) << "the context stays where it was";
    EXPECT_FALSE(render_thread_queue_running());
}

TEST_F(RenderQueue, StoppingOtherwiseExecutesWhatWasQueued) {
    ASSERT_TRUE(render_thread_start_queue(&kRing));
    for (int i = 0; i < 40; ++i) push(8, 100);
    render_thread_stop_queue();
    EXPECT_EQ(fake.executed.size(), 40u);
    std::lock_guard<std::mutex> hold(fake_lock);
    EXPECT_EQ(fake.last_acquirer, std::this_thread::get_id());
}

TEST_F(RenderQueue, StartRefusesBadRingsAndMissingCallbacks) {
    // 1.5 MiB is large enough but no power of two; 512 KiB is a power of two but below the
    // minimum.
    for (uint64_t size : {0x180000ull, 0x80000ull, 0ull}) {
        const RenderThreadConfig c = config(size);
        EXPECT_FALSE(render_thread_start_queue(&c)) << size;
    }
    RenderThreadConfig c = config();
    c.execute = nullptr;
    EXPECT_FALSE(render_thread_start_queue(&c));
    c = config();
    c.context = nullptr;
    EXPECT_FALSE(render_thread_start_queue(&c));
    EXPECT_FALSE(render_thread_start_queue(nullptr));
    c = config(RENDER_RING_MIN, 0);
    ASSERT_TRUE(render_thread_start_queue(&c));
    EXPECT_FALSE(render_thread_start_queue(&c)) << "already running";
    RenderThreadStats s;
    render_thread_get_stats(&s);
    // The configured 0 frames were raised to 1.
    EXPECT_EQ(s.frames_in_flight_limit, 1);
    EXPECT_EQ(s.running, 1);
}

// A million records of random sizes through a 1 MiB ring (it wraps thousands of times),
// with frames, shrunk commits and syncs among them: all arrive in order and intact.
TEST_F(RenderQueue, AMillionRandomRecordsArriveInOrder) {
    fake.verify = true;
    ASSERT_TRUE(render_thread_start_queue(&kRing));
    // A fixed seed, so every run draws the same records.
    std::mt19937 random(54);
    uint64_t commands = 0;
    for (int i = 0; i < 1000000; ++i) {
        const uint32_t r = random();
        // About one draw in 64 is large: r is then a multiple of 64, as is 8000, so lengths go up
        // to 7936. The rest are 0 to 95 bytes.
        const uint32_t length = (r & 63) == 0 ? r % 8000 : (r >> 6) % 96;
        // Opcodes 1 to 60, never the refused 0. A 9 does not stall here, as verify returns before
        // the gate.
        uint8_t* p = static_cast<uint8_t*>(render_thread_reserve_record(1 + (r >> 20) % 60, 0, length));
        ASSERT_NE(p, nullptr);
        // Read before the commit, after which the render thread may consume the record and its
        // space be reused.
        const uint32_t sequence = header_before(p).sequence;
        const bool shrink = (r >> 28) == 3 && length > 8;
        const uint32_t used = shrink ? length / 2 : length;
        // Only the used part is written, so a shrunk commit that still reported the full length
        // would show up as payload errors.
        for (uint32_t k = 0; k < used; ++k) p[k] = (uint8_t)(sequence + k);
        if (shrink)
            render_thread_commit_record_len(used);
        else
            render_thread_commit_record();
        ++commands;
        if ((r >> 12) % 512 == 0) render_thread_end_frame();
        if (i % 100000 == 99999) {
            render_thread_acquire_context("stress");
            // Equal counts also show that frame markers and fillers never reach execute, since
            // commands counts neither.
            EXPECT_EQ(fake.count, commands);
            render_thread_release_context();
        }
    }
    render_thread_stop_queue();
    EXPECT_EQ(fake.count, commands);
    EXPECT_EQ(fake.payload_errors, 0u);
    EXPECT_EQ(fake.order_errors, 0u);
}

}  // namespace

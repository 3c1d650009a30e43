// The preload of both pack layouts: the worker pool (threads started, every job run
// once, errors counted), the byte budget, and what each preload leaves in its pack's
// cache and statistics, also when it runs again or when nothing fits.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hashes_fixture.h"
#include "image_fixture.h"
#include "key_fixtures.h"
#include "texpacks/preload.h"
#include "texpacks/preload_pool.h"
#include "tree_fixture.h"

namespace {

using namespace texpack_test;
namespace fs = std::filesystem;

// Exercises the preload from its parts up to whole packs: first the job pool and the byte budget
// on their own, then preloads of both layouts over folders written for each test. Each preload is
// judged three ways: its return value, the statistics compared with an expected row, and the
// records left in the pack's cache. The return value is 1 when no candidate was left out, 0 when
// some failed or did not fit, and -1 for an error. Where several workers compete for a tight
// budget, the checks do not depend on which picture wins.
struct Counts {
    uint32_t candidates, preloaded, over_cap, failed;
    uint64_t worker_errors, bytes;
};

// Uses the non-fatal checks, so one call reports every field that differs; the label tells which
// row or step it was.
void expect_stats(const texpack_preload_stats& s, const Counts& c, const char* what) {
    EXPECT_EQ(s.candidates, c.candidates) << what;
    EXPECT_EQ(s.preloaded, c.preloaded) << what;
    EXPECT_EQ(s.over_cap, c.over_cap) << what;
    EXPECT_EQ(s.failed, c.failed) << what;
    EXPECT_EQ(s.worker_errors, c.worker_errors) << what;
    EXPECT_EQ(s.bytes, c.bytes) << what;
}

// The hardware thread count a test sets, put back when it ends.
struct HardwareThreads {
    // Static because the lambda handed over below captures nothing and can reach only static data.
    // Two of these alive at once would therefore share one count.
    static inline unsigned count = 0;
    explicit HardwareThreads(unsigned n) {
        count = n;
        texpack_set_hardware_threads([] { return count; });
    }
    ~HardwareThreads() { texpack_set_hardware_threads(nullptr); }
};

// Jobs that note which thread ran them; each waits until `meet` threads have shown up.
struct Recorder {
    // Guards runs and threads, which the jobs change. The fields meet and throwing are set before
    // the pool starts and only read by the jobs, so they are read without it.
    std::mutex lock;
    std::vector<int> runs;
    std::set<pthread_t> threads;
    // With 1 the job's own thread is enough, so nothing waits unless a test raises it.
    size_t meet = 1;
    std::set<size_t> throwing;

    static void job(void* context, size_t index) {
        auto& r = *static_cast<Recorder*>(context);
        {
            const std::lock_guard<std::mutex> hold(r.lock);
            // The test must size runs to the job count first, since an index beyond it makes at()
            // throw, which the pool would count as a job error.
            ++r.runs.at(index);
            r.threads.insert(pthread_self());
        }
        // Holding each job here keeps a quick thread from draining the queue before the others
        // have started. The deadline turns a pool with too few threads into a failed comparison
        // instead of a hang.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                const std::lock_guard<std::mutex> hold(r.lock);
                if (r.threads.size() >= r.meet) break;
            }
            if (std::chrono::steady_clock::now() > give_up) break;
            // The lock is already released at this point, so other threads can add themselves
            // while this one sleeps.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Thrown only after the run was recorded, so a failing job still shows exactly one run.
        if (r.throwing.count(index)) throw std::runtime_error("job failed");
    }
};

TEST(Preload, PoolStartsTheWorkersTheMachineAndTheJobsAllow) {
    const struct {
        unsigned hardware, requested;
        size_t jobs;
        // Threads besides the caller: the smallest of hardware, requested and jobs, less one, with
        // an unknown or unasked 0 taken as 1. For 8, 4 and 3 jobs the smallest is 3, so 2 extra;
        // for 0, 4 and 5 it is 1, so none.
        unsigned extra;
    } cases[] = {
        {2, 4, 8, 1},   // 4 asked on a 2-thread machine
        {2, 4, 1, 0},   // one job: the caller alone
        {8, 4, 8, 3},   // as many as asked
        {8, 4, 3, 2},   // no more than there are jobs
        {0, 0, 5, 0},   // nothing known or asked counts as one
        {0, 4, 5, 0},
        {8, 0, 5, 0},
        {8, 4, 0, 0},
    };
    for (const auto& c : cases) {
        const HardwareThreads hardware(c.hardware);
        Recorder r;
        r.runs.assign(c.jobs, 0);
        r.meet = c.extra + 1;  // every worker really runs at once
        const TexpackPoolRun run = texpack_run_jobs(c.jobs, c.requested, Recorder::job, &r);
        const std::string what = std::to_string(c.hardware) + " threads, " + std::to_string(c.requested) +
                                 " asked, " + std::to_string(c.jobs) + " jobs";
        EXPECT_EQ(run.extra_threads, c.extra) << what;
        EXPECT_EQ(run.worker_errors, 0u) << what;
        EXPECT_EQ(r.runs, std::vector<int>(c.jobs, 1)) << what;
        // The caller works through jobs too, hence the plus one. With no jobs nothing is called
        // and the set stays empty.
        EXPECT_EQ(r.threads.size(), c.jobs ? c.extra + 1 : 0) << what;
    }
}

TEST(Preload, PoolCountsJobsThatThrowAndRunsTheRest) {
    const HardwareThreads hardware(4);
    Recorder r;
    r.runs.assign(10, 0);
    // The first, a middle and the last job throw. The exceptions must stay inside the pool, and a
    // thread whose job threw must not take the remaining jobs down with it.
    r.throwing = {0, 3, 9};
    const TexpackPoolRun run = texpack_run_jobs(10, 4, Recorder::job, &r);
    EXPECT_EQ(run.worker_errors, 3u);
    EXPECT_EQ(r.runs, std::vector<int>(10, 1));
}

TEST(Preload, BudgetReservesOnlyWhatFits) {
    TexpackBudget budget;
    budget.limit = 100;
    EXPECT_TRUE(texpack_budget_reserve(budget, 64));
    // 64 + 64 would be 128, over 100. A refusal must leave the used count at 64, as the next line
    // checks.
    EXPECT_FALSE(texpack_budget_reserve(budget, 64));
    EXPECT_EQ(budget.used.load(), 64u);
    // 64 + 36 is exactly 100: reaching the limit is allowed, and after it not even one byte more.
    EXPECT_TRUE(texpack_budget_reserve(budget, 36));
    EXPECT_FALSE(texpack_budget_reserve(budget, 1));
    texpack_budget_release(budget, 64);
    EXPECT_FALSE(texpack_budget_reserve(budget, 101));  // above the limit itself
    // With 36 bytes in use, a plain sum would wrap round to 35 and seem to fit, so the comparison
    // must not overflow.
    EXPECT_FALSE(texpack_budget_reserve(budget, UINT64_MAX));
    EXPECT_TRUE(texpack_budget_reserve(budget, 64));
    EXPECT_EQ(budget.used.load(), 100u);

    // Threads racing for single bytes get exactly the limit between them.
    TexpackBudget shared;
    // Four threads ask 1000 times each, 4000 requests for 3000 bytes, so 1000 must be refused. A
    // check and an addition done as separate steps could grant too many.
    shared.limit = 3000;
    std::atomic<uint64_t> granted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                if (texpack_budget_reserve(shared, 1)) ++granted;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(granted.load(), 3000u);
    EXPECT_EQ(shared.used.load(), 3000u);
}

// A Hashes.ini pack of 4 x 4 pictures named 1-0.png, 2-0.png, ...
struct HashesPictures {
    HashesFolder folder;
    PackPtr pack;
    std::vector<texpack::Image> images;

    // All files, the extra ones included, are written before the pack is loaded, so that the load
    // finds them. The pictures are kept to compare with the decoded pixels.
    explicit HashesPictures(int count, const std::vector<std::pair<std::string, Bytes>>& extra = {}) {
        for (int i = 0; i < count; ++i) {
            images.push_back(pattern(4, 4));
            // Makes each picture differ in its first byte, so one decoded under another's key is
            // noticed.
            images.back().pixels[0] = uint8_t(i);
            write_file(folder.root / (std::to_string(i + 1) + "-0.png"), png_of(images.back()));
        }
        for (const auto& [name, bytes] : extra) write_file(folder.root / name, bytes);
        Loaded loaded = load_pack(folder.root.string());
        // A constructor cannot use the fatal ASSERT macros, which return from the function;
        // throwing fails the test instead.
        if (!loaded.pack) throw std::runtime_error(loaded.error);
        pack = std::move(loaded.pack);
    }
    // Gives null when the picture is not cached. The pointer leads into the pack's own records, so
    // it must not be used once that record is removed.
    const CachedImage* cached(uint32_t first) const {
        const auto found = pack->images.records.find(texpack_hashes_key(first, 0));
        return found == pack->images.records.end() ? nullptr : &found->second;
    }
};

TEST(Preload, HashesPackDecodesWithinTheBudget) {
    const struct {
        const char* name;
        // A 4 x 4 picture takes 4 * 4 * 4 = 64 bytes decoded. 128 holds both exactly, while 100
        // leaves 36 after the first, too little for the second.
        uint64_t budget;
        int result;
        Counts counts;
    } cases[] = {
        {"room for both", 128, 1, {2, 2, 0, 0, 0, 128}},
        {"room for one: the other over the cap", 100, 0, {2, 1, 1, 0, 0, 64}},
        {"no budget", 0, 0, {2, 0, 2, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        HashesPictures p(2);
        texpack_preload_stats stats;
        EXPECT_EQ(texpack_preload_hashes_pack(p.pack.get(), c.budget, 4, &stats), c.result) << c.name;
        expect_stats(stats, c.counts, c.name);
        EXPECT_EQ(p.pack->images.records.size(), c.counts.preloaded) << c.name;
        EXPECT_EQ(p.pack->images.sequence, c.counts.preloaded) << c.name;
        for (uint32_t first : {1u, 2u}) {
            const CachedImage* record = p.cached(first);
            // With room for one, either picture may have won the budget. The record count above
            // already proves how many there are.
            if (!record) continue;
            EXPECT_TRUE(record->ready) << c.name;
            EXPECT_EQ(record->state, TEXPACK_CACHED_DECODED) << c.name;
            EXPECT_EQ(record->bytes, 64u) << c.name;
            EXPECT_EQ(record->path, p.pack->entries.at(texpack_hashes_key(first, 0)).path) << c.name;
            ASSERT_TRUE(record->image) << c.name;
            EXPECT_EQ(record->image->pixels, p.images[first - 1].pixels) << c.name;
        }
    }
}

TEST(Preload, HashesPackSecondPreloadDecodesNothingNew) {
    HashesPictures p(3);
    texpack_preload_stats stats;
    ASSERT_EQ(texpack_preload_hashes_pack(p.pack.get(), 1000, 4, &stats), 1);
    // Held to show that the second run leaves the same image in place rather than decoding the
    // file again.
    const auto first_image = p.cached(1)->image;
    EXPECT_EQ(texpack_preload_hashes_pack(p.pack.get(), 1000, 4, &stats), 1);
    // Pictures already resident count as preloaded with their bytes, 3 * 64 = 192, though the
    // sequence does not move.
    expect_stats(stats, {3, 3, 0, 0, 0, 192}, "again");
    EXPECT_EQ(p.pack->images.sequence, 3u);
    EXPECT_EQ(p.cached(1)->image, first_image);
    // A budget below what is resident already is an error; the cache stays.
    EXPECT_EQ(texpack_preload_hashes_pack(p.pack.get(), 191, 4, &stats), -1);
    expect_stats(stats, {3, 3, 0, 0, 0, 192}, "below the resident bytes");
    EXPECT_EQ(p.pack->images.records.size(), 3u);
}

TEST(Preload, HashesPackCountsWhatCannotBeDecoded) {
    // A text file, a cut PNG and a picture above the per-image limit of 16 bytes.
    const Bytes png = png_of(pattern(8, 8));
    // Both extra files have names that make them candidates, so they fail only at decoding.
    // Cutting 20 bytes removes the PNG's 12-byte end chunk and the last 8 bytes of the chunk
    // before it.
    HashesPictures p(1, {{"A-0.png", Bytes{'t', 'e', 'x', 't'}},
                         {"B-0.png", Bytes(png.begin(), png.begin() + long(png.size()) - 20)}});
    texpack_preload_stats stats;
    EXPECT_EQ(texpack_preload_hashes_pack(p.pack.get(), 1000, 4, &stats), 0);
    expect_stats(stats, {3, 1, 0, 2, 0, 64}, "bad files");
    p.pack->image_limit = 63;  // below one 4 x 4 picture
    // Without this the good picture would still be resident and count as preloaded. Now it is
    // decoded afresh and its 64 bytes exceed the limit, which counts as failed, not as over the
    // cap.
    p.pack->images.records.clear();
    EXPECT_EQ(texpack_preload_hashes_pack(p.pack.get(), 1000, 4, &stats), 0);
    expect_stats(stats, {3, 0, 0, 3, 0, 0}, "over the image limit");
}

TEST(Preload, OnlyAmbiguousEntriesMeanNothingToDo) {
    HashesFolder folder;
    folder.picture("1-0.png");
    folder.picture("01-0.png");  // the same key
    Loaded loaded = load_pack(folder.root.string());
    ASSERT_TRUE(loaded.pack) << loaded.error;
    texpack_preload_stats stats;
    EXPECT_EQ(texpack_preload_hashes_pack(loaded.pack.get(), 1000, 4, &stats), 1);
    expect_stats(stats, {0, 0, 0, 0, 0, 0}, "hashes");

    TreeFolder tree;
    const std::string name = upload_file_name(0xA1, 4, 4);
    // The same name in two subfolders gives one key with two files. The key is counted once as
    // ambiguous and neither file becomes a candidate, so the result is 1.
    write_file(tree.root / "replacements/a" / name, png_of(pattern(4, 4)));
    write_file(tree.root / "replacements/b" / name, png_of(pattern(4, 4)));
    TreePtr pack = tree.pack();
    ASSERT_EQ(pack->table.ambiguous_count, 1u);
    EXPECT_EQ(texpack_preload_replacement_tree(pack.get(), 1000, 4, &stats), 1);
    expect_stats(stats, {0, 0, 0, 0, 0, 0}, "tree");
}

TEST(Preload, NullPackIsAnErrorWithZeroStatistics) {
    texpack_preload_stats stats;
    // Filled with a non-zero pattern, so the zeros expected below can only come from the call.
    std::memset(&stats, 0xAB, sizeof stats);
    EXPECT_EQ(texpack_preload_hashes_pack(nullptr, 1000, 4, &stats), -1);
    expect_stats(stats, {0, 0, 0, 0, 0, 0}, "hashes");
    std::memset(&stats, 0xAB, sizeof stats);
    EXPECT_EQ(texpack_preload_replacement_tree(nullptr, 1000, 4, &stats), -1);
    expect_stats(stats, {0, 0, 0, 0, 0, 0}, "tree");
    EXPECT_EQ(texpack_preload_replacement_tree(nullptr, 1000, 4, nullptr), -1);
}

TEST(Preload, TreePackDecodesEveryFormatIntoItsCache) {
    TreeFolder tree;
    const texpack::Image png = pattern(4, 4), webp = pattern(8, 8), jpeg = gradient(16, 8);
    write_file(tree.root / "replacements" / upload_file_name(0xA1, 4, 4), png_of(png));
    write_file(tree.root / "replacements/sub" / upload_file_name(0xA2, 8, 8, ".webp"), lossless_webp_of(webp));
    write_file(tree.root / "replacements" / upload_file_name(0xA3, 16, 8, ".jpg"), jpeg_of(jpeg));
    // Its name is valid, so it is a candidate, but the decoder refuses animation: one failure, and
    // a result of 0.
    write_file(tree.root / "replacements" / upload_file_name(0xA4, 8, 8, ".webp"), animated_webp(8, 8));
    TreePtr pack = tree.pack();
    ASSERT_EQ(pack->table.entries.size(), 4u);
    texpack_preload_stats stats;
    EXPECT_EQ(texpack_preload_replacement_tree(pack.get(), TEXPACK_PRELOAD_BUDGET, 4, &stats), 0);
    expect_stats(stats, {4, 3, 0, 1, 0, 64 + 256 + 512}, "mixed formats");
    // Keyed by entry number plus one; the animated one stays out.
    std::set<uint64_t> keys;
    for (const auto& [key, record] : pack->images.records) {
        keys.insert(key);
        // Undoes the plus one. A key of 0 would wrap to a huge index and make at() throw.
        const ReplacementEntry& entry = pack->table.entries.at(key - 1);
        EXPECT_EQ(record.path, entry.path);
        ASSERT_TRUE(record.image);
        EXPECT_EQ(record.bytes, record.image->pixels.size());
        EXPECT_EQ(record.image->width, entry.key.width);
        // Exact pixels are compared only for the lossless files; the JPEG is lossy, so its size
        // and width must do.
        if (entry.key.texel_hash == 0xA1) {
            EXPECT_EQ(record.image->pixels, png.pixels);
        }
        if (entry.key.texel_hash == 0xA2) {
            EXPECT_EQ(record.image->pixels, webp.pixels);
        }
        EXPECT_NE(entry.key.texel_hash, 0xA4u);
    }
    EXPECT_EQ(keys.size(), 3u);
    ReplacementTreeInfo info;
    texpack_replacement_tree_info(pack.get(), &info);
    EXPECT_EQ(info.decoded_images, 3u);
    EXPECT_EQ(info.decoded_bytes, 64u + 256 + 512);

    // Again: nothing new is decoded or counted.
    EXPECT_EQ(texpack_preload_replacement_tree(pack.get(), TEXPACK_PRELOAD_BUDGET, 4, &stats), 0);
    expect_stats(stats, {4, 3, 0, 1, 0, 64 + 256 + 512}, "again");
    texpack_replacement_tree_info(pack.get(), &info);
    EXPECT_EQ(info.decoded_images, 3u);
}

TEST(Preload, TreePackGivesBackTheBudgetOfAFailedDecode) {
    // One worker takes the entries in order: the cut picture first reserves its 64
    // bytes, fails, and must hand them back for the next one to fit.
    const Bytes png = png_of(pattern(4, 4));
    const struct {
        // With 64, the cut picture gives its bytes back, the second takes them and the third is
        // over the cap. Were they not returned, the second would be over the cap as well.
        uint64_t budget;
        Counts counts;
    } cases[] = {
        {64, {3, 1, 1, 1, 0, 64}},
        {128, {3, 2, 0, 1, 0, 128}},
        {63, {3, 0, 3, 0, 0, 0}},  // the cut one's header alone is over the cap
    };
    for (const auto& c : cases) {
        TreeFolder tree;
        write_file(tree.root / "replacements" / upload_file_name(0xA1, 4, 4), Bytes(png.begin(), png.end() - 20));
        write_file(tree.root / "replacements" / upload_file_name(0xA2, 4, 4), png);
        write_file(tree.root / "replacements" / upload_file_name(0xA3, 4, 4), png);
        TreePtr pack = tree.pack();
        // The row counts rely on the cut picture being tried first, so its place is checked before
        // the preload.
        ASSERT_EQ(pack->table.entries.at(0).key.texel_hash, 0xA1u);
        texpack_preload_stats stats;
        EXPECT_EQ(texpack_preload_replacement_tree(pack.get(), c.budget, 1, &stats), 0);
        expect_stats(stats, c.counts, std::to_string(c.budget).c_str());
    }
}

TEST(Preload, TreePackOverTheCapWhicheverRunsFirst) {
    // Which worker reserves first can change from run to run, so the race is repeated. The totals
    // must stay the same, as 100 bytes hold one picture of 64 either way.
    for (int round = 0; round < 20; ++round) {
        TreeFolder tree;
        write_file(tree.root / "replacements" / upload_file_name(0xA1, 4, 4), png_of(pattern(4, 4)));
        write_file(tree.root / "replacements" / upload_file_name(0xA2, 4, 4), png_of(pattern(4, 4, true)));
        TreePtr pack = tree.pack();
        texpack_preload_stats stats;
        EXPECT_EQ(texpack_preload_replacement_tree(pack.get(), 100, 4, &stats), 0);
        expect_stats(stats, {2, 1, 1, 0, 0, 64}, "two pictures, room for one");
    }
}

TEST(Preload, WholeBudgetUsedByTheTreeLeavesNothingForHashes) {
    // Eight pictures of 8192 x 2048 fill the 512 MiB exactly; one file serves them all.
    const int saved_level = stbi_write_png_compression_level, saved_filter = stbi_write_force_png_filter;
    // Light compression without filtering keeps the encoding of 64 MiB quick. These are globals of
    // the PNG writer, so they are put back right after for the other tests.
    stbi_write_png_compression_level = 1;
    stbi_write_force_png_filter = 0;
    texpack::Image big;
    big.width = 8192;
    big.height = 2048;
    big.pixels.assign(size_t(8192) * 2048 * 4, 0x5A);
    const Bytes bytes = png_of(big);
    stbi_write_png_compression_level = saved_level;
    stbi_write_force_png_filter = saved_filter;
    // Lets go of the 64 MiB of source pixels before the preload decodes 512 MiB.
    big = texpack::Image{};

    TreeFolder tree;
    // The differing hashes make eight entries of the same file. The names give 1024 x 256, but the
    // budget is charged for the decoded 8192 x 2048, 64 MiB each.
    for (uint64_t i = 0; i < 8; ++i)
        write_file(tree.root / "replacements" / upload_file_name(0xB0 + i, 1024, 256), bytes);
    TreePtr pack = tree.pack();
    texpack_preload_stats first;
    EXPECT_EQ(texpack_preload_replacement_tree(pack.get(), TEXPACK_PRELOAD_BUDGET, TEXPACK_PRELOAD_WORKERS, &first),
              1);
    expect_stats(first, {8, 8, 0, 0, 0, TEXPACK_PRELOAD_BUDGET}, "tree");
    const uint64_t left = texpack_preload_budget_left(TEXPACK_PRELOAD_BUDGET, first);
    EXPECT_EQ(left, 0u);

    HashesPictures hashes(2);
    texpack_preload_stats second;
    // A budget of 0 is no error here, because nothing is resident yet: both pictures are over the
    // cap and the result is 0.
    EXPECT_EQ(texpack_preload_hashes_pack(hashes.pack.get(), left, TEXPACK_PRELOAD_WORKERS, &second), 0);
    expect_stats(second, {2, 0, 2, 0, 0, 0}, "hashes");
}

}  // namespace

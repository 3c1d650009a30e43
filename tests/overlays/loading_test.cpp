// Loading shard libraries from a cache of the tests' own: the checks a library must pass
// before any of its code runs, and what the loader says when one fails.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "headless_machine.h"
#include "overlays/overlay_loader.h"
#include "shard_cache.h"

namespace {

using namespace overlay_test;

// Puts small shard libraries with their manifests into a temporary cache, starts the loader on it
// and checks result codes, the last message, counters and the files left behind. A library put
// before start() is there for its scan; a later one comes in through a rescan, a direct shard_load
// or the publish and register pair. shard_load gives the number of candidates added, 0 for a
// refusal and -1 for a known duplicate. Loader state is shared by the whole process, so TearDown
// resets it. A mark file, named through the environment, tells whether a library's constructor
// ran.
class ShardLoading : public ::testing::Test {
protected:
    void SetUp() override {
        vt_test::reset_core_modules(cpu_);
        mark_ = marks_.path() + "/constructor";
        // The library's constructor runs while it is being mapped, so the variable must be set
        // before any load.
        setenv("VT_SHARD_MARK", mark_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VT_SHARD_MARK");
        overlay_loader_reset();
    }
    void start() { overlay_loader_init(cache_.root().c_str(), ShardCache::kGame, 0); }
    bool constructor_ran() const { return std::filesystem::exists(mark_); }
    std::string message() const { return overlay_last_message(); }

    cpu_state cpu_{};
    ShardCache cache_;
    vt_test::TempDir marks_;
    std::string mark_;
};

TEST_F(ShardLoading, ExportsMustMatchTheManifestAndTheAbi) {
    // Each row fails or bends one check: the ABI number, a P line the good library does not match,
    // a listed function the library lacks, and an export the manifest does not list. The first
    // three refuse the library; the last still loads, with one candidate that has no manifest
    // record.
    const struct {
        const char* variant;
        std::string manifest;
        int result;
        std::string said;  // after the path
    } cases[] = {
        {"abi34", records_ab(), 0, ": dll=0x22 runtime=0x23 \xE2\x80\x94 rejecting without pathname deletion"},
        {"good", "P 1234\n" + records_ab(), 0,
         " -- rejecting without deleting (publication may be in progress)"},
        {"nob", records_ab(), 0, ": missing func_80101010 -- rejecting whole DLL"},
        {"extra", records_ab(), 2, " -> 2 candidates (1 no-manifest)"},
    };
    for (const auto& c : cases) {
        // gtest runs SetUp once for the whole test, so each row starts and ends the fixture by
        // hand; otherwise the loader would carry one row's state into the next.
        SetUp();
        const std::string path = cache_.put("gcc", c.variant, "80101000_00000001.so", c.manifest);
        start();
        EXPECT_EQ(shard_load(path.c_str(), nullptr), c.result) << c.variant;
        EXPECT_NE(message().find(path + c.said), std::string::npos) << c.variant << ": " << message();
        EXPECT_TRUE(std::filesystem::exists(path)) << "a refused library stays on disk";
        TearDown();
        // The rows share one file name, and the next scan must find only its own library.
        std::filesystem::remove_all(cache_.root());
    }
}

TEST_F(ShardLoading, AStaleAbiFailsThePreflightAndGetsNoMarker) {
    cache_.put("gcc", "abi34", "80101000_00000001.so", records_ab());
    start();
    EXPECT_EQ(overlay_cache_count(), 0) << "dropped from the index";
    EXPECT_NE(message().find("abi preflight: rejected 1 stale DLL(s), kept 0 in "), std::string::npos) << message();
    // The name carries the runtime's ABI number, 0x23; a folder whose library failed must not be
    // marked as passed.
    EXPECT_FALSE(std::filesystem::exists(cache_.folder("gcc") + "/.abi_00000023.ok"));
}

TEST_F(ShardLoading, APassedDirectoryGetsItsMarker) {
    cache_.put("gcc", "good", "80101000_00000001.so", records_ab());
    start();
    EXPECT_EQ(overlay_cache_count(), 1);
    EXPECT_TRUE(std::filesystem::exists(cache_.folder("gcc") + "/.abi_00000023.ok"));
}

TEST_F(ShardLoading, ARescanFindsAShardWrittenSinceUnlessLoadingIsFrozen) {
    start();
    ASSERT_EQ(overlay_cache_count(), 0);
    cache_.put("gcc", "good", "80101000_00000001.so", records_ab());
    overlay_set_load_frozen(1);
    overlay_rescan();
    EXPECT_EQ(overlay_cache_count(), 0) << "frozen";
    overlay_set_load_frozen(0);
    overlay_rescan();
    EXPECT_EQ(overlay_cache_count(), 1);
}

TEST_F(ShardLoading, ABiosResidentShardLoadsAtStart) {
    const std::string path = cache_.put("gcc", "good", "80101000_00000001.so", records_ab());
    char resident[1024];
    overlay_beside(path.c_str(), ".resident", resident, sizeof resident);
    // This file beside the library is what makes start() load it; no shard_load call follows.
    std::ofstream(resident) << "# morvelant bios resident shard v1\n";
    start();
    EXPECT_EQ(message(), "preloaded 1 exact-guarded BIOS resident shard(s), 2 candidates");
    overlay_loader_counts c;
    overlay_loader_counters(&c);
    EXPECT_EQ(c.candidates, 2);
    EXPECT_EQ(overlay_registered_region_count(), 0) << "RAM does not hold their code yet";
}

TEST_F(ShardLoading, IndexProblemsAreSaid) {
    // Shards under another configuration hash: nothing is indexed, and the scan says why.
    ShardCache(cache_.root(), 0x1234u).put("gcc", "good", "80101000_00000001.so", records_ab());
    start();
    EXPECT_EQ(overlay_cache_count(), 0);
    EXPECT_NE(message().find("*** OVERLAY CACHE HASH MISMATCH: this build reads gcc/cg18_7a0c0023_gc00000000_f0 but "
                             "shards exist under gcc/cg18_7a0c0023_gc00001234_f0."),
              std::string::npos)
        << message();
    TearDown();
    SetUp();
    // A kuseg manifest in a kseg0 folder is left to the interpreter.
    std::filesystem::remove_all(cache_.root());
    // The F record's address 00101000 lies in segment 0x00000000, while the folder stands for
    // 0x80000000. The R record does match the folder, so the one F record is enough for the
    // refusal.
    const std::string path = cache_.put("gcc", "good", "80101000_00000001.so",
                                        "S 0\nF 00101000 1\nR 80101000 c\n");
    start();
    char manifest[1024];
    overlay_beside(path.c_str(), ".ranges", manifest, sizeof manifest);
    EXPECT_EQ(message(), std::string("manifest ") + manifest +
                             " names segment 0x00000000, its directory 0x80000000 -- left to the interpreter");
    EXPECT_EQ(shard_load(path.c_str(), nullptr), 0);
}

// The worker's hand-off: a shard inside the cache is checked and mapped, then registered
// once; anything else is refused before it is mapped.
TEST_F(ShardLoading, APublishedShardIsRegisteredOnce) {
    // Nothing has been put yet, so the root is made by hand. The shard comes after the start, so
    // that scan has not indexed it when it is published.
    std::filesystem::create_directories(cache_.root());
    start();
    const std::string path = cache_.put("gcc", "good", "80101000_00000001.so", records_ab());
    overlay_handoff* first = overlay_publish_shard(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(overlay_register_published(first), 2) << message();
    // Publishing the same path again still yields a hand-off; it is the registration that notices
    // the shard is loaded and adds nothing.
    overlay_handoff* again = overlay_publish_shard(path.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(overlay_register_published(again), 0) << "already loaded";
    overlay_loader_counts c;
    overlay_loader_counters(&c);
    EXPECT_EQ(c.candidates, 2);

    vt_test::TempDir elsewhere;
    const std::string outside = elsewhere.path() + "/80101000_00000001.so";
    std::filesystem::copy_file(path, outside);
    EXPECT_EQ(overlay_publish_shard(outside.c_str()), nullptr) << "outside the cache root";
    const std::string renamed = cache_.folder("gcc") + "/shard.so";
    std::filesystem::copy_file(path, renamed);
    EXPECT_EQ(overlay_publish_shard(renamed.c_str()), nullptr) << "no shard name";
    // 0775 adds the group's write bit. 0755 below takes it away again, so that the next result of
    // 0 comes from the freeze.
    chmod(path.c_str(), 0775);
    EXPECT_EQ(overlay_publish_shard(path.c_str()), nullptr) << "writable by others";
    chmod(path.c_str(), 0755);
    overlay_set_load_frozen(1);
    EXPECT_EQ(overlay_register_published(overlay_publish_shard(path.c_str())), 0) << "frozen";
    overlay_set_load_frozen(0);
    // The library mapped twice above is known to the system loader by the descriptor
    // names of both mappings; another library given one of those numbers is its own.
    const std::string other = cache_.put("gcc", "pair", "80101000_00000002.so", "P 1234\n" + records_ab());
    EXPECT_EQ(shard_load(other.c_str(), nullptr), 2) << message();
}

TEST_F(ShardLoading, TheSamePairFromAnotherPathIsReused) {
    const std::string first = cache_.put("gcc", "pair", "80101000_00000001.so", "P 1234\n" + records_ab());
    const std::string second = cache_.put("gcc", "pair", "80101000_00000002.so", "P 1234\n" + records_ab());
    start();
    EXPECT_EQ(shard_load(first.c_str(), nullptr), 2);
    // -1 sets a validated duplicate apart from a refusal, which gives 0. The code is already
    // there, so the candidates stay at 2 and the duplicates count goes to 1.
    EXPECT_EQ(shard_load(second.c_str(), nullptr), -1);
    EXPECT_NE(message().find("validated duplicate overlay pair in " + second), std::string::npos) << message();
    overlay_loader_counts c;
    overlay_loader_counters(&c);
    EXPECT_EQ(c.candidates, 2);
    EXPECT_EQ(c.duplicates, 1u);
}

TEST_F(ShardLoading, AShardTheTableCannotHoldWholeIsSuppressed) {
    std::string ten;
    for (uint32_t i = 0; i < 10; ++i) {
        char line[64];
        // Ten functions of 8 bytes, 16 apart: 80102000, 80102010 and so on to 80102090, each with
        // its own F and R line.
        std::snprintf(line, sizeof line, "F %08X 0\nR %08X 8\n", 0x80102000u + 16 * i, 0x80102000u + 16 * i);
        ten += line;
    }
    const std::string path = cache_.put("gcc", "ten", "80102000_00000001.so", ten);
    start();
    auto fn = [](cpu_state*) {};
    // 32768 slots less 32760 leave 8, two too few for the ten. The filler entries lie 4 bytes
    // apart from 0x80200000 up, so they are all distinct and none meets the shard's.
    for (uint32_t i = 0; i < 32760; ++i) {
        OverlayManifestRecord r{};
        r.entry = r.start[0] = 0x80200000u + 4 * i;
        r.length[0] = 4;
        r.count = r.from_manifest = 1;
        ASSERT_EQ(overlay_register_candidate(r.entry, fn, &r, 0, 2), 1);
    }
    EXPECT_EQ(shard_load(path.c_str(), nullptr), 0);
    EXPECT_NE(message().find("*** CANDIDATE TABLE SHORTFALL (32768): suppressing " + path +
                             " (10 manifest candidates, 8 slots remain)"),
              std::string::npos)
        << message();
    overlay_loader_counts c;
    overlay_loader_counters(&c);
    // Eight of the ten would have fitted, yet none went in: the shard is registered whole or not
    // at all, and all ten count as dropped.
    EXPECT_EQ(c.candidates, 32760);
    EXPECT_EQ(c.dropped, 10u);
}

// A library that is not exactly what was published, or that someone else could change,
// is never mapped: its constructor does not run, at the scan's preflight nor at a load.
TEST_F(ShardLoading, AnUnsafeLibraryIsNeverMapped) {
    vt_test::TempDir elsewhere;
    const struct {
        const char* what;
        std::string why;
        std::string (*make)(const ShardCache&, const std::string& outside);
    } cases[] = {
        {"a byte changed after publication", "sha256 differs from its manifest",
         [](const ShardCache& c, const std::string&) {
             const std::string p = c.put("gcc", "good", "80101000_00000001.so", records_ab());
             std::string bytes = read_file(p);
             // The manifest already holds the digest of the unchanged bytes. Flipping one bit of
             // the last byte keeps the length the same, so the digest has to tell.
             bytes[bytes.size() - 1] ^= 1;
             std::ofstream(p, std::ios::binary) << bytes;
             return p;
         }},
        {"group write", "writable by group or others",
         [](const ShardCache& c, const std::string&) {
             const std::string p = c.put("gcc", "good", "80101000_00000001.so", records_ab());
             chmod(p.c_str(), 0775);
             return p;
         }},
        {"a link", "a symbolic link",
         [](const ShardCache& c, const std::string&) {
             // The real file lies in a folder the scan does not read.
             const std::string real = c.put("gcc", "good", "80101000_00000001.so", records_ab(), true, "/store");
             const std::string p = c.folder("gcc") + "/80101000_00000001.so";
             std::filesystem::create_symlink(real, p);
             // The link gets a manifest with the right digest beside it, so that the link itself
             // is the ground for refusal.
             std::ofstream(c.folder("gcc") + "/80101000_00000001.ranges")
                 << sha_line(read_file(real)) << records_ab();
             return p;
         }},
        {"a file outside the root", "outside the cache root",
         [](const ShardCache& c, const std::string& outside) {
             const std::string p = c.put("gcc", "good", "80101000_00000001.so", records_ab());
             const std::string q = outside + "/80101000_00000001.so";
             std::filesystem::copy_file(p, q, std::filesystem::copy_options::overwrite_existing);
             // The manifest goes along, so the copy is complete and its place is what refuses it.
             std::filesystem::copy_file(c.folder("gcc") + "/80101000_00000001.ranges",
                                        outside + "/80101000_00000001.ranges",
                                        std::filesystem::copy_options::overwrite_existing);
             std::filesystem::remove(p);
             return q;
         }},
        {"no digest in its manifest", "its manifest names no sha256",
         [](const ShardCache& c, const std::string&) {
             return c.put("gcc", "good", "80101000_00000001.so", records_ab(), false);
         }},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::string path = c.make(cache_, elsewhere.path());
        start();
        EXPECT_EQ(shard_load(path.c_str(), nullptr), 0) << c.what;
        EXPECT_EQ(message(), "shard " + path + " not safe to load (" + c.why + ") -- DLL left to interpreter")
            << c.what;
        EXPECT_FALSE(constructor_ran()) << c.what;
        TearDown();
        std::filesystem::remove_all(cache_.root());
    }
    // The same library, published whole, loads and runs its constructor.
    SetUp();
    const std::string path = cache_.put("gcc", "good", "80101000_00000001.so", records_ab());
    start();
    EXPECT_EQ(shard_load(path.c_str(), nullptr), 2) << message();
    // Shows that the mark works: without this the checks above would pass even for a library that
    // leaves no mark.
    EXPECT_TRUE(constructor_ran());
}

}  // namespace

namespace {

using namespace overlay_test;

// The small shards of region 0x00010000 are mapped ahead, some seconds after the start;
// the load that comes later takes the mapping over.
TEST_F(ShardLoading, WarmUpMapsTheFirstRegionsShardsAhead) {
    // The first half of the file name is the shard's region, which is what chooses it for mapping
    // ahead.
    const std::string path = cache_.put("gcc", "good", "00010000_00000001.so", records_ab());
    setenv("PSX_OVERLAY_IMAGE_WARM", "0", 1);
    start();
    long mapped = -1, pending = -1;
    overlay_warm_counts(&mapped, &pending);
    EXPECT_EQ(pending, 0) << "switched off";
    unsetenv("PSX_OVERLAY_IMAGE_WARM");
    // The setting is read again at this start, and the same shard now waits.
    start();
    overlay_warm_counts(&mapped, &pending);
    EXPECT_EQ(mapped, 0);
    EXPECT_EQ(pending, 1);
    // Polls for about 200 * 50 ms = 10 s at most and stops as soon as a shard is mapped.
    for (int i = 0; i < 200 && mapped == 0; ++i) {
        usleep(50000);
        overlay_warm_counts(&mapped, &pending);
    }
    EXPECT_EQ(mapped, 1);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(shard_load(path.c_str(), nullptr), 2) << message();
}

}  // namespace

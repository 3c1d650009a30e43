// The process-wide disc read API: the order of the read chain, batches, secondary images,
// and the track table and lead-out under a mod disc layout or appended sectors.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "devices/disc/disc_api.h"
#include "disc_fixtures.h"
#include "fake_services.h"
#include "temp_dir.h"

using namespace disc_test;

namespace {

using Bytes = std::vector<uint8_t>;
using Log = std::vector<std::string>;

// The language-disc hooks' stand-in: lba -> answer; a served sector holds byte k = 3k + 1.
struct HookState {
    // Above zero the hook serves the sector, zero or a missing entry passes it on, and below zero
    // the read fails even if the image holds the sector.
    std::map<uint32_t, int> answers;
    // Zero means that the hook has no answer and the usual lead-out applies.
    uint32_t leadout = 0;
} g_hook;

// Logs before it looks up the answer, so a sector it passes on or fails still shows up in the call
// order. It fills all 2352 bytes, whichever kind of read was asked for.
int hook_read(cd_image*, uint32_t lba, uint8_t* buffer) {
    fake().log.push_back("hook " + std::to_string(lba));
    const auto it = g_hook.answers.find(lba);
    const int r = it == g_hook.answers.end() ? 0 : it->second;
    if (r > 0)
        for (int k = 0; k < 2352; ++k) buffer[k] = static_cast<uint8_t>(3 * k + 1);
    return r;
}
uint32_t hook_leadout(cd_image*) { return g_hook.leadout; }
void hook_close(cd_image*) { fake().log.push_back("close"); }
const cd_image_hooks kHooks = {hook_read, hook_leadout, hook_close};

// The expected copy of what hook_read writes. The cast wraps the values at 256, so byte 85 is 0,
// and the user part starts with 3 * 24 + 1 = 73.
Bytes hook_sector() {
    Bytes s(2352);
    for (int k = 0; k < 2352; ++k) s[k] = static_cast<uint8_t>(3 * k + 1);
    return s;
}
// The letter differs between raw and user sectors, so the result shows which form the mod was
// asked for.
Bytes mod_sector(int raw) { return Bytes(raw ? 2352 : 2048, raw ? 'M' : 'm'); }
// LBA 25, for instance, is sector 5 of b.bin. The user form is the 2048 bytes from offset 24 of
// the same raw sector.
Bytes image_sector(uint32_t lba, int raw) {
    // a.bin holds LBAs 0-19, b.bin 20-39.
    const std::string s = pattern_sector(lba < 20 ? 1 : 2, lba % 20, 2352);
    return raw ? Bytes(s.begin(), s.end()) : Bytes(s.begin() + 24, s.begin() + 24 + 2048);
}
Bytes user_part(const Bytes& raw) { return Bytes(raw.begin() + 24, raw.begin() + 24 + 2048); }
// The fake patch adds 1 to the first user byte (byte 24 of a raw sector).
Bytes patched(Bytes b) {
    // The size tells a raw sector from a user one. Both offsets point at the same user byte, and
    // the cast lets 255 wrap to 0.
    const size_t at = b.size() == 2352 ? 24 : 0;
    b[at] = static_cast<uint8_t>(b[at] + 1);
    return b;
}

// Opens a two-file disc of 40 sectors as the current image. The hooks, g_hook and the fake
// services are global, so they are reset before each test, and the hooks and services once more
// after it.
class DiscApi : public ::testing::Test {
protected:
    void SetUp() override {
        fake().reset();
        // On by default so that patched bytes can be seen; tests that compare plain image contents
        // turn it off.
        fake().patch = true;
        g_hook = HookState{};
        disc_set_hooks(nullptr);
        dir.write("a.bin", pattern_file(1, 20, 2352));
        dir.write("b.bin", pattern_file(2, 20, 2352));
        cue = dir.write("disc.cue",
                        "FILE a.bin BINARY\n TRACK 01 MODE2/2352\n  INDEX 01 00:00:00\n"
                        "FILE b.bin BINARY\n TRACK 02 MODE2/2352\n  INDEX 01 00:00:00\n");
        img = disc_open(cue.c_str());
        // When this fails, GoogleTest skips the test body but still runs TearDown, so disc_close
        // then gets a null image.
        ASSERT_NE(img, nullptr);
    }
    void TearDown() override {
        // The image is closed while the hooks are still installed, since closing may call the
        // on-close hook. The log is reset last because that call writes to it.
        disc_close(img);
        disc_set_hooks(nullptr);
        fake().reset();
    }

    // Returns the buffer even when the run failed, so callers check ok before they look at the
    // bytes.
    Bytes run(uint32_t first, uint32_t count, int* ok) {
        Bytes b(static_cast<size_t>(count) * 2048);
        *ok = disc_read_user_run(img, first, count, b.data());
        return b;
    }

    vt_test::TempDir dir;
    std::string cue;
    cd_image* img = nullptr;
};

enum class Want { none, hook, mod, image };

// Each case runs once as a raw read and once as a user read. The logs must match exactly and in
// order, so they also show who was not asked.
struct ChainCase {
    const char* what;
    bool hooks;
    int hook_answer;
    bool mod_serves;
    uint32_t lba;
    Want source;
    Log raw_log, user_log;
};

TEST_F(DiscApi, ReadChainTriesHookThenModThenImageAndPatchesLast) {
    // A hook answer of -1 ends the read at once: the mod would serve LBA 5 and the image holds it,
    // yet neither is asked. When nobody has the sector, as for LBA 40, the patch step is not
    // reached. For a user read the hook's raw sector is cut to 2048 bytes before it is patched.
    const ChainCase cases[] = {
        {"image alone", false, 0, false, 5, Want::image,
         {"mod 5 raw", "patch 5 raw 2352"}, {"mod 5 user", "patch 5 user 2048"}},
        {"hook passes, mod serves", true, 0, true, 5, Want::mod,
         {"hook 5", "mod 5 raw", "patch 5 raw 2352"}, {"hook 5", "mod 5 user", "patch 5 user 2048"}},
        {"hook serves", true, 1, true, 5, Want::hook, {"hook 5", "patch 5 raw 2352"}, {"hook 5", "patch 5 user 2048"}},
        {"hook fails a sector the image holds", true, -1, true, 5, Want::none, {"hook 5"}, {"hook 5"}},
        {"hook and mod pass", true, 0, false, 25, Want::image,
         {"hook 25", "mod 25 raw", "patch 25 raw 2352"}, {"hook 25", "mod 25 user", "patch 25 user 2048"}},
        {"nobody has the sector", true, 0, false, 40, Want::none, {"hook 40", "mod 40 raw"}, {"hook 40", "mod 40 user"}},
    };
    for (const ChainCase& c : cases) {
        for (int raw = 1; raw >= 0; --raw) {
            // Cleared for each read, because the comparisons below expect the entries of a single
            // read.
            fake().log.clear();
            fake().spans.clear();
            disc_set_hooks(c.hooks ? &kHooks : nullptr);
            g_hook.answers = {{c.lba, c.hook_answer}};
            fake().mod_sector = [&](uint32_t, int r, uint8_t* b) {
                if (!c.mod_serves) return false;
                const Bytes m = mod_sector(r);
                std::memcpy(b, m.data(), m.size());
                return true;
            };
            Bytes buf(raw ? 2352 : 2048);
            const int ok = raw ? disc_read_raw(img, c.lba, buf.data(), buf.size())
                               : disc_read_user(img, c.lba, buf.data(), buf.size());
            const std::string what = std::string(c.what) + (raw ? " (raw)" : " (user)");
            EXPECT_EQ(fake().log, raw ? c.raw_log : c.user_log) << what;
            // The span is noted once for each read, even for one that then fails.
            EXPECT_EQ(fake().spans, std::vector<uint32_t>{c.lba}) << what;
            ASSERT_EQ(ok, c.source != Want::none) << what;
            Bytes want;
            switch (c.source) {
            case Want::hook: want = raw ? hook_sector() : user_part(hook_sector()); break;
            case Want::mod: want = mod_sector(raw); break;
            case Want::image: want = image_sector(c.lba, raw); break;
            // Goes on with the next read and so skips the comparison below, as a failed read has
            // no bytes to compare.
            case Want::none: continue;
            }
            EXPECT_EQ(buf, patched(want)) << what;
        }
    }
}

TEST_F(DiscApi, ShortBuffersAndNullArgumentsFail) {
    Bytes buf(2352);
    // One byte short of a raw sector, and on the next line of a user sector. Audio reads need a
    // full 2352 bytes, so 2048 are too few there.
    EXPECT_EQ(disc_read_raw(img, 0, buf.data(), 2351), 0);
    EXPECT_EQ(disc_read_user(img, 0, buf.data(), 2047), 0);
    EXPECT_EQ(disc_read_raw(nullptr, 0, buf.data(), 2352), 0);
    EXPECT_EQ(disc_read_user(img, 0, nullptr, 2048), 0);
    EXPECT_EQ(disc_read_audio(img, 0, buf.data(), 2048), 0);
    EXPECT_EQ(disc_read_user_run(nullptr, 0, 1, buf.data()), 0);
    // The arguments are checked before the chain starts, so a refused call reaches neither hook
    // nor mod.
    EXPECT_TRUE(fake().log.empty());
    EXPECT_EQ(disc_read_user(img, 0, buf.data(), 2048), 1);
}

TEST_F(DiscApi, UserRunsBatchWithinOneExtentAndFallBackToTheChain) {
    int ok = 0;
    // A null buffer fails even for zero sectors, while zero sectors with a real buffer succeed
    // without reading.
    EXPECT_EQ(disc_read_user_run(img, 0, 0, nullptr), 0);
    Bytes slot(2048);
    EXPECT_EQ(disc_read_user_run(img, 3, 0, slot.data()), 1);
    EXPECT_TRUE(fake().log.empty());

    // One sector skips the batch and goes through the chain.
    Bytes one = run(3, 1, &ok);
    ASSERT_EQ(ok, 1);
    // The chain tries the raw form first for a user run. It succeeds here, so no user request
    // follows.
    EXPECT_EQ(fake().log, (Log{"mod 3 raw", "patch 3 raw 2352"}));
    EXPECT_EQ(one, patched(image_sector(3, 0)));  // the raw sector was patched before its copy

    // Across the two track files: two batches, no chain reads.
    fake().log.clear();
    fake().spans.clear();
    fake().patch = false;
    // LBAs 17-19 lie in a.bin and 20-22 in b.bin, so the run splits at 20. Batched sectors are
    // still patched one by one, but the mod is not asked for them.
    Bytes across = run(17, 6, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(fake().spans, (std::vector<uint32_t>{17, 20}));
    EXPECT_EQ(fake().log, (Log{"patch 17 raw 2352", "patch 18 raw 2352", "patch 19 raw 2352", "patch 20 raw 2352",
                               "patch 21 raw 2352", "patch 22 raw 2352"}));
    for (uint32_t k = 0; k < 6; ++k)
        EXPECT_EQ(Bytes(across.begin() + k * 2048, across.begin() + (k + 1) * 2048), image_sector(17 + k, 0)) << k;

    // Batches hold at most 16 sectors.
    fake().spans.clear();
    run(0, 20, &ok);
    // Twenty sectors split into 16 and 4, although they all lie in one file.
    EXPECT_EQ(fake().spans, (std::vector<uint32_t>{0, 16}));

    // Past the end the run fails.
    EXPECT_EQ(disc_read_user_run(img, 38, 3, Bytes(3 * 2048).data()), 0);
}

TEST_F(DiscApi, HooksTurnBatchesOffAndCanFailARun) {
    disc_set_hooks(&kHooks);
    g_hook.answers = {{6, 1}};
    int ok = 0;
    fake().patch = false;
    Bytes b = run(5, 3, &ok);
    ASSERT_EQ(ok, 1);
    // A hook might answer for a sector in the middle of a batch, so with hooks installed each
    // sector is read on its own.
    EXPECT_EQ(fake().spans, (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_EQ(Bytes(b.begin() + 2048, b.begin() + 4096), user_part(hook_sector()));
    EXPECT_EQ(Bytes(b.begin() + 4096, b.end()), image_sector(7, 0));

    g_hook.answers = {{6, -1}};
    fake().log.clear();
    run(5, 3, &ok);
    EXPECT_EQ(ok, 0);
    // The hook is asked about LBA 6 twice because a failed raw read is followed by a user read.
    // Both fail, so the run stops before LBA 7.
    EXPECT_EQ(fake().log, (Log{"hook 5", "mod 5 raw", "patch 5 raw 2352", "hook 6", "hook 6"}));
}

TEST_F(DiscApi, CookedImagesReadRunsThroughTheUserRoute) {
    fake().patch = false;
    const std::string iso = pattern_file(3, 4, 2048);
    cd_image* cooked = disc_open(dir.write("c.iso", iso).c_str());
    ASSERT_NE(cooked, nullptr);
    // Opening makes the new image current, although the fixture's image is still open.
    EXPECT_EQ(disc_current(), cooked);
    Bytes b(3 * 2048);
    ASSERT_EQ(disc_read_user_run(cooked, 1, 3, b.data()), 1);
    EXPECT_TRUE(std::string(b.begin(), b.end()) == iso.substr(2048));
    EXPECT_EQ(fake().log[0], "mod 1 raw");
    EXPECT_EQ(fake().log[1], "mod 1 user");
    EXPECT_EQ(fake().log[2], "patch 1 user 2048");
    // Three sectors with three entries each: the raw request, the user request and the patch.
    EXPECT_EQ(fake().log.size(), 9u);  // every sector: the failed raw route, then the user route
    disc_close(cooked);
    // Closing the current image leaves none; the fixture's image does not become current again.
    EXPECT_EQ(disc_current(), nullptr);
}

TEST_F(DiscApi, AppendedModSectorsAreReadOneByOne) {
    fake().extra_end = 40;
    fake().clamp_end = 45;
    fake().patch = false;
    fake().mod_sector = [](uint32_t lba, int raw, uint8_t* b) {
        // The mod holds LBAs 40 to 44, directly behind the 40 sectors of the image.
        if (lba < 40 || lba >= 45) return false;
        std::memset(b, 'A', raw ? 2352 : 2048);
        return true;
    };
    int ok = 0;
    Bytes b = run(38, 4, &ok);
    ASSERT_EQ(ok, 1);
    // LBAs 38 and 39 come from the image as one batch, then 40 and 41 follow as single reads. The
    // batch call below returns 0 at LBA 40, which sends such sectors to the chain.
    EXPECT_EQ(fake().spans, (std::vector<uint32_t>{38, 40, 41}));
    EXPECT_EQ(Bytes(b.begin() + 2 * 2048, b.end()), Bytes(2 * 2048, 'A'));
    EXPECT_EQ(disc_read_user_batch(img, 40, 4, b.data()), 0u);

    EXPECT_EQ(disc_leadout(img), 45u);
    // The appended sectors count as one more track behind the image's two, starting at LBA 40, and
    // the lead-out moves to 45.
    EXPECT_EQ(disc_track_count(img), 3);
    EXPECT_EQ(disc_track_first_lba(img, 3), 40);
    EXPECT_EQ(disc_track_start(img, 3), 40);
    EXPECT_EQ(disc_track_start(img, 2), 20);
}

TEST_F(DiscApi, TrackTableAndLeadOut) {
    // Without an image there is still one track, but the lead-out is 0.
    EXPECT_EQ(disc_track_count(nullptr), 1);
    EXPECT_EQ(disc_leadout(nullptr), 0u);
    EXPECT_EQ(disc_track_count(img), 2);
    EXPECT_EQ(disc_leadout(img), 40u);
    EXPECT_EQ(disc_image_sector_count(img), 40u);
    EXPECT_EQ(disc_track_is_audio(img, 2), 0);

    disc_set_hooks(&kHooks);
    g_hook.leadout = 777;
    EXPECT_EQ(disc_leadout(img), 777u);
    EXPECT_EQ(disc_track_count(img), 2);  // hooks never touch the track table
    g_hook.leadout = 0;
    EXPECT_EQ(disc_leadout(img), 40u);

    // A mod disc layout of three tracks answers even without an image.
    fake().layout_tracks = 3;
    // Entry 0 is the lead-out and entries 1 to 3 are the track starts, so track numbers index the
    // list directly. Track 4 does not exist and gives zeros.
    fake().layout_starts = {600, 0, 200, 400};
    struct Case {
        int n, audio, first;
    } cases[] = {{1, 0, 0}, {2, 1, 200}, {3, 1, 400}, {4, 0, 0}};
    // The same answers are expected with an image and without one, as the layout replaces the
    // image's own table.
    for (const cd_image* image : {img, static_cast<cd_image*>(nullptr)}) {
        EXPECT_EQ(disc_track_count(image), 3);
        for (const Case& c : cases) {
            EXPECT_EQ(disc_track_is_audio(image, c.n), c.audio) << c.n;
            EXPECT_EQ(disc_track_first_lba(image, c.n), c.first) << c.n;
            EXPECT_EQ(disc_track_start(image, c.n), c.first) << c.n;
        }
    }
    EXPECT_EQ(disc_leadout(nullptr), 600u);
    // The disc_image calls skip the layout and still describe the image itself.
    EXPECT_EQ(disc_image_leadout(img), 40u);
    EXPECT_EQ(disc_image_track_count(img), 2);
}

TEST_F(DiscApi, AudioReadsFollowTheModLayoutWithoutHooksOrPatches) {
    disc_set_hooks(&kHooks);
    Bytes buf(2352);
    // Without a mod layout an audio read takes the same route as a raw read, hook and patch
    // included.
    ASSERT_EQ(disc_read_audio(img, 4, buf.data(), buf.size()), 1);
    EXPECT_EQ(fake().log, (Log{"hook 4", "mod 4 raw", "patch 4 raw 2352"}));

    fake().layout_tracks = 2;
    // A result of 1 means that the buffer was filled, 2 that the image sector in *source is to be
    // read instead, and 0 that the read fails. LBA 101 thus gives image sector 25.
    fake().layout_read = [](uint32_t lba, uint8_t* b, uint32_t* source) {
        if (lba == 100) {
            std::memset(b, 'L', 2352);
            return 1;
        }
        if (lba == 101) {
            *source = 25;
            return 2;
        }
        return 0;
    };
    fake().log.clear();
    ASSERT_EQ(disc_read_audio(img, 100, buf.data(), buf.size()), 1);
    EXPECT_EQ(buf, Bytes(2352, 'L'));
    ASSERT_EQ(disc_read_audio(img, 101, buf.data(), buf.size()), 1);
    EXPECT_EQ(buf, image_sector(25, 1));
    EXPECT_EQ(disc_read_audio(img, 102, buf.data(), buf.size()), 0);
    // The hooks are still installed, so the missing hook, mod and patch entries show that the
    // layout route passes them by, even for the sector taken from the image.
    EXPECT_EQ(fake().log, (Log{"layout 100", "layout 101", "layout 102"}));

    // The direct read is the image alone.
    fake().log.clear();
    ASSERT_EQ(disc_read_raw_direct(img, 7, buf.data()), 1);
    EXPECT_EQ(buf, image_sector(7, 1));
    EXPECT_TRUE(fake().log.empty());
}

TEST_F(DiscApi, SecondaryImagesNeverReachTheHooks) {
    disc_set_hooks(&kHooks);
    // The same sheet is opened a second time. A secondary image neither becomes current nor gets
    // hook answers, but its reads still go through the mod and the patch.
    cd_image* second = disc_open_secondary(cue.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(disc_current(), img);
    EXPECT_TRUE(disc_hooks_apply(img));
    EXPECT_FALSE(disc_hooks_apply(second));
    Bytes buf(2352);
    ASSERT_EQ(disc_read_raw(second, 3, buf.data(), buf.size()), 1);
    disc_close(second);
    // Compared after the close, so it also shows that closing a secondary image does not call the
    // on-close hook.
    EXPECT_EQ(fake().log, (Log{"mod 3 raw", "patch 3 raw 2352"}));

    // A failed open leaves the current image; closing it calls the on-close hook first.
    EXPECT_EQ(disc_open((dir.path() + "/none.cue").c_str()), nullptr);
    EXPECT_EQ(disc_current(), img);
    fake().log.clear();
    disc_close(img);
    // Keeps TearDown from closing the same image a second time.
    img = nullptr;
    EXPECT_EQ(fake().log, (Log{"close"}));
    EXPECT_EQ(disc_current(), nullptr);
    disc_close(nullptr);
}

}  // namespace

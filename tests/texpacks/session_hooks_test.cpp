// The GPU's hooks over the session: which uploads are hashed and with which texels, what
// a write or a copy does to the tracking, which textured draws are counted and how the
// texture window maps their bounds.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "session_fixture.h"
#include "texpacks/session/session_state.h"

namespace {

using namespace texpack_test;

using SessionHooks = SessionTest;

// Calls the session's hooks directly, without a GPU, and reads the effect back through the upload
// listing and the status. The upload tests paint a known pattern into the test's VRAM, send the
// note, and count the uploads tracked at chosen points. The draw tests first check the record
// built from raw register values, then which draws are counted and how a failed dump stops the
// counting. Order matters: VRAM is painted before its note is sent, and a pack is loaded before
// the session can track anything.
uint16_t counting(uint32_t c, uint32_t r) { return uint16_t(c * 3 + r * 1024 + 1); }

// zlib's CRC-32 of the texels, low byte first.
uint32_t crc_of(const std::vector<uint16_t>& texels) {
    const std::vector<uint8_t> bytes = texel_bytes(texels);
    return uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));
}

// Eight digits, zero padded and in lower case, as the upload listing writes a hash, so the text
// can be searched for directly.
std::string hex8(uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// The base SetUp runs first, because it ends any earlier session and hands over the VRAM before
// the reload. Dumping is off, so no draw is counted here. TearDown ends the session before the
// folder member is destroyed.
struct HashesSession : SessionHooks {
    HashesFolder folder;
    void SetUp() override {
        SessionHooks::SetUp();
        make_hashes_pack(folder);
        ASSERT_EQ(reload(folder.root.string(), 1, 0).ok, 1);
    }
};

TEST_F(HashesSession, UploadsAreHashedFromTheirWrappedTexels) {
    upload(0, 0, 1024, 511, counting);
    EXPECT_EQ(upload_count(5, 5), 1) << "1024 x 511 is hashed";
    vram.paint(0, 0, 1024, 512, counting);
    texpack_note_vram_upload(0, 0, 1024, 512);
    EXPECT_EQ(upload_count(5, 5), 0) << "the whole VRAM resets the tracking";

    // x = 1000, width 48: texels from columns 1000-1023 and 0-23, the packs told x = 1000.
    vram.paint(1000, 40, 24, 8, counting);
    // The second piece goes on where the first stopped: VRAM column 0 holds column 24 of the
    // upload. Without the + 24 the gathered texels would not be one continuous pattern.
    vram.paint(0, 40, 24, 8, [](uint32_t c, uint32_t r) { return counting(c + 24, r); });
    texpack_note_vram_upload(1000, 40, 48, 8);
    // The expected order is row by row across the seam, 48 texels to a row and 384 in all. Hashing
    // the two pieces one after the other would give another CRC.
    std::vector<uint16_t> gathered;
    for (uint32_t r = 0; r < 8; ++r)
        for (uint32_t c = 0; c < 48; ++c) gathered.push_back(counting(c, r));
    const std::string at_right = uploads_at(1010, 41);
    EXPECT_NE(at_right.find("\"hash\":\"" + hex8(crc_of(gathered)) + "\""), std::string::npos) << at_right;
    EXPECT_EQ(upload_count(10, 41), 1) << "the wrapped part is tracked too";
    // y wraps as well: 520 is row 8.
    upload(100, 8, 16, 16, counting);
    // 520 - 512 = 8, so this is the rectangle just uploaded, with its texels unchanged. The count
    // stays 1 because a new upload replaces what it covers.
    texpack_note_vram_upload(100, 520, 16, 16);
    EXPECT_EQ(upload_count(100, 8), 1) << "the same texels again: the older one was cut out";
}

TEST_F(HashesSession, WritesAndCopiesCutTheTracking) {
    upload(64, 64, 64, 64, counting);
    texpack_note_vram_write(64, 64, 0, 5);
    EXPECT_EQ(upload_count(64, 64), 1) << "a write of width 0 is ignored";
    // Covers columns and rows 64 to 67 only, so (70, 70) stays tracked: a write removes the part
    // it touches, not the whole upload.
    texpack_note_vram_write(64, 64, 4, 4);
    EXPECT_EQ(upload_count(64, 64), 0);
    EXPECT_EQ(upload_count(70, 70), 1);
    // Wider than the 1024 columns of VRAM. It touches row 0 alone, yet the upload at row 64 goes
    // too, so this is a full reset and not a cut.
    texpack_note_vram_write(0, 0, 1025, 1);
    EXPECT_EQ(upload_count(70, 70), 0) << "1025 wide resets the tracking";

    upload(64, 64, 64, 64, counting);
    // Source, then destination, then size. The destination is columns and rows 80 to 87, which
    // holds (82, 82) but not (70, 70).
    texpack_note_vram_copy_begin(0, 0, 80, 80, 8, 8);
    texpack_note_vram_copy_end();
    EXPECT_EQ(upload_count(82, 82), 0) << "the copy's destination is a write";
    EXPECT_EQ(upload_count(70, 70), 1);
    // A destination crossing the right edge is a write of its rectangle, wrapped.
    upload(0, 200, 32, 8, counting);
    // Eight columns from 1020 are 1020 to 1023 and then 0 to 3, so column 2 is cut and column 5 is
    // kept.
    texpack_note_vram_copy_begin(0, 0, 1020, 200, 8, 8);
    texpack_note_vram_copy_end();
    EXPECT_EQ(upload_count(2, 200), 0) << "the Hashes.ini tracking wraps the destination";
    EXPECT_EQ(upload_count(5, 204), 1);
    // The reset happens at the begin call; no end call is needed for it.
    texpack_note_vram_copy_begin(0, 0, 0, 0, 1025, 8);
    EXPECT_EQ(upload_count(5, 204), 0) << "a copy too wide resets";
}

TEST(SessionDraws, TheRecordOfATexturedDraw) {
    std::vector<uint16_t> vram(TEXPACK_VRAM_TEXELS);
    // In texpage, the low 4 bits count steps of 64 columns, bit 4 selects row 256, and bits 7 and
    // 8 hold the depth. So 5 | 1 << 4 is x = 320, y = 256.
    const struct {
        const char* name;
        int texpage;
        // The order is u from, v from, u to, v to, each end included and within 0 to 255.
        int bounds[4];
        // Five bits each for the u mask, v mask, u offset and v offset, in steps of 8 texels. Mask
        // 1 with offset 1 clears bit 3 and sets it again, so 0 to 7 becomes 8 to 15. In the v
        // case, offset 1 lies outside mask 2 and has no effect; otherwise the range would start at
        // 8.
        uint32_t window;
        bool made;
        uint16_t page_x = 0, page_y = 0;
        uint8_t mode = 0, u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    } cases[] = {
        {"P4 page 5, second row", 5 | 1 << 4, {3, 4, 20, 30}, 0, true, 320, 256, 0, 3, 20, 4, 30},
        {"C16 page 15", 15 | 2 << 7, {0, 0, 255, 255}, 0, true, 960, 0, 2, 0, 255, 0, 255},
        {"depth 3 is refused", 3 << 7, {0, 0, 8, 8}, 0, false},
        {"u to below u from", 0, {9, 0, 8, 8}, 0, false},
        {"a negative from", 0, {-1, 0, 8, 8}, 0, false},
        {"a to past 255", 1 << 7, {0, 0, 256, 8}, 0, false},
        {"window mask 1, offset 1: 0..7 maps to 8..15", 0, {0, 0, 7, 7}, 1 | 1 << 10, true, 0, 0, 0, 8, 15, 0, 7},
        {"v window mask 2, offset 1: bit 4 cleared, 0..31 maps to 0..15", 0, {0, 0, 7, 31}, 2 << 5 | 1 << 15, true,
         0, 0, 0, 0, 7, 0, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        texpack_texpage_draw d;
        ASSERT_EQ(texpack::texpage_record(c.texpage, 16, 480, c.bounds, c.window, vram.data(), &d), c.made);
        // For a refused draw only the return value is checked, not the record.
        if (!c.made) continue;
        EXPECT_EQ(d.page_x, c.page_x);
        EXPECT_EQ(d.page_y, c.page_y);
        EXPECT_EQ(d.mode, c.mode);
        EXPECT_EQ(d.first_u, c.u0);
        EXPECT_EQ(d.last_u, c.u1);
        EXPECT_EQ(d.first_v, c.v0);
        EXPECT_EQ(d.last_v, c.v1);
        EXPECT_EQ(d.clut_x, 16);
        EXPECT_EQ(d.clut_y, 480);
        EXPECT_EQ(d.vram_texels, TEXPACK_VRAM_TEXELS);
    }
    texpack_texpage_draw d;
    const int bounds[4] = {0, 0, 1, 1};
    EXPECT_FALSE(texpack::texpage_record(0, 0, 0, bounds, 0, nullptr, &d)) << "no VRAM";
    EXPECT_FALSE(texpack::texpage_record(0, 0, 0, nullptr, 0, vram.data(), &d)) << "no bounds";
}

TEST_F(SessionHooks, DrawsAreCountedOnlyWhileDumpingIsOn) {
    TreeFolder tree;
    // The bad bounds end at v = 300, past the last texel of a page. Of the three draws sent with
    // dumping on, one has depth 3 and one has these bounds, which leaves a count of 1.
    const int good[4] = {0, 0, 15, 15}, bad[4] = {0, 0, 15, 300};
    ASSERT_EQ(reload(tree.root.string(), 1, 0).ok, 1);
    texpack_note_texpage_draw(0, 0, 0, good, 0, 0);
    EXPECT_EQ(status().draw_queries, 0u) << "dumping off";
    ASSERT_EQ(reload(tree.root.string(), 1, 1).ok, 1);
    texpack_note_texpage_draw(0, 0, 0, good, 0, 0);
    texpack_note_texpage_draw(3 << 7, 0, 0, good, 0, 0);
    texpack_note_texpage_draw(0, 0, 0, bad, 0, 0);
    EXPECT_EQ(status().draw_queries, 1u) << "a valid draw counts even when the pack records no use";
}

TEST_F(SessionHooks, TheDumpingSwitchAndItsErrorLatch) {
    TreeFolder tree;
    tree.file("config.yaml", "DumpC16Textures: true\n");
    ASSERT_EQ(reload(tree.root.string(), 0, 1).ok, 1);
    const int bounds[4] = {0, 0, 15, 15};
    // Page 8 begins at column 512, so the draw that follows samples exactly this upload and leaves
    // a picture waiting to be written.
    upload(512, 0, 16, 16, counting);
    texpack_note_texpage_draw(8 | 2 << 7, 0, 0, bounds, 0, 0);
    // The dumps folder turned into a file: the writer cannot publish.
    std::filesystem::remove_all(tree.dumps());
    tree.file("dumps", "not a folder");
    // Switching off first writes out what is waiting. That fails here because a plain file has the
    // folder's name.
    texpack_set_dumping(0);
    texpack_diag_info d = status();
    EXPECT_EQ(texpack_dumping_enabled(), 1) << "a failed drain leaves dumping on";
    EXPECT_EQ(d.dump, 0u) << "with the error latched";
    EXPECT_NE(std::string(d.diagnostic).find("cannot create texture dump directory"), std::string::npos)
        << d.diagnostic;
    texpack_note_texpage_draw(8 | 2 << 7, 0, 0, bounds, 0, 0);
    EXPECT_EQ(status().draw_queries, 1u) << "latched: texture-page notes stop";

    // The obstacle goes first, so the folder can be created again once dumping resumes.
    std::filesystem::remove(tree.dumps());
    texpack_set_dumping(1);
    EXPECT_EQ(status().dump, 1u) << "switching it on again clears the latch";
    texpack_note_texpage_draw(8 | 2 << 7, 0, 0, bounds, 0, 0);
    // The count goes on from 1: the draw sent while the error was latched was never added.
    EXPECT_EQ(status().draw_queries, 2u);
}

TEST_F(SessionHooks, TheDiagnosticHistoryKeepsEachNewText) {
    TreeFolder tree;
    // A value that is neither true nor false does not stop the reload, but it leaves a text in the
    // diagnostic.
    tree.file("config.yaml", "DumpC16Textures: maybe\n");
    ASSERT_EQ(reload(tree.root.string(), 1, 1).ok, 1);
    const texpack_diag_info first = status();
    const texpack_diag_info again = status();
    EXPECT_EQ(first.diagnostic, again.diagnostic) << "the same text is not appended again";
    EXPECT_NE(std::string(first.diagnostic), "");
    EXPECT_EQ(first.format, 2);
    EXPECT_EQ(first.active, 1u);
    // The counters are added up, so one check covers all four: no draw or GL upload has happened
    // in this test.
    EXPECT_EQ(first.matched_draws + first.applied_draws + first.composition_hits + first.gl_uploads, 0u);
}

}  // namespace

namespace {

// The callbacks below capture nothing, so they can only record into a variable outside the test.
// It is cleared before each use.
std::vector<std::string> syncs;

TEST_F(SessionHooks, TheRenderThreadIsSynchronisedBeforeTheStatusAndTheSwitch) {
    TreeFolder tree;
    ASSERT_EQ(reload(tree.root.string(), 1, 0).ok, 1);
    syncs.clear();
    texpack_set_render_sync([](const char* reason) { syncs.push_back(reason); });
    status();
    texpack_set_dumping(1);
    texpack_set_dumping(1);  // already on: nothing to do
    // Taken away before the check, so later calls, including those in TearDown, cannot reach the
    // recorder.
    texpack_set_render_sync(nullptr);
    // One entry for the status and one for the switch, in call order. The second switch call
    // changes nothing and so must not wait for the render thread.
    EXPECT_EQ(syncs, (std::vector<std::string>{"hd_diag", "hd_set_dump"}));
    texpack_session_destroy();
    syncs.clear();
    texpack_set_render_sync([](const char* reason) { syncs.push_back(reason); });
    status();
    texpack_set_render_sync(nullptr);
    EXPECT_TRUE(syncs.empty()) << "without a session nothing waits for the render thread";
}

}  // namespace

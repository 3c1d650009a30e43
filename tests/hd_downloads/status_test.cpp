// The status the window draws from: the progress meter's reports and speed on a clock the
// test moves, a stalled transfer, message texts cut on a character boundary, and the
// catalogs the refresh drops against the installed pack.
#include <gtest/gtest.h>

#include "downloads_fixture.h"
#include "launcher/hd/hd_catalog.h"
#include "launcher/hd/hd_progress.h"

namespace {

using namespace vantorque::movies;
using namespace vt_test;

// One call of the meter's callback. The total is checked inside the callback instead of being
// kept; last_bytes is a time on the fake clock in nanoseconds.
struct Report {
    uint64_t done;
    double speed;
    int64_t last_bytes;
};

TEST(HdProgressMeter, ReportsAtMostEvery200msButWhatMustShowAtOnce) {
    // Made before the meter, so that every time the meter takes is the fake one. With no step
    // given, time stands still between the advances.
    FakeClock clock;
    const int64_t start = clock.now();
    std::vector<Report> reports;
    // Two assets of 1000 and 5000 bytes, the first complete and the second resumed at 100, which
    // makes 1100 of 6000 before any chunk arrives.
    ProgressMeter meter({1000, 5000}, {1000, 100}, 6000,
                        [&](uint64_t done, uint64_t total, double speed, int64_t last) {
                            EXPECT_EQ(total, 6000u);
                            reports.push_back({done, speed, last});
                        });
    EXPECT_EQ(meter.done(), 1100u);
    // on_disk is the absolute size of asset 1 and not an increment, so done is 1000 + min(on_disk,
    // 5000): 200 gives 1200, and 9000 still gives 6000. A count that falls, as when a transfer
    // starts over, and an asset that is full are both reported without waiting for the 200 ms.
    const struct {
        const char* what;
        int64_t advance_ms;
        uint64_t on_disk, chunk;
        bool force, reported;
        uint64_t done;
    } steps[] = {
        {"a chunk soon after the start", 50, 200, 100, false, false, 1200},
        {"another before 200 ms", 100, 300, 100, false, false, 1300},
        {"forced", 0, 300, 0, true, true, 1300},
        {"a chunk right after", 10, 400, 100, false, false, 1400},
        {"fewer bytes than counted", 10, 0, 0, false, true, 1000},
        {"200 ms after the last report", 200, 200, 200, false, true, 1200},
        {"the asset complete", 10, 5000, 4800, false, true, 6000},
        {"more than its size counts its size", 10, 9000, 0, false, true, 6000},
    };
    for (const auto& s : steps) {
        clock.advance_ms(s.advance_ms);
        // The callback runs inside feed(), so a grown list means that this very step reported.
        const size_t before = reports.size();
        meter.feed(1, s.on_disk, s.chunk, s.force);
        EXPECT_EQ(reports.size() != before, s.reported) << s.what;
        // done() follows every feed, also the ones whose report is held back.
        EXPECT_EQ(meter.done(), s.done) << s.what;
        if (reports.size() != before) {
            EXPECT_EQ(reports.back().done, s.done) << s.what;
        }
    }
    EXPECT_GT(reports.back().last_bytes, start);
}

TEST(HdProgressMeter, SpeedOverWindowsStartsAgainAfterThreeSilentSeconds) {
    FakeClock clock;
    std::vector<Report> reports;
    // A gigabyte-sized asset is never completed by these chunks, so no report comes from
    // completion and only the timing matters.
    ProgressMeter meter({1u << 30}, {0}, 1u << 30,
                        [&](uint64_t done, uint64_t, double speed, int64_t last) { reports.push_back({done, speed, last}); });
    uint64_t on_disk = 0;
    // Time passes first and the bytes arrive at its end, so after_ms is the silence before the
    // chunk.
    const auto chunk = [&](uint64_t bytes, int64_t after_ms) {
        clock.advance_ms(after_ms);
        on_disk += bytes;
        meter.feed(0, on_disk, bytes, false);
    };
    chunk(100000, 100);
    EXPECT_EQ(meter.speed(), 0);  // the window is not 0.2 s old yet
    chunk(100000, 100);
    EXPECT_DOUBLE_EQ(meter.speed(), 1000000);  // 200 kB in 0.2 s
    chunk(400000, 200);
    // The second window has 400 kB in 0.2 s, or 2,000,000 B/s. It is blended as 0.7 of the old
    // speed and 0.3 of the new, giving 1,300,000; the first window had no old speed and counted as
    // it was.
    EXPECT_DOUBLE_EQ(meter.speed(), 0.7 * 1000000 + 0.3 * 2000000);
    // Silence for 3 s: the next chunk restarts the window from nothing, and is reported.
    const size_t before = reports.size();
    // 2999 ms and the 1 ms before the next chunk make exactly 3000. The forced feed between them
    // carries no bytes, so it must report without ending the silence.
    clock.advance_ms(2999);
    meter.feed(0, on_disk, 0, true);
    chunk(1000, 1);
    EXPECT_EQ(reports.size(), before + 2);
    EXPECT_EQ(reports.back().speed, 0);
    EXPECT_EQ(reports.back().last_bytes, clock.now());
    chunk(1000, 200);
    // The chunk that restarted the window counts in it: 1000 + 1000 bytes in 0.2 s are 10,000 B/s.
    // Nothing of the earlier 1,300,000 is blended in.
    EXPECT_DOUBLE_EQ(meter.speed(), 2000 / 0.2);
}

TEST(HdStatus, OnlyADownloadStalls) {
    // The time of the last bytes, passed as the third argument; the second is the present. The
    // limit is inclusive: silence of exactly kHdStallNs stalls, one nanosecond less does not.
    const int64_t t = 50000000000;
    const struct {
        int32_t state;
        int64_t silent_ns;
        bool stalled;
    } cases[] = {
        {MovieDownloads::downloading, kHdStallNs, true},
        {MovieDownloads::downloading, kHdStallNs - 1, false},
        {MovieDownloads::verifying, 10 * kHdStallNs, false},
        {MovieDownloads::checking, 10 * kHdStallNs, false},
        {MovieDownloads::removing, 10 * kHdStallNs, false},
        {MovieDownloads::paused, 10 * kHdStallNs, false},
    };
    for (const auto& c : cases) EXPECT_EQ(hd_transfer_stalled(c.state, t + c.silent_ns, t), c.stalled) << c.state;
}

TEST(HdStatus, ADownloadWithoutBytesForThreeSecondsShowsStalled) {
    // Only the downloader's sense of time is frozen; the server sends its pieces in real time. The
    // second piece has to come late enough for the stalled status to be seen first.
    FakeClock clock;
    DataFolder folder;
    const TestPack pack = test_pack({std::string(3000, 'q')});
    // The head promises 3000 bytes but only 1400 are ever sent, and the connection stays open, so
    // the job can neither finish nor fail and is still downloading when it is cancelled.
    std::string head = "HTTP/1.1 200 OK\r\nETag: \"q\"\r\nContent-Length: 3000\r\nConnection: close\r\n\r\n";
    HttpReply slow;
    slow.pieces = {{0, head + pack.files[0].substr(0, 700)}, {1500, pack.files[0].substr(700, 700)}};
    slow.silent_after = true;
    LoopbackHttpServer server({ok_reply(pack.text()), slow});
    MovieDownloads downloads(folder.data, server.address("/manifest.toml"));
    downloads.check();
    // The check has used up the first reply, the manifest; the download then gets the slow one.
    ASSERT_EQ(finished(downloads).state, MovieDownloads::idle);
    downloads.download();
    // The first bytes on disk; the meter holds back their report, the clock standing still.
    const auto part = folder.staging(pack.manifest) / (pack.name(0) + ".part");
    ASSERT_TRUE(eventually([&] { return movies::plain_file_size(part) == 700; }));
    EXPECT_FALSE(downloads.status().stalled);
    clock.advance_ms(3000);
    auto s = downloads.status();
    // A stall is a flag beside the state: the job goes on downloading and needs no restart.
    EXPECT_EQ(s.state, MovieDownloads::downloading);
    EXPECT_TRUE(s.stalled);
    EXPECT_EQ(s.speed, 0);
    // The next bytes end the stall.
    ASSERT_TRUE(eventually([&] { return downloads.status().done_bytes == 1400; }));
    // The clock has not moved since the 3 s jump, so the new bytes carry the present time and the
    // silence is zero again. The jump also lies past the 200 ms limit, which lets their report
    // through at once.
    s = downloads.status();
    EXPECT_FALSE(s.stalled);
    EXPECT_EQ(s.state, MovieDownloads::downloading);
    // The server is silent now, so the cancel has to end a transfer that is waiting for bytes;
    // finished() gives it 20 s.
    downloads.cancel();
    EXPECT_EQ(finished(downloads).state, MovieDownloads::paused);
}

TEST(HdStatus, MessagesShowTheirFirstLineCutOnACharacter) {
    // The limit is 240 bytes, not characters. After 239 letters a 2-byte character would end at
    // 241, so it is dropped whole and 239 bytes stay; after 238 it ends at 240 and is kept.
    const std::string a239(239, 'a');
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Download timed out", "Download timed out"},
        {"First line\nsecond line", "First line"},
        {std::string(240, 'b'), std::string(240, 'b')},
        {std::string(300, 'b'), std::string(240, 'b')},
        {std::string(300, 'b') + "\nmore", std::string(240, 'b')},
        {a239 + "\xc3\xa9" + "tail", a239},                                  // 2 bytes across the cut
        {std::string(238, 'a') + "\xc3\xa9" + "tail", std::string(238, 'a') + "\xc3\xa9"},  // ends on it
        {std::string(238, 'a') + "\xe2\x82\xac" + "tail", std::string(238, 'a')},          // 3 bytes
        {std::string(237, 'a') + "\xf0\x9f\x8e\xac", std::string(237, 'a')},                // 4 bytes
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cut_status_message(c.text), c.shown) << c.text.size();
}

TEST(HdStatus, TheRefreshDropsACatalogBehindTheInstalledPack) {
    const TestPack installed = seeded_pack('i', "2.0.0");
    const struct {
        const char* what;
        TestPack cached;
        bool kept;
    } cases[] = {
        {"older", seeded_pack('o', "1.0.0"), false},
        {"same version, other id", seeded_pack('o', "2.0.0"), false},
        {"the installed one", installed, true},
        {"newer", seeded_pack('o', "2.1.0"), true},
    };
    // The cache holds the address it was fetched from, so the same one must be given to the writer
    // and the downloader.
    const std::string address = "http://127.0.0.1:1/manifest.toml";
    for (const auto& c : cases) {
        DataFolder folder;
        folder.install(installed);
        // Written before the downloader is made. No job is started below, so the status comes from
        // the store alone.
        write_cached_catalog(folder.store, address, c.cached.manifest);
        const auto s = MovieDownloads(folder.data, address).status();
        EXPECT_EQ(s.catalog_known, c.kept) << c.what;
        // A kept catalog is an update only if its id differs from the installed one; the installed
        // pack's own catalog is kept without being offered.
        EXPECT_EQ(s.update_available, c.kept && c.cached.manifest.id != installed.manifest.id) << c.what;
        EXPECT_EQ(s.total_bytes, c.kept ? c.cached.manifest.total_bytes : installed.manifest.total_bytes) << c.what;
        // An update counts what its staging folder holds; the installed pack counts whole.
        EXPECT_EQ(s.done_bytes, s.update_available ? 0 : installed.manifest.total_bytes) << c.what;
    }
}

}  // namespace

// One asset fetched and resumed against each kind of server answer: what the requests ask,
// what stays in ".part" and ".etag", when the next attempt starts again from 0, and when
// the fetch gives up with which message.
#include <gtest/gtest.h>

#include "downloads_fixture.h"
#include "launcher/hd/hd_asset_fetch.h"

namespace {

using namespace vantorque::movies;
using namespace vt_test;

// Runs fetch_asset against a loopback server that answers from a script, one reply for each
// request. FetchBench holds the target path and its two side files, which carry the state from one
// attempt to the next: the bytes so far in ".part" and the server's tag in ".etag". A test
// prepares those files, runs the fetch, then checks the message, the requests the server saw and
// what is left on disk. The file's two different letters make a tail joined at the wrong place
// visible in most cases.
const std::string kFile = std::string(2000, 'f') + std::string(1000, 'g');
const std::string kTag = "\"abc\"";

struct FetchBench {
    DataFolder folder;
    TestPack pack = test_pack({kFile});
    // Refers into pack, and the paths below are built from folder, pack and target in turn, so the
    // members have to stay in this order.
    const Asset& asset = pack.manifest.assets[0];
    std::filesystem::path target = folder.data / pack.name(0);
    std::filesystem::path part = with_suffix(target, ".part");
    std::filesystem::path etag = with_suffix(target, ".etag");
    std::vector<std::pair<uint64_t, uint64_t>> reports;

    // The message it failed with, or empty.
    std::string fetch(const LoopbackHttpServer& server, const std::atomic<bool>* cancel = nullptr) {
        // An empty result alone does not prove that the file is complete, because a cancelled
        // fetch also returns without throwing. Tests that expect a finished file check whole()
        // too.
        try {
            fetch_asset(server.address("/" + pack.name(0)), target, asset, cancel,
                        [&](uint64_t on_disk, uint64_t written) { reports.emplace_back(on_disk, written); });
            return {};
        } catch (const std::exception& e) {
            return e.what();
        }
    }
    // A ".part" of the first bytes, with its tag.
    void resume_from(size_t bytes, const std::string& tag = kTag) {
        write_bytes(part, kFile.substr(0, bytes));
        // An empty tag writes no ".etag" but does not remove one already there.
        if (!tag.empty()) write_bytes(etag, tag);
    }
    // Success includes the clean-up: a leftover ".part" or ".etag" counts as a failure even when
    // the target's bytes are right.
    bool whole() const { return read_bytes(target) == kFile && !std::filesystem::exists(part) && !std::filesystem::exists(etag); }
};

TEST(HdAssetFetch, AResumeAsksForTheMissingBytesUnderTheSavedTag) {
    FetchBench b;
    b.resume_from(1200);
    LoopbackHttpServer server({partial_reply(kFile, 1200, kTag)});
    EXPECT_EQ(b.fetch(server), "");
    EXPECT_TRUE(b.whole());
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string head = server.requests()[0];
    EXPECT_TRUE(has_line(head, "Range: bytes=1200-"));
    EXPECT_TRUE(has_line(head, "If-Range: " + kTag));
    EXPECT_TRUE(has_line(head, "Accept-Encoding: identity"));
    // The bytes there are reported first, the asset's size last.
    ASSERT_FALSE(b.reports.empty());
    // Each pair is the bytes on disk, then the bytes written. The resume opens with 1200 and 0
    // before anything new has come.
    EXPECT_EQ(b.reports.front(), std::make_pair(uint64_t(1200), uint64_t(0)));
    EXPECT_EQ(b.reports.back(), std::make_pair(uint64_t(kFile.size()), uint64_t(0)));
}

TEST(HdAssetFetch, AnswersThatCannotContinueThePartStartAgainFromZero) {
    const std::string range_tail = "/" + std::to_string(kFile.size());
    // The part on disk has 1200 of 3000 bytes. A usable answer must start at 1200, give 3000 as
    // the total and carry the saved tag, and each of the 206 replies here breaks one of these. The
    // gzip reply really holds the plain bytes, so its header alone makes it unusable.
    const struct {
        const char* what;
        HttpReply first;
    } cases[] = {
        {"Range ignored", ok_reply(kFile, kTag)},
        {"another start", http_reply(206, {"ETag: " + kTag, "Content-Range: bytes 1000-2999" + range_tail},
                                     kFile.substr(1000))},
        {"another size", http_reply(206, {"ETag: " + kTag, "Content-Range: bytes 1200-3000/3001"}, kFile.substr(1200) + "x")},
        {"another tag", partial_reply(kFile, 1200, "\"new\"")},
        {"range not satisfiable", http_reply(416, {}, "")},
        {"gzip", http_reply(200, {"Content-Encoding: gzip"}, kFile)},
    };
    for (const auto& c : cases) {
        FetchBench b;
        b.resume_from(1200);
        // A plain 200 already carries the whole file from byte 0, so the part is replaced within
        // the same request. The other answers are of no use, and a second request has to fetch the
        // file.
        const bool restarted_at_once = std::string(c.what) == "Range ignored";
        std::vector<HttpReply> script{c.first};
        if (!restarted_at_once) script.push_back(ok_reply(kFile, kTag));
        LoopbackHttpServer server(script);
        EXPECT_EQ(b.fetch(server), "") << c.what;
        EXPECT_TRUE(b.whole()) << c.what;
        const auto heads = server.requests();
        ASSERT_EQ(heads.size(), script.size()) << c.what;
        EXPECT_TRUE(has_line(heads[0], "Range: bytes=1200-")) << c.what;
        // The discarded part is not asked for again.
        if (heads.size() == 2) {
            EXPECT_EQ(heads[1].find("Range:"), std::string::npos) << c.what;
        }
    }
}

TEST(HdAssetFetch, AWholePartIsFinishedWithoutTheNetwork) {
    FetchBench b;
    b.resume_from(kFile.size());
    // The script is empty because the 3000 bytes on disk only need their digest checked.
    LoopbackHttpServer server({});
    EXPECT_EQ(b.fetch(server), "");
    EXPECT_TRUE(b.whole());
    EXPECT_TRUE(server.requests().empty());
}

TEST(HdAssetFetch, BadChecksumsAndLongPartsTwiceFail) {
    const std::string wrong(kFile.size(), 'w');
    // The second bad result ends the fetch, and a bad part found on disk counts as the first. The
    // long part has 3001 bytes and the wrong part has the right length but another digest. Each
    // leaves room for just one download, while starting with no part allows two.
    const struct {
        const char* what;
        std::string part;
        std::vector<HttpReply> script;
        const char* message;
        size_t requests;
    } cases[] = {
        {"long part, then a wrong file", kFile + "x", {ok_reply(wrong)}, "HD file checksum did not match", 1},
        {"wrong part, then a wrong file", wrong, {ok_reply(wrong)}, "HD file checksum did not match", 1},
        {"wrong file twice", "", {ok_reply(wrong), ok_reply(wrong)}, "HD file checksum did not match", 2},
        {"wrong file, then the right one", "", {ok_reply(wrong), ok_reply(kFile)}, "", 2},
        {"long part, then the right file", kFile + "x", {ok_reply(kFile)}, "", 1},
    };
    for (const auto& c : cases) {
        FetchBench b;
        if (!c.part.empty()) write_bytes(b.part, c.part);
        LoopbackHttpServer server(c.script);
        EXPECT_EQ(b.fetch(server), c.message) << c.what;
        EXPECT_EQ(server.requests().size(), c.requests) << c.what;
        EXPECT_EQ(b.whole(), !*c.message) << c.what;
        if (*c.message) {
            // The bad bytes must not stay behind, or a later fetch would begin with them.
            EXPECT_FALSE(std::filesystem::exists(b.part)) << c.what;
        }
    }
}

TEST(HdAssetFetch, FailuresEndWithTheirMessageAfterTheirAttempts) {
    // The retry waits pass at once: each look at the clock moves it 100 ms.
    const FakeClock clock(100000000);
    HttpReply early;
    // Sends 100 of the 3000 bytes and closes, with no Content-Length, so only the asset's own size
    // shows that the file is incomplete.
    early.pieces.push_back({0, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + kFile.substr(0, 100)});
    // The 403 and 404 answers end the fetch at once, while a 500 or a broken transfer is tried
    // five times. The message is that of the failure itself and does not mention the attempts.
    const struct {
        const char* what;
        HttpReply reply;
        const char* message;
        size_t requests;
    } cases[] = {
        {"not found", http_reply(404, {}, ""), "Server returned HTTP 404", 1},
        {"forbidden", http_reply(403, {}, ""), "Server returned HTTP 403", 1},
        {"server error", http_reply(500, {}, ""), "Server returned HTTP 500", 5},
        {"ended early", early, "Server ended the file early", 5},
        {"another length", ok_reply(kFile + "x"), "Download interrupted", 5},
    };
    for (const auto& c : cases) {
        FetchBench b;
        // Six replies are one more than the five attempts allowed, so a count of five means the
        // fetch stopped by itself and not because the script ran out.
        LoopbackHttpServer server(std::vector<HttpReply>(6, c.reply));
        EXPECT_EQ(b.fetch(server), c.message) << c.what;
        EXPECT_EQ(server.requests().size(), c.requests) << c.what;
    }
}

TEST(HdAssetFetch, WithoutAUsableTagTheResumeGoesWithoutIfRange) {
    // If-Range needs a strong tag. The three cases are no tag at all, a weak one, and one of 302
    // characters with its quotes, which is not kept either.
    for (const std::string& tag : {std::string(), std::string("W/\"weak\""), "\"" + std::string(300, 't') + "\""}) {
        FetchBench b;
        // The old tag is valid and goes out with the first request. The 200 answer replaces the
        // file from byte 0, so the tag no longer describes the part and must not survive into the
        // second request.
        b.resume_from(500, "\"old\"");
        const std::vector<std::string> headers = tag.empty() ? std::vector<std::string>{} : std::vector<std::string>{"ETag: " + tag};
        // A first answer cut off after 1000 bytes, then a resume.
        std::string head = "HTTP/1.1 200 OK\r\n";
        for (const auto& h : headers) head += h + "\r\n";
        HttpReply cut;
        // Content-Length promises 3000 bytes but only 1000 follow, which leaves a part that the
        // second request continues from byte 1000.
        cut.pieces.push_back({0, head + "Content-Length: 3000\r\nConnection: close\r\n\r\n" + kFile.substr(0, 1000)});
        std::vector<std::string> resumed = headers;
        resumed.push_back("Content-Range: bytes 1000-2999/3000");
        LoopbackHttpServer server({cut, http_reply(206, resumed, kFile.substr(1000))});
        const FakeClock clock(100000000);
        EXPECT_EQ(b.fetch(server), "") << tag;
        EXPECT_TRUE(b.whole()) << tag;
        EXPECT_FALSE(std::filesystem::exists(b.etag)) << tag;
        const auto heads = server.requests();
        ASSERT_EQ(heads.size(), 2u) << tag;
        EXPECT_TRUE(has_line(heads[0], "If-Range: \"old\"")) << tag;
        EXPECT_TRUE(has_line(heads[1], "Range: bytes=1000-")) << tag;
        EXPECT_EQ(heads[1].find("If-Range"), std::string::npos) << tag;
    }
}

TEST(HdAssetFetch, ACancelKeepsWhatCame) {
    FetchBench b;
    std::atomic<bool> cancel{false};
    LoopbackHttpServer server({stalled_reply(kFile, 1500, kTag)});
    std::thread stopper([&] {
        // Waits until all 1500 bytes are on disk before cancelling, so the checks below do not
        // depend on timing.
        eventually([&] { return plain_file_size(b.part) == 1500; });
        cancel = true;
    });
    EXPECT_EQ(b.fetch(server, &cancel), "");
    stopper.join();
    EXPECT_EQ(read_bytes(b.part), kFile.substr(0, 1500));
    // The tag is kept with the part, so that a later fetch can resume under it.
    EXPECT_EQ(read_etag_file(b.etag), kTag);
    EXPECT_FALSE(std::filesystem::exists(b.target));
}

TEST(HdAssetFetch, LinksAndFoldersAreNoFileLocation) {
    // The empty suffix stands for the target itself, so a folder is tried in the place of each of
    // the three files. Every one is refused before a request is made.
    for (const char* suffix : {"", ".part", ".etag"}) {
        FetchBench b;
        std::filesystem::create_directory(with_suffix(b.target, suffix));
        LoopbackHttpServer server({ok_reply(kFile)});
        EXPECT_EQ(b.fetch(server), "Invalid HD pack file location") << suffix;
        EXPECT_TRUE(server.requests().empty()) << suffix;
    }
    FetchBench b;
    write_bytes(b.folder.data / "elsewhere", "x");
    std::filesystem::create_symlink(b.folder.data / "elsewhere", b.part);
    LoopbackHttpServer server({ok_reply(kFile)});
    EXPECT_EQ(b.fetch(server), "Invalid HD pack file location");
    // The link's target keeps its byte, which shows that nothing was written through the link.
    EXPECT_EQ(read_bytes(b.folder.data / "elsewhere"), "x");
}

}  // namespace

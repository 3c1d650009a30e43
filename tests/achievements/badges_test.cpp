// The badge cache against the fake service's media folders: which addresses are fetched at
// all, what is taken from the folder and what is fetched again, and what a failed fetch
// leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "env_setting.h"
#include "fake_achievements.h"
#include "files.h"
#include "game/achievements/badges.h"
#include "temp_dir.h"

using namespace vantorque::achievements;
namespace fs = std::filesystem;

namespace {

// Runs the badge cache over a temporary folder and a fake service. Where the folder has no usable
// copy, the first png() only starts a fetch, so the tests ask, wait until the cache is idle and
// ask again. The service's log then tells a picture that was fetched from one served out of the
// folder or from memory. The sample picture is the eight-byte PNG signature and seven more bytes,
// 15 in all, and the size cases below count from that.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class BadgeCache : public ::testing::Test {
protected:
    std::unique_ptr<Badges> open(const fs::path& folder) {
        return std::make_unique<Badges>(folder, make_http_transport("VantorqueNative/test"));
    }
    // Polls each millisecond for at most 20 seconds. A timeout is recorded as a failure but
    // returns only from settle(), so the calling test still goes on.
    static void settle(const Badges& badges) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!badges.idle() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(badges.idle());
    }
    // png() once, then again after its fetch ended.
    Badges::Png fetch(Badges& badges, const std::string& url) {
        badges.png(url);
        settle(badges);
        return badges.png(url);
    }
    std::string url(const std::string& path) { return service.host() + "/" + path; }
    size_t asked() { return service.log().size(); }

    vt_test::FakeAchievements service;
    // Declared after service, whose address it needs. url() builds on the same address, so its
    // results pass the host check and elsewhere.example does not.
    vt_test::EnvSetting host{"PSX_VANTORQUE_ACHIEVEMENTS_HOST", service.host()};
    vt_test::TempDir data;
    fs::path folder = fs::path(data.path()) / "achievements" / "badges";
};

TEST_F(BadgeCache, NamesOnlyTheMediaFolders) {
    // The longest name accepted: forty letters give a file name, forty-one give none.
    const std::string forty(40, 'a');
    // An empty file stands for an address that is refused.
    struct Case {
        std::string url;
        std::string file;
    } cases[] = {
        {url("Badge/12345.png"), "Badge_12345.png"},
        {url("Badge/b1_lock.png"), "Badge_b1_lock.png"},
        {url("Images/000123.png"), "Images_000123.png"},
        {url("Badge/" + forty + ".png"), "Badge_" + forty + ".png"},
        {url("Badge/" + forty + "a.png"), ""},
        {url("Badge/ab-c.png"), ""},
        {url("Badge/.png"), ""},
        {url("Badge/abc.PNG"), ""},
        {url("Badge/a/b.png"), ""},
        {url("Other/abc.png"), ""},
        {url("Badge/abc.png?x=1"), ""},
        {"https://elsewhere.example/Badge/abc.png", ""},
        {"", ""},
    };
    auto badges = open(folder);
    for (const Case& c : cases) EXPECT_EQ(badges->badge_file_name(c.url), c.file) << c.url;
}

TEST_F(BadgeCache, AnAddressWithoutAFileNameIsNeverFetched) {
    auto badges = open(folder);
    for (const std::string& bad : {url("Badge/" + std::string(41, 'a') + ".png"), url("Badge/a-b.png"),
                                   url("Other/abc.png"), std::string("https://elsewhere.example/Badge/abc.png")}) {
        EXPECT_FALSE(fetch(*badges, bad)) << bad;
    }
    // The log settles it: an empty png() alone could also come from a fetch that was made and
    // failed.
    EXPECT_EQ(asked(), 0u);
}

TEST_F(BadgeCache, FetchesOnceKeepsTheFileAndReadsItNextRun) {
    service.file("/Badge/b1.png", 200, kPng, "image/png");
    {
        auto badges = open(folder);
        EXPECT_FALSE(badges->png(url("Badge/b1.png"))) << "not there before its fetch";
        settle(*badges);
        const auto png = badges->png(url("Badge/b1.png"));
        ASSERT_TRUE(png);
        EXPECT_EQ(*png, kPng);
        EXPECT_EQ(vt_test::read_file((folder / "Badge_b1.png").string()), kPng);
        // The finished picture must stand under its final name alone.
        EXPECT_FALSE(fs::exists(folder / "Badge_b1.png.new"));
    }
    // The first cache ended with its block, so this one has nothing in memory and can only read
    // the file. The log still holds the single request of the first run.
    auto next_run = open(folder);
    const auto png = next_run->png(url("Badge/b1.png"));
    ASSERT_TRUE(png) << "the folder's copy serves at once";
    EXPECT_EQ(*png, kPng);
    EXPECT_EQ(asked(), 1u);
}

TEST_F(BadgeCache, ACachedFileThatIsNoPictureIsFetchedAgain) {
    // Tries both sides of each limit. With 15 bytes in kPng, the padding makes a file of exactly
    // kBadgeMaxBytes, which is kept, or one byte more, which is fetched again. The eight signature
    // bytes alone are enough to be kept, seven are not.
    struct Case {
        const char* name;
        std::string cached;
        bool fetched;
    } cases[] = {
        {"too large", kPng + std::string(kBadgeMaxBytes + 1 - kPng.size(), 'x'), true},
        {"largest", kPng + std::string(kBadgeMaxBytes - kPng.size(), 'x'), false},
        {"not a PNG", "GIF89a..........", true},
        {"signature only", kPng.substr(0, 8), false},
        {"cut signature", kPng.substr(0, 7), true},
        {"empty", "", true},
    };
    service.file("/Badge/c.png", 200, kPng, "image/png");
    for (const Case& c : cases) {
        // An ofstream makes no folders and put() does not check for failure, so without this the
        // first cached file would silently be missing.
        fs::create_directories(folder);
        put(folder / "Badge_c.png", c.cached);
        // The log grows over all the cases, so each one counts from its own start.
        const size_t before = asked();
        // A new cache for each case, or the picture held in memory from the case before could
        // answer instead of the file just written.
        auto badges = open(folder);
        const auto png = fetch(*badges, url("Badge/c.png"));
        ASSERT_TRUE(png) << c.name;
        EXPECT_EQ(*png, c.fetched ? kPng : c.cached) << c.name;
        EXPECT_EQ(asked() - before, c.fetched ? 1u : 0u) << c.name;
        EXPECT_EQ(vt_test::read_file((folder / "Badge_c.png").string()), c.fetched ? kPng : c.cached) << c.name;
    }
}

TEST_F(BadgeCache, AFailedFetchIsUnavailableForTheRunAndWritesNothing) {
    // The status is 200, so the refusal has to come from the content.
    service.file("/Badge/html.png", 200, "<html>not here</html>", "text/html");
    // Starts with a good signature but is 15 bytes over the limit, so only its size can refuse it.
    service.file("/Badge/big.png", 200, kPng + std::string(kBadgeMaxBytes, 'x'), "image/png");
    auto badges = open(folder);
    for (const char* path : {"Badge/missing.png", "Badge/html.png", "Badge/big.png"}) {
        EXPECT_FALSE(fetch(*badges, url(path))) << path;
        // The third ask for this path, after the two in fetch(). The failure is remembered, so the
        // three paths make three requests and not more.
        EXPECT_FALSE(badges->png(url(path))) << path;
    }
    EXPECT_EQ(asked(), 3u) << "each is asked once";
    EXPECT_FALSE(fs::exists(folder)) << "no file for a failed fetch";
}

TEST_F(BadgeCache, AnUnwritableFolderStillServesFromMemory) {
    service.file("/Images/000123.png", 200, kPng, "image/png");
    // A file where the folder's parent should be: nothing can be made below it.
    const fs::path blocked = fs::path(data.path()) / "blocked";
    put(blocked, "a file");
    auto badges = open(blocked / "badges");
    const auto png = fetch(*badges, url("Images/000123.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(*png, kPng);
    // Still served on a further ask, although no file could be written, and without a second
    // request.
    EXPECT_TRUE(badges->png(url("Images/000123.png")));
    EXPECT_EQ(asked(), 1u);
}

}  // namespace

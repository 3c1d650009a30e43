// The signed release feed: a feed signed with a key made here is read, one changed byte,
// an unsigned feed or another key's signature is refused, and unsafe paths in a feed or
// manifest are refused; the seeds of the feed's fuzz entry stay regression cases.
#include <gtest/gtest.h>

#include "fuzz_corpus.h"
#include "launcher/update/release_feed.h"
#include "test_key.h"

using namespace vantorque::launcher;

// Defined in fuzz_release_feed.cpp, so this signature must stay equal to that one or the test no
// longer links. False means that a parsed result broke a rule; a standard exception on malformed
// bytes still counts as a pass.
bool fuzz_release_feed(const uint8_t* data, size_t size);

namespace {

// 64 characters, the length the fuzz entry demands of the sha256 of a file in a feed.
const std::string kSha(64, 'a');

// Must stay below kSha, since constants of one source file are initialised in the order they are
// written. The second release has no files, which is valid.
const std::string kFeed = "[[release]]\nversion = \"1.1.0\"\nnotes = \"Faster loading\"\n"
                          "[[release.file]]\npath = \"bin/VantorqueLauncher\"\nsize = 12\nsha256 = \"" + kSha + "\"\n"
                          "[[release]]\nversion = \"1.0.0\"\n";

TEST(ReleaseFeed, OnlyAFeedSignedWithThisCopysKeyIsRead) {
    const TestKey ours, foreign;
    const std::string manifest = "<manifest><version>1.0.0</version><key>" + ours.manifest_hex() + "</key></manifest>";
    const ReleaseKey key = release_key_from_manifest(manifest);
    const std::vector<Release> releases = read_signed_feed(kFeed, ours.sign(kFeed), key);
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_EQ(releases[0].version, "1.1.0");
    EXPECT_EQ(releases[0].notes, "Faster loading");
    ASSERT_EQ(releases[0].files.size(), 1u);
    EXPECT_EQ(releases[0].files[0].path, "bin/VantorqueLauncher");
    EXPECT_EQ(releases[0].files[0].size, 12u);
    EXPECT_TRUE(releases[1].files.empty());

    std::string changed = kFeed;
    // The first "12" in the feed is the file size, so this turns 12 into 32. The text is still a
    // well-formed feed, and only the signature check can refuse it.
    changed[changed.find("12")] = '3';
    // In order: changed text under the old signature, no signature, a signature by another key,
    // and a signature cut from 64 to 63 bytes.
    const std::pair<std::string, std::string> refused[] = {
        {changed, ours.sign(kFeed)}, {kFeed, ""}, {kFeed, foreign.sign(kFeed)}, {kFeed, ours.sign(kFeed).substr(1)}};
    for (const auto& [feed, signature] : refused) {
        try {
            read_signed_feed(feed, signature, key);
            ADD_FAILURE() << "read a feed it should refuse";
        } catch (const std::runtime_error& error) {
            // All four cases must give the same message, whether the signature is absent, short or
            // wrong.
            EXPECT_STREQ(error.what(), kUnsignedFeed);
        }
    }
}

TEST(ReleaseFeed, UnsafePathsAndMissingKeysAreRefused) {
    for (const char* path : {"../escape", "/etc/passwd", "bin/../../x", "bin//x", "bin/", "./x", ""}) {
        EXPECT_FALSE(safe_release_path(path)) << path;
        const std::string feed = "[[release]]\nversion = \"2\"\n[[release.file]]\npath = \"" + std::string(path) +
                                 "\"\nsize = 1\nsha256 = \"" + kSha + "\"\n";
        // The feed is valid apart from its path, so the exception comes from the path check inside
        // the parser.
        EXPECT_THROW(parse_release_feed(feed), std::exception) << path;
    }
    // Kept out of the loop above because a backslash followed by b inside a quoted TOML string is
    // an escape, so the parser would see another path.
    EXPECT_FALSE(safe_release_path("a\\b"));
    EXPECT_TRUE(safe_release_path("bin/x.so"));
    EXPECT_THROW(release_key_from_manifest("<manifest><version>1</version></manifest>"), std::runtime_error);
    // Four hex digits give 2 bytes, while an Ed25519 public key has 32.
    EXPECT_THROW(release_key_from_manifest("<key>ABCD</key>"), std::runtime_error);

    const std::string manifest = "<files>\n<file path=\"bin/a\" size=\"3\" sha256=\"" + kSha +
                                 "\"/>\n<file path=\"lib/b.so\" size=\"40\" sha256=\"" + kSha + "\"/>\n</files>";
    const std::vector<ReleaseFile> files = files_from_manifest(manifest);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].path, "lib/b.so");
    EXPECT_EQ(files[1].size, 40u);
    EXPECT_THROW(files_from_manifest("<file path=\"../a\" size=\"3\" sha256=\"" + kSha + "\"/>"), std::runtime_error);
    EXPECT_THROW(files_from_manifest("<file path=\"a\" size=\"-3\" sha256=\"" + kSha + "\"/>"), std::runtime_error);
}

TEST(ReleaseFeed, FuzzSeedsStayRegressionCases) {
    const auto seeds = vt_test::fuzz_corpus("release_feed");
    // Without this check an empty corpus would let the loop pass without testing anything.
    EXPECT_FALSE(seeds.empty());
    for (const auto& [name, bytes] : seeds) EXPECT_TRUE(fuzz_release_feed(bytes.data(), bytes.size())) << name;
}

}  // namespace

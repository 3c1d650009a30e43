// The manifest parser's limits, each refused with its message and its edge accepted,
// the pack id, versions, asset names and the lookup by language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/shared/hd/hd_manifest.h"
#include "manifest_text.h"

namespace {

using namespace vantorque::movies;
using vt_test::AssetKeys;
using vt_test::intro_keys;
using vt_test::manifest_text;
using vt_test::movie_keys;

// Gives the message of the refusal, or an empty text when the manifest is accepted, so a case
// expects acceptance by comparing with "".
std::string parse_message(const std::string& text) {
    try {
        parse_hd_pack_manifest(text);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Works on its own copy of the keys, so calls can be nested to change several. The value is raw
// TOML, which is why texts bring their own quotes: "\"vp9\"" but "1918".
AssetKeys with(AssetKeys keys, const std::string& key, const std::string& value) {
    keys[key] = value;
    return keys;
}

// A valid text padded by a comment to exactly the size.
std::string padded_to(size_t size) {
    // The added # opens a comment that the x's fill and the final newline closes. With n
    // characters so far, n + (size - n - 1) + 1 gives the size exactly. The size must exceed n, or
    // the unsigned subtraction wraps.
    std::string text = manifest_text({movie_keys()}) + "#";
    text += std::string(size - text.size() - 1, 'x') + "\n";
    return text;
}

struct Case {
    const char* name;
    std::string text;
    std::string message;  // empty: accepted
};

TEST(HdManifest, EveryRuleRefusesWithItsMessageAndItsEdgePasses) {
    // The text stops just before the version's value, so that a case can supply its own.
    const std::string head_v = "schema = 1\nversion = ";
    std::vector<AssetKeys> nine, eight;
    // Each asset has 1 GiB (1073741824 bytes) and an id of its own, so no duplicate gets in the
    // way. Eight of them make exactly 8 GiB, which is accepted; the ninth goes over.
    for (int i = 0; i < 9; ++i) nine.push_back(with(movie_keys(i), "bytes", "1073741824"));
    eight.assign(nine.begin(), nine.begin() + 8);
    // Every distinct asset there can be: 80 movies and 15 intros. The count is checked
    // before any element is read, so 101 may repeat them.
    std::vector<AssetKeys> all_slots;
    // The sizes are set to 1 byte so that a full manifest can't fail on its total size.
    for (const char* lang : {"English", "French", "German", "Japanese"})
        for (int id = 0; id < 20; ++id) all_slots.push_back(with(movie_keys(id, lang), "bytes", "1"));
    for (const char* lang : {"English", "French", "German", "Japanese", "all"})
        for (int id = 0; id < 3; ++id) all_slots.push_back(with(intro_keys(id, lang), "bytes", "1"));
    std::vector<AssetKeys> hundred_one = all_slots;
    // Six copies of one movie take the 95 distinct assets to 101. That the expected message is the
    // one for the count, not the one for duplicates, shows which check comes first.
    hundred_one.resize(101, movie_keys());
    const std::string size_msg = "Invalid HD pack manifest size", schema_msg = "This HD pack needs a newer game version",
                      aspect = "Invalid HD movie aspect ratio", intro_msg = "Invalid HD intro dimensions or size";
    // The cases mostly alter one thing in a valid manifest, so the message names the rule that was
    // broken. Schema 4294967297 is 2^32 + 1 and would pass as 1 if cut to 32 bits. Some fields
    // have two refusals: fps 24 is outside the field's range, while 29 is inside it but no
    // accepted rate; likewise width 1924 is out of range and 1918 only breaks the aspect ratio. An
    // intro's fps is not judged at all.
    const Case cases[] = {
        {"empty text", "", size_msg},
        {"262,145 bytes", padded_to(262145), size_msg},
        {"262,144 bytes", padded_to(262144), ""},
        {"schema 2", manifest_text({movie_keys()}, "schema = 2\nversion = \"1.0.0\"\n"), schema_msg},
        {"schema 0", manifest_text({movie_keys()}, "schema = 0\nversion = \"1.0.0\"\n"), schema_msg},
        {"schema 1 past 32 bits", manifest_text({movie_keys()}, "schema = 4294967297\nversion = \"1.0.0\"\n"), schema_msg},
        {"version 1.2", manifest_text({movie_keys()}, head_v + "\"1.2\"\n"), "Invalid HD pack version"},
        {"no assets", "schema = 1\nversion = \"1.0.0\"\nasset = []\n", "Invalid HD pack asset count"},
        {"101 assets", manifest_text(hundred_one), "Invalid HD pack asset count"},
        {"95 assets", manifest_text(all_slots), ""},
        {"unknown kind", manifest_text({with(movie_keys(), "kind", "\"sound\"")}), "Unknown HD asset type"},
        {"intro id 3", manifest_text({intro_keys(3)}), "Invalid media field: id"},
        {"movie id 19", manifest_text({movie_keys(19)}), ""},
        {"movie id 20", manifest_text({movie_keys(20)}), "Invalid media field: id"},
        {"movie id -1", manifest_text({movie_keys(-1)}), "Invalid media field: id"},
        {"id as text", manifest_text({with(movie_keys(), "id", "\"1\"")}), "Invalid media field: id"},
        {"movie in all", manifest_text({movie_keys(0, "all")}), "Unknown HD asset language"},
        {"lower-case english", manifest_text({movie_keys(0, "english")}), "Unknown HD asset language"},
        {"intro in all", manifest_text({intro_keys(0, "all")}), ""},
        {"twins", manifest_text({movie_keys(4), movie_keys(4)}), "Duplicate HD asset"},
        {"one slot in two languages", manifest_text({movie_keys(4), movie_keys(4, "German")}), ""},
        {"upper-case digest", manifest_text({with(movie_keys(), "sha256", vt_test::digest_text('A'))}),
         "Invalid HD asset digest"},
        {"short digest", manifest_text({with(movie_keys(), "sha256", "\"abc\"")}), "Invalid HD asset digest"},
        {"no bytes", manifest_text({with(movie_keys(), "bytes", "0")}), "Invalid media field: bytes"},
        {"movie 1918 wide", manifest_text({with(movie_keys(), "width", "1918")}), aspect},
        {"movie 1081 high", manifest_text({with(movie_keys(), "height", "1081")}), aspect},
        {"movie 1440 square", manifest_text({with(with(movie_keys(), "width", "1440"), "height", "1440")}), aspect},
        {"movie 1924 wide", manifest_text({with(movie_keys(), "width", "1924")}), "Invalid media field: width"},
        {"fps 24", manifest_text({with(movie_keys(), "fps", "24")}), "Invalid media field: fps"},
        {"fps 29", manifest_text({with(movie_keys(), "fps", "29")}), "Invalid HD movie frame rate"},
        {"fps 25", manifest_text({with(movie_keys(), "fps", "25")}), ""},
        {"54,001 frames", manifest_text({with(movie_keys(), "frames", "54001")}), "Invalid media field: frames"},
        {"first frame 1001", manifest_text({with(movie_keys(), "first_frame", "1001")}),
         "Invalid media field: first_frame"},
        {"codec vp9", manifest_text({with(movie_keys(), "codec", "\"vp9\"")}), "Unsupported HD movie codec"},
        {"intro 1920 x 1080", manifest_text({with(intro_keys(), "height", "1080")}), intro_msg},
        {"intro of 67,108,865 bytes", manifest_text({with(intro_keys(), "bytes", "67108865")}), intro_msg},
        {"intro with a bad fps", manifest_text({with(intro_keys(), "fps", "7")}), ""},
        {"eight 1 GiB assets", manifest_text(eight), ""},
        {"nine 1 GiB assets", manifest_text(nine), "HD pack is too large"},
    };
    // The cases run in one loop and a mismatch doesn't stop it, so the name is what tells a
    // failing case from the rest.
    for (const Case& c : cases) EXPECT_EQ(parse_message(c.text), c.message) << c.name;
}

TEST(HdManifest, TomlFaultsGiveTheLibrarysErrors) {
    const std::string texts[] = {
        "schema = = 1",
        manifest_text({movie_keys()}, "version = \"1.0.0\"\n"),     // no schema
        manifest_text({movie_keys()}, "schema = 1\nversion = 1\n"),  // version as an integer
        "schema = 1\nversion = \"1.0.0\"\n",                          // no asset array
        std::string("schema = 1\nversion = '\xC3'\n"),               // not UTF-8
    };
    for (const std::string& text : texts) {
        // The exact wording is the library's and is not fixed here. The test asks only that there
        // is an error, and that it lacks the word "Invalid" used by many of the parser's own
        // messages.
        const std::string message = parse_message(text);
        EXPECT_FALSE(message.empty()) << text;
        EXPECT_EQ(message.find("Invalid"), std::string::npos) << message;
    }
}

TEST(HdManifest, ReadsEveryFieldAndIdentifiesTheExactText) {
    const std::string text =
        manifest_text({with(movie_keys(7, "German"), "codec", "\"av1\""), intro_keys(1)}, "schema = 1\nversion = \"0.20.3\"\n");
    const Manifest m = parse_hd_pack_manifest(text);
    EXPECT_EQ(m.version, "0.20.3");
    EXPECT_EQ(m.text, text);
    ASSERT_EQ(m.assets.size(), 2u);
    const Asset& movie = m.assets[0];
    EXPECT_EQ(movie.kind, hd_movie);
    EXPECT_EQ(movie.id, 7u);
    EXPECT_EQ(movie.language, "German");
    EXPECT_EQ(movie.sha256, std::string(64, 'a'));
    EXPECT_EQ(movie.codec, 1);
    EXPECT_EQ(movie.fps, 30);
    // 54000 is the highest frame count that passes; the table above refuses 54001.
    EXPECT_EQ(movie.frames, 54000);
    EXPECT_EQ(m.assets[1].kind, hd_intro);
    EXPECT_EQ(m.assets[1].fps, 0);
    EXPECT_EQ(m.total_bytes, 1500u);
    EXPECT_EQ(m.id.size(), 64u);
    EXPECT_EQ(parse_hd_pack_manifest(text).id, m.id);
    // A comment changes none of the values read, yet the id changes, so it stands for the text and
    // not for its meaning. The next line does the same with two texts of equal length that differ
    // in the case of one letter.
    EXPECT_NE(parse_hd_pack_manifest("# note\n" + text).id, m.id);
    EXPECT_NE(parse_hd_pack_manifest("# notE\n" + text).id, parse_hd_pack_manifest("# note\n" + text).id);
}

TEST(HdManifest, VersionsAreThreePlainNumbers) {
    // 4294967295 is the largest 32-bit number and is accepted; 4294967296 in the next list is one
    // too many. Leading zeros are refused whatever the value, as in 01 and in the long row of
    // zeros ending in 1.
    for (const char* good : {"1.0.0", "0.20.3", "4294967295.0.0"}) EXPECT_TRUE(parse_hd_version(good)) << good;
    for (const char* bad : {"", "1.0", "1.0.0.0", "01.0.0", "1..0", "1.0.0-rc1", "v1.0.0", "4294967296.0.0",
                            "1.0.", ".1.0", "+1.0.0", "1.0.0000000000000000000000000001"})
        EXPECT_FALSE(parse_hd_version(bad)) << bad;
    // The parts compare as numbers from the left: 9 is less than 10 here, though as text "9" would
    // sort after "10".
    EXPECT_TRUE(hd_version_less("1.9.9", "1.10.0"));
    EXPECT_TRUE(hd_version_less("1.99.99", "2.0.0"));
    EXPECT_FALSE(hd_version_less("1.2.3", "1.2.3"));
    EXPECT_FALSE(hd_version_less("1.10.0", "1.9.9"));
    // A malformed version is an error, not a low or high one, so callers must expect the
    // exception.
    EXPECT_THROW(hd_version_less("1.0", "1.0.0"), std::invalid_argument);
}

TEST(HdManifest, AssetNamesAndLookupByLanguage) {
    Asset movie;
    movie.kind = hd_movie;
    movie.id = 3;
    movie.language = "German";
    EXPECT_EQ(hd_asset_file_name(movie), "movie-German-3.mp4");
    // Neither kind nor id is set here, so the expected name also fixes the defaults of a new
    // asset: an intro with id 0.
    Asset intro;
    intro.language = "all";
    EXPECT_EQ(hd_asset_file_name(intro), "intro-all-0.png");

    const Manifest only_all = parse_hd_pack_manifest(manifest_text({intro_keys(0, "all"), movie_keys(2)}));
    const Manifest both = parse_hd_pack_manifest(manifest_text({intro_keys(0, "all"), intro_keys(0, "French")}));
    ASSERT_NE(find_hd_asset(only_all, hd_intro, 0, "French"), nullptr);
    EXPECT_EQ(find_hd_asset(only_all, hd_intro, 0, "French")->language, "all");
    // The entry for "all" stands first in this manifest, yet the French one is found: an exact
    // language goes before the fallback, whatever the order.
    ASSERT_NE(find_hd_asset(both, hd_intro, 0, "French"), nullptr);
    EXPECT_EQ(find_hd_asset(both, hd_intro, 0, "French")->language, "French");
    // The fallback widens the language only; an intro with another id is not offered instead.
    EXPECT_EQ(find_hd_asset(only_all, hd_intro, 1, "French"), nullptr);
    EXPECT_EQ(find_hd_asset(only_all, hd_movie, 2, "French"), nullptr);  // movies have no fallback
    EXPECT_EQ(find_hd_asset(only_all, hd_movie, 2, "english"), nullptr);
    EXPECT_NE(find_hd_asset(only_all, hd_movie, 2, "English"), nullptr);
}

}  // namespace

// Which catalog addresses are trusted and where their assets lie; the catalog cache and the
// rule that a catalog never goes back in version nor changes its pack silently.
#include <gtest/gtest.h>

#include "downloads_fixture.h"
#include "launcher/hd/hd_asset_fetch.h"
#include "launcher/hd/hd_catalog.h"

namespace {

using namespace vantorque::movies;
using namespace vt_test;

// The first member is one catalog address that is matched in full: with an "x" appended it is
// refused. The second is a prefix that is not enough alone: under it the cases accept paths
// through releases/ that end in /manifest.toml, and refuse port/manifest.toml, a ".." part and a
// "?".
const vantorque::http::TrustedAddresses kNamed{"https://code.test/maker/port/raw/main/hd-movies/manifest.toml",
                                               "https://code.test/maker/"};

TEST(HdCatalogTrust, AddressesByTheirRules) {
    const std::string loop = "http://127.0.0.1:8080/";
    // The two long addresses sit on either side of a 2048-byte limit. loop has 22 bytes and
    // "/manifest.toml" has 14, so 2048 - 22 - 14 = 2012 letters give exactly 2048 bytes, which is
    // accepted, and 2013 letters give 2049, which is refused. A port must be a plain number from 1
    // to 65535; the 20-digit one must be refused, not wrapped round to a valid port.
    const struct {
        std::string address;
        bool trusted;
    } cases[] = {
        {loop + "manifest.toml", true},
        {loop + "hd/manifest.toml", true},
        {loop + "a?b/manifest.toml", false},
        {loop + "a#b/manifest.toml", false},
        {loop + "a%20/manifest.toml", false},
        {loop + "a@b/manifest.toml", false},
        {loop + "a\\b/manifest.toml", false},
        {loop + "a b/manifest.toml", false},
        {loop + "caf\xc3\xa9/manifest.toml", false},
        {loop + std::string(2048 - loop.size() - 14, 'a') + "/manifest.toml", true},
        {loop + std::string(2049 - loop.size() - 14, 'a') + "/manifest.toml", false},
        {loop + "catalog.toml", false},
        {"http://127.0.0.1:0/manifest.toml", false},
        {"http://127.0.0.1:1/manifest.toml", true},
        {"http://127.0.0.1:65535/manifest.toml", true},
        {"http://127.0.0.1:65536/manifest.toml", false},
        {"http://127.0.0.1:99999999999999999999/manifest.toml", false},
        {"http://127.0.0.1:12a/manifest.toml", false},
        {"http://127.0.0.1:/manifest.toml", false},
        {"http://127.0.0.1:8080manifest.toml", false},
        {"http://127.0.0.2:8080/manifest.toml", false},
        {kNamed.catalog.data(), true},
        {std::string(kNamed.catalog) + "x", false},
        {"https://code.test/maker/port/releases/manifest.toml", true},
        {"https://code.test/maker/port/releases/v1/manifest.toml", true},
        {"https://code.test/maker/port/manifest.toml", false},
        {"https://code.test/maker/port/releases/v1/catalog.toml", false},
        {"https://code.test/maker/port/releases/../manifest.toml", false},
        {"https://code.test/maker/port/releases/a?/manifest.toml", false},
        {"https://code.test/other/port/releases/manifest.toml", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The failure text is cut to 80 characters because two of the addresses are about 2 KB
        // long.
        EXPECT_EQ(is_trusted_catalog_address(c.address, kNamed), c.trusted) << c.address.substr(0, 80);
        // rfind from position 0 is a prefix test. In this table the accepted http rows are
        // loopback ones and the accepted https rows need the build's names, so the scheme tells
        // which rows must survive without names.
        const bool loopback = c.address.rfind("http://", 0) == 0;
        // Without the build's names only the loopback form is left.
        EXPECT_EQ(is_trusted_catalog_address(c.address, {}), c.trusted && loopback) << c.address.substr(0, 80);
        EXPECT_EQ(is_loopback_catalog_address(c.address), c.trusted && loopback) << c.address.substr(0, 80);
    }
}

TEST(HdCatalogTrust, AnUntrustedAddressNeverChecks) {
    // One server without scripted replies is shared by the whole loop, so a request made for any
    // of the addresses shows in the check at the end.
    LoopbackHttpServer server({});
    for (const std::string& bad : {server.address("/a?b/manifest.toml"), server.address("/manifest.toml#x"),
                                  server.address("/a b/manifest.toml"), std::string()}) {
        DataFolder folder;
        MovieDownloads downloads(folder.data, bad);
        EXPECT_FALSE(downloads.status().can_check) << bad;
        // Both ways to start a check are tried: can_check only informs the caller, and each method
        // has to refuse by itself.
        downloads.check();
        downloads.check_once();
        EXPECT_EQ(downloads.status().state, MovieDownloads::idle) << bad;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(HdCatalogAssets, AddressesBesideALoopbackCatalogOrInTheRelease) {
    // The version matters here: it becomes part of the release folder, hd-movies-v + 1.2.3, in the
    // expected addresses.
    const TestPack pack = seeded_pack('a', "1.2.3");
    const HdAddresses named{kNamed, "https://code.test/maker/port/releases/download/hd-movies-v"};
    const struct {
        std::string catalog, asset;
    } cases[] = {
        {"http://127.0.0.1:9/hd/manifest.toml", "http://127.0.0.1:9/hd/movie-English-0.mp4"},
        {kNamed.catalog.data(), "https://code.test/maker/port/releases/download/hd-movies-v1.2.3/movie-English-0.mp4"},
        {"https://code.test/maker/port/releases/latest/manifest.toml",
         "https://code.test/maker/port/releases/download/hd-movies-v1.2.3/movie-English-0.mp4"},
    };
    // A loopback catalog's last path part is replaced by the asset name. For the https catalogs
    // the asset folder comes from the manifest's version, not from the catalog's own path, so
    // releases/latest also leads to hd-movies-v1.2.3.
    for (const auto& c : cases) EXPECT_EQ(asset_url(c.catalog, pack.manifest, pack.name(0), named), c.asset);
    try {
        // An address of neither form must throw; there is no fallback to a folder beside the
        // catalog.
        asset_url("https://elsewhere.test/releases/manifest.toml", pack.manifest, pack.name(0), named);
        ADD_FAILURE() << "an untrusted catalog gave an asset address";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid HD pack catalog address");
    }
}

TEST(HdCatalogCache, OnlyTheCacheOfThisAddressWithItsOwnIdCounts) {
    const TestPack pack = seeded_pack('c');
    const std::string address = "http://127.0.0.1:9/manifest.toml";
    // The cache is three parts: the address line, the 64-character id line, then the manifest text
    // byte for byte. The cases spoil one part at a time. "text changed" adds just a TOML comment,
    // which alters no value, so it shows that the id covers the text itself.
    const std::string good = address + "\n" + pack.manifest.id + "\n" + pack.text();
    const struct {
        const char* what;
        std::string cache;
        bool found;
    } cases[] = {
        {"whole", good, true},
        {"another address", "http://127.0.0.1:8/manifest.toml\n" + pack.manifest.id + "\n" + pack.text(), false},
        {"another id", address + "\n" + std::string(64, 'e') + "\n" + pack.text(), false},
        {"id line too short", address + "\n" + pack.manifest.id.substr(1) + "\n" + pack.text(), false},
        {"no text", address + "\n" + pack.manifest.id + "\n", false},
        {"text not a manifest", address + "\n" + pack.manifest.id + "\nschema = 1\n", false},
        {"text changed", good + "\n# more", false},
        {"over the limit", good + std::string(kHdCatalogCacheLimit, ' '), false},
    };
    for (const auto& c : cases) {
        DataFolder folder;
        // A DataFolder starts without the store folder, so it has to be made before a file is put
        // in it.
        std::filesystem::create_directories(folder.store);
        write_bytes(folder.store / kHdCatalogCache, c.cache);
        const auto cached = read_cached_catalog(folder.store, address);
        EXPECT_EQ(cached.has_value(), c.found) << c.what;
        if (cached) {
            EXPECT_EQ(cached->id, pack.manifest.id);
        }
    }
    DataFolder folder;
    // With no store folder at all the read gives an empty result and does not throw.
    EXPECT_FALSE(read_cached_catalog(folder.store, address));
    std::filesystem::create_directories(folder.store);
    write_cached_catalog(folder.store, address, pack.manifest);
    // The writer must produce the very layout built by hand above, so that the reader's cases hold
    // for real caches.
    EXPECT_EQ(read_bytes(folder.store / kHdCatalogCache), good);
}

TEST(HdCatalogOrder, ANewPackNeverGoesBackNorChangesUnderItsVersion) {
    // 2.0.0 against 10.0.0 shows that version parts are compared as numbers: as text "2" sorts
    // after "10" and the older pack would pass. Equal versions pass only with the same files.
    const struct {
        std::string fresh, old;
        bool same_files;
        const char* refusal;
    } cases[] = {
        {"1.0.1", "1.0.0", false, nullptr},
        {"1.0.0", "1.0.0", true, nullptr},
        {"2.0.0", "10.0.0", false, "The catalog offers an older HD pack"},
        {"1.0.0", "1.0.0", false, "The published HD pack changed without a new version"},
    };
    for (const auto& c : cases) {
        const TestPack fresh = seeded_pack('n', c.fresh);
        // The seeds 'n' and 'o' give different files, so equal version numbers alone do not make
        // the packs equal.
        const TestPack old = c.same_files ? fresh : seeded_pack('o', c.old);
        try {
            check_newer_pack(fresh.manifest, old.manifest);
            // Reached only when nothing was thrown, so a row that expects a refusal fails here.
            EXPECT_EQ(c.refusal, nullptr) << c.fresh << " over " << c.old;
        } catch (const std::exception& e) {
            // The assertion ends the test before a null refusal could reach the string comparison
            // below.
            ASSERT_NE(c.refusal, nullptr) << c.fresh << " over " << c.old << ": " << e.what();
            EXPECT_STREQ(e.what(), c.refusal);
        }
    }
}

}  // namespace

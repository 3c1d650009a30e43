// Verified media on images made here (an ISO from genisoimage, its BIN/CUE from the disc
// packer, a CHD from chdman, N64 ROMs in three byte orders), packaged defaults, and media
// preparation with a test preparer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "chd_image.h"
#include "files.h"
#include "iso_image.h"
#include "mods/mod_counters.h"
#include "mods/packages/mod_media.h"
#include "mods/packages/mod_values.h"
#include "plan_fixture.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

using namespace plan_test;
namespace fs = std::filesystem;

ModBytes bytes_of(const std::string& s) { return ModBytes(s.begin(), s.end()); }
std::string hash_of(const std::string& s) { return sha256_hex(bytes_of(s)); }

// Writes the 8-byte both-endian number of ISO 9660: four bytes little-endian, then the same value
// big-endian. 0x0102 becomes 02 01 00 00 00 00 01 02. The caller must leave 8 bytes free from
// `at`.
void put_both_endian(std::string& iso, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        iso[at + i] = char(v >> (8 * i));
        iso[at + 7 - i] = char(v >> (8 * i));
    }
}

// One donor disc in its three forms, 4-sector aligned (as CHD stores tracks) with a volume
// that fills the track.
class DonorDiscs : public ::testing::Test {
protected:
    // Built once for the suite because packing the discs runs external tools. It is a pointer so
    // that the directory is made in SetUpTestSuite and removed in TearDownTestSuite; tests also
    // write their own small files into it.
    static inline vt_test::TempDir* discs = nullptr;
    static inline std::string iso_path, cue_path, chd_path, short_cue;
    static inline std::string iso_hash, mode2_hash;
    static inline int64_t sectors = 0;

    static void SetUpTestSuite() {
        discs = new vt_test::TempDir;
        // chdman's verify refuses some very small images: well above a hundred sectors.
        std::string data(400000, '\0');
        // i * 7 alone would repeat every 256 bytes and make the sectors identical. The added i /
        // 251 shifts the pattern, so neighbouring sectors differ and a misplaced read changes the
        // hash.
        for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 251);
        std::string iso = vt_test::make_iso(*discs, {{"DATA.BIN", data}}, "DONOR");
        // Rounds up to a multiple of 8192 bytes, which is four sectors of 2048: 8193 becomes
        // 16384, and 8192 stays.
        iso.resize((iso.size() + 8191) / 8192 * 8192, '\0');
        sectors = int64_t(iso.size() / 2048);
        // Sector 16 holds the primary volume descriptor, whose byte 80 starts the volume size in
        // sectors. The padding above made the image longer, so the field is rewritten, and this
        // must come before the image is hashed and packed.
        put_both_endian(iso, 16 * 2048 + 80, uint32_t(sectors));
        iso_path = discs->write("donor.iso", iso);
        iso_hash = hash_of(iso);
        const std::string bin = discs->path() + "/donor.bin";
        cue_path = discs->path() + "/donor.cue";
        ASSERT_EQ(vt_test::run_tool({VT_DISC_PACK, iso_path, bin, cue_path}), 0);
        const std::string raw = vt_test::read_file(bin);
        std::string mode2;
        // A raw sector has 2352 bytes: 12 of sync and 4 of header, then the 2336 kept here. The
        // expected hash is thus computed from the BIN itself, apart from the loader under test.
        for (size_t s = 0; s < raw.size(); s += 2352) mode2 += raw.substr(s + 16, 2336);
        mode2_hash = hash_of(mode2);
        chd_path = discs->path() + "/donor.chd";
        vt_test::make_chd(cue_path, chd_path);
        // Fifteen sectors end at sector 14, so there is no sector 16 with a volume descriptor to
        // read.
        const std::string short_iso = discs->write("short.iso", std::string(15 * 2048, '\0'));
        short_cue = discs->path() + "/short.cue";
        ASSERT_EQ(vt_test::run_tool({VT_DISC_PACK, short_iso, discs->path() + "/short.bin", short_cue}), 0);
    }
    static void TearDownTestSuite() { delete discs; }

    // Turns a load into one string, "ok" or the error, so tables can compare it. On the way it
    // checks for each call that a payload exists exactly on success and an error text exactly on
    // failure. After a failure `out` receives a null payload.
    static std::string load(const std::string& path, const std::string& format, int64_t size, const std::string& sha,
                            ModPayload* out = nullptr) {
        ModPayload payload;
        std::string error;
        const bool ok = load_verified_media(path, format, size, sha, payload, &error);
        EXPECT_EQ(ok, payload != nullptr);
        EXPECT_EQ(ok, error.empty());
        if (out) *out = payload;
        return ok ? "ok" : error;
    }
};

// A package whose one feature prepares "out" from "in" with a test preparer.
class ModMedia : public DonorDiscs {
protected:
    vt_test::TempDir dir;
    // The root is a subdirectory because the preparer is given the parent of the mods root as its
    // data directory, which the callback below checks.
    ModPackageManager m{dir.path() + "/mods"};
    std::vector<std::string> progress;
    bool cancel_verify = false;
    // What the test preparer returns as outputs. A test sets it before calling prepare(); left
    // empty, the preparer succeeds with no output.
    std::map<std::string, fs::path> produce;
    std::string seen_input;
    std::string error;

    void SetUp() override {
        // The counters live outside the fixture. Without the reset, records from an earlier test
        // could be read in place of this one's.
        mod_counters_reset();
        ModPackage p = package("maker", {feature("f", true, "Fmt")});
        p.name = "Maker";
        p.targets = {{"SLUS-1", "", ""}};
        p.prepare = "media-test-prep";
        ModResource in;
        in.feature = "f";
        in.id = "in";
        in.label = "Input";
        in.input_only = true;
        in.required = true;
        ModResource out = in;
        out.id = "out";
        out.label = "Output";
        out.input_only = false;
        // Having a hash is what makes `out` an acceptable output. No file matches this one, and
        // made.bin is never created, so these tests cover the recording of paths and not the
        // content behind them.
        out.sha256 = std::string(64, 'b');
        ModResource extra = out;
        extra.id = "extra";
        // Declared but without a hash, so a preparer that returns it is refused as unverified.
        extra.sha256.clear();
        extra.required = false;
        p.resources = {in, out, extra};
        install(m, p);
        // The first callback does the ordinary preparation, the second the variant. The first
        // captures `this` and so works on the fixture of the current test; SetUp registers the
        // pair again for each one.
        register_media_preparer("media-test-prep", {[this](const MediaPreparationRequest& r, auto& outputs, auto&) {
                                                        seen_input = r.inputs.at("in").string();
                                                        EXPECT_EQ(r.data, fs::path(dir.path()));
                                                        outputs = produce;
                                                        return true;
                                                    },
                                                    [](const MediaPreparationRequest&, auto&, std::string& why) {
                                                        why = "variant ran";
                                                        return false;
                                                    }});
        m.selections["maker"].features["f"].resources["in"] = dir.path() + "/in.bin";
    }
    // Runs the preparation with defaults that match the package's target. `variant` selects the
    // second registered callback.
    bool prepare(bool variant = false, const std::string& game = "SLUS-1") {
        return m.prepare_media(game, "disc.cue", "imports", &error, variant, [this](float at, const std::string& text) {
            EXPECT_EQ(at, -1.0f);
            progress.push_back(text);
            // Returning false cancels. It happens at the verification step, after the preparer has
            // already delivered its outputs, to show that these are then thrown away.
            return !(cancel_verify && text == "Verifying prepared content");
        });
    }
};

TEST_F(ModMedia, DiscTracksInEveryForm) {
    // The same sector count in two forms: 2048 bytes of user data, or 2336 bytes with the Mode-2
    // subheader and the rest of the sector after the header.
    const int64_t cooked = sectors * 2048, raw = sectors * 2336;
    const char* const raw_needed = "donor requires raw Mode-2 sectors (BIN/CUE or raw ISO); cooked ISO loses XA media";
    // The members are references, yet `iso_path + ".none"` is fine: a temporary bound during brace
    // initialization lives as long as the array. The case one sector too small carries the right
    // hash, so the size alone refuses it; the case after it has the right size and the wrong hash.
    const struct {
        const std::string& path;
        const char* format;
        int64_t size;
        const std::string& sha;
        const char* result;
    } cases[] = {
        {iso_path, "psx-mode2", raw, mode2_hash, raw_needed},
        {iso_path, "psx-disc", cooked, iso_hash, "ok"},
        {cue_path, "psx-mode2", raw, mode2_hash, "ok"},
        {cue_path, "psx-disc", cooked, iso_hash, "ok"},
        {chd_path, "psx-mode2", raw, mode2_hash, "ok"},
        {chd_path, "psx-disc", cooked, iso_hash, "ok"},
        {cue_path, "psx-disc", cooked - 2048, iso_hash, "donor data-track size does not match"},
        {cue_path, "psx-mode2", raw, iso_hash, "donor SHA-256 does not match"},
        {short_cue, "psx-mode2", 15 * 2336, mode2_hash, "Mode-2 donor data-track size does not match"},
        {short_cue, "psx-disc", 15 * 2048, iso_hash, "cannot read donor volume sector"},
        {iso_path + ".none", "psx-mode2", raw, mode2_hash, "cannot open Mode-2 donor disc"},
        {iso_path + ".none", "psx-disc", cooked, iso_hash, "cannot open donor disc"},
    };
    for (const auto& c : cases) EXPECT_EQ(load(c.path, c.format, c.size, c.sha), c.result) << c.path << " " << c.format;
    ModPayload payload;
    ASSERT_EQ(load(chd_path, "psx-disc", cooked, iso_hash, &payload), "ok");
    // Compares the bytes themselves: the track unpacked from the CHD must equal the padded ISO it
    // was made from.
    EXPECT_EQ(*payload, bytes_of(vt_test::read_file(iso_path)));
}

// The path names no file, so the message shows how far a call got. "cannot open" means size and
// hash passed; the others are refused before the file is touched. 1051200000 is 450000 sectors of
// 2336 bytes and still passes, one more does not. 536870913 is one above 2^29. A hash in upper
// case is refused as malformed.
TEST_F(ModMedia, SizeLimitsAndHashTexts) {
    const std::string sha(64, 'a'), upper(64, 'A');
    const struct {
        const char* format;
        int64_t size;
        const std::string& sha;
        const char* result;
    } cases[] = {
        {"psx-mode2", 1051200000, sha, "cannot open Mode-2 donor disc"},  // past the limit check
        {"psx-mode2", 1051200001, sha, "invalid donor size or SHA-256"},
        {"psx-disc", 536870913, sha, "invalid donor size or SHA-256"},
        {"file", 0, sha, "invalid donor size or SHA-256"},
        {"file", 4, upper, "invalid donor size or SHA-256"},
        {"tape", 4, sha, "unsupported donor media format"},
    };
    for (const auto& c : cases) EXPECT_EQ(load(discs->path() + "/none", c.format, c.size, c.sha), c.result) << c.format;
    const std::string file = discs->write("plain.bin", "abcd");
    EXPECT_EQ(load(file, "file", 4, hash_of("abcd")), "ok");
    EXPECT_EQ(load(file, "file", 5, hash_of("abcd")), "donor file size does not match");
}

TEST_F(ModMedia, N64RomsInAnyByteOrderVerifyAgainstOneHash) {
    std::string big(128, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 13 + 1);
    // The first four bytes tell the byte order: 80 37 12 40 is big-endian. Swapped in pairs they
    // read 37 80 40 12, and fully reversed 40 12 37 80.
    big.replace(0, 4, "\x80\x37\x12\x40", 4);
    std::string swapped = big, little = big;
    for (size_t i = 0; i < big.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    // Mirrors each group of four: i - i % 4 is the start of the group and 3 - i % 4 the opposite
    // place in it. For i = 5 that is 4 + 2 = 6.
    for (size_t i = 0; i < big.size(); ++i) little[i] = big[i - i % 4 + 3 - i % 4];
    const std::string sha = hash_of(big);
    for (const std::string* rom : {&big, &swapped, &little}) {
        ModPayload payload;
        EXPECT_EQ(load(discs->write("rom.z64", *rom), "n64-rom", 128, sha, &payload), "ok") << int(uint8_t((*rom)[0]));
        if (payload) {
            // Whatever the order on disk, the payload is handed out big-endian. This is why one
            // hash serves for the three files.
            EXPECT_EQ(*payload, bytes_of(big));
        }
    }
    // Both keep the big-endian start, so the size alone is refused. 64 passes the size check, as
    // the next case shows by getting as far as the byte order.
    for (int size : {63, 65})
        EXPECT_EQ(load(discs->write("odd.z64", big.substr(0, size_t(size))), "n64-rom", size, sha), "invalid N64 ROM size");
    EXPECT_EQ(load(discs->write("bad.z64", std::string(64, 'x')), "n64-rom", 64, sha), "unrecognized N64 ROM byte order");
}

TEST_F(ModMedia, PackagedDefaultsStayInsideThePackage) {
    const fs::path root = fs::path(discs->path()) / "pkg";
    fs::create_directories(root / "data/folder");
    std::ofstream(root / "data/in.bin") << "i";
    std::ofstream(fs::path(discs->path()) / "outside.bin") << "o";
    // The link lies inside the package by name but leads outside, so the check has to follow links
    // and not just compare path text.
    fs::create_symlink(fs::path(discs->path()) / "outside.bin", root / "data/link.bin");
    ModPackage p = package("p", {feature("f")});
    p.root = root;
    // outside.bin exists, so the path with ".." is refused for leaving the package and not for
    // being absent. The folder counts as found for the format "directory" and not for "file".
    const struct {
        const char* default_path;
        const char* format;
        bool found;
    } cases[] = {
        {"data/in.bin", "file", true},    {"data/link.bin", "file", false}, {"data/../../outside.bin", "file", false},
        {"data/folder", "file", false},   {"data/folder", "directory", true}, {"data/none.bin", "file", false},
    };
    for (const auto& c : cases) {
        ModResource r;
        r.default_path = c.default_path;
        r.format = c.format;
        const fs::path got = resource_default_path(p, r);
        EXPECT_EQ(got.empty(), !c.found) << c.default_path;
        if (c.found) {
            EXPECT_EQ(got, root / c.default_path);
        }
    }
}

TEST_F(ModMedia, PrepareDeclaredOutputsAreRecorded) {
    produce = {{"out", dir.path() + "/made.bin"}};
    ASSERT_TRUE(prepare()) << error;
    EXPECT_EQ(seen_input, dir.path() + "/in.bin");
    // The output path lands in the same resource selection a user's choice would, so later steps
    // find it there.
    EXPECT_EQ(m.selections.at("maker").features.at("f").resources.at("out"), dir.path() + "/made.bin");
    EXPECT_EQ(progress, (std::vector<std::string>{"Preparing Fmt", "Verifying prepared content"}));
    host_timing_record r[1];
    // The preparation leaves one timing record, with the package id as its name and the feature id
    // as its second text.
    ASSERT_EQ(mod_phase_records_read(r, 1, nullptr, nullptr), 1);
    EXPECT_EQ(r[0].kind, MOD_PHASE_MEDIA_PROVIDER);
    EXPECT_STREQ(r[0].name, "maker");
    EXPECT_STREQ(r[0].second, "f");
    EXPECT_TRUE(r[0].ok);
}

TEST_F(ModMedia, PrepareFailuresLeaveTheSelectionsUnchanged) {
    // A full copy, put back before each case, because a case may edit the selections itself.
    const auto before = m.selections;
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* error;
    } cases[] = {
        {"undeclared output", [&] { produce = {{"out", "a"}, {"extra", "b"}}; },
         "preparer returned an undeclared or unverified output"},
        {"unknown output", [&] { produce = {{"zz", "a"}}; }, "preparer returned an undeclared or unverified output"},
        {"omitted output", [&] { produce = {}; }, "Maker: preparer omitted Output"},
        {"cancel at the end", [&] { produce = {{"out", "a"}}, cancel_verify = true; }, "Preparation canceled."},
        {"no input", [&] { m.selections["maker"].features["f"].resources.erase("in"); }, "Maker: select Input"},
    };
    for (const auto& c : cases) {
        m.selections = before;
        cancel_verify = false;
        c.arrange();
        // Taken after arrange(), since the "no input" case removes a selection on purpose. What
        // must stay unchanged is the state prepare() was given.
        const auto arranged = m.selections;
        // Clears the text of the previous case, so a failure that sets no message cannot pass on
        // an old one.
        error.clear();
        EXPECT_FALSE(prepare()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(m.selections.at("maker").features.at("f").resources, arranged.at("maker").features.at("f").resources)
            << c.name;
    }
    m.selections = before;
    // The variant callback returns false with its own reason, and the manager puts the package
    // name in front of it.
    EXPECT_FALSE(prepare(true));
    EXPECT_EQ(error, "Maker: variant ran");
}

TEST_F(ModMedia, PrepareAMissingPreparerAndOtherGames) {
    // Changes the installed package in the catalog directly, so its preparer name has no
    // registration behind it.
    m.catalog["maker"]["1.0.0"].prepare = "media-test-not-installed";
    // "SLUS-2" is not among the package's targets, so the package is passed over and the missing
    // preparer does not matter.
    EXPECT_TRUE(prepare(false, "SLUS-2")) << "not looked at: another game";
    EXPECT_FALSE(prepare());
    EXPECT_EQ(error, "Maker: media preparer is not installed");
    // Off by explicit choice, which overrides the feature's default of on. With nothing enabled
    // the preparer is not needed, and the call succeeds even for the matching game.
    m.selections["maker"].features["f"] = {false, true, {}, {}};
    EXPECT_TRUE(prepare()) << "nothing enabled to prepare";
}

}  // namespace

// The language disc of a start: where its path comes from and which language is expected,
// the verification against the running USA disc, the refusals, the save-state folder and
// the answers for a verified disc and for none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "devices/disc/disc_api.h"
#include "disc_pair.h"
#include "game/language/language_disc.h"

using namespace language_test;
using vantorque::language::LanguageDisc;
using vantorque::language::VerifyState;

namespace {

// What the module did with the runtime, for the case running.
struct Seen {
    // The disc the services report as the one running; null stands for no disc.
    cd_image* current = nullptr;
    int installs = 0;
    // Zero stands for save slots that are not configured yet.
    uint32_t entry_word = 0x80010000;
    std::string slot_dir;
    // One root for each call that moves the save slots, so a repeated move shows as a second
    // entry.
    std::vector<std::string> configured;
};
// Global because the service lambdas capture nothing and need a place to record into. SetUp resets
// it before each test.
Seen seen;

const vantorque::language::DiscServices kServices{
    [] { ++seen.installs; },
    disc_open_secondary,
    [] { return seen.current; },
    [](uint32_t* bios, uint32_t* entry) {
        *bios = 7;
        *entry = seen.entry_word;
    },
    [] { return seen.slot_dir.c_str(); },
    [](const char* root, uint32_t bios, uint32_t entry, const char* tag, uint32_t open) {
        // The bios and entry words have to come back just as the slot query gave them: a 7 and
        // whatever entry word the test has set.
        EXPECT_EQ(bios, 7u);
        EXPECT_EQ(entry, seen.entry_word);
        EXPECT_EQ(tag, nullptr);
        EXPECT_EQ(open, 0u);
        seen.configured.push_back(root);
    },
};

// A USA disc, its French disc and a disc without the game's files as BIN/CUE, each in its folder.
struct Discs {
    // The folders are members beside the paths, so they exist for as long as the paths are used.
    vt_test::TempDir usa_dir, french_dir, bare_dir;
    std::string usa, french, bare;
    Discs() {
        // A readable disc with a root directory but no WAD.IN, so it can be opened and is refused
        // for its content.
        bare = write_bin_cue(bare_dir, IsoBuilder(40).file("SLES_087.13;1", 20, "X").iso());
        DiscPair fr(0);
        // The images are taken after build(), which puts the pair's pieces together.
        fr.build();
        usa = write_bin_cue(usa_dir, fr.usa.iso);
        french = write_bin_cue(french_dir, fr.other.iso);
    }
};
const Discs& discs() {
    // Built on first use and then shared by all tests, which just read the files.
    static const Discs d;
    return d;
}

// No value removes the variable, whereas an empty string leaves it set and empty; the cases below
// tell the two apart.
void set_variable(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
}

// Each test runs with the USA disc open and reported as current. The variables are removed at the
// end, so a launch language or path from one test cannot decide the next one's disc.
struct LanguageDiscTest : ::testing::Test {
    cd_image* usa = nullptr;
    void SetUp() override {
        seen = Seen{};
        seen.slot_dir = "slots";
        usa = disc_open(discs().usa.c_str());
        ASSERT_NE(usa, nullptr);
        seen.current = usa;
    }
    void TearDown() override {
        disc_close(usa);
        unsetenv("VANTORQUE_LAUNCH_LANGUAGE");
        unsetenv("PSX_VANTORQUE_LANGUAGE_DISC");
    }
};

TEST_F(LanguageDiscTest, TheLaunchersChoiceOverTheVariableAndTheSettings) {
    struct Case {
        const char* what;
        // The launcher's value is the language, then a line break and the path. The path may be
        // empty or missing with its line break, and the language alone then still sets what is
        // expected.
        std::optional<std::string> launch, variable;
        std::string settings;  // the settings' language_disc, "" for none
        std::string path, expected;
        // What start_with_verified_disc answers: 0 when a language is expected and its disc was
        // not verified, otherwise 1, even with no path at all.
        int start;
        std::string lines;
    };
    const std::string fr = discs().french;
    const Case cases[] = {
        {"English takes no path from anywhere", "English", fr, fr, "", "", 1, ""},
        {"a language and an empty path: the settings' path is still taken", "German\n", std::nullopt, fr, fr, "German",
         0,
         "vantorque: expected the German disc, opened the French disc instead\n"
         "vantorque: could not start with the verified German language image: " + fr + "\n"},
        {"a language and no path at all", "German\n", std::nullopt, "", "", "German", 0,
         "vantorque: could not start with the verified German language image: \n"},
        {"a language alone only expects", "French", std::nullopt, "", "", "French", 0,
         "vantorque: could not start with the verified French language image: \n"},
        {"the launcher's path before the settings'", "French\n" + fr, std::nullopt, discs().bare, fr, "French", 1, ""},
        {"another language than expected", "German\n" + fr, std::nullopt, "", fr, "German", 0,
         "vantorque: expected the German disc, opened the French disc instead\n"
         "vantorque: could not start with the verified German language image: " + fr + "\n"},
        {"no launcher: the variable's path", std::nullopt, fr, "", fr, "", 1, ""},
        {"no launcher, an empty variable", std::nullopt, "", "", "", "", 1, ""},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole table, so the count has to be cleared for each case.
        seen.installs = 0;
        set_variable("VANTORQUE_LAUNCH_LANGUAGE", c.launch);
        set_variable("PSX_VANTORQUE_LANGUAGE_DISC", c.variable);
        LanguageDisc disc(kServices);
        disc.read_launch_language();
        if (c.launch) {
            // The launcher's value is used up by the reading: the variable stays set but empty, as
            // a null pointer would fail this comparison.
            EXPECT_STREQ(std::getenv("VANTORQUE_LAUNCH_LANGUAGE"), "") << c.what;
        }
        // The settings come last and fill in a path just where nothing before them has decided. In
        // the English case both the variable and the settings name the French disc and the path
        // still stays empty.
        if (!c.settings.empty()) disc.choose_disc(c.settings);
        EXPECT_EQ(disc.disc_path(), c.path) << c.what;
        EXPECT_EQ(disc.expected_language(), c.expected) << c.what;
        // The hooks are installed once when there is a path and not at all without one, so a plain
        // USA start reads as usual.
        EXPECT_EQ(seen.installs, c.path.empty() ? 0 : 1) << c.what;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(disc.start_with_verified_disc(), c.start) << c.what;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.lines) << c.what;
    }
}

TEST_F(LanguageDiscTest, AVerifiedDiscAndItsAnswers) {
    LanguageDisc disc(kServices);
    disc.choose_disc(discs().french);
    // Before the verification every answer is the one for none.
    EXPECT_EQ(disc.current_language(), "");
    // With no verified disc a wait is -1, because 0 is a real wait, while a movie's sound frame is
    // 0.
    EXPECT_EQ(disc.briefing_wait(0), -1);
    EXPECT_EQ(disc.movie_sound_frame(0), 0);
    ASSERT_EQ(disc.start_with_verified_disc(), 1);
    EXPECT_EQ(disc.verify_state(), VerifyState::verified);
    EXPECT_EQ(disc.current_language(), "French");
    // The waits number 16 and the movie values 20, so 16 and 20 are the first indexes past each;
    // they get the answers for none even now.
    EXPECT_EQ(disc.briefing_wait(16), -1);
    EXPECT_EQ(disc.movie_sound_frame(20), 0);
    const uint8_t* pack = nullptr;
    size_t length = 0;
    EXPECT_TRUE(disc.string_pack_bytes(&pack, &length));
    // A pack starts with a 4-byte tag and a 32-bit count of its entries, so 8 bytes are the least
    // it can have.
    EXPECT_GE(length, 8u);
    EXPECT_GT(disc.leadout(usa), 0u);

    // The guest reads the merged disc through the hook: its descriptor is not the USA one.
    uint8_t merged[2352], plain[2352];
    ASSERT_EQ(disc.read_sector(usa, 16, merged), 1);
    // Reads the physical disc directly, past the module, to have the USA descriptor to compare
    // with.
    ASSERT_TRUE(cd_image_read_raw(usa, 16, plain));
    EXPECT_NE(std::memcmp(merged, plain, sizeof merged), 0);

    // Closing and reopening verifies again; the slots moved once.
    disc.closed(usa);
    // Closing drops the verdict, and the language with it, but not the chosen path, so the next
    // call can verify again.
    EXPECT_EQ(disc.verify_state(), VerifyState::none);
    EXPECT_EQ(disc.current_language(), "");
    EXPECT_TRUE(disc.verify_disc(usa));
    // Two verifications but one entry: the folder is the slot folder with the language's name
    // added, and moving it again would give slots/French/French.
    EXPECT_EQ(seen.configured, std::vector<std::string>{"slots/French"});
}

TEST_F(LanguageDiscTest, TheSaveFolderWaitsForConfiguredSlots) {
    LanguageDisc disc(kServices);
    disc.choose_disc(discs().french);
    // The disc itself verifies, but with no entry word the save folder is left alone until a later
    // call finds one.
    seen.entry_word = 0;
    EXPECT_TRUE(disc.verify_disc(usa));
    EXPECT_TRUE(seen.configured.empty());
    seen.entry_word = 0x80010000;
    EXPECT_TRUE(disc.verify_disc(usa));  // the cached verdict, and now the folder
    EXPECT_EQ(seen.configured, std::vector<std::string>{"slots/French"});
}

TEST_F(LanguageDiscTest, RefusedDiscsFallThroughToTheUsaDisc) {
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {"/no/such/disc.cue",
         "vantorque: the language disc /no/such/disc.cue was refused: the image could not be opened\n"},
        {discs().bare, "vantorque: the language disc " + discs().bare +
                          " was refused: one of the discs has no Vantorque files\n"},
    };
    for (const auto& c : cases) {
        LanguageDisc disc(kServices);
        disc.choose_disc(c.path);
        uint8_t buffer[2352];
        ::testing::internal::CaptureStderr();
        // The first sector read is what starts the verification here. A 0 says that the module did
        // not serve the sector, so the USA disc's own is used.
        EXPECT_EQ(disc.read_sector(usa, 16, buffer), 0) << c.path;
        EXPECT_EQ(disc.leadout(usa), 0u);  // the cached verdict: no second line
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
        // With no language expected a refused disc does not stop the start.
        EXPECT_EQ(disc.start_with_verified_disc(), 1) << "no language expected";
    }
}

// The disc as the guest reads it through the module's hooks.
struct Hooked : vantorque::DiscImage {
    // Holds a reference and a plain pointer, so both the LanguageDisc and the image must outlive
    // it.
    Hooked(LanguageDisc& disc, cd_image* image) : disc(disc), image(image) {}
    // Just 1 counts as read: a 0, which leaves the sector to the USA disc, is a failure here and
    // cannot pass for merged data.
    bool read(uint32_t sector, uint8_t* buffer) override { return disc.read_sector(image, sector, buffer) == 1; }
    uint32_t sector_count() const override { return disc.leadout(image); }
    LanguageDisc& disc;
    cd_image* image;
};

// The identity sits where the game keeps WAD.IN's index and the movie table in main RAM.
std::vector<uint8_t> memory_with(const vantorque::IdentityBlock& block, size_t length) {
    // Room for both parts first, since 481352 + 1620 = 482972 is where the index ends; the cut to
    // the wanted length comes after the copies. The block is the 1620 index bytes followed by 120
    // of the movie table.
    std::vector<uint8_t> memory(std::max<size_t>(length, 482972), 0);
    std::memcpy(memory.data() + 481352, block.data(), 1620);
    std::memcpy(memory.data() + 356380, block.data() + 1620, 120);
    memory.resize(length);
    return memory;
}

TEST_F(LanguageDiscTest, AMemoryImageMatchesTheDiscInUse) {
    vantorque::IdentityBlock usa_block{};
    vantorque::IsoImage usa_image(usa);
    ASSERT_TRUE(vantorque::read_identity_block(usa_image, usa_block));
    LanguageDisc plain(kServices);
    ASSERT_EQ(plain.start_with_verified_disc(), 1);
    EXPECT_EQ(plain.disc_identity_matches(memory_with(usa_block, 2 << 20).data(), 2 << 20), 1);
    // One byte short of the end of the index, so the memory cannot be compared in full and the
    // answer is 0, although all the bytes present agree.
    EXPECT_EQ(plain.disc_identity_matches(memory_with(usa_block, 482971).data(), 482971), 0);
    EXPECT_EQ(plain.disc_identity_matches(memory_with({}, 2 << 20).data(), 2 << 20), 0);
    // Without a current disc there is nothing to compare with, so the memory that matched above no
    // longer does.
    seen.current = nullptr;
    EXPECT_EQ(plain.disc_identity_matches(memory_with(usa_block, 2 << 20).data(), 2 << 20), 0);
    seen.current = usa;

    // With the language disc verified, the memory must hold the merged disc's identity.
    LanguageDisc french(kServices);
    french.choose_disc(discs().french);
    ASSERT_EQ(french.start_with_verified_disc(), 1);
    // The merged disc exists only as what read_sector answers, so its identity has to be read
    // through the module.
    Hooked merged(french, usa);
    vantorque::IdentityBlock merged_block{};
    ASSERT_TRUE(vantorque::read_identity_block(merged, merged_block));
    // If the two blocks were equal, the checks below could not tell which disc the memory was
    // compared with.
    ASSERT_NE(merged_block, usa_block);
    EXPECT_EQ(french.disc_identity_matches(memory_with(merged_block, 2 << 20).data(), 2 << 20), 1);
    EXPECT_EQ(french.disc_identity_matches(memory_with(usa_block, 2 << 20).data(), 2 << 20), 0);
    EXPECT_EQ(french.disc_identity_matches(memory_with(merged_block, 482971).data(), 482971), 0);
}

}  // namespace

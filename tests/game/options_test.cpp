// The game's own options forced and given back, the card choice over real card images,
// the memory-card phrases reworded, and each feature's line when its hooks are refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "config/settings/settings_record.h"
#include "devices/sio/memcard.h"
#include "fake_guest.h"
#include "game/screens/card_choice.h"
#include "game/screens/retail_options.h"
#include "game/screens/save_words.h"

namespace {

namespace ro = vantorque::retail_options;
constexpr uint32_t kMusicWord = 0x800714F4u, kSoundWord = 0x8007150Cu, kSwayWord = 0x800717B0u;

struct Options : ::testing::Test {
    void SetUp() override {
        fake::reset();
        ro::reset();
    }
    void apply() {
        // Setting a value only makes a request. This is the step that writes it to the guest's
        // word, from a context that passes for the game's own code.
        cpu_state c = fake::context();
        ro::apply(&c, 0x8001C044u);
    }
};

TEST_F(Options, ForcedMusicRemembersTheGamesValueAndGivesItBack) {
    fake::write32(kMusicWord, 6);
    ro::set_value(ro::kMusic, 3);
    apply();
    EXPECT_EQ(fake::read32(kMusicWord), 3u);
    // -1 withdraws the forced value. The remembered one is written back only if the word still
    // holds what was forced.
    ro::set_value(ro::kMusic, -1);
    apply();
    EXPECT_EQ(fake::read32(kMusicWord), 6u) << "3 still stood: the game's 6 comes back";

    ro::set_value(ro::kMusic, 3);
    apply();
    fake::write32(kMusicWord, 4);  // the game's own menu changed it meanwhile
    ro::set_value(ro::kMusic, -1);
    apply();
    EXPECT_EQ(fake::read32(kMusicWord), 4u) << "the game's own change is kept";
}

TEST_F(Options, AGameChangeWaitsForTheNextRequestThenIsRemembered) {
    fake::write32(kSoundWord, 6);
    ro::set_value(ro::kSound, 2);
    apply();
    fake::write32(kSoundWord, 5);
    apply();
    EXPECT_EQ(fake::read32(kSoundWord), 5u) << "no request, no write";
    // The same value again still counts as a new request. It writes 2, and the 5 found in the word
    // replaces the 6 remembered before.
    ro::set_value(ro::kSound, 2);
    apply();
    EXPECT_EQ(fake::read32(kSoundWord), 2u);
    ro::set_value(ro::kSound, -1);
    apply();
    EXPECT_EQ(fake::read32(kSoundWord), 5u) << "the game's new value was remembered";
}

TEST_F(Options, ValuesAreClamped) {
    struct Case {
        int index, value, stored;
    };
    // Volumes stop at 7 and sway at 2, while anything below 0 becomes -1, which means not forced.
    const Case cases[] = {{ro::kMusic, 12, 7}, {ro::kSway, 5, 2}, {ro::kSound, -9, -1}, {ro::kSway, 0, 0}};
    for (const Case& c : cases) {
        ro::set_value(c.index, c.value);
        EXPECT_EQ(ro::forced_value(c.index), c.stored) << c.index << " " << c.value;
    }
}

// Sway 2 and sway 0 both put 0 in the game's word, so the word alone can't tell them apart. The
// difference is in the hook, which clears a register at four places in the game's code only for
// sway 0.
TEST_F(Options, SwayTwoWritesZeroWithoutCancellingAndZeroCancels) {
    struct Case {
        int sway;
        bool cancels;
    };
    for (const Case& c : {Case{2, false}, Case{0, true}, Case{1, false}}) {
        // Starts at 1, so that a written 0 shows.
        fake::write32(kSwayWord, 1);
        ro::reset();
        ro::set_value(ro::kSway, c.sway);
        apply();
        EXPECT_EQ(fake::read32(kSwayWord), c.sway == 1 ? 1u : 0u) << c.sway;
        const struct {
            uint32_t pc;
            int reg;
        } sites[] = {{0x8003EA90u, 22}, {0x8003EB08u, 21}, {0x80039378u, 3}, {0x8003EAC4u, 3}};
        for (const auto& s : sites) {
            cpu_state ctx = fake::context();
            ctx.r[s.reg] = 0x1234;
            ro::sway_zero_hook(&ctx, s.pc);
            EXPECT_EQ(ctx.r[s.reg], c.cancels ? 0u : 0x1234u) << c.sway << " at " << std::hex << s.pc;
        }
    }
}

TEST_F(Options, TheStoredSettingsGiveTheForcedValues) {
    struct Case {
        const char* what;
        int music, sound, sway;  // -100: not in the settings
        bool replay;
        int forced[3];
    };
    // With nothing stored the volumes stay the game's own but sway is forced to 1, except in a
    // capsule replay, which forces nothing. The stored sound volume of 9 is clamped to 7.
    const Case cases[] = {
        {"none stored", -100, -100, -100, false, {-1, -1, 1}},
        {"none stored, a capsule replay", -100, -100, -100, true, {-1, -1, -1}},
        {"all stored", 3, 9, 0, false, {3, 7, 0}},
    };
    for (const Case& c : cases) {
        user_settings s;
        // A setting that is not chosen stays unset, which is different from one chosen as -1.
        if (c.music != -100) s.game.music_volume.choose(c.music);
        if (c.sound != -100) s.game.sound_volume.choose(c.sound);
        if (c.sway != -100) s.game.camera_sway.choose(c.sway);
        ro::apply_settings(s, c.replay);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ro::forced_value(i), c.forced[i]) << c.what << " " << i;
    }
    // Uses the request left by the last case, whose stored sway is 0.
    fake::write32(kSwayWord, 1);
    apply();
    EXPECT_EQ(fake::read32(kSwayWord), 0u) << "the request was made: sway 0 written";
}

// Three contexts must be turned away: one whose r28, the global pointer, is not the game's, one
// without a write function, and a shadow pass. None of them may use up the request, because the
// last apply still has to write 3.
TEST_F(Options, OutsideTheGamesCodeNothingIsWritten) {
    fake::write32(kMusicWord, 6);
    ro::set_value(ro::kMusic, 3);
    cpu_state other = fake::context();
    other.r[28] = 0x80010000u;
    ro::apply(&other, 0x8001C044u);
    cpu_state bare = fake::context();
    bare.write32 = nullptr;
    ro::apply(&bare, 0x8001C044u);
    fake::shadow = true;
    apply();
    EXPECT_EQ(fake::read32(kMusicWord), 6u);
    fake::shadow = false;
    apply();
    EXPECT_EQ(fake::read32(kMusicWord), 3u) << "the request was kept for the game's own code";
}

TEST_F(Options, AfterAStateLoadTheGamesValueIsTakenAnew) {
    fake::write32(kMusicWord, 6);
    ro::set_value(ro::kMusic, 3);
    apply();
    fake::write32(kMusicWord, 3);  // the loaded state's word happens to equal the forced one
    // Without this the word's 3 would pass for the forced value still standing, and withdrawing it
    // would write back the 6 from before the load.
    ro::forget_game_values();
    apply();
    ro::set_value(ro::kMusic, -1);
    apply();
    EXPECT_EQ(fake::read32(kMusicWord), 3u) << "6 belonged to the state before the load";
}

TEST_F(Options, EffectiveValueReadsTheGameWithoutAForcedOne) {
    struct Case {
        int index;
        uint32_t word;
        int forced, effective;
    };
    // A volume outside 0 to 7, such as 9 or 0xFFFFFFFF, counts as 5. A sway word of 0 reads as 2,
    // not 0, since 2 is the setting that writes 0 without cancelling. A forced value wins over
    // whatever the word holds.
    const Case cases[] = {
        {ro::kMusic, 9, -1, 5}, {ro::kMusic, 7, -1, 7}, {ro::kSound, 0xFFFFFFFFu, -1, 5},
        {ro::kSway, 1, -1, 1},  {ro::kSway, 0, -1, 2},  {ro::kMusic, 9, 2, 2},
    };
    for (const Case& c : cases) {
        fake::write32(c.index == ro::kMusic ? kMusicWord : c.index == ro::kSound ? kSoundWord : kSwayWord, c.word);
        // Nothing is applied here: the forced value counts from the moment it is set.
        ro::set_value(c.index, c.forced);
        EXPECT_EQ(ro::effective_value(c.index), c.effective) << c.index << " " << c.word;
    }
    ro::set_value(ro::kMusic, 2);
    // The music word is still 9 from the last case, which counts as 5, although 2 is forced.
    fake::shadow = true;
    EXPECT_EQ(ro::effective_value(ro::kMusic), 5) << "a shadow pass sees the game's own word";
}

// Card images made by the card code itself, with this game's save written into a frame.
struct CardChoice : ::testing::Test {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "vt_card_choice";
    void SetUp() override {
        fake::reset();
        // Clears what an interrupted run may have left, since an old image with a save on it would
        // change the answers.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const memcard_paths paths{nullptr, 1, nullptr, 1};
        memcard_load(folder.c_str(), &paths);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // Must return void, because a failed ASSERT_EQ leaves the function with a plain return.
    static void save_on(int slot, uint32_t frame_index, const char* name = "BASLUS-09921VANTORQE") {
        uint8_t frame[MEMCARD_SECTOR_SIZE] = {};
        // In a card's directory frame 0x51 marks the first block of a file in use. The file name
        // starts at byte 10 and is exactly 20 characters, so no terminator is copied and the
        // zeroed frame ends it.
        frame[0] = 0x51;
        std::memcpy(frame + 10, name, 20);
        ASSERT_EQ(memcard_write_sector(slot, frame_index, frame), 0);
    }
    // Writes the menu mode and the slot word, runs the hook and returns the slot word, so each
    // call starts from its own values and not from the last answer.
    static uint32_t choose(uint32_t mode, uint32_t slot_word = 0) {
        fake::write32(0x80071420u, mode);
        fake::write32(0x800715D8u, slot_word);
        cpu_state c = fake::context();
        vantorque::card_choice::menu_hook(&c, 0x8001C044u);
        return fake::read32(0x800715D8u);
    }
};

TEST_F(CardChoice, OnlyASaveOnTheSecondCardAlonePointsTheMenuThere) {
    EXPECT_EQ(choose(1), 0u) << "no save anywhere";
    // Frame 15 is the last directory frame, so the search has to go all the way to the end.
    save_on(1, 15);
    // This check and the next run while only card 2 has the save, so the mode or the slot word is
    // the sole reason for no change.
    EXPECT_EQ(choose(2), 0u) << "another menu mode";
    EXPECT_EQ(choose(1, 7), 7u) << "a card already named";
    EXPECT_EQ(choose(1), 1u) << "a save on card 2 only";
    save_on(0, 1);
    EXPECT_EQ(choose(1), 0u) << "both cards";
}

TEST_F(CardChoice, OtherFramesDoNotCount) {
    // Differs from this game's name in the last character only, so all 20 must be compared.
    save_on(1, 3, "BASLUS-09921VANTORQX");
    EXPECT_FALSE(vantorque::card_choice::card_has_save(1)) << "another game's name";
    save_on(0, 2);
    EXPECT_TRUE(vantorque::card_choice::card_has_save(0));
    EXPECT_EQ(choose(1), 0u) << "card 1 only";
    EXPECT_FALSE(vantorque::card_choice::card_has_save(2)) << "no third slot";
}

TEST(SaveWords, PhrasesAreRewordedInPlaceAndOthersLeftAlone) {
    struct Case {
        std::string text, after;
    };
    // The new words are never longer than the old, so they fit in place with their terminator. NO
    // SAVE DATA ends two bytes sooner than NO MEMORY CARD, and the old final D remains after the
    // zero. The last two cases are one character too long and one too short, and must not match.
    const Case cases[] = {
        {"FORMATING ggg", std::string("RESETTING ggg\0", 14)},
        {"FORMATTING ggg", std::string("RESETTING ggg\0\0", 15)},
        {"NO MEMORY CARD", std::string("NO SAVE DATA\0D", 14)},
        {"FORMAT CARD IN RIGHT SLOT f", std::string("RESET SAVE DATA f\0", 18)},
        {"FORMATING gggg", "FORMATING gggg"},
        {"NO MEMORY CAR", "NO MEMORY CAR"},
    };
    for (const Case& c : cases) {
        fake::reset();
        fake::put(0x80020000u, c.text);
        cpu_state ctx = fake::context();
        ctx.r[4] = 0x80020000u;
        vantorque::save_words::text_hook(&ctx, 0x80044A10u);
        EXPECT_EQ(fake::get(0x80020000u, c.after.size()), c.after) << c.text;
    }
}

TEST(SaveWords, AnUnterminatedTextIsLeftAlone) {
    fake::reset();
    // Forty letters with no zero among them: the search for the end must give up and write
    // nothing.
    const std::string long_text(40, 'F');
    fake::put(0x80020000u, long_text);
    cpu_state ctx = fake::context();
    ctx.r[4] = 0x80020000u;
    vantorque::save_words::text_hook(&ctx, 0x80044BDCu);
    EXPECT_EQ(fake::get(0x80020000u, 40), long_text);
    ctx.r[4] = 0;
    vantorque::save_words::text_hook(&ctx, 0x80044BDCu);  // no text: nothing read
}

TEST(Registration, EachRefusalPrintsItsFeaturesLine) {
    // refuse_at counts from 0, with -1 refusing none, and asked is how many registrations were
    // tried. The options stop at the first refusal, so refusing number 5 gives 6 tries out of 8.
    // The save words try their second hook even when the first is refused, so both rows give 2.
    struct Case {
        const char* what;
        bool (*reg)(const vantorque::screens::Registry&);
        int refuse_at;
        size_t asked;
        std::string line;
    };
    const Case cases[] = {
        {"options, first", vantorque::retail_options::register_hooks, 0, 1,
         "vantorque: failed to register the original options hooks\n"},
        {"options, an instruction hook", vantorque::retail_options::register_hooks, 5, 6,
         "vantorque: failed to register the original options hooks\n"},
        {"options, all", vantorque::retail_options::register_hooks, -1, 8, ""},
        {"card choice", vantorque::card_choice::register_hooks, 0, 1,
         "vantorque: no card choice hook, saves on the right card alone stay out of reach\n"},
        {"save words, first", vantorque::save_words::register_hooks, 0, 2,
         "vantorque: failed to register the save words hook at 0x80044A10\n"},
        {"save words, second", vantorque::save_words::register_hooks, 1, 2,
         "vantorque: failed to register the save words hook at 0x80044BDC\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const bool ok = c.reg(fake::Refusing::registry(c.refuse_at));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line) << c.what;
        // Success and silence go together: a line is printed exactly when registration reports
        // failure.
        EXPECT_EQ(ok, c.line.empty()) << c.what;
        EXPECT_EQ(fake::Refusing::pcs.size(), c.asked) << c.what;
    }
}

}  // namespace

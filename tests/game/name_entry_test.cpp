// Keyboard name entry on hand-built hook contexts: keys queued, written into the game's
// name buffer at the routine's next entry, held back from the game's keyboard mapping.
#include <gtest/gtest.h>

#include "fake_guest.h"
#include "devices/input/host_pad_sample.h"
#include "game/glue/entries.h"
#include "game/screens/name_entry.h"

namespace {

namespace ne = vantorque::name_entry;
constexpr int kScB = 5, kScReturn = 40, kScBackspace = 42, kScKeypad7 = 95, kScMinus = 45;
// The keypad's keycode is its scancode with bit 30 set: 95 is 0x5F.
constexpr int32_t kKeypad7 = 0x4000005F;
// CPU cycles in one vblank: 33,868,800 a second divided by 60.
constexpr uint64_t kVblank = 564480;

struct NameEntry : ::testing::Test {
    void SetUp() override {
        fake::reset();
        ne::reset();
        // State 5 is the one in which the entry takes characters. The hook sees it only at the
        // next enter(), so each test enters once before pressing keys.
        fake::write32(ne::kStateWord, 5);
    }
    // The game's routine entered once, as it is every frame on the name screen.
    cpu_state enter() {
        cpu_state c = fake::context();
        // Any nonzero value, so that a test can see whether the hook cleared r4.
        c.r[4] = 0x1234;
        ne::entry_hook(&c, 0x8001C484u);
        return c;
    }
    // Returns what the key-down gave; the release's answer is dropped. The key is only queued
    // here, and the name buffer changes at the next enter().
    static bool press(int sc, int32_t key, bool plain = true) {
        const bool consumed = ne::key_event(sc, key, true, plain);
        ne::key_event(sc, key, false, true);
        return consumed;
    }
    static void type(const std::string& letters) {
        // Scancode 4 is a and the rest follow in order, so only lowercase letters can be typed
        // this way.
        for (char ch : letters) press(4 + (ch - 'a'), ch);
    }
    // Reads all eight bytes whatever they hold, because 0 is the code of the letter a and not an
    // end mark.
    static std::string name() { return fake::get(ne::kNameBuffer, 8); }
};

// Letters are 0 to 25, digits 26 to 35 and the blank 36, so keypad 7 gives 26 + 7 = 33. When the
// keycode is not ASCII the scancode decides: 20 gives 20 - 4 = 16.
TEST_F(NameEntry, KeysGiveTheGamesCharacterCodes) {
    struct Case {
        const char* what;
        int scancode;
        int32_t keycode;
        int code;  // -1: not a name key
    };
    const Case cases[] = {
        {"a", 4, 'a', 0},
        {"b", kScB, 'b', 1},
        {"B with Shift", kScB, 'B', 1},
        {"keypad 7", kScKeypad7, kKeypad7, 33},
        {"0 on the number row", 39, '0', 26},
        {"keypad 0", 98, 0x40000062, 26},
        {"blank", 44, ' ', 36},
        {"a letter without an ASCII keycode", 20, 0x40000200, 16},
        {"9 on the number row of another layout", 38, 0xE7, 35},
        {"minus", kScMinus, '-', -1},
        {"an arrow key", 80, 0x40000050, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        enter();
        EXPECT_EQ(press(c.scancode, c.keycode), c.code >= 0) << c.what;
        enter();
        // The cursor has to be checked as well as the buffer: an a writes 0, which looks the same
        // as nothing written.
        EXPECT_EQ(fake::read32(ne::kCursorWord), c.code >= 0 ? 1u : 0u) << c.what;
        if (c.code >= 0) EXPECT_EQ(uint8_t(name()[0]), c.code) << c.what;
    }
}

TEST_F(NameEntry, TheNameHoldsEightCharactersAtMost) {
    enter();
    // All ten are pressed before the routine runs again, so the limit must hold while the queue is
    // written out: i and j are lost.
    type("abcdefghij");
    const cpu_state c = enter();
    EXPECT_EQ(name(), std::string("\0\1\2\3\4\5\6\7", 8));
    EXPECT_EQ(fake::read32(ne::kCursorWord), 8u);
    EXPECT_EQ(c.r[4], 0u) << "the game's own keyboard reading is turned off this frame";
}

TEST_F(NameEntry, BackspaceAndReturnOnlyWhereTheyMeanSomething) {
    enter();
    press(kScBackspace, 8);
    enter();
    EXPECT_EQ(fake::read32(ne::kCursorWord), 0u) << "Backspace at cursor 0";
    EXPECT_EQ(name(), std::string(8, '\0'));

    type("ab");
    press(kScBackspace, 8);
    enter();
    EXPECT_EQ(fake::read32(ne::kCursorWord), 1u);
    // 0x24 is 36, the blank's code, and the 0 before it is the a that stays.
    EXPECT_EQ(name().substr(0, 2), std::string("\0\x24", 2)) << "the blank left where b stood";

    EXPECT_FALSE(press(kScReturn, '\r')) << "Return still reaches the game";
    enter();
    // Return moves the cursor to 8, the end of the name, even though the key is not consumed.
    EXPECT_EQ(fake::read32(ne::kCursorWord), 8u);

    // A cursor short of 8 makes it visible if Return wrongly finished the name here.
    fake::write32(ne::kCursorWord, 2);
    fake::write32(ne::kStateWord, 6);
    enter();
    press(kScReturn, '\r');
    enter();
    EXPECT_EQ(fake::read32(ne::kCursorWord), 2u) << "state 6: Return finishes nothing";
    EXPECT_EQ(fake::read32(ne::kStateWord), 6u);
}

TEST_F(NameEntry, AKeyWithCtrlIsNotConsumed) {
    enter();
    EXPECT_FALSE(press(kScB, 'b', false));
    enter();
    EXPECT_EQ(fake::read32(ne::kCursorWord), 0u);
}

TEST_F(NameEntry, TheEntryGoesStaleEightVblanksAfterTheRoutineRan) {
    enter();
    // Age counts from the routine's last run, and pressing a key does not renew it. One cycle
    // short of 8 vblanks, 4,515,840 cycles, the entry is live; at exactly 8 it is stale.
    fake::cycles += 8 * kVblank - 1;
    EXPECT_TRUE(ne::takes_text_keys());
    EXPECT_TRUE(press(kScB, 'b'));
    fake::cycles += 1;
    EXPECT_FALSE(ne::takes_text_keys());
    EXPECT_FALSE(press(kScB, 'b')) << "stale: keys go to the game";
    enter();
    EXPECT_EQ(fake::read32(ne::kCursorWord), 0u) << "the key queued before is dropped with the stale queue";
}

TEST_F(NameEntry, OutsideTheNameScreenKeysGoToTheGame) {
    fake::write32(ne::kStateWord, 4);
    enter();
    EXPECT_FALSE(ne::takes_text_keys());
    EXPECT_FALSE(press(kScB, 'b'));
}

TEST_F(NameEntry, ATypedKeyStaysHeldBackUntilReleased) {
    enter();
    uint8_t keys[600] = {}, out[600];
    keys[kScB] = 1;
    keys[kScMinus] = 1;
    // An index past the 512 scancodes, to test the end of the array.
    keys[550] = 1;
    // Only the key-down is sent, so B counts as typed and still down when the screen closes.
    ASSERT_TRUE(ne::key_event(kScB, 'b', true, true));
    vantorque_filter_key_state(keys, out, 600);
    EXPECT_EQ(out[kScB], 0) << "typed into the name";
    EXPECT_EQ(out[kScMinus], 0) << "a text key while the entry takes them";
    EXPECT_EQ(out[550], 1) << "beyond the scancodes: copied";
    EXPECT_EQ(vantorque_fast_forward_key(), -1);

    fake::write32(ne::kStateWord, 0);  // the name screen closes with B still down
    enter();
    vantorque_filter_key_state(keys, out, 600);
    EXPECT_EQ(out[kScB], 0) << "still held back";
    EXPECT_TRUE(ne::key_held_back(kScB));
    EXPECT_EQ(vantorque_fast_forward_key(), -1);

    // No release event is sent: the filter ends the hold by itself once it sees B up in the key
    // state. Without this pass B would stay hidden from the game.
    keys[kScB] = 0;
    vantorque_filter_key_state(keys, out, 600);
    keys[kScB] = 1;
    vantorque_filter_key_state(keys, out, 600);
    EXPECT_EQ(out[kScB], 1) << "released and pressed again outside the entry";
    EXPECT_EQ(vantorque_fast_forward_key(), kScB);
}

TEST_F(NameEntry, TheKeyGlueGoesToTheNameEntry) {
    enter();
    EXPECT_EQ(vantorque_key_event(kScB, 'b', 1, 1), 1);
    // A release is never reported as consumed, even for a key whose press was.
    EXPECT_EQ(vantorque_key_event(kScB, 'b', 0, 1), 0);
    enter();
    EXPECT_EQ(name()[0], 1);
}

TEST_F(NameEntry, AStateLoadEmptiesTheQueue) {
    enter();
    press(kScB, 'b');
    // No cycles have passed, so the queue is not stale; the reset alone must drop the b.
    ne::reset_after_load();
    enter();
    EXPECT_EQ(fake::read32(ne::kCursorWord), 0u);
}

}  // namespace

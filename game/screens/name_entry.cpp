/*
 * Moves typed keys from the host's key events into the guest's name buffer by way of a queue in S.
 * key_event turns a key into an item and queues it, and entry_hook applies the queue to the
 * buffer, the cursor and the state word. filter_key_state hides the same keys from the game's
 * mapping. All of this depends on entry_hook having run within the last kStaleCycles; otherwise
 * queued keys are dropped and new ones are not taken.
 */
#include "game/screens/name_entry.h"

#include <bitset>

namespace vantorque::name_entry {
namespace {

constexpr uint64_t kStaleCycles = 4515840;     // 8 NTSC vertical blanks
constexpr uint64_t kForgetDownCycles = 67737600;  // 120 of them
constexpr int kQueueSize = 32;
constexpr int kNameLength = 8;
// An item has its character code in the high byte and its kind in the low byte. Here the code is
// 0x24, the blank that the two deleting kinds write.
constexpr uint16_t kFinish = 0x2403, kBackspace = 0x2401, kDelete = 0x2402;
enum Kind { kCharacter = 0, kBackspaceKind = 1, kDeleteKind = 2, kFinishKind = 3 };
constexpr uint8_t kBlank = 36, kFirstDigit = 26;
// SDL scancodes.
constexpr int kA = 4, kZ = 29, k1 = 30, k9 = 38, k0 = 39, kReturn = 40, kBackspaceKey = 42, kSpace = 44,
              kDeleteKey = 76, kKeypadEnter = 88, kKeypad1 = 89, kKeypad9 = 97, kKeypad0 = 98, kNonUsBackslash = 100;

// down holds the keys taken for the name and not yet released. held_back holds those reported up
// to the game, and outlives both the name screen and a load. consumed counts the keys queued since
// the queue was last emptied.
struct NameEntryState {
    uint16_t queue[kQueueSize];
    int length = 0;
    bool seen = false, active = false, typing = false;
    std::bitset<512> down, held_back;
    uint64_t consumed = 0;
    uint64_t last_hook = 0, last_key = 0;
} S;

uint64_t now() { return screens::guest().now_cycles(); }
// The subtraction is unsigned, so a clock that has gone back behind last_hook also counts as
// stale.
bool recently_served() { return S.seen && now() - S.last_hook < kStaleCycles; }
bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

void empty_queue() {
    S.length = 0;
    S.consumed = 0;
}

// The keys that name keys can come from: letters, digits, blank and the symbol row, the
// keypad's digits and the key beside left Shift.
bool name_scancode(int sc) { return in(sc, kA, k0) || in(sc, kSpace, 56) || in(sc, kKeypad1, kKeypad0) || sc == kNonUsBackslash; }

// The queued item of a key, or -1 for a key that types nothing into a name (A is item 0).
int item_of(int sc, int32_t k) {
    if (sc == kBackspaceKey) return kBackspace;
    if (sc == kDeleteKey) return kDelete;
    // The layout's own character is tried before the key's position. Scancode 4 with keycode 'q'
    // gives 16, while scancode 30 with keycode '&' falls through to 27, the digit 1.
    int code = -1;
    if (in(k, 'a', 'z')) code = k - 'a';
    else if (in(k, 'A', 'Z')) code = k - 'A';
    else if (in(k, '0', '9')) code = kFirstDigit + (k - '0');
    else if (k == ' ' || sc == kSpace) code = kBlank;
    else if (k >= 128 && in(sc, kA, kZ)) code = sc - kA;  // a layout whose letter has no ASCII code
    else if (in(sc, k1, k9)) code = kFirstDigit + 1 + (sc - k1);
    else if (in(sc, kKeypad1, kKeypad9)) code = kFirstDigit + 1 + (sc - kKeypad1);
    else if (sc == k0 || sc == kKeypad0) code = kFirstDigit;
    if (code < 0 || !name_scancode(sc)) return -1;
    return code << 8 | kCharacter;
}

bool held_back_key(int sc) { return name_scancode(sc) || sc == kBackspaceKey || sc == kDeleteKey; }

void push(uint16_t item) {
    if (S.length < kQueueSize) S.queue[S.length++] = item;
}

}  // namespace

void entry_hook(cpu_state* ctx, uint32_t) {
    // Must be tested before last_hook is renewed, or keys left from an earlier visit would be
    // typed here.
    if (!recently_served()) {
        empty_queue();
        S.down.reset();
    }
    S.last_hook = now();
    S.seen = true;
    const uint32_t s = ctx->read32(kStateWord);
    S.typing = s == 5;
    if (!in(int(s), 5, 7) || screens::shadow_pass_active()) {
        S.active = false;
        empty_queue();
        S.down.reset();
        return;
    }
    S.active = true;
    // A key up lost to the host (focus gone) must not keep the game's own keys off forever.
    if (S.down.any() && now() - S.last_key >= kForgetDownCycles) S.down.reset();
    if (S.length == 0 && S.down.none()) return;
    // A key pressed and released between two calls is no longer in down, but consumed still tells
    // of it.
    if (S.consumed != 0 || S.down.any()) ctx->r[screens::kA0] = 0;

    uint32_t r = std::min<uint32_t>(ctx->read32(kCursorWord), kNameLength);
    bool changed = false;
    // With the cursor at 3, backspace blanks index 2 and leaves the cursor there; delete blanks
    // index 3 and does not move it. At 8 the name is full and characters are skipped.
    for (int i = 0; i < S.length; ++i) {
        const uint16_t item = S.queue[i];
        const int kind = item & 0xFF;
        const uint32_t code = item >> 8;
        if (kind == kFinishKind) {
            if (s != 5) continue;
            r = kNameLength;
        } else if (kind == kBackspaceKind) {
            if (r == 0) continue;
            ctx->write8(kNameBuffer + --r, code);
        } else {
            if (r >= kNameLength) continue;
            ctx->write8(kNameBuffer + r, code);
            if (kind == kCharacter) ++r;
        }
        changed = true;
    }
    empty_queue();
    if (changed) {
        ctx->write32(kCursorWord, r);
        // An edit made in state 6 or 7 takes the game back to state 5 as well.
        ctx->write32(kStateWord, 5);
    }
}

bool key_event(int sc, int32_t k, bool down, bool plain) {
    if (!recently_served()) {
        S.typing = false;
        S.active = false;
        empty_queue();
        S.down.reset();
    }
    if (sc == kReturn || sc == kKeypadEnter) {
        if (down && plain && S.typing) push(kFinish);
        return false;  // the game still sees it
    }
    const int item = item_of(sc, k);
    if (item < 0) return false;
    S.last_key = now();
    // A release clears its bits even when the screen is inactive, so that no key stays marked as
    // down, and it is passed on.
    if (!down) {
        S.down.reset(size_t(sc));
        S.held_back.reset(size_t(sc));
        return false;
    }
    if (!S.active || !plain) return false;
    S.down.set(size_t(sc));
    S.held_back.set(size_t(sc));
    // With the queue full the key is still consumed, but it types nothing.
    if (S.length < kQueueSize) {
        ++S.consumed;
        push(uint16_t(item));
    }
    return true;
}

void filter_key_state(const uint8_t* in_keys, uint8_t* out, int count) {
    if (!in_keys || !out || count <= 0) return;
    if (screens::shadow_pass_active()) S.held_back.reset();
    const bool text = takes_text_keys();
    for (int i = 0; i < count; ++i) {
        if (i >= 512) {
            out[i] = in_keys[i];
            continue;
        }
        // A key pressed while text is taken stays hidden until it is released, even if the name
        // screen closes first.
        if (!in_keys[i]) S.held_back.reset(size_t(i));
        else if (text && held_back_key(i)) S.held_back.set(size_t(i));
        out[i] = S.held_back.test(size_t(i)) ? 0 : in_keys[i];
    }
}

bool takes_text_keys() {
    if (!recently_served() || screens::shadow_pass_active()) return false;
    // Reads the state word afresh, since S.active dates from the last entry_hook.
    return in(int(screens::guest().read32(kStateWord)), 5, 7);
}

bool key_held_back(int sc) { return sc >= 0 && sc < 512 && S.held_back.test(size_t(sc)); }

void reset_after_load() {
    // held_back is kept, so a key still pressed across the load does not reach the game.
    S.seen = S.typing = S.active = false;
    empty_queue();
    S.down.reset();
}

void reset() { S = NameEntryState{}; }

bool register_hooks(const screens::Registry& registry) {
    return registry.pc_hook("vantorque.name_entry", 0x8001C484u, entry_hook) != 0;
}

}  // namespace vantorque::name_entry

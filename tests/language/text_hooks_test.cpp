// The language texts and places in the running executable: the pack read against guest
// memory, the translation of running texts, the copies handed to the text routines and
// the positions corrected by call site.
#include <gtest/gtest.h>

#include <cstring>

#include "game/language/disc/le_bytes.h"
#include "game/language/disc/string_pack.h"
#include "game/language/text_hooks.h"

using namespace vantorque;
using namespace vantorque::language;

namespace {

// The window starts at kRam and FakeGuest backs 2 MiB of it, up to 0x80200000. kScratch lies
// inside, at offset 0x180000, so a copy the hooks write there can be read back from ram.
constexpr uint32_t kRam = 0x80000000u, kScratch = 0x80180000u;

// The guest as the hooks see it.
struct FakeGuest {
    std::vector<uint8_t> ram = std::vector<uint8_t>(2 << 20, 0);
    // A test changes these between hook calls, and the callbacks of kGuest read them anew at each
    // call. With allocates false the allocation callback answers 0, which stands for no memory
    // left.
    bool entry_reached = true, shadow = false, allocates = true;
    std::vector<uint8_t> pack;
    bool has_pack = true;
};
FakeGuest* guest = nullptr;

// The callbacks capture nothing and reach the fake through the global guest, so none may run while
// it is null. The unsigned a - kRam covers both ends in one comparison: an address below kRam
// wraps to a huge offset, reads as 0 and is not written.
const TextGuest kGuest{
    [](uint32_t a) -> uint32_t { return a - kRam < guest->ram.size() ? guest->ram[a - kRam] : 0; },
    [](uint32_t a, uint32_t v) {
        if (a - kRam < guest->ram.size()) guest->ram[a - kRam] = uint8_t(v);
    },
    [](uint32_t, uint32_t) { return guest->allocates ? kScratch : 0u; },
    [] { return int(guest->entry_reached); },
    [] { return int(guest->shadow); },
    [](const uint8_t** start, size_t* length) {
        *start = guest->pack.data();
        *length = guest->pack.size();
        return guest->has_pack;
    },
};

// Copies the closing NUL too, so a shorter text ends properly over a longer one. Nothing checks
// the range: the address must lie in the window with room for the text, and guest must be set.
void put_text(uint32_t address, const std::string& text) {
    std::memcpy(guest->ram.data() + (address - kRam), text.c_str(), text.size() + 1);
}

struct Pair {
    uint32_t address;
    std::string us, language;
};
// ra is the return address of a call, not the address of the call itself. match is either the
// register value to replace with value, or kAddPlace, which makes value an amount to add.
struct PlaceRow {
    uint32_t ra;
    int16_t match, value;
};

// A "VLP4" pack of the pairs (their US texts put into guest memory), places and signs.
std::vector<uint8_t> make_pack(const std::vector<Pair>& pairs, const std::vector<PlaceRow>& places = {},
                               const std::vector<std::array<uint8_t, 4>>& signs = {}) {
    // The four zero bytes hold the place of the entry count. The first entry therefore starts at
    // byte 8: address at 8, digest at 12, text length at 16 and text at 18, offsets the damage
    // cases rely on.
    std::vector<uint8_t> p{'V', 'L', 'P', '4', 0, 0, 0, 0};
    auto word = [&](uint32_t v) {
        // Growing comes first, because resize may move the buffer; data() is taken again
        // afterwards.
        p.resize(p.size() + 4);
        put_le32(p.data() + p.size() - 4, v);
    };
    auto half = [&](uint16_t v) {
        p.resize(p.size() + 2);
        put_le16(p.data() + p.size() - 2, v);
    };
    put_le32(p.data() + 4, uint32_t(pairs.size()));
    for (const Pair& e : pairs) {
        // The digest below is of this same text, so pack and memory agree until a test overwrites
        // the address. A test that wants a mismatch must do so after make_pack.
        put_text(e.address, e.us);
        word(e.address);
        word(pack_digest(e.us));
        half(uint16_t(e.language.size()));
        p.insert(p.end(), e.language.begin(), e.language.end());
    }
    word(uint32_t(places.size()));
    for (const PlaceRow& r : places) {
        word(r.ra);
        half(uint16_t(r.match));
        half(uint16_t(r.value));
    }
    word(uint32_t(signs.size()));
    for (const auto& s : signs) p.insert(p.end(), s.begin(), s.end());
    return p;
}

// Each test gets a new fixture, hence zeroed memory and hooks with nothing loaded. hooks is built
// before SetUp sets guest, so constructing it must not call back into the guest.
struct TextHooksTest : ::testing::Test {
    FakeGuest fake;
    TextHooks hooks{kGuest};
    void SetUp() override { guest = &fake; }
    void TearDown() override { guest = nullptr; }

    // Starts at depth 0, as for a whole running text. "(none)" tells a refused translation from
    // one that merely leaves part of the text as it was.
    std::string translated(const std::string& text) {
        std::string out;
        return hooks.tables().translate(text, 0, out) ? out : "(none)";
    }
    std::string guest_text(uint32_t address) { return reinterpret_cast<const char*>(&fake.ram[address - kRam]); }
};

TEST_F(TextHooksTest, RunningTextsAgainstTheirFormats) {
    // The bytes \x01 and \x02 in a language text name the first and second argument of the US
    // format, so the order can change: "x AND y" gives "y ET x". An argument of %s is itself
    // translated one depth further down.
    const std::vector<uint8_t> pack = make_pack({{0x80010000, "WORD %d", "MOT \x01"},
                                                 {0x80010020, "GO %s", "VA \x01"},
                                                 {0x80010040, "STOP", "ARRET"},
                                                 {0x80010060, "%c AND %c", "\x02 ET \x01"},
                                                 {0x80010080, "A %s-%d", "\x02 \x01"}});
    EXPECT_EQ(hooks.load_pack(pack.data(), 0), 0) << "a pack of no bytes";
    ASSERT_EQ(hooks.load_pack(pack.data(), uint32_t(pack.size())), 5);
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"WORD 12", "MOT 12"},
        {"WORD -3", "MOT -3"},
        {"WORD x", "(none)"},
        {"WORD -", "(none)"},
        {"STOP", "ARRET"},
        {"GO STOP", "VA ARRET"},             // depth 1
        {"GO GO STOP", "VA VA ARRET"},       // depth 2
        {"GO GO GO STOP", "VA VA VA STOP"},  // depth 3 stays
        {"x AND y", "y ET x"},
        {"A x-3", "3 x"},
        {"A x--3", "(none)"},  // "x" with -3 and "x-" with 3: ambiguous
    };
    for (const auto& c : cases) EXPECT_EQ(translated(c.text), c.want) << c.text;
}

TEST_F(TextHooksTest, PacksRefusedWhole) {
    const std::vector<uint8_t> good = make_pack({{0x80010000, "LOAD", "CHARGER"}}, {}, {{'k', 1, 'Q', 0}});
    // Each case changes one spot of the good pack. Byte 12 is the low byte of the first digest,
    // and the last four bytes are the single sign: code, length and two sign bytes. 0x801FFFA0 is
    // 96 bytes before the end of the window, one too few for a 96-byte text and its NUL.
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"one byte after the signs", [](std::vector<uint8_t>& p) { p.push_back(0); }},
        {"the signs cut short", [](std::vector<uint8_t>& p) { p.pop_back(); }},
        {"another marker", [](std::vector<uint8_t>& p) { p[3] = '3'; }},
        {"no entries", [](std::vector<uint8_t>& p) { put_le32(p.data() + 4, 0); }},
        {"513 entries", [](std::vector<uint8_t>& p) { put_le32(p.data() + 4, 513); }},
        {"another digest", [](std::vector<uint8_t>& p) { p[12] ^= 1; }},
        {"an address past the window", [](std::vector<uint8_t>& p) { put_le32(p.data() + 8, 0x801FFFA0); }},
        {"a sign code not a letter", [](std::vector<uint8_t>& p) { p[p.size() - 4] = '1'; }},
        {"a sign of length 1 with a second byte", [](std::vector<uint8_t>& p) { p.back() = 'Q'; }},
        {"a sign byte the font lacks", [](std::vector<uint8_t>& p) { p[p.size() - 2] = '!'; }},
    };
    for (const auto& c : cases) {
        // A new copy and new hooks per case keep one damage, or one load, from showing in the
        // next.
        std::vector<uint8_t> p = good;
        c.damage(p);
        TextHooks fresh(kGuest);
        EXPECT_EQ(fresh.load_pack(p.data(), uint32_t(p.size())), 0) << c.what;
    }
    // The undamaged pack loads, so the refusals above come from the damage. It also fills the
    // tables that must outlast the refused load further down.
    EXPECT_EQ(hooks.load_pack(good.data(), uint32_t(good.size())), 1);
    // A US text longer than 96 bytes in guest memory.
    std::vector<uint8_t> long_text = good;
    put_text(0x80010000, std::string(97, 'L'));
    EXPECT_EQ(hooks.load_pack(long_text.data(), uint32_t(long_text.size())), 0);
    EXPECT_EQ(translated("LOAD"), "CHARGER") << "a refused pack leaves the tables in force";
    fake.allocates = false;
    TextHooks no_scratch(kGuest);
    // With the US text back in memory, the missing scratch memory is the one thing left to refuse
    // the pack for.
    put_text(0x80010000, "LOAD");
    EXPECT_EQ(no_scratch.load_pack(good.data(), uint32_t(good.size())), 0);
}

TEST_F(TextHooksTest, TheTextHooksHandACopy) {
    fake.pack = make_pack({{0x80010000, "LOAD", "CHARGER"},
                           {0x80010100, std::string(90, 'S'), std::string(96, 'x')},
                           {0x80010200, std::string(91, 'T'), std::string(95, 'y') + "k"},
                           {0x80010300, "SHORT", std::string(94, 'z') + "k"}},
                          {}, {{'k', 2, 'S', 'S'}});
    cpu_state ctx{};
    // Not before the game's entry, nor in a shadow pass: and nothing is loaded meanwhile.
    for (const bool entry : {false, true}) {
        fake.entry_reached = entry;
        fake.shadow = entry;
        ctx.r[4] = 0x80010000;
        hooks.text_hook(&ctx, kTextPc);
        EXPECT_EQ(ctx.r[4], 0x80010000u);
        EXPECT_EQ(hooks.text_state(), 0);
    }
    // The loop left entry_reached true, so clearing shadow opens the way, and the first call below
    // fetches the pack.
    fake.shadow = false;
    const struct {
        uint32_t text;
        uint32_t pc;
        std::string copy;  // empty: the argument stays
    } cases[] = {
        {0x80010000, kTextPc, "CHARGER"},
        {0x80010100, kTextPc, std::string(96, 'x')},      // 96 bytes and the NUL
        {0x80010200, kTextPc, std::string(95, 'y') + "k"},
        {0x80010200, kSignTextPc, ""},  // 97 bytes with the sign
        {0x80010300, kSignTextPc, std::string(94, 'z') + "SS"},
        {0x80010400, kTextPc, ""},                        // a text with no translation
        {0x80010400, kSignTextPc, "BSSSS"},                // but signs at the large font's
    };
    put_text(0x80010400, "Bkk");
    for (const auto& c : cases) {
        // Wipes the previous copy, so a stale one cannot pass. 98 bytes are a text of 96, its NUL
        // at offset 96 and one guard byte at 97.
        std::memset(&fake.ram[kScratch - kRam], 0xEE, 98);
        ctx.r[4] = c.text;
        hooks.text_hook(&ctx, c.pc);
        if (c.copy.empty()) {
            EXPECT_EQ(ctx.r[4], c.text) << std::hex << c.text;
            continue;
        }
        ASSERT_EQ(ctx.r[4], kScratch) << std::hex << c.text;
        EXPECT_EQ(guest_text(kScratch), c.copy);
        if (c.copy.size() == 96) {
            EXPECT_EQ(fake.ram[kScratch - kRam + 97], 0xEE) << "nothing past the NUL";
        }
    }
    EXPECT_EQ(hooks.text_state(), 2);
    char out[8];
    EXPECT_TRUE(hooks.lookup_string("LOAD", out, 8));
    EXPECT_STREQ(out, "CHARGER");
    EXPECT_FALSE(hooks.lookup_string("LOAD", out, 7)) << "no room for the NUL";
    EXPECT_FALSE(hooks.lookup_string("Bkk", out, 8)) << "signs are the text hooks' alone";
}

TEST_F(TextHooksTest, ARefusedPackSaysSoOnceAndChangesNothing) {
    fake.pack = make_pack({{0x80010000, "LOAD", "CHARGER"}});
    // Same length as "LOAD" but another digest. It has to follow make_pack, which writes the
    // matching text.
    put_text(0x80010000, "LOAF");  // the executable running is not the pack's
    cpu_state ctx{};
    ctx.r[4] = 0x80010000;
    ::testing::internal::CaptureStderr();
    hooks.text_hook(&ctx, kTextPc);
    hooks.text_hook(&ctx, kTextPc);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vantorque: the strings of the language disc were refused\n");
    EXPECT_EQ(ctx.r[4], 0x80010000u);
    EXPECT_EQ(hooks.text_state(), 1);

    // New hooks are needed, since the first ones have already settled on state 1.
    TextHooks none(kGuest);
    fake.has_pack = false;
    ::testing::internal::CaptureStderr();
    none.text_hook(&ctx, kTextPc);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no language disc: silent";
    EXPECT_EQ(none.text_state(), 1);
}

// Writes a MIPS jal: opcode 3 in the top six bits, then the target's word index in 26 bits. A
// routine at 0x80012340 gives 0x0C0048D0.
void put_jal(uint32_t site, uint32_t routine) {
    put_le32(guest->ram.data() + (site - kRam), 0x0C000000u | ((routine >> 2) & 0x03FFFFFFu));
}

TEST_F(TextHooksTest, LayoutPlacesByCallSite) {
    fake.pack = make_pack({{0x80010000, "LOAD", "CHARGER"}},
                          {{0x80020008, 0, 99},  // replaced by the next row
                           {0x80020008, kAddPlace, 8},
                           {0x80020108, 40, 56},
                           {0x80020208, kAddPlace, 8}});
    // A jal returns past its delay slot, so the site is the row's ra minus 8. A place takes effect
    // only if the jal there calls the routine being hooked; the third site has a row yet calls
    // kTextPc, and its 100 stays.
    put_jal(0x80020000, kDrawPlacePc);
    put_jal(0x80020100, kPausePlacePc);
    put_jal(0x80020200, kTextPc);  // the site calls another routine
    const struct {
        uint32_t pc, ra;
        int reg;
        uint32_t before, after;
    } cases[] = {
        {kDrawPlacePc, 0x80020008, 5, 100, 108},
        {kDrawPlacePc, 0x80020008, 5, 108, 116},  // each call
        {kPausePlacePc, 0x80020108, 6, 40, 56},
        {kPausePlacePc, 0x80020108, 6, 41, 41},
        {kPausePlacePc, 0x80020008, 6, 100, 100},  // the site calls the other hooked routine
        {kDrawPlacePc, 0x80020208, 5, 100, 100},
        {kDrawPlacePc, 0x80020308, 5, 100, 100},  // no place
    };
    cpu_state ctx{};
    // Nothing remembers an earlier correction: an added place takes 100 to 108, and then 108 to
    // 116. A matched place changes 40 to 56 but leaves 41 alone.
    for (const auto& c : cases) {
        ctx.r[31] = c.ra;
        ctx.r[c.reg] = c.before;
        hooks.layout_hook(&ctx, c.pc);
        EXPECT_EQ(ctx.r[c.reg], c.after) << std::hex << c.ra;
    }
}

}  // namespace

/*
 * Loads game descriptions holding [[widescreen.cull.sxy]] sites and compares the outcome with the
 * expected refusal text, or with an empty string when the sites are valid. Sxy renders itself as
 * TOML, and edited() alters a valid site so that a row aims at one rule. Cases start from the
 * default triangle or from quad(), and wrapped() adds the prefix the site rules share. The second
 * test covers what a lone site cannot show: addresses shared between sites, the cap on their
 * number, and the record a loaded site leaves.
 */
#include "section_fixture.h"

namespace {

using namespace game_toml_test;
using namespace section_test;

// A fold site as the tests vary it; the defaults make a valid triangle: vertex
// registers 8, 9, 10 folded into $3 with the mask in $2, the consumer right after.
struct Sxy {
    std::string kind = "tri";
    std::vector<int> regs{8, 9, 10};
    std::vector<std::uint32_t> addresses{0x80010000, 0x80010004, 0x80010008};
    // The first AND joins vertex 8 with the mask in register 2; each later one reads register 3
    // and writes it back. Register 3 is the first operand in one and the second in the other, so
    // the default also shows that operand order is free.
    std::vector<std::uint32_t> words{and_(3, 8, 2), and_(3, 3, 9), and_(3, 10, 3)};
    std::uint32_t consumer = 0x8001000C;
    std::uint32_t consumer_word = bne(3, 0);

    // Each list is printed at its own length, so a test can make the three disagree and reach the
    // count rule. Addresses and words go out as quoted hex strings, registers as plain integers.
    std::string toml() const {
        std::string t = "[[widescreen.cull.sxy]]\nkind = \"" + kind + "\"\nvertex_regs = [";
        for (std::size_t i = 0; i < regs.size(); ++i) t += (i ? ", " : "") + std::to_string(regs[i]);
        t += "]\nfold_addresses = [";
        for (std::size_t i = 0; i < addresses.size(); ++i) t += (i ? ", \"" : "\"") + hex(addresses[i]) + "\"";
        t += "]\nfold_expected = [";
        for (std::size_t i = 0; i < words.size(); ++i) t += (i ? ", \"" : "\"") + hex(words[i]) + "\"";
        return t + "]\nconsumer_address = \"" + hex(consumer) + "\"\nconsumer_expected = \"" + hex(consumer_word) + "\"\n";
    }
};

// The last AND lies 60 bytes after the first, so this quad already fills the 16 instructions a
// fold may span. The gaps of 8 and 44 bytes show that the ANDs need not be adjacent.
Sxy quad() {
    Sxy s;
    s.kind = "quad";
    s.regs.push_back(11);
    s.addresses = {0x80010000, 0x80010008, 0x80010010, 0x8001003C};
    s.words.push_back(and_(3, 11, 3));
    s.consumer = 0x80010040;
    return s;
}

std::string with_sites(const std::string& sites) { return doc(kGame, kRecompiler, sites); }

// The site is taken by value, so an edit cannot leak into another row.
template <typename Edit>
std::string edited(Edit edit, Sxy s = Sxy()) {
    edit(s);
    return with_sites(s.toml());
}

// If `from` is absent, find gives npos and replace throws std::out_of_range, so a row that no
// longer matches fails instead of testing unedited text.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// A field that is not hex is reported by the hex reader under the field's own name, which is why
// that row spells its message out.
std::string wrapped(const std::string& message) { return "%P: [[widescreen.cull.sxy]] " + message; }

// Pairs of rows fix a limit from both sides. Folds from 0x80010000 to 0x8001003C cover 16
// instructions and pass; 0x80010040 would be the 17th. A consumer 0x10 bytes after the last AND is
// 4 instructions on and passes; 0x14 is refused.
TEST(SxySites, Rules) {
    Project p;
    // Some inputs break several rules, and the expected text then fixes which check comes first.
    // The two rows with a missing key also have an empty list, yet the missing key is reported,
    // not the count. The repeated register 8 also leaves the third AND without its vertex, yet the
    // repetition is reported.
    expect_outcomes(p, {
        {"valid triangle", with_sites(Sxy().toml()), ""},
        {"valid quad", with_sites(quad().toml()), ""},
        {"consumer BEQ with $zero first", edited([](Sxy& s) { s.consumer_word = beq(0, 3); }), ""},
        {"kind in capitals", edited([](Sxy& s) { s.kind = "Tri"; }), wrapped("kind must be \"tri\" or \"quad\"")},
        {"vertex register 0", edited([](Sxy& s) { s.regs[1] = 0; }), wrapped("vertex_regs: 0 is not a GPR 1..31")},
        {"vertex register 32", edited([](Sxy& s) { s.regs[2] = 32; }), wrapped("vertex_regs: 32 is not a GPR 1..31")},
        {"quad with three registers", edited([](Sxy& s) { s.regs.pop_back(); }, quad()),
         wrapped("quad needs exactly 4 vertex_regs, fold_addresses and fold_expected")},
        {"triangle with four addresses", edited([](Sxy& s) { s.addresses.push_back(0x8001000C); }),
         wrapped("tri needs exactly 3 vertex_regs, fold_addresses and fold_expected")},
        {"repeated vertex register", edited([](Sxy& s) { s.regs[2] = 8; }), wrapped("vertex_regs must be distinct")},
        {"fold address not hex", with_sites(replaced(Sxy().toml(), "\"0x80010004\"", "\"j\"")),
         "config field 'widescreen.cull.sxy.fold_addresses': expected hex string, got 'j' (invalid stoul argument)"},
        {"unaligned fold", edited([](Sxy& s) { s.addresses[1] = 0x80010006; }),
         wrapped("0x80010006 must be word-aligned and in the segment of the first AND")},
        {"consumer as KUSEG alias", edited([](Sxy& s) { s.consumer = 0x0001000C; }),
         wrapped("0x0001000C must be word-aligned and in the segment of the first AND")},
        {"folds out of order", edited([](Sxy& s) { std::swap(s.addresses[1], s.addresses[2]); }),
         wrapped("0x80010004 must follow 0x80010008")},
        {"consumer before the last AND", edited([](Sxy& s) { s.consumer = 0x80010008; }),
         wrapped("0x80010008 must follow 0x80010008")},
        {"folds 60 bytes apart", edited([](Sxy& s) { s.addresses[2] = 0x8001003C; s.consumer = 0x80010040; }), ""},
        {"folds 64 bytes apart", edited([](Sxy& s) { s.addresses[2] = 0x80010040; s.consumer = 0x80010044; }),
         wrapped("the AND fold spans more than 16 instructions")},
        {"consumer 16 bytes on", edited([](Sxy& s) { s.consumer = 0x80010018; }), ""},
        {"consumer 20 bytes on", edited([](Sxy& s) { s.consumer = 0x8001001C; }),
         wrapped("consumer_address must be within 4 instructions of the last AND")},
        {"fold into $zero", edited([](Sxy& s) { s.words[0] = and_(0, 8, 2); }), wrapped("the AND fold must not write $zero")},
        {"OR instead of AND", edited([](Sxy& s) { s.words[1] = r_type(3, 9, 3, 0x25); }),
         wrapped("fold_expected 0x00691825 must be `and r, ...` with the same destination as the first AND")},
        {"AND into another register", edited([](Sxy& s) { s.words[2] = and_(4, 10, 3); }),
         wrapped("fold_expected 0x01432024 must be `and r, ...` with the same destination as the first AND")},
        {"vertex register is the fold register", edited([](Sxy& s) { s.regs[1] = 3; }),
         wrapped("vertex register 3 is the fold register")},
        {"AND not reading its vertex", edited([](Sxy& s) { s.words[1] = and_(3, 3, 12); }),
         wrapped("fold_expected 0x006C1824 does not read vertex register 9")},
        {"first AND with a vertex as mask", edited([](Sxy& s) { s.words[0] = and_(3, 8, 9); }),
         wrapped("first AND 0x01091824 must combine vertex register 8 with a separate mask register")},
        {"first AND with $zero as mask", edited([](Sxy& s) { s.words[0] = and_(3, 0, 8); }),
         wrapped("first AND 0x00081824 must combine vertex register 8 with a separate mask register")},
        {"first AND with the fold register as mask", edited([](Sxy& s) { s.words[0] = and_(3, 8, 3); }),
         wrapped("first AND 0x01031824 must combine vertex register 8 with a separate mask register")},
        {"later AND off the chain", edited([](Sxy& s) { s.words[2] = and_(3, 10, 2); }),
         wrapped("fold_expected 0x01421824 must combine vertex register 10 with the fold register 3")},
        {"consumer against a register", edited([](Sxy& s) { s.consumer_word = beq(3, 4); }),
         wrapped("consumer_expected 0x10640008 must be beq/bne of the fold register 3 against $zero")},
        {"consumer testing another register", edited([](Sxy& s) { s.consumer_word = bne(4, 0); }),
         wrapped("consumer_expected 0x14800008 must be beq/bne of the fold register 3 against $zero")},
        {"consumer BLTZ", edited([](Sxy& s) { s.consumer_word = bltz(3); }),
         wrapped("consumer_expected 0x04600008 must be beq/bne of the fold register 3 against $zero")},
        {"missing consumer", with_sites("[[widescreen.cull.sxy]]\nkind = \"tri\"\nvertex_regs = [1, 2, 3]\n"
                                        "fold_addresses = []\nfold_expected = []\n"), kMissingKey},
        {"missing fold list", with_sites("[[widescreen.cull.sxy]]\nkind = \"tri\"\nvertex_regs = [1, 2, 3]\n"
                                         "fold_expected = []\nconsumer_address = \"0\"\nconsumer_expected = \"0\"\n"), kMissingKey},
    });
}

TEST(SxySites, AddressesAreSharedAcrossSitesAndTheTableIsCapped) {
    Project p;
    Sxy second;
    // Moves the whole site to 0x80010010..0x8001001C; the first site ends at 0x8001000C, so
    // nothing is shared.
    for (auto& a : second.addresses) a += 0x10;
    second.consumer = 0x8001001C;
    Sxy alias;  // in KUSEG, starting at the first site's consumer
    // 0x0001000C and 0x8001000C differ in their segment bits alone, so comparing raw values would
    // miss the clash. The site stays in KUSEG throughout, which keeps it valid by itself.
    alias.addresses = {0x0001000C, 0x00010010, 0x00010014};
    alias.consumer = 0x00010018;
    expect_outcomes(p, {
        {"two separate sites", with_sites(Sxy().toml() + second.toml()), ""},
        {"the second uses the first's consumer through an alias", with_sites(Sxy().toml() + alias.toml()),
         wrapped("address 0x0001000C is already used by another sxy site")},
    });

    std::string sites64;
    // Sites start 0x20 bytes apart and take 0x10 each, so none collide and the cap is the one rule
    // in play. On the last pass sites64 holds sites 0 to 63; it is loaded alone, then with the
    // 65th appended.
    for (std::uint32_t i = 0; i < 65; ++i) {
        Sxy s;
        for (auto& a : s.addresses) a += 0x20 * i;
        s.consumer += 0x20 * i;
        if (i == 64) {
            EXPECT_EQ(p.outcome(with_sites(sites64)), "") << "64 sites";
            EXPECT_EQ(p.outcome(with_sites(sites64 + s.toml())), "%P: [[widescreen.cull.sxy]] supports at most 64 sites");
        }
        sites64 += s.toml();
    }

    const game_config cfg = p.load(with_sites(quad().toml()));
    // A wrong count has to stop the test here, because indexing an empty vector is undefined.
    ASSERT_EQ(cfg.sxy.size(), 1u);
    const sxy_site& s = cfg.sxy[0];
    EXPECT_EQ(s.vertex_count, 4u);
    EXPECT_EQ(s.vertex_regs, (std::vector<std::int32_t>{8, 9, 10, 11}));
    EXPECT_EQ(s.fold_addresses, (u32_list{0x80010000, 0x80010008, 0x80010010, 0x8001003C}));
    EXPECT_EQ(s.fold_expected[3], and_(3, 11, 3));
    EXPECT_EQ(s.consumer_address, 0x80010040u);
    EXPECT_EQ(s.consumer_expected, bne(3, 0));
}

}  // namespace

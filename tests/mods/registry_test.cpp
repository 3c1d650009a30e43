// The hook registry's rules: group names, duplicate pcs on their low 29 bits, the
// instruction sites' bounds, the first activation winning, what counts as content.
#include <string>

#include "mods/hook_registry.h"
#include "mods_fixture.h"

namespace {

using namespace mods_test;

// Drives the registry through its public calls and reads back what a group holds, taking 1 as
// accepted and 0 as refused. The two hook functions do nothing, since registration needs only
// their addresses. Cases ask fresh_group for their names, because duplicates are judged within a
// group and a reused name would turn an expected 1 into 0.
void hook(cpu_state*, uint32_t) {}
void other_hook(cpu_state*, uint32_t) {}
// Never reset here, so the exact counts checked below depend on no other case running these
// callbacks.
int activations_first = 0, activations_second = 0;
void first() { ++activations_first; }
void second() { ++activations_second; }

// The length limit lies between 96 and 97 characters. Dots may stand inside a name but not at
// either end, and capitals, spaces and bytes outside ASCII are refused.
TEST(GroupName, TheIdentifierRule) {
    const struct {
        std::string name;
        int valid;
    } cases[] = {{std::string(96, 'a'), 1}, {std::string(97, 'a'), 0}, {"a.b", 1}, {".ab", 0}, {"ab.", 0},
                 {"A", 0},  {"a b", 0}, {"", 0}, {"x_y-z.9", 1}, {"caf\xC3\xA9", 0}};
    for (const auto& c : cases) EXPECT_EQ(mod_group_name_valid(c.name.c_str()), c.valid) << c.name;
    EXPECT_EQ(mod_group_name_valid(nullptr), 0);
    // A name the rule refuses creates no group.
    EXPECT_EQ(register_pc_hook("Bad Name", 0x80010000, hook), 0);
    EXPECT_EQ(mod_group_has_content("Bad Name"), 0);
}

// 0x00010000 and 0x80010000 share the low 29 bits 0x00010000, so the second is a duplicate even
// with a different function. The same address in group b is accepted.
TEST(PcHooks, DuplicatesAreTheLow29BitsWithinOneGroup) {
    const std::string a = fresh_group("pc"), b = fresh_group("pc");
    EXPECT_EQ(register_pc_hook(a.c_str(), 0x00010000, hook), 1);
    EXPECT_EQ(register_pc_hook(a.c_str(), 0x80010000, other_hook), 0);
    EXPECT_EQ(register_pc_hook(b.c_str(), 0x80010000, hook), 1);
    // Its low 29 bits are zero, yet it is accepted, so the zero check looks at the whole address.
    EXPECT_EQ(register_pc_hook(a.c_str(), 0x80000000, hook), 1) << "only the raw 0 is refused";
    EXPECT_EQ(register_pc_hook(a.c_str(), 0, hook), 0);
    EXPECT_EQ(register_pc_hook(a.c_str(), 0x80020000, nullptr), 0);
    EXPECT_EQ(register_pc_hook(nullptr, 0x80020000, hook), 0);
    const auto hooks = MorvelantV4::mod_group_pc_hooks(a);
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0].pc, 0x00010000u) << "kept as registered";
}

TEST(InstructionHooks, SitesAreWordsOfGuestRam) {
    const std::string g = fresh_group("insn");
    // 0x807FFFFC reduces to 0x007FFFFC, the last word below 8 MB, and 0x80800000 is one word too
    // far. 0xC0000000 would reduce to 0 but is refused all the same, and 0x80010002 is not a
    // multiple of four.
    const struct {
        uint32_t pc;
        int accepted;
    } cases[] = {{0x807FFFFC, 1}, {0x80800000, 0}, {0xC0000000, 0}, {0x80010002, 0}, {0x00010000, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(register_instruction_hook(g.c_str(), c.pc, 0x24020001, hook), c.accepted) << std::hex << c.pc;
    // The same 29-bit site again in the group is refused; another group may hook it.
    EXPECT_EQ(register_instruction_hook(g.c_str(), 0x80010000, 0, hook), 0);
    EXPECT_EQ(register_instruction_hook(fresh_group("insn").c_str(), 0x80010000, 0, hook), 1);
    const auto hooks = MorvelantV4::mod_group_instruction_hooks(g);
    // The two accepted rows of the table, in the order they were registered.
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0].pc, 0x007FFFFCu) << "stored as its low 29 bits";
}

TEST(Activation, TheFirstOneStays) {
    const std::string g = fresh_group("act");
    EXPECT_EQ(set_hook_group_activation(g.c_str(), nullptr), 0);
    EXPECT_EQ(mod_group_has_content(g.c_str()), 0) << "a refused activation creates no group";
    EXPECT_EQ(set_hook_group_activation(g.c_str(), first), 1);
    EXPECT_EQ(set_hook_group_activation(g.c_str(), second), 0);
    MorvelantV4::mod_group_run_activate(g);
    EXPECT_EQ(activations_first, 1);
    EXPECT_EQ(activations_second, 0);
    EXPECT_EQ(mod_group_has_content(g.c_str()), 1) << "an activation alone is content";
}

// The accepted hook gives the group its content, and the refused duplicate that follows takes
// nothing away.
TEST(Content, ARefusedRegistrationStillCreatedItsGroup) {
    const std::string g = fresh_group("dup");
    ASSERT_EQ(register_pc_hook(g.c_str(), 0x80010000, hook), 1);
    EXPECT_EQ(register_pc_hook(g.c_str(), 0x00010000, hook), 0);
    EXPECT_EQ(mod_group_has_content(g.c_str()), 1);
    EXPECT_EQ(mod_group_has_content("no-such-group"), 0);
    bool listed = false;
    // Groups from other cases can be in this list, so the test searches for its own name and
    // doesn't compare the whole list.
    for (const std::string& n : MorvelantV4::mod_groups_with_content()) listed = listed || n == g;
    EXPECT_TRUE(listed);
}

}  // namespace

// The group map and the registration rules.
#include "mods/hook_registry.h"

#include "mods/packages/mod_values.h"

#include <cstring>
#include <map>

namespace MorvelantV4 {
namespace {

// A static inside the function exists at first use, so registrations made during static
// initialisation work too. Map nodes don't move, so a HookGroup pointer stays valid while other
// groups are added.
std::map<std::string, HookGroup>& registry() {
    static std::map<std::string, HookGroup> groups;  // created once, thread-safely
    return groups;
}

const HookGroup* find(const std::string& name) {
    const auto& g = registry();
    const auto it = g.find(name);
    return it == g.end() ? nullptr : &it->second;
}

// The mark counts only on request: a group that is merely marked has content for
// mod_group_has_content but is left out of mod_groups_with_content.
bool has_content(const HookGroup& g, bool with_mark) {
    return g.on_restore || g.on_activate || g.on_reset || g.on_vblank || g.on_audio || !g.pc_hooks.empty() ||
           !g.dispatch_hooks.empty() || !g.instruction_hooks.empty() || (with_mark && g.marked);
}

// The group to register into, created on demand; null for a null or bad name.
HookGroup* group_for(const char* name) {
    if (!name || !mod_group_name_valid(name)) return nullptr;
    return &registry()[name];
}

// Makes mirrors of one address equal for the duplicate checks.
uint32_t low29(uint32_t pc) { return pc & 0x1FFFFFFFu; }

// An instruction site: a word of guest RAM.
bool instruction_site(uint32_t pc) { return !(pc & 3) && pc < 0xC0000000u && low29(pc) < 0x800000u; }

// Every argument is checked before registry()[group], which creates the group, so a refused call
// leaves no empty group behind. The slot is picked by member pointer; once filled, it refuses
// further callbacks.
template <typename Slot>
int set_once(const char* group, Slot HookGroup::*slot, Slot callback) {
    if (!group || !mod_group_name_valid(group) || !callback) return 0;
    HookGroup& g = registry()[group];
    if (g.*slot) return 0;
    g.*slot = callback;
    return 1;
}

// Duplicates are judged within one group on the low 29 bits: after 0x80010000, 0xA0010000 is
// refused here, but another group may still hook it.
int add_pc_hook(const char* group, uint32_t pc, PcHookFn callback, SkipPredicate skip) {
    if (!group || pc == 0 || !callback) return 0;
    HookGroup* g = group_for(group);
    if (!g) return 0;
    for (const PcHook& h : g->pc_hooks)
        if (low29(h.pc) == low29(pc)) return 0;
    g->pc_hooks.push_back({pc, callback, skip});
    return 1;
}

int add_instruction_hook(const char* group, uint32_t pc, uint32_t word, PcHookFn callback, AddressFn address) {
    // The site must be an aligned word in the first 8 MiB: 0x80010002 fails on alignment, and
    // 0x80800000 fails because its low 29 bits are 0x800000.
    if (!group || !mod_group_name_valid(group) || (!callback && !address) || !instruction_site(pc)) return 0;
    HookGroup& g = registry()[group];
    // Stored sites are already masked, so only the new pc needs low29. Instruction and memory
    // hooks share this list, so a group can have one or the other at a site, not both.
    for (const InstructionHook& h : g.instruction_hooks)
        if (h.pc == low29(pc)) return 0;
    g.instruction_hooks.push_back({low29(pc), word, callback, address});
    return 1;
}

}  // namespace

// Returns a copy, so tables built from it aren't disturbed by later registrations.
std::vector<PcHook> mod_group_pc_hooks(const std::string& name) {
    const HookGroup* g = find(name);
    return g ? g->pc_hooks : std::vector<PcHook>{};
}

std::vector<DispatchHook> mod_group_dispatch_hooks(const std::string& name) {
    const HookGroup* g = find(name);
    return g ? g->dispatch_hooks : std::vector<DispatchHook>{};
}

std::vector<InstructionHook> mod_group_instruction_hooks(const std::string& name) {
    const HookGroup* g = find(name);
    return g ? g->instruction_hooks : std::vector<InstructionHook>{};
}

AudioTap mod_group_audio_tap(const std::string& name) {
    const HookGroup* g = find(name);
    return g ? g->on_audio : nullptr;
}

// A missing group or an empty slot is silently passed over, so a plan may name plugins that
// register no activation.
void mod_group_run_activate(const std::string& name) {
    if (const HookGroup* g = find(name); g && g->on_activate) g->on_activate();
}

void mod_group_run_restore(const std::string& name) {
    if (const HookGroup* g = find(name); g && g->on_restore) g->on_restore();
}

void mod_group_run_vblank(const std::string& name) {
    if (const HookGroup* g = find(name); g && g->on_vblank) g->on_vblank();
}

// The plan isn't consulted: groups outside it are reset as well.
void mod_group_reset_all() {
    for (const auto& [name, g] : registry())
        if (g.on_reset) g.on_reset();
}

std::vector<std::string> mod_groups_with_content() {
    std::vector<std::string> names;
    for (const auto& [name, g] : registry())
        if (has_content(g, false)) names.push_back(name);
    return names;
}

}  // namespace MorvelantV4

using namespace MorvelantV4;

extern "C" {

int mod_group_name_valid(const char* name) {
    // The std::string argument and the qualified name select the namespace's function, which holds
    // the rule; this wrapper adds the null test.
    return name && MorvelantV4::mod_group_name_valid(std::string(name)) ? 1 : 0;
}

int register_pc_hook(const char* group, uint32_t pc, PcHookFn callback) {
    return add_pc_hook(group, pc, callback, nullptr);
}

int register_pc_hook_skip(const char* group, uint32_t pc, PcHookFn callback, SkipPredicate skip) {
    // A null predicate is refused, not turned into a plain hook.
    return skip ? add_pc_hook(group, pc, callback, skip) : 0;
}

int register_instruction_hook(const char* group, uint32_t pc, uint32_t word, PcHookFn callback) {
    return callback ? add_instruction_hook(group, pc, word, callback, nullptr) : 0;
}

int register_memory_hook(const char* group, uint32_t pc, uint32_t word, AddressFn callback) {
    // The empty callback slot is what tells dispatch this row moves addresses and runs no code at
    // the instruction.
    return callback ? add_instruction_hook(group, pc, word, nullptr, callback) : 0;
}

int register_dispatch_hook(const char* group, uint32_t pc, PcHookFn callback) {
    if (!group || pc == 0 || !callback) return 0;
    HookGroup* g = group_for(group);
    if (!g) return 0;
    // The same mirror rule as for entry hooks, but checked against this list only, so one pc may
    // have an entry and a dispatch hook. The pc is stored with its segment bits.
    for (const DispatchHook& h : g->dispatch_hooks)
        if (low29(h.pc) == low29(pc)) return 0;
    g->dispatch_hooks.push_back({pc, callback});
    return 1;
}

int set_hook_group_activation(const char* group, HookCallback callback) {
    return set_once(group, &HookGroup::on_activate, callback);
}
int set_hook_group_reset(const char* group, HookCallback callback) { return set_once(group, &HookGroup::on_reset, callback); }
int set_hook_group_restore(const char* group, HookCallback callback) {
    return set_once(group, &HookGroup::on_restore, callback);
}
int set_hook_group_vblank(const char* group, HookCallback callback) {
    return set_once(group, &HookGroup::on_vblank, callback);
}
int set_hook_group_audio(const char* group, AudioTap callback) { return set_once(group, &HookGroup::on_audio, callback); }

int mod_group_has_content(const char* name) {
    // Must come before find, whose std::string parameter can't be built from null.
    if (!name) return 0;
    const HookGroup* g = find(name);
    return g && has_content(*g, true);
}

}  // extern "C"

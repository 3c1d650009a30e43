// The hook registry: named hook groups into which the game layer and the built-in
// plugins register native code for guest addresses. A group does nothing by itself;
// arming copies the groups the committed plan names into the dispatch tables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cpu/cpu_state.h"

namespace MorvelantV4 {

using HookCallback = void (*)();
using AudioTap = void (*)(int16_t* samples, uint32_t count);
using PcHookFn = void (*)(cpu_state* ctx, uint32_t pc);
using SkipPredicate = int (*)(cpu_state* ctx, uint32_t pc);
using AddressFn = uint32_t (*)(cpu_state* ctx, uint32_t pc, uint32_t word, uint32_t address);

struct PcHook {
    uint32_t pc;  // as registered; compared on its low 29 bits
    PcHookFn callback;
    SkipPredicate skip_predicate;
};

struct DispatchHook {
    uint32_t pc;
    PcHookFn callback;
};

struct InstructionHook {
    uint32_t pc;  // low 29 bits, a word below 0x800000
    uint32_t word;
    PcHookFn callback;
    AddressFn address_callback;
};

struct HookGroup {
    HookCallback on_restore = nullptr;
    HookCallback on_activate = nullptr;
    HookCallback on_reset = nullptr;
    HookCallback on_vblank = nullptr;
    AudioTap on_audio = nullptr;
    std::vector<PcHook> pc_hooks;
    std::vector<DispatchHook> dispatch_hooks;
    std::vector<InstructionHook> instruction_hooks;
    uint8_t marked = 0;
};

// What arming reads of a group by name: a missing group gives empty results.
std::vector<PcHook> mod_group_pc_hooks(const std::string& name);
std::vector<DispatchHook> mod_group_dispatch_hooks(const std::string& name);
std::vector<InstructionHook> mod_group_instruction_hooks(const std::string& name);
AudioTap mod_group_audio_tap(const std::string& name);
void mod_group_run_activate(const std::string& name);
void mod_group_run_restore(const std::string& name);
void mod_group_run_vblank(const std::string& name);
// Every group's on_reset, in name order.
void mod_group_reset_all();
std::vector<std::string> mod_groups_with_content();

}  // namespace MorvelantV4

extern "C" {
int mod_group_name_valid(const char* name);
int register_pc_hook(const char* group, uint32_t pc, MorvelantV4::PcHookFn callback);
int register_instruction_hook(const char* group, uint32_t pc, uint32_t word, MorvelantV4::PcHookFn callback);
int set_hook_group_activation(const char* group, MorvelantV4::HookCallback callback);
int mod_group_has_content(const char* name);

// Beyond what the game layer registers today: the other slots of a group, each refused
// for a bad name or a null callback, first registration wins where a slot holds one.
int register_pc_hook_skip(const char* group, uint32_t pc, MorvelantV4::PcHookFn callback,
                          MorvelantV4::SkipPredicate skip);
int register_dispatch_hook(const char* group, uint32_t pc, MorvelantV4::PcHookFn callback);
int register_memory_hook(const char* group, uint32_t pc, uint32_t word, MorvelantV4::AddressFn callback);
int set_hook_group_reset(const char* group, MorvelantV4::HookCallback callback);
int set_hook_group_restore(const char* group, MorvelantV4::HookCallback callback);
int set_hook_group_vblank(const char* group, MorvelantV4::HookCallback callback);
int set_hook_group_audio(const char* group, MorvelantV4::AudioTap callback);
}

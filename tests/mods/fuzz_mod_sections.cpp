// Fuzz entry of the "MSNP" parser: any bytes as the blob of section 22, with two
// registered sections in the plan. The blob is refused or, accepted, loads each section
// once with a payload its owner accepted (as the save-state loader applies it: only after
// the check). The test program drives it over
// the seeds and mutations of a good blob; a fuzzing build links this file alone with the
// mod runtime.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "mods/mod_runtime.h"
#include "mods/state_sections.h"
#include "../support/plan_packages.h"

namespace {

int loads = 0;
uint32_t loaded_size = 0;

uint32_t four() { return 4; }
int write_four(uint8_t* b, uint32_t n) {
    std::memset(b, 0x5A, n);
    return 1;
}
int any_four(const uint8_t*, uint32_t size) { return size == 4; }
void count(const uint8_t*, uint32_t size) {
    ++loads;
    loaded_size = size;
}

void ready_sections() {
    static const ModStateSectionOps ops{1, four, write_four, any_four, count, nullptr, 0};
    mod_state_section_register("alpha", &ops);
    mod_state_section_register("beta", &ops);
    MorvelantV4::ModResolution plan;
    plan.ok = true;
    plan.packages = vt_test::plan_packages({"alpha", "beta"});
    MorvelantV4::mod_commit_plan(plan);
}

}  // namespace

bool fuzz_mod_sections(const uint8_t* data, size_t size) {
    ready_sections();
    loads = 0;
    if (!mod_state_sections_validate(data, size)) return true;
    mod_state_sections_apply(data, size);
    return loads == 2 && loaded_size == 4;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_mod_sections(data, size)) __builtin_trap();
    return 0;
}
#endif

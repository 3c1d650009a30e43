// Fuzz entry of the ELF dynamic symbol reader the shard loader walks exports with: any
// bytes as a library file. Every name given is a terminated string inside the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/dynlib.h"

namespace {

struct Span {
    const uint8_t* lo;
    const uint8_t* hi;
    bool ok = true;
};

void each(const char* name, void* user) {
    auto* s = static_cast<Span*>(user);
    const auto* p = reinterpret_cast<const uint8_t*>(name);
    if (p < s->lo || p >= s->hi || !std::memchr(p, 0, size_t(s->hi - p))) s->ok = false;
}

}  // namespace

bool fuzz_elf_exports(const uint8_t* data, size_t size) {
    Span span{data, data + size};
    const int n = platform_elf_dynamic_exports(data, size, each, &span);
    return span.ok && n >= -1;
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_elf_exports(data, size)) __builtin_trap();
    return 0;
}
#endif

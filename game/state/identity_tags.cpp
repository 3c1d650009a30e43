#include "game/state/identity_tags.h"

#include <cstring>
#include <string_view>

#ifndef VT_BUILD_IDENTITY
#define VT_BUILD_IDENTITY ""
#endif

namespace {

// The earlier builds whose states this one reads, and this build itself (last). The
// first wrote a different layout, so it shares only the compatibility tag.
constexpr std::string_view kEarlier[] = {
    "3f1c0a9e5b7d24c86e0f9a1b2c3d4e5f60718293a4b5c6d7e8f9011223344556",
    "8d2e4f6a1b3c5d7e9f0a2b4c6d8e0f1a3b5c7d9e1f2a4b6c8d0e2f4a6b8c0d1e",
    "c47a19e2058b6d3f7a9c1e0b2d4f6a8c0e1b3d5f7a9c2e4b6d8f0a1c3e5b7d9f",
};
constexpr uint32_t kCompatibilityTag = 0x56544331u;
constexpr uint32_t kLayoutTag = 0x56544C32u;
// Codegen hashes of builds whose guest code did not change what a state holds, and the
// earlier build's hash their states are written with (this build's is the first).
constexpr uint32_t kAliases[2][2] = {{0x7A3C91E6u, 0x5E21B0C4u}, {0x1D9F6A37u, 0x5E21B0C4u}};

bool is_identity(const char* text, std::string_view known) {
    return text && std::strlen(text) == 64 && known.size() == 64 && known == text;
}

bool is_own(const char* text) { return is_identity(text, VT_BUILD_IDENTITY); }

}  // namespace

extern "C" {

uint32_t vantorque_known_identity_tag(const char* identity) {
    for (auto known : kEarlier)
        if (is_identity(identity, known)) return kCompatibilityTag;
    return is_own(identity) ? kCompatibilityTag : 0;
}

uint32_t vantorque_identity_layout_tag(const char* identity, uint32_t fallback) {
    if (is_identity(identity, kEarlier[1]) || is_identity(identity, kEarlier[2]) || is_own(identity)) return kLayoutTag;
    return fallback;
}

uint32_t vantorque_codegen_hash_alias(uint32_t hash) {
    for (const auto& pair : kAliases)
        if (pair[0] == hash) return pair[1];
    return hash;
}

const char* vantorque_build_identity(void) { return VT_BUILD_IDENTITY; }

}  // extern "C"

// Entries the translated code proves: the targets of the A0/B0/C0 call trampolines
// and the exception handler of the RAM vector that its stores write, and register
// jumps and calls to values its straight-line code fixes. Canonical addresses
// (GuestImage::canonical).
#pragma once
#include <cstdint>
#include <set>

#include "discover.h"
#include "image.h"

namespace recomp {

std::set<uint32_t> proven_entries(const GuestImage& image, const Program& program);

}  // namespace recomp

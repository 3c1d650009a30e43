// What every section loader keeps, for the fuzz entries: the check and the load agree; a
// refused section leaves the device byte for byte as it was; a loaded one leaves a device
// whose own section loads back to the same bytes, and then goes on running.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "core/time/sched.h"

namespace section_test {

using Bytes = std::vector<uint8_t>;

struct SectionOps {
    std::function<Bytes()> device;  // the device's records as bytes
    std::function<int(const uint8_t*, uint32_t)> check, load;
    std::function<Bytes()> save;
    std::function<void()> go_on;  // after a load: what the machine does next (may be empty)
};

// Guest time passes through the catch-up, which steps every device the way an I/O
// access would: a few SPU samples, a few thousand DMA words.
inline void pass_time(uint32_t cycles = 4096) {
    sched_add_cycles(cycles);
    sched_flush_before_io();
}

// Records as bytes, one after the other.
template <typename... T>
Bytes bytes_of(const T&... records) {
    Bytes out((sizeof(T) + ... + 0));
    size_t at = 0;
    ((std::memcpy(out.data() + at, &records, sizeof(T)), at += sizeof(T)), ...);
    return out;
}

// A device's section as its writer writes it.
template <typename Size, typename Write>
Bytes section_of(Size size, Write write) {
    Bytes s(size());
    write(s.data());
    return s;
}

inline bool section_properties_hold(const SectionOps& ops, const uint8_t* data, size_t size) {
    const uint32_t n = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
    const Bytes before = ops.device();
    const bool checked = ops.check(data, n) != 0;
    const bool loaded = ops.load(data, n) != 0;
    if (checked != loaded) return false;
    if (!loaded) return ops.device() == before;
    const Bytes once = ops.save();
    if (!ops.load(once.data(), uint32_t(once.size()))) return false;
    if (ops.save() != once) return false;
    if (ops.go_on) ops.go_on();
    return true;
}

}  // namespace section_test

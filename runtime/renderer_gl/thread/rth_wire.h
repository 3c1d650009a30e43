// How arguments travel in a command's payload: in order, each integer or f32 in four
// bytes (narrow integers widened to i32), each u64 or f64 in eight on an eight-byte
// boundary. One template packs a call's arguments and the same one reads them back, so
// a proxy and its executor entry cannot disagree. For this folder only.
#pragma once
#include <stdint.h>
#include <string.h>

#include <tuple>
#include <type_traits>

#include "renderer_gl/thread/render_thread.h"

namespace rth {

template <typename T>
constexpr uint32_t field_at(uint32_t offset) {
    return sizeof(T) > 4 ? (offset + 7u) & ~7u : offset;
}
template <typename T>
constexpr uint32_t field_size() {
    return sizeof(T) > 4 ? 8u : 4u;
}

template <typename... A>
constexpr uint32_t payload_size() {
    uint32_t offset = 0;
    ((offset = field_at<A>(offset) + field_size<A>()), ...);
    return offset;
}

template <typename T>
void put(uint8_t* p, uint32_t& offset, T v) {
    static_assert(std::is_arithmetic_v<T>, "payload fields are numbers");
    offset = field_at<T>(offset);
    if constexpr (sizeof(T) > 4 || std::is_floating_point_v<T>) {
        memcpy(p + offset, &v, sizeof v);
    } else {
        const int32_t word = (int32_t)v;
        memcpy(p + offset, &word, 4);
    }
    offset += field_size<T>();
}

template <typename T>
T get(const uint8_t* p, uint32_t& offset) {
    offset = field_at<T>(offset);
    T v;
    if constexpr (sizeof(T) > 4 || std::is_floating_point_v<T>) {
        memcpy(&v, p + offset, sizeof v);
    } else {
        int32_t word;
        memcpy(&word, p + offset, 4);
        v = (T)word;
    }
    offset += field_size<T>();
    return v;
}

// The arguments in the order of the list (a braced list is read left to right).
template <typename... A>
std::tuple<A...> get_all([[maybe_unused]] const uint8_t* p, [[maybe_unused]] uint32_t& offset) {
    return std::tuple<A...>{get<A>(p, offset)...};
}

// A queued setter's gate: true when the call was queued (or refused on a foreign
// thread) and the caller returns; false when the caller runs its body here, which is
// what the render thread does when it executes the command.
template <typename... A>
bool setter_queued(uint16_t opcode, A... a) {
    const int caller = render_thread_caller();
    if (caller == RTH_REFUSE) return true;
    if (caller != RTH_QUEUE) return false;
    uint8_t payload[payload_size<A...>() + 4];
    uint32_t offset = 0;
    (put(payload, offset, a), ...);
    return render_thread_push(opcode, 0, payload, offset) != 0;
}

}  // namespace rth

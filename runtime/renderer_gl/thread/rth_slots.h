// A queued slot, both halves: the proxy that packs the slot's arguments (with the draw
// flags and, for textured primitives, the tile cell, signature and HUD hint) and the
// executor entry that unpacks them and calls the direct back end's slot. For this
// folder only.
#pragma once
#include <tuple>

#include "renderer_gl/thread/rth_internal.h"
#include "renderer_gl/thread/rth_wire.h"

namespace rth {

// Bits 6-9 of a textured command's flags while the game mode asks for tile cells, and
// the GPU's answers a textured command carries.
int tile_cell_of(uint32_t page, int clut_x, int clut_y, int u, int v);
int32_t prim_signature();
int prim_hud_hint();

// What a slot's command carries besides its arguments. Textured kinds name where the
// texpage, palette and first texel are among the arguments.
struct Plain {
    static constexpr bool draw = false, textured = false;
};
struct Draw {
    static constexpr bool draw = true, textured = false;
};
template <int U, int V, int ClutX, int ClutY, int Page>
struct Textured {
    static constexpr bool draw = true, textured = true;
    template <typename Tuple>
    static int tile_cell(const Tuple& t) {
        return tile_cell_of((uint32_t)std::get<Page>(t), (int)std::get<ClutX>(t), (int)std::get<ClutY>(t),
                            (int)std::get<U>(t), (int)std::get<V>(t));
    }
};

using ExecFn = void (*)(const uint8_t* payload, uint32_t length);

template <auto Slot, uint16_t Op, typename Kind = Plain>
struct Queued;

template <typename... A, void (*RendererOps::*Slot)(A...), uint16_t Op, typename Kind>
struct Queued<Slot, Op, Kind> {
    static constexpr uint32_t kBytes = payload_size<A...>() + (Kind::textured ? 8 : 0);

    static void proxy(A... a) { proxy_as(render_thread_caller(), a...); }

    static void proxy_as(int caller, A... a) {
        if (caller == RTH_REFUSE) return;
        if (caller == RTH_QUEUE) {
            uint8_t payload[kBytes + 4];
            uint32_t offset = 0;
            (put(payload, offset, a), ...);
            uint16_t flags = 0;
            if constexpr (Kind::draw) flags = rth_draw_flags(Kind::textured);
            if constexpr (Kind::textured) {
                flags = (uint16_t)(flags | (Kind::tile_cell(std::tuple<A...>{a...}) & 15) << 6);
                put(payload, offset, prim_signature());
                put(payload, offset, prim_hud_hint());
            }
            if (render_thread_push(Op, flags, payload, offset)) return;
        }
        (gl_direct_ops.*Slot)(a...);
    }

    static void run(const uint8_t* payload, uint32_t length) {
        if constexpr (kBytes > 0)
            if (length < kBytes) return;
        uint32_t offset = 0;
        const std::tuple<A...> args = get_all<A...>(payload, offset);
        if constexpr (Kind::textured) {
            rth_copies.signature = get<int32_t>(payload, offset);
            rth_copies.hud_hint = get<int32_t>(payload, offset);
        }
        if (const auto fn = gl_direct_ops.*Slot) std::apply(fn, args);
    }
};

// The executor entry of a queued setting: the setter itself, which on the render thread
// runs its body.
template <auto Fn>
struct Setter;

template <typename R, typename... A, R (*Fn)(A...)>
struct Setter<Fn> {
    static void run(const uint8_t* payload, uint32_t length) {
        if constexpr (sizeof...(A) > 0)
            if (length < payload_size<A...>()) return;
        uint32_t offset = 0;
        std::apply(Fn, get_all<A...>(payload, offset));
    }
};

}  // namespace rth

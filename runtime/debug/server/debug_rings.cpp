/*
 * Reads a request's optional frame limits; an absent one becomes -1, meaning unbounded.
 */
#include "debug/server/debug_rings.h"

#include "debug/server/debug_server.h"

namespace debug_detail {

FrameBounds frame_bounds(const char* request) {
    return {debug_arg_int(request, "frame_lo", -1), debug_arg_int(request, "frame_hi", -1)};
}

}  // namespace debug_detail

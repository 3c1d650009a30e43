/*
 * Sizes, saves and restores the runtime's achievement progress, each under the client's mutex and
 * only with a game loaded. A save works out the size again under its own lock, since an earlier
 * answer may no longer hold, and a restore walks the chunk list before the runtime reads it.
 */
#include "game/achievements/client/progress_payload.h"

#include <rcheevos/rc_runtime.h>

#include <cstring>
#include <vector>

#include "game/achievements/client/client_internal.h"

namespace vantorque::achievements {

namespace {

uint32_t u32_at(const uint8_t* at) {
    // Each byte is widened before its shift, because 0x80 or more moved up by 24 would reach the
    // sign bit of an int. Bytes 10 01 00 00 (hex) give 0x110, or 272.
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

bool progress_payload_whole(const uint8_t* data, size_t size) {
    if (!data || size < 4 || std::memcmp(data, "RAP\n", 4) != 0) return false;
    size_t at = 4;
    while (size - at >= 8) {
        const bool done = std::memcmp(data + at, "DONE", 4) == 0;
        const uint32_t length = u32_at(data + at + 4);
        at += 8;
        // Compared with what is left, as at + length could wrap where size_t is 32 bits. With size
        // 20 the first chunk's data starts at 12, so its length may be at most 8.
        if (length > size - at) return false;
        at += length;
        // Bytes after DONE are not looked at.
        if (done) return true;
    }
    return false;
}

size_t rc_client_progress_size(rc_client_t* client) {
    std::lock_guard lock(client->mutex);
    if (!client->game_loaded) return 0;
    const int size = rc_runtime_progress_size(&client->runtime, nullptr);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

int rc_client_serialize_progress_sized(rc_client_t* client, uint8_t* buffer, size_t size) {
    std::lock_guard lock(client->mutex);
    if (!client->game_loaded) return RC_NO_GAME_LOADED;
    const int needed = rc_runtime_progress_size(&client->runtime, nullptr);
    if (needed <= 0 || !buffer || size < static_cast<size_t>(needed)) return RC_INSUFFICIENT_BUFFER;
    return rc_runtime_serialize_progress(buffer, &client->runtime, nullptr);
}

int rc_client_deserialize_progress_sized(rc_client_t* client, const uint8_t* data, size_t size) {
    std::lock_guard lock(client->mutex);
    if (!client->game_loaded) return RC_NO_GAME_LOADED;
    if (!data || size == 0) {
        rc_runtime_reset(&client->runtime);
        return RC_OK;
    }
    if (!progress_payload_whole(data, size)) return RC_INVALID_STATE;
    return rc_runtime_deserialize_progress(&client->runtime, data, nullptr);
}

}  // namespace vantorque::achievements

/* The upload tracking of a Hashes.ini pack as bytes ("HDT1", version 1, little-endian),
 * carried in save states and from the old pack to the new one when a pack reloads:
 *   header: magic, version u32, next serial u64, upload count u64 (at most 8192);
 *   per upload: serial u64, CRC u32, width u16, height u16, rectangle count u32, then
 *   per rectangle x, y, width, height, source x, source y, u16 each.
 * At most 262144 rectangles in all and 8 MiB. */
#ifndef MORVELANT_TEXPACKS_TRACKING_SNAPSHOT_H
#define MORVELANT_TEXPACKS_TRACKING_SNAPSHOT_H
#include <cstddef>
#include <cstdint>

struct HashesPack;

constexpr size_t TEXPACK_SNAPSHOT_HEADER = 24;
constexpr size_t TEXPACK_SNAPSHOT_MAX_BYTES = 0x800000;

/* 1 with a buffer from malloc (the caller frees it). 0 without writing for a null out
 * pointer; otherwise 0 with null and 0 written when the tracking cannot be represented or
 * memory runs out. A null pack saves the empty snapshot with next serial 1. */
int texpack_save_tracking(const HashesPack* pack, uint8_t** out_bytes, size_t* out_size);
/* 1 when the bytes are a valid snapshot. */
int texpack_check_tracking(const uint8_t* bytes, size_t size);
/* On a valid snapshot, the pack's uploads and next serial become the snapshot's and 1 is
 * returned (also for a null pack); otherwise 0 with the pack unchanged. */
int texpack_restore_tracking(HashesPack* pack, const uint8_t* bytes, size_t size);

#endif

/* The auto UI ring: the 2D elements of the current display list, recorded by the list's
 * pre-walk, ranked and grouped there, and looked up per primitive by the HUD squash. It
 * goes stale (and empties) when the packets it was built from change. */
#ifndef MORVELANT_WS_RING_H
#define MORVELANT_WS_RING_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

enum { WS_RING_ITEMS = 2048, WS_RING_PACKETS = 8192, WS_RING_DROPPED = 8, WS_RING_NO_RANK = 0xFFFF };

typedef struct WsRingItem {
    uint32_t key;            /* key hash, never 0 */
    int32_t x, w, y, h;      /* x relative to the display x */
    int32_t anchor_x;
    uint32_t root;
    uint32_t source;         /* the packet's RAM offset */
    int32_t rank;
    uint8_t full_area, opcode, not_axis, centre;
    uint32_t words;
    int32_t second_x;
    uint64_t hash;
    int32_t anchor_y;
} WsRingItem;

typedef struct WsRingPacket {
    uint32_t source, header, words;
    uint64_t hash;
} WsRingPacket;

typedef struct WsRingDropped {
    int32_t x, w, y, h, rank;
    uint8_t opcode;
} WsRingDropped;

/* Reasons a ring goes stale. */
enum {
    WS_STALE_ITEM_CHANGED = 0,
    WS_STALE_PACKET_MISSING = 1,
    WS_STALE_TAG_CHANGED = 2,
    WS_STALE_LENGTH_CHANGED = 3,
    WS_STALE_HASH_CHANGED = 4,
};

typedef struct WsRing {
    WsRingItem items[WS_RING_ITEMS];
    uint32_t count;
    WsRingPacket packets[WS_RING_PACKETS]; /* sorted by source once the walk ends */
    uint32_t packet_count;
    int packets_sorted;
    uint32_t generation;
    uint64_t candidates, transforms;
    uint32_t rejected_opcode, rejected_not_axis, rejected_degenerate, rejected_too_big, rejected_cap,
        rejected_rank, rejected_stale;
    uint32_t stale_why[5];
    uint32_t stale_address;
    uint32_t backing_panels, enclosed_parts;
    uint16_t rank;
    int dense;
    WsRingDropped dropped[WS_RING_DROPPED];
    uint32_t dropped_count;
} WsRing;

extern WsRing ws_ring;

/* FNV-1a 64 over the words' bytes, then the count mixed in. */
uint64_t ws_ring_hash(const uint32_t* words, uint32_t count);
/* One drawing command of the list (at most 12 words): an item, or a count of why not. */
void ws_ring_record(const uint32_t* words, uint32_t count, uint32_t source, int32_t rank, int full_area);
/* The ring's item of the current packet while its packet stands; else the ring goes
 * stale. Null when there is none. */
const WsRingItem* ws_ring_lookup(void);
/* The first item of a packet by its source key (no checks). */
const WsRingItem* ws_ring_find_item(uint32_t source);
/* Groups the items and gives each its anchor; dense: every anchor is the centre. */
void ws_ring_group(WsRingItem* items, uint32_t count, int width, int dense, int in_place);
const WsRingPacket* ws_ring_find_packet(uint32_t key);
/* The DMA walker's checks of a node's tag word and of its block of words. */
void ws_ring_check_tag(uint32_t address, uint32_t tag_word);
void ws_ring_check_block(uint32_t address, uint32_t count);
/* The source index afresh after items were dropped or moved. */
void ws_ring_reindex(void);
/* Empties the items only. */
void ws_ring_clear_items(void);
/* Empties items and the packet index; the counters of the list restart. */
void ws_ring_clear_list(void);
/* Empties the ring as stale for a reason. */
void ws_ring_stale(int reason, uint32_t address);
/* The report of the debug command; returns the length. */
int ws_ring_json(char* buffer, size_t size);
/* The pass index of a ring item's packet replayed twice (-1 otherwise). */
void ws_ring_set_pass(int pass);
int ws_ring_pass(void);

#ifdef __cplusplus
}
#endif
#endif

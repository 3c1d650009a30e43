/* Precise vertex records: beside every projected vertex its sub-pixel position and
 * projection parameters, shadowing the GTE's screen FIFO and, while memory tracking is
 * on, the guest words the game copies the vertex into, so the GPU can find the precise
 * position of a packet word by its address and value. A record is only used while the
 * word still holds the value it was made for. */
#ifndef MORVELANT_PGXP_VERTEX_H
#define MORVELANT_PGXP_VERTEX_H
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Extended position states. */
enum { PGXP_EXT_NONE = 0, PGXP_EXT_SCALED = 1, PGXP_EXT_EXACT = 2 };

/* 80 bytes, little-endian, a fixed layout (save tools and the GPU read it as is). */
typedef struct precise_vertex {
    uint32_t screen_word; /* the packed SXY this record shadows: SY high, SX low */
    int32_t x, y;         /* 16.16, OFX and OFY included */
    uint16_t depth;       /* SZ3 */
    uint8_t valid;
    uint8_t saturated; /* SX or SY was clamped: the word differs from x, y */
    uint8_t in_range;  /* h != 0, 1 <= MAC3 <= 0xFFFF and h < 2 SZ3 */
    uint8_t clamped;   /* stored through a guard band */
    uint8_t ext_state; /* PGXP_EXT_* */
    uint8_t pad19;
    int32_t ext_x, ext_y; /* 16.16, when ext_state is not NONE */
    int32_t ir1, ir2, mac3;
    int32_t ofx, ofy;
    int32_t aspect_num, aspect_den; /* 1 and 1 when the aspect factor was not applied */
    uint16_t h;                     /* the effective projection distance */
    uint8_t unscaled;               /* X product plain or scaled by the aspect factor only */
    uint8_t pad59[5];
    uint64_t source; /* VX bits 0-15, VY 16-31, VZ 32-47, bit 63 set */
    uint32_t view_key;
    uint32_t pad76;
} precise_vertex;

#ifdef __cplusplus
#define PGXP_CHECK(field, off) static_assert(offsetof(precise_vertex, field) == (off), #field " sits at " #off)
#else
#define PGXP_CHECK(field, off) _Static_assert(offsetof(precise_vertex, field) == (off), #field " sits at " #off)
#endif
PGXP_CHECK(x, 4);
PGXP_CHECK(depth, 12);
PGXP_CHECK(valid, 14);
PGXP_CHECK(in_range, 16);
PGXP_CHECK(ext_state, 18);
PGXP_CHECK(ext_x, 20);
PGXP_CHECK(ir1, 28);
PGXP_CHECK(mac3, 36);
PGXP_CHECK(ofx, 40);
PGXP_CHECK(aspect_num, 48);
PGXP_CHECK(h, 56);
PGXP_CHECK(unscaled, 58);
PGXP_CHECK(source, 64);
PGXP_CHECK(view_key, 72);
PGXP_CHECK(pad76, 76);
#undef PGXP_CHECK
#ifdef __cplusplus
static_assert(sizeof(precise_vertex) == 80, "precise_vertex is an 80-byte record");
#else
_Static_assert(sizeof(precise_vertex) == 80, "precise_vertex is an 80-byte record");
#endif

/* The view-space description of a record. */
typedef struct gte_view_desc {
    double x_num;    /* IR1 x h x aspect num / aspect den */
    double y_num;    /* IR2 x h */
    double ofx, ofy; /* pixels */
    int32_t depth;   /* MAC3 */
    int32_t h;
    uint32_t view_key;
} gte_view_desc;

gte_view_desc gte_view_from_precise(const precise_vertex* v);

/* The screen FIFO shadow: SXY0, SXY1, SXY2 and SXYP (index 0..3). */
const precise_vertex* pgxp_screen_record(uint32_t index);
/* Drops the four records' valid flags. */
void pgxp_screen_shadow_reset(void);

/* The memory shadow. `word` is a word address (main RAM masked to 2 MiB, mod memory
 * and scratchpad physical). */
void pgxp_mem_enable(int on);
int pgxp_mem_enabled(void);
void pgxp_mem_store(uint32_t word, const precise_vertex* v);
void pgxp_mem_clear(void);
/* 1 while the word (or, for the scratchpad, any word) may hold a record, so stores
 * can skip the shadow cheaply. */
int pgxp_mem_word_marked(uint32_t word);
uint32_t pgxp_mem_generation(void);

/* pgxp_mem_find's codes, tested in this order. */
enum {
    PGXP_FOUND = 0,
    PGXP_TRACKING_OFF = 1,
    PGXP_NOT_GUEST_MEMORY = 3,
    PGXP_UNALIGNED = 4,
    PGXP_NOT_CURRENT = 5,
    PGXP_OTHER_WORD = 6,
    PGXP_NOT_VALID = 7,
    PGXP_OTHER_VALUE = 8,
    PGXP_NO_DEPTH = 9,
    PGXP_SATURATED = 10,
    PGXP_OUT_OF_RANGE = 11 /* pgxp_vertex_depth only */
};

/* The record for a guest word holding `value`; *out is the record from code 9 on,
 * else cleared. */
int pgxp_mem_find(uint32_t address, uint32_t value, precise_vertex* out);

/* The GPU's polygon handlers: 1 with the 16.16 position (the extended one for a record
 * clamped through a guard band) and the depth. */
int pgxp_vertex_lookup(uint32_t address, uint32_t value, int32_t* x, int32_t* y, uint16_t* z);
/* The same, answering pgxp_mem_find's code. */
int pgxp_vertex_lookup_game(uint32_t address, uint32_t value, int32_t* x, int32_t* y, uint16_t* z);

typedef struct pgxp_vertex_info {
    uint64_t source;
    uint32_t view_key;
    uint8_t has_view; /* the view description was filled */
    uint8_t found;
    uint8_t clamped;
    uint8_t has_depth; /* the record is in range or its extended position exact */
    uint16_t depth;
} pgxp_vertex_info;

/* The GPU's primitive processing: info is filled whenever a record was reached (the
 * view only for a record whose X product was not stretched); on 0 also the outputs of
 * pgxp_vertex_lookup. */
int pgxp_vertex_lookup_full(uint32_t address, uint32_t value, int32_t* x, int32_t* y, uint16_t* z, gte_view_desc* view,
                            pgxp_vertex_info* info);
/* pgxp_mem_find's code, or 11 for a record out of range that is not clamped with an
 * exact extended position; the depth on 0. */
int pgxp_vertex_depth(uint32_t address, uint32_t value, uint16_t* depth);
/* 0 with the view key and source vertex of a record shadowing the word, whatever its
 * depth and saturation; else 5 and both 0. */
int pgxp_mem_lookup(uint32_t address, uint32_t value, uint32_t* view_key, uint64_t* source);

int pgxp_extended_positions_enabled(void);

/* The memory shadow's and the tracking hooks' counters. */
typedef struct pgxp_mem_counters {
    uint64_t replaced;         /* stores into a slot that held another word */
    uint64_t replaced_current; /* of those, the old entry current */
    uint64_t find_other_word;  /* lookups that found another word in the slot */
    uint64_t route_load_hits, route_load_copies;
    uint64_t route_store_hits, route_stores, route_mismatches;
    uint64_t proj_attempts, proj_stores, proj_mismatches, proj_misses;
} pgxp_mem_counters;

void pgxp_mem_counters_get(pgxp_mem_counters* out);
void pgxp_mem_counters_reset(void);

/* The GPU's sprite candidates: quads whose four vertex words all (1) or only partly (0)
 * found a precise record. */
void pgxp_count_sprite_precision(int all_found);
void pgxp_sprite_precision_counts(uint64_t* all_found, uint64_t* partly);

#ifdef __cplusplus
}
#endif
#endif

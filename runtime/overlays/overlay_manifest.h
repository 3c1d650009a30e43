/* A shard's manifest (".ranges"): the guest functions a shard library holds, each with
 * its entry PC, the CRC-32 of the RAM it was compiled from and those ranges; the pair id
 * its library must report, its provenance, its segment and the library's SHA-256. */
#ifndef MORVELANT_OVERLAY_MANIFEST_H
#define MORVELANT_OVERLAY_MANIFEST_H
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OVERLAY_MAX_RANGES 16

/* 36 words: entry PC, expected CRC-32, 1 for a record read from a manifest, range starts,
 * range lengths, range count. */
typedef struct OverlayManifestRecord {
    uint32_t entry;
    uint32_t crc;
    uint32_t from_manifest;
    uint32_t start[OVERLAY_MAX_RANGES];
    uint32_t length[OVERLAY_MAX_RANGES];
    uint32_t count;
} OverlayManifestRecord;

typedef struct overlay_manifest {
    OverlayManifestRecord* records; /* malloc'd; the caller frees it */
    int count;
    uint64_t pair_id;
    int has_pair_id;
    int provenance; /* 0 none, 1 hosted, 2 orphan, -1 unknown or given twice */
    uint32_t segment;
    int has_sha256; /* the "# morvelant shard sha256" line */
    uint8_t sha256[32];
} overlay_manifest;

/* The rules a record must keep to become a candidate: 1 to 16 word-aligned RAM ranges
 * that do not overlap, the entry PC inside one of them. */
int overlay_record_rules_ok(const OverlayManifestRecord* record);

/* Reads a manifest's text; 1 with *out filled (records to free), 0 when it is refused. */
int overlay_parse_manifest(const char* text, size_t size, overlay_manifest* out);
/* The file at path (opened without following a link); records or null. */
OverlayManifestRecord* overlay_read_manifest(const char* path, int* count, uint64_t* pair_id, int* has_pair_id,
                                             int* provenance, uint32_t* segment);
/* The same with the whole result, the library digest too. */
int overlay_read_manifest_file(const char* path, overlay_manifest* out);

#ifdef __cplusplus
}
#endif
#endif

/* The save-state blob: a 36-byte header and a table of sections, written compressed to
 * slot files and raw into memory (the rollback of a load, rewind, the self-check), and
 * one loader that validates a whole blob before it changes anything. */
#ifndef MORVELANT_SAVESTATE_BLOB_H
#define MORVELANT_SAVESTATE_BLOB_H
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "core/cpu/cpu_state.h"
#include "state/build_identity.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SAVESTATE_MAGIC 0x50535842u
#define SAVESTATE_VERSION 9u
#define SAVESTATE_VERSION_PROVIDER 10u
#define SAVESTATE_HEADER_SIZE 36u
#define SAVESTATE_MAX_BYTES 0x4000000u

/* The writer's output: an open file (compressed) or a memory buffer (raw, exact). */
typedef struct SaveStateStream {
    FILE* file;
    uint8_t* data;
    size_t length;
    size_t capacity;
    int exact;
} SaveStateStream;

/* The optional predicate on the restored pc. */
typedef int (*savestate_resume_check)(uint32_t pc);

int savestate_write_blob(SaveStateStream* stream, const cpu_state* cpu, uint32_t bios_word, uint32_t entry_word);
int savestate_write_file(const cpu_state* cpu, uint32_t bios_word, uint32_t entry_word, const char* path);
/* A new raw blob (free it with free); on failure *out is null and *out_length 0. */
int savestate_capture_memory(const cpu_state* cpu, uint32_t bios_word, uint32_t entry_word, uint8_t** out,
                             size_t* out_length);
/* Into the caller's buffer, grown when too small; buffer and capacity both set or both
 * empty. */
int savestate_capture_reuse(const cpu_state* cpu, uint32_t bios_word, uint32_t entry_word, uint8_t** buffer,
                            size_t* capacity, size_t* out_length);

/* Header check; the reasons, comma-joined, go to `reason` when given. */
int savestate_check_header(const uint8_t* blob, size_t length, uint32_t bios_word, uint32_t entry_word,
                           char* reason, size_t reason_size);
/* Validates every section (and the resume check on the pc, when given) before applying. */
int savestate_load_blob(const uint8_t* blob, size_t length, uint32_t bios_word, uint32_t entry_word,
                        cpu_state* cpu, savestate_resume_check check, int run_hooks);
int savestate_apply_section(uint32_t id, const uint8_t* payload, uint32_t size, cpu_state* cpu);

/* The memory captures' copy of VRAM and what its last refresh did. */
const uint16_t* savestate_vram_mirror(int* valid);
void savestate_vram_mirror_counters(uint32_t* rows, int* incremental);

/* The build's fingerprint words (writer and reader agree on them). */
uint32_t savestate_fingerprint(void);
uint32_t savestate_codegen_hash(void);

#ifdef __cplusplus
}
#endif
#endif

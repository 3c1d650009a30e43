/* The interface between the runtime and a BIOS module library, fixed in both
 * directions: the library's four exports and the tags it must report. Plain C, so the
 * module builder's own C and hand-written test modules include it too. */
#ifndef MORVELANT_BIOS_MODULE_ABI_H
#define MORVELANT_BIOS_MODULE_ABI_H
#include <stdint.h>

#define BIOS_MODULE_ABI_TAG 2u
/* The code generator's hash: changes whenever generated code becomes incompatible with
 * this runtime, so that every cached module is rebuilt. */
#define BIOS_MODULE_CODEGEN_HASH 0x7A0C0002u
#define BIOS_MODULE_FLAVOR 0
#define BIOS_MODULE_ARCH "linux-x64"

/* The host callback table: 24 slots of 8 bytes, slot 0 holding the table's size. */
#define BIOS_MODULE_HOST_SLOTS 24
#define BIOS_MODULE_HOST_TABLE_SIZE 192u
/* The runtime service table: 55 slots, slot 0 holding the table's size. */
#define BIOS_MODULE_SERVICE_SLOTS 55

#ifdef __cplusplus
extern "C" {
#endif

struct bios_backend;
typedef uint32_t (*psx_bios_module_abi_fn)(void);
typedef uint32_t (*psx_bios_module_codegen_hash_fn)(void);
/* 0 refuses the module. */
typedef int (*psx_bios_module_init_fn)(const void* const* services, const void* const* host);
typedef const struct bios_backend* (*psx_bios_module_backend_fn)(void);

#ifdef __cplusplus
}
#endif
#endif

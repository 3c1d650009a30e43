/* Which builds' save states this build reads: the build identities it knows, the layout
 * tag three of them share, and the codegen hash a state is written with. */
#ifndef VANTORQUE_GAME_IDENTITY_TAGS_H
#define VANTORQUE_GAME_IDENTITY_TAGS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* The compatibility tag for one of the known identities (64 lower-case hex digits), else 0. */
uint32_t vantorque_known_identity_tag(const char* identity);
/* The layout tag for the identities that share it, else `fallback`. */
uint32_t vantorque_identity_layout_tag(const char* identity, uint32_t fallback);
/* The partner of an aliased codegen hash, else the hash itself. */
uint32_t vantorque_codegen_hash_alias(uint32_t hash);
/* This build's identity, as main prints it. */
const char* vantorque_build_identity(void);

#ifdef __cplusplus
}
#endif
#endif

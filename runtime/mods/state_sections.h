// Mod save-state sections: state a mod package keeps of its own, carried in the save
// state as one "MSNP" blob (section 22), with the fingerprint of the registered sections
// that the save-state header stores.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
typedef struct ModStateSectionOps {
    uint32_t version;  // non-zero for a usable section
    uint32_t (*size)(void);
    int (*write)(uint8_t* buffer, uint32_t size);
    int (*validate)(const uint8_t* payload, uint32_t size);
    void (*load)(const uint8_t* payload, uint32_t size);
    int (*ready)(void);  // may be empty
    uint32_t optional;
} ModStateSectionOps;

typedef void (*mod_boot_state_hook)(const uint8_t* state, size_t length);

// The section of the package `name` (a valid id): 1 added; 0 for a bad name, missing
// callbacks or a name registered already. The registry keeps ascending name order.
int mod_state_section_register(const char* name, const ModStateSectionOps* ops);
int mod_state_section_unregister(const char* name);
// After-load callbacks of a package, each distinct callback once, at most 64.
int mod_state_boot_hook_register(const char* name, mod_boot_state_hook hook);
void mod_state_registry_clear(void);

int mod_state_sections_write(uint8_t** out, size_t* size);
uint32_t mod_state_sections_fingerprint(void);
int mod_state_sections_fingerprint_matches(uint32_t value);
int mod_state_sections_ready(void);
int mod_state_sections_validate(const uint8_t* blob, size_t length);
void mod_state_sections_apply(const uint8_t* blob, size_t length);
void mod_state_boot_hooks(const uint8_t* state, size_t value);
}

// The slot identity and the request record, shared by the slot files and the service.
#ifndef MORVELANT_STATE_SLOTS_INTERNAL_H
#define MORVELANT_STATE_SLOTS_INTERNAL_H
#include <cstdint>
#include <string>

#include "core/cpu/cpu_state.h"

namespace savestate_detail {

struct SlotIdentity {
    bool configured = false;
    uint32_t bios_word = 0, entry_word = 0;
    std::string root, tag, dir;
    std::string disc_token, mods_token;
    bool plan_verified = true;
};

struct Requests {
    int save_slot = -1, load_slot = -1;
    int deferred_slot = -1;
    double deferred_since_ms = 0;
    bool pending = false;
    const char* wait = "";
    uint32_t polls = 0, generation = 0;
    int last_ok = 0, last_op = 0, last_slot = -1;
    const char* current_path = nullptr;
};

extern SlotIdentity identity;
extern Requests requests;

// The slot's file with the extension ("pst", "thumb", "hdres"); empty when refused.
std::string slot_file(int slot, const char* extension);
// Slot operations: slot 0-11, configured, a verified content plan.
bool slot_usable(int slot);
void drop_requests();
// The first usable resume pc of the forced slice, the hint, the context, the slice, the
// last interrupt and r31; 0 when none.
// The displayed picture at 128x96, 0xFFRRGGBB; false while the display is off.
bool display_picture(uint32_t* pixels);
uint32_t choose_resume_pc(const cpu_state* cpu, uint32_t hint);
/* The after-load hook, when one is set. */
void after_load();

}  // namespace savestate_detail
#endif

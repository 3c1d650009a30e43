/* input.ini: which host gamepad controls press which PSX control, one default table and
 * tables per device GUID, and the [controller] switches. */
#ifndef MORVELANT_INPUT_MAPPING_H
#define MORVELANT_INPUT_MAPPING_H
#include <stdint.h>
#include <string>
#include <vector>

enum {
    HOST_PAD_SOURCE_NONE = 0,
    HOST_PAD_SOURCE_BUTTON = 1,
    HOST_PAD_SOURCE_AXIS_POS = 2,
    HOST_PAD_SOURCE_AXIS_NEG = 3,
};

#define HOST_PAD_ENTRIES 24

struct host_pad_source {
    uint32_t kind;
    uint32_t index;
};

struct host_pad_entry {
    uint16_t mask;
    const char* name;
    std::vector<host_pad_source> sources;
    uint16_t extra;
};

struct host_pad_mapping {
    host_pad_entry entries[HOST_PAD_ENTRIES];
};

/* The whole load from the player data folder: input.ini (written with the default when
 * missing, never rewritten), then the keyboard binds of the same folder. */
void load_input_mapping(const char* folder);
/* The exact bytes of the default input.ini. */
const std::string& input_mapping_default_text();

void host_pad_mapping_defaults(host_pad_mapping* table);
void host_pad_mapping_set(host_pad_mapping* table, const char* name, const char* text);
/* Tokens that name no source are dropped and, when asked, listed in `rejected`. */
std::vector<host_pad_source> parse_pad_source_list(const char* text, std::vector<std::string>* rejected = nullptr);
host_pad_source parse_pad_button_name(const char* token);
bool parse_bool_word(const char* text, bool fallback);
bool host_pad_stick_is_straight(const host_pad_mapping* table, const char* up, const char* down, const char* left,
                                const char* right, uint32_t x_axis, uint32_t y_axis);

struct host_pad_slot;
/* The table for a slot's device text. */
const host_pad_mapping* host_input_slot_mapping(const host_pad_slot* slot);
/* The table for a device's GUID text: its own when the file named it, else the default. */
const host_pad_mapping* host_input_slot_mapping_for(const char* guid_text);
const host_pad_mapping* host_input_default_mapping(void);
/* Null when the file does not name that (lower-case) GUID text. */
const host_pad_mapping* host_input_device_mapping(const char* guid_text);
size_t host_input_device_mapping_count(void);

bool host_input_enabled(void);
int host_input_device_setting(void);
int host_input_deadzone(void);
void host_input_set_deadzone(int value);
/* The first button or trigger word of input.ini that reads as this source; null for none. */
const char* host_pad_source_name(const host_pad_source& source);

#endif

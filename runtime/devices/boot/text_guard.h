/* The guard over the boot executable's text: the memory bus gets a reference copy of the
 * game executable's code as loaded, from a local copy of the executable or from the boot
 * executable on the disc, so that native game code runs only over unchanged RAM. */
#ifndef MORVELANT_DEVICES_TEXT_GUARD_H
#define MORVELANT_DEVICES_TEXT_GUARD_H
#include <cstdint>
#include <string>

/* text_size 0: up to the end of the text. Logs which source armed the guard, or the
 * warning that none did. */
void arm_text_image_guard(const std::string& program_path, uint32_t load_address, uint32_t text_size,
                          const std::string& disc_path);

/* The first "cdrom:" name of a SYSTEM.CNF, as stored (at most 65 characters), without
 * its folders. */
std::string boot_file_name_from_text(const uint8_t* bytes, size_t length);
#endif

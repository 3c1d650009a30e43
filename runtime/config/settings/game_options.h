/* Persistent game options: the game's option variables in guest RAM are written to a
 * small text file at exit and read back, range-checked, at the next start. The values
 * read are only held and reported; nothing here writes guest memory. */
#ifndef VT_CONFIG_GAME_OPTIONS_H
#define VT_CONFIG_GAME_OPTIONS_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define GAME_OPTIONS_MAX 32
#define GAME_OPTIONS_NAME_MAX 31

/* Arms the first min(count, 32) options (a size of 2 is two bytes, any other one; names
 * are cut to 31 bytes; absent range lists mean the whole 32-bit range) and reads the
 * file at `path`. A null path or a count of 0 or less arms nothing. */
void game_options_load(const char* path, int count, const uint32_t* addrs, const int32_t* sizes,
                       const char* const* names, const int32_t* mins, const int32_t* maxs);

/* The status as one JSON object, cut to fit `size` bytes with a terminator. Returns the
 * length of the text before cutting. */
size_t game_options_status_json(char* buffer, size_t size);

/* Back to the state before arming: nothing armed, every counter 0, no path. */
void game_options_reset(void);

/* Writes the file from guest memory, replacing it atomically; nothing when no option is
 * armed, or when every value is 0 and no value was loaded at start. Failures are
 * silent: the old file stays. */
void game_options_save(void);

#ifdef __cplusplus
}
#endif
#endif

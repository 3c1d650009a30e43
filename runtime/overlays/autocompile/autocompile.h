/* The autocompile worker: the external overlay compiler run as a child while the game
 * plays, its output read on one thread, the shards it announces prepared on another and
 * installed from the emulation thread, one per host frame. Failed runs back off. */
#ifndef MORVELANT_OVERLAY_AUTOCOMPILE_H
#define MORVELANT_OVERLAY_AUTOCOMPILE_H
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AUTOCOMPILE_COMMAND_LIMIT 8191u
#define AUTOCOMPILE_PATH_LIMIT 511u
#define AUTOCOMPILE_PUBLISH_LIMIT 767u

/* The control object other subsystems hold. */
typedef struct AutocompileOps {
    const char* name;
    int (*configured)(void);
    int (*start)(void);
    int (*busy)(void);
    void (*poll)(void);
} AutocompileOps;
const AutocompileOps* overlay_autocompile_ops(void);

/* Start-up: the folders exported to the child. */
void overlay_autocompile_set_paths(const char* cache_dir, const char* captures_path);
/* The game id and configuration hash the compile needs to name its shard folder, also
 * exported to the child (PSX_OVERLAY_GAME_ID, PSX_OVERLAY_CONFIG_HASH). */
void overlay_autocompile_set_identity(const char* game_id, uint32_t config_hash);
/* A configured command (game.toml or the environment): split at blanks, double quotes
 * grouping, nothing else special; its first word is the program, found on PATH unless it
 * names a path. Over 8191 characters it is refused and autocompile stays off. 1 when a
 * command is now set. */
int overlay_autocompile_configure(const char* command, const char* working_dir);
/* The first problem since start-up, kept; later ones do not replace it. */
void overlay_autocompile_report(const char* format, ...) __attribute__((format(printf, 1, 2)));
/* Null when not degraded. */
const char* overlay_autocompile_degraded_reason(void);
/* The run report's source: 1 with the reason when degraded. */
int32_t overlay_autocompile_degraded(const char** reason);
/* Shutdown: the child's group killed, the threads joined, the queues emptied. */
void overlay_autocompile_kill(void);
/* The debug server's "autocompile_status" object; its length, or -1 when it did not fit. */
int overlay_autocompile_status_json(char* buffer, size_t size);

/* Tests: the millisecond tick the back-off reads, and everything back to unconfigured. */
void overlay_autocompile_set_clock(uint64_t (*now_ms)(void));
void overlay_autocompile_reset(void);

#ifdef __cplusplus
}

#include <string>
#include <vector>

/* The local command, already a vector of words (the first a full path). */
int overlay_autocompile_configure_words(const std::vector<std::string>& words, const char* working_dir);
/* A configured command's words: blanks (spaces, tabs) split, double quotes group and are
 * dropped. False for an unclosed quote. */
bool overlay_split_command(const std::string& text, std::vector<std::string>* words);
#endif
#endif
